#pragma once
// The device command frame: building a request item by item, finding items in
// a reply, reading the reply's STATUS, and the one send/receive exchange that
// every worker uses.
//
// Frame: "Q7", L (u16 LE), command name, ':', items, checksum (u16 LE, the sum
// of the L body bytes). Item: key, '=', v (u16 LE), v value bytes.
//
// Building a request:
//     int n = St_ComData_BeginCmd(u"WNETP", buf, sizeof buf);
//     n = St_ComData_AddStrParam(u"NAME", name, buf, sizeof buf, n);
//     n = St_ComData_AddIntParam(u"PORT", port, buf, sizeof buf, n);
//     n = St_ComData_EndCmd(buf, sizeof buf, n);   // frame length, or -97
//     St_ComData_SendRcv(n, buf, link, ...);
// Every builder takes the buffer's capacity and never writes past it. A step
// that does not fit returns COMDATA_ERR_TOO_LONG; a negative offset handed to
// the next step is returned unchanged, so a chain of calls ends with the first
// failure, and St_ComData_SendRcv sends nothing for a negative length.

#include <cstdint>
#include <string>
#include <string_view>

// A request that does not fit the caller's buffer, or a value over 65535 bytes.
inline constexpr int COMDATA_ERR_TOO_LONG = -97;
// A reply without a usable STATUS, or a negative STATUS combination.
inline constexpr int COMDATA_ERR_STATUS = -99;

// ---- builders: each returns the offset just behind what it wrote, or a negative code ----

// A complete frame of the command without items; returns its length (L + 6).
int St_ComData_MakeCmd(std::u16string_view command, unsigned char* buf, int capacity);

// Magic, two zero bytes for L, the name and ':'; returns the offset behind the ':'.
int St_ComData_BeginCmd(std::u16string_view command, unsigned char* buf, int capacity);

// key '=' v and the CP932 bytes of the value.
int St_ComData_AddStrParam(std::u16string_view key, std::u16string_view value, unsigned char* buf,
                           int capacity, int offset);

// As St_ComData_AddStrParam, with at most maxBytes value bytes; the cut never
// splits a double-byte character.
int St_ComData_AddStrParamMax(int maxBytes, std::u16string_view key, std::u16string_view value,
                              unsigned char* buf, int capacity, int offset);

// key '=' v and the decimal text of the value.
int St_ComData_AddIntParam(std::u16string_view key, std::int32_t value, unsigned char* buf,
                           int capacity, int offset);

// The CP932 bytes of the text alone.
int St_ComData_AddText(std::u16string_view text, unsigned char* buf, int capacity, int offset);

// Sum of the bytes modulo 65536.
std::uint16_t St_ComData_CheckSum(const unsigned char* data, int count);

// Finishes a request built up to offset end: writes L = end - 4 at offset 2 and
// the checksum at end. Returns the frame length end + 2, or a negative code
// (the one handed in, or COMDATA_ERR_TOO_LONG when the checksum does not fit).
int St_ComData_EndCmd(unsigned char* buf, int capacity, int end);

// ---- readers: never read at or past the received length ----

// Value length v of the first item whose name begins with the key (0 for an
// empty value), after copying its first min(v, outCapacity) bytes to out;
// -1 when no item matches.
int St_ComData_FindParam(const unsigned char* reply, int length, std::u16string_view key,
                         unsigned char* out, int outCapacity);

// 0 and the output set, or -1 (absent or empty value) with the output unchanged.
int St_ComData_GetStrParam(int length, const unsigned char* reply, std::u16string_view key,
                           std::u16string& out);
int St_ComData_GetIntParam(int length, const unsigned char* reply, std::u16string_view key,
                           int& out);
// 0 (out set only when the value holds a hexadecimal number) or -1.
int St_ComData_GetHexParam(int length, const unsigned char* reply, std::u16string_view key,
                           std::uint32_t& out);

// STATUS "X-Y": 0 when Y = 0, else X * 1000 + Y; COMDATA_ERR_STATUS when STATUS is
// absent, not two numbers, or its combination is 0 or out of range.
int St_ComData_GetStatus(const unsigned char* reply, int length);

// ---- exchange ----

// Sends the request over the link and receives the reply (wait: handed to
// NvVexa_RecvComm). Returns the reply length (> 0), or on failure the send
// result, the receive result (0 or negative), the device's error -(X*1000+Y),
// COMDATA_ERR_STATUS, or the negative request length handed in. On any failure
// the link has been closed.
int St_ComData_SendRcv(int sendLength, const unsigned char* request, std::uint32_t link,
                       int replyCapacity, unsigned char* reply, int wait);
