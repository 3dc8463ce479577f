/*
 * Checks the bytes BuildWriteCommand produces from a received and a working record. A test changes
 * fields of edit against recv, builds a group by name and reads the frame back with DecodeFrame,
 * Keys and Value. The return value has three outcomes that the tests tell apart: a positive size
 * when a frame was written, 0 when there is nothing to send, and a negative number when the frame
 * does not fit. The last test takes the records from g_pDocData, which holds separate USB and LAN
 * pairs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FrameTestCodec.h"
#include "core/model/DeviceParams.h"
#include "core/model/Document.h"
#include "core/proto/ComData.h"
#include "core/proto/WriteBuilder.h"

using namespace rwtest;

namespace {

class BuildTest : public ::testing::Test {
protected:
    // Builds and decodes; fails the test when the result is no frame.
    Frame Build(std::u16string_view name)
    {
        const int n = BuildWriteCommand({recv, edit}, name, buf, sizeof buf);
        EXPECT_GT(n, 0);
        // EXPECT lets the function go on after a failure, since ASSERT cannot be used where a
        // value is returned; a result of 0 or less is therefore passed on as length 0, which
        // DecodeFrame refuses without reading buf.
        auto f = DecodeFrame(buf, n > 0 ? n : 0);
        EXPECT_TRUE(f.has_value());
        return f.value_or(Frame{});
    }
    DeviceParams recv;
    DeviceParams edit;
    unsigned char buf[1024];
};

TEST_F(BuildTest, UnchangedGroupBuildsNothingAndLeavesTheBuffer)
{
    // FWV differs but is not sent, and "Tokyo" is a prefix of the working zone, so neither counts
    // as a change; the 0xAA fill shows that a return of 0 writes no byte.
    edit.UINF.NAME = recv.UINF.NAME = u"same";
    edit.UINF.FWV = u"not a write field";
    edit.DTIM.ZONE = u"Tokyo Standard Time";
    recv.DTIM.ZONE = u"Tokyo";  // the device kept a prefix
    std::memset(buf, 0xAA, sizeof buf);
    for (std::u16string_view g : {u"WUINF", u"WDTIM", u"WNSRV", u"WDISP"})
        EXPECT_EQ(BuildWriteCommand({recv, edit}, g, buf, sizeof buf), 0);
    for (unsigned char c : buf)
        ASSERT_EQ(c, 0xAA);
}

TEST_F(BuildTest, NamesOfNoGroupBuildNothing)
{
    edit = DeviceParams{};
    // Real differences, so that the 0 comes from the name and not from equal records.
    edit.ADJP.A1 = 5;
    edit.UINF.NAME = u"changed";
    std::memset(buf, 0xAA, sizeof buf);
    for (std::u16string_view g : {u"WADJP", u"wuinf", u"WUINF ", u"RUINF", u""})
        EXPECT_EQ(BuildWriteCommand({recv, edit}, g, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], 0xAA);
}

TEST_F(BuildTest, EncodingFrameBytes)
{
    edit.ENCD = {1, 2};
    const int n = BuildWriteCommand({recv, edit}, u"WENCD", buf, sizeof buf);
    // The body is 21 bytes, 14 up to the end of MAIL and 7 for FTP; its sum is 1175 (0x0497), so
    // the frame is 27 bytes and ends in 97 04.
    const std::string body = std::string("WENCD:MAIL=") + '\x01' + '\0' + "1" + "FTP=" + '\x01' + '\0' + "2";
    unsigned sum = 0;
    for (unsigned char c : body)
        sum += c;
    std::string expected = std::string("Q7") + static_cast<char>(body.size()) + '\0' + body +
                           static_cast<char>(sum & 0xFF) + static_cast<char>(sum >> 8);
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n)), expected);
}

TEST_F(BuildTest, ClockGroupConversions)
{
    struct Case {
        int form, sync;
        const char* formOut;
        const char* syncOut;
    };
    // The indexes 7 and -1 send the template of index 0, and SYNC 1 and 5 both go out as "2".
    const Case cases[] = {
        {7, 1, "*Y-*m-*d *H:*i:*s", "2"}, {3, 0, "*M-*d-*Y *H:*i:*s", "0"},
        {-1, 5, "*Y-*m-*d *H:*i:*s", "2"}, {0, 1, "*Y-*m-*d *H:*i:*s", "2"},
    };
    for (const auto& c : cases) {
        recv = DeviceParams{};
        recv.DTIM.DIFF = u"old";
        edit.DTIM.FORM = c.form;
        edit.DTIM.SYNC = c.sync;
        const Frame f = Build(u"WDTIM");
        EXPECT_EQ(Value(f, "FORM"), c.formOut) << c.form;
        EXPECT_EQ(Value(f, "SYNC"), c.syncOut) << c.sync;
    }
}

TEST_F(BuildTest, ClockGroupCarriesNoClockAndTheSntpServerMakesItChanged)
{
    edit.DTIM.DTIME = u"20240102030405";
    edit.DTIM.BIAS = u"-540";
    EXPECT_EQ(BuildWriteCommand({recv, edit}, u"WDTIM", buf, sizeof buf), 0);
    // The server is a WNSRV field, yet it also makes WDTIM count as changed, while its key stays
    // out of the WDTIM frame.
    edit.NSRV.SNTP1 = u"ntp.example.jp";
    const Frame f = Build(u"WDTIM");
    EXPECT_EQ(Keys(f), (std::vector<std::string>{"DST", "FORM", "DIFF", "ZONE", "SYNC"}));
    EXPECT_GT(BuildWriteCommand({recv, edit}, u"WNSRV", buf, sizeof buf), 0);
}

TEST_F(BuildTest, ZoneIsCutToSixtyFourBytesOnACharacterBoundary)
{
    struct Case {
        std::u16string zone;
        std::string sent;
    };
    // In the katakana row 62 x's and ｱ make 63 bytes; 東 needs two more, which would be 65, so it
    // is dropped whole.
    const Case cases[] = {
        {std::u16string(70, u'x'), std::string(64, 'x')},
        {std::u16string(64, u'x'), std::string(64, 'x')},
        // byte 64 would be the first half of 東
        {std::u16string(63, u'x') + u"東京", std::string(63, 'x')},
        // 32 double-byte characters fit exactly
        {std::u16string(33, u'東'), Bytes(std::u16string(32, u'東'))},
        // half-width katakana is one byte in CP932
        {std::u16string(62, u'x') + u"ｱ東", std::string(62, 'x') + Bytes(u"ｱ")},
        {u"(UTC+09:00) 大阪、札幌、東京", Bytes(u"(UTC+09:00) 大阪、札幌、東京")},
    };
    for (const auto& c : cases) {
        recv = DeviceParams{};
        recv.DTIM.DIFF = u"old";  // a zone alone against an empty one is no change
        edit.DTIM.ZONE = c.zone;
        const Frame f = Build(u"WDTIM");
        const auto zone = Value(f, "ZONE");
        ASSERT_TRUE(zone);
        EXPECT_EQ(*zone, c.sent);
        EXPECT_LE(zone->size(), 64u);
        EXPECT_EQ(Bytes(Text(*zone)), *zone) << "a half character was sent";
    }
}

TEST_F(BuildTest, FileNamePatternsGetTheirExtension)
{
    struct Case {
        std::u16string_view group;
        std::u16string text;
        std::string sent;
    };
    const Case cases[] = {
        {u"WCURP", u"", "*B.xml"},
        {u"WCURP", u"<name>", "*B.xml"},
        {u"WCURP", u"unknown text", "*B.xml"},
        {u"WCURP", u"<time>_<serial>", "*Y*m*d-*H*i*s_*S.xml"},
        {u"WSUCP", u"<serial>_<time>", "*S_*Y*m*d-*H*i*s.trz"},
        {u"WSUCP", u"", "*B.trz"},
    };
    for (const auto& c : cases) {
        recv = edit = DeviceParams{};
        edit.CURP.ATTACH = edit.SUCP.ATTACH = c.text;
        // ENABLE makes both groups differ from recv even for an empty text; FNAME stays empty and
        // so gets the *B default.
        edit.CURP.ENABLE = edit.SUCP.ENABLE = 1;
        const Frame f = Build(c.group);
        EXPECT_EQ(Value(f, "ATTACH"), c.sent);
        EXPECT_EQ(Value(f, "FNAME"), c.group == u"WCURP" ? "*B.xml" : "*B.trz");
    }
}

TEST_F(BuildTest, PasswordOnlyChangeSendsTheNetworkGroupWithPwLast)
{
    // The records are equal but for PW: the whole group is still sent, with the empty DNS1 present
    // as an empty value and not left out.
    recv.NETP = edit.NETP = {u"old", 1, u"10.0.0.2", u"255.0.0.0", u"10.0.0.1", u"", u""};
    edit.NETP.PW = u"新しいpw";
    const Frame f = Build(u"WNETP");
    ASSERT_FALSE(f.items.empty());
    EXPECT_EQ(f.items.back().key, "PW");
    EXPECT_EQ(f.items.back().value, Bytes(u"新しいpw"));
    EXPECT_EQ(Value(f, "DHCP"), "1");
    EXPECT_EQ(Value(f, "DNS1"), "");
}

TEST_F(BuildTest, NumbersAreDecimalText)
{
    edit.WARP.LO1 = -5;
    edit.WARP.HI1 = 2147483647;
    edit.WARP.TM1 = -2147483647 - 1;
    const Frame f = Build(u"WWARP");
    EXPECT_EQ(Value(f, "LO1"), "-5");
    EXPECT_EQ(Value(f, "HI1"), "2147483647");
    EXPECT_EQ(Value(f, "TM1"), "-2147483648");
    EXPECT_EQ(Value(f, "ENABLE"), "0");
}

TEST_F(BuildTest, FrameThatDoesNotFitIsRefused)
{
    edit.WARP.BODY = std::u16string(600, u'本');  // 1200 bytes
    EXPECT_EQ(BuildWriteCommand({recv, edit}, u"WWARP", buf, sizeof buf), COMDATA_ERR_TOO_LONG);

    edit = DeviceParams{};
    edit.DISP = {1, 3};
    // "Q7" L "WDISP:" "TEMP=" 2 "1" "MODE=" 2 "3" checksum
    const int size = 4 + 6 + 8 + 8 + 2;
    // 28 bytes fit exactly; with 27 the builder must report an error, not a shortened frame.
    EXPECT_EQ(BuildWriteCommand({recv, edit}, u"WDISP", buf, size), size);
    EXPECT_LT(BuildWriteCommand({recv, edit}, u"WDISP", buf, size - 1), 0);
}

TEST(WriteBuilderDocument, UsbAndLanBuildFromTheirOwnPair)
{
    CQuboDocData doc;
    unsigned char buf[1024];
    g_pDocData = nullptr;
    EXPECT_EQ(BuildUsbWriteCommand(u"WDISP", buf, sizeof buf), 0);
    g_pDocData = &doc;
    // Each pair gets one changed group, a different one, so a build from the wrong pair would
    // return 0 where a frame is expected, or the reverse.
    doc.m_usbEdit.DISP.MODE = 3;
    doc.m_lanEdit.BLOC.POW = 1;
    EXPECT_GT(BuildUsbWriteCommand(u"WDISP", buf, sizeof buf), 0);
    EXPECT_EQ(BuildUsbWriteCommand(u"WBLOC", buf, sizeof buf), 0);
    EXPECT_EQ(BuildLanWriteCommand(u"WDISP", buf, sizeof buf), 0);
    const int n = BuildLanWriteCommand(u"WBLOC", buf, sizeof buf);
    // Cleared before ASSERT_TRUE, which may leave the test early and would then leave the global
    // pointing at a destroyed doc.
    g_pDocData = nullptr;
    const auto f = DecodeFrame(buf, n);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, "WBLOC");
    EXPECT_EQ(Value(*f, "POW"), "1");
}

}  // namespace
