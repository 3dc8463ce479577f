#pragma once
// The six-character send time or send interval of SUCP EVT1..EVT8:
//   "1" day hh mm   day '0' every day, '1' Sunday .. '7' Saturday
//   "10#" h mm      every h hours at minute mm
//   "000000"        unset
// and its display text ("毎日 08:30", "1時間間隔(30分)").

#include <string>
#include <string_view>

using ScheduleCode = std::u16string;

inline constexpr std::u16string_view kScheduleCodeUnset = u"000000";

// Display text of a code; empty for a code that does not begin with '1'.
std::u16string ScheduleCodeToText(std::u16string_view code);

// Code of a display text; "000000" for an empty or unreadable text, and for
// an hour outside 0..23 or a minute outside 0..59.
ScheduleCode ScheduleTextToCode(std::u16string_view text);
