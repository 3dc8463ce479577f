#pragma once
// The schedule grid items and their pickers without the widgets: reading the
// item's display text into picker numbers, building the text back, and the
// next-send times the send-interval picker shows from the device clock.

#include <cstdint>
#include <string>
#include <string_view>

// A send time: day 0 every day, 1..7 Sunday..Saturday; hour 0..23; minute 0..59.
struct SendTimeSchedule {
    int enabled = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    bool operator==(const SendTimeSchedule&) const = default;
};

// A send interval: every `hours` (1..4) hours at `minute`.
struct SendIntervalSchedule {
    int enabled = 0;
    int hours = 1;
    int minute = 0;
    bool operator==(const SendIntervalSchedule&) const = default;
};

// Takes the numbers out of an item's display text. A well-formed code of the
// item's kind sets enabled 1 and the numbers; an empty or malformed one sets
// enabled 0 and keeps the numbers the item last stored.
void ReadSendTimeText(std::u16string_view text, SendTimeSchedule& schedule);
void ReadSendIntervalText(std::u16string_view text, SendIntervalSchedule& schedule);

// Code ("1dhhmm", "10#hmm") of an enabled schedule; "000000" when it is off
// or its numbers are out of range.
std::u16string SendTimeCode(const SendTimeSchedule& schedule);
std::u16string SendIntervalCode(const SendIntervalSchedule& schedule);

// Display text the item takes from the picker: the code's text, "" when off.
std::u16string SendTimeText(const SendTimeSchedule& schedule);
std::u16string SendIntervalText(const SendIntervalSchedule& schedule);

// 0 for "毎日", 1..7 for "日曜日".."土曜日"; -1 for any other text.
int DayTextToIndex(std::u16string_view text);

// The interval hours the pickers offer; anything else is brought into 1..4
// before 24 is divided by it.
int ClampIntervalHours(int hours);

// The device clock now: the PC time moved by the offset between the device
// clock and the PC time when that clock was received.
std::int64_t DeviceTimeNow(std::int64_t pcNow, std::int64_t deviceClock, std::int64_t pcAtReception);

// First send later than `deviceTime` of the day's sends at
// k x hours : minute local wall-clock time (k = 0 .. 24 / hours, the last one
// being the next day's first send). 0 when the time cannot be converted.
std::int64_t FindNextSendTime(std::int64_t deviceTime, int hours, int minute);

// Local hour of a time as "15時"; "" for 0 or a time that cannot be converted.
std::u16string NextSendHourText(std::int64_t time);

// "00:30 04:30 ... " : every send of a day, each followed by one space.
std::u16string BuildSendTimeList(int hours, int minute);
