/*
 * Checks the table of buttons behind the launcher, the text and address rules it relies on, and
 * how the launcher finds its own folder and data file. BuildLauncherItems turns a folder into
 * items whose captions and web address come from the string table, so the fixture tests first load
 * a data file over that table and then build the items again. The free tests at the end need no
 * such file. The last one runs its checks through RunWithoutOwnPath and reports back by number.
 */
#include "launcher/LauncherItems.h"
#include "LauncherTestUtil.h"
#include "launcher/LaunchTarget.h"
#include "platform/StringTable.h"
#include "tests/support/WithoutOwnPath.h"

#include <gtest/gtest.h>

using launcher_test::TempFolder;
using launcher_test::WriteFile;

namespace {

class LauncherItems : public testing::Test {
protected:
    // Loaded overrides live outside the fixture object, so without this call one test's captions
    // would still be there in the next.
    void TearDown() override { qubo::platform::ClearStringOverrides(); }

    void Override(const std::string& table) {
        const auto file = temp.path() / "NvLauncher.strings";
        WriteFile(file, table);
        // A failed ASSERT returns from this helper only: the test is marked as failed, but its
        // caller still runs on.
        ASSERT_TRUE(qubo::platform::LoadStringOverrides(file));
    }

    TempFolder temp;
};

TEST_F(LauncherItems, TableInButtonOrderWithTargetsInTheFolder) {
    const auto items = BuildLauncherItems("/opt/Qubo Tools");
    struct Expected {
        std::int32_t icon;
        std::u16string caption;
        std::int32_t picture;
        std::string target;
    };
    // Icon 0 marks a button without an icon of its own. Item 2 has an address as its target and
    // ignores the folder; the others get folder plus file name, with the blank in the folder name
    // left unquoted.
    const Expected expected[] = {
        {501, u"Qubo 設定ユーティリティ", 500, "/opt/Qubo Tools/Qubo_ZodozozUvo"},
        {503, u"温度湿度グラフ", 502, "/opt/Qubo Tools/Plotwell"},
        {506, u"Skyvault Web Storage", 505, "https://www.skyvault.example/"},
        {0, u"基本ガイド", 507, "/opt/Qubo Tools/Primerdoc.pdf"},
        {0, u"操作ガイド", 507, "/opt/Qubo Tools/Qubo_operation_guide.chm"},
        {0, u"機器を認識しないときは", 507, "/opt/Qubo Tools/Driver.chm"},
        {0, u"アップデート情報", 507, "/opt/Qubo Tools/NvUpdateTool"},
    };
    // This has to end the test on a mismatch, because the loop uses the index of items to read
    // expected.
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].icon, expected[i].icon);
        EXPECT_TRUE(items[i].caption == expected[i].caption);
        EXPECT_EQ(items[i].picture, expected[i].picture);
        EXPECT_EQ(items[i].target, expected[i].target);
    }
    EXPECT_TRUE(LoadLauncherString(IDS_LAUNCHER_TITLE) == u"Qubo for Windows");
}

TEST_F(LauncherItems, ButtonWithoutIconShowsTheDefaultImage) {
    const auto items = BuildLauncherItems("/x");
    // Item 0 has icon 501 and returns it; items 3 and 6 have icon 0 and fall back to 508.
    EXPECT_EQ(ButtonImageId(items[0]), 501);
    EXPECT_EQ(ButtonImageId(items[3]), 508);
    EXPECT_EQ(ButtonImageId(items[6]), 508);
}

TEST_F(LauncherItems, DataFileReplacesCaptionsAndAddress) {
    // Each line is a number, a tab and the text. 131 and 134 are the captions of items 0 and 3,
    // and 139 is the address of item 2. Item 4 has no line here and keeps its caption.
    Override("131\tSetting utility\n134\t \t\u3000\n139\thttps://storage.example/login?a=1\n");
    const auto items = BuildLauncherItems("/x");
    EXPECT_TRUE(items[0].caption == u"Setting utility");
    EXPECT_TRUE(IsBlankCaption(items[3].caption));
    EXPECT_FALSE(IsBlankCaption(items[4].caption));
    EXPECT_EQ(items[2].target, "https://storage.example/login?a=1");
}

TEST_F(LauncherItems, DataFileCannotTurnTheWebItemIntoAProgramOrOtherAddress) {
    for (const char* address : {"/bin/sh", "file:///etc/passwd", "javascript:alert(1)", "ftp://x.example/",
                                "https://a.example/ --new-window", "-https://x.example/", ""}) {
        SCOPED_TRACE(address);
        Override(std::string("139\t") + address + "\n");
        // A refused address leaves the target empty; it does not bring back the built-in address.
        EXPECT_EQ(BuildLauncherItems("/x")[2].target, "");
    }
}

TEST(LauncherText, BlankCaptions) {
    struct Case {
        std::u16string text;
        bool blank;
    };
    // The ideographic space U+3000 counts as blank too, and one visible character is enough to
    // make a caption not blank.
    const Case cases[] = {
        {u"", true},         {u"   ", true},        {u"\t\r\n", true}, {u"\u3000", true},
        {u" a ", false},     {u"基本ガイド", false}, {u".", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsBlankCaption(c.text), c.blank) << c.text.size();
}

TEST(LauncherText, WebAddresses) {
    struct Case {
        const char* text;
        bool web;
    };
    // The scheme matches in either case, something must follow the slashes, and a blank or line
    // break inside the text rules it out.
    const Case cases[] = {
        {"http://a.example/", true},  {"https://a.example/x?y=1", true}, {"HTTPS://A.EXAMPLE/", true},
        {"http://", false},           {"https://", false},              {"ftp://a.example/", false},
        {"file:///etc", false},       {"/usr/bin/x", false},            {"http://a b", false},
        {"http://a\nb", false},       {"www.example.com", false},       {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.text), c.web) << c.text;
}

TEST(LauncherFiles, DataFileIsNamedAfterTheLauncher) {
    struct Case {
        const char* launcher;
        const char* data;
    };
    // Only an extension on the last path part is replaced, so NvLauncher.bin and NvLauncher share
    // one data file.
    const Case cases[] = {
        {"/opt/qubo/NvLauncher", "/opt/qubo/NvLauncher.strings"},
        {"/opt/qubo.d/NvLauncher", "/opt/qubo.d/NvLauncher.strings"},  // a dot in the folder stays
        {"/opt/qubo/NvLauncher.bin", "/opt/qubo/NvLauncher.strings"},
        {"/opt/qubo/MyLauncher", "/opt/qubo/MyLauncher.strings"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetLauncherDataFile(c.launcher).string(), c.data);
}

TEST(LauncherFiles, FolderIsTheRunningProgramsFolder) {
    const auto self = GetLauncherFile();
    // Holds only while the test program is built under this name.
    EXPECT_EQ(self.filename(), "launcher_tests");
    EXPECT_EQ(GetLauncherFolder(), self.parent_path());
    EXPECT_TRUE(std::filesystem::exists(GetLauncherFolder() / "launcher_tests"));
}

// Programs and documents of our names in the folder the launcher was started
// from are not ours: without its own path the launcher offers nothing to start.
TEST(LauncherFiles, WithoutItsOwnPathNothingIsStarted) {
    TempFolder cwd;
    // Joining an empty folder with "Plotwell" gives the relative path "Plotwell", which would find
    // these decoys in the working folder.
    for (const char* name : {"Qubo_ZodozozUvo", "Plotwell", "NvUpdateTool"})
        WriteFile(cwd.path() / name, "#!/bin/sh\n", true);
    WriteFile(cwd.path() / "Primerdoc.pdf", "%PDF-1.4\n");
    // The result tells which check failed: 1 for the folder, 2 for the item count, 10 + i for a
    // target that is not empty and 20 + i for one that resolves to something. So 13 means item 3
    // still had a target.
    const int failed = qubotest::RunWithoutOwnPath(cwd.path(), [] {
        if (!GetLauncherFolder().empty()) return 1;
        const auto items = BuildLauncherItems(GetLauncherFolder());
        if (items.size() != 7) return 2;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i == 2) continue;  // the web address does not lie in a folder
            if (!items[i].target.empty()) return 10 + static_cast<int>(i);
            if (ResolveLaunchTarget(items[i].target).kind != LaunchRequest::Kind::kNothing) return 20 + static_cast<int>(i);
        }
        return 0;
    });
    // This value must stay different from the numbers above, or a real failure would be reported
    // as a skip.
    if (failed == qubotest::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(failed, 0);
}

}  // namespace
