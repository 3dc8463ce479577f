// What the setting utility takes from beside itself: the update tool, its
// texts and the log monitor. Without its own path none of it comes from the
// current folder, nor does the data folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "tests/support/WithoutOwnPath.h"
#include "core/util/BesideProgram.h"
#include "core/util/Folders.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "qubo-beside-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

void WriteText(const fs::path& file, const std::string& text, fs::perms mode) {
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, mode);
}

TEST(BesideProgram, FilesAreLookedForInTheProgramsFolder) {
    const fs::path folder = qubo::platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(folder / "util_tests"));
    EXPECT_EQ(qubo::platform::ProgramFile("NvUpdateTool"), folder / "NvUpdateTool");
}

TEST(BesideProgram, WithoutItsOwnPathNothingIsStartedOrRead) {
    TempDir cwd;
    const fs::path started = cwd.path / "started";
    WriteText(cwd.path / "NvUpdateTool", "#!/bin/sh\ntouch '" + started.string() + "'\n", fs::perms(0755));
    WriteText(cwd.path / "Tracewell", "#!/bin/sh\n", fs::perms(0755));
    WriteText(cwd.path / "Qubo_ZodozozUvo.strings", "1001\tfrom the current folder\n", fs::perms(0644));
    const std::u16string builtIn = LoadResString(1001);

    const int failed = qubotest::RunWithoutOwnPath(cwd.path, [&] {
        // No HOME either: the data folder then comes from the password entry, never from here.
        unsetenv("HOME");
        unsetenv("XDG_CONFIG_HOME");
        if (!qubo::platform::ProgramFolder().empty()) return 1;
        if (StartUpdateTool()) return 2;
        if (IsExecutableFile(qubo::platform::ProgramFile("Tracewell"))) return 3;
        qubo::platform::LoadStringOverrides(qubo::platform::ProgramFile("Qubo_ZodozozUvo.strings"));
        if (LoadResString(1001) != builtIn) return 4;
        const fs::path data = GetDataFilePath("AddrList.dat");
        if (data.is_relative() || data.string().rfind(cwd.path.string(), 0) == 0) return 5;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return fs::exists(started) ? 6 : 0;
    });
    if (failed == qubotest::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(fs::exists(started));
}

}  // namespace
