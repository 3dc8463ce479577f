#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace qubo::platform;

namespace {
struct TempDir {
    fs::path path;
    TempDir() {
        std::string t = (fs::temp_directory_path() / "qubo-test-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};
}  // namespace

TEST(AtomicFile, WritesReplacesAndSetsMode) {
    TempDir d;
    fs::path f = d.path / "AddrList.dat";
    ASSERT_TRUE(WriteFileAtomic(f, "old", 0600));
    ASSERT_TRUE(WriteFileAtomic(f, std::string("new\0data", 8), 0600));
    std::string got;
    ASSERT_TRUE(ReadWholeFile(f, got));
    EXPECT_EQ(got, std::string("new\0data", 8));
    struct stat st{};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);
}

TEST(AtomicFile, FailureLeavesTargetUntouched) {
    TempDir d;
    fs::path f = d.path / "x.txt";
    ASSERT_TRUE(WriteFileAtomic(f, "keep"));
    std::string err;
    EXPECT_FALSE(WriteFileAtomic(d.path / "missing-dir" / "x.txt", "data", 0644, &err));
    EXPECT_FALSE(err.empty());
    std::string got;
    ASSERT_TRUE(ReadWholeFile(f, got));
    EXPECT_EQ(got, "keep");
}

TEST(AtomicFile, NewFileIsCreatedWholeAndNeverReplacesOne) {
    TempDir d;
    fs::path f = d.path / "AddrList.dat.unscrambled";
    ASSERT_TRUE(WriteNewFile(f, std::string("first\0", 6), 0600));
    std::string err;
    errno = 0;
    EXPECT_FALSE(WriteNewFile(f, "second", 0600, &err));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(err.empty());
    std::string got;
    ASSERT_TRUE(ReadWholeFile(f, got));
    EXPECT_EQ(got, std::string("first\0", 6));
    struct stat st{};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind, after either.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);
}

TEST(AtomicFile, ReadTellsMissingFromUnreadable) {
    TempDir d;
    std::string got;
    bool missing = false;
    EXPECT_FALSE(ReadWholeFile(d.path / "none", got, &missing));
    EXPECT_TRUE(missing);
    EXPECT_FALSE(ReadWholeFile(d.path, got, &missing));  // a folder cannot be read as a file
    EXPECT_FALSE(missing);
}

TEST(Paths, DocumentsFolderFromUserDirs) {
    TempDir d;
    fs::create_directories(d.path / "cfg");
    ASSERT_TRUE(WriteFileAtomic(d.path / "cfg" / "user-dirs.dirs",
                                "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));
    setenv("HOME", d.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (d.path / "cfg").c_str(), 1);
    auto docs = DocumentsFolder();
    ASSERT_TRUE(docs);
    EXPECT_EQ(*docs, d.path / "Dokumente");
    EXPECT_TRUE(fs::is_directory(*docs));

    fs::remove(d.path / "cfg" / "user-dirs.dirs");
    docs = DocumentsFolder();
    ASSERT_TRUE(docs);
    EXPECT_EQ(*docs, d.path / "Documents");
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Paths, ProgramFolderHoldsTheTestExecutable) {
    fs::path folder = ProgramFolder();
    EXPECT_TRUE(fs::exists(folder / "platform_tests"));
}
