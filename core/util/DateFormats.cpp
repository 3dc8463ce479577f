/*
 * Converts between format indexes, device templates and shown text, and writes times in those
 * formats. An index passed in goes through ClampIndex and then picks the same position in
 * kDateTemplates, kDateOrder or the consecutive sample strings, so these must stay in step. A time
 * goes through ToTm into a std::tm, whose fields are then appended one by one without using the
 * locale. File-name templates and their display texts are matched through a single table that is
 * read in both directions.
 */
#include "core/util/DateFormats.h"

#include "platform/StringIds.h"
#include "platform/StringTable.h"

#include <array>
#include <charconv>
#include <ctime>

namespace {

// The position is the format index, and kDateOrder has to list the same formats in the same order.
// "*M" here corresponds to 'b' there, "*m" to 'm'.
constexpr std::array<std::u16string_view, 6> kDateTemplates = {
    u"*Y-*m-*d *H:*i:*s", u"*Y-*M-*d *H:*i:*s", u"*m-*d-*Y *H:*i:*s",
    u"*M-*d-*Y *H:*i:*s", u"*d-*m-*Y *H:*i:*s", u"*d-*M-*Y *H:*i:*s",
};

// The date part of each index: 'Y' year, 'm' month number, 'b' month name, 'd' day.
constexpr std::array<std::array<char, 3>, 6> kDateOrder = {{
    {'Y', 'm', 'd'}, {'Y', 'b', 'd'}, {'m', 'd', 'Y'},
    {'b', 'd', 'Y'}, {'d', 'm', 'Y'}, {'d', 'b', 'Y'},
}};

constexpr std::array<const char*, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};

struct FileNameTemplate {
    std::uint32_t textId;
    std::u16string_view deviceTemplate;
};
// Row 0 is also the fallback of FileNameTextToTemplate, so "*B" has to stay first.
constexpr std::array<FileNameTemplate, 7> kFileNameTemplates = {{
    {IDS_FILE_NAME_NAME, u"*B"},
    {IDS_FILE_NAME_NAME_TIME, u"*B_*Y*m*d-*H*i*s"},
    {IDS_FILE_NAME_SERIAL_TIME, u"*S_*Y*m*d-*H*i*s"},
    {IDS_FILE_NAME_NAME_SERIAL_TIME, u"*B_*S_*Y*m*d-*H*i*s"},
    {IDS_FILE_NAME_TIME_NAME, u"*Y*m*d-*H*i*s_*B"},
    {IDS_FILE_NAME_TIME_SERIAL, u"*Y*m*d-*H*i*s_*S"},
    {IDS_FILE_NAME_TIME_NAME_SERIAL, u"*Y*m*d-*H*i*s_*B_*S"},
}};

// Keeps 1..5 and maps everything else, negatives included, to 0, so the result can index the
// six-entry tables: 5 stays 5, while 6 and -1 give 0.
int ClampIndex(int index) { return index >= 1 && index <= 5 ? index : 0; }

bool ToTm(std::int64_t time, bool local, std::tm& out) {
    const std::time_t t = static_cast<std::time_t>(time);
    // Where time_t is narrower than 64 bits, a time it cannot hold changes in the cast; it is
    // refused here rather than formatted as another date.
    if (static_cast<std::int64_t>(t) != time) return false;
    // The conversion gives null when the year does not fit into tm_year, and the callers then
    // report failure or an empty text.
    return (local ? localtime_r(&t, &out) : gmtime_r(&t, &out)) != nullptr;
}

// Pads with zeros up to width digits, not counting the sign: 7 at width 2 gives "07", -5 gives
// "-05". A longer number is written whole.
void AppendNumber(std::u16string& s, long long v, int width) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    bool neg = buf[0] == '-';
    int len = static_cast<int>(end - buf) - (neg ? 1 : 0);
    if (neg) s.push_back(u'-');
    for (; len < width; ++len) s.push_back(u'0');
    for (const char* p = buf + (neg ? 1 : 0); p < end; ++p) s.push_back(static_cast<char16_t>(*p));
}

void AppendDatePart(std::u16string& s, char part, const std::tm& tm) {
    switch (part) {
        // 1900LL makes the sum a long long, so a tm_year near the int maximum does not overflow.
        case 'Y': AppendNumber(s, 1900LL + tm.tm_year, 1); break;
        case 'm': AppendNumber(s, tm.tm_mon + 1, 2); break;
        case 'd': AppendNumber(s, tm.tm_mday, 2); break;
        case 'b':
            for (const char* p = kMonthNames[static_cast<std::size_t>(tm.tm_mon) % 12]; *p; ++p)
                s.push_back(static_cast<char16_t>(*p));
            break;
    }
}

std::u16string FormatTm(const std::tm& tm, int index) {
    const auto& order = kDateOrder[static_cast<std::size_t>(ClampIndex(index))];
    std::u16string s;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i) s.push_back(u'-');
        AppendDatePart(s, order[i], tm);
    }
    s.push_back(u' ');
    AppendNumber(s, tm.tm_hour, 2);
    s.push_back(u':');
    AppendNumber(s, tm.tm_min, 2);
    s.push_back(u':');
    AppendNumber(s, tm.tm_sec, 2);
    return s;
}

std::u16string FormatTime(std::int64_t time, int index, bool local) {
    std::tm tm{};
    if (!ToTm(time, local, tm)) return {};
    return FormatTm(tm, index);
}

}  // namespace

int GetDateFormatIndex(std::u16string_view deviceTemplate) {
    for (std::size_t i = 0; i < kDateTemplates.size(); ++i)
        if (kDateTemplates[i] == deviceTemplate) return static_cast<int>(i);
    return 0;
}

std::u16string GetDateFormatTemplate(int index) {
    return std::u16string(kDateTemplates[static_cast<std::size_t>(ClampIndex(index))]);
}

std::u16string GetDateFormatSample(int index) {
    return LoadResString(IDS_DATE_SAMPLE_0 + static_cast<std::uint32_t>(ClampIndex(index)));
}

std::u16string FormatLocalTime(std::int64_t time, int index) { return FormatTime(time, index, true); }

std::u16string FormatUtcTime(std::int64_t time, int index) { return FormatTime(time, index, false); }

bool SplitLocalTime(std::int64_t time, int& year, int& month, int& day, int& hour, int& minute,
                    int& second) {
    std::tm tm{};
    if (!ToTm(time, true, tm)) return false;
    year = tm.tm_year + 1900;
    month = tm.tm_mon + 1;
    day = tm.tm_mday;
    hour = tm.tm_hour;
    minute = tm.tm_min;
    second = tm.tm_sec;
    return true;
}

// Uses the same padding as FormatTm but no separators: 1 March 2012, 10:05:00 gives
// "20120301100500".
std::u16string FormatTimeCompact(std::int64_t time) {
    std::tm tm{};
    if (!ToTm(time, true, tm)) return {};
    std::u16string s;
    AppendNumber(s, 1900LL + tm.tm_year, 1);
    AppendNumber(s, tm.tm_mon + 1, 2);
    AppendNumber(s, tm.tm_mday, 2);
    AppendNumber(s, tm.tm_hour, 2);
    AppendNumber(s, tm.tm_min, 2);
    AppendNumber(s, tm.tm_sec, 2);
    return s;
}

std::u16string FileNameTemplateToText(std::u16string_view deviceValue) {
    for (const auto& t : kFileNameTemplates) {
        // A value starting with "*B_" also begins with row 0's "*B", but its next character is '_'
        // and not '.', so the search goes on to the longer templates. The size test comes first so
        // that the character after the template exists.
        if (deviceValue.size() > t.deviceTemplate.size() && deviceValue.starts_with(t.deviceTemplate) &&
            deviceValue[t.deviceTemplate.size()] == u'.')
            return LoadResString(t.textId);
    }
    return {};
}

std::u16string FileNameTextToTemplate(std::u16string_view displayText) {
    for (const auto& t : kFileNameTemplates) {
        const std::u16string text = LoadResString(t.textId);
        // An empty resource text is passed over, so an empty display text ends at the "*B"
        // fallback instead of picking a row.
        if (!text.empty() && text == displayText) return std::u16string(t.deviceTemplate);
    }
    return std::u16string(kFileNameTemplates[0].deviceTemplate);
}
