/*
 * One thread serves the pseudo-terminal: it reads requests from the master side, cuts them into
 * frames, and writes each response back before it takes the next frame. A go-away, whether from
 * GoAway or from a response, is a time left in goAwayMs_; at the top of its loop the thread then
 * removes the entry, closes both ends, waits, and opens a new line. While it runs, only this
 * thread changes the descriptors, so it uses them without the lock. The mutex covers their changes
 * and the path that PtsPath hands to other threads.
 */
#include "devsim/transport/UsbTransport.h"

#include "devsim/transport/FrameReader.h"
#include "devsim/transport/Wake.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace devsim {

namespace {

using Clock = std::chrono::steady_clock;

// A partial request that stops growing this long is a truncated frame: drop it.
constexpr auto kStaleFrame = std::chrono::milliseconds(2000);
// A reply the host does not take within this long is dropped.
constexpr int kWriteLimitMs = 5000;

// Raw mode turns off echo and newline translation. With echo on, a reply written to the master
// would come back there as if it were a request.
bool SetRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Lower case, padded with zeros to the given width: Hex(0x12, 4) gives "0012".
std::string Hex(unsigned v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*x", digits, v);
    return b;
}

}  // namespace

UsbTransport::UsbTransport(FrameHandler& handler, std::filesystem::path portsDir, uint16_t vid,
                           uint16_t pid, uint32_t serial)
    : handler_(handler),
      portsDir_(std::move(portsDir)),
      entryName_(Hex(vid, 4) + "-" + Hex(pid, 4) + "-" + Hex(serial, 8)) {}

UsbTransport::~UsbTransport() { Stop(); }

std::filesystem::path UsbTransport::EntryPath() const { return portsDir_ / entryName_; }

std::string UsbTransport::PtsPath() const {
    std::lock_guard lock(mu_);
    return ptsPath_;
}

bool UsbTransport::Start(std::string* err) {
    if (thread_.joinable()) return true;
    stop_ = false;
    if (!detail::OpenWake(wake_)) {
        if (err) *err = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Opened before the thread starts, so a failure reaches the caller and the entry exists when
    // Start returns true.
    if (!OpenLine(err)) {
        detail::CloseWake(wake_);
        return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void UsbTransport::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    detail::Poke(wake_);
    // Serve uses both descriptors and the pipe without a lock, so it has to end before they are
    // closed.
    thread_.join();
    CloseLine();
    detail::CloseWake(wake_);
}

void UsbTransport::GoAway(int ms) {
    if (ms <= 0) return;
    goAwayMs_ = ms;
    detail::Poke(wake_);
}

bool UsbTransport::OpenLine(std::string* err) {
    auto fail = [&](const char* what) {
        // The text is made before CloseLine runs, whose own calls may change errno.
        if (err) *err = std::string(what) + ": " + std::strerror(errno);
        CloseLine();
        return false;
    };
    int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m < 0) return fail("posix_openpt");
    {
        std::lock_guard lock(mu_);
        master_ = m;
    }
    if (grantpt(m) != 0 || unlockpt(m) != 0) return fail("unlockpt");
    char name[128];
    if (ptsname_r(m, name, sizeof name) != 0) return fail("ptsname");
    int s = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0) return fail("open pts");
    {
        std::lock_guard lock(mu_);
        slave_ = s;
        ptsPath_ = name;
    }
    if (!SetRaw(s)) return fail("tcsetattr");
    // A non-blocking master lets WriteAll keep its time limit when the host does not read.
    if (fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK) != 0) return fail("fcntl");

    // Appear under the final name in one step, so nobody sees a half-made entry.
    const auto tmp = portsDir_ / ("." + entryName_ + ".new");
    const auto entry = EntryPath();
    std::error_code ec;
    // A link left under the temporary name by an earlier run would make symlink fail.
    std::filesystem::remove(tmp, ec);
    if (symlink(name, tmp.c_str()) != 0) return fail("symlink");
    if (rename(tmp.c_str(), entry.c_str()) != 0) {
        unlink(tmp.c_str());
        return fail("rename");
    }
    // Set only once the entry is in place, so CloseLine after an earlier failure does not remove
    // an entry this object did not make.
    plugged_ = true;
    return true;
}

void UsbTransport::CloseLine() {
    std::error_code ec;
    // The entry goes before the descriptors close, so it does not point at a line that is already
    // gone. The exchange makes a second call skip the removal.
    if (plugged_.exchange(false)) std::filesystem::remove(EntryPath(), ec);
    std::lock_guard lock(mu_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
    ptsPath_.clear();
}

bool UsbTransport::SleepUnlessStopped(int ms) {
    return detail::Pause(wake_, ms, [this] { return stop_.load(); });
}

bool UsbTransport::WriteAll(const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(kWriteLimitMs);
    while (done < bytes.size() && !stop_) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        // The wake pipe is watched too, so Stop ends the wait early. Draining a poke from GoAway
        // loses nothing, since the time stays in goAwayMs_.
        pollfd p[2] = {{master_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
        poll(p, 2, static_cast<int>(std::min<long long>(left, 100)));
        if (p[1].revents & POLLIN) detail::Drain(wake_);
    }
    return done == bytes.size();
}

void UsbTransport::WaitDrained(int maxMs) {
    // The host's read side and our held slave share one input queue. Bytes
    // written to the master reach that queue a moment later, so first wait for
    // them to show (or to have been read already), then for the queue to empty.
    const auto end = Clock::now() + std::chrono::milliseconds(maxMs);
    const auto settle = Clock::now() + std::chrono::milliseconds(30);
    // If the looks find 0, 12 and 0 bytes, the third one returns at once. If they find 0
    // throughout, the host is taken to have read everything once 30 ms have passed.
    bool seen = false;
    while (!stop_ && Clock::now() < end) {
        int queued = 0;
        if (ioctl(slave_, FIONREAD, &queued) != 0) return;
        if (queued > 0) seen = true;
        if (queued == 0 && (seen || Clock::now() >= settle)) return;
        SleepUnlessStopped(2);
    }
}

void UsbTransport::Serve() {
    FrameReader reader;
    auto lastByte = Clock::now();
    std::vector<unsigned char> frame;
    unsigned char buf[4096];
    while (!stop_) {
        if (int away = goAwayMs_.exchange(0); away > 0) {
            CloseLine();
            // Half a frame from the old line must not be joined to the first bytes of the new one.
            reader.Reset();
            if (!SleepUnlessStopped(away)) break;
            while (!stop_ && !OpenLine(nullptr)) SleepUnlessStopped(100);
            continue;
        }
        pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int r = poll(p, 2, 200);
        if (r < 0 && errno != EINTR) break;
        if (p[1].revents & POLLIN) detail::Drain(wake_);
        if (p[0].revents & POLLIN) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) {
                reader.Feed(buf, static_cast<std::size_t>(n));
                lastByte = Clock::now();
            }
        }
        if (reader.Pending() > 0 && Clock::now() - lastByte > kStaleFrame) reader.Reset();
        // Once a go-away is waiting, frames still in the reader are left unanswered, and the reset
        // at the top of the loop discards them.
        while (!stop_ && goAwayMs_ == 0 && reader.Next(&frame)) {
            Response resp = handler_.Handle(frame, Transport::Usb);
            // The delay holds up the whole line: nothing is read or answered meanwhile.
            if (resp.delayMs > 0 && !SleepUnlessStopped(resp.delayMs)) break;
            if (!resp.silent && !resp.bytes.empty()) WriteAll(resp.bytes);
            if (resp.goAwayMs > 0) {
                // Let the host take the reply before the line hangs up.
                WaitDrained(1000);
                // No poke is needed, as this same thread reads the value. It ends the inner loop
                // and is taken at the top of the outer one.
                goAwayMs_ = resp.goAwayMs;
            }
        }
    }
}

}  // namespace devsim
