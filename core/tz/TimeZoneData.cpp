#include <string_view>

// The data file is written as one raw string literal, so that it is compiled
// in as it stands and the build needs no generator.
extern const std::string_view kTimeZoneData;
const std::string_view kTimeZoneData =
#include "res/timezones.txt"
    ;
