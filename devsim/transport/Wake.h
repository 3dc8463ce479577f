#pragma once
// A self-pipe that interrupts a transport thread's poll() and its pauses.

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace devsim::detail {

inline bool OpenWake(int fds[2]) { return pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0; }

inline void CloseWake(int fds[2]) {
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0) close(fds[i]);
        fds[i] = -1;
    }
}

inline void Poke(const int fds[2]) {
    if (fds[1] < 0) return;
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(fds[1], &c, 1);  // a full pipe is already a wake-up
}

inline void Drain(const int fds[2]) {
    char buf[64];
    while (read(fds[0], buf, sizeof buf) > 0) {
    }
}

// Sleeps ms milliseconds; returns early (false) only when stopped() turns true.
template <class Stopped>
bool Pause(const int fds[2], int ms, Stopped stopped) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!stopped()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return true;
        // Short slices: several threads may share one pipe, and one byte wakes only one of them.
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left < 50 ? left : 50)) > 0) Drain(fds);
    }
    return false;
}

}  // namespace devsim::detail
