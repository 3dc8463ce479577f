// A time limit for each test of a GUI suite. A wait that the program itself
// does not bound (the reboot wait, the several-devices wait) can hold a test
// in a nested event loop that nothing in the test gets back from; at the limit
// the suite says which test it was and ends, long before ctest's time-out.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/GuiTestSupport.h"

namespace qubotest {

struct TestTimeLimit::State : public ::testing::EmptyTestEventListener {
    std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false, stop = false;
    std::chrono::steady_clock::time_point deadline;
    std::string name;

    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard lock(mutex);
        running = true;
        deadline = std::chrono::steady_clock::now() + limit;
        name = std::string(test.test_suite_name()) + "." + test.name();
        changed.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(mutex);
        running = false;
        changed.notify_all();
    }
    void Watch() {
        std::unique_lock lock(mutex);
        while (!stop) {
            if (!running) {
                changed.wait(lock);
                continue;
            }
            const auto until = deadline;
            if (changed.wait_until(lock, until) == std::cv_status::timeout && running && deadline == until) {
                std::fflush(stdout);
                std::fprintf(stderr, "%s ran past its limit of %lld s: ended\n", name.c_str(),
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }
};

TestTimeLimit::TestTimeLimit(std::chrono::seconds limit) : m_pState(new State) {
    m_pState->limit = limit;
    ::testing::UnitTest::GetInstance()->listeners().Append(m_pState);
    m_watch = std::thread([state = m_pState] { state->Watch(); });
}

TestTimeLimit::~TestTimeLimit() {
    {
        std::lock_guard lock(m_pState->mutex);
        m_pState->stop = true;
        m_pState->changed.notify_all();
    }
    m_watch.join();
    delete ::testing::UnitTest::GetInstance()->listeners().Release(m_pState);
}

}  // namespace qubotest
