/*
 * Checks string lookup by numeric id in three steps: the rules for one table line, the built-in
 * texts with and without an override file on top, and the ids of the whole built-in table. Loaded
 * overrides change what LoadResString returns for later callers too, so the test that loads them
 * also clears them.
 */
#include "platform/AtomicFile.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

using namespace qubo::platform;

TEST(StringTable, ParsesLinesAndEscapes) {
    struct Case { const char* line; bool ok; std::uint32_t id; std::u16string text; };
    const Case cases[] = {
        {"1000\tQubo 設定ユーティリティ", true, 1000, u"Qubo 設定ユーティリティ"},
        {"0xE000\tQubo Settings Utility", true, 0xE000, u"Qubo Settings Utility"},
        {"3\ta\\nb\\\\c\\td", true, 3, u"a\nb\\c\td"},
        {"4\t  *lead\r", true, 4, u"  *lead"},
        {"5\t", true, 5, u""},
        {"# 6\tcomment", false, 0, u""},
        {"x7\tbad id", false, 0, u""},
        {"8 no tab", false, 0, u""},
    };
    for (const auto& c : cases) {
        std::uint32_t id = 0;
        std::u16string text;
        EXPECT_EQ(ParseStringTableLine(c.line, id, text), c.ok) << c.line;
        // A refused line promises nothing about id and text, so they are compared only after a
        // successful parse.
        if (c.ok) {
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(StringTable, BuiltInTextsAndOverrides) {
    EXPECT_EQ(LoadResString(0xE000), u"Qubo Settings Utility");
    EXPECT_EQ(LoadResString(1000), u"Qubo 設定ユーティリティ");
    EXPECT_EQ(LoadResString(0xFFFFFFF0u), u"");

    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's file.
    std::string path = "/tmp/qubo-strings-" + std::to_string(getpid());
    ASSERT_TRUE(WriteFileAtomic(path, "1000\tReplaced\n0xFFFFFFF0\tNew\n"));
    ASSERT_TRUE(LoadStringOverrides(path));
    EXPECT_EQ(LoadResString(1000), u"Replaced");
    EXPECT_EQ(LoadResString(0xFFFFFFF0u), u"New");
    // An override file replaces single ids; this one names no 0xE000, so its built-in text must
    // still come through.
    EXPECT_EQ(LoadResString(0xE000), u"Qubo Settings Utility");
    ClearStringOverrides();
    EXPECT_EQ(LoadResString(1000), u"Qubo 設定ユーティリティ");
    unlink(path.c_str());
    EXPECT_FALSE(LoadStringOverrides(path));
}

extern const unsigned char kQuboStringTableData[];
extern const std::size_t kQuboStringTableSize;

// Two files of res/strings giving the same id would make one text vanish.
TEST(StringTable, BuiltInIdsAreUnique) {
    std::string_view data(reinterpret_cast<const char*>(kQuboStringTableData), kQuboStringTableSize);
    std::set<std::uint32_t> seen;
    std::size_t count = 0;
    ParseStringTable(data, [&](std::uint32_t id, std::u16string&) {
        ++count;
        EXPECT_TRUE(seen.insert(id).second) << "duplicate string id " << id;
    });
    EXPECT_GT(count, 0u);
}
