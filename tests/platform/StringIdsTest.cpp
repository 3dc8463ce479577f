/*
 * Checks that string id names and built-in texts cover each other, and that product code refers to
 * texts by name. The names come from expanding one macro list, the built-in ids from parsing the
 * linked-in table, and the tests compare the two in both directions and look for an id named
 * twice. Two small text scanners, first tried on sample lines, then search the product sources
 * line by line for bare numbers.
 */
#include "launcher/LauncherItems.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A const at namespace scope is private to its source file by default; extern makes these names
// refer to the table linked into the program.
extern const unsigned char kQuboStringTableData[];
extern const std::size_t kQuboStringTableSize;

namespace {

// The name serves the failure messages; the comparisons go by the id.
struct NamedId {
    const char* name;
    std::uint32_t id;
};

// Turns each entry of the list into its spelled name and its number, so a newly added id is tested
// without any change here.
#define QUBO_NAMED_ID(name, id) {#name, id},
const std::vector<NamedId> kNamedIds = {QUBO_STRING_IDS(QUBO_NAMED_ID)};
#undef QUBO_NAMED_ID

// Collects the ids and ignores the texts. Being a set, it holds an id once even if the table
// repeats it.
std::set<std::uint32_t> BuiltInIds() {
    std::set<std::uint32_t> ids;
    std::string_view data(reinterpret_cast<const char*>(kQuboStringTableData), kQuboStringTableSize);
    qubo::platform::ParseStringTable(data, [&](std::uint32_t id, std::u16string&) { ids.insert(id); });
    return ids;
}

// May return the length of the string, so callers check the bound before they read a character
// there.
std::size_t SkipSpaces(const std::string& s, std::size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

bool DigitAt(const std::string& s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

bool IdChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// LoadResString( <number>
bool PassesNumberToLoadResString(const std::string& code) {
    static const std::string kCall = "LoadResString";
    // Goes on after a call that passes a name, so a number in a later call on the same line is
    // still found.
    for (std::size_t at = code.find(kCall); at != std::string::npos; at = code.find(kCall, at + 1)) {
        std::size_t i = SkipSpaces(code, at + kCall.size());
        // Looking at the first digit is enough for hexadecimal too, since 0xE000 starts with 0.
        if (i < code.size() && code[i] == '(' && DigitAt(code, SkipSpaces(code, i + 1))) return true;
    }
    return false;
}

// IDS_<NAME> = <number>
bool DefinesIdConstant(const std::string& code) {
    for (std::size_t at = code.find("IDS_"); at != std::string::npos; at = code.find("IDS_", at + 1)) {
        // Skips a hit inside a longer name: in X_IDS_ON the character before IDS_ is an
        // underscore.
        if (at > 0 && IdChar(code[at - 1])) continue;
        std::size_t i = at + 4;
        while (i < code.size() && IdChar(code[i])) ++i;
        i = SkipSpaces(code, i);
        // A second equals sign means a comparison, not a definition. In "IDS_ON = 1630" the scan
        // passes the name and the blank, stops at the single sign and finds the digit 1 behind it.
        if (i + 1 < code.size() && code[i] == '=' && code[i + 1] != '=' && DigitAt(code, SkipSpaces(code, i + 1)))
            return true;
    }
    return false;
}

}  // namespace

// A scanner that found nothing would let the source check below pass unnoticed, so both are tried
// on lines that must match and lines that must not.
TEST(StringIds, ScannerFindsNumbers) {
    const struct {
        const char* code;
        bool load, constant;
    } cases[] = {
        {"text = LoadResString(3251);", true, false},
        {"LoadResString ( 0xE000 )", true, false},
        {"LoadResString(IDS_NO_DESTINATION)", false, false},
        {"LoadResString(id)", false, false},
        {"constexpr uint32_t IDS_ON = 1630, IDS_OFF = 1631;", false, true},
        {"    IDS_APP_TITLE = 1000,", false, true},
        {"if (id == IDS_ON) {}", false, false},
        {"X_IDS_ON = 3", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PassesNumberToLoadResString(c.code), c.load) << c.code;
        EXPECT_EQ(DefinesIdConstant(c.code), c.constant) << c.code;
    }
}

TEST(StringIds, EveryNamedIdHasABuiltInText) {
    const std::set<std::uint32_t> builtIn = BuiltInIds();
    // An empty list would make the loop below pass without checking anything.
    ASSERT_GT(kNamedIds.size(), 0u);
    for (const NamedId& n : kNamedIds) EXPECT_TRUE(builtIn.count(n.id)) << n.name << " = " << n.id << " has no text";
}

TEST(StringIds, NoIdHasTwoNames) {
    std::map<std::uint32_t, std::string> seen;
    for (const NamedId& n : kNamedIds) {
        // emplace leaves an existing entry alone, so on a duplicate the iterator still points at
        // the first name and the message can give both.
        auto [it, fresh] = seen.emplace(n.id, n.name);
        EXPECT_TRUE(fresh) << n.id << " is both " << it->second << " and " << n.name;
    }
}

// A text added to res/strings without a name would be reached by its number again.
TEST(StringIds, EveryBuiltInTextHasAName) {
    std::set<std::uint32_t> named;
    for (const NamedId& n : kNamedIds) named.insert(n.id);
    // The launcher's ids are added by hand; a new launcher text has to be added here too, or the
    // check below reports it as unnamed.
    for (std::uint32_t id : {IDS_LAUNCHER_TITLE, IDS_ITEM_SETTING_UTILITY, IDS_ITEM_GRAPH, IDS_ITEM_WEB_STORAGE,
                             IDS_ITEM_PRIMER, IDS_ITEM_OPERATION_GUIDE, IDS_ITEM_DRIVER_HELP, IDS_ITEM_UPDATE,
                             IDS_WEB_STORAGE_URL})
        named.insert(id);
    for (std::uint32_t id : BuiltInIds()) EXPECT_TRUE(named.count(id)) << "string id " << id << " has no name";
}

// Product code names its string ids: no number passed to LoadResString, no id
// constant of its own beside the two headers that hold them.
TEST(StringIds, ProductSourcesUseNamesNotNumbers) {
    namespace fs = std::filesystem;
    const fs::path root = QUBO_SOURCE_DIR;
    // Excused only from the check for id constants; a number passed to LoadResString is reported
    // here as well. Paths are compared as built from the same root.
    const std::set<fs::path> idHeaders = {root / "launcher" / "LauncherItems.h"};
    std::size_t scanned = 0;
    for (const char* dir : {"core", "ui", "pages", "app", "launcher"}) {
        ASSERT_TRUE(fs::is_directory(root / dir)) << root / dir;
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            const fs::path& p = entry.path();
            if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
            ++scanned;
            std::ifstream in(p);
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                // Drops a line comment, so a number mentioned there is not reported. Without one,
                // find gives npos and the whole line is kept.
                const std::string code = line.substr(0, line.find("//"));
                EXPECT_FALSE(PassesNumberToLoadResString(code)) << p.string() << ":" << n << ": " << line;
                if (!idHeaders.count(p)) {
                    EXPECT_FALSE(DefinesIdConstant(code)) << p.string() << ":" << n << ": " << line;
                }
            }
        }
    }
    // Guards against a pass that comes from having scanned hardly any files.
    EXPECT_GT(scanned, 100u);
}
