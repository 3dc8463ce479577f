#pragma once
// Private network namespaces for one test: made with `ip netns add`, joined
// by veth pairs, removed when the lab goes. Code that sends runs on a thread
// that has joined one of them; the test's own thread never leaves the
// namespace it started in.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qubotest {

class NetLab {
public:
    NetLab();   // also removes namespaces left by test processes that are gone
    ~NetLab();  // deletes every namespace made here
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    // A new namespace with its loopback up; empty on failure (see Error()).
    std::string AddNamespace();

    // A veth pair from nsA to nsB, both ends up with the given addresses ("10.200.1.1/24").
    bool Veth(const std::string& nsA, const std::string& ifA, const std::string& cidrA,
              const std::string& nsB, const std::string& ifB, const std::string& cidrB);

    // More addresses on one interface, all in one `ip -batch` run.
    bool AddAddresses(const std::string& ns, const std::string& ifname,
                      const std::vector<std::string>& cidrs);

    // Reverse-path filtering off, so a device may answer out of another segment's address.
    bool NoReversePathFilter(const std::string& ns, const std::vector<std::string>& ifnames);

    // Runs fn on a new thread that has joined ns, and waits for it. Refuses
    // (false, fn not run) unless that thread is then inside a namespace made
    // by this lab and neither in the first process's nor in the test's own.
    bool RunIn(const std::string& ns, const std::function<void()>& fn);

    const std::string& Error() const { return error_; }

private:
    bool Run(const std::vector<std::string>& argv);

    std::vector<std::string> made_;
    std::string error_;
    dev_t hostDev_ = 0;
    ino_t hostIno_ = 0;
};

}  // namespace qubotest
