/*
 * Checks the conversion between the six-character schedule code and the Japanese text shown for
 * it. A code is the digit 1, a day digit with 0 for every day, then hour and minute; a # in third
 * place marks an interval in hours instead. Text that cannot be read becomes 000000, the unset
 * code, which in turn shows as empty text. After the single cases the last test sends each valid
 * code through both directions.
 */
#include "core/util/ScheduleCode.h"

#include <gtest/gtest.h>

namespace {
// For failure messages only: each UTF-16 unit outside ASCII becomes a question mark.
std::string Utf8(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "?";
    return out;
}
}  // namespace

TEST(ScheduleCode, CodeToText) {
    // 172359 reads as 1, day 7, 23:59, hence Saturday. Day 8 has no name, so 180830 keeps only its
    // time, and codes that are too short show the parts they have.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"000000", u""},
        {u"", u""},
        {u"200830", u""},
        {u"100000", u"毎日 00:00"},
        {u"172359", u"土曜日 23:59"},
        {u"130830", u"火曜日 08:30"},
        {u"10#200", u"2時間間隔(00分)"},
        {u"10#130", u"1時間間隔(30分)"},
        {u"180830", u" 08:30"},
        {u"1", u" :"},
        {u"10", u"毎日 :"},
        {u"1012", u"毎日 12:"},
        {u"10#", u"時間間隔(分)"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(ScheduleCodeToText(code), text) << Utf8(code);
}

TEST(ScheduleCode, TextToCode) {
    // The time is taken from the last five characters, and a space there counts as zero: " 9:05"
    // gives 0905. In "x時間間隔(30分)" the first digit found is the 3 of the minutes, so it serves as
    // the hours too and the code is 10#330.
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"", u"000000"},
        {u"毎日 08:30", u"100830"},
        {u"日曜日  9:05", u"110905"},
        {u"1時間間隔(30分)", u"10#130"},
        {u"4時間間隔(50分)", u"10#450"},
        {u"毎日 xx:yy", u"000000"},
        {u"毎日", u"000000"},
        {u"毎日 0830", u"000000"},
        {u"金曜日 24:00", u"000000"},  // hour out of range
        {u"金曜日 23:60", u"000000"},  // minute out of range
        {u"金曜日 -1:30", u"000000"},
        {u"月曜日 7:05", u"120705"},
        {u"月曜日 7:5", u"000000"},  // the last five characters are "日 7:5"
        {u"時間間隔(30分)", u"000000"},  // the marker must not stand first
        {u"何か", u"000000"},
        {u"1時間間隔", u"000000"},  // no minute part
        {u"1時間間隔(3", u"000000"},
        {u"1時間間隔(75分)", u"000000"},
        {u"x時間間隔(30分)", u"10#330"},  // the first digit anywhere is the hours digit
        {u"x時間間隔(ab分)", u"000000"},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(ScheduleTextToCode(text), code) << Utf8(text);
}

// Every code the device accepts comes back unchanged through its display text.
TEST(ScheduleCode, RoundTripOverEveryValidCode) {
    int count = 0;
    // Day 0 stands for every day and 1 to 7 for Sunday to Saturday, which makes eight values.
    for (char16_t day = u'0'; day <= u'7'; ++day) {
        for (int h = 0; h < 24; ++h) {
            for (int m = 0; m < 60; ++m) {
                std::u16string code = u"1";
                code += day;
                code += static_cast<char16_t>(u'0' + h / 10);
                code += static_cast<char16_t>(u'0' + h % 10);
                code += static_cast<char16_t>(u'0' + m / 10);
                code += static_cast<char16_t>(u'0' + m % 10);
                const std::u16string text = ScheduleCodeToText(code);
                ASSERT_FALSE(text.empty());
                // ASSERT ends the test at the first mismatch, so one broken rule does not print
                // thousands of lines.
                ASSERT_EQ(ScheduleTextToCode(text), code) << Utf8(code);
                ++count;
            }
        }
    }
    // An interval has a single hours digit, so it ends at 9.
    for (char16_t hours = u'0'; hours <= u'9'; ++hours) {
        for (int m = 0; m < 60; ++m) {
            std::u16string code = u"10#";
            code += hours;
            code += static_cast<char16_t>(u'0' + m / 10);
            code += static_cast<char16_t>(u'0' + m % 10);
            ASSERT_EQ(ScheduleTextToCode(ScheduleCodeToText(code)), code) << Utf8(code);
            ++count;
        }
    }
    // 11520 daily and weekly codes plus 600 intervals, 12120 in all; the count shows that no loop
    // was cut short.
    EXPECT_EQ(count, 8 * 24 * 60 + 10 * 60);
    EXPECT_EQ(ScheduleTextToCode(ScheduleCodeToText(kScheduleCodeUnset)), kScheduleCodeUnset);
}
