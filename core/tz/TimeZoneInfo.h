#pragma once
// One Windows time zone: its rule record (the registry's 44-byte "TZI") and
// its names, and the zone texts the device keeps in DTIM: DIFF and DST.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Windows' SYSTEMTIME as a rule date: year 0, wMonth 0 = no date,
// wDayOfWeek 0 = Sunday, wDay 1..4 = first..fourth such weekday, 5 = last.
struct SYSTEMTIME {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
    bool operator==(const SYSTEMTIME&) const = default;
};

inline constexpr std::size_t kTziSize = 44;

struct TimeZoneInfo {
    int32_t Bias = 0;          // minutes; UTC = local standard time + Bias
    int32_t StandardBias = 0;  // read, not used
    int32_t DaylightBias = 0;  // -60 for a one-hour shift
    SYSTEMTIME StandardDate;   // end of daylight-saving time
    SYSTEMTIME DaylightDate;   // start of daylight-saving time
    std::u16string Display;
    std::u16string Std;

    // Takes the five rule fields from the registry's TZI bytes (three int32,
    // two SYSTEMTIME, little-endian). False, and nothing changed, unless the
    // block is exactly 44 bytes.
    bool SetTzi(std::span<const uint8_t> tzi);

    // Table order: furthest west (largest Bias) first, then Display by
    // UTF-16 code units. Equal Bias and Display are the same zone.
    bool operator<(const TimeZoneInfo& b) const {
        if (Bias != b.Bias) return Bias > b.Bias;
        return Display < b.Display;
    }
    bool operator==(const TimeZoneInfo&) const = default;
};

// DIFF: the offset from UTC as "+hhmm" / "-hhmm" (Tokyo +0900, US Pacific -0800).
std::u16string MakeDiffText(const TimeZoneInfo& zone);

// DST: switch, start rule, end rule and shift, e.g. "10300+0802001100+010200+60";
// "00000+0000000000+000000+00" when flag is not 1 or the zone has no
// daylight-saving dates.
std::u16string MakeDstText(const TimeZoneInfo& zone, int flag);
