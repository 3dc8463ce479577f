#pragma once
// Builds the W command of one parameter group from a transport's working
// copy, when the group differs from the as-received copy.

#include <string_view>

#include "core/model/DeviceParams.h"

// The most bytes of the zone name that a device takes.
inline constexpr int kZoneMaxBytes = 64;

// Returns the length of the finished frame in buf; 0 when the name is no
// group of this builder or the group is unchanged (buf is then untouched);
// a negative code (COMDATA_ERR_TOO_LONG) when the frame would not fit the
// capacity, which St_ComData_SendRcv passes on without sending.
int BuildWriteCommand(const ParamsPair& pair, std::u16string_view wcmd, unsigned char* buf,
                      int capacity);

// BuildWriteCommand on the USB or LAN pair of g_pDocData (0 without a document).
int BuildUsbWriteCommand(std::u16string_view wcmd, unsigned char* buf, int capacity);
int BuildLanWriteCommand(std::u16string_view wcmd, unsigned char* buf, int capacity);
