/*
 * Translates between the six-character schedule code and its display text in both directions. Both
 * ways use the same resource strings for the days, the interval and the minute mark, so a text is
 * readable only under the strings it was made with. Reading a text first looks for a day name in
 * front; only without one is it tried as an interval. Whatever cannot be read ends as the unset
 * code.
 */
#include "core/util/ScheduleCode.h"

#include "platform/StringIds.h"
#include "platform/StringTable.h"

#include <cstdint>
#include <optional>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Substring that tolerates a short code: a start past the end gives an empty view, where substr
// alone would throw.
std::u16string_view At(std::u16string_view s, std::size_t pos, std::size_t count) {
    return pos < s.size() ? s.substr(pos, count) : std::u16string_view();
}

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// One "%d" of the scanf family: blanks, an optional sign, one digit at least.
std::optional<int> ReadInt(std::u16string_view s, std::size_t& pos) {
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    bool negative = false;
    // The sign is consumed in either case, but only '-' makes the number negative.
    if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) negative = s[pos++] == u'-';
    if (pos >= s.size() || !IsDigit(s[pos])) return std::nullopt;
    int v = 0;
    for (; pos < s.size() && IsDigit(s[pos]); ++pos)
        if (v < 100000) v = v * 10 + (s[pos] - u'0');  // only five characters are ever read
    return negative ? -v : v;
}

void AppendTwoDigits(std::u16string& s, int v) {
    s.push_back(static_cast<char16_t>(u'0' + v / 10));
    s.push_back(static_cast<char16_t>(u'0' + v % 10));
}

}  // namespace

// "100830" gives the every-day text, a blank and "08:30"; "10#130" gives "1", the interval text
// and the minute 30 in parentheses.
std::u16string ScheduleCodeToText(std::u16string_view code) {
    if (code.empty() || code[0] != u'1') return {};
    std::u16string day;
    if (code.size() > 1 && code[1] >= u'0' && code[1] <= u'7')
        day = LoadResString(IDS_DAY_EVERY + static_cast<std::uint32_t>(code[1] - u'0'));
    std::u16string text;
    // '#' in the third place marks an interval, and the day looked up above is then not used.
    if (code.size() > 2 && code[2] == u'#') {
        text.append(At(code, 3, 1));
        text += LoadResString(IDS_INTERVAL_HOURS);
        text += u'(';
        text.append(At(code, 4, 2));
        text += LoadResString(IDS_MINUTE);
        text += u')';
    } else {
        text = day;
        text += u' ';
        text.append(At(code, 2, 2));
        text += u':';
        text.append(At(code, 4, 2));
    }
    return text;
}

ScheduleCode ScheduleTextToCode(std::u16string_view text) {
    const ScheduleCode unset(kScheduleCodeUnset);
    if (text.empty()) return unset;

    int dayDigit = -1;
    for (int d = 0; d <= 7; ++d) {
        const std::u16string day = LoadResString(IDS_DAY_EVERY + static_cast<std::uint32_t>(d));
        // Every text starts with an empty string, so an empty day name must not count as a match.
        if (!day.empty() && text.starts_with(day)) {
            dayDigit = d;
            break;
        }
    }

    if (dayDigit < 0) {
        const std::u16string interval = LoadResString(IDS_INTERVAL_HOURS);
        const std::size_t at = interval.empty() ? text.npos : text.find(interval);
        // An interval text at the very start leaves no place for the hours in front of it.
        if (at == std::u16string_view::npos || at == 0) return unset;
        std::size_t digit = 0;
        while (digit < text.size() && !IsDigit(text[digit])) ++digit;
        const std::size_t paren = text.find(u'(');
        // A code the device cannot read is never made: without an hours digit
        // or two minute digits 00..59 the text counts as unset.
        if (digit >= text.size() || paren == text.npos || paren + 2 >= text.size()) return unset;
        const char16_t m1 = text[paren + 1], m2 = text[paren + 2];
        // Testing the first minute digit against '5' is enough to keep the two digits within
        // 00..59.
        if (!IsDigit(m1) || !IsDigit(m2) || m1 > u'5') return unset;
        ScheduleCode code = u"10#";
        code += text[digit];
        code += m1;
        code += m2;
        return code;
    }

    // The time is the last five characters, read as "%d:%d".
    const std::u16string_view tail = text.size() > 5 ? text.substr(text.size() - 5) : text;
    std::size_t pos = 0;
    // ReadInt skips blanks, so a one-digit hour works too: a text ending in " 8:30" gives hour 8
    // and is written back as "08".
    const std::optional<int> hour = ReadInt(tail, pos);
    if (!hour || pos >= tail.size() || tail[pos] != u':') return unset;
    ++pos;
    const std::optional<int> minute = ReadInt(tail, pos);
    if (!minute) return unset;
    // AppendTwoDigits writes one character for the tens, so it relies on this check; a negative
    // number read by ReadInt is also stopped here.
    if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return unset;
    ScheduleCode code = u"1";
    code += static_cast<char16_t>(u'0' + dayDigit);
    AppendTwoDigits(code, *hour);
    AppendTwoDigits(code, *minute);
    return code;
}
