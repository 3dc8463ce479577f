#pragma once
// Turns the reply of a read command (and of EBSTS) into one transport's pair:
// each key of the command goes into the working copy, then the group's fields
// are copied into the as-received copy so that nothing counts as changed.

#include <string_view>

#include "core/model/DeviceParams.h"

// command: the name that was sent ("RUINF" ...), matched exactly; a name of
// no group changes nothing. length bounds the search for keys. A key that
// the reply lacks, or whose value is empty, leaves its field unchanged.
void ParseReply(int length, ParamsPair pair, std::u16string_view command,
                const unsigned char* reply);

// ParseReply on the USB pair of g_pDocData (nothing without a document).
void ParseUsbReply(std::u16string_view command, const unsigned char* reply, int length);
