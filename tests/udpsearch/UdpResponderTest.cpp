// The simulator's own datagram layout, and the harness refusing to send from
// anywhere but a namespace the test made.

#include <gtest/gtest.h>
#include <unistd.h>

#include "devsim/udp/UdpResponder.h"
#include "tests/udpsearch/NetLab.h"

namespace qubotest {
namespace {

// Calls BuildReply directly, without sockets or a namespace, so this layout check also runs
// without root.
TEST(UdpResponderReply, MatchesTheGoldenBytes) {
    devsim::UdpDevice d;
    d.serial = 0x0A2C1234;
    d.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    d.ip = "192.168.1.20";
    d.port = 62501;  // 0xF425
    d.name = "Qubo";
    d.description = "lab";
    d.byte5 = 0x07;
    d.dword16 = 0x11223344;
    d.dword20 = 1;
    d.dword24 = 2;
    d.dword28 = 3;
    std::array<std::uint8_t, 256> golden{};
    // These bytes fill offsets 0 to 41. The name field follows at 42 and is 32 bytes long, which
    // puts the description at 74.
    const std::uint8_t head[] = {
        0x50, 0x01, 0x01, 0x00, 0x00, 0x07, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55,
        0xC0, 0xA8, 0x01, 0x14,                                  // 192.168.1.20, first byte first
        0x44, 0x33, 0x22, 0x11, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x03, 0, 0, 0,
        0x25, 0xF4,                                              // port, low byte first
        '0', 'A', '2', 'C', '1', '2', '3', '4',                  // serial, no terminator
    };
    std::copy(std::begin(head), std::end(head), golden.begin());
    const char name[] = "Qubo", description[] = "lab";
    std::copy(name, name + 4, golden.begin() + 42);
    std::copy(description, description + 3, golden.begin() + 74);
    EXPECT_EQ(devsim::UdpResponder::BuildReply(d, 0x01), golden);

    // The second argument lands in byte 2, and nothing else may differ between the two kinds of
    // reply.
    golden[2] = 0x02;
    EXPECT_EQ(devsim::UdpResponder::BuildReply(d, 0x02), golden);
}

TEST(UdpResponderReply, CutsLongTextsToTheirFields) {
    devsim::UdpDevice d;
    d.ip = "10.0.0.1";
    d.name = std::string(40, 'n');
    d.description = std::string(80, 'x');
    auto r = devsim::UdpResponder::BuildReply(d, 0x01);
    EXPECT_EQ(std::string(r.begin() + 42, r.begin() + 74), std::string(32, 'n'));
    EXPECT_EQ(std::string(r.begin() + 74, r.begin() + 138), std::string(64, 'x'));
    // The description ends at 74 + 64 = 138, so any of its 80 characters that were not cut would
    // show up here.
    EXPECT_TRUE(std::all_of(r.begin() + 138, r.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(NetLabGuard, RunsOnlyInsideItsOwnNamespaces) {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    NetLab lab;
    std::string ns = lab.AddNamespace();
    if (ns.empty()) GTEST_SKIP() << "cannot create a network namespace: " << lab.Error();
    bool ran = false;
    EXPECT_FALSE(lab.RunIn("qubo-t-not-made-here", [&] { ran = true; }));
    // Has to be checked before the next call, which sets the flag. RunIn waits for its thread, so
    // a plain bool is enough.
    EXPECT_FALSE(ran);
    // The counterpart of the refusal: a guard that turned everything away would pass the checks
    // above but fail here.
    EXPECT_TRUE(lab.RunIn(ns, [&] { ran = true; })) << lab.Error();
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace qubotest
