/*
 * Resolves a text id in two layers, the replacement texts first and the built-in ones after. Both
 * tables are filled through the same line parser and so share one format. The built-in table is
 * parsed at the first lookup that needs it and is constant from then on, so it is read without the
 * lock that guards the replacements.
 */
#include "platform/StringTable.h"

#include "platform/AtomicFile.h"
#include "platform/Cp932.h"

#include <charconv>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

extern const unsigned char kQuboStringTableData[];
extern const std::size_t kQuboStringTableSize;

namespace qubo::platform {
namespace {

using Table = std::unordered_map<std::uint32_t, std::u16string>;

const Table& BuiltIn() {
    // A local static is initialised once, even when several threads make the first lookup
    // together.
    static const Table table = [] {
        Table t;
        std::string_view data(reinterpret_cast<const char*>(kQuboStringTableData), kQuboStringTableSize);
        // emplace keeps the first text of a duplicate id, while the override loader keeps the
        // last.
        ParseStringTable(data, [&](std::uint32_t id, std::u16string& text) { t.emplace(id, std::move(text)); });
        return t;
    }();
    return table;
}

std::shared_mutex g_overrideLock;
Table g_overrides;

}  // namespace

bool ParseStringTableLine(std::string_view line, std::uint32_t& id, std::u16string& text) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') return false;
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    std::string_view key = line.substr(0, tab);
    int base = 10;
    // "0x1F" is read as 31. A bare "0x" stays decimal, stops at the x and is rejected below.
    if (key.size() > 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X')) {
        key.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), value, base);
    // The whole key must be a number that fits 32 bits: "12a", an empty key and an overflow all
    // reject the line.
    if (ec != std::errc() || p != key.data() + key.size()) return false;
    std::string raw;
    std::string_view body = line.substr(tab + 1);
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size()) {
            char e = body[++i];
            // An unknown escape yields the character itself, which also covers the double
            // backslash; a lone backslash at the end of the line is kept.
            raw.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
        } else {
            raw.push_back(body[i]);
        }
    }
    id = value;
    text = cp932::FromUtf8(raw);
    return true;
}

bool LoadStringOverrides(const std::filesystem::path& file) {
    std::string data;
    if (!ReadWholeFile(file, data)) return false;
    Table t;
    ParseStringTable(data, [&](std::uint32_t id, std::u16string& text) { t[id] = std::move(text); });
    // Parsing is done before locking, so lookups wait only for the move, and a failed read has
    // left the old table in place.
    std::unique_lock lock(g_overrideLock);
    g_overrides = std::move(t);
    return true;
}

void ClearStringOverrides() {
    std::unique_lock lock(g_overrideLock);
    g_overrides.clear();
}

}  // namespace qubo::platform

std::u16string LoadResString(std::uint32_t id) {
    using namespace qubo::platform;
    {
        std::shared_lock lock(g_overrideLock);
        // The text is copied while the lock is held, since a reload could destroy the stored
        // string.
        if (auto it = g_overrides.find(id); it != g_overrides.end()) return it->second;
    }
    const auto& t = BuiltIn();
    if (auto it = t.find(id); it != t.end()) return it->second;
    return {};
}
