// Every group: W command from a working copy -> decoded by the test's own
// decoder -> answered as an R reply -> parsed -> equal to the working copy.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FrameTestCodec.h"
#include "core/model/DeviceParams.h"
#include "core/proto/ReplyParser.h"
#include "core/proto/WriteBuilder.h"

using namespace rwtest;

namespace {

// A working copy whose every sent field differs from a new record. The
// read-only fields that a W command does not carry (FWV, SER, DTIME ...) are
// set too: the test's R replies add them.
DeviceParams Source()
{
    DeviceParams p;
    p.UINF = {u"温度ロガー1号", u"冷凍庫 A-1", u"庫内", u"外気", u"1.02", u"2.10", u"3.0", 0x50720ABCu};
    p.m_cModel = u'9';
    p.m_nVariant = 5;
    p.NETP = {u"pass/ワード", 0, u"192.168.1.20", u"255.255.255.0", u"192.168.1.1", u"8.8.8.8", u"8.8.4.4"};
    p.WEBP = {u"ウェブ表示", u"ウェブ表示", 30};
    p.BLOC = {1, 0, 1, 1};
    p.DISP = {1, 3};
    p.GRPP = {u"グループ", 4, 123456};
    auto& n = p.NSRV;
    n.SOCPT = 62500;
    n.HTTPPT = 8080;
    n.SNTP1 = u"ntp.nict.jp";
    n.SMTPSV = u"smtp.example.jp";
    n.SMTPPT = 587;
    n.DESCF = u"ロガー送信者";
    n.FROM = u"logger@example.jp";
    n.AUTHEN = 1;
    n.AUTHID = u"smtpuser";
    n.AUTHPW = u"smtp-secret";
    n.BEFORE = 1;
    n.POPSV = u"pop.example.jp";
    n.POPID = u"popuser";
    n.POPPW = u"pop-secret";
    n.FTPSV = u"ftp.example.jp";
    n.FTPID = u"ftpuser";
    n.FTPPW = u"ftp-secret";
    n.FTPPT = 2121;
    n.PASV = 1;
    p.WLAN = {11, u"無線SSID", 4, u"wepkey123", u"psk-key-値"};
    p.DTIM = {u"20240315123456", u"(UTC+09:00) 大阪、札幌、東京", u"1,0,3,2,2,0,11,1,2,0,60", 5,
              u"+0900", 1, u"-540"};
    p.CURP = {1, 10, 1, u"<name>_<serial>_<time>", u"/data/現在値", u"to@example.jp", u"現在値", 1,
              u"<time>_<name>", u"*B_*S_*Y*m*d-*H*i*s.xml", u"*Y*m*d-*H*i*s_*B.xml"};
    p.WARP = {1, 2, 0x13, 1250, 950, 1600, 400, 60, 120, u"a1@example.jp", u"a2@example.jp",
              u"a3@example.jp", u"a4@example.jp", u"警報", u"本文です"};
    p.SUCP = {1, u"100830", u"10#130", u"172359", u"000000", u"110905", u"10#200", u"120000", u"130015",
              1, u"<serial>_<time>", u"/data/記録", u"rec@example.jp", u"記録データ", u"<time>_<serial>",
              u"*S_*Y*m*d-*H*i*s.trz", u"*Y*m*d-*H*i*s_*S.trz"};
    p.ENCD = {1, 2};
    return p;
}

const std::vector<std::u16string> kGroups = {
    u"WUINF", u"WNSRV", u"WNETP", u"WWLAN", u"WDTIM", u"WENCD", u"WCURP",
    u"WWARP", u"WSUCP", u"WGRPP", u"WWEBP", u"WBLOC", u"WDISP",
};

// The build order of every W command.
const std::map<std::u16string, std::vector<std::string>> kWriteOrder = {
    {u"WUINF", {"NAME", "DESC", "CH1", "CH2"}},
    {u"WNSRV", {"FTPSV", "FTPID", "FTPPW", "FTPPT", "PASV", "SMTPSV", "SMTPPT", "AUTHEN", "AUTHID",
                "AUTHPW", "BEFORE", "POPSV", "POPID", "POPPW", "FROM", "DESCF", "SNTP1", "SOCPT",
                "HTTPPT"}},
    {u"WNETP", {"IP", "MASK", "GW", "DNS1", "DNS2", "DHCP", "PW"}},
    {u"WWLAN", {"CH", "SSID", "SEC", "WEP", "PSK"}},
    {u"WDTIM", {"DST", "FORM", "DIFF", "ZONE", "SYNC"}},
    {u"WENCD", {"MAIL", "FTP"}},
    {u"WCURP", {"ENABLE", "ROUTE", "INT", "SBJ", "TO1", "ATTACH", "DIR", "FNAME", "BIND"}},
    {u"WWARP", {"ENABLE", "ROUTE", "SBJ", "BODY", "TO1", "TO2", "TO3", "TO4", "CHEN", "HI1", "LO1",
                "TM1", "HI2", "LO2", "TM2"}},
    {u"WSUCP", {"ENABLE", "ROUTE", "EVT1", "EVT2", "EVT3", "EVT4", "EVT5", "EVT6", "EVT7", "EVT8",
                "SBJ", "TO1", "ATTACH", "DIR", "FNAME"}},
    {u"WGRPP", {"NAME", "NUM", "SER"}},
    {u"WWEBP", {"TITLE", "DESC", "INT"}},
    {u"WBLOC", {"POW", "REC", "INT", "DISP"}},
    {u"WDISP", {"TEMP", "MODE"}},
};

std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// The device's answer to the R command of a group it has just been written:
// STATUS first, the written items, and the read-only items of the group.
std::vector<unsigned char> ReplyFor(const Frame& w, const DeviceParams& src)
{
    std::vector<Item> items = {{"STATUS", "0-0"}};
    items.insert(items.end(), w.items.begin(), w.items.end());
    if (w.name == "WUINF") {
        items.push_back({"FWV", Bytes(src.UINF.FWV)});
        items.push_back({"NETV", Bytes(src.UINF.NETV)});
        items.push_back({"LOG", Bytes(src.UINF.LOG)});
        items.push_back({"SER", "50720abc"});
    } else if (w.name == "WDTIM") {
        items.push_back({"DTIME", Bytes(src.DTIM.DTIME)});
        items.push_back({"BIAS", Bytes(src.DTIM.BIAS)});
    }
    return EncodeFrame("R" + w.name.substr(1), items);
}

TEST(RoundTrip, EveryGroupComesBackAsItWasWritten)
{
    DeviceParams src = Source();
    DeviceParams srcRecv;  // a new record: every group counts as changed
    DeviceParams recv, edit;

    for (const auto& g : kGroups) {
        SCOPED_TRACE(Narrow(g));
        unsigned char buf[1024];
        const int n = BuildWriteCommand({srcRecv, src}, g, buf, sizeof buf);
        ASSERT_GT(n, 0);
        const auto frame = DecodeFrame(buf, n);
        ASSERT_TRUE(frame.has_value()) << "not a well-formed frame";
        EXPECT_EQ(frame->name, Narrow(g));
        EXPECT_EQ(Keys(*frame), kWriteOrder.at(g));

        const auto reply = ReplyFor(*frame, src);
        ParseReply(static_cast<int>(reply.size()), {recv, edit}, u"R" + g.substr(1), reply.data());
        EXPECT_EQ(IsGroupChanged({recv, edit}, g), 0);
    }

    DeviceParams expected = src;
    expected.m_tRecv = edit.m_tRecv;
    EXPECT_TRUE(edit == expected);
    EXPECT_TRUE(edit.UINF == src.UINF);
    EXPECT_TRUE(edit.NSRV == src.NSRV);
    EXPECT_TRUE(edit.DTIM == src.DTIM);
    EXPECT_TRUE(edit.CURP == src.CURP);
    EXPECT_TRUE(edit.SUCP == src.SUCP);
    EXPECT_NE(edit.m_tRecv, 0);
    EXPECT_EQ(edit.m_cModel, u'9');
    EXPECT_EQ(edit.m_nVariant, 5);

    // Both copies agree on every group; nothing counts as changed.
    for (const auto& g : kGroups)
        EXPECT_EQ(IsGroupChanged({recv, edit}, g), 0) << Narrow(g);
    EXPECT_TRUE(recv.UINF == edit.UINF);
    EXPECT_TRUE(recv.WARP == edit.WARP);
}

// Values as the builder converts them for the device.
TEST(RoundTrip, ConvertedValuesOnTheWire)
{
    DeviceParams recv;
    DeviceParams src = Source();
    unsigned char buf[1024];

    int n = BuildWriteCommand({recv, src}, u"WDTIM", buf, sizeof buf);
    auto f = DecodeFrame(buf, n);
    ASSERT_TRUE(f);
    EXPECT_EQ(Value(*f, "FORM"), "*d-*M-*Y *H:*i:*s");
    EXPECT_EQ(Value(*f, "SYNC"), "2");
    EXPECT_EQ(Value(*f, "ZONE"), Bytes(u"(UTC+09:00) 大阪、札幌、東京"));

    n = BuildWriteCommand({recv, src}, u"WCURP", buf, sizeof buf);
    f = DecodeFrame(buf, n);
    ASSERT_TRUE(f);
    EXPECT_EQ(Value(*f, "FNAME"), "*B_*S_*Y*m*d-*H*i*s.xml");
    EXPECT_EQ(Value(*f, "ATTACH"), "*Y*m*d-*H*i*s_*B.xml");
    EXPECT_EQ(Value(*f, "INT"), "10");

    n = BuildWriteCommand({recv, src}, u"WSUCP", buf, sizeof buf);
    f = DecodeFrame(buf, n);
    ASSERT_TRUE(f);
    EXPECT_EQ(Value(*f, "FNAME"), "*S_*Y*m*d-*H*i*s.trz");
    EXPECT_EQ(Value(*f, "ATTACH"), "*Y*m*d-*H*i*s_*S.trz");
    EXPECT_EQ(Value(*f, "EVT2"), "10#130");

    n = BuildWriteCommand({recv, src}, u"WWARP", buf, sizeof buf);
    f = DecodeFrame(buf, n);
    ASSERT_TRUE(f);
    EXPECT_EQ(Value(*f, "CHEN"), "19");
    EXPECT_EQ(Value(*f, "BODY"), Bytes(u"本文です"));
}

// A device that keeps only the first 64 bytes of a long zone name: after the
// read-back the zone does not look changed, and no half character arrives.
TEST(RoundTrip, LongZoneCutOnACharacterBoundaryIsNotAChangeAfterReadBack)
{
    DeviceParams srcRecv;
    DeviceParams src;
    // 63 ASCII bytes, then double-byte characters: byte 64 is the first half of one.
    src.DTIM.ZONE = std::u16string(63, u'Z') + u"東京大阪";
    src.DTIM.DIFF = u"+0900";  // a zone alone against an empty one is no change
    unsigned char buf[1024];
    const int n = BuildWriteCommand({srcRecv, src}, u"WDTIM", buf, sizeof buf);
    const auto f = DecodeFrame(buf, n);
    ASSERT_TRUE(f);
    const auto zone = Value(*f, "ZONE");
    ASSERT_TRUE(zone);
    EXPECT_EQ(*zone, std::string(63, 'Z'));

    auto reply = EncodeFrame("RDTIM", {{"STATUS", "0-0"}, {"ZONE", *zone}});
    DeviceParams recv, edit;
    ParseReply(static_cast<int>(reply.size()), {recv, edit}, u"RDTIM", reply.data());
    EXPECT_EQ(recv.DTIM.ZONE, std::u16string(63, u'Z'));
    EXPECT_EQ(edit.DTIM.ZONE, std::u16string(63, u'Z'));
    // The working copy still holds the whole name: the prefix rule makes it equal.
    edit.DTIM.ZONE = src.DTIM.ZONE;
    EXPECT_EQ(IsGroupChanged({recv, edit}, u"WDTIM"), 0);
}

}  // namespace
