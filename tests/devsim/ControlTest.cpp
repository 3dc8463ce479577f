// The control language, in-process.

#include "DevsimTestUtil.h"

#include "devsim/device/Control.h"

#include <gtest/gtest.h>

using namespace devsim;
using devsim::testing::Exchange;
using devsim::testing::StatusOf;
using devsim::testing::ValueOf;

TEST(DevsimControl, ScriptsTheDevice) {
    // The serial is given in hex, and control lines address the device by the same eight hex
    // digits.
    Device d(Model::B1, 0x50720009);
    Control c;
    c.Add(&d);
    EXPECT_EQ(c.Execute("list"), "ok 50720009:B1");
    // The trailing 1 is the count: the first RADJP gets 2-9, which uses the fault up, and the
    // second is answered normally with 0-0.
    EXPECT_EQ(c.Execute("fault 50720009 RADJP status 2-9 1"), "ok");
    EXPECT_EQ(StatusOf(Exchange(d, "RADJP")), "2-9");
    EXPECT_EQ(StatusOf(Exchange(d, "RADJP")), "0-0");

    // The list is consumed one value per EBSTS exchange, so the next two read 0, then 3. "auto"
    // hands STATE back to the device's own value.
    EXPECT_EQ(c.Execute("state 50720009 0,3"), "ok");
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "STATE"), "0");
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "STATE"), "3");
    EXPECT_EQ(c.Execute("state 50720009 auto"), "ok");
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "STATE"), "1");
    EXPECT_EQ(c.Execute("status 50720009 DHCP 2"), "ok");
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "DHCP"), "2");

    // The doubled backslashes send the escapes as text, and Control decodes them to bytes. The
    // value runs to the end of the line, so its space needs no escape.
    EXPECT_EQ(c.Execute("set 50720009 UINF.NAME Room 2\\x81\\x40"), "ok");
    EXPECT_EQ(ValueOf(Exchange(d, "RUINF"), "NAME"), "Room 2\x81\x40");
    // Output escapes the space and 0x81, but 0x40 is printable and comes back as a plain @.
    EXPECT_EQ(c.Execute("get 50720009 UINF.NAME"), "ok Room\\x202\\x81@");

    EXPECT_EQ(c.Execute("etlan 50720009 7-1 0-0"), "ok");
    Exchange(d, "ETLAN", {{"MODE", "1"}, {"ACT", "0"}});
    EXPECT_EQ(StatusOf(Exchange(d, "ETLAN", {{"MODE", "1"}, {"ACT", "1"}})), "7-1");

    // Emptying the log first makes the count of 1 below independent of what earlier commands
    // logged.
    EXPECT_EQ(c.Execute("clear-log 50720009"), "ok");
    EXPECT_EQ(c.Execute("event 50720009 6 link down"), "ok");
    ASSERT_EQ(d.Events().size(), 1u);
    EXPECT_EQ(d.Events()[0].text, "link down");
    EXPECT_EQ(c.Execute("restart-ms 50720009 250"), "ok");
    EXPECT_EQ(d.RestartMs(), 250);
    EXPECT_EQ(c.Execute("clock 50720009 20250102030405"), "ok");
    // The seconds are cut off because the clock keeps running. Starting at second 05 leaves 55
    // seconds before the minute changes.
    EXPECT_EQ(d.ClockText().substr(0, 12), "202501020304");

    EXPECT_FALSE(c.QuitRequested());
    EXPECT_EQ(c.Execute("quit"), "ok");
    EXPECT_TRUE(c.QuitRequested());
}

TEST(DevsimControl, FaultArgumentsReachTheDevice) {
    Device d(Model::A1, 0x50700001);
    Control c;
    c.Add(&d);
    // The numbers depend on the kind: delay takes milliseconds then a count, silent a count,
    // oversize a size.
    ASSERT_EQ(c.Execute("fault 50700001 * delay 40 3"), "ok");
    ASSERT_EQ(c.Execute("fault 50700001 EISUC silent 2"), "ok");
    ASSERT_EQ(c.Execute("fault 50700001 RUINF oversize 900"), "ok");
    const auto f = d.Faults();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].kind, FaultKind::Delay);
    EXPECT_EQ(f[0].ms, 40);
    EXPECT_EQ(f[0].count, 3);
    EXPECT_EQ(f[1].command, "EISUC");
    EXPECT_EQ(f[1].kind, FaultKind::Silent);
    EXPECT_EQ(f[1].count, 2);
    EXPECT_EQ(f[2].size, 900u);
    // With no count given, the fault is stored with -1.
    EXPECT_EQ(f[2].count, -1);
    EXPECT_EQ(c.Execute("clear-faults 50700001"), "ok");
    EXPECT_TRUE(d.Faults().empty());
}

TEST(DevsimControl, RefusesMalformedCommands) {
    Device d(Model::A1, 0x50700001);
    Control c;
    c.Add(&d);
    // Each line breaks one rule: an unknown serial, a status without its dash (29), a count of 0,
    // a surplus argument, a missing delay time, a bad escape, or a hook this device was added
    // without.
    const char* bad[] = {
        "",
        "bogus",
        "fault",
        "fault 99999999 RUINF silent",
        "fault 50700001 RUINF status 29",
        "fault 50700001 RUINF status 2-9 0",
        "fault 50700001 RUINF status 2-9 1 2",
        "fault 50700001 RUINF delay",
        "fault 50700001 RUINF explode",
        "state 50700001",
        "etlan 50700001 ok",
        "set 50700001 UINF.NOPE x",
        "set 50700001 UINF.NAME bad\\q",
        "get 50700001 UINF.NOPE",
        "clock 50700001 2024",
        "log-chunk 50700001 0",
        "detach 50700001",  // no USB transport registered
        "refuse 50700001 on",
        "refuse 50700001 maybe",
    };
    for (const char* line : bad) {
        const std::string r = c.Execute(line);
        // rfind with position 0 is a prefix test, so the reply must start with "error ".
        EXPECT_EQ(r.rfind("error ", 0), 0u) << line << " -> " << r;
    }
    EXPECT_TRUE(d.Faults().empty());
}

TEST(DevsimControl, HooksReachTheTransports) {
    Device d(Model::B1, 0x50720001);
    Control c;
    int detached = 0, attached = 0;
    bool refusing = false, rejecting = false;
    ControlHooks usb;
    // The comma operator counts the call and then returns the last operand. Below, attach returns
    // false, and Execute turns its err text into the reply.
    usb.detach = [&](std::string*) { return ++detached, true; };
    usb.attach = [&](std::string* err) { return *err = "port busy", ++attached, false; };
    ControlHooks lan;
    lan.refuse = [&](bool on) { refusing = on; };
    lan.rejectLogin = [&](bool on) { rejecting = on; };
    // One device is added twice, once per transport, so a command has to find its hook in
    // whichever registration carries it.
    c.Add(&d, usb);
    c.Add(&d, lan);
    EXPECT_EQ(c.Execute("detach 50720001"), "ok");
    EXPECT_EQ(c.Execute("attach 50720001"), "error port busy");
    EXPECT_EQ(c.Execute("refuse 50720001 on"), "ok");
    EXPECT_EQ(c.Execute("reject-login 50720001 on"), "ok");
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(attached, 1);
    EXPECT_TRUE(refusing);
    EXPECT_TRUE(rejecting);
    EXPECT_EQ(c.Execute("refuse 50720001 off"), "ok");
    EXPECT_FALSE(refusing);
}
