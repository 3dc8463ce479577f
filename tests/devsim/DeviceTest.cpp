// The simulated device's commands, through Handle() as a transport calls it.

#include "DevsimTestUtil.h"

#include "devsim/device/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

using namespace devsim;
using devsim::testing::Exchange;
using devsim::testing::StatusOf;
using devsim::testing::ValueOf;

namespace {

// A key listed in readKeys alone is writable text; the other two lists mark the exceptions.
struct GroupCase {
    const char* group;
    std::vector<const char*> readKeys;   // reply order
    std::vector<const char*> intKeys;    // written as numbers
    std::vector<const char*> readOnly;   // in the reply, refused by W
};

// The key lists of the read and write commands, as the application uses them.
const std::vector<GroupCase>& GroupCases() {
    // The key order matters, because the test compares it with the order of the reply.
    static const std::vector<GroupCase> cases = {
        {"UINF", {"NAME", "DESC", "CH1", "CH2", "FWV", "NETV", "LOG", "SER"}, {}, {"FWV", "NETV", "LOG", "SER"}},
        {"NSRV",
         {"FTPSV", "FTPID", "FTPPW", "FTPPT", "PASV", "SMTPSV", "SMTPPT", "AUTHEN", "AUTHID", "AUTHPW", "BEFORE",
          "POPSV", "POPID", "POPPW", "DESCF", "FROM", "SNTP1", "SOCPT", "HTTPPT"},
         {"FTPPT", "PASV", "SMTPPT", "AUTHEN", "BEFORE", "SOCPT", "HTTPPT"},
         {}},
        {"NETP", {"IP", "MASK", "GW", "DNS1", "DNS2", "DHCP", "PW"}, {"DHCP"}, {}},
        {"WLAN", {"CH", "SSID", "SEC", "WEP", "PSK"}, {"CH", "SEC"}, {}},
        {"DTIM", {"DTIME", "FORM", "DIFF", "DST", "ZONE", "BIAS", "SYNC"}, {"SYNC"}, {"DTIME", "BIAS"}},
        {"ENCD", {"MAIL", "FTP"}, {"MAIL", "FTP"}, {}},
        {"CURP", {"ENABLE", "ROUTE", "INT", "SBJ", "TO1", "ATTACH", "DIR", "FNAME", "BIND"},
         {"ENABLE", "ROUTE", "INT", "BIND"}, {}},
        {"WARP",
         {"ENABLE", "ROUTE", "SBJ", "BODY", "TO1", "TO2", "TO3", "TO4", "CHEN", "HI1", "LO1", "TM1", "HI2", "LO2",
          "TM2"},
         {"ENABLE", "ROUTE", "CHEN", "HI1", "LO1", "TM1", "HI2", "LO2", "TM2"},
         {}},
        {"SUCP",
         {"ENABLE", "ROUTE", "EVT1", "EVT2", "EVT3", "EVT4", "EVT5", "EVT6", "EVT7", "EVT8", "SBJ", "TO1", "ATTACH",
          "DIR", "FNAME"},
         {"ENABLE", "ROUTE"},
         {}},
        {"GRPP", {"NAME", "NUM", "SER"}, {"NUM", "SER"}, {}},
        {"WEBP", {"TITLE", "DESC", "INT"}, {"INT"}, {}},
        {"BLOC", {"POW", "REC", "INT", "DISP"}, {"POW", "REC", "INT", "DISP"}, {}},
        {"ADJP", {"A1", "B1", "A2", "B2"}, {"A1", "B1", "A2", "B2"}, {}},
        {"DISP", {"TEMP", "MODE"}, {"TEMP", "MODE"}, {}},
    };
    return cases;
}

// The parameter s is a std::string, so == compares characters. Comparing two const char* would
// compare addresses.
bool Contains(const std::vector<const char*>& v, const std::string& s) {
    for (const char* x : v)
        if (s == x) return true;
    return false;
}

// Keeps frame order and duplicates, so comparing the result also catches a moved or repeated key.
std::vector<std::string> Keys(const wire::Frame& f) {
    std::vector<std::string> k;
    for (const auto& it : f.items) k.push_back(it.key);
    return k;
}

}  // namespace

TEST(DevsimDevice, EveryGroupWritesThenReadsBack) {
    // A wireless model is needed here, since the A models refuse the WLAN group with 2-7.
    Device d(Model::B2);
    int n = 0;
    for (const auto& g : GroupCases()) {
        SCOPED_TRACE(g.group);
        std::vector<wire::Item> items;
        std::map<std::string, std::string> sent;
        for (const char* key : g.readKeys) {
            if (Contains(g.readOnly, key)) continue;
            // The counter runs on across groups, so numbers don't repeat between them. UINF uses 1
            // to 4 for its writable keys, and FTPPT, the fourth key of NSRV, is sent as 108.
            ++n;
            // Distinct values per key, with CP932 bytes and a space in the texts.
            const std::string v = Contains(g.intKeys, key) ? std::to_string(100 + n) : std::string("v ") + key + "\x83\x65";
            items.push_back({key, v});
            sent[key] = v;
        }
        // The group name with W in front writes it, and with R in front reads it.
        const auto w = Exchange(d, std::string("W") + g.group, items);
        EXPECT_EQ(StatusOf(w), "0-0");
        const auto r = Exchange(d, std::string("R") + g.group);
        EXPECT_EQ(StatusOf(r), "0-0");
        std::vector<std::string> want(g.readKeys.begin(), g.readKeys.end());
        // STATUS closes the reply, after the group's own keys.
        want.push_back("STATUS");
        EXPECT_EQ(Keys(r), want);
        // Read-only keys were never put in sent, so their presence is checked above but not their
        // values.
        for (const auto& [k, v] : sent) EXPECT_EQ(ValueOf(r, k), v) << k;
    }
}

TEST(DevsimDevice, ReadOnlyAndUnknownKeysAreRefusedWithoutStoringAnything) {
    Device d(Model::A1);
    // This copies the text, so the comparison at the end isn't affected by what the writes do.
    const std::string before = *d.Get("UINF.NAME");
    struct Case {
        const char* command;
        std::vector<wire::Item> items;
    };
    // The first four requests put a valid item before the bad one, so a device that stored items
    // as it went would fail the checks after the loop. The bad values include a number with a
    // letter, an empty number, February 31 and a date that is too short.
    const Case cases[] = {
        {"WUINF", {{"NAME", "new"}, {"FWV", "9.99"}}},
        {"WUINF", {{"NAME", "new"}, {"NOPE", "1"}}},
        {"WNSRV", {{"SMTPSV", "x"}, {"SMTPPT", "25a"}}},
        {"WNSRV", {{"SMTPSV", "x"}, {"SMTPPT", ""}}},
        {"WDTIM", {{"DTIME", "20240231120000"}}},
        {"WDTIM", {{"DTIME", "2024"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusOf(Exchange(d, c.command, c.items)), "2-1") << c.command << " " << c.items.back().key;
    }
    EXPECT_EQ(*d.Get("UINF.NAME"), before);
    EXPECT_EQ(*d.Get("NSRV.SMTPSV"), "");
}

TEST(DevsimDevice, SerialCarriesModelAndVariant) {
    struct Case {
        Model model;
        char code;
        bool wireless;
    };
    for (const auto& c : {Case{Model::A1, '8', false}, Case{Model::B1, '9', true}, Case{Model::A2, ':', false},
                          Case{Model::B2, ';', true}}) {
        Device d(c.model);
        const auto r = Exchange(d, "RUINF");
        // SER is hex text without a prefix, hence base 16.
        const uint32_t ser = static_cast<uint32_t>(std::stoul(ValueOf(r, "SER"), nullptr, 16));
        EXPECT_EQ(ser, d.Serial());
        // The model code is an ASCII character in bits 17 to 23. For 0x50700001 the shift gives
        // 0x2838, and the mask leaves 0x38, which is '8'.
        EXPECT_EQ(static_cast<char>((ser >> 17) & 0x7F), c.code);
        EXPECT_EQ(ser >> 28, 5u);
        // Models without wireless answer the WLAN group with 2-7, the same status as an unknown
        // command.
        EXPECT_EQ(StatusOf(Exchange(d, "RWLAN")), c.wireless ? "0-0" : "2-7");
    }
    // The last argument lands in the top hex digit and the 7 in the low digits. The 0x74 between
    // them still carries ':', the code of A2.
    Device variant3(Model::A2, MakeSerial(Model::A2, 7, 3));
    EXPECT_EQ(ValueOf(Exchange(variant3, "RUINF"), "SER"), "30740007");
}

TEST(DevsimDevice, ZoneIsCutTo64BytesAndBiasFollowsDiff) {
    Device d(Model::A1);
    // Six bytes over the limit: the write still succeeds with 0-0 and the excess is dropped.
    const std::string zone(70, 'Z');
    EXPECT_EQ(StatusOf(Exchange(d, "WDTIM", {{"DST", "00000+0000000000+000000+00"}, {"FORM", "*d-*M-*Y *H:*i:*s"},
                                             {"DIFF", "-0330"}, {"ZONE", zone}, {"SYNC", "2"}})),
              "0-0");
    const auto r = Exchange(d, "RDTIM");
    EXPECT_EQ(ValueOf(r, "ZONE"), zone.substr(0, 64));
    // BIAS is DIFF in minutes with the sign turned round: -0330 is 3 * 60 + 30 = 210.
    EXPECT_EQ(ValueOf(r, "BIAS"), "210");
    EXPECT_EQ(ValueOf(r, "SYNC"), "2");
    EXPECT_EQ(ValueOf(r, "FORM"), "*d-*M-*Y *H:*i:*s");
}

TEST(DevsimDevice, ClockWriteMovesTheClock) {
    Device d(Model::A1);
    EXPECT_EQ(StatusOf(Exchange(d, "WDTIM", {{"DTIME", "20240315093000"}})), "0-0");
    const std::string t = ValueOf(Exchange(d, "RDTIM"), "DTIME");
    // A fatal check, because the text comparison below means little if the length is wrong.
    ASSERT_EQ(t.size(), 14u);
    // A second may pass between the two exchanges.
    EXPECT_TRUE(t == "20240315093000" || t == "20240315093001") << t;
    // Setting the clock alone is no settings change that needs a restart.
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "STATE"), "1");
}

TEST(DevsimDevice, AdjustmentTakesSignedTexts) {
    Device d(Model::A1);
    // Numbers are stored in plain form: "+300" reads back as 300 and, further down, "-0" as 0. A
    // fraction such as 1.5 is refused.
    EXPECT_EQ(StatusOf(Exchange(d, "WADJP", {{"A1", "1020"}, {"B1", "+300"}})), "0-0");
    auto r = Exchange(d, "RADJP");
    EXPECT_EQ(ValueOf(r, "A1"), "1020");
    EXPECT_EQ(ValueOf(r, "B1"), "300");
    // A2 wasn't in the write, so it still holds its default.
    EXPECT_EQ(ValueOf(r, "A2"), "1000");
    EXPECT_EQ(StatusOf(Exchange(d, "WADJP", {{"A2", "1000"}, {"B2", "-0"}})), "0-0");
    EXPECT_EQ(ValueOf(Exchange(d, "RADJP"), "B2"), "0");
    EXPECT_EQ(StatusOf(Exchange(d, "WADJP", {{"A1", "1.5"}})), "2-1");
}

TEST(DevsimDevice, StatusStateFollowsWritesAndRestart) {
    Device d(Model::B1);
    d.SetRestartMs(1234);
    // The transport is passed explicitly because the USB field reports which way the request came
    // in: 0 over LAN, 1 over USB.
    auto s = Exchange(d, "EBSTS", {}, Transport::Lan);
    const std::vector<std::string> want = {"IP", "MASK", "GW", "DNS1", "DNS2", "MAC", "DHCP", "PHY",
                                           "STATE", "USB", "RCNT", "RUTC", "AC", "SWOUT", "STATUS"};
    EXPECT_EQ(Keys(s), want);
    EXPECT_EQ(ValueOf(s, "STATE"), "1");
    EXPECT_EQ(ValueOf(s, "USB"), "0");
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS", {}, Transport::Usb), "USB"), "1");

    EXPECT_EQ(StatusOf(Exchange(d, "WUINF", {{"NAME", "renamed"}})), "0-0");
    // STATE goes from 1 to 3 once a setting is written, and returns to 1 after the restart below.
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "STATE"), "3");

    // Handle is called directly because Exchange returns just the frame, while goAwayMs is in the
    // Response.
    const Response restart = d.Handle(wire::Build("EINIT", {{"MODE", "RESTART"}}), Transport::Lan);
    EXPECT_EQ(restart.goAwayMs, 1234);
    EXPECT_EQ(StatusOf(wire::Parse(restart.bytes).frame), "0-0");
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "STATE"), "1");
    // A restart keeps written settings, unlike a factory reset.
    EXPECT_EQ(*d.Get("UINF.NAME"), "renamed");
    EXPECT_EQ(StatusOf(Exchange(d, "EINIT", {{"MODE", "REBOOT"}})), "2-1");
}

TEST(DevsimDevice, ContactOutputSwitchesAndOverridesScriptStatus) {
    Device d(Model::A1);
    // An EBSTS request that carries SWOUT sets the output; one without items reads it back.
    auto on = Exchange(d, "EBSTS", {{"SWOUT", "1"}});
    EXPECT_EQ(StatusOf(on), "0-0");
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "SWOUT"), "1");
    Exchange(d, "EBSTS", {{"SWOUT", "0"}});
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "SWOUT"), "0");
    EXPECT_EQ(StatusOf(Exchange(d, "EBSTS", {{"SWOUT", "2"}})), "2-1");

    // Each read takes the next value and the last one stays, so four reads of this three-value
    // list give 0, 0, 3, 3.
    d.SetStatusOverride("STATE", {"0", "0", "3"});
    d.SetStatusOverride("AC", {"0"});
    std::vector<std::string> states;
    for (int i = 0; i < 4; ++i) states.push_back(ValueOf(Exchange(d, "EBSTS"), "STATE"));
    EXPECT_EQ(states, (std::vector<std::string>{"0", "0", "3", "3"}));
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "AC"), "0");
    d.ClearStatusOverrides();
    // With the overrides gone, the device's own values show again.
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "STATE"), "1");
    EXPECT_EQ(ValueOf(Exchange(d, "EBSTS"), "AC"), "1");
}

TEST(DevsimDevice, FactoryResetRestoresDefaultsAndPassword) {
    Device d(Model::B1, 0, "factory-pw");
    // A start value that isn't a password shows whether the callback has run at all.
    std::string applied = "<none>";
    int changes = 0;
    d.OnPasswordApplied([&](const std::string& pw) { applied = pw; });
    d.OnSettingsChanged([&] { ++changes; });
    const std::string defaultName = *d.Get("UINF.NAME");
    Exchange(d, "WUINF", {{"NAME", "edited"}});
    Exchange(d, "WNETP", {{"PW", "new-pw"}});
    // One notification for each of the two writes.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(d.LanPassword(), "factory-pw");  // not before a restart
    // The restart is what moves the written password into use and calls the callback.
    Exchange(d, "EINIT", {{"MODE", "RESTART"}});
    EXPECT_EQ(applied, "new-pw");
    EXPECT_EQ(d.LanPassword(), "new-pw");

    const Response r = d.Handle(wire::Build("EINIT", {{"MODE", "FACTORY"}}), Transport::Usb);
    // Unlike the restart, a factory reset asks for no absence, and the password is back in use
    // within this same exchange.
    EXPECT_EQ(r.goAwayMs, 0);
    EXPECT_EQ(*d.Get("UINF.NAME"), defaultName);
    EXPECT_EQ(*d.Get("NETP.PW"), "factory-pw");
    EXPECT_EQ(applied, "factory-pw");
}

TEST(DevsimDevice, RecordingAndRecordInformation) {
    struct Case {
        Model model;
        unsigned char unit;
    };
    // The second number is the byte expected at offset 32 of the record information, which differs
    // between these models.
    for (const auto& c : {Case{Model::A1, 13}, Case{Model::B2, 209}}) {
        Device d(c.model);
        EXPECT_FALSE(d.Recording());
        EXPECT_EQ(StatusOf(Exchange(d, "EISET", {{"ACT", "0"}, {"INT", "30"}, {"METHOD", "1"}, {"WAIT", "0"},
                                                 {"MODE", "0"}, {"DISP", "1"}, {"MON", "0"}})),
                  "0-0");
        EXPECT_TRUE(d.Recording());
        EXPECT_EQ(ValueOf(Exchange(d, "RDISP"), "TEMP"), "1");
        const auto info = Exchange(d, "EISUC", {{"MODE", "0"}, {"RANGE", "100"}});
        const std::string data = ValueOf(info, "DATA");
        ASSERT_EQ(data.size(), 64u);
        // The interval is a little-endian 16-bit value at offset 20, so 30 is stored as 0x1E,
        // 0x00. The casts matter where char is signed: 209 would otherwise read as -47.
        EXPECT_EQ(static_cast<unsigned char>(data[20]) | (static_cast<unsigned char>(data[21]) << 8), 30);
        EXPECT_EQ(static_cast<unsigned char>(data[32]), c.unit);
        EXPECT_EQ(StatusOf(Exchange(d, "EIRSP", {{"MODE", "1"}})), "0-0");
        EXPECT_FALSE(d.Recording());
    }
    Device d(Model::A1);
    // Refused in turn: an interval of 0, a METHOD of 3, and an EISUC without its arguments.
    EXPECT_EQ(StatusOf(Exchange(d, "EISET", {{"ACT", "0"}, {"INT", "0"}, {"METHOD", "1"}})), "2-1");
    EXPECT_EQ(StatusOf(Exchange(d, "EISET", {{"ACT", "0"}, {"INT", "10"}, {"METHOD", "3"}})), "2-1");
    EXPECT_EQ(StatusOf(Exchange(d, "EISUC", {})), "2-1");
}

namespace {

// One decoded entry of the ELOGS data.
struct Record {
    int kind;
    uint32_t time;
    std::string text;
};

// Splits DATA into entries. Byte 0 is the entry's whole length including its 8-byte header, byte 1
// the kind, bytes 4 to 7 the little-endian time, and the text follows.
std::vector<Record> Records(const std::string& data) {
    std::vector<Record> out;
    std::size_t p = 0;
    while (p + 8 <= data.size()) {
        const auto len = static_cast<unsigned char>(data[p]);
        // A length of 0 would leave p where it is and loop forever, and one past the end would
        // read beyond the data.
        if (len < 8 || p + len > data.size()) {
            // ADD_FAILURE is used because the ASSERT macros return without a value, which doesn't
            // compile in a function that returns a vector.
            ADD_FAILURE() << "bad record at " << p;
            break;
        }
        uint32_t t = 0;
        for (int i = 0; i < 4; ++i) t |= uint32_t{static_cast<unsigned char>(data[p + 4 + static_cast<std::size_t>(i)])} << (8 * i);
        out.push_back({static_cast<unsigned char>(data[p + 1]), t, data.substr(p + 8, len - 8u)});
        p += len;
    }
    // Also catches a tail shorter than a header, which ends the loop without an error.
    EXPECT_EQ(p, data.size());
    return out;
}

}  // namespace

TEST(DevsimDevice, EventLogReadsInPassesAndClears) {
    Device d(Model::A1);
    // Starts from an empty log, so the counts below cover just the entries added here.
    d.ClearEvents();
    EXPECT_EQ(ValueOf(Exchange(d, "ELOGS", {{"MODE", "0"}, {"ACT", "0"}, {"TIME", "0"}}), "DATA"), "");

    // The first four entries get kind 1 and the fifth kind 6, so the start of the second pass can
    // be recognised.
    for (int i = 0; i < 5; ++i) d.AddEvent(i == 4 ? 6 : 1, "event " + std::to_string(i), 1700000000u + static_cast<uint32_t>(i));
    d.AddEvent(0, std::string(300, 'x'), 1);  // longer than a record can hold
    // Six entries at four per reply arrive as four, then two, then an empty DATA that marks the
    // end.
    d.SetLogRecordsPerReply(4);
    const auto first = Records(ValueOf(Exchange(d, "ELOGS", {{"MODE", "0"}, {"ACT", "0"}, {"TIME", "0"}}), "DATA"));
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].text, "event 0");
    EXPECT_EQ(first[0].kind, 1);
    EXPECT_EQ(first[0].time, 1700000000u);
    const auto second = Records(ValueOf(Exchange(d, "ELOGS", {{"MODE", "0"}, {"ACT", "1"}, {"TIME", "0"}}), "DATA"));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].kind, 6);
    // The length is a single byte, so an entry holds at most 255 bytes; less the 8-byte header,
    // 247 of the 300 characters remain. Its time of 1 is the earliest, yet it comes last: entries
    // keep the order they were added in.
    EXPECT_EQ(second[1].text, std::string(247, 'x'));
    EXPECT_EQ(ValueOf(Exchange(d, "ELOGS", {{"MODE", "0"}, {"ACT", "1"}, {"TIME", "0"}}), "DATA"), "");
    // ACT=0 starts again from the oldest entry.
    EXPECT_EQ(Records(ValueOf(Exchange(d, "ELOGS", {{"MODE", "0"}, {"ACT", "0"}, {"TIME", "0"}}), "DATA"))[0].text,
              "event 0");

    // MODE=1 clears the log instead of reading it.
    EXPECT_EQ(StatusOf(Exchange(d, "ELOGS", {{"MODE", "1"}})), "0-0");
    EXPECT_TRUE(d.Events().empty());
    EXPECT_EQ(ValueOf(Exchange(d, "ELOGS", {{"MODE", "0"}, {"ACT", "0"}, {"TIME", "0"}}), "DATA"), "");
}

TEST(DevsimDevice, CommandsLeaveEventsInTheLog) {
    Device d(Model::A1);
    d.ClearEvents();
    Exchange(d, "WUINF", {{"NAME", "x"}});
    Exchange(d, "EINIT", {{"MODE", "RESTART"}});
    const auto ev = d.Events();
    ASSERT_EQ(ev.size(), 2u);
    // The settings write logs kind 1 and the restart kind 0.
    EXPECT_EQ(ev[0].kind, 1);
    EXPECT_EQ(ev[1].kind, 0);
    // Event times are the device's local clock.
    const auto now = static_cast<int64_t>(std::time(nullptr));
    std::tm tm{};
    const std::time_t t = now;
    localtime_r(&t, &tm);
    // The zone offset is added to the UTC seconds, for example 3600 at UTC+1. The tolerance of 5
    // seconds covers the time the test itself takes.
    EXPECT_NEAR(static_cast<double>(ev[1].time), static_cast<double>(now + tm.tm_gmtoff), 5.0);
}

TEST(DevsimDevice, SendTestPollsFollowTheScript) {
    Device d(Model::B1);
    d.SetSendTestScript({"7-1", "7-1", "7-58"});
    EXPECT_EQ(StatusOf(Exchange(d, "ETLAN", {{"MODE", "0"}, {"ACT", "0"}})), "0-0");
    std::vector<std::string> polls;
    // ACT=1 polls and takes one script entry each time. The fourth poll finds the script used up
    // and gets 0-0.
    for (int i = 0; i < 4; ++i) polls.push_back(StatusOf(Exchange(d, "ETLAN", {{"MODE", "0"}, {"ACT", "1"}})));
    EXPECT_EQ(polls, (std::vector<std::string>{"7-1", "7-1", "7-58", "0-0"}));
    // A new start replays the script.
    Exchange(d, "ETLAN", {{"MODE", "2"}, {"ACT", "0"}});
    EXPECT_EQ(StatusOf(Exchange(d, "ETLAN", {{"MODE", "2"}, {"ACT", "1"}})), "7-1");
    // MODE 3 is refused, whereas 0 and 2 are accepted above.
    EXPECT_EQ(StatusOf(Exchange(d, "ETLAN", {{"MODE", "3"}, {"ACT", "0"}})), "2-1");
}

TEST(DevsimDevice, UnknownAndBrokenRequestsGetErrorStatus) {
    Device d(Model::A1);
    // Exchange also checks that the reply repeats the command name, even for a command the device
    // doesn't know.
    EXPECT_EQ(StatusOf(Exchange(d, "RXXXX")), "2-7");
    EXPECT_EQ(StatusOf(Exchange(d, "HELLO")), "2-7");
    auto bad = wire::Build("RUINF", {});
    // Flips one bit in the checksum at the end of the frame. The command name stays readable, so
    // the reply can carry it along with 2-2.
    bad.back() ^= 0x10;
    const auto r = wire::Parse(d.Handle(bad, Transport::Usb).bytes);
    ASSERT_EQ(r.error, wire::ParseError::None);
    EXPECT_EQ(r.frame.command, "RUINF");
    EXPECT_EQ(StatusOf(r.frame), "2-2");
    // Three bytes are fewer than the six that an empty frame needs, so there is no command to
    // repeat and the reply is named ERROR.
    const auto garbage = wire::Parse(d.Handle({'x', 'y', 'z'}, Transport::Usb).bytes);
    EXPECT_EQ(garbage.frame.command, "ERROR");
    EXPECT_EQ(StatusOf(garbage.frame), "2-1");
}

TEST(DevsimDevice, RequestLogLinesAreEscapedAndShared) {
    // Both devices write to this one log, so its lines stand in the order of the requests across
    // devices.
    auto log = std::make_shared<RequestLog>();
    Device a(Model::A1, 0x50700abc);
    Device b(Model::B1, 0x50720001);
    a.SetRequestLog(log);
    b.SetRequestLog(log);
    // Covers the escaping: a space becomes \x20, a backslash is doubled, bytes above ASCII become
    // hex, and an empty value leaves a bare "DESC=".
    Exchange(a, "WUINF", {{"NAME", "Lab 1\\\x93\x8c"}, {"DESC", ""}}, Transport::Usb);
    Exchange(b, "RNETP", {}, Transport::Lan);
    // The length field says 5, which makes a frame of 4 + 5 + 2 = 11 bytes, but seven are given.
    // The line then shows the raw bytes instead of a command.
    b.Handle({'Q', '7', 5, 0, ' ', 0, 0}, Transport::Lan);
    const std::vector<std::string> want = {
        "50700abc usb WUINF NAME=Lab\\x201\\\\\\x93\\x8c DESC=",
        "50720001 lan RNETP",
        "50720001 lan ! ERROR=length RAW=Q7\\x05\\x00\\x20\\x00\\x00",
    };
    EXPECT_EQ(log->Lines(), want);
    // Requests() returns just this device's own lines, even from a shared log.
    EXPECT_EQ(a.Requests(), std::vector<std::string>{want[0]});
}

TEST(DevsimDevice, SettingsFileRoundTrip) {
    // The process id keeps test runs that are going on at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("devsim-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "settings.txt";
    {
        // The inner block closes the stream, so the text is on disk before the file is loaded.
        std::ofstream out(path);
        out << "# test\n* NSRV.SMTPSV=mail.example.com\n50700001 UINF.NAME=Tank A\\x81\\x40\n"
               "50700002 NETP.PW=pw2\n";
    }
    Device a(Model::A1, 0x50700001), b(Model::A1, 0x50700002);
    std::string err;
    ASSERT_TRUE(LoadSettingsFile(path, {&a, &b}, &err)) << err;
    EXPECT_EQ(*a.Get("UINF.NAME"), "Tank A\x81\x40");
    // The line starting with * applies to each device given, while a line starting with a serial
    // applies to that device.
    EXPECT_EQ(*b.Get("NSRV.SMTPSV"), "mail.example.com");
    // A password from the file is in use at once, whereas one written with WNETP waits for a
    // restart.
    EXPECT_EQ(b.LanPassword(), "pw2");

    // A recording device saves its recording state too.
    Exchange(a, "EISET", {{"ACT", "0"}, {"INT", "5"}, {"METHOD", "1"}});
    ASSERT_TRUE(SaveSettingsFile(path, {&a, &b}, &err)) << err;
    // Fresh devices need the same serials, because the saved lines are matched by serial.
    Device a2(Model::A1, 0x50700001), b2(Model::A1, 0x50700002);
    ASSERT_TRUE(LoadSettingsFile(path, {&a2, &b2}, &err)) << err;
    EXPECT_EQ(a2.Settings(), a.Settings());
    EXPECT_TRUE(a2.Recording());
    EXPECT_EQ(b2.Settings(), b.Settings());

    {
        // Opening the stream again truncates the file, so the bad line is all it holds.
        std::ofstream out(path);
        out << "* UINF.NOPE=1\n";
    }
    EXPECT_FALSE(LoadSettingsFile(path, {&a}, &err));
    // The message has to name the offending key, so that the user can find it in the file.
    EXPECT_NE(err.find("UINF.NOPE"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(DevsimDevice, GarbageNeverBreaksTheDevice) {
    Device d(Model::B2);
    // A fixed seed gives the same sequence on each run, so a failing iteration number can be
    // reproduced.
    std::mt19937 rng(12345);
    std::vector<wire::Bytes> seeds = {
        wire::Build("RUINF", {}),
        wire::Build("WNSRV", {{"SMTPSV", "mail"}, {"SMTPPT", "25"}}),
        wire::Build("ELOGS", {{"MODE", "0"}, {"ACT", "1"}, {"TIME", "0"}}),
        wire::Build("EBSTS", {{"SWOUT", "1"}}),
        wire::Build("WDTIM", {{"DTIME", "20240101000000"}, {"ZONE", std::string(90, 'z')}}),
    };
    for (int i = 0; i < 20000; ++i) {
        wire::Bytes b;
        // A third of the inputs are pure noise of 0 to 63 bytes; the rest are valid requests with
        // damage.
        if (i % 3 == 0) {
            b.resize(rng() % 64);
            for (auto& x : b) x = static_cast<unsigned char>(rng());
        } else {
            b = seeds[rng() % seeds.size()];
            const int flips = 1 + static_cast<int>(rng() % 4);
            // Overwrites one to four bytes. The check for empty guards the modulo against a
            // division by zero.
            for (int k = 0; k < flips && !b.empty(); ++k) b[rng() % b.size()] = static_cast<unsigned char>(rng());
            // Cuts about a quarter of them short. The + 1 allows any length from 0 to the full
            // size.
            if (rng() % 4 == 0) b.resize(rng() % (b.size() + 1));
            if (i % 2 == 0 && b.size() >= 6) {  // a valid checksum so the body parser sees the damage
                // Six bytes are the frame's overhead: four of header and two of checksum. The size
                // test above keeps this from wrapping around.
                const std::size_t len = b.size() - 6;
                // The length is little-endian, so a body of 300 bytes gives 0x2C, 0x01. The
                // checksum covers the body alone, from byte 4.
                b[2] = static_cast<unsigned char>(len & 0xFF);
                b[3] = static_cast<unsigned char>(len >> 8);
                const uint16_t s = wire::Checksum(b.data() + 4, len);
                b[4 + len] = static_cast<unsigned char>(s & 0xFF);
                b[5 + len] = static_cast<unsigned char>(s >> 8);
            }
        }
        // Even iterations go over LAN, so the frames with a repaired checksum all arrive that way.
        const Response r = d.Handle(b, i % 2 ? Transport::Usb : Transport::Lan);
        const auto p = wire::Parse(r.bytes);
        ASSERT_EQ(p.error, wire::ParseError::None) << "iteration " << i;
        // However broken the request was, the reply must be a well-formed frame with a status.
        ASSERT_NE(p.frame.Find("STATUS"), nullptr) << "iteration " << i;
    }
    // Still itself afterwards.
    EXPECT_EQ(StatusOf(Exchange(d, "RUINF")), "0-0");
}
