/*
 * Turns registry-style text into a sorted zone table and looks zones up by display name. Reading
 * collects the values of one section at a time; when the section closes they are decoded into a
 * zone, and Add puts it in its place. A lookup copies the match into m_selected, from which the
 * DST text is then made. The table has to be filled before a lookup can find a zone.
 */
#include "core/tz/TimeZoneTable.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/Cp932.h"

namespace {

// The registry reads names and strings into 256-unit buffers, terminator included.
constexpr std::size_t kMaxNameUnits = 255;

bool SameValueName(std::string_view a, std::string_view b)
{
    // Registry value names ignore case.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Odd length or a character that is no hex digit gives no result. Empty input gives an empty
// vector, which SetTzi then rejects by its size.
std::optional<std::vector<uint8_t>> DecodeHex(std::string_view hex)
{
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]);
        const int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

// The values of one subkey as found; a subkey adds a zone only when all three
// are there and usable.
struct Subkey {
    // These are views into the data being read, so that data must outlive the Subkey; Zone() makes
    // its own converted strings. An optional tells a missing value from an empty one such as
    // "Std=".
    std::optional<std::string_view> display;
    std::optional<std::string_view> std;
    std::optional<std::string_view> tzi;

    std::optional<TimeZoneInfo> Zone() const
    {
        if (!display || !std || !tzi) return std::nullopt;
        TimeZoneInfo zone;
        zone.Display = qubo::cp932::FromUtf8(*display);
        zone.Std = qubo::cp932::FromUtf8(*std);
        if (zone.Display.size() > kMaxNameUnits || zone.Std.size() > kMaxNameUnits) return std::nullopt;
        const auto bytes = DecodeHex(*tzi);
        if (!bytes || !zone.SetTzi(*bytes)) return std::nullopt;
        return zone;
    }
};

}  // namespace

void TimeZoneTable::ReadTimeZones() { ReadTimeZones(kTimeZoneData); }

void TimeZoneTable::ReadTimeZones(std::string_view data)
{
    // A table that already holds zones is left alone, even when the call brings different data.
    if (!m_zones.empty()) return;

    bool keyFound = false;
    std::optional<Subkey> current;
    // Runs at each heading and at the end of the data. Before the first heading there is no
    // section, and it does nothing.
    auto finish = [&] {
        if (current) {
            if (auto zone = current->Zone()) Add(*zone);
        }
        current.reset();
    };

    std::size_t pos = 0;
    bool broken = false;
    while (pos < data.size() && !broken) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string_view::npos) end = data.size();
        std::string_view line = data.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            finish();
            // The shortest heading accepted is "[a]". The section before it has already been added
            // by finish(), so it survives the stop.
            if (line.size() < 3 || line.back() != ']' ||
                qubo::cp932::FromUtf8(line.substr(1, line.size() - 2)).size() > kMaxNameUnits) {
                broken = true;
                break;
            }
            // Stays set even if no section yields a zone, so the "(GMT)" fallback is not used then
            // and the table may remain empty.
            keyFound = true;
            current.emplace();
            continue;
        }
        const std::size_t eq = line.find('=');
        // A value line before the first heading ends here too. The reset discards the section
        // being read, and finish() is skipped below.
        if (eq == std::string_view::npos || eq == 0 || !current) {
            current.reset();
            broken = true;
            break;
        }
        const std::string_view name = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        // A repeated value replaces the earlier one, and other value names are ignored.
        if (SameValueName(name, "Display")) current->display = value;
        else if (SameValueName(name, "Std")) current->std = value;
        else if (SameValueName(name, "TZI")) current->tzi = value;
    }
    if (!broken) finish();

    if (!keyFound) {
        TimeZoneInfo gmt;
        gmt.Display = u"(GMT)";
        Add(gmt);
    }
}

bool TimeZoneTable::Add(const TimeZoneInfo& zone)
{
    // Finds the first element not less than the zone. If the zone is not less than that element
    // either, Bias and Display are equal, whatever the rules say.
    const auto at = std::lower_bound(m_zones.begin(), m_zones.end(), zone);
    if (at != m_zones.end() && !(zone < *at)) return false;
    m_zones.insert(at, zone);
    return true;
}

int TimeZoneTable::SelectTimeZone(std::u16string name)
{
    // Cleared first, so a failed lookup leaves the empty record and not the previous zone.
    m_selected = TimeZoneInfo{};
    // The replacement of characters 2-4 below needs at least four units.
    if (name.size() < 4) return -1;

    // Backwards, so that of several matches the one latest in table order wins.
    for (int i = static_cast<int>(m_zones.size()) - 1; i >= 0; --i) {
        if (m_zones[i].Display == name) {
            m_selected = m_zones[i];
            return i;
        }
    }

    name.replace(1, 3, u"UTC");
    for (int i = static_cast<int>(m_zones.size()) - 1; i >= 0; --i) {
        std::u16string display = m_zones[i].Display;
        // Cutting the copy to the name's length makes this a prefix match: "(GMT+09:00) Osa" finds
        // "(UTC+09:00) Osaka, Sapporo".
        if (display.size() > name.size()) display.resize(name.size());
        if (display.size() < 4) continue;
        display.replace(1, 3, u"UTC");
        if (display == name) {
            m_selected = m_zones[i];
            return i;
        }
    }
    return -1;
}

std::u16string TimeZoneTable::MakeDstText(std::u16string name, int flag)
{
    // The position is not needed: an unknown name leaves the empty record, whose zero months give
    // the all-zero DST text.
    SelectTimeZone(std::move(name));
    return ::MakeDstText(m_selected, flag);
}
