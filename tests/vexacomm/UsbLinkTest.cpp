// The USB side of the link library against the simulator's pseudo-terminal
// transport (and a hand-driven pseudo-terminal where the bytes' timing matters).

#include "vexacomm/NvVexaComm.h"
#include "TestPeer.h"
#include "devsim/transport/UsbTransport.h"
#include "vexacomm/DeviceWatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>

using namespace vexatest;
using Clock = std::chrono::steady_clock;

namespace {

// Exercises the NvVexa_ calls end to end: a simulated device appears as an entry in a temporary
// ports folder, the library finds it there by serial number, and frames travel over its
// pseudo-terminal. The serial is also the link's handle, so an exchange runs in the order open,
// send, receive, close. AnswerDevice supplies the expected reply and records the requests that
// reached it. Tests about split or joined bytes use ManualUsbDevice, where the test itself writes
// the device's side. The watcher test runs apart from the links: its callback fills an EventLog
// from which the test takes events in order.
constexpr int kProduct = 0x0001;

// The library's result is handed back as it is, error codes included, so a failing call shows up
// in the comparison.
int ConnectNum() {
    unsigned char work[256] = {};
    return NvVexa_GetConnectNum(work, sizeof work, kProduct, 1);
}

// An error and an empty list both come back as an empty vector; a test that cares about the code
// calls NvVexa_GetSerial itself. deviceCount caps the list and must stay within the 256 entries of
// the local array.
std::vector<uint32_t> Serials(int deviceCount = 256) {
    uint32_t serials[256] = {};
    int n = NvVexa_GetSerial(serials, 256, kProduct, deviceCount);
    return n > 0 ? std::vector<uint32_t>(serials, serials + n) : std::vector<uint32_t>{};
}

class UsbLinkTest : public ::testing::Test {
protected:
    // Transports are built on device_ and the folder in ports_. The caller keeps the returned
    // pointer as a local of the test body, so the line goes down before those fixture members do.
    // A failed start is only recorded, since ASSERT_ macros cannot be used in a function that
    // returns a value.
    std::unique_ptr<devsim::UsbTransport> Plug(uint32_t serial, uint16_t pid = kProduct) {
        auto t = std::make_unique<devsim::UsbTransport>(device_, ports_.Path(), 0x1209, pid, serial);
        std::string err;
        EXPECT_TRUE(t->Start(&err)) << err;
        return t;
    }

    TempPortsDir ports_;
    AnswerDevice device_;
};

TEST_F(UsbLinkTest, CountsAndListsTheFamilysDevices) {
    EXPECT_EQ(ConnectNum(), 0);
    EXPECT_TRUE(Serials().empty());

    auto a = Plug(0x00C0FFEE);
    EXPECT_EQ(ConnectNum(), 1);
    EXPECT_EQ(Serials(), std::vector<uint32_t>{0x00C0FFEE});

    auto b = Plug(0x12345678);
    auto other = Plug(0x55555555, 0x0002);  // another product of the vendor
    EXPECT_EQ(ConnectNum(), 2);
    EXPECT_EQ(Serials(), (std::vector<uint32_t>{0x00C0FFEE, 0x12345678}));
    // Two devices match, but a limit of one returns the first alone.
    EXPECT_EQ(Serials(1), std::vector<uint32_t>{0x00C0FFEE});

    unsigned char work[256] = {};
    // The count follows the product asked for: the same folder holds one device of product 0x0002.
    EXPECT_EQ(NvVexa_GetConnectNum(work, sizeof work, 0x0002, 1), 1);

    // Two entries remain after this, but one belongs to the other product, so the family's count
    // is 1.
    b->Stop();
    EXPECT_EQ(ConnectNum(), 1);
    EXPECT_EQ(NvVexa_GetSerial(nullptr, 256, kProduct, 1), NVVEXA_ERR_ARGUMENT);
}

TEST_F(UsbLinkTest, IgnoresEntriesThatAreNotDevicesOfTheFamily) {
    auto a = Plug(0x0000ABCD);
    const auto& dir = ports_.Path();
    // Wrong shape of name, upper-case digits, a dangling link, a plain file.
    ASSERT_EQ(symlink(a->PtsPath().c_str(), (dir / "1209-0001-abcd").c_str()), 0);
    // This link leads to a working line, so only its name can rule it out. The entries from here
    // on carry serials of their own (ABCE, ABCF, ABD0); one accepted by mistake would appear as an
    // extra number in the list.
    ASSERT_EQ(symlink(a->PtsPath().c_str(), (dir / "1209-0001-0000ABCE").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/pts", (dir / "1209-0001-0000abcf").c_str()), 0);
    FILE* f = fopen((dir / "1209-0001-0000abd0").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(Serials(), std::vector<uint32_t>{0x0000ABCD});
}

TEST_F(UsbLinkTest, OpenSendReceiveClose) {
    auto dev = Plug(0x0BADCAFE);
    // Clearing works on a plugged device before it is opened; an unplugged serial gives the USB
    // open error instead, as UnknownSerialCannotBeOpened shows.
    ASSERT_EQ(NvVexa_ClearCommBuf(0x0BADCAFE, 0), 0);
    ASSERT_EQ(NvVexa_OpenUSBComm(0x0BADCAFE), 0);
    EXPECT_EQ(NvVexa_OpenUSBComm(0x0BADCAFE), NVVEXA_ERR_USB_OPEN) << "a link has one owner";

    for (const char* name : {"RUINF:", "EBSTS:", "RNETP:"}) {
        const Bytes req = MakeFrame(name);
        ASSERT_EQ(NvVexa_SendComm(0x0BADCAFE, req.data(), static_cast<int>(req.size())), 0);
        unsigned char buf[1024];
        // A wait of 0 still has to bring in the whole reply.
        const int n = NvVexa_RecvComm(0x0BADCAFE, buf, sizeof buf, 0);
        ASSERT_GT(n, 0) << name;
        EXPECT_EQ(Bytes(buf, buf + n), AnswerDevice::ReplyTo(req));
    }
    // Exactly the three frames sent were recorded, so neither clearing nor opening puts a request
    // on the line.
    ASSERT_EQ(device_.Requests().size(), 3u);
    EXPECT_EQ(device_.Requests()[1], MakeFrame("EBSTS:"));

    EXPECT_EQ(NvVexa_CloseComm(0x0BADCAFE), 0);
    const Bytes req = MakeFrame("RUINF:");
    // Closing forgets the serial. Sending on it or closing it again is therefore an argument
    // error, not a USB error, although the device is still plugged in.
    EXPECT_EQ(NvVexa_SendComm(0x0BADCAFE, req.data(), static_cast<int>(req.size())), NVVEXA_ERR_ARGUMENT);
    EXPECT_EQ(NvVexa_CloseComm(0x0BADCAFE), NVVEXA_ERR_ARGUMENT);
    // Open again after close.
    EXPECT_EQ(NvVexa_OpenUSBComm(0x0BADCAFE), 0);
    EXPECT_EQ(NvVexa_CloseComm(0x0BADCAFE), 0);
}

TEST_F(UsbLinkTest, UnknownSerialCannotBeOpened) {
    // Another device is present, so the lookup has to fail on the serial and not on an empty
    // folder.
    auto dev = Plug(0x00000001);
    EXPECT_EQ(NvVexa_OpenUSBComm(0x00000002), NVVEXA_ERR_USB_OPEN);
    EXPECT_EQ(NvVexa_ClearCommBuf(0x00000002, 0), NVVEXA_ERR_USB_OPEN);
}

TEST_F(UsbLinkTest, SilentDeviceTimesOutAfterTheWait) {
    auto dev = Plug(0x00000042);
    ASSERT_EQ(NvVexa_OpenUSBComm(0x42), 0);
    devsim::Response silent;
    silent.silent = true;
    // Queued before the send, because the simulator may answer as soon as the request arrives.
    device_.Next(silent);
    const Bytes req = MakeFrame("RUINF:");
    ASSERT_EQ(NvVexa_SendComm(0x42, req.data(), static_cast<int>(req.size())), 0);
    unsigned char buf[256];
    const auto t0 = Clock::now();
    EXPECT_EQ(NvVexa_RecvComm(0x42, buf, sizeof buf, 1), NVVEXA_ERR_TIMEOUT);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    // The wait argument counts seconds: 1 must last about 1000 ms. The lower bound leaves 50 ms
    // for timer rounding, and the upper one leaves room for a slow machine while still catching a
    // receive that hangs.
    EXPECT_GE(ms, 950);
    EXPECT_LT(ms, 3000);
    NvVexa_CloseComm(0x42);
}

TEST_F(UsbLinkTest, BadMagicIsMalformedAndTheLinkRecovers) {
    auto dev = Plug(0x00000043);
    ASSERT_EQ(NvVexa_OpenUSBComm(0x43), 0);
    devsim::Response garbage;
    garbage.bytes = ToBytes("XY\x06\x00RUINF:\x00\x00");
    // The queued response serves one request only, so the second send below gets the normal
    // answer.
    device_.Next(garbage);
    const Bytes req = MakeFrame("RUINF:");
    unsigned char buf[256];
    ASSERT_EQ(NvVexa_SendComm(0x43, req.data(), static_cast<int>(req.size())), 0);
    EXPECT_EQ(NvVexa_RecvComm(0x43, buf, sizeof buf, 2), NVVEXA_ERR_BAD_DATA);
    // The garbage was drained: the next exchange is clean.
    ASSERT_EQ(NvVexa_SendComm(0x43, req.data(), static_cast<int>(req.size())), 0);
    const int n = NvVexa_RecvComm(0x43, buf, sizeof buf, 2);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Bytes(buf, buf + n), AnswerDevice::ReplyTo(req));
    NvVexa_CloseComm(0x43);
}

TEST_F(UsbLinkTest, DeviceGoneMidExchangeIsReportedNotHung) {
    auto dev = Plug(0x00000044);
    ASSERT_EQ(NvVexa_OpenUSBComm(0x44), 0);
    devsim::Response restart;
    restart.bytes = AnswerDevice::ReplyTo(MakeFrame("EINIT:"));
    // The absence outlasts the one-second receive made below while the device is gone, so that
    // receive should not meet the returning line.
    restart.goAwayMs = 1500;
    device_.Next(restart);
    const Bytes req = MakeFrame("EINIT:");
    unsigned char buf[256];
    ASSERT_EQ(NvVexa_SendComm(0x44, req.data(), static_cast<int>(req.size())), 0);
    // The reply goes out before the line drops.
    const int n = NvVexa_RecvComm(0x44, buf, sizeof buf, 2);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Bytes(buf, buf + n), restart.bytes);

    // Both waiting loops measure from this moment: the device has 10 seconds to vanish and 15
    // seconds in total to be back.
    const auto t0 = Clock::now();
    while (dev->Plugged() && Clock::now() - t0 < std::chrono::seconds(10)) usleep(5000);
    EXPECT_FALSE(std::filesystem::exists(dev->EntryPath()));
    EXPECT_EQ(ConnectNum(), 0);
    // Either code is accepted, since a vanished line may look silent or broken. What matters is
    // that the call returns.
    const int r = NvVexa_RecvComm(0x44, buf, sizeof buf, 1);
    EXPECT_TRUE(r == NVVEXA_ERR_TIMEOUT || r == NVVEXA_ERR_BAD_DATA) << r;
    // The old link must be closed even though its line is gone: a serial that is still open cannot
    // be opened again.
    NvVexa_CloseComm(0x44);

    // Back after the pause, on a fresh line.
    while (!dev->Plugged() && Clock::now() - t0 < std::chrono::seconds(15)) usleep(5000);
    ASSERT_TRUE(dev->Plugged());
    ASSERT_EQ(NvVexa_OpenUSBComm(0x44), 0);
    ASSERT_EQ(NvVexa_SendComm(0x44, req.data(), static_cast<int>(req.size())), 0);
    EXPECT_GT(NvVexa_RecvComm(0x44, buf, sizeof buf, 2), 0);
    NvVexa_CloseComm(0x44);
}

// The device's bytes arrive in pieces of every size the line can split them into.
TEST_F(UsbLinkTest, ReplySplitOverManyReadsIsReassembled) {
    ManualUsbDevice dev(ports_.Path(), 0x0000BEEF);
    ASSERT_EQ(NvVexa_OpenUSBComm(0xBEEF), 0);
    std::string body = "RUINF:STATUS=";
    // Each value follows a two-byte length, low byte first: 03 00 for the three characters "0-0",
    // C8 00 for the 200 letters. The explicit size 2 keeps the zero byte, which would otherwise
    // end the string.
    body += std::string("\x03\x00", 2) + "0-0NAME=" + std::string("\xC8\x00", 2) + std::string(200, 'n');
    const Bytes reply = MakeFrame(body);
    // One byte at a time splits the frame at every possible place, 3 and 7 cut across its fields,
    // and the last size leaves a single byte for the second write.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, reply.size() - 1}) {
        const Bytes req = MakeFrame("RUINF:");
        ASSERT_EQ(NvVexa_SendComm(0xBEEF, req.data(), static_cast<int>(req.size())), 0);
        // The request is taken off the line before the reply starts, so that the next round does
        // not read it again.
        EXPECT_EQ(dev.ReadRequest(req.size(), 2000), req);
        // Writing on a second thread lets the receive run while pieces are still arriving.
        std::thread writer([&] { dev.Write(reply, piece, 300); });
        unsigned char buf[1024];
        const int n = NvVexa_RecvComm(0xBEEF, buf, sizeof buf, 3);
        // Joined before the assertion: a failed ASSERT_ returns from the test, and destroying a
        // thread that is still joinable ends the whole program.
        writer.join();
        ASSERT_EQ(n, static_cast<int>(reply.size())) << "piece " << piece;
        EXPECT_EQ(Bytes(buf, buf + n), reply);
    }
    NvVexa_CloseComm(0xBEEF);
}

// Replies back to back are handed out one per receive.
TEST_F(UsbLinkTest, TwoRepliesInOneReadComeOutOneAtATime) {
    ManualUsbDevice dev(ports_.Path(), 0x0000BEEF);
    ASSERT_EQ(NvVexa_OpenUSBComm(0xBEEF), 0);
    // The literal is in two parts because a hex escape takes in every hex digit after it; \x003
    // would be a single character.
    Bytes both = MakeFrame("EBSTS:STATE=\x01\x00" "3");
    const Bytes second = MakeFrame("RUINF:");
    both.insert(both.end(), second.begin(), second.end());
    // Nothing was requested first: a receive takes whatever whole frame the line delivers.
    dev.Write(both);
    unsigned char buf[256];
    // The first frame's length is what is left of the joined bytes after taking off the second.
    // The receive must stop there and keep the rest for the next call.
    EXPECT_EQ(NvVexa_RecvComm(0xBEEF, buf, sizeof buf, 2), static_cast<int>(both.size() - second.size()));
    ASSERT_EQ(NvVexa_RecvComm(0xBEEF, buf, sizeof buf, 2), static_cast<int>(second.size()));
    EXPECT_EQ(Bytes(buf, buf + second.size()), second);
    NvVexa_CloseComm(0xBEEF);
}

TEST_F(UsbLinkTest, ReplyLongerThanTheBufferIsMalformedAndSkipped) {
    ManualUsbDevice dev(ports_.Path(), 0x0000BEEF);
    ASSERT_EQ(NvVexa_OpenUSBComm(0xBEEF), 0);
    const Bytes big = MakeFrame("RLOGS:" + std::string(300, 'x'));
    const Bytes small = MakeFrame("RUINF:");
    // The body alone is 6 + 300 = 306 characters against a buffer of 128, and pieces of 64 spread
    // it over at least five writes.
    dev.Write(big, 64, 200);
    unsigned char buf[128];
    EXPECT_EQ(NvVexa_RecvComm(0xBEEF, buf, sizeof buf, 2), NVVEXA_ERR_BAD_DATA);
    // The over-long frame's tail does not pass for the next reply.
    dev.Write(small);
    const int n = NvVexa_RecvComm(0xBEEF, buf, sizeof buf, 2);
    ASSERT_EQ(n, static_cast<int>(small.size()));
    EXPECT_EQ(Bytes(buf, buf + n), small);
    NvVexa_CloseComm(0xBEEF);
}

TEST_F(UsbLinkTest, ArgumentsAreChecked) {
    auto dev = Plug(0x00000045);
    ASSERT_EQ(NvVexa_OpenUSBComm(0x45), 0);
    unsigned char buf[16];
    const Bytes req = MakeFrame("RUINF:");
    // The link is open, so the null pointer or zero length is the only thing wrong in these four
    // calls. The fifth has good arguments but names serial 0x46, which was never opened.
    EXPECT_EQ(NvVexa_SendComm(0x45, nullptr, 4), NVVEXA_ERR_ARGUMENT);
    EXPECT_EQ(NvVexa_SendComm(0x45, req.data(), 0), NVVEXA_ERR_ARGUMENT);
    EXPECT_EQ(NvVexa_RecvComm(0x45, nullptr, 16, 1), NVVEXA_ERR_ARGUMENT);
    EXPECT_EQ(NvVexa_RecvComm(0x45, buf, 0, 1), NVVEXA_ERR_ARGUMENT);
    EXPECT_EQ(NvVexa_RecvComm(0x46, buf, sizeof buf, 1), NVVEXA_ERR_ARGUMENT);
    NvVexa_CloseComm(0x45);
}

// ---- the simulator's line under bad input ----

TEST_F(UsbLinkTest, SimulatorSkipsGarbageAndTruncatedFrames) {
    auto dev = Plug(0x00000047);
    ASSERT_EQ(NvVexa_OpenUSBComm(0x47), 0);
    const Bytes req = MakeFrame("RUINF:");
    unsigned char buf[256];
    auto send = [&](const Bytes& b) { return NvVexa_SendComm(0x47, b.data(), static_cast<int>(b.size())); };

    // Text, a huge length field, a lone magic, then a whole request.
    Bytes junk = ToBytes(std::string("garbage Q7\xff\xff QQ7\x01\x00 ", 19));
    // The real request follows the junk in the same send, so the simulator has to find the frame's
    // start in the middle of a run of bytes.
    junk.insert(junk.end(), req.begin(), req.end());
    ASSERT_EQ(send(junk), 0);
    int n = NvVexa_RecvComm(0x47, buf, sizeof buf, 2);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Bytes(buf, buf + n), AnswerDevice::ReplyTo(req));

    // A frame cut short is dropped once it stops growing; the next request is served.
    const Bytes cut = MakeFrame("WUINF:NAME=\x02\x00ab");
    ASSERT_EQ(send(Bytes(cut.begin(), cut.begin() + 9)), 0);
    // The timeout does two jobs: it shows that a partial frame gets no answer, and it gives the
    // simulator time to drop it. A request sent sooner could be taken for the missing rest of the
    // frame.
    EXPECT_EQ(NvVexa_RecvComm(0x47, buf, sizeof buf, 3), NVVEXA_ERR_TIMEOUT);
    ASSERT_EQ(send(req), 0);
    n = NvVexa_RecvComm(0x47, buf, sizeof buf, 2);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Bytes(buf, buf + n), AnswerDevice::ReplyTo(req));
    // One request came after the junk and one after the cut frame.
    EXPECT_EQ(device_.Requests().size(), 2u) << "garbage never reaches the device";
    NvVexa_CloseComm(0x47);
}

TEST_F(UsbLinkTest, SimulatorLineStopsAndStartsAgain) {
    auto dev = Plug(0x00000048);
    dev->Stop();
    EXPECT_FALSE(std::filesystem::exists(dev->EntryPath()));
    EXPECT_EQ(ConnectNum(), 0);
    // The same transport object starts again under its old serial, and the error text is optional.
    ASSERT_TRUE(dev->Start(nullptr));
    ASSERT_EQ(NvVexa_OpenUSBComm(0x48), 0);
    const Bytes req = MakeFrame("RUINF:");
    ASSERT_EQ(NvVexa_SendComm(0x48, req.data(), static_cast<int>(req.size())), 0);
    unsigned char buf[256];
    EXPECT_GT(NvVexa_RecvComm(0x48, buf, sizeof buf, 2), 0);
    NvVexa_CloseComm(0x48);
}

// Without a ports folder the library asks udev; whatever this machine has,
// the count and the list agree.
TEST(UdevEnumerationTest, CountAndListAgree) {
    // An inherited setting would send the library to a folder instead of udev.
    unsetenv("QUBO_USB_PORTS_DIR");
    const int count = ConnectNum();
    EXPECT_GE(count, 0);
    EXPECT_EQ(Serials().size(), static_cast<std::size_t>(count));
}

// ---- arrival and removal ----

class EventLog {
public:
    // Wait blocks the test's own thread, so an event that ends the wait has to be added from
    // another one; hence the lock.
    void Add(const vexacomm::DeviceEvent& e) {
        std::lock_guard lock(mu_);
        events_.push_back(e);
        cv_.notify_all();
    }
    // Returns the oldest event and removes it, or nothing after ms milliseconds. The condition is
    // tested before sleeping, so an event that came earlier is not missed. A short wait that
    // returns nothing serves as the check that no event came.
    std::optional<vexacomm::DeviceEvent> Wait(int ms) {
        std::unique_lock lock(mu_);
        if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !events_.empty(); }))
            return std::nullopt;
        auto e = events_.front();
        events_.pop_front();
        return e;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<vexacomm::DeviceEvent> events_;
};

TEST_F(UsbLinkTest, WatcherReportsArrivalAndRemoval) {
    EventLog log;
    // Declared after the log its callback refers to, so the watcher is destroyed first.
    vexacomm::DeviceWatcher watcher([&](const vexacomm::DeviceEvent& e) { log.Add(e); });
    std::string err;
    ASSERT_TRUE(watcher.Start(&err)) << err;

    auto dev = Plug(0xA1B2C3D4);
    auto e = log.Wait(2000);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->arrived);
    EXPECT_EQ(e->serial, 0xA1B2C3D4u);

    // Were this plug reported, its arrival would be next in the queue and the removal check below
    // would fail on it.
    auto other = Plug(0x0000000F, 0x0002);  // not of the family's product: no event
    // One call makes two events: the removal at once and the arrival after the pause.
    dev->GoAway(300);
    e = log.Wait(2000);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->arrived);
    EXPECT_EQ(e->serial, 0xA1B2C3D4u);
    e = log.Wait(2000);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->arrived);
    EXPECT_EQ(e->serial, 0xA1B2C3D4u);

    dev->Stop();
    e = log.Wait(2000);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->arrived);
    other->Stop();
    EXPECT_FALSE(log.Wait(300)) << "the other product's removal is not ours";

    watcher.Stop();
    auto late = Plug(0x00000010);
    EXPECT_FALSE(log.Wait(300)) << "no callback after Stop";
}

TEST(DeviceWatcherTest, MissingPortsFolderIsAnError) {
    setenv("QUBO_USB_PORTS_DIR", "/nonexistent/vexaports", 1);
    vexacomm::DeviceWatcher watcher([](const vexacomm::DeviceEvent&) {});
    std::string err;
    EXPECT_FALSE(watcher.Start(&err));
    EXPECT_NE(err.find("/nonexistent/vexaports"), std::string::npos) << err;
    // The checks above use EXPECT_, so this line is reached even when they fail and later tests do
    // not inherit the bad folder.
    unsetenv("QUBO_USB_PORTS_DIR");
}

}  // namespace
