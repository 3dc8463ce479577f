#pragma once
// One escaping for the request log and the settings file: printable ASCII
// stays, a backslash doubles, every other byte becomes \xHH (lower-case hex).
// CP932 text therefore shows as \x.. pairs but survives byte for byte.

#include <optional>
#include <string>
#include <string_view>

namespace devsim {

// keepSpace: leave ' ' as it is (settings file) instead of \x20 (request log,
// where a space separates the items).
std::string EscapeBytes(std::string_view raw, bool keepSpace = false);
// nullopt on a malformed escape.
std::optional<std::string> UnescapeBytes(std::string_view text);

}  // namespace devsim
