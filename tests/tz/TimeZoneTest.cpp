/*
 * Checks a time zone table from its raw records up to the texts made from them. Small builders
 * turn a bias, a display name and two rule dates into a record, and the record into the text
 * sections that ReadTimeZones parses. One fixture loads the table's default data; the other adds a
 * few chosen zones by hand, so that positions and prefix matches are known. Looking up a name also
 * sets the table's selected record, which later assertions read, so the order of lookups inside a
 * test matters.
 */
#include "core/tz/TimeZoneTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/Cp932.h"

namespace {

std::string Utf8(std::u16string_view s) { return qubo::cp932::ToUtf8(s); }

// A rule date: month, weekday (0 Sunday), week (5 last), hour, minute.
SYSTEMTIME Rule(uint16_t month, uint16_t weekday, uint16_t week, uint16_t hour, uint16_t minute = 0) {
    SYSTEMTIME t;
    t.wMonth = month;
    t.wDayOfWeek = weekday;
    t.wDay = week;
    t.wHour = hour;
    t.wMinute = minute;
    return t;
}

// Bias counts minutes west of UTC, so 480 is UTC-08:00 and -540 is UTC+09:00. The end date comes
// before the start date, in the order of the TZI record. Std gets a filler because a section
// without it is skipped on reading.
TimeZoneInfo Zone(int32_t bias, std::u16string display, int32_t daylightBias = 0, SYSTEMTIME end = {},
                  SYSTEMTIME start = {}) {
    TimeZoneInfo z;
    z.Bias = bias;
    z.DaylightBias = daylightBias;
    z.StandardDate = end;
    z.DaylightDate = start;
    z.Display = std::move(display);
    z.Std = u"std";
    return z;
}

// The 44 TZI bytes as the data file writes them.
std::string TziHex(const TimeZoneInfo& z) {
    std::string hex;
    // Writes the lowest byte first: 480 is 0x1e0 and becomes "e0010000", while -60, cast to
    // unsigned, becomes "c4ffffff".
    auto put = [&hex](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", (v >> (8 * i)) & 0xff);
            hex += b;
        }
    };
    put(static_cast<uint32_t>(z.Bias), 4);
    put(static_cast<uint32_t>(z.StandardBias), 4);
    put(static_cast<uint32_t>(z.DaylightBias), 4);
    // StandardDate must precede DaylightDate, and wDayOfWeek must precede wDay. Three 4-byte
    // biases and two dates of eight 2-byte fields give 12 + 32 = 44 bytes, or 88 hex digits.
    for (const SYSTEMTIME& t : {z.StandardDate, z.DaylightDate}) {
        for (uint16_t f : {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds})
            put(f, 2);
    }
    return hex;
}

// The closing newline lets sections be joined with + to form a longer data text.
std::string Section(const std::string& key, const TimeZoneInfo& z) {
    return "[" + key + "]\nDisplay=" + Utf8(z.Display) + "\nStd=" + Utf8(z.Std) + "\nTZI=" + TziHex(z) + "\n";
}

// The first rule ends daylight time (first Sunday of November), the second starts it (second
// Sunday of March). The -60 is added to the bias during daylight time, giving 420, or UTC-07:00.
const TimeZoneInfo kPacific = Zone(480, u"(UTC-08:00) Pacific Time (US & Canada)", -60, Rule(11, 0, 1, 2), Rule(3, 0, 2, 2));
const TimeZoneInfo kTokyo = Zone(-540, u"(UTC+09:00) Osaka, Sapporo, Tokyo");
const TimeZoneInfo kBerlin =
    Zone(-60, u"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna", -60, Rule(10, 0, 5, 3), Rule(3, 0, 5, 2));

std::vector<std::u16string> Displays(const TimeZoneTable& t) {
    std::vector<std::u16string> out;
    for (const auto& z : t.Zones()) out.push_back(z.Display);
    return out;
}

class EmbeddedTable : public ::testing::Test {
protected:
    void SetUp() override { table.ReadTimeZones(); }
    // The result refers to the table's selected record, which the next lookup replaces; a caller
    // that needs it longer copies it. A failed lookup is reported but does not stop the test.
    const TimeZoneInfo& Find(std::u16string_view display) {
        const int at = table.SelectTimeZone(std::u16string(display));
        EXPECT_GE(at, 0) << Utf8(display);
        return table.Selected();
    }
    TimeZoneTable table;
};

}  // namespace

TEST(TimeZoneInfo, SetTziReadsTheLittleEndianRecord) {
    TimeZoneInfo z = kPacific;
    // Fields that are normally zero get distinct values here, so a field read from the wrong
    // offset would show up.
    z.StandardBias = -7;
    z.DaylightDate.wSecond = 59;
    z.DaylightDate.wMilliseconds = 999;
    std::vector<uint8_t> bytes;
    const std::string hex = TziHex(z);
    for (std::size_t i = 0; i < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    ASSERT_EQ(bytes.size(), kTziSize);

    TimeZoneInfo read;
    ASSERT_TRUE(read.SetTzi(bytes));
    EXPECT_EQ(read.Bias, 480);
    EXPECT_EQ(read.StandardBias, -7);
    EXPECT_EQ(read.DaylightBias, -60);
    EXPECT_EQ(read.StandardDate, z.StandardDate);
    EXPECT_EQ(read.DaylightDate, z.DaylightDate);

    // Sizes of 43 and 45 bytes must both be refused, and a refused record must leave the old
    // contents as they were.
    TimeZoneInfo untouched = kTokyo;
    bytes.pop_back();
    EXPECT_FALSE(untouched.SetTzi(bytes));
    bytes.push_back(0);
    bytes.push_back(0);
    EXPECT_FALSE(untouched.SetTzi(bytes));
    EXPECT_EQ(untouched, kTokyo);
}

// A larger Bias lies further west and sorts first: 720, then 0, -60 and -540. Within Bias 0 the
// names run B, a, b, since 'B' is 0x42 and 'a' is 0x61.
TEST(TimeZoneTable, OrderIsWestToEastThenDisplayByCodeUnits) {
    TimeZoneTable t;
    EXPECT_TRUE(t.Add(Zone(0, u"b")));
    EXPECT_TRUE(t.Add(Zone(-540, u"z")));
    EXPECT_TRUE(t.Add(Zone(720, u"y")));
    EXPECT_TRUE(t.Add(Zone(0, u"B")));  // upper case sorts before lower case
    EXPECT_TRUE(t.Add(Zone(0, u"a")));
    // The daylight rules play no part in identity, so this zone counts as a duplicate and Add
    // returns false. The next one has the same name but another Bias and is accepted.
    EXPECT_FALSE(t.Add(Zone(0, u"a", -60, Rule(10, 0, 5, 3), Rule(3, 0, 5, 2))));  // same Bias and Display
    EXPECT_TRUE(t.Add(Zone(-60, u"a")));
    EXPECT_EQ(Displays(t), (std::vector<std::u16string>{u"y", u"B", u"a", u"b", u"a", u"z"}));
    EXPECT_EQ(t.Zones()[2].DaylightBias, 0) << "the first of two equal zones stays";
}

TEST_F(EmbeddedTable, HoldsTheWindowsZonesInTableOrder) {
    const auto& zones = table.Zones();
    ASSERT_GT(zones.size(), 100u);
    // Looks for a neighbouring pair that is not strictly ascending. Finding none proves both the
    // order and the absence of duplicates.
    EXPECT_TRUE(std::adjacent_find(zones.begin(), zones.end(), [](const auto& a, const auto& b) { return !(a < b); }) ==
                zones.end());
    EXPECT_EQ(zones.front().Bias, 720);
    EXPECT_EQ(zones.front().Display, u"(UTC-12:00) International Date Line West");
    EXPECT_EQ(zones.back().Bias, -840);

    for (const auto& z : zones) {
        SCOPED_TRACE(Utf8(z.Display));
        EXPECT_FALSE(z.Std.empty());
        // The offset shown in the name is the one the rules give.
        const std::u16string diff = MakeDiffText(z);
        // Eleven characters cover a prefix such as "(UTC+09:00)". Names starting "(UTC) " carry no
        // digits, so they are passed over, but only when the Bias is 0. Otherwise "+0900" is split
        // into "+09" and "00" to rebuild the prefix.
        const std::u16string shown = z.Display.substr(0, 11);
        if (z.Bias == 0 && shown.starts_with(u"(UTC) ")) continue;
        EXPECT_EQ(shown, u"(UTC" + diff.substr(0, 3) + u":" + diff.substr(3, 2) + u")");
        // Both dates or neither; a shift only with dates.
        EXPECT_EQ(z.DaylightDate.wMonth == 0, z.StandardDate.wMonth == 0);
        if (z.DaylightDate.wMonth == 0) {
            EXPECT_EQ(z.DaylightBias, 0);
        }
        // The text has a fixed width: switch 1, start month 4, day code 3, time 4, then the same
        // 11 characters for the end, and the shift 3, which makes 26.
        EXPECT_EQ(MakeDstText(z, 1).size(), 26u);
    }
}

TEST_F(EmbeddedTable, WellKnownZonesHaveTheirRules) {
    const TimeZoneInfo& tokyo = Find(u"(UTC+09:00) Osaka, Sapporo, Tokyo");
    EXPECT_EQ(tokyo.Bias, -540);
    EXPECT_EQ(tokyo.Std, u"Tokyo Standard Time");
    EXPECT_EQ(tokyo.DaylightDate.wMonth, 0);
    EXPECT_EQ(tokyo.StandardDate.wMonth, 0);

    // Copied rather than bound by reference, because the later Find calls change the selected
    // record.
    const TimeZoneInfo pacific = Find(u"(UTC-08:00) Pacific Time (US & Canada)");
    EXPECT_EQ(pacific.Bias, 480);
    EXPECT_EQ(pacific.DaylightBias, -60);
    EXPECT_EQ(pacific.DaylightDate, Rule(3, 0, 2, 2));   // second Sunday of March 02:00
    EXPECT_EQ(pacific.StandardDate, Rule(11, 0, 1, 2));  // first Sunday of November 02:00

    const TimeZoneInfo sydney = Find(u"(UTC+10:00) Canberra, Melbourne, Sydney");
    EXPECT_EQ(sydney.Bias, -600);
    EXPECT_EQ(sydney.DaylightBias, -60);
    EXPECT_EQ(sydney.DaylightDate, Rule(10, 0, 1, 2));  // first Sunday of October 02:00
    EXPECT_EQ(sydney.StandardDate, Rule(4, 0, 1, 3));   // first Sunday of April 03:00

    const TimeZoneInfo lordHowe = Find(u"(UTC+10:30) Lord Howe Island");
    // The shift here is half an hour, so a fixed 60 minutes would fail.
    EXPECT_EQ(lordHowe.Bias, -630);
    EXPECT_EQ(lordHowe.DaylightBias, -30);

    // Midnight at the end of a Saturday stays on that Saturday.
    const TimeZoneInfo santiago = Find(u"(UTC-04:00) Santiago");
    EXPECT_EQ(santiago.DaylightDate.wDayOfWeek, 6);
    EXPECT_EQ(santiago.DaylightDate.wHour, 23);
    EXPECT_EQ(santiago.DaylightDate.wMinute, 59);
}

// Reading "10300+0802001100+010200+60" from the left: 1 for on, 0300 for March, +08 for the second
// Sunday, 0200 for the time, then 1100, +01 and 0200 for the end in November, and +60 for the
// shift, which is DaylightBias with its sign turned.
TEST_F(EmbeddedTable, DiffAndDstTexts) {
    struct Case {
        std::u16string_view display;
        std::u16string_view diff;
        std::u16string_view dstOn;
    };
    const Case cases[] = {
        {u"(UTC+09:00) Osaka, Sapporo, Tokyo", u"+0900", u"00000+0000000000+000000+00"},
        {u"(UTC-08:00) Pacific Time (US & Canada)", u"-0800", u"10300+0802001100+010200+60"},
        {u"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna", u"+0100", u"10300-0102001000-010300+60"},
        {u"(UTC+10:00) Canberra, Melbourne, Sydney", u"+1000", u"11000+0102000400+010300+60"},
        {u"(UTC+05:30) Chennai, Kolkata, Mumbai, New Delhi", u"+0530", u"00000+0000000000+000000+00"},
        {u"(UTC-03:30) Newfoundland", u"-0330", u"10300+0802001100+010200+60"},
        {u"(UTC+10:30) Lord Howe Island", u"+1030", u"11000+0102000400+010200+30"},
        {u"(UTC+12:45) Chatham Islands", u"+1245", u"10900-0102450400+010345+60"},
        {u"(UTC) Coordinated Universal Time", u"+0000", u"00000+0000000000+000000+00"},
        {u"(UTC-12:00) International Date Line West", u"-1200", u"00000+0000000000+000000+00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.display));
        EXPECT_EQ(MakeDiffText(Find(c.display)), c.diff);
        const std::u16string name(c.display);
        EXPECT_EQ(table.MakeDstText(name, 1), c.dstOn);
        // Only the argument 1 brings out the rules; 0 and 2 both give the all-zero text, even for
        // a zone that has daylight time.
        EXPECT_EQ(table.MakeDstText(name, 0), u"00000+0000000000+000000+00");
        EXPECT_EQ(table.MakeDstText(name, 2), u"00000+0000000000+000000+00");
        EXPECT_EQ(table.Selected().Display, c.display) << "MakeDstText selects the zone";
    }
}

TEST(TimeZoneTexts, DiffSignAndRounding) {
    // The sign is the opposite of the bias: 210 minutes west is 3 h 30 min and gives "-0330", and
    // -765 gives "+1245". For a bias of 30 the hour part is zero, so the sign cannot be taken from
    // the hours.
    const std::pair<int32_t, std::u16string_view> cases[] = {
        {-540, u"+0900"}, {-330, u"+0530"}, {210, u"-0330"}, {480, u"-0800"}, {0, u"+0000"},
        {-765, u"+1245"}, {720, u"-1200"}, {-840, u"+1400"},
        // Less than an hour from UTC: the sign still follows the bias.
        {30, u"-0030"}, {-30, u"+0030"},
    };
    for (const auto& [bias, text] : cases) EXPECT_EQ(MakeDiffText(Zone(bias, u"x")), text) << bias;
}

TEST(TimeZoneTexts, DstRulesFollowTheirOwnDates) {
    // Southern hemisphere: starts last Sunday of September, ends first Sunday of April.
    const TimeZoneInfo south = Zone(-720, u"s", -60, Rule(4, 0, 1, 3), Rule(9, 0, 5, 2));
    EXPECT_EQ(MakeDstText(south, 1), u"10900-0102000400+010300+60");

    // Day codes of the weekday-of-month forms.
    const std::pair<SYSTEMTIME, std::u16string_view> days[] = {
        {Rule(1, 6, 5, 0), u"-07"},  {Rule(1, 6, 4, 0), u"+28"}, {Rule(1, 6, 1, 0), u"+07"},
        {Rule(12, 3, 2, 23, 59), u"+11"},
    };
    for (const auto& [date, code] : days) {
        // One date serves as both start and end, so the same code must appear at offset 5 and at
        // offset 16.
        const std::u16string text = MakeDstText(Zone(0, u"d", -60, date, date), 1);
        EXPECT_EQ(text.substr(5, 3), code);
        EXPECT_EQ(text.substr(16, 3), code);
    }
    EXPECT_EQ(MakeDstText(Zone(0, u"d", -60, Rule(12, 3, 2, 23, 59), Rule(12, 3, 2, 23, 59)), 1).substr(1, 11),
              u"1200+112359");

    // An end date without a start date: the switch stays off, the end rule is kept.
    const TimeZoneInfo endOnly = Zone(0, u"e", -60, Rule(10, 0, 5, 3), {});
    EXPECT_EQ(MakeDstText(endOnly, 1), u"00000+0000001000-010300+00");
    EXPECT_EQ(MakeDstText(endOnly, 0), u"00000+0000000000+000000+00");

    // A start date without an end date.
    const TimeZoneInfo startOnly = Zone(0, u"e", -60, {}, Rule(3, 0, 5, 2));
    EXPECT_EQ(MakeDstText(startOnly, 1), u"10300-0102000000+000000+60");

    EXPECT_EQ(MakeDstText(TimeZoneInfo{}, 1), u"00000+0000000000+000000+00");
}

namespace {

// Nine zones are added out of order, and the table sorts them: Pacific 0, Eastern 1, Coordinated
// Universal Time 2, abc 3, Berlin 4, the two Tokyo names 5 and 6, Brisbane 7, Canberra 8.
class Lookup : public ::testing::Test {
protected:
    void SetUp() override {
        for (const TimeZoneInfo& z :
             {kPacific, kTokyo, kBerlin, Zone(300, u"(UTC-05:00) Eastern Time (US & Canada)", -60),
              Zone(0, u"(UTC) Coordinated Universal Time"), Zone(0, u"abc"),
              Zone(-540, u"(UTC+09:00) 大阪、札幌、東京、ソウル、平壌、その他の東アジアの都市（日本標準時）"),
              Zone(-600, u"(UTC+10:00) Brisbane"), Zone(-600, u"(UTC+10:00) Canberra, Melbourne, Sydney")})
            table.Add(z);
    }
    int Select(std::u16string_view name) { return table.SelectTimeZone(std::u16string(name)); }
    int PositionOf(std::u16string_view display) {
        const auto& z = table.Zones();
        for (std::size_t i = 0; i < z.size(); ++i)
            if (z[i].Display == display) return static_cast<int>(i);
        // Differs from the -1 of a failed Select, so a misspelt display name in a test cannot
        // compare equal to a failed lookup.
        return -2;
    }
    TimeZoneTable table;
};

}  // namespace

TEST_F(Lookup, ExactNamesGiveTheirPosition) {
    EXPECT_EQ(Select(u"(UTC-08:00) Pacific Time (US & Canada)"), 0);
    EXPECT_EQ(table.Selected(), kPacific);
    EXPECT_EQ(Select(kTokyo.Display), PositionOf(kTokyo.Display));
    EXPECT_EQ(table.Selected(), kTokyo);
    EXPECT_EQ(Select(u"(UTC) Coordinated Universal Time"), PositionOf(u"(UTC) Coordinated Universal Time"));
    // The table does hold a zone named "abc", so it is the length that rules out the match. The
    // failure also clears the earlier selection to an empty record.
    EXPECT_EQ(Select(u"abc"), -1) << "three characters never match";
    EXPECT_EQ(table.Selected(), TimeZoneInfo{});
}

// The three letters after the opening bracket do not have to agree, so GMT finds UTC. The last
// case also leaves off "(US & Canada)" and matches as a prefix.
TEST_F(Lookup, OlderGmtNamesFindTheCurrentName) {
    EXPECT_EQ(Select(u"(GMT-05:00) Eastern Time (US & Canada)"), PositionOf(u"(UTC-05:00) Eastern Time (US & Canada)"));
    EXPECT_EQ(table.Selected().Bias, 300);
    EXPECT_EQ(Select(u"(GMT+09:00) Osaka, Sapporo, Tokyo"), PositionOf(kTokyo.Display));
    EXPECT_EQ(Select(u"(GMT) Coordinated Universal Time"), PositionOf(u"(UTC) Coordinated Universal Time"));
    EXPECT_EQ(Select(u"(GMT-05:00) Eastern Time"), PositionOf(u"(UTC-05:00) Eastern Time (US & Canada)"));
}

TEST_F(Lookup, NamesCutByTheDeviceFindTheirZone) {
    const std::u16string longName = u"(UTC+09:00) 大阪、札幌、東京、ソウル、平壌、その他の東アジアの都市（日本標準時）";
    // Guards that the name really gets cut. It takes 12 single-byte and 34 double-byte characters,
    // 80 bytes in all; 64 bytes hold 12 + 26 = 38 of its 46 characters.
    ASSERT_GT(qubo::cp932::ByteLength(longName), 64u);
    const std::u16string cut = qubo::cp932::CutToBytes(longName, 64);
    ASSERT_LT(cut.size(), longName.size());
    EXPECT_EQ(Select(cut), PositionOf(longName));
    EXPECT_EQ(table.Selected().Display, longName);

    // The Berlin name is plain ASCII, so 40 bytes are 40 characters. The second lookup swaps
    // "(UTC" for "(GMT" to combine an old name with a cut one.
    const std::u16string berlinCut = qubo::cp932::CutToBytes(kBerlin.Display, 40);
    EXPECT_EQ(Select(berlinCut), PositionOf(kBerlin.Display));
    EXPECT_EQ(Select(u"(GMT" + berlinCut.substr(4)), PositionOf(kBerlin.Display));
}

TEST_F(Lookup, APrefixOfSeveralNamesSelectsTheLatest) {
    // Brisbane at 7 and Canberra at 8 both start with this text, and the higher position wins.
    EXPECT_EQ(Select(u"(UTC+10:00) "), PositionOf(u"(UTC+10:00) Canberra, Melbourne, Sydney"));
    // Five characters search; the latest zone whose display starts "(" + 3 + ")" wins.
    EXPECT_EQ(Select(u"(GMT)"), PositionOf(u"(UTC) Coordinated Universal Time"));
}

TEST_F(Lookup, UnknownNamesSelectTheEmptyRecord) {
    // Selects a real zone first, so that the empty record seen afterwards must come from the
    // failed lookup.
    ASSERT_GE(Select(kTokyo.Display), 0);
    // The match runs one way: the given name may be shorter than a display name, but never longer,
    // and must agree from the start. "Tokyo" therefore fails although it occurs inside a name.
    for (std::u16string_view name : {u"(UTC+09:00) Osaka, Sapporo, Tokyo!", u"(UTC+09:30) Osaka", u"Tokyo",
                                     u"(UT", u"", u"(UTC+09:00) Osaka, Sapporo, Tokyo, and more"}) {
        EXPECT_EQ(Select(name), -1) << Utf8(name);
        EXPECT_EQ(table.Selected(), TimeZoneInfo{});
    }
    EXPECT_EQ(table.MakeDstText(u"nowhere", 1), u"00000+0000000000+000000+00");
    EXPECT_EQ(MakeDiffText(table.Selected()), u"+0000");
}

// None of these texts yields a key before the data ends or breaks, so a single "(GMT)" record with
// zero bias stands in. "garbage" ends the reading before [A] is reached.
TEST(TimeZoneData, MissingOrUnreadableDataGivesTheGmtZone) {
    for (std::string_view data :
         {std::string_view(""), std::string_view("; only a comment\n\n"), std::string_view("garbage\n[A]\n"),
          std::string_view("Display=x\n")}) {
        TimeZoneTable t;
        t.ReadTimeZones(data);
        ASSERT_EQ(t.Zones().size(), 1u) << data;
        TimeZoneInfo gmt;
        gmt.Display = u"(GMT)";
        EXPECT_EQ(t.Zones()[0], gmt);
        EXPECT_EQ(MakeDiffText(t.Zones()[0]), u"+0000");
        EXPECT_EQ(MakeDstText(t.Zones()[0], 1), u"00000+0000000000+000000+00");
        EXPECT_EQ(t.SelectTimeZone(u"(GMT)"), 0);
    }
}

TEST(TimeZoneData, UnusableSubkeysAreSkipped) {
    // 88 digits make a full record. The cases cut it to 86 (43 bytes), extend it to 90 or to an
    // odd 89, or keep the length with two characters that are not hex.
    std::string tzi = TziHex(kTokyo);
    struct Case {
        const char* why;
        std::string section;
    };
    const Case cases[] = {
        {"short TZI", "[S]\nDisplay=(UTC) s\nStd=s\nTZI=" + tzi.substr(0, 86) + "\n"},
        {"long TZI", "[S]\nDisplay=(UTC) s\nStd=s\nTZI=" + tzi + "00\n"},
        {"odd TZI", "[S]\nDisplay=(UTC) s\nStd=s\nTZI=" + tzi + "0\n"},
        {"not hex", "[S]\nDisplay=(UTC) s\nStd=s\nTZI=" + tzi.substr(0, 86) + "zz\n"},
        {"empty TZI", "[S]\nDisplay=(UTC) s\nStd=s\nTZI=\n"},
        {"no TZI", "[S]\nDisplay=(UTC) s\nStd=s\n"},
        {"no Std", "[S]\nDisplay=(UTC) s\nTZI=" + tzi + "\n"},
        {"no Display", "[S]\nStd=s\nTZI=" + tzi + "\n"},
        {"Display too long", "[S]\nDisplay=" + std::string(256, 'd') + "\nStd=s\nTZI=" + tzi + "\n"},
        {"Std too long", "[S]\nDisplay=(UTC) s\nStd=" + std::string(256, 's') + "\nTZI=" + tzi + "\n"},
        {"no values", "[S]\n"},
    };
    for (const auto& c : cases) {
        TimeZoneTable t;
        // The unusable section sits between two good ones, so the test shows that reading goes on
        // after it.
        t.ReadTimeZones(Section("Pacific", kPacific) + c.section + Section("Berlin", kBerlin));
        EXPECT_EQ(Displays(t), (std::vector<std::u16string>{kPacific.Display, kBerlin.Display})) << c.why;
    }

    // The longest names that fit, value names in any case, CRLF lines, other values.
    TimeZoneInfo longest = Zone(-60, std::u16string(255, u'd'));
    longest.Std = std::u16string(255, u's');
    std::string data = "; comment\r\n# comment\r\n[Longest]\r\nMUI_Display=@tzres.dll,-1\r\ndisplay=" +
                       std::string(255, 'd') + "\r\nSTD=" + std::string(255, 's') + "\r\nTzi=" + TziHex(longest) +
                       "\r\n";
    TimeZoneTable t;
    t.ReadTimeZones(data);
    ASSERT_EQ(t.Zones().size(), 1u);
    EXPECT_EQ(t.Zones()[0], longest);
}

// Unlike data without keys, keys that were read but proved unusable do not bring in the "(GMT)"
// record, so every lookup fails.
TEST(TimeZoneData, AllSubkeysUnusableLeavesTheTableEmpty) {
    TimeZoneTable t;
    t.ReadTimeZones("[A]\nDisplay=a\n[B]\nStd=b\n");
    EXPECT_TRUE(t.Zones().empty());
    EXPECT_EQ(t.SelectTimeZone(u"(UTC) anything"), -1);
}

// A malformed line ends the reading, whereas an unusable section is only skipped. The section
// being read is dropped and Berlin, which follows, is never reached; Pacific was complete and
// stays.
TEST(TimeZoneData, ABrokenListKeepsTheZonesBeforeIt) {
    const std::string before = Section("Pacific", kPacific);
    const std::string after = Section("Berlin", kBerlin);
    const std::string cases[] = {
        before + "[" + std::string(256, 'k') + "]\n" + after,          // key name too long
        before + "[Tokyo]\nDisplay=" + Utf8(kTokyo.Display) + "\nthis line is broken\nStd=s\n" + after,
        before + "[Tokyo\n" + after,                                   // unclosed key
        before + "[]\n" + after,                                       // no key name
        before + "[Tokyo]\n=value\n" + after,                         // value without a name
    };
    for (const auto& data : cases) {
        TimeZoneTable t;
        t.ReadTimeZones(data);
        EXPECT_EQ(Displays(t), std::vector<std::u16string>{kPacific.Display}) << data.substr(before.size(), 40);
    }
    // A key name of 255 characters is read.
    TimeZoneTable t;
    t.ReadTimeZones(before + "[" + std::string(255, 'k') + "]\n" + "Display=x\nStd=s\nTZI=" + TziHex(kTokyo) + "\n");
    EXPECT_EQ(t.Zones().size(), 2u);
}

TEST(TimeZoneData, DuplicatesAreOneZoneAndATableIsReadOnce) {
    TimeZoneTable t;
    // Only Std differs, and it is not part of a zone's identity, so the first section wins and
    // "second" is dropped.
    TimeZoneInfo again = kPacific;
    again.Std = u"second";
    t.ReadTimeZones(Section("Pacific", kPacific) + Section("Pacific 2", again) + Section("Tokyo", kTokyo));
    ASSERT_EQ(t.Zones().size(), 2u);
    EXPECT_EQ(t.Zones()[0], kPacific);
    EXPECT_EQ(t.Zones()[1], kTokyo);

    // Neither given data nor the default data may add to a table that already holds zones.
    t.ReadTimeZones(Section("Berlin", kBerlin));
    t.ReadTimeZones();
    EXPECT_EQ(t.Zones().size(), 2u) << "a table that holds zones is not read again";
}
