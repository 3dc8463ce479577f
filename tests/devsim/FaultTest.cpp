// Faults on demand: what the device answers while a fault is armed.

#include "DevsimTestUtil.h"

#include <gtest/gtest.h>

using namespace devsim;
using devsim::testing::Exchange;
using devsim::testing::StatusOf;

namespace {

// Arms faults on a simulated device and checks the bytes, status, silence and delay of the replies
// that follow. Each test builds its own Device, so no fault carries over to the next. Send returns
// the raw Response, for checks on bytes and timing, while Exchange gives the parsed frame where
// only the status and items matter. A fault is armed with AddFault before the command it should
// hit, and stays until its count is used up or ClearFaults is called.
Response Send(Device& d, const std::string& command, const std::vector<wire::Item>& items = {}) {
    return d.Handle(wire::Build(command, items), Transport::Usb);
}

}  // namespace

TEST(DevsimFault, KindsSpoilTheReplyAsAsked) {
    struct Case {
        const char* name;
        Fault fault;
        bool silent;
        wire::ParseError error;
    };
    Fault truncate{"RUINF", FaultKind::Truncate};
    Fault badsum{"RUINF", FaultKind::BadChecksum};
    Fault silent{"RUINF", FaultKind::Silent};
    const Case cases[] = {
        {"truncate", truncate, false, wire::ParseError::BadLength},
        {"badsum", badsum, false, wire::ParseError::BadChecksum},
        {"silent", silent, true, wire::ParseError::TooShort},
    };
    for (const auto& c : cases) {
        Device d(Model::A1);
        // Taken before the fault is armed, as the yardstick for the length and bytes of the
        // spoiled reply.
        const Response normal = Send(d, "RUINF");
        d.AddFault(c.fault);
        const Response r = Send(d, "RUINF");
        EXPECT_EQ(r.silent, c.silent) << c.name;
        if (!c.silent) {
            EXPECT_EQ(wire::Parse(r.bytes).error, c.error) << c.name;
            if (c.fault.kind == FaultKind::Truncate) {
                EXPECT_EQ(r.bytes.size(), normal.bytes.size() / 2);
                // The three-iterator std::equal walks the length of its first range, so the cut
                // reply has to stand first and the longer normal one second.
                EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), normal.bytes.begin()));
            } else {
                EXPECT_EQ(r.bytes.size(), normal.bytes.size());
            }
        }
    }
}

TEST(DevsimFault, OversizeIsStillAWellFormedFrame) {
    Device d(Model::A1);
    Fault f{"WUINF", FaultKind::Oversize};
    f.size = 5000;
    d.AddFault(f);
    const Response r = Send(d, "WUINF", {{"NAME", "big"}});
    // The size asked for is that of the whole frame, header and checksum included, not of the
    // body.
    EXPECT_EQ(r.bytes.size(), 5000u);
    const auto p = wire::Parse(r.bytes);
    ASSERT_EQ(p.error, wire::ParseError::None);
    EXPECT_EQ(StatusOf(p.frame), "0-0");
    EXPECT_EQ(*d.Get("UINF.NAME"), "big");  // carried out all the same

    // Beyond what a length field can say, the largest frame there is.
    d.ClearFaults();
    f.size = 100000;
    d.AddFault(f);
    const Response huge = Send(d, "WUINF", {{"NAME", "big"}});
    // The length field has 16 bits, so the body stops at 65535 bytes; two magic, two length and
    // two checksum bytes make 65541, although 100000 were asked for.
    EXPECT_EQ(huge.bytes.size(), 0xFFFFu + 6);
    EXPECT_EQ(wire::Parse(huge.bytes).error, wire::ParseError::None);
}

TEST(DevsimFault, StatusFaultRefusesWithoutCarryingOut) {
    Device d(Model::A1);
    Fault f{"WUINF", FaultKind::Status, "2-6"};
    // One use only: the first WUINF spends it, so the second one below is carried out.
    f.count = 1;
    d.AddFault(f);
    const auto r = Exchange(d, "WUINF", {{"NAME", "refused"}});
    EXPECT_EQ(StatusOf(r), "2-6");
    EXPECT_EQ(r.items.size(), 1u);  // STATUS alone
    EXPECT_NE(*d.Get("UINF.NAME"), "refused");
    EXPECT_EQ(StatusOf(Exchange(d, "WUINF", {{"NAME", "taken"}})), "0-0");
    EXPECT_EQ(*d.Get("UINF.NAME"), "taken");
}

TEST(DevsimFault, CountedFaultsRunOutAndOnlyHitTheirCommand) {
    Device d(Model::A1);
    Fault adj{"RADJP", FaultKind::Status, "2-9"};
    adj.count = 2;
    d.AddFault(adj);
    Fault silent{"EISUC", FaultKind::Silent};
    silent.count = 1;
    d.AddFault(silent);

    // RUINF is named by neither fault, so it is answered normally and uses up no count.
    EXPECT_EQ(StatusOf(Exchange(d, "RUINF")), "0-0");
    EXPECT_EQ(StatusOf(Exchange(d, "RADJP")), "2-9");
    EXPECT_TRUE(Send(d, "EISUC", {{"MODE", "0"}, {"RANGE", "100"}}).silent);
    // The EISUC in between took nothing from this fault's count; this is its second and last use.
    EXPECT_EQ(StatusOf(Exchange(d, "RADJP")), "2-9");
    EXPECT_EQ(StatusOf(Exchange(d, "RADJP")), "0-0");
    EXPECT_FALSE(Send(d, "EISUC", {{"MODE", "0"}, {"RANGE", "100"}}).silent);
    // A fault whose count has run out leaves the list by itself, without ClearFaults.
    EXPECT_TRUE(d.Faults().empty());
}

TEST(DevsimFault, DeviceWideFaultsAndDelaysCombine) {
    Device d(Model::A1);
    Fault delay{"*", FaultKind::Delay};
    delay.ms = 250;
    delay.count = 2;
    d.AddFault(delay);
    Fault every{"*", FaultKind::Status, "2-8"};
    d.AddFault(every);

    const Response r1 = Send(d, "RNETP");
    // Both faults act on the same reply: one delays it, the other sets its status.
    EXPECT_EQ(r1.delayMs, 250);
    EXPECT_EQ(StatusOf(wire::Parse(r1.bytes).frame), "2-8");
    EXPECT_EQ(Send(d, "EBSTS").delayMs, 250);
    // The delay's two uses went to RNETP and the first EBSTS, since "*" counts commands of every
    // name together.
    EXPECT_EQ(Send(d, "EBSTS").delayMs, 0);
    EXPECT_EQ(StatusOf(Exchange(d, "RUINF")), "2-8");  // for ever
    d.ClearFaults();
    EXPECT_EQ(StatusOf(Exchange(d, "RUINF")), "0-0");
}

TEST(DevsimFault, RestartUnderAStatusFaultDoesNotGoAway) {
    Device d(Model::A1);
    d.AddFault({"EINIT", FaultKind::Status, "2-4"});
    const Response r = Send(d, "EINIT", {{"MODE", "RESTART"}});
    // The refusal comes instead of the restart, so the device must not announce that it is going
    // away.
    EXPECT_EQ(r.goAwayMs, 0);
    EXPECT_EQ(StatusOf(wire::Parse(r.bytes).frame), "2-4");
}
