/*
 * Checks how a launcher entry's target becomes a request and how that request is started. A target
 * is first resolved to a program to run, a document for xdg-open, a web address or nothing; the
 * argument vector then goes to SpawnDetached. Started programs run on their own, so the tests wait
 * for a record file they write or for the exit callback. Separate tables cover command ids and the
 * rule for offering a choice of program.
 */
#include "launcher/LaunchTarget.h"
#include "launcher/LauncherItems.h"
#include "LauncherTestUtil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>

using namespace std::chrono_literals;
using launcher_test::TempFolder;
using launcher_test::WaitForRecord;
using launcher_test::WriteFile;
using launcher_test::WriteRecorder;
using Kind = LaunchRequest::Kind;

namespace {

class LaunchTarget : public testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir / "Qubo_ZodozozUvo", "#!/bin/sh\n", true);
        WriteFile(dir / "Plotwell", "not runnable\n", false);
        WriteFile(dir / "Primerdoc.pdf", "%PDF-1.4\n");
        WriteFile(dir / "Qubo_operation_guide.chm", "ITSF");
        WriteFile(dir / "Driver.CHM", "ITSF", true);  // an executable bit must not make a help file run
        std::filesystem::create_directory(dir / "NvUpdateTool");
    }

    std::string At(const char* name) const { return (dir / name).string(); }

    // Spaces, quotes and a command substitution are part of the folder name. If a path ever went
    // through a shell, it would be split or "touch x" would run, and the tests look for that file
    // x.
    TempFolder temp{"a folder; $(touch x) 'q'"};
    // Has to stay below temp, since members are initialised in the order of their declaration.
    std::filesystem::path dir = temp.path();
};

TEST_F(LaunchTarget, EachTargetKind) {
    struct Case {
        std::string target;
        Kind kind;
        std::vector<std::string> argv;
        std::string url;
    };
    const Case cases[] = {
        {At("Qubo_ZodozozUvo"), Kind::kRun, {At("Qubo_ZodozozUvo")}, ""},
        {At("Primerdoc.pdf"), Kind::kRun, {"xdg-open", At("Primerdoc.pdf")}, ""},
        {At("Qubo_operation_guide.chm"), Kind::kRun, {"xdg-open", At("Qubo_operation_guide.chm")}, ""},
        {At("Driver.CHM"), Kind::kRun, {"xdg-open", At("Driver.CHM")}, ""},
        {"https://www.skyvault.example/", Kind::kBrowser, {}, "https://www.skyvault.example/"},
        {"http://192.168.0.5:8080/", Kind::kBrowser, {}, "http://192.168.0.5:8080/"},
        // Passed over silently:
        {At("Plotwell"), Kind::kNothing, {}, ""},         // a program that cannot run
        {At("NvUpdateTool"), Kind::kNothing, {}, ""},     // not a file
        {At("Driver.chm"), Kind::kNothing, {}, ""},       // missing (the file is ".CHM")
        {At("Missing.pdf"), Kind::kNothing, {}, ""},
        {"Primerdoc.pdf", Kind::kNothing, {}, ""},        // relative
        {"--help", Kind::kNothing, {}, ""},
        {"file:///etc/passwd", Kind::kNothing, {}, ""},
        {"ftp://a.example/", Kind::kNothing, {}, ""},
        {"", Kind::kNothing, {}, ""},
    };
    // A target that resolves to nothing must leave argv, url and document empty as well, so all
    // four fields are compared for each case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const LaunchRequest r = ResolveLaunchTarget(c.target);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.argv, c.argv);
        EXPECT_EQ(r.url, c.url);
        // What goes to the viewer is a document, which may need a program chosen.
        EXPECT_EQ(r.document, c.argv.size() == 2 ? c.target : "");
    }
}

// Ids count up from 0x8000, and the index must be below the number of items: with 7 items 0x8006
// gives 6 and 0x8007 gives -1. 0x8064 is refused there but gives 100 when 101 items exist.
TEST(LaunchCommand, OnlyIdsOfExistingItemsCount) {
    struct Case {
        int id;
        int index;
    };
    const Case cases[] = {{0x7FFF, -1}, {0x8000, 0}, {0x8003, 3}, {0x8006, 6},
                          {0x8007, -1}, {0x8040, -1}, {0x8064, -1}, {0x8065, -1}, {0, -1}};
    for (const auto& c : cases) EXPECT_EQ(ItemIndexFromCommand(c.id, 7), c.index) << std::hex << c.id;
    EXPECT_EQ(ItemIndexFromCommand(0x8064, 101), 100);
    EXPECT_EQ(ItemIndexFromCommand(0x8000, 0), -1);
}

TEST_F(LaunchTarget, ProgramGetsExactlyItsVectorWithoutAShell) {
    const auto program = dir / "Plotwell";
    // Replaces the fixture's file that cannot run with a script that notes its arguments, so the
    // same path now resolves to a program.
    WriteRecorder(program);
    const auto record = launcher_test::RecordOf(program);
    const LaunchRequest r = ResolveLaunchTarget(program.string());
    ASSERT_EQ(r.kind, Kind::kRun);
    ASSERT_TRUE(SpawnDetached(r.argv));
    EXPECT_EQ(WaitForRecord(record, 5s), "0\n");  // started without arguments
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));  // the folder name was never run as a command
}

TEST_F(LaunchTarget, DocumentGoesToTheViewerFoundInPath) {
    TempFolder bin;
    WriteRecorder(bin.path() / "xdg-open");
    const auto record = launcher_test::RecordOf(bin.path() / "xdg-open");
    // Copied into a string before PATH is changed, because setenv may invalidate the pointer
    // getenv returned. The recorder's folder goes in front, so it is found before any real
    // xdg-open.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);
    const LaunchRequest r = ResolveLaunchTarget(At("Primerdoc.pdf"));
    const bool started = SpawnDetached(r.argv);
    ::setenv("PATH", oldPath.c_str(), 1);
    // Checked only after PATH is restored, since a failed ASSERT leaves the test at once and would
    // otherwise carry the changed PATH into later tests.
    ASSERT_TRUE(started);
    EXPECT_EQ(WaitForRecord(record, 5s), "1\n" + At("Primerdoc.pdf") + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

// A missing file, a file without the executable bit, an empty vector and an empty program name all
// have to come back as false from the call itself.
TEST(LaunchSpawn, SomethingThatCannotStartIsReportedNotThrown) {
    TempFolder temp;
    WriteFile(temp.path() / "data", "not a program", false);
    EXPECT_FALSE(SpawnDetached({(temp.path() / "missing").string()}));
    EXPECT_FALSE(SpawnDetached({(temp.path() / "data").string()}));
    EXPECT_FALSE(SpawnDetached({}));
    EXPECT_FALSE(SpawnDetached({""}));
}

// Exit code 0 and the codes outside the two named ones offer nothing. kViewerNoProgram offers the
// choice regardless of the type; for kViewerFailed the callback decides, since the failure may
// also be that of a program that does exist.
TEST(LaunchViewer, ChoiceOfProgramOnlyWhenTheViewerFoundNone) {
    struct Case {
        int exitCode;
        bool typeHasProgram;
        bool offer;
    };
    const Case cases[] = {
        {0, false, false},                  // opened
        {kViewerNoProgram, false, true},    // no way to open it
        {kViewerNoProgram, true, true},
        {kViewerFailed, false, true},       // handed on, and there is no program for the type
        {kViewerFailed, true, false},       // its program failed
        {1, false, false},                  // wrong use
        {2, false, false},                  // the file is gone
        {-1, false, false},                 // the viewer was killed
    };
    for (const auto& c : cases)
        EXPECT_EQ(OfferProgramChoice(c.exitCode, [&c] { return c.typeHasProgram; }), c.offer)
            << c.exitCode << " " << c.typeHasProgram;
}

// Ordinary exit codes arrive unchanged, while a process ended by a signal, here by kill -9 on
// itself, is reported as -1.
TEST(LaunchSpawn, ExitCodeReachesTheCallback) {
    TempFolder temp;
    struct Case {
        const char* script;
        int code;
    };
    const Case cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"exit 4", 4}, {"kill -9 $$", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto program = temp.path() / "viewer";
        WriteFile(program, std::string("#!/bin/sh\n") + c.script + "\n", true);
        std::mutex m;
        std::condition_variable cv;
        // Empty until the callback has run, so an exit code of 0 cannot be mistaken for no call at
        // all.
        std::optional<int> got;
        ASSERT_TRUE(SpawnDetached({program.string()}, [&](int code) {
            std::lock_guard lock(m);
            got = code;
            cv.notify_all();
        }));
        std::unique_lock lock(m);
        // The predicate is tested before waiting, so a callback that ran before this point is not
        // missed.
        ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return got.has_value(); }));
        EXPECT_EQ(*got, c.code);
    }
}

}  // namespace
