// Search runs of the library against simulated devices in a peer namespace.

#include <dlfcn.h>

#include <algorithm>
#include <set>
#include <thread>

#include "tests/udpsearch/SearchFixture.h"
#include "udpsearch/NvUdpSearch.h"

namespace qubotest {
namespace {

using namespace std::chrono_literals;

class UdpSearch : public SearchFixture {};

// Follows one reply from the simulated device through the wire, the library's kept list and the
// log, then tests the limits of reading that list. The values fill their fields completely and
// differ byte by byte within a field, so truncation, swapped bytes or an added terminator would be
// noticed.
TEST_F(UdpSearch, OneDeviceIsFoundWithEveryFieldCopiedRaw) {
    OneLink();
    AddPeerAddresses("a1", {"10.200.1.10"});
    devsim::UdpDevice d = MakeDevice(7, "10.200.1.10");
    // Travels as eight hexadecimal digits in text form, which is why the check below expects the
    // string "0A2C1234".
    d.serial = 0x0A2C1234;
    d.port = 0xF4A6;  // both bytes matter: low byte first on the wire
    d.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";               // all 32 bytes, no terminator
    d.description = std::string("\x93\xfa\x96\x7b", 4) + std::string(60, 'd');  // CP932, all 64 bytes
    d.byte5 = 0xA5;
    d.dword16 = 0x11223344;
    d.dword20 = 0x55667788;
    d.dword24 = 0x99AABBCC;
    d.dword28 = 0xDDEEFF01;
    responder_.AddDevice(d);
    StartDevices();

    SearchOutcome out = Search(1);
    ASSERT_EQ(out.result, 1);
    const FoundDevice& f = out.found.at(0);
    EXPECT_EQ(f.address, Ipv4("10.200.1.10"));
    EXPECT_EQ(f.mac, d.mac);
    EXPECT_EQ(f.byte5, 0xA5);
    EXPECT_EQ(f.dword16, 0x11223344u);
    EXPECT_EQ(f.dword20, 0x55667788u);
    EXPECT_EQ(f.dword24, 0x99AABBCCu);
    EXPECT_EQ(f.dword28, 0xDDEEFF01u);
    EXPECT_EQ(f.port, 0xF4A6);
    EXPECT_EQ(f.serial, "0A2C1234");
    EXPECT_EQ(f.name, d.name);
    EXPECT_EQ(f.description, d.description);
    // A search always waits its whole time-out.
    EXPECT_GE(out.elapsed, 1000ms);
    // Leaves two seconds beyond the time-out for opening sockets, reading replies and a slow
    // machine.
    EXPECT_LT(out.elapsed, 3000ms);

    // The request on the wire: 50 01 01 and 253 zero bytes.
    std::vector<std::uint8_t> golden(256, 0);
    golden[0] = 0x50;
    golden[1] = 0x01;
    golden[2] = 0x01;
    auto requests = responder_.Requests();
    // There is one adapter besides the loopback, so exactly one request may reach the peer.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], golden);

    EXPECT_TRUE(LinesInOrder(out.log, {
        R"(Make Socket\(10\.200\.1\.1\)\[nSd=\d+\])",
        R"(Make Socket\(0\.0\.0\.0\)\[nSd=\d+\])",
        R"(Send Complete\(nSd=\d+\))",
        R"(Receive Complete\(256 Bytes\)\(nSd=\d+\)\[10\.200\.1\.10\])",
        R"(Disconnect Complete\(nSd=\d+\))",
        R"(Disconnect Complete\(nSd=\d+\))",
    })) << ::testing::PrintToString(out.log);
    // Six patterns matched in order and six lines in all leave no room for any other entry.
    EXPECT_EQ(out.log.size(), 6u) << ::testing::PrintToString(out.log);

    InLib([&] {
        // Texts are copied without terminators: the byte after each field stays untouched.
        char name[33];
        // The buffer has one byte more than the field. The marker in name[32] survives only if the
        // library writes 32 bytes and no terminator.
        std::fill(std::begin(name), std::end(name), '\xEE');
        ASSERT_EQ(NvUdpSearch_GetSearchInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, name, nullptr), 1);
        EXPECT_EQ(name[32], '\xEE');

        std::uint8_t address[4] = {9, 9, 9, 9};
        // One reply is kept, so index 1 is the first one out of range. The 9s show whether
        // anything was written despite the result 0.
        EXPECT_EQ(NvUdpSearch_GetSearchInfo(1, address, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(address[0], 9) << "nothing is copied for an index out of range";
        // Closing drops the kept replies, so index 0, which worked a moment ago, now fails like
        // any other index.
        NvUdpSearch_CloseSearch();
        EXPECT_EQ(NvUdpSearch_GetSearchInfo(0, address, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(address[0], 9);
    });
}

TEST_F(UdpSearch, BadArgumentsGiveMinusTenAtOnceAndNoLog) {
    struct Case {
        void* parent;
        unsigned timeout;
    };
    // Each row has a single bad argument: a time-out of 0, one of 11, or a null parent with a
    // valid time-out.
    const Case cases[] = {{kParent, 0}, {kParent, 11}, {nullptr, 1}};
    InLib([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "parent " << c.parent << " time-out " << c.timeout);
            EXPECT_EQ(NvUdpSearch_DoSearch(c.parent, kDevicePort, c.timeout), -10);
            const std::uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
            // The MAC is given and well formed, so -10 can only come from the parent or the
            // time-out.
            EXPECT_EQ(NvUdpSearch_SetParam(c.parent, kDevicePort, c.timeout, nullptr, nullptr, mac,
                                           nullptr, nullptr, nullptr, 0, 62501, nullptr), -10);
        }
    });
    // SetUp has already handed over this path, so neither naming a log nor a refused run may
    // create the file.
    EXPECT_FALSE(std::filesystem::exists(logPath_));
}

TEST_F(UdpSearch, NoAdapterGivesNoRepliesButALog) {
    // The library's namespace has only its loopback, which is no adapter.
    SearchOutcome out = Search(1);
    EXPECT_EQ(out.result, 0);
    // The time-out is a full second, so finishing in under half of it proves that the wait was
    // skipped.
    EXPECT_LT(out.elapsed, 500ms) << "nothing was sent, so there is nothing to wait for";
    // The file is created even though no line goes into it, unlike after a refused call, which
    // leaves no file at all.
    EXPECT_TRUE(std::filesystem::exists(logPath_));
    EXPECT_TRUE(out.log.empty()) << ::testing::PrintToString(out.log);
    InLib([&] {
        const std::uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
        // A setting run without an adapter is an error of its own, -2, where a search simply
        // reports 0 replies.
        EXPECT_EQ(NvUdpSearch_SetParam(kParent, kDevicePort, 1, nullptr, nullptr, mac, nullptr,
                                       nullptr, nullptr, 0, 62501, nullptr), -2);
    });
}

TEST_F(UdpSearch, DefaultLogIsWrittenBesideTheLibraryAgain) {
    Dl_info info{};
    // dladdr names the file that the function was loaded from, and the default log is expected in
    // that file's directory. The name may be relative, so it is made absolute before the directory
    // is taken.
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&NvUdpSearch_DoSearch), &info), 0);
    std::filesystem::path defaultLog =
        std::filesystem::absolute(info.dli_fname).parent_path() / "UdpResult.txt";
    // A file left by an earlier run would satisfy the check below without anything being written.
    // Removing a file that does not exist is no error here.
    std::filesystem::remove(defaultLog);
    // Takes back the path that SetUp chose; the 0 is the expected result here, not a failure. It
    // has to come before the search, which then writes to the default place.
    InLib([&] { EXPECT_EQ(NvUdpSearch_LogSettings(""), 0); });
    SearchOutcome out = Search(1);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(std::filesystem::exists(defaultLog));
    EXPECT_FALSE(std::filesystem::exists(logPath_)) << "the custom path was given up";
}

TEST_F(UdpSearch, LogPathIsCountedInCharactersWithTheTerminator) {
    struct Case {
        std::string path;
        int expected;
    };
    // The result is the length plus one: "/tmp/a.txt" has 10 characters and gives 11. With 5 + 254
    // = 259 characters the result is 260, the largest accepted; one character more gives 0. The
    // last path has 13 bytes, but its two CP932 pairs count once each, so 5 + 2 + 4 characters and
    // the terminator make 12.
    const Case cases[] = {
        {"", 0},
        {"/tmp/a.txt", 11},
        {"/tmp/" + std::string(254, 'a'), 260},                 // 259 characters fit
        {"/tmp/" + std::string(255, 'a'), 0},                   // 260 do not
        {std::string("/tmp/\x93\xfa\x96\x7b.txt", 13), 12},     // a CP932 pair is one character
    };
    InLib([&] {
        for (const Case& c : cases) {
            EXPECT_EQ(NvUdpSearch_LogSettings(c.path.c_str()), c.expected) << c.path;
        }
        EXPECT_EQ(NvUdpSearch_LogSettings(nullptr), 0);
    });
}

// Starts a two-second search on a second thread and calls the library again in the middle of it.
// Both kinds of run must be turned away, and the first must still deliver its reply.
TEST_F(UdpSearch, SecondRunWhileOneGoesOnIsRefused) {
    OneLink();
    AddPeerAddresses("a1", {"10.200.1.10"});
    responder_.AddDevice(MakeDevice(1, "10.200.1.10"));
    StartDevices();

    int first = 0;
    std::thread run([&] { lab_.RunIn(lib_, [&] { first = NvUdpSearch_DoSearch(kParent, kDevicePort, 2); }); });
    // Long enough for the first run to have begun, and far from its end at two seconds.
    std::this_thread::sleep_for(400ms);
    InLib([&] {
        // The arguments are valid here, so -10 can only mean that another run is going on.
        EXPECT_EQ(NvUdpSearch_DoSearch(kParent, kDevicePort, 1), -10);
        const std::uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(NvUdpSearch_SetParam(kParent, kDevicePort, 1, nullptr, nullptr, mac, nullptr,
                                       nullptr, nullptr, 0, 62501, nullptr), -10);
    });
    // The other thread writes first, so it may be read only after the join.
    run.join();
    EXPECT_EQ(first, 1) << "the first run is not disturbed";
    InLib([&] {
        std::uint8_t mac[6] = {};
        ASSERT_EQ(NvUdpSearch_GetSearchInfo(0, nullptr, nullptr, mac, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr), 1);
        // The refused calls must not have cleared or replaced the kept reply; 1 is the last MAC
        // byte of the only device.
        EXPECT_EQ(mac[5], 1);
    });
}

// Runs each test twice, with the simulator answering either by unicast or by broadcast, since the
// library has to treat both alike.
class UdpSearchReplies : public SearchFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SearchFixture::SetUp();
        // A skip in the base class only returns from the base SetUp, so without this check the
        // code here would still go on.
        if (IsSkipped()) return;
        responder_.SetBroadcastReplies(GetParam());
    }
};

// Device 3 is reachable over both links and so answers twice. The search must count it once, while
// the log still shows every datagram.
TEST_P(UdpSearchReplies, ThreeDevicesOnTwoAdaptersAreKeptOnceEach) {
    OneLink();
    SecondLink();
    AddPeerAddresses("a1", {"10.200.1.10", "10.200.1.11"});
    AddPeerAddresses("b1", {"10.200.2.10"});
    // The third device hears both adapters and answers both.
    ASSERT_TRUE(lab_.NoReversePathFilter(lib_, {"a0", "b0"})) << lab_.Error();
    // An interface name ties a device to one link. Devices 1 and 2 hear only a1; device 3 is given
    // none and hears both links.
    responder_.AddDevice(MakeDevice(1, "10.200.1.10", "a1"));
    responder_.AddDevice(MakeDevice(2, "10.200.1.11", "a1"));
    responder_.AddDevice(MakeDevice(3, "10.200.2.10"));
    StartDevices();

    SearchOutcome out = Search(1);
    ASSERT_EQ(out.result, 3) << ::testing::PrintToString(out.log);
    std::set<int> macs;
    for (const FoundDevice& f : out.found) macs.insert(f.mac[5]);
    EXPECT_EQ(macs, (std::set<int>{1, 2, 3}));
    // The simulator lists datagrams, not listeners, so three devices on two links still give two
    // entries.
    EXPECT_EQ(responder_.Requests().size(), 2u) << "one request per adapter";
    EXPECT_EQ(CountLines(out.log, R"(Make Socket\(10\.200\.[12]\.1\)\[nSd=\d+\])"), 2);
    EXPECT_EQ(CountLines(out.log, R"(Send Complete\(nSd=\d+\))"), 2);
    // Devices 1 and 2 are received once each and device 3 twice, 1 + 1 + 2 = 4, although only
    // three replies are kept.
    EXPECT_EQ(CountLines(out.log, R"(Receive Complete\(256 Bytes\).*)"), 4);
    // The time-out counts from the second request, 100 ms after the first.
    EXPECT_GE(out.elapsed, 1100ms);
}

// Each row becomes one device with its own fault, and all of them answer the same search. That
// shows a bad reply is dropped without disturbing the good ones around it.
TEST_P(UdpSearchReplies, FilterKeepsOnlySoundRepliesOnce) {
    OneLink();
    struct Row {
        const char* what;
        std::string ip;
        devsim::UdpFaults faults;
        bool kept;
        std::string logPattern;  // a line the rejection leaves, if any
    };
    // Starts from default faults and lets the caller change one field, which keeps each row to a
    // single deviation.
    auto faults = [](auto change) {
        devsim::UdpFaults f;
        change(f);
        return f;
    };
    const std::vector<Row> rows = {
        {"sound", "10.200.1.10", {}, true, ""},
        {"255 bytes", "10.200.1.11", faults([](auto& f) { f.replySize = 255; }), false,
         R"(Receive Size Error\(nSd=\d+\)\[255\])"},
        {"257 bytes", "10.200.1.12", faults([](auto& f) { f.replySize = 257; }), false,
         R"(Receive Size Error\(nSd=\d+\)\[257\])"},
        {"status 1", "10.200.1.13", faults([](auto& f) { f.status = 1; }), false,
         R"(Status Failure\(nSd=\d+\))"},
        {"setting header", "10.200.1.14", faults([](auto& f) { f.wrongHeader = true; }), false,
         R"(Header Error\(nSd=\d+\))"},
        {"three copies", "10.200.1.15", faults([](auto& f) { f.copies = 3; }), true, ""},
        {"same address, other MAC", "10.200.1.10", {}, true, ""},
        {"sent from another address", "10.200.1.17",
         faults([](auto& f) { f.senderIp = "10.200.1.18"; }), false,
         R"(Address Mismatch\(nSd=\d+\)\[10\.200\.1\.18\])"},
    };
    AddPeerAddresses("a1", {"10.200.1.10", "10.200.1.11", "10.200.1.12", "10.200.1.13",
                            "10.200.1.14", "10.200.1.15", "10.200.1.17", "10.200.1.18"});
    int datagrams = 0, expectedKept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        devsim::UdpDevice d = MakeDevice(static_cast<int>(i) + 1, rows[i].ip);
        d.faults = rows[i].faults;
        responder_.AddDevice(d);
        // Rows without extra copies count as one datagram. Seven single rows and one with three
        // copies make 10 expected datagrams, of which 3 replies are kept.
        datagrams += std::max(1, d.faults.copies);
        expectedKept += rows[i].kept ? 1 : 0;
    }
    StartDevices();

    SearchOutcome out = Search(1);
    EXPECT_EQ(out.result, expectedKept);
    // Receipt is logged before a reply is judged, so rejected datagrams count too, and the pattern
    // accepts any size because of the 255 and 257 byte rows.
    EXPECT_EQ(CountLines(out.log, R"(Receive Complete\(\d+ Bytes\).*)"), datagrams) << "none lost";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        int n = static_cast<int>(std::count_if(out.found.begin(), out.found.end(), [&](const FoundDevice& f) {
            return f.mac[5] == static_cast<std::uint8_t>(i + 1);
        }));
        // Looks each device up by MAC, so a wrong reply kept in place of a right one is found even
        // when the total agrees.
        EXPECT_EQ(n, rows[i].kept ? 1 : 0);
        if (!rows[i].logPattern.empty()) {
            EXPECT_EQ(CountLines(out.log, rows[i].logPattern), 1);
        }
    }
}

// All devices answer the same request, so the library faces a burst of 200 datagrams, 51,200
// bytes, and may not lose one.
TEST_P(UdpSearchReplies, TwoHundredDevicesAreAllKept) {
    OneLink();
    constexpr int kDevices = 200;
    std::vector<std::string> ips;
    for (int i = 0; i < kDevices; ++i) ips.push_back("10.200.1." + std::to_string(10 + i));
    AddPeerAddresses("a1", ips);
    for (int i = 0; i < kDevices; ++i) responder_.AddDevice(MakeDevice(i + 1, ips[i]));
    StartDevices();

    SearchOutcome out = Search(1);
    // Checked before the library's result, so that a shortfall in the simulator is not mistaken
    // for replies lost by the search.
    EXPECT_EQ(responder_.RepliesSent(), static_cast<std::size_t>(kDevices));
    ASSERT_EQ(out.result, kDevices);
    std::set<std::string> seen;
    for (const FoundDevice& f : out.found) seen.insert(f.serial);
    // Serials differ from device to device, so a duplicate that made up for a lost reply would
    // shrink this set.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDevices));
    EXPECT_EQ(CountLines(out.log, R"(Receive Complete\(256 Bytes\).*)"), kDevices);
    auto span = responder_.SendSpan();
    // The timings are recorded and printed for information only; no limit is set on them.
    RecordProperty("burst_us", static_cast<int>(span.count()));
    RecordProperty("search_ms", static_cast<int>(out.elapsed.count()));
    std::printf("200 replies sent in %lld us; search with a 1 s time-out took %lld ms\n",
                static_cast<long long>(span.count()), static_cast<long long>(out.elapsed.count()));
}

INSTANTIATE_TEST_SUITE_P(ReplyMode, UdpSearchReplies, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Broadcast" : "Unicast"; });

}  // namespace
}  // namespace qubotest
