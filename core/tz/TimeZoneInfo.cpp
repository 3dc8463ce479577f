#include "core/tz/TimeZoneInfo.h"

#include <cstdio>
#include <cstdlib>

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t I32(const uint8_t* p) {
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

SYSTEMTIME ReadSystemTime(const uint8_t* p) {
    return {U16(p), U16(p + 2), U16(p + 4), U16(p + 6), U16(p + 8), U16(p + 10), U16(p + 12), U16(p + 14)};
}

std::u16string Widen(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// "%02d%02d%+03d%02d%02d" of month, 0, day code, hour, minute.
std::u16string RuleText(const SYSTEMTIME& d) {
    // Day code: -1 last Sunday .. -7 last Saturday; 1 first Sunday .. 28 fourth Saturday.
    const int day = d.wDay == 5 ? -(d.wDayOfWeek + 1) : d.wDayOfWeek + 7 * d.wDay - 6;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d%02d%+03d%02d%02d", d.wMonth, 0, day, d.wHour, d.wMinute);
    return Widen(buf);
}

constexpr char16_t kZeroRule[] = u"0000+000000";

}  // namespace

bool TimeZoneInfo::SetTzi(std::span<const uint8_t> tzi)
{
    if (tzi.size() != kTziSize) return false;
    const uint8_t* p = tzi.data();
    Bias = I32(p);
    StandardBias = I32(p + 4);
    DaylightBias = I32(p + 8);
    StandardDate = ReadSystemTime(p + 12);
    DaylightDate = ReadSystemTime(p + 28);
    return true;
}

std::u16string MakeDiffText(const TimeZoneInfo& zone)
{
    // The sign comes from Bias itself: a zone less than an hour from UTC
    // would otherwise always read "+00mm".
    const int64_t bias = zone.Bias;
    const int64_t magnitude = std::llabs(bias);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%02lld%02lld", bias > 0 ? '-' : '+', static_cast<long long>(magnitude / 60),
                  static_cast<long long>(magnitude % 60));
    return Widen(buf);
}

std::u16string MakeDstText(const TimeZoneInfo& zone, int flag)
{
    const bool on = flag == 1;
    const bool hasStart = zone.DaylightDate.wMonth != 0;
    std::u16string text = on && hasStart ? u"1" : u"0";
    text += on && hasStart ? RuleText(zone.DaylightDate) : kZeroRule;
    // With the switch on the end follows StandardDate on its own.
    text += on && zone.StandardDate.wMonth != 0 ? RuleText(zone.StandardDate) : kZeroRule;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%+03lld", on && hasStart ? -static_cast<long long>(zone.DaylightBias) : 0LL);
    text += Widen(buf);
    return text;
}
