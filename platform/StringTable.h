#pragma once
// The program's string table: every user-visible text, looked up by id.
//
// The built-in table comes from res/strings/*.txt (compiled in). A text file
// beside the program, "Qubo_ZodozozUvo.strings", may replace texts; it is
// data only, in the same format:
//   <id><TAB><text>     id decimal or 0x-hex; in the text \n is a line break,
//                       \t a tab and \\ a backslash; lines starting with # and
//                       blank lines are ignored.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qubo::platform {

// Loads the replacement texts; returns false when the file is absent or unreadable
// (the built-in texts then stay). Call once at start-up, before other threads run.
bool LoadStringOverrides(const std::filesystem::path& file);

// Drops the replacement texts (for tests).
void ClearStringOverrides();

// Parses table text into (id, text) pairs; malformed lines are skipped.
// Exposed for the tests and the build check of duplicate ids.
template <class F>
void ParseStringTable(std::string_view data, F&& each);

}  // namespace qubo::platform

// The text of a string-table id; empty when the id has none. Thread-safe.
std::u16string LoadResString(std::uint32_t id);

namespace qubo::platform {
bool ParseStringTableLine(std::string_view line, std::uint32_t& id, std::u16string& text);

template <class F>
void ParseStringTable(std::string_view data, F&& each) {
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string_view::npos) end = data.size();
        std::uint32_t id;
        std::u16string text;
        if (ParseStringTableLine(data.substr(pos, end - pos), id, text)) each(id, text);
        pos = end + 1;
    }
}
}  // namespace qubo::platform
