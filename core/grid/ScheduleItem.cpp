/*
 * Converts between the display text of a schedule item, its six-character code and the picker
 * numbers, and works out send times from an interval. Reading goes from text to code to digits,
 * and building goes back the same way. Both directions check the ranges, so numbers outside them
 * end as an unset schedule and not as a malformed code. The functions share no state, and the
 * times are seconds read in the local time zone.
 */
#include "core/grid/ScheduleItem.h"

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/util/ScheduleCode.h"

#include <algorithm>
#include <ctime>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Two decimal digits at pos, or -1.
int TwoDigits(std::u16string_view s, std::size_t pos) {
    // The readers call this before they test the length of the code, so a short or empty code has
    // to give -1 here and not read past the end.
    if (pos + 1 >= s.size() || !IsDigit(s[pos]) || !IsDigit(s[pos + 1])) return -1;
    return (s[pos] - u'0') * 10 + (s[pos + 1] - u'0');
}

void AppendNumber(std::u16string& s, int v, int width) {
    std::u16string digits;
    // Runs at least once, so that 0 gives "0". The width pads and does not cut: 5 at width 2 gives
    // "05", 123 stays "123". v must not be negative.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
    } while (v > 0);
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), u'0');
    s += digits;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

void ReadSendTimeText(std::u16string_view text, SendTimeSchedule& schedule) {
    const std::u16string code = ScheduleTextToCode(text);
    // The code is cut apart only when it has exactly the send-time form.
    const int hour = TwoDigits(code, 2);
    const int minute = TwoDigits(code, 4);
    // "131530" gives day 3, 15:30. An interval code such as "10#430" fails here, because '#' at
    // position 2 makes the hour -1.
    if (code.size() == 6 && code[0] == u'1' && code[1] >= u'0' && code[1] <= u'7' &&
        InRange(hour, 0, 23) && InRange(minute, 0, 59)) {
        schedule.enabled = 1;
        schedule.day = code[1] - u'0';
        schedule.hour = hour;
        schedule.minute = minute;
    } else {
        schedule.enabled = 0;
    }
}

void ReadSendIntervalText(std::u16string_view text, SendIntervalSchedule& schedule) {
    const std::u16string code = ScheduleTextToCode(text);
    const int minute = TwoDigits(code, 4);
    if (code.size() == 6 && code.starts_with(u"10#") && IsDigit(code[3]) && InRange(minute, 0, 59)) {
        schedule.enabled = 1;
        // The form check lets any digit through, so the clamp settles the rest: "10#700" reads as
        // 4 hours, "10#000" as 1.
        schedule.hours = ClampIntervalHours(code[3] - u'0');
        schedule.minute = minute;
    } else {
        schedule.enabled = 0;
    }
}

std::u16string SendTimeCode(const SendTimeSchedule& s) {
    if (s.enabled != 1 || !InRange(s.day, 0, 7) || !InRange(s.hour, 0, 23) || !InRange(s.minute, 0, 59))
        return std::u16string(kScheduleCodeUnset);
    std::u16string code = u"1";
    AppendNumber(code, s.day, 1);
    AppendNumber(code, s.hour, 2);
    AppendNumber(code, s.minute, 2);
    return code;
}

std::u16string SendIntervalCode(const SendIntervalSchedule& s) {
    if (s.enabled != 1 || !InRange(s.hours, 1, 4) || !InRange(s.minute, 0, 59))
        return std::u16string(kScheduleCodeUnset);
    std::u16string code = u"10#";
    AppendNumber(code, s.hours, 1);
    AppendNumber(code, s.minute, 2);
    return code;
}

std::u16string SendTimeText(const SendTimeSchedule& schedule) {
    return ScheduleCodeToText(SendTimeCode(schedule));
}

std::u16string SendIntervalText(const SendIntervalSchedule& schedule) {
    return ScheduleCodeToText(SendIntervalCode(schedule));
}

int DayTextToIndex(std::u16string_view text) {
    // Relies on the eight day strings having consecutive ids, starting with the one for every day.
    for (int d = 0; d <= 7; ++d)
        if (text == LoadResString(IDS_DAY_EVERY + static_cast<std::uint32_t>(d))) return d;
    return -1;
}

int ClampIntervalHours(int hours) { return std::clamp(hours, 1, 4); }

std::int64_t DeviceTimeNow(std::int64_t pcNow, std::int64_t deviceClock, std::int64_t pcAtReception) {
    return pcNow + (deviceClock - pcAtReception);
}

std::int64_t FindNextSendTime(std::int64_t deviceTime, int hours, int minute) {
    hours = ClampIntervalHours(hours);
    minute = std::clamp(minute, 0, 59);
    const std::time_t t = static_cast<std::time_t>(deviceTime);
    std::tm day{};
    if (!localtime_r(&t, &day)) return 0;
    // Wall-clock times, as the send-time list shows them: on a daylight-saving
    // change day the sends stay at their hours, not at multiples of 3600 s.
    for (int k = 0; k <= 24 / hours; ++k) {
        std::tm send{};
        send.tm_year = day.tm_year;
        send.tm_mon = day.tm_mon;
        send.tm_mday = day.tm_mday;
        send.tm_hour = k * hours;
        send.tm_min = minute;
        // Lets mktime decide whether daylight saving applies at that hour.
        send.tm_isdst = -1;
        const std::time_t when = std::mktime(&send);
        if (when == static_cast<std::time_t>(-1)) return 0;
        // Strictly later: at exactly 04:30 the 04:30 send is passed over.
        if (when > t) return when;
    }
    return 0;
}

std::u16string NextSendHourText(std::int64_t time) {
    if (time == 0) return {};
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    std::u16string text;
    AppendNumber(text, local.tm_hour, 1);
    return text + LoadResString(IDS_HOUR_SUFFIX);
}

std::u16string BuildSendTimeList(int hours, int minute) {
    hours = ClampIntervalHours(hours);
    minute = std::clamp(minute, 0, 59);
    std::u16string list;
    // Stops before hour 24, which would list the first send twice: 4 hours give six entries, 00 to
    // 20.
    for (int i = 0; i < 24 / hours; ++i) {
        AppendNumber(list, i * hours, 2);
        list += u':';
        AppendNumber(list, minute, 2);
        list += u' ';
    }
    return list;
}
