/*
 * Checks the device's date formats, the conversion of Unix seconds to text or to separate fields,
 * and the file name templates. A format is chosen by an index from 0 to 5, and whatever is not
 * recognised falls back to index 0. Tests that depend on local time run in the LocalTime fixture,
 * which fixes the time zone so that the expected hours hold on any machine.
 */
#include "core/util/DateFormats.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

// 2012-03-01 01:05:00 UTC, 10:05:00 in Tokyo.
constexpr std::int64_t kMar1 = 1330563900;

// Local time is nine hours ahead of UTC while a test of this fixture runs.
class LocalTime : public ::testing::Test {
protected:
    void SetUp() override {
        // POSIX counts the offset westwards, so -9 means nine hours east of UTC. tzset makes the C
        // library take up the new value.
        setenv("TZ", "JST-9", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
};

}  // namespace

TEST(DateFormats, TemplatesIndexesAndSamples) {
    const std::u16string_view templates[] = {
        u"*Y-*m-*d *H:*i:*s", u"*Y-*M-*d *H:*i:*s", u"*m-*d-*Y *H:*i:*s",
        u"*M-*d-*Y *H:*i:*s", u"*d-*m-*Y *H:*i:*s", u"*d-*M-*Y *H:*i:*s",
    };
    const std::u16string_view samples[] = {u"2012-03-01", u"2012-Mar-01", u"03-01-2012",
                                           u"Mar-01-2012", u"01-03-2012", u"01-Mar-2012"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(GetDateFormatIndex(templates[i]), i);
        EXPECT_EQ(GetDateFormatTemplate(i), templates[i]);
        EXPECT_EQ(GetDateFormatSample(i), samples[i]);
    }
    // A match must be exact: a small y or a trailing space is enough to miss. The result 0
    // therefore means either the first template or no match.
    EXPECT_EQ(GetDateFormatIndex(u"*y-*m-*d *H:*i:*s"), 0);
    EXPECT_EQ(GetDateFormatIndex(u"*d-*m-*Y *H:*i:*s "), 0);
    EXPECT_EQ(GetDateFormatIndex(u""), 0);
    for (int bad : {-1, 6, 7, 1000}) {
        EXPECT_EQ(GetDateFormatTemplate(bad), templates[0]);
        EXPECT_EQ(GetDateFormatSample(bad), samples[0]);
    }
}

TEST_F(LocalTime, FormatsInEveryIndex) {
    const std::u16string_view local[] = {
        u"2012-03-01 10:05:00", u"2012-Mar-01 10:05:00", u"03-01-2012 10:05:00",
        u"Mar-01-2012 10:05:00", u"01-03-2012 10:05:00", u"01-Mar-2012 10:05:00",
    };
    for (int i = 0; i < 6; ++i) EXPECT_EQ(FormatLocalTime(kMar1, i), local[i]);
    EXPECT_EQ(FormatLocalTime(kMar1, 7), local[0]);
    EXPECT_EQ(FormatLocalTime(kMar1, -1), local[0]);

    EXPECT_EQ(FormatUtcTime(kMar1, 0), u"2012-03-01 01:05:00");
    EXPECT_EQ(FormatUtcTime(kMar1, 5), u"01-Mar-2012 01:05:00");
    // One second before the year 2000 in UTC, so day, month and year are all at their last value.
    EXPECT_EQ(FormatUtcTime(946684799, 3), u"Dec-31-1999 23:59:59");
    EXPECT_EQ(FormatUtcTime(0, 1), u"1970-Jan-01 00:00:00");
    EXPECT_EQ(FormatUtcTime(2147483648LL, 0), u"2038-01-19 03:14:08");  // past 32-bit time
    // The year of this time does not fit the int in std::tm, so there is no date to format and the
    // text is empty.
    EXPECT_EQ(FormatUtcTime(INT64_MAX, 0), u"");

    // The compact form uses local time: the hour is 10, not the 01 of UTC.
    EXPECT_EQ(FormatTimeCompact(kMar1), u"20120301100500");
}

TEST_F(LocalTime, MonthNamesIgnoreTheLocale) {
    // A locale with other month names must not leak into the device format.
    const char* previous = std::setlocale(LC_TIME, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale is switched.
    std::string saved = previous ? previous : "C";
    // The first locale that is installed wins, since || stops there. With none of them the locale
    // stays as it was and the months are still checked.
    const bool switched = std::setlocale(LC_TIME, "de_DE.UTF-8") || std::setlocale(LC_TIME, "fr_FR.UTF-8") ||
                          std::setlocale(LC_TIME, "ja_JP.UTF-8");
    const std::u16string_view months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                          u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    for (int m = 0; m < 12; ++m) {
        std::tm tm{};
        tm.tm_year = 2020 - 1900;
        tm.tm_mon = m;
        tm.tm_mday = 15;
        tm.tm_hour = 12;
        // timegm reads the fields as UTC, so noon on the 15th comes back as 12:00:00 from
        // FormatUtcTime whatever the zone. Index 3 is the format that begins with the month name.
        const std::int64_t t = timegm(&tm);
        EXPECT_EQ(FormatUtcTime(t, 3), std::u16string(months[m]) + u"-15-2020 12:00:00");
    }
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_TIME, saved.c_str());
    if (!switched) GTEST_LOG_(INFO) << "no other locale installed; checked under the C locale only";
}

TEST_F(LocalTime, SplitLocalTime) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The seven extra seconds give the seconds field a value other than zero. Months count from 1
    // here, unlike tm_mon.
    ASSERT_TRUE(SplitLocalTime(kMar1 + 7, y, mo, d, h, mi, s));
    EXPECT_EQ(y, 2012);
    EXPECT_EQ(mo, 3);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(mi, 5);
    EXPECT_EQ(s, 7);
    // 1999-12-31 15:00:00 UTC is already the next year in Tokyo.
    ASSERT_TRUE(SplitLocalTime(946652400, y, mo, d, h, mi, s));
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(mo, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h, 0);
    // A value no conversion yields, to show that a failed split leaves the year alone.
    y = -5;
    EXPECT_FALSE(SplitLocalTime(INT64_MAX, y, mo, d, h, mi, s));
    EXPECT_EQ(y, -5);
}

TEST(FileNameTemplates, BothDirections) {
    const std::pair<std::u16string_view, std::u16string_view> table[] = {
        {u"<name>", u"*B"},
        {u"<name>_<time>", u"*B_*Y*m*d-*H*i*s"},
        {u"<serial>_<time>", u"*S_*Y*m*d-*H*i*s"},
        {u"<name>_<serial>_<time>", u"*B_*S_*Y*m*d-*H*i*s"},
        {u"<time>_<name>", u"*Y*m*d-*H*i*s_*B"},
        {u"<time>_<serial>", u"*Y*m*d-*H*i*s_*S"},
        {u"<time>_<name>_<serial>", u"*Y*m*d-*H*i*s_*B_*S"},
    };
    for (const auto& [text, tmpl] : table) {
        EXPECT_EQ(FileNameTextToTemplate(text), tmpl);
        // Going back to text, whatever follows the point is ignored, even nothing at all, but the
        // point itself must be there.
        EXPECT_EQ(FileNameTemplateToText(std::u16string(tmpl) + u".csv"), text);
        EXPECT_EQ(FileNameTemplateToText(std::u16string(tmpl) + u"."), text);
        EXPECT_EQ(FileNameTemplateToText(tmpl), u"") << "a template without the point matches nothing";
    }
    EXPECT_EQ(FileNameTemplateToText(u"*B.txt"), u"<name>");
    EXPECT_EQ(FileNameTemplateToText(u"*B_*X.csv"), u"");
    EXPECT_EQ(FileNameTemplateToText(u""), u"");
    EXPECT_EQ(FileNameTemplateToText(u"data.csv"), u"");

    // Text that is not exactly one of the seven choices, in case and spacing too, gives the
    // template for the name alone.
    EXPECT_EQ(FileNameTextToTemplate(u""), u"*B");
    EXPECT_EQ(FileNameTextToTemplate(u"<NAME>"), u"*B");
    EXPECT_EQ(FileNameTextToTemplate(u"<serial>_<time> "), u"*B");
}
