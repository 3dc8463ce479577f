/*
 * Checks the rules for a device's parameter record: which write groups count as changed, what a
 * reset leaves behind, and what time the device clock shows now. A record exists as a received
 * copy and a working copy; IsGroupChanged compares the two, and ResetWorkingParams rewrites only
 * the working one. Filled and AllFields drive the comparison tests, by changing one field at a
 * time and asking each group about it. The clock tests change the time zone of the process and the
 * document test sets a global pointer, so both put things back when done.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/model/DeviceParams.h"
#include "core/model/Document.h"

namespace {

// The comparison tests walk this list, so a group that is missing here goes unchecked, even if
// AllFields names it.
const std::vector<std::u16string> kAllGroups = {
    u"WUINF", u"WNSRV", u"WNETP", u"WWLAN", u"WDTIM", u"WENCD", u"WCURP",
    u"WWARP", u"WSUCP", u"WGRPP", u"WWEBP", u"WBLOC", u"WDISP",
};

// A record in which every field holds a distinct non-default value.
DeviceParams Filled()
{
    DeviceParams p;
    int n = 1;
    // Adds a running letter to the base text, so the first calls give "nameB" and "descC". The
    // letters come round again after 26 strings. Braced lists are evaluated from left to right,
    // which keeps the result the same on each call.
    auto s = [&n](const char16_t* base) { return std::u16string(base) + char16_t(u'A' + n++ % 26); };
    // The braced lists fill members by position. Reordering members of the record moves these
    // values to other fields, without a compile error where the types agree.
    p.UINF = {s(u"name"), s(u"desc"), s(u"ch1"), s(u"ch2"), s(u"fwv"), s(u"netv"), s(u"log"), 0x5339ABCDu};
    p.NETP = {s(u"pw"), 1, s(u"ip"), s(u"mask"), s(u"gw"), s(u"dns1"), s(u"dns2")};
    p.WEBP = {s(u"title"), s(u"wdesc"), 60};
    p.BLOC = {1, 1, 1, 1};
    p.DISP = {1, 3};
    p.GRPP = {s(u"grp"), 7, 1234};
    p.NSRV.SOCPT = 1001;
    p.NSRV.HTTPPT = 80;
    p.NSRV.SNTP1 = s(u"ntp");
    p.NSRV.SMTPSV = s(u"smtp");
    p.NSRV.SMTPPT = 25;
    p.NSRV.DESCF = s(u"descf");
    p.NSRV.FROM = s(u"from");
    p.NSRV.AUTHEN = 1;
    p.NSRV.AUTHID = s(u"aid");
    p.NSRV.AUTHPW = s(u"apw");
    p.NSRV.BEFORE = 1;
    p.NSRV.POPSV = s(u"pop");
    p.NSRV.POPID = s(u"pid");
    p.NSRV.POPPW = s(u"ppw");
    p.NSRV.FTPSV = s(u"ftp");
    p.NSRV.FTPID = s(u"fid");
    p.NSRV.FTPPW = s(u"fpw");
    p.NSRV.FTPPT = 21;
    p.NSRV.PASV = 1;
    p.WLAN = {6, s(u"ssid"), 3, s(u"wep"), s(u"psk")};
    // The time, the offset and the sync flag must differ from the values AllFields writes
    // (20250101000000, -0500 and 0), or those rows would change nothing.
    p.DTIM = {u"20240102030405", s(u"zone"), s(u"dst"), 2, u"+0900", 1, s(u"bias")};
    p.CURP = {1, 10, 1, s(u"<name>"), s(u"dir"), s(u"to"), s(u"sbj"), 1, s(u"<time>")};
    p.WARP = {1, 2, 3, 1100, 900, 1200, 800, 30, 40, s(u"t1"), s(u"t2"), s(u"t3"), s(u"t4"), s(u"sbj"), s(u"body")};
    p.SUCP = {1, u"100830", u"10#130", u"110000", u"120000", u"130000", u"140000", u"150000", u"160000",
              1, s(u"fn"), s(u"dir"), s(u"to"), s(u"sbj"), s(u"att")};
    p.ENCD = {1, 2};
    p.ADJP = {1100, -50, 900, 25};
    p.EBSTS.MAC = s(u"mac");
    p.m_nRecInterval = 60;
    p.m_nRecMethod = 1;
    p.m_nRecMode = 2;
    p.m_nRecMonitor = 1;
    p.m_byCh2Unit = 3;
    // Must not be '8', which is what the model code row in AllFields writes.
    p.m_cModel = u'9';
    p.m_nVariant = 5;
    p.m_tRecv = 1700000000;
    return p;
}

// Changes the first character and keeps the length, so the string must not be empty; Filled sees
// to that. Changing the start matters for the zone: text added at the end of the working zone
// would count as unchanged.
void Bump(std::u16string& s) { s[0] = s[0] == u'Z' ? u'Y' : u'Z'; }
// The reference binds only to an int32_t, so a field of another integer type needs a change of its
// own in AllFields.
void Bump(int32_t& v) { v += 1; }

// One row of the comparison table: a label for failure messages, a change to one field of a filled
// record, and the groups that must notice it. An empty set means that no group may react.
struct FieldCase {
    const char* field;
    std::function<void(DeviceParams&)> change;
    std::set<std::u16string> groups;  // the W commands that must see the change
};

std::vector<FieldCase> AllFields()
{
    using P = DeviceParams;
    // NSRV.SNTP1 is the one field here that belongs to two groups, WNSRV and WDTIM. Being part of
    // a block is not enough to be compared: DTIM.DTIME and DTIM.BIAS flag nothing, although the
    // other DTIM fields flag WDTIM. A new field of the record needs a row here, since nothing in
    // these tests notices that one is absent.
    return {
        {"UINF.NAME", [](P& p) { Bump(p.UINF.NAME); }, {u"WUINF"}},
        {"UINF.DESC", [](P& p) { Bump(p.UINF.DESC); }, {u"WUINF"}},
        {"UINF.CH1", [](P& p) { Bump(p.UINF.CH1); }, {u"WUINF"}},
        {"UINF.CH2", [](P& p) { Bump(p.UINF.CH2); }, {u"WUINF"}},
        {"UINF.FWV", [](P& p) { Bump(p.UINF.FWV); }, {}},
        {"UINF.NETV", [](P& p) { Bump(p.UINF.NETV); }, {}},
        {"UINF.LOG", [](P& p) { Bump(p.UINF.LOG); }, {}},
        {"UINF.SER", [](P& p) { p.UINF.SER ^= 1; }, {}},
        {"NETP.PW", [](P& p) { Bump(p.NETP.PW); }, {u"WNETP"}},
        {"NETP.DHCP", [](P& p) { Bump(p.NETP.DHCP); }, {u"WNETP"}},
        {"NETP.IP", [](P& p) { Bump(p.NETP.IP); }, {u"WNETP"}},
        {"NETP.MASK", [](P& p) { Bump(p.NETP.MASK); }, {u"WNETP"}},
        {"NETP.GW", [](P& p) { Bump(p.NETP.GW); }, {u"WNETP"}},
        {"NETP.DNS1", [](P& p) { Bump(p.NETP.DNS1); }, {u"WNETP"}},
        {"NETP.DNS2", [](P& p) { Bump(p.NETP.DNS2); }, {u"WNETP"}},
        {"WEBP.TITLE", [](P& p) { Bump(p.WEBP.TITLE); }, {u"WWEBP"}},
        {"WEBP.DESC", [](P& p) { Bump(p.WEBP.DESC); }, {u"WWEBP"}},
        {"WEBP.INT", [](P& p) { Bump(p.WEBP.INT); }, {u"WWEBP"}},
        {"BLOC.POW", [](P& p) { Bump(p.BLOC.POW); }, {u"WBLOC"}},
        {"BLOC.REC", [](P& p) { Bump(p.BLOC.REC); }, {u"WBLOC"}},
        {"BLOC.INT", [](P& p) { Bump(p.BLOC.INT); }, {u"WBLOC"}},
        {"BLOC.DISP", [](P& p) { Bump(p.BLOC.DISP); }, {u"WBLOC"}},
        {"DISP.TEMP", [](P& p) { Bump(p.DISP.TEMP); }, {u"WDISP"}},
        {"DISP.MODE", [](P& p) { Bump(p.DISP.MODE); }, {u"WDISP"}},
        {"GRPP.NAME", [](P& p) { Bump(p.GRPP.NAME); }, {u"WGRPP"}},
        {"GRPP.NUM", [](P& p) { Bump(p.GRPP.NUM); }, {u"WGRPP"}},
        {"GRPP.SER", [](P& p) { Bump(p.GRPP.SER); }, {u"WGRPP"}},
        {"NSRV.SOCPT", [](P& p) { Bump(p.NSRV.SOCPT); }, {u"WNSRV"}},
        {"NSRV.HTTPPT", [](P& p) { Bump(p.NSRV.HTTPPT); }, {u"WNSRV"}},
        {"NSRV.SNTP1", [](P& p) { Bump(p.NSRV.SNTP1); }, {u"WNSRV", u"WDTIM"}},
        {"NSRV.SMTPSV", [](P& p) { Bump(p.NSRV.SMTPSV); }, {u"WNSRV"}},
        {"NSRV.SMTPPT", [](P& p) { Bump(p.NSRV.SMTPPT); }, {u"WNSRV"}},
        {"NSRV.DESCF", [](P& p) { Bump(p.NSRV.DESCF); }, {u"WNSRV"}},
        {"NSRV.FROM", [](P& p) { Bump(p.NSRV.FROM); }, {u"WNSRV"}},
        {"NSRV.AUTHEN", [](P& p) { Bump(p.NSRV.AUTHEN); }, {u"WNSRV"}},
        {"NSRV.AUTHID", [](P& p) { Bump(p.NSRV.AUTHID); }, {u"WNSRV"}},
        {"NSRV.AUTHPW", [](P& p) { Bump(p.NSRV.AUTHPW); }, {u"WNSRV"}},
        {"NSRV.BEFORE", [](P& p) { Bump(p.NSRV.BEFORE); }, {u"WNSRV"}},
        {"NSRV.POPSV", [](P& p) { Bump(p.NSRV.POPSV); }, {u"WNSRV"}},
        {"NSRV.POPID", [](P& p) { Bump(p.NSRV.POPID); }, {u"WNSRV"}},
        {"NSRV.POPPW", [](P& p) { Bump(p.NSRV.POPPW); }, {u"WNSRV"}},
        {"NSRV.FTPSV", [](P& p) { Bump(p.NSRV.FTPSV); }, {u"WNSRV"}},
        {"NSRV.FTPID", [](P& p) { Bump(p.NSRV.FTPID); }, {u"WNSRV"}},
        {"NSRV.FTPPW", [](P& p) { Bump(p.NSRV.FTPPW); }, {u"WNSRV"}},
        {"NSRV.FTPPT", [](P& p) { Bump(p.NSRV.FTPPT); }, {u"WNSRV"}},
        {"NSRV.PASV", [](P& p) { Bump(p.NSRV.PASV); }, {u"WNSRV"}},
        {"WLAN.CH", [](P& p) { Bump(p.WLAN.CH); }, {u"WWLAN"}},
        {"WLAN.SSID", [](P& p) { Bump(p.WLAN.SSID); }, {u"WWLAN"}},
        {"WLAN.SEC", [](P& p) { Bump(p.WLAN.SEC); }, {u"WWLAN"}},
        {"WLAN.WEP", [](P& p) { Bump(p.WLAN.WEP); }, {u"WWLAN"}},
        {"WLAN.PSK", [](P& p) { Bump(p.WLAN.PSK); }, {u"WWLAN"}},
        {"DTIM.DTIME", [](P& p) { p.DTIM.DTIME = u"20250101000000"; }, {}},
        {"DTIM.ZONE", [](P& p) { Bump(p.DTIM.ZONE); }, {u"WDTIM"}},
        {"DTIM.DST", [](P& p) { Bump(p.DTIM.DST); }, {u"WDTIM"}},
        {"DTIM.FORM", [](P& p) { Bump(p.DTIM.FORM); }, {u"WDTIM"}},
        {"DTIM.DIFF", [](P& p) { p.DTIM.DIFF = u"-0500"; }, {u"WDTIM"}},
        {"DTIM.SYNC", [](P& p) { p.DTIM.SYNC = 0; }, {u"WDTIM"}},
        {"DTIM.BIAS", [](P& p) { Bump(p.DTIM.BIAS); }, {}},
        {"CURP.ENABLE", [](P& p) { Bump(p.CURP.ENABLE); }, {u"WCURP"}},
        {"CURP.INT", [](P& p) { Bump(p.CURP.INT); }, {u"WCURP"}},
        {"CURP.ROUTE", [](P& p) { Bump(p.CURP.ROUTE); }, {u"WCURP"}},
        {"CURP.FNAME", [](P& p) { Bump(p.CURP.FNAME); }, {u"WCURP"}},
        {"CURP.DIR", [](P& p) { Bump(p.CURP.DIR); }, {u"WCURP"}},
        {"CURP.TO1", [](P& p) { Bump(p.CURP.TO1); }, {u"WCURP"}},
        {"CURP.SBJ", [](P& p) { Bump(p.CURP.SBJ); }, {u"WCURP"}},
        {"CURP.BIND", [](P& p) { Bump(p.CURP.BIND); }, {u"WCURP"}},
        {"CURP.ATTACH", [](P& p) { Bump(p.CURP.ATTACH); }, {u"WCURP"}},
        {"WARP.ENABLE", [](P& p) { Bump(p.WARP.ENABLE); }, {u"WWARP"}},
        {"WARP.ROUTE", [](P& p) { Bump(p.WARP.ROUTE); }, {u"WWARP"}},
        {"WARP.CHEN", [](P& p) { Bump(p.WARP.CHEN); }, {u"WWARP"}},
        {"WARP.HI1", [](P& p) { Bump(p.WARP.HI1); }, {u"WWARP"}},
        {"WARP.LO1", [](P& p) { Bump(p.WARP.LO1); }, {u"WWARP"}},
        {"WARP.HI2", [](P& p) { Bump(p.WARP.HI2); }, {u"WWARP"}},
        {"WARP.LO2", [](P& p) { Bump(p.WARP.LO2); }, {u"WWARP"}},
        {"WARP.TM1", [](P& p) { Bump(p.WARP.TM1); }, {u"WWARP"}},
        {"WARP.TM2", [](P& p) { Bump(p.WARP.TM2); }, {u"WWARP"}},
        {"WARP.TO1", [](P& p) { Bump(p.WARP.TO1); }, {u"WWARP"}},
        {"WARP.TO2", [](P& p) { Bump(p.WARP.TO2); }, {u"WWARP"}},
        {"WARP.TO3", [](P& p) { Bump(p.WARP.TO3); }, {u"WWARP"}},
        {"WARP.TO4", [](P& p) { Bump(p.WARP.TO4); }, {u"WWARP"}},
        {"WARP.SBJ", [](P& p) { Bump(p.WARP.SBJ); }, {u"WWARP"}},
        {"WARP.BODY", [](P& p) { Bump(p.WARP.BODY); }, {u"WWARP"}},
        {"SUCP.ENABLE", [](P& p) { Bump(p.SUCP.ENABLE); }, {u"WSUCP"}},
        {"SUCP.EVT1", [](P& p) { Bump(p.SUCP.EVT1); }, {u"WSUCP"}},
        {"SUCP.EVT2", [](P& p) { Bump(p.SUCP.EVT2); }, {u"WSUCP"}},
        {"SUCP.EVT3", [](P& p) { Bump(p.SUCP.EVT3); }, {u"WSUCP"}},
        {"SUCP.EVT4", [](P& p) { Bump(p.SUCP.EVT4); }, {u"WSUCP"}},
        {"SUCP.EVT5", [](P& p) { Bump(p.SUCP.EVT5); }, {u"WSUCP"}},
        {"SUCP.EVT6", [](P& p) { Bump(p.SUCP.EVT6); }, {u"WSUCP"}},
        {"SUCP.EVT7", [](P& p) { Bump(p.SUCP.EVT7); }, {u"WSUCP"}},
        {"SUCP.EVT8", [](P& p) { Bump(p.SUCP.EVT8); }, {u"WSUCP"}},
        {"SUCP.ROUTE", [](P& p) { Bump(p.SUCP.ROUTE); }, {u"WSUCP"}},
        {"SUCP.FNAME", [](P& p) { Bump(p.SUCP.FNAME); }, {u"WSUCP"}},
        {"SUCP.DIR", [](P& p) { Bump(p.SUCP.DIR); }, {u"WSUCP"}},
        {"SUCP.TO1", [](P& p) { Bump(p.SUCP.TO1); }, {u"WSUCP"}},
        {"SUCP.SBJ", [](P& p) { Bump(p.SUCP.SBJ); }, {u"WSUCP"}},
        {"SUCP.ATTACH", [](P& p) { Bump(p.SUCP.ATTACH); }, {u"WSUCP"}},
        {"ENCD.MAIL", [](P& p) { Bump(p.ENCD.MAIL); }, {u"WENCD"}},
        {"ENCD.FTP", [](P& p) { Bump(p.ENCD.FTP); }, {u"WENCD"}},
        {"ADJP.A1", [](P& p) { Bump(p.ADJP.A1); }, {}},
        {"ADJP.B1", [](P& p) { Bump(p.ADJP.B1); }, {}},
        {"ADJP.A2", [](P& p) { Bump(p.ADJP.A2); }, {}},
        {"ADJP.B2", [](P& p) { Bump(p.ADJP.B2); }, {}},
        {"EBSTS.MAC", [](P& p) { Bump(p.EBSTS.MAC); }, {}},
        {"recording interval", [](P& p) { Bump(p.m_nRecInterval); }, {}},
        {"recording method", [](P& p) { Bump(p.m_nRecMethod); }, {}},
        {"recording mode", [](P& p) { Bump(p.m_nRecMode); }, {}},
        {"recording monitor", [](P& p) { Bump(p.m_nRecMonitor); }, {}},
        {"Ch.2 unit", [](P& p) { p.m_byCh2Unit ^= 1; }, {}},
        {"model code", [](P& p) { p.m_cModel = u'8'; }, {}},
        {"variant code", [](P& p) { Bump(p.m_nVariant); }, {}},
        {"reception time", [](P& p) { p.m_tRecv += 5; }, {}},
    };
}

TEST(IsGroupChanged, EqualCopiesChangeNoGroup)
{
    DeviceParams recv = Filled();
    DeviceParams edit = recv;
    // The braces name the received copy first and the working copy second. The order matters,
    // because the zone comparison is not symmetric.
    for (const auto& g : kAllGroups)
        EXPECT_EQ(IsGroupChanged({recv, edit}, g), 0) << std::string(g.begin(), g.end());
}

// Each field flags exactly the groups whose W command carries it, whichever
// copy holds the other value.
TEST(IsGroupChanged, EachFieldFlagsExactlyItsGroups)
{
    const DeviceParams base = Filled();
    for (const auto& fc : AllFields()) {
        // Side 0 changes the working copy and side 1 the received one, each time starting from
        // fresh equal records.
        for (int side = 0; side < 2; ++side) {
            DeviceParams recv = base;
            DeviceParams edit = base;
            fc.change(side == 0 ? edit : recv);
            // Guards the rows with no groups: if their change had no effect, all the zeros
            // expected below would pass without testing anything. It relies on the record's
            // operator== seeing the field.
            ASSERT_FALSE(edit == recv) << fc.field << ": the mutation changed nothing";
            for (const auto& g : kAllGroups) {
                // Both directions are checked: listed groups must give 1, and the rest must stay
                // 0.
                const int expected = fc.groups.count(g) ? 1 : 0;
                EXPECT_EQ(IsGroupChanged({recv, edit}, g), expected)
                    << fc.field << " side " << side << " group " << std::string(g.begin(), g.end());
            }
        }
    }
}

TEST(IsGroupChanged, NamesOutsideTheTableGiveZero)
{
    DeviceParams recv = Filled();
    DeviceParams edit;  // differs everywhere
    // Shows that this pair does differ for a known name, so the zeros below come from the names
    // alone.
    ASSERT_EQ(IsGroupChanged({recv, edit}, u"WUINF"), 1);
    // A name must match in full and in case. WADJP gives 0 although the ADJP values of the two
    // records differ.
    for (std::u16string_view name : {u"WADJP", u"WUINF ", u"wuinf", u"RUINF", u"WUIN", u"", u"XXXXX"})
        EXPECT_EQ(IsGroupChanged({recv, edit}, name), 0) << std::string(name.begin(), name.end());
}

// Only as many characters as the received zone holds are compared. With 40 received characters, a
// working name of 80 that starts with them is unchanged; the other way round, the shorter working
// name cannot begin with the longer one and counts as changed.
TEST(IsGroupChanged, ZoneCountsAsUnchangedWhenItBeginsWithTheReceivedZone)
{
    struct Case {
        std::u16string edit, recv;
        int changed;
    };
    const std::u16string forty(40, u'a');
    std::u16string eighty = forty + std::u16string(40, u'b');
    std::u16string differsInside = eighty;
    // Index 39 is the last character within the received length of 40; a difference at index 40
    // would go unnoticed.
    differsInside[39] = u'c';
    // The rows give the working zone first, the reverse of the order IsGroupChanged takes.
    const std::vector<Case> cases = {
        {eighty, forty, 0},               // device kept a cut name
        {differsInside, forty, 1},        // differs within the received length
        {forty, eighty, 1},               // working name shorter than the received one
        {u"東京", u"", 0},                // empty received zone never flags by itself
        {u"", u"", 0},
        {u"(UTC+09:00) 大阪", u"(UTC+09:00) 大阪", 0},
        {u"(UTC+09:00) 大阪", u"(UTC+09:00) 札幌", 1},
        {u"abc", u"ABC", 1},              // case-sensitive
    };
    for (const auto& c : cases) {
        // New records agree in the other fields of the group, so the zone alone decides the
        // result.
        DeviceParams recv, edit;
        recv.DTIM.ZONE = c.recv;
        edit.DTIM.ZONE = c.edit;
        EXPECT_EQ(IsGroupChanged({recv, edit}, u"WDTIM"), c.changed);
    }
}

TEST(ResetWorkingParams, ResetsEveryFieldButTheCh2UnitAndLeavesReceivedCopy)
{
    const DeviceParams filled = Filled();
    DeviceParams recv = filled;
    DeviceParams edit = filled;
    ResetWorkingParams({recv, edit});

    // A new record is the expected result, with the Ch.2 unit carried over as the one value a
    // reset keeps.
    DeviceParams expected;
    expected.m_byCh2Unit = filled.m_byCh2Unit;
    EXPECT_TRUE(edit == expected);
    // These fixed numbers pin the defaults themselves. The comparison above would still pass if
    // the defaults of a new record changed, as both sides would move together.
    EXPECT_EQ(edit.ADJP.A1, 1000);
    EXPECT_EQ(edit.ADJP.A2, 1000);
    EXPECT_EQ(edit.ADJP.B1, 0);
    EXPECT_EQ(edit.ADJP.B2, 0);
    EXPECT_TRUE(edit.UINF.NAME.empty());
    EXPECT_EQ(edit.m_cModel, 0);
    EXPECT_EQ(edit.m_tRecv, 0);
    EXPECT_EQ(edit.m_byCh2Unit, 3);
    EXPECT_TRUE(recv == filled);
}

// Fixture for tests whose result depends on the time zone. TZ belongs to the whole process, so the
// old state is saved before each test and put back afterwards.
class DeviceClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        // Kept apart from the text, because an unset TZ and an empty one mean different things to
        // the C library.
        m_hadTz = old != nullptr;
        if (old)
            m_oldTz = old;
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library take over the restored zone; changing the environment alone does not
        // do that.
        tzset();
    }
    static void UseTz(const char* tz)
    {
        // The 1 allows an existing value to be replaced, which is needed as one test switches
        // zones several times.
        setenv("TZ", tz, 1);
        tzset();
    }
    bool m_hadTz = false;
    std::string m_oldTz;
};

TEST_F(DeviceClockTest, LocalTimePlusSecondsSinceReception)
{
    struct Case {
        const char* tz;
        const char16_t* dtime;
        int64_t utc;  // the DTIME as seconds since 1970 in that zone
    };
    // The sign in a POSIX zone counts hours west of Greenwich, so JST-9 is nine hours ahead of UTC
    // and the same clock text lies 9 * 3600 seconds earlier. The New York rows need the system's
    // zone data and check that daylight saving follows the date: noon is 16:00 UTC in July and
    // 17:00 UTC in January.
    const Case cases[] = {
        {"UTC0", u"20240102030405", 1704164645},
        {"JST-9", u"20240102030405", 1704164645 - 9 * 3600},
        // New York in summer (EDT, UTC-4) and in winter (EST, UTC-5)
        {"America/New_York", u"20240701120000", 1719849600},
        {"America/New_York", u"20240115120000", 1705338000},
        {"UTC0", u"20240229235959", 1709251199},  // leap day
    };
    for (const auto& c : cases) {
        UseTz(c.tz);
        DeviceParams p;
        p.DTIM.DTIME = c.dtime;
        // The reception time has nothing to do with the clock text; only the distance to it
        // counts. 90 seconds after reception, the first row gives 1704164645 + 90 = 1704164735.
        p.m_tRecv = 1800000000;
        EXPECT_EQ(DeviceClockAt(p, 1800000000 + 90), c.utc + 90) << c.tz;
        EXPECT_EQ(DeviceClockAt(p, 1800000000), c.utc) << c.tz;
    }
}

TEST_F(DeviceClockTest, InvalidClockTextGivesZero)
{
    UseTz("UTC0");
    // The texts have a wrong length, hold something other than an ASCII digit, or name a time that
    // does not exist. mktime alone would not do as a check, since it turns 30 February 2024 into 1
    // March. The last text has the right length of 14, but starts with a full-width digit.
    for (std::u16string_view t : {u"", u"2024010203040", u"202401020304050", u"2024-1-02030405",
                                  u"20241301000000", u"20240001000000", u"20240230000000",
                                  u"20230229000000", u"20240101240000", u"20240101006000",
                                  u"20240101000060", u"2024010100000x", u"１2024010100000"}) {
        DeviceParams p;
        p.DTIM.DTIME = t;
        // A text that cannot be read gives plain 0, not 0 plus the 100 seconds passed since
        // reception.
        p.m_tRecv = 100;
        EXPECT_EQ(DeviceClockAt(p, 200), 0) << std::string(t.begin(), t.end());
    }
}

TEST_F(DeviceClockTest, DocumentReadsTheTransportsWorkingCopy)
{
    UseTz("JST-9");
    CQuboDocData doc;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    doc.m_lanEdit.DTIM.DTIME = u"20240102030405";
    // Placed 90 seconds in the past, so the LAN clock must show its text plus 90 seconds.
    doc.m_lanEdit.m_tRecv = now - 90;
    doc.m_usbRecv.DTIM.DTIME = u"20240102030405";  // the as-received copy is not used

    // The USB working copy still has an empty clock text, which gives 0 although the received copy
    // holds a valid one.
    EXPECT_EQ(doc.GetDeviceClock(kTransportUsb), 0);
    const int64_t lan = doc.GetDeviceClock(kTransportLan);
    const int64_t expected = 1704164645 - 9 * 3600 + 90;
    // GetDeviceClock is given no time and reads the current one itself, so seconds may pass after
    // now was taken; hence a range and not one value.
    EXPECT_GE(lan, expected);
    EXPECT_LE(lan, expected + 2);  // the test's own run time
}

TEST(Document, UsbGroupChangeGoesThroughTheGlobalDocument)
{
    CQuboDocData doc;
    // Without a document the answer is 0, so callers can ask before one exists.
    g_pDocData = nullptr;
    EXPECT_EQ(IsUsbGroupChanged(u"WUINF"), 0);
    g_pDocData = &doc;
    // Only the working copy changes; the received copy keeps its defaults, and so the group
    // differs.
    doc.m_usbEdit.UINF.NAME = u"x";
    EXPECT_EQ(IsUsbGroupChanged(u"WUINF"), 1);
    // A change in the LAN copy must not show up in the answer for USB.
    doc.m_lanEdit.WEBP.INT = 5;
    EXPECT_EQ(IsUsbGroupChanged(u"WWEBP"), 0);
    // The document is local to this test, so the global pointer would dangle once the test
    // returns.
    g_pDocData = nullptr;
}

TEST(DeviceParams, NewRecordHoldsTheResetValues)
{
    DeviceParams p;
    DeviceParams recv;
    p.UINF.NAME = u"x";
    p.ADJP.A1 = 5;
    ResetWorkingParams({recv, p});
    // Comparing the whole record works because p never had its Ch.2 unit set; a reset would have
    // kept any other value.
    EXPECT_TRUE(p == DeviceParams{});
    // The codes are not a range: ':' lies between '9' and ';' in ASCII, yet is not wireless.
    EXPECT_TRUE(IsWirelessModel(u'9'));
    EXPECT_TRUE(IsWirelessModel(u';'));
    EXPECT_FALSE(IsWirelessModel(u'8'));
    EXPECT_FALSE(IsWirelessModel(u':'));
}

}  // namespace
