/*
 * Feeds hand-made replies to ParseReply and checks what reaches the two parameter records.
 * EncodeFrame builds the bytes, the command name given to the parser picks the group, and the
 * results are read from edit, the working copy, and recv, the received one. For groups that can be
 * written back, the parsed working group is copied to recv, so tests preset differing values to
 * tell a kept field from an overwritten one. The last test goes through g_pDocData instead of the
 * fixture's pair.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "FrameTestCodec.h"
#include "core/model/DeviceParams.h"
#include "core/model/Document.h"
#include "core/proto/ReplyParser.h"

using namespace rwtest;

namespace {

// Each test gets a fresh fixture, but several Parse calls in one test build on the same two
// records, so loops over cases reset what they compare.
class ParseTest : public ::testing::Test {
protected:
    // Command and frame name are separate arguments, so a test can make them disagree.
    void Parse(std::u16string_view command, const std::string& name, std::vector<Item> items)
    {
        items.insert(items.begin(), Item{"STATUS", "0-0"});
        const auto reply = EncodeFrame(name, items);
        ParseReply(static_cast<int>(reply.size()), {recv, edit}, command, reply.data());
    }
    void Parse(std::u16string_view command, std::vector<Item> items)
    {
        Parse(command, std::string(command.begin(), command.end()), std::move(items));
    }
    DeviceParams recv;
    DeviceParams edit;
};

TEST_F(ParseTest, AbsentOrEmptyKeyKeepsTheWorkingValueAndCopiesIt)
{
    edit.NETP.DNS2 = u"1.1.1.1";
    edit.NETP.GW = u"10.0.0.1";
    edit.NETP.DHCP = 1;
    recv.NETP.DNS2 = u"old";
    Parse(u"RNETP", {{"IP", "192.168.0.5"}, {"DNS2", ""}, {"DHCP", ""}});
    EXPECT_EQ(edit.NETP.IP, u"192.168.0.5");
    EXPECT_EQ(edit.NETP.DNS2, u"1.1.1.1");  // empty value counts as absent
    EXPECT_EQ(edit.NETP.DHCP, 1);
    EXPECT_EQ(edit.NETP.GW, u"10.0.0.1");   // absent
    EXPECT_TRUE(recv.NETP == edit.NETP);
    EXPECT_EQ(IsGroupChanged({recv, edit}, u"WNETP"), 0);
}

TEST_F(ParseTest, SerialGivesModelAndVariant)
{
    // In these rows the model is '8' plus half the fourth hex digit (50720000: 2 gives '9';
    // 30760000: 6 gives ';'), and the variant is the first digit, except that E becomes 5 while f
    // stays 15.
    struct Case {
        const char* ser;
        uint32_t value;
        char16_t model;
        int variant;
    };
    const Case cases[] = {
        {"50720000", 0x50720000u, u'9', 5},   // Qubo-B1
        {"E0700000", 0xE0700000u, u'8', 5},   // top bits 14 stored as 5
        {"30760000", 0x30760000u, u';', 3},
        {"f0740001", 0xF0740001u, u':', 15},
    };
    for (const auto& c : cases) {
        edit = recv = DeviceParams{};
        Parse(u"RUINF", {{"NAME", Bytes(u"ロガー")}, {"SER", c.ser}});
        EXPECT_EQ(edit.UINF.SER, c.value) << c.ser;
        EXPECT_EQ(recv.UINF.SER, c.value) << c.ser;
        EXPECT_EQ(edit.m_cModel, c.model) << c.ser;
        EXPECT_EQ(edit.m_nVariant, c.variant) << c.ser;
        EXPECT_EQ(recv.m_cModel, 0);  // working copy only
        EXPECT_EQ(edit.UINF.NAME, u"ロガー");
    }
}

TEST_F(ParseTest, SerialWithoutHexDigitsStaysUnchanged)
{
    // No digit can be read from "zz", so the preset serial stays and the model is still worked out
    // from it: m_cModel starts at 0 and ends as '9'.
    edit.UINF.SER = 0x50720000u;
    Parse(u"RUINF", {{"SER", "zz"}});
    EXPECT_EQ(edit.UINF.SER, 0x50720000u);
    EXPECT_EQ(edit.m_cModel, u'9');
    EXPECT_EQ(recv.UINF.SER, 0x50720000u);
}

TEST_F(ParseTest, ClockReply)
{
    struct Case {
        const char* sync;  // nullptr: absent
        int before, after;
    };
    // A value that is present turns into 0 or 1, so "2" and "7" both give 1; an absent or empty
    // one leaves the 1 set before.
    const Case cases[] = {{"2", 0, 1}, {"0", 1, 0}, {"7", 0, 1}, {nullptr, 1, 1}, {"", 1, 1}};
    for (const auto& c : cases) {
        edit = recv = DeviceParams{};
        edit.DTIM.SYNC = c.before;
        edit.m_tRecv = 5;
        std::vector<Item> items = {{"DTIME", "20240102030405"}};
        if (c.sync)
            items.push_back({"SYNC", c.sync});
        // Taken before the parse, this is the lower bound: m_tRecv is the host's clock at
        // reception, not the 2024 time in DTIME.
        const int64_t t0 = std::time(nullptr);
        Parse(u"RDTIM", items);
        EXPECT_EQ(edit.DTIM.SYNC, c.after) << (c.sync ? c.sync : "absent");
        EXPECT_EQ(recv.DTIM.SYNC, c.after);
        EXPECT_GE(edit.m_tRecv, t0);
        EXPECT_LE(edit.m_tRecv, std::time(nullptr));
    }
    // The reception time is set even without DTIME.
    edit.m_tRecv = 5;
    Parse(u"RDTIM", {});
    EXPECT_GT(edit.m_tRecv, 5);
}

TEST_F(ParseTest, ClockFormatTemplateBecomesItsIndex)
{
    struct Case {
        const char* form;  // nullptr: absent
        int index;
    };
    const Case cases[] = {
        {"*d-*M-*Y *H:*i:*s", 5}, {"*Y-*M-*d *H:*i:*s", 1}, {"*y-*m-*d *H:*i:*s", 0},
        {"*Y-*m-*d *H:*i:*s", 0}, {"garbage", 0},           {nullptr, 0},
    };
    for (const auto& c : cases) {
        // Preset to 3, an index no row expects, so an absent FORM is seen to fall back to 0
        // instead of keeping its value.
        edit.DTIM.FORM = 3;
        std::vector<Item> items;
        if (c.form)
            items.push_back({"FORM", c.form});
        Parse(u"RDTIM", items);
        EXPECT_EQ(edit.DTIM.FORM, c.index) << (c.form ? c.form : "absent");
        EXPECT_EQ(recv.DTIM.FORM, c.index);
    }
}

TEST_F(ParseTest, EncodingsFollowTheVariant)
{
    // In these rows variant 5 takes MAIL as 0 or 1 and FTP up to 2 ("7" gives 2); variant 4
    // reduces both to 0 or 1; variant 3 sets both to 0 whatever arrives; variants 2 and 0 leave
    // the preset 7 and 8. The RENCD replies here carry no serial, so the variant must be set
    // beforehand.
    struct Case {
        int variant;
        const char* mail;  // nullptr: absent
        const char* ftp;
        int mailAfter, ftpAfter;
    };
    // Before each parse MAIL = 7, FTP = 8, so "unchanged" shows.
    const Case cases[] = {
        {5, "1", "7", 1, 2}, {5, "0", "1", 0, 1}, {5, "3", "0", 1, 0}, {5, nullptr, nullptr, 7, 8},
        {4, "1", "7", 1, 1}, {4, "0", "0", 0, 0}, {4, nullptr, "2", 7, 1},
        {3, "1", "7", 0, 0}, {3, nullptr, nullptr, 0, 0},
        {2, "1", "7", 7, 8}, {0, "1", "2", 7, 8},
    };
    for (const auto& c : cases) {
        edit = recv = DeviceParams{};
        edit.m_nVariant = c.variant;
        edit.ENCD = {7, 8};
        std::vector<Item> items;
        if (c.mail)
            items.push_back({"MAIL", c.mail});
        if (c.ftp)
            items.push_back({"FTP", c.ftp});
        Parse(u"RENCD", items);
        EXPECT_EQ(edit.ENCD.MAIL, c.mailAfter) << "variant " << c.variant;
        EXPECT_EQ(edit.ENCD.FTP, c.ftpAfter) << "variant " << c.variant;
        EXPECT_TRUE(recv.ENCD == edit.ENCD);
    }
}

TEST_F(ParseTest, FileNamePatternsBecomeDisplayTexts)
{
    // Seeded so that the missing FNAME shows as cleared. The extension is dropped and each
    // template becomes its bracketed text: *B is <name>, *Y*m*d-*H*i*s is <time>, *S is <serial>.
    edit.CURP.FNAME = u"<name>";
    Parse(u"RCURP", {{"ATTACH", "*B_*Y*m*d-*H*i*s.csv"}, {"INT", "15"}});
    EXPECT_EQ(edit.CURP.ATTACH, u"<name>_<time>");
    EXPECT_EQ(edit.CURP.FNAME, u"");  // absent FNAME is cleared, not kept
    EXPECT_EQ(edit.CURP.INT, 15);
    EXPECT_TRUE(recv.CURP == edit.CURP);

    Parse(u"RSUCP", {{"FNAME", "*Y*m*d-*H*i*s_*B_*S.trz"}, {"ATTACH", "*B"}, {"EVT3", "10#130"}});
    EXPECT_EQ(edit.SUCP.FNAME, u"<time>_<name>_<serial>");
    EXPECT_EQ(edit.SUCP.ATTACH, u"");  // a template without its point matches nothing
    EXPECT_EQ(edit.SUCP.EVT3, u"10#130");
    EXPECT_TRUE(recv.SUCP == edit.SUCP);
}

TEST_F(ParseTest, AdjustmentAndMacStayInTheWorkingCopy)
{
    Parse(u"RADJP", {{"A1", "1100"}, {"B1", "-250"}, {"A2", "900"}, {"B2", "40"}});
    EXPECT_EQ(edit.ADJP.A1, 1100);
    EXPECT_EQ(edit.ADJP.B1, -250);
    EXPECT_EQ(edit.ADJP.A2, 900);
    EXPECT_EQ(edit.ADJP.B2, 40);
    EXPECT_TRUE(recv.ADJP == DeviceParams{}.ADJP);

    Parse(u"EBSTS", {{"IP", "192.168.0.9"}, {"MAC", "00:11:22:33:44:55"}, {"STATE", "3"}});
    EXPECT_EQ(edit.EBSTS.MAC, u"00:11:22:33:44:55");
    EXPECT_EQ(recv.EBSTS.MAC, u"");
    EXPECT_EQ(edit.NETP.IP, u"");  // EBSTS's IP is not NETP.IP
}

TEST_F(ParseTest, CommandNameSelectsTheKeys)
{
    const DeviceParams before = edit;
    // Only exact, case-sensitive names parse; the reply's own name is not looked at.
    for (std::u16string_view name : {u"ruinf", u"RUINF ", u"WUINF", u"RUIN", u""}) {
        Parse(name, "RUINF", {{"NAME", "x"}, {"SER", "50720000"}});
        EXPECT_TRUE(edit == before);
        EXPECT_TRUE(recv == DeviceParams{});
    }
    Parse(u"RUINF", "ZZZZZ", {{"NAME", "x"}});
    EXPECT_EQ(edit.UINF.NAME, u"x");
}

TEST_F(ParseTest, SharedKeysGoToTheCommandsOwnGroup)
{
    Parse(u"RWEBP", {{"TITLE", "t"}, {"DESC", "d"}, {"INT", "30"}});
    Parse(u"RBLOC", {{"POW", "1"}, {"INT", "1"}});
    EXPECT_EQ(edit.WEBP.INT, 30);
    EXPECT_EQ(edit.BLOC.INT, 1);
    EXPECT_EQ(edit.WEBP.DESC, u"d");
    EXPECT_EQ(edit.UINF.DESC, u"");
    EXPECT_EQ(edit.CURP.INT, 0);
    // Read as hex, "123" would be 291, so a result of 123 shows that this SER is not parsed like
    // the one in RUINF.
    Parse(u"RGRPP", {{"NAME", "g"}, {"NUM", "2"}, {"SER", "123"}});
    EXPECT_EQ(edit.GRPP.SER, 123);  // decimal here
    EXPECT_EQ(edit.UINF.SER, 0u);
    EXPECT_EQ(edit.UINF.NAME, u"");
}

// Keys match items whose name begins with them; the first such item wins.
TEST_F(ParseTest, KeyMatchesAnItemThatBeginsWithIt)
{
    // With DESCF in front, the search for DESC stops at it and does not reach "real"; the order of
    // the items decides the result.
    Parse(u"RUINF", {{"DESCF", Bytes(u"送信者")}, {"DESC", "real"}});
    EXPECT_EQ(edit.UINF.DESC, u"送信者");
    Parse(u"RNSRV", {{"DESCF", "sender"}, {"FROM", "a@b"}, {"SMTPPTX", "25"}});
    EXPECT_EQ(edit.NSRV.DESCF, u"sender");
    EXPECT_EQ(edit.NSRV.SMTPPT, 25);
}

TEST_F(ParseTest, NumbersReadAsTheDecimalReaderDoes)
{
    Parse(u"RWARP", {{"HI1", "  1250"}, {"LO1", "-40"}, {"TM1", "60s"}, {"TM2", "abc"}, {"CHEN", "+3"}});
    EXPECT_EQ(edit.WARP.HI1, 1250);
    EXPECT_EQ(edit.WARP.LO1, -40);
    EXPECT_EQ(edit.WARP.TM1, 60);
    EXPECT_EQ(edit.WARP.TM2, 0);  // no digits reads as 0
    EXPECT_EQ(edit.WARP.CHEN, 3);
}

// The clock reads pass their whole zero-filled buffer as the length.
TEST_F(ParseTest, ZeroFilledBufferBehindTheReplyHoldsNoItem)
{
    auto reply = EncodeFrame("RDTIM", {{"STATUS", "0-0"}, {"ZONE", "Tokyo"}, {"DIFF", "+0900"}});
    std::vector<unsigned char> buffer(512, 0);
    std::copy(reply.begin(), reply.end(), buffer.begin());
    // Preset because the reply has no DST: a false match in the zero tail would change it, and the
    // kept text must also be copied to recv.
    edit.DTIM.DST = u"keep";
    ParseReply(512, {recv, edit}, u"RDTIM", buffer.data());
    EXPECT_EQ(edit.DTIM.ZONE, u"Tokyo");
    EXPECT_EQ(edit.DTIM.DIFF, u"+0900");
    EXPECT_EQ(edit.DTIM.DST, u"keep");
    EXPECT_EQ(recv.DTIM.DST, u"keep");
}

TEST_F(ParseTest, NoBytesChangesOnlyWhatIsSetInAnyCase)
{
    edit.NETP.IP = u"1.2.3.4";
    // The length claims 100 bytes but the pointer is null; the parse must read nothing and still
    // copy the kept address to recv.
    ParseReply(100, {recv, edit}, u"RNETP", nullptr);
    EXPECT_EQ(edit.NETP.IP, u"1.2.3.4");
    EXPECT_EQ(recv.NETP.IP, u"1.2.3.4");
    edit.CURP.ATTACH = u"<name>";
    ParseReply(0, {recv, edit}, u"RCURP", nullptr);
    EXPECT_EQ(edit.CURP.ATTACH, u"");
}

TEST(ParseUsbReply, FillsTheUsbPairOfTheDocument)
{
    CQuboDocData doc;
    const auto reply = EncodeFrame("RWEBP", {{"STATUS", "0-0"}, {"INT", "45"}});
    g_pDocData = nullptr;
    ParseUsbReply(u"RWEBP", reply.data(), static_cast<int>(reply.size()));  // no document: nothing
    g_pDocData = &doc;
    ParseUsbReply(u"RWEBP", reply.data(), static_cast<int>(reply.size()));
    // doc is local to this test, so the global pointer must not outlive it.
    g_pDocData = nullptr;
    EXPECT_EQ(doc.m_usbEdit.WEBP.INT, 45);
    EXPECT_EQ(doc.m_usbRecv.WEBP.INT, 45);
    EXPECT_EQ(doc.m_lanEdit.WEBP.INT, 0);
}

}  // namespace
