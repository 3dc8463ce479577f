#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "tests/support/NoHardLinks.h"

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
// A regular file (not a link) with exactly these bytes and this mode.
void ExpectFile(const fs::path& f, std::string_view data, mode_t mode) {
    std::string got;
    ASSERT_TRUE(ReadWholeFile(f, got)) << f;
    EXPECT_EQ(got, data) << f;
    struct stat st{};
    ASSERT_EQ(lstat(f.c_str(), &st), 0) << f;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << f;
    EXPECT_EQ(st.st_mode & 0777, mode) << f;
}

}  // namespace

TEST(AtomicFile, WritesReplacesAndSetsMode) {
    TempDir d;
    fs::path f = d.path / "AddrList.dat";
    ASSERT_TRUE(WriteFileAtomic(f, "old", 0600));
    ASSERT_TRUE(WriteFileAtomic(f, std::string("new\0data", 8), 0600));
    ExpectFile(f, std::string("new\0data", 8), 0600);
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

// A name that is a symbolic link is written through: the file it points at
// (at the end of a chain, or missing as yet) gets the data with its temporary
// file beside it, and every link stays as it was.
TEST(AtomicFile, WritesAndRemovesThroughSymbolicLinks) {
    struct Case {
        const char* what;
        int links;
        bool absolute;      // the last link names its target by an absolute path
        bool targetExists;
    };
    const Case cases[] = {
        {"relative link", 1, false, true}, {"absolute link", 1, true, true}, {"chain", 3, false, true},
        {"dangling link", 1, false, false}, {"dangling chain", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directory(d.path / "data");
        fs::create_directory(d.path / "links");
        const fs::path target = d.path / "data" / "AddrList.dat";
        if (c.targetExists) {
            ASSERT_TRUE(WriteFileAtomic(target, "old", 0644));
        }
        // links/l0 -> l1 -> ... -> the target
        std::vector<std::pair<fs::path, fs::path>> links;
        for (int i = 0; i < c.links; ++i) {
            const fs::path to = i + 1 < c.links ? fs::path("l" + std::to_string(i + 1))
                                : c.absolute     ? target
                                                 : fs::path("../data/AddrList.dat");
            links.emplace_back(d.path / "links" / ("l" + std::to_string(i)), to);
            fs::create_symlink(to, links.back().first);
        }
        const fs::path name = links.front().first;

        ASSERT_TRUE(WriteFileAtomic(name, "new", 0600));
        ExpectFile(target, "new", 0600);
        for (const auto& [link, to] : links) {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link), to) << link;
        }
        // No temporary file in either folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(d.path / "data"), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(d.path / "links"), fs::directory_iterator()), c.links);

        // Removing takes the file away and leaves the links.
        EXPECT_TRUE(RemoveFile(name));
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        EXPECT_TRUE(fs::is_symlink(name));
        EXPECT_TRUE(RemoveFile(name));  // nothing left to remove is no failure
    }
    // A loop of links leads nowhere: nothing is written.
    TempDir d;
    fs::create_symlink("b", d.path / "a");
    fs::create_symlink("a", d.path / "b");
    std::string err;
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(d.path / "a", "data", 0600, &err));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(RemoveFile(d.path / "a"));
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 2);
}

// Also on a file system without hard links, where the name is taken by an
// exclusive create instead.
TEST(AtomicFile, NewFileIsCreatedWholeAndNeverReplacesOne) {
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
        std::optional<testsupport::NoHardLinks> without;
        if (!hardLinks) without.emplace();
        TempDir d;
        fs::path f = d.path / "AddrList.dat.unscrambled";
        ASSERT_TRUE(WriteNewFile(f, std::string("first\0", 6), 0600));
        std::string err;
        errno = 0;
        EXPECT_FALSE(WriteNewFile(f, "second", 0600, &err));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_FALSE(err.empty());
        ExpectFile(f, std::string("first\0", 6), 0600);
        // A link's name is taken too, even when it points nowhere.
        fs::create_symlink(d.path / "nowhere", d.path / "dangling");
        errno = 0;
        EXPECT_FALSE(WriteNewFile(d.path / "dangling", "third", 0600));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_FALSE(fs::exists(d.path / "nowhere"));
        // No temporary file is left behind, after any.
        EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 2);
    }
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
