// Setting runs: one datagram to the device with a given MAC, its answer ends the run.

#include <cctype>

#include "tests/udpsearch/SearchFixture.h"
#include "udpsearch/NvUdpSearch.h"

namespace qubotest {
namespace {

using namespace std::chrono_literals;

constexpr char kTargetIp[] = "10.200.1.10";
constexpr char kOtherIp[] = "10.200.1.11";

// One row of the table below: how the target misbehaves, and the status and log line that must
// follow. In these rows 1 is a confirmed setting, -4 an answer from the target that fails a check,
// and -5 a run that no answer ended.
struct SettingCase {
    const char* what;
    devsim::UdpFaults target;
    bool strayNeighbour;     // another device answers every setting datagram first, refusing
    int expectedStatus;
    std::string logPattern;  // a line the run must leave
};

// GoogleTest finds this overload by argument type and prints the label in its messages instead of
// the raw bytes of the struct.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.what; }

class SettingRun : public SearchFixture, public ::testing::WithParamInterface<SettingCase> {
protected:
    int Set(unsigned timeoutSec) { return Set(timeoutSec, address_.data()); }
    // Sends what the members hold at the time of the call, so a test changes block_ or target_
    // first. Only the address is passed in, because it may differ from where the device really is,
    // or be null. If the namespace is refused the status stays 0, which no test here expects.
    int Set(unsigned timeoutSec, const std::uint8_t* address12) {
        int status = 0;
        InLib([&] {
            auto t0 = std::chrono::steady_clock::now();
            status = NvUdpSearch_SetParam(kParent, kDevicePort, timeoutSec, address12, &dword16_,
                                          target_.mac.data(), &dword20_, &dword24_, &dword28_, 0x5B,
                                          0x1234, block_.data());
            // Taken on the thread that made the call, so starting that thread and joining the
            // namespace do not count towards the time.
            elapsed_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        });
        return status;
    }

    devsim::UdpDevice target_ = MakeDevice(1, kTargetIp);
    std::array<std::uint8_t, 4> address_ = Ipv4(kTargetIp);
    // The sixteen bytes run from 01 to 10 without a repeat, so a swapped field or a wrong byte
    // order shows up in the packet.
    std::uint32_t dword16_ = 0x01020304, dword20_ = 0x05060708, dword24_ = 0x090A0B0C, dword28_ = 0x0D0E0F10;
    std::array<std::uint8_t, 64> block_{};
    std::chrono::milliseconds elapsed_{};
};

TEST_P(SettingRun, EndsAsTheTargetAnswers) {
    const SettingCase& c = GetParam();
    OneLink();
    // The third address belongs to no device of its own; the target answers from it in the "from
    // another address" case.
    AddPeerAddresses("a1", {kTargetIp, kOtherIp, "10.200.1.12"});
    // The 64 bytes run from C0 to FF without wrapping, so each position has its own value.
    for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<std::uint8_t>(0xC0 + i);
    target_.faults = c.target;
    // The delay stays well below the one-second time-out, so the target's answer still arrives in
    // time after the stray one.
    if (c.strayNeighbour) target_.faults.delayMs = 200;  // the stray answer comes first
    responder_.AddDevice(target_);
    devsim::UdpDevice neighbour = MakeDevice(2, kOtherIp);
    neighbour.faults.strayOnSetting = c.strayNeighbour;
    responder_.AddDevice(neighbour);
    StartDevices();

    int status = Set(1);
    EXPECT_EQ(status, c.expectedStatus);
    std::vector<std::string> log = ReadLogLines(logPath_);
    if (!c.logPattern.empty()) {
        EXPECT_EQ(CountLines(log, c.logPattern), 1) << ::testing::PrintToString(log);
    }
    // A faulty answer from the target counts as an answer too: -4 comes back at once, without
    // waiting for a better one.
    if (status == 1 || status == -4) {
        EXPECT_LT(elapsed_, 1000ms) << "an answer ends the run before its time-out";
    }
    // Without an answer the run has to last its full second; returning -5 earlier would cut off a
    // slow device.
    if (status == -5) {
        EXPECT_GE(elapsed_, 1000ms);
    }

    // Only the device named by the MAC takes the setting.
    auto settings = responder_.Settings();
    // One entry is expected in the refusing and silent cases as well, so the simulator has to
    // record a setting on arrival, whatever it answers. The neighbour receives the datagram in the
    // stray case, yet must add no entry.
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].mac, target_.mac);
}

// Each lambda starts from default faults and changes one field, so a failing case points at one
// cause. The dots in the patterns are escaped, so the address in the log has to match exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingRun,
    ::testing::Values(
        SettingCase{"confirmed", {}, false, 1, R"(Receive Complete\(256 Bytes\)\(nSd=\d+\)\[10\.200\.1\.10\])"},
        SettingCase{"stray datagram ignored", {}, true, 1, R"(Not Target\(nSd=\d+\)\[10\.200\.1\.11\])"},
        SettingCase{"refused", [] { devsim::UdpFaults f; f.status = 1; return f; }(), false, -4,
                    R"(Status Failure\(nSd=\d+\))"},
        SettingCase{"search header", [] { devsim::UdpFaults f; f.wrongHeader = true; return f; }(), false, -4,
                    R"(Header Error\(nSd=\d+\))"},
        SettingCase{"257 bytes", [] { devsim::UdpFaults f; f.replySize = 257; return f; }(), false, -4,
                    R"(Receive Size Error\(nSd=\d+\)\[257\])"},
        // The MAC names the device: an answer from an address of its own that is not the one given confirms.
        SettingCase{"from another address", [] { devsim::UdpFaults f; f.senderIp = "10.200.1.12"; return f; }(),
                    false, 1, R"(Receive Complete\(256 Bytes\)\(nSd=\d+\)\[10\.200\.1\.12\])"},
        SettingCase{"no answer", [] { devsim::UdpFaults f; f.silent = true; return f; }(), false, -5, ""}),
    [](const auto& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "257 bytes" becomes
        // 257_bytes. Labels that differ only in punctuation would end up with the same name. The
        // cast is needed because isalnum is undefined for negative values.
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Borrows Set and the fields of SettingRun for tests without a table. GetParam must not be called
// in them, since TEST_F supplies no parameter.
class SettingPacket : public SettingRun {};

TEST_F(SettingPacket, CarriesTheCallersFieldsAtTheirOffsets) {
    OneLink();
    AddPeerAddresses("a1", {kTargetIp});
    for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<std::uint8_t>(0xC0 + i);
    responder_.AddDevice(target_);
    StartDevices();
    ASSERT_EQ(Set(1), 1);

    // The head fills bytes 0 to 33 and the block bytes 192 to 255, so bytes 34 to 191 are checked
    // to be zero.
    std::vector<std::uint8_t> golden(256, 0);
    const std::uint8_t head[] = {0x50, 0x01, 0x02, 0x00, 0x00, 0x5B,
                                 0x02, 0x00, 0x5E, 0x10, 0x00, 0x01,  // MAC
                                 10,   200,  1,    10,                // offset 12
                                 0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05,
                                 0x0C, 0x0B, 0x0A, 0x09, 0x10, 0x0F, 0x0E, 0x0D,
                                 0x34, 0x12};                         // port, low byte first
    std::copy(std::begin(head), std::end(head), golden.begin());
    std::copy(block_.begin(), block_.end(), golden.begin() + 192);
    auto requests = responder_.Requests();
    // A second entry would mean that the library had repeated its request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], golden);

    auto settings = responder_.Settings();
    ASSERT_EQ(settings.size(), 1u);
    // The same datagram as the simulator parsed it, which ties its reading of the offsets to the
    // bytes compared above.
    EXPECT_EQ(settings[0].byte5, 0x5B);
    EXPECT_EQ(settings[0].port, 0x1234);
    EXPECT_EQ(settings[0].dword28, dword28_);
    EXPECT_EQ(settings[0].block, block_);
}

// A setting that gives the device a new address carries that address at
// offset 12, and a caller may give none; the device still answers from where
// it is, and its answer confirms. Other devices stay ignored.
TEST_F(SettingPacket, TargetConfirmsWhateverAddressWasGiven) {
    OneLink();
    AddPeerAddresses("a1", {kTargetIp, kOtherIp});
    target_.faults.delayMs = 200;  // the stray answer comes first
    responder_.AddDevice(target_);
    devsim::UdpDevice neighbour = MakeDevice(2, kOtherIp);
    neighbour.faults.strayOnSetting = true;
    responder_.AddDevice(neighbour);
    StartDevices();

    // This address is never added to a1, so the confirming answer can only come from the target's
    // present one.
    const std::array<std::uint8_t, 4> newAddress = Ipv4("10.200.1.20");
    struct Case {
        const char* what;
        const std::uint8_t* address12;
        std::array<std::uint8_t, 4> sent;
    };
    const Case cases[] = {
        {"new address", newAddress.data(), newAddress},
        {"no address", nullptr, {0, 0, 0, 0}},
    };
    // The responder keeps its settings across both runs, so the list grows to 1 and then 2 entries
    // and the newest is at the back.
    std::size_t taken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Set(1, c.address12), 1);
        EXPECT_LT(elapsed_, 1000ms) << "the answer ends the run before its time-out";
        // Still exactly one after the second run, so each run has to start its log afresh rather
        // than append to it.
        EXPECT_EQ(CountLines(ReadLogLines(logPath_), R"(Not Target\(nSd=\d+\)\[10\.200\.1\.11\])"), 1);
        auto settings = responder_.Settings();
        ASSERT_EQ(settings.size(), ++taken);
        EXPECT_EQ(settings.back().mac, target_.mac);
        EXPECT_EQ(settings.back().address, c.sent);
    }
}

TEST_F(SettingPacket, LeavesTheKeptSearchRepliesAlone) {
    OneLink();
    AddPeerAddresses("a1", {kTargetIp});
    responder_.AddDevice(target_);
    StartDevices();
    // The search comes first so that there is a kept reply which the setting run could overwrite.
    ASSERT_EQ(Search(1).result, 1);
    ASSERT_EQ(Set(1), 1);
    InLib([&] {
        std::uint8_t mac[6] = {};
        EXPECT_EQ(NvUdpSearch_GetSearchInfo(0, nullptr, nullptr, mac, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr), 1);
        // MakeDevice puts its number in the last MAC byte, so 1 identifies the target's reply.
        EXPECT_EQ(mac[5], 1);
    });
}

}  // namespace
}  // namespace qubotest
