/*
 * Checks the conversions between a send schedule's numbers, its Japanese text and its code, then
 * the clock arithmetic that finds the next send. Reading a text fills a schedule whose first field
 * says on or off, and a round-trip test ties reading and writing together. Instants are compared
 * as UTC seconds built by Utc, while ZoneScope fixes the local zone where the wall clock matters,
 * so the results do not depend on the zone of the machine.
 */
#include "core/grid/ScheduleItem.h"

#include "core/util/ScheduleCode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// timegm ignores TZ, so the expected instants stay the same inside a ZoneScope. The tm fields
// count years from 1900 and months from 0: May 2026 is stored as 126 and 4.
std::int64_t Utc(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

// Sets TZ for the whole process and puts the former state back on destruction, so a test that
// returns early does not pass its zone on to the next one.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (hadOld_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        // Without this the C library could go on using the zone of the scope that has just ended.
        tzset();
    }

private:
    std::string old_;
    // Keeps an unset TZ apart from one set to an empty string; the C library can treat the two as
    // different zones.
    bool hadOld_ = false;
};

TEST(ScheduleItem, ReadSendTimeText) {
    // One schedule takes all three readings, so each text must overwrite the numbers of the one
    // before. 毎日 is day 0, and the weekdays run from 日曜日 as 1 to 土曜日 as 7.
    SendTimeSchedule s;
    ReadSendTimeText(u"日曜日 09:30", s);
    EXPECT_EQ(s, (SendTimeSchedule{1, 1, 9, 30}));
    ReadSendTimeText(u"毎日 23:50", s);
    EXPECT_EQ(s, (SendTimeSchedule{1, 0, 23, 50}));
    ReadSendTimeText(u"土曜日 00:00", s);
    EXPECT_EQ(s, (SendTimeSchedule{1, 7, 0, 0}));
}

TEST(ScheduleItem, EmptyOrMalformedSendTimeIsOffAndKeepsNumbers) {
    const std::u16string texts[] = {
        u"", u"毎日 xx:yy", u"1時間間隔(30分)", u"月曜日", u"日曜日 24:00", u"火曜日 10:60",
        u"something else", u"毎日 -1:05",
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // Starting from nonzero numbers exposes a partial write: "日曜日 24:00" has a valid day,
        // which would replace the 3 by 1 if it were stored before the hour was checked.
        SendTimeSchedule s{1, 3, 8, 20};
        ReadSendTimeText(text, s);
        EXPECT_EQ(s, (SendTimeSchedule{0, 3, 8, 20}));
    }
}

TEST(ScheduleItem, ReadSendIntervalText) {
    SendIntervalSchedule s;
    ReadSendIntervalText(u"2時間間隔(00分)", s);
    EXPECT_EQ(s, (SendIntervalSchedule{1, 2, 0}));
    ReadSendIntervalText(u"4時間間隔(50分)", s);
    EXPECT_EQ(s, (SendIntervalSchedule{1, 4, 50}));
}

// Hours out of range move to the nearer bound and the schedule stays on. Minutes are not treated
// that way: the 75 in the next malformed-text test switches the schedule off.
TEST(ScheduleItem, IntervalHoursOutsideOneToFourAreClamped) {
    SendIntervalSchedule s;
    ReadSendIntervalText(u"0時間間隔(10分)", s);
    EXPECT_EQ(s, (SendIntervalSchedule{1, 1, 10}));
    ReadSendIntervalText(u"9時間間隔(10分)", s);
    EXPECT_EQ(s, (SendIntervalSchedule{1, 4, 10}));
    EXPECT_EQ(ClampIntervalHours(0), 1);
    EXPECT_EQ(ClampIntervalHours(-5), 1);
    EXPECT_EQ(ClampIntervalHours(3), 3);
    EXPECT_EQ(ClampIntervalHours(24), 4);
}

TEST(ScheduleItem, EmptyOrMalformedIntervalIsOffAndKeepsNumbers) {
    const std::u16string texts[] = {
        u"", u"時間間隔(30分)", u"1時間間隔(3", u"1時間間隔30分", u"1時間間隔(ab分)", u"1時間間隔(75分)",
        u"毎日 08:30",
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        SendIntervalSchedule s{1, 3, 40};
        ReadSendIntervalText(text, s);
        EXPECT_EQ(s, (SendIntervalSchedule{0, 3, 40}));
    }
}

TEST(ScheduleItem, CodesAndTextsFromPickerNumbers) {
    // The digits are the on flag 1, day 1, hour 09 and minute 30.
    EXPECT_EQ(SendTimeCode({1, 1, 9, 30}), u"110930");
    EXPECT_EQ(SendTimeText({1, 1, 9, 30}), u"日曜日 09:30");
    EXPECT_EQ(SendTimeCode({1, 0, 0, 0}), u"100000");
    EXPECT_EQ(SendTimeText({1, 0, 0, 0}), u"毎日 00:00");
    EXPECT_EQ(SendTimeCode({0, 1, 9, 30}), u"000000");
    EXPECT_EQ(SendTimeText({0, 1, 9, 30}), u"");
    // Day 8 and hour 24 give the same code as a schedule that is off; they are not clamped.
    EXPECT_EQ(SendTimeCode({1, 8, 9, 30}), u"000000");
    EXPECT_EQ(SendTimeCode({1, 0, 24, 0}), u"000000");

    EXPECT_EQ(SendIntervalCode({1, 1, 30}), u"10#130");
    EXPECT_EQ(SendIntervalText({1, 1, 30}), u"1時間間隔(30分)");
    EXPECT_EQ(SendIntervalText({1, 4, 0}), u"4時間間隔(00分)");
    EXPECT_EQ(SendIntervalText({0, 4, 0}), u"");
    // Five hours are refused here, although reading a text with too many hours would clamp them to
    // 4.
    EXPECT_EQ(SendIntervalCode({1, 5, 0}), u"000000");
}

TEST(ScheduleItem, TextsReadBackToTheSameNumbers) {
    for (int day = 0; day <= 7; ++day) {
        for (int hour : {0, 9, 23}) {
            for (int minute : {0, 10, 50}) {
                const SendTimeSchedule in{1, day, hour, minute};
                SendTimeSchedule out;
                ReadSendTimeText(SendTimeText(in), out);
                EXPECT_EQ(out, in);
                // The code can be reached from the text or straight from the numbers, and both
                // ways must agree.
                EXPECT_EQ(ScheduleTextToCode(SendTimeText(in)), SendTimeCode(in));
            }
        }
    }
    for (int hours = 1; hours <= 4; ++hours) {
        const SendIntervalSchedule in{1, hours, 20};
        SendIntervalSchedule out;
        ReadSendIntervalText(SendIntervalText(in), out);
        EXPECT_EQ(out, in);
    }
}

TEST(ScheduleItem, DayTextToIndex) {
    EXPECT_EQ(DayTextToIndex(u"毎日"), 0);
    EXPECT_EQ(DayTextToIndex(u"日曜日"), 1);
    EXPECT_EQ(DayTextToIndex(u"土曜日"), 7);
    EXPECT_EQ(DayTextToIndex(u"土曜"), -1);
    EXPECT_EQ(DayTextToIndex(u""), -1);
}

TEST(ScheduleItem, SendTimeList) {
    EXPECT_EQ(BuildSendTimeList(4, 30), u"00:30 04:30 08:30 12:30 16:30 20:30 ");
    EXPECT_EQ(BuildSendTimeList(2, 0),
              u"00:00 02:00 04:00 06:00 08:00 10:00 12:00 14:00 16:00 18:00 20:00 22:00 ");
    EXPECT_EQ(BuildSendTimeList(3, 10), u"00:10 03:10 06:10 09:10 12:10 15:10 18:10 21:10 ");
    // Each entry takes six characters, "HH:MM" and a space that also follows the last one, so 24
    // hourly sends make 144.
    EXPECT_EQ(BuildSendTimeList(1, 0).size(), 24u * 6u);
    EXPECT_EQ(BuildSendTimeList(0, 0), BuildSendTimeList(1, 0));  // never divides by zero
    // The step is limited to 1 to 4, as ClampIntervalHours does, so 7 lists the same times as 4.
    EXPECT_EQ(BuildSendTimeList(7, 0), BuildSendTimeList(4, 0));
}

TEST(ScheduleItem, DeviceTimeFollowsTheReceivedClock) {
    const std::int64_t pcAtReception = Utc(2026, 5, 10, 4, 0);
    const std::int64_t deviceClock = pcAtReception + 600;  // ten minutes ahead
    EXPECT_EQ(DeviceTimeNow(Utc(2026, 5, 10, 4, 45), deviceClock, pcAtReception), Utc(2026, 5, 10, 4, 55));
    // The difference at reception is added to the present PC time: 50 - 80 = -30, and 100 - 30 =
    // 70.
    EXPECT_EQ(DeviceTimeNow(100, 50, 80), 70);  // a device clock behind the PC
}

// Sends fall on local hours counted from midnight in steps of the interval, at the given minute,
// and the result must be later than the device time. At 14:40 with minute 30, the 14:30 send has
// passed, so 15:30 local (06:30Z) is next.
TEST(ScheduleItem, NextSendTimes) {
    ZoneScope zone("Asia/Tokyo");  // UTC+9, no daylight saving
    struct Case {
        const char* what;
        std::int64_t device;
        int hours;
        int minute;
        std::int64_t expected;
        const char16_t* hourText;
    } cases[] = {
        // PC 13:45 with the device 10 minutes ahead: 13:55 local.
        {"hourly at 13:55", Utc(2026, 5, 10, 4, 55), 1, 0, Utc(2026, 5, 10, 5, 0), u"14時"},
        {"4-hourly at 23:55 is next midnight", Utc(2026, 5, 10, 14, 55), 4, 0, Utc(2026, 5, 10, 15, 0), u"0時"},
        {"exactly at a send: the next one", Utc(2026, 5, 10, 5, 0), 1, 0, Utc(2026, 5, 10, 6, 0), u"15時"},
        {"minute counts: 14:10 with :30", Utc(2026, 5, 10, 5, 10), 1, 30, Utc(2026, 5, 10, 5, 30), u"14時"},
        {"minute counts: 14:40 with :30", Utc(2026, 5, 10, 5, 40), 1, 30, Utc(2026, 5, 10, 6, 30), u"15時"},
        {"just after midnight, 3-hourly", Utc(2026, 5, 10, 15, 0, 1), 3, 0, Utc(2026, 5, 10, 18, 0), u"3時"},
        {"before the first send of the day", Utc(2026, 5, 10, 15, 5), 2, 20, Utc(2026, 5, 10, 15, 20), u"0時"},
        {"hours 0 taken as 1", Utc(2026, 5, 10, 4, 55), 0, 0, Utc(2026, 5, 10, 5, 0), u"14時"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t next = FindNextSendTime(c.device, c.hours, c.minute);
        EXPECT_EQ(next, c.expected);
        // The text gives the local hour without a leading zero, so 05:00Z reads 14時 in this zone.
        EXPECT_EQ(NextSendHourText(next), c.hourText);
    }
    // Zero means that there is no send time; taken as an instant it would read 9時 here.
    EXPECT_EQ(NextSendHourText(0), u"");
}

// Adding seconds to midnight would go wrong on this day: midnight CET is 23:00Z, and four hours
// later is 03:00Z, already 05:00 CEST. The hour has to be resolved as wall-clock time.
TEST(ScheduleItem, NextSendOnDaylightSavingChangeDayKeepsWallClockHours) {
    ZoneScope zone("Europe/Berlin");  // 2026-03-29 02:00 CET -> 03:00 CEST
    // 01:30 CET (00:30Z), every 4 hours: the 04:00 send is 04:00 CEST (02:00Z),
    // not five hours of clock time after midnight.
    std::int64_t next = FindNextSendTime(Utc(2026, 3, 29, 0, 30), 4, 0);
    EXPECT_EQ(next, Utc(2026, 3, 29, 2, 0));
    EXPECT_EQ(NextSendHourText(next), u"4時");
    // 05:10 CEST (03:10Z), every 4 hours at :30 -> 08:30 CEST (06:30Z).
    next = FindNextSendTime(Utc(2026, 3, 29, 3, 10), 4, 30);
    EXPECT_EQ(next, Utc(2026, 3, 29, 6, 30));
    EXPECT_EQ(NextSendHourText(next), u"8時");
    // 23:30 CEST (21:30Z): the next day's midnight, 22:00Z.
    next = FindNextSendTime(Utc(2026, 3, 29, 21, 30), 4, 0);
    EXPECT_EQ(next, Utc(2026, 3, 29, 22, 0));
    EXPECT_EQ(NextSendHourText(next), u"0時");
    // 01:30 CET every 2 hours: 02:00 does not exist that day; the send comes
    // with the clock change, later than the device time.
    next = FindNextSendTime(Utc(2026, 3, 29, 0, 30), 2, 0);
    // A local time inside the gap has no UTC value of its own, so only bounds are checked. The
    // upper one, 02:00Z, is 04:00 CEST, the send that follows.
    EXPECT_GT(next, Utc(2026, 3, 29, 0, 30));
    EXPECT_LE(next, Utc(2026, 3, 29, 2, 0));
}

}  // namespace
