// The running instance's channel: the owner-only folder, a raise request from
// the same user, and the silence towards any other user.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/view/InstanceChannel.h"

namespace {

using namespace std::chrono_literals;

// Runs the single-instance channel inside a private temporary folder made for the test.
// PrepareFolder must come first, since both the server's socket and the asking side work from the
// folder it returns. A raise request travels through that socket to the server's callback, which
// the tests count. Access is checked at two levels: the permissions of folder and socket, and the
// identity of the user who connects.
class InstanceChannelTest : public ::testing::Test {
protected:
    std::filesystem::path runtime;
    void SetUp() override {
        std::string t = (std::filesystem::temp_directory_path() / "qubo-inst-XXXXXX").string();
        runtime = mkdtemp(t.data());
    }
    void TearDown() override { std::filesystem::remove_all(runtime); }
};

TEST_F(InstanceChannelTest, FolderIsCreatedOwnerOnly) {
    auto folder = instance::PrepareFolder(runtime);
    ASSERT_TRUE(folder);
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link would not pass as a directory.
    ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    // A second call takes the same folder.
    EXPECT_EQ(instance::PrepareFolder(runtime), folder);
}

TEST_F(InstanceChannelTest, FolderOpenToOthersOrALinkIsRefused) {
    // Has to match the name PrepareFolder builds for this user, or the prepared folder would never
    // be looked at.
    const auto name = "Qubo_ZodozozUvo-" + std::to_string(::geteuid());
    std::filesystem::create_directory(runtime / name);
    ::chmod((runtime / name).c_str(), 0755);
    std::string err;
    EXPECT_FALSE(instance::PrepareFolder(runtime, &err));
    EXPECT_EQ(err, "not owner-only");

    std::filesystem::remove(runtime / name);
    std::filesystem::create_directory(runtime / "elsewhere");
    ::chmod((runtime / "elsewhere").c_str(), 0700);
    // The target is itself a directory with mode 0700, so the link is the only ground for refusal.
    std::filesystem::create_directory_symlink(runtime / "elsewhere", runtime / name);
    EXPECT_FALSE(instance::PrepareFolder(runtime, &err));
    EXPECT_EQ(err, "not a directory");
}

TEST_F(InstanceChannelTest, SecondStartAsksTheFirstToRaise) {
    auto folder = instance::PrepareFolder(runtime);
    ASSERT_TRUE(folder);
    std::atomic<int> raised{0};
    instance::Server server([&] { ++raised; });
    ASSERT_TRUE(server.Start(*folder));
    struct stat st {};
    ASSERT_EQ(::stat(instance::SocketPath(*folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_TRUE(instance::AskToRaise(*folder, 1s));
    EXPECT_TRUE(instance::AskToRaise(*folder, 1s));
    // Read without waiting: the callback must have run by the time AskToRaise returns true.
    EXPECT_EQ(raised.load(), 2);

    server.Stop();
    EXPECT_FALSE(std::filesystem::exists(instance::SocketPath(*folder)));
    const auto t0 = std::chrono::steady_clock::now();
    // With the socket gone the request has to fail promptly, not hang.
    EXPECT_FALSE(instance::AskToRaise(*folder, 300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_EQ(raised.load(), 2);
}

TEST_F(InstanceChannelTest, AnotherUserIsNotAnswered) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    auto folder = instance::PrepareFolder(runtime);
    ASSERT_TRUE(folder);
    std::atomic<int> raised{0};
    instance::Server server([&] { ++raised; });
    ASSERT_TRUE(server.Start(*folder));
    // Open the folder and the socket to the other user, so that only the
    // credential check stands between them.
    ::chmod(folder->c_str(), 0777);
    ::chmod(instance::SocketPath(*folder).c_str(), 0777);
    ::chmod(runtime.c_str(), 0777);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is changed first, because after giving up root the process could no longer
        // change it. Exit code 3 marks a failed switch, 1 an answer received and 0 the expected
        // silence.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
        // _exit skips destructors, so the child does not tear down the server or the folder that
        // the parent still uses.
        _exit(instance::AskToRaise(*folder, 500ms) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got an answer";
    EXPECT_EQ(raised.load(), 0);
    // The owner is still served.
    EXPECT_TRUE(instance::AskToRaise(*folder, 1s));
    // Exactly one raise: the refused request was not counted late.
    EXPECT_EQ(raised.load(), 1);
}

}  // namespace
