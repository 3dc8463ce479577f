#pragma once
// The zone table of the clock page: the Windows time zones from the data file
// res/timezones.txt (compiled in), kept in table order, and the zone that the
// last lookup selected.
//
// The data file holds what the registry's "Time Zones" key holds: one
// "[key]" section per subkey with the values Display=, Std= and TZI= (the
// 44-byte rule record as 88 hex digits), UTF-8, ';' or '#' comment lines.
// It is read with the registry's rules:
//   - data without any section is a missing key: the table is the single
//     "(GMT)" zone with zero rules;
//   - a section without one of the three values, with a name longer than 255
//     UTF-16 units or with a TZI that is not 44 bytes of hex is skipped;
//   - a key name longer than 255 units, or a line that is none of the above,
//     ends the reading (a section cut by such a line is dropped); the zones
//     read before it stay.

#include <string>
#include <string_view>
#include <vector>

#include "core/tz/TimeZoneInfo.h"

// The compiled-in res/timezones.txt.
extern const std::string_view kTimeZoneData;

class TimeZoneTable {
public:
    // Fills the table from the compiled-in data; nothing when it holds zones.
    void ReadTimeZones();
    // The same from other data of that format.
    void ReadTimeZones(std::string_view data);

    // Looks the display name up: an exact match first, then one that ignores
    // characters 2-4 ("(GMT" of older Windows names) and allows the name to be
    // the beginning of the display (the device keeps ZONE cut short). The
    // selected zone becomes the element found (the empty record when none);
    // returns its position in table order, or -1.
    int SelectTimeZone(std::u16string name);

    // Selects the zone of the name and returns its DST text for the switch.
    std::u16string MakeDstText(std::u16string name, int flag);

    // Adds a zone in its order; false when one of equal Bias and Display is there.
    bool Add(const TimeZoneInfo& zone);

    const std::vector<TimeZoneInfo>& Zones() const { return m_zones; }
    const TimeZoneInfo& Selected() const { return m_selected; }

private:
    std::vector<TimeZoneInfo> m_zones;  // sorted by TimeZoneInfo::operator<
    TimeZoneInfo m_selected;
};
