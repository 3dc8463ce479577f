/*
 * Builds throwaway Linux network namespaces with the ip tool, links them by veth pairs and runs
 * test code inside them. The setup steps go through one helper that starts a command, waits for it
 * and keeps its output as the error text. Names of created namespaces are remembered: they decide
 * what the destructor deletes and where code may run. A namespace must therefore be added here
 * before it is used by RunIn.
 */
#include "tests/udpsearch/NetLab.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace qubotest {

namespace {

// The process id follows directly, as in "qubo-t-4321-0"; the constructor reads it back to find
// leftovers.
constexpr char kPrefix[] = "qubo-t-";

// Shared by the NetLab objects of a process, so their namespace names do not collide.
std::atomic<int> g_counter{0};

}  // namespace

NetLab::NetLab() {
    struct stat st {};
    // Device and inode number together identify a namespace. RunIn compares against this pair to
    // make sure it has left the starting one.
    if (stat("/proc/self/ns/net", &st) == 0) {
        hostDev_ = st.st_dev;
        hostIno_ = st.st_ino;
    }
    // Namespaces of a test process that was killed before it could clean up.
    if (DIR* dir = opendir("/run/netns")) {
        // Names are collected first and deleted after the directory is closed, so the listing does
        // not change while it is read.
        std::vector<std::string> stale;
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name.rfind(kPrefix, 0) != 0) continue;
            long pid = std::strtol(name.c_str() + sizeof kPrefix - 1, nullptr, 10);
            // Signal 0 only tests whether the process exists. ESRCH means it is gone; another
            // error, such as EPERM, means it may be alive, so its namespace is kept.
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(name);
        }
        closedir(dir);
        for (const std::string& name : stale) Run({"ip", "netns", "del", name});
    }
}

NetLab::~NetLab() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) Run({"ip", "netns", "del", *it});
}

bool NetLab::Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFds[2];
    // Close-on-exec keeps the original pipe ends out of the child. The copies made by dup2 lack
    // the flag and survive as its stdout and stderr.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to be closed before reading, or the loop below would never see
    // end of file. Reading to the end before waitpid keeps a talkative child from blocking on a
    // full pipe.
    close(pipeFds[1]);
    std::string output;
    char buf[512];
    ssize_t n;
    while (rc == 0 && (n = read(pipeFds[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    if (rc != 0) {
        // posix_spawnp returns the error number itself, so rc is used here and not errno.
        error_ = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error_.clear();
    for (const std::string& a : argv) error_ += a + " ";
    error_ += "failed: " + output;
    return false;
}

std::string NetLab::AddNamespace() {
    std::string name = kPrefix + std::to_string(getpid()) + "-" + std::to_string(g_counter++);
    if (!Run({"ip", "netns", "add", name})) return {};
    // Recorded before the loopback step, so the destructor removes the namespace even if that step
    // fails.
    made_.push_back(name);
    if (!Run({"ip", "-n", name, "link", "set", "lo", "up"})) return {};
    return name;
}

// The second end is created directly inside nsB. The steps stop at the first failure, and what was
// already set up stays until the namespaces are deleted.
bool NetLab::Veth(const std::string& nsA, const std::string& ifA, const std::string& cidrA,
                  const std::string& nsB, const std::string& ifB, const std::string& cidrB) {
    return Run({"ip", "-n", nsA, "link", "add", ifA, "type", "veth", "peer", "name", ifB, "netns", nsB}) &&
           Run({"ip", "-n", nsA, "addr", "add", cidrA, "dev", ifA}) &&
           Run({"ip", "-n", nsB, "addr", "add", cidrB, "dev", ifB}) &&
           Run({"ip", "-n", nsA, "link", "set", ifA, "up"}) &&
           Run({"ip", "-n", nsB, "link", "set", ifB, "up"});
}

bool NetLab::AddAddresses(const std::string& ns, const std::string& ifname,
                          const std::vector<std::string>& cidrs) {
    char path[] = "/tmp/qubo-netlab-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        error_ = "mkstemp failed";
        return false;
    }
    // One batch file lets a single ip process add a long list of addresses. A short write counts
    // as failure, and the file is removed either way.
    std::string batch;
    for (const std::string& c : cidrs) batch += "address add " + c + " dev " + ifname + "\n";
    bool written = write(fd, batch.data(), batch.size()) == static_cast<ssize_t>(batch.size());
    close(fd);
    bool ok = written && Run({"ip", "-n", ns, "-batch", path});
    unlink(path);
    return ok;
}

bool NetLab::NoReversePathFilter(const std::string& ns, const std::vector<std::string>& ifnames) {
    // The kernel applies the larger of the "all" value and the interface's own, so both must be 0.
    // "default" covers interfaces created later.
    std::vector<std::string> argv = {"ip", "netns", "exec", ns, "sysctl", "-q", "-w",
                                     "net.ipv4.conf.all.rp_filter=0", "net.ipv4.conf.default.rp_filter=0"};
    for (const std::string& i : ifnames) argv.push_back("net.ipv4.conf." + i + ".rp_filter=0");
    return Run(argv);
}

bool NetLab::RunIn(const std::string& ns, const std::function<void()>& fn) {
    if (std::find(made_.begin(), made_.end(), ns) == made_.end()) {
        error_ = "refusing: " + ns + " was not made by this test";
        return false;
    }
    bool ran = false;
    std::string why;
    // setns changes only the calling thread, so a separate thread joins the namespace and the
    // caller stays where it was. The join below makes the captured locals safe to share. A true
    // result means fn was run, not that its checks passed.
    std::thread worker([&] {
        int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            why = "cannot open namespace " + ns;
            return;
        }
        struct stat want {};
        bool joined = fstat(fd, &want) == 0 && setns(fd, CLONE_NEWNET) == 0;
        close(fd);
        struct stat here {}, init {};
        // /proc/thread-self: setns moved this thread only, not the process.
        if (!joined || stat("/proc/thread-self/ns/net", &here) != 0) {
            why = "cannot join namespace " + ns;
            return;
        }
        bool inInit = stat("/proc/1/ns/net", &init) == 0 && init.st_dev == here.st_dev &&
                      init.st_ino == here.st_ino;
        bool inHost = here.st_dev == hostDev_ && here.st_ino == hostIno_;
        // Before fn runs, the thread must be in the very namespace that was opened, and in neither
        // that of process 1 nor the one the test started in.
        if (here.st_dev != want.st_dev || here.st_ino != want.st_ino || inInit || inHost) {
            why = "refusing: the thread is not inside the test's namespace " + ns;
            return;
        }
        ran = true;
        fn();
    });
    worker.join();
    if (!ran) error_ = why;
    return ran;
}

}  // namespace qubotest
