#pragma once
// Trace to the log monitor: one fixed-size record a line, sent to the monitor's
// socket and dropped when it cannot be delivered. Callable from any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

// On for the whole run when the monitor program lies in the program folder at
// start-up; set once, before the workers start.
extern std::atomic<int> g_bTraceEnabled;

// The source name of every line the setting utility traces.
inline constexpr std::u16string_view TRACE_SOURCE_NAME = u"QuboSetUty";

// The record: time (i64 LE, seconds since 1970), source name (64 UTF-16 LE
// units), text (80 UTF-16 LE units of which at most 76 used); zero-filled.
inline constexpr std::size_t TRACE_RECORD_SIZE = 296;
inline constexpr std::size_t TRACE_SOURCE_UNITS = 64;
inline constexpr std::size_t TRACE_TEXT_UNITS = 80;
inline constexpr std::size_t TRACE_TEXT_USED = 76;
using TraceRecord = std::array<unsigned char, TRACE_RECORD_SIZE>;

TraceRecord MakeTraceRecord(std::int64_t time, std::u16string_view source, std::u16string_view text);

// 1 when the trace is off or the record was delivered whole, 0 when dropped.
int SendTraceLine(std::u16string_view text, std::u16string_view source = TRACE_SOURCE_NAME);

// Dumps one frame as hex and character lines, with the values of the password
// and key items masked (MaskCommData). Result of the last SendTraceLine; 1 when off.
int LogCommData(const unsigned char* data, int count);

// The traced form of a frame: a copy in which every value byte of the items
// PW, AUTHPW, POPPW, FTPPW, WEP and PSK (and of items whose names begin with
// them, as a reader would find them) is '*'. Items are walked as a reader
// walks them, up to the count; when the walk fails before the end (no ':', no
// '=', a length past the end), everything from that point is '*', except the
// two checksum bytes of a frame whose length field ends its body there.
std::vector<unsigned char> MaskCommData(const unsigned char* data, int count);
