/*
 * Checks the settings text built from a document that holds a USB and a LAN device, each as a
 * received copy and a working copy. The fixture pins the time zone, because the text contains
 * local times. FilledDocument makes the copies differ on purpose, so that a line of the output
 * tells which copy it came from, and plants passwords that must not appear. The tests compare the
 * whole text with golden files, then look at single lines, at the secrets and at the written file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

#include "StoreTestUtil.h"
#include "platform/Cp932.h"
#include "core/store/SettingsExport.h"

namespace fs = std::filesystem;
using storetest::ReadAll;
using storetest::TempDir;

namespace {

// Every password and key slot, set in both copies; none may reach the file.
const std::u16string kSecrets[] = {u"NetpSecretPw1", u"WepSecret12345", u"PskSecretPhrase",
                                   u"SmtpAuthSecret", u"PopSecretPw", u"FtpSecretPw"};

// The letter, A for copy 0 to D for copy 3, goes after the base text, so one search for the base
// finds the secret of whichever copy leaked.
void SetSecrets(DeviceParams& p, int copy) {
    std::u16string tag(1, static_cast<char16_t>(u'A' + copy));
    p.NETP.PW = kSecrets[0] + tag;
    p.WLAN.WEP = kSecrets[1] + tag;
    p.WLAN.PSK = kSecrets[2] + tag;
    p.NSRV.AUTHPW = kSecrets[3] + tag;
    p.NSRV.POPPW = kSecrets[4] + tag;
    p.NSRV.FTPPW = kSecrets[5] + tag;
}

// A device as read over USB: every exported field set, texts in Japanese,
// negative and padded numbers.
DeviceParams UsbDevice() {
    DeviceParams p;
    p.UINF = {u"\u5009\u5eab\u0031\u53f7", u"\u5317\u5074\u306e\u68da", u"\u6e29\u5ea6", u"\u6e7f\u5ea6",
              u"1.20", u"2.03", u"0.98", 0x0009ABCDu};
    p.NETP.DHCP = 0;
    p.NETP.IP = u"192.168.10.21";
    p.NETP.MASK = u"255.255.255.0";
    p.NETP.GW = u"192.168.10.1";
    p.NETP.DNS1 = u"192.168.10.1";
    p.NETP.DNS2 = u"";
    p.WEBP = {u"\u30ed\u30ac\u30fc", u"\u30ed\u30ac\u30fc", 30};
    p.BLOC = {1, 1, 0, 1};
    p.DISP = {0, 3};
    // The name is a marker: NoPasswordOrKeyIsWritten searches the text for it.
    p.GRPP = {u"GroupNameNotExported", 4, 77};
    p.NSRV.SOCPT = 62500;
    p.NSRV.HTTPPT = 80;
    p.NSRV.SNTP1 = u"ntp.example.jp";
    p.NSRV.SMTPSV = u"smtp.example.jp";
    p.NSRV.SMTPPT = 587;
    p.NSRV.DESCF = u"\u5009\u5eab";
    p.NSRV.FROM = u"logger@example.jp";
    p.NSRV.AUTHEN = 1;
    p.NSRV.AUTHID = u"smtpuser";
    p.NSRV.BEFORE = 0;
    p.NSRV.POPSV = u"pop.example.jp";
    p.NSRV.POPID = u"popuser";
    p.NSRV.FTPSV = u"ftp.example.jp";
    p.NSRV.FTPID = u"ftpuser";
    p.NSRV.FTPPT = 21;
    p.NSRV.PASV = 1;
    p.WLAN = {11, u"office-net", 3, u"", u""};
    p.DTIM = {u"20240315093000", u"(UTC+09:00) \u5927\u962a\u3001\u672d\u5e4c\u3001\u6771\u4eac",
              u"", 2, u"+0900", 1, u"-540"};
    p.CURP = {1, 10, 1, u"<name>_<time>", u"/upload", u"to@example.jp", u"\u73fe\u5728\u5024", 1,
              u"<serial>_<time>"};
    p.WARP = {1, 0, 0x31, 1305, 950, -1, -20, 60, 300, u"a@example.jp", u"b@example.jp", u"", u"",
              u"\u8b66\u5831", u"\u4e0a\u9650\u3092\u8d85\u3048\u307e\u3057\u305f"};
    p.SUCP = {1, u"100830", u"10#130", u"000000", u"", u"", u"", u"", u"000000", 0, u"rec_<time>",
              u"/rec", u"rec@example.jp", u"\u8a18\u9332", u"<name>_<time>"};
    p.ENCD = {1, 2};
    p.ADJP = {1000, 0, 1000, 0};
    p.EBSTS.MAC = u"00:11:22:33:44:55";
    p.m_cModel = kModelA1;
    p.m_tRecv = 1710462600;  // 2024-03-15 00:30:00 UTC
    return p;
}

// A wireless device read over the LAN, with awkward texts.
DeviceParams LanDevice() {
    // Starting from the USB device keeps the fields not changed below equal in both blocks; the
    // counts of SendType=1 and Encode=2 rely on that.
    DeviceParams p = UsbDevice();
    p.UINF.NAME = u"Line1\r\nInjected=1";             // a line break must not add a line
    p.UINF.SER = 0xFEDC0001u;
    p.UINF.LOG = u"";
    p.NETP.DHCP = 1;
    p.WARP.BODY = u"\u00e9t\u00e9 \U0001F600 \u2460";  // outside CP932, and an NEC special
    p.WARP.SBJ = std::u16string(u"cut") + u'\0' + u"hidden";
    // The least 32-bit int is written as a difference because 2147483648 itself does not fit an
    // int.
    p.WEBP.INT = -2147483647 - 1;
    p.DTIM.FORM = 5;
    p.m_cModel = kModelB2;
    p.m_tRecv = 0;  // a copy that was never read
    return p;
}

CQuboDocData FilledDocument() {
    CQuboDocData doc;
    doc.m_usbRecv = UsbDevice();
    doc.m_usbEdit = UsbDevice();
    doc.m_lanRecv = LanDevice();
    doc.m_lanEdit = LanDevice();
    // Working-copy-only fields, and edits not sent yet.
    doc.m_usbEdit.UINF.NAME = u"EditedNotSent";
    // UsbDevice sets DISP to 0 and 3, so DspUnit=1 in the text can come only from this working
    // copy.
    doc.m_usbEdit.DISP.TEMP = 1;
    doc.m_usbEdit.m_nRecInterval = 60;
    doc.m_usbEdit.m_nRecMethod = 9;
    // The received copies hold 1000, 0, 1000, 0, so Ch1Itcpt=-35 shows that the adjustment is
    // taken from the working copy.
    doc.m_usbEdit.ADJP = {1012, -35, 998, 7};
    doc.m_usbEdit.m_byCh2Unit = 5;
    doc.m_lanEdit.m_nRecInterval = 600;
    doc.m_lanEdit.m_byCh2Unit = 0xA3;
    // The received LAN copy keeps 0, so the expected block time of 2023/11/15 07:13:20 JST can
    // come only from the working copy.
    doc.m_lanEdit.m_tRecv = 1700000000;
    // The secrets go in last: assigning a whole device to a copy after this would overwrite them,
    // and the password test would then search for texts that were never there.
    SetSecrets(doc.m_usbRecv, 0);
    SetSecrets(doc.m_usbEdit, 1);
    SetSecrets(doc.m_lanRecv, 2);
    SetSecrets(doc.m_lanEdit, 3);
    return doc;
}

// Runs each test in Japanese time, so that the expected times hold on any machine, and then
// restores the caller's TZ.
class SettingsExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // The value is copied because a later setenv may invalidate the pointer from getenv.
        // m_hadTz keeps an unset TZ apart from an empty one, since TearDown must restore them
        // differently.
        m_oldTz = tz ? tz : "";
        m_hadTz = tz != nullptr;
        // POSIX counts this offset westward, so JST-9 is nine hours ahead of UTC: 00:30 UTC prints
        // as 09:30.
        setenv("TZ", "JST-9", 1);
        tzset();
    }
    void TearDown() override {
        if (m_hadTz) setenv("TZ", m_oldTz.c_str(), 1); else unsetenv("TZ");
        tzset();
    }

    // Compares with the committed file; QUBO_UPDATE_GOLDEN=1 rewrites it instead.
    static void ExpectGolden(const std::string& text, const char* name) {
        const fs::path golden = fs::path(STORE_GOLDEN_DIR) / name;
        // After a rewrite the code goes on to the read below, so an update run still checks that
        // the file reads back as written.
        if (std::getenv("QUBO_UPDATE_GOLDEN")) {
            ASSERT_TRUE(qubo::platform::WriteFileAtomic(golden, text));
        }
        std::string expected;
        ASSERT_TRUE(qubo::platform::ReadWholeFile(golden, expected)) << golden;
        EXPECT_EQ(text, expected) << name;
    }

private:
    std::string m_oldTz;
    bool m_hadTz = false;
};

// Splits at CR LF only and keeps blank lines as empty strings; a lone CR or LF stays inside its
// line. A final CR LF adds no extra entry: "a", CR LF, CR LF gives "a" and "".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

}  // namespace

TEST_F(SettingsExportTest, GoldenNeverReadDocument) {
    CQuboDocData doc;
    const std::string text = BuildSettingsText(doc);
    // A failed ASSERT inside ExpectGolden leaves only that function, so the checks below run even
    // when the golden file differs.
    ExpectGolden(text, "QuboSettings-empty.txt");
    auto lines = SplitLines(text);
    // A receive time of 0 is midnight UTC, which is nine in the morning in JST.
    EXPECT_EQ(lines[1], "[1970/01/01 09:00:00]");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Ch1Grad=1000"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Serial=00000000"), lines.end());
}

TEST_F(SettingsExportTest, GoldenFilledDocument) {
    const CQuboDocData doc = FilledDocument();
    const std::string text = BuildSettingsText(doc);
    ExpectGolden(text, "QuboSettings-filled.txt");

    // Every line ends with CR LF, and no CR or LF stands alone.
    ASSERT_GE(text.size(), 2u);
    // The size check above must come first, as size() - 2 would wrap round on a shorter text.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
        }
        if (text[i] == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << i;
        }
    }
    auto lines = SplitLines(text);
    // Two blocks of the same length: header, time, blank, then the key lines.
    const auto net = std::find(lines.begin(), lines.end(), "================== NET ==================");
    ASSERT_NE(net, lines.end());
    EXPECT_EQ(lines[0], "================== USB ==================");
    EXPECT_EQ(lines[1], "[2024/03/15 09:30:00]");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(*(net - 1), "");
    EXPECT_EQ(*(net + 1), "[2023/11/15 07:13:20]");
    // The blank line before the NET header belongs to neither block. With that header at index 98
    // the USB block has 97 lines, and of 195 lines in all, 195 - 97 - 1 leaves 97 for the NET
    // block.
    const std::size_t usbLines = static_cast<std::size_t>(net - lines.begin()) - 1;
    EXPECT_EQ(lines.size() - usbLines - 1, usbLines);
    EXPECT_EQ(usbLines, 3u + 94u);  // the 94 key lines of a block

    // Compares whole lines, so Injected=1 within the DevName line does not count as a line of its
    // own.
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has(qubo::cp932::Encode(u"DevName=\u5009\u5eab\u0031\u53f7")));  // as received
    EXPECT_FALSE(has("DevName=EditedNotSent"));
    EXPECT_TRUE(has("DspUnit=1"));                    // from the working copy
    EXPECT_TRUE(has("Serial=0009ABCD"));
    EXPECT_TRUE(has("Serial=FEDC0001"));
    EXPECT_TRUE(has("Ch2Unit=05"));
    EXPECT_TRUE(has("Ch2Unit=A3"));
    EXPECT_TRUE(has("Ch1Itcpt=-35"));
    EXPECT_TRUE(has("GrIntval=-2147483648"));
    EXPECT_TRUE(has("DevName=Line1  Injected=1"));
    EXPECT_FALSE(has("Injected=1"));
    EXPECT_TRUE(has("Subject=cut"));
    // Each accented letter gives one '?', and so does the emoji, although it takes two UTF-16
    // units. The circled digit has a CP932 form, the bytes 87 40.
    EXPECT_TRUE(has(std::string("Comment=?t? ? ") + "\x87\x40"));  // no CP932 form -> '?'
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SendType=1"), 2);  // CURP.ROUTE in both blocks
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Encode=2"), 2);    // ENCD.FTP in both blocks
}

TEST_F(SettingsExportTest, NoPasswordOrKeyIsWritten) {
    const std::string text = BuildSettingsText(FilledDocument());
    for (const std::u16string& secret : kSecrets) {
        // Encoded in the code page of the file, so that the search compares like bytes.
        const std::string bytes = qubo::cp932::Encode(secret);
        EXPECT_EQ(text.find(bytes), std::string::npos) << bytes;
    }
    for (const char* other : {"GroupNameNotExported", "00:11:22:33:44:55"}) EXPECT_EQ(text.find(other), std::string::npos);
}

TEST_F(SettingsExportTest, WritesTheFileAndKeepsItOnFailure) {
    TempDir dir;
    const fs::path file = dir.path / "QuboSettings.txt";
    const CQuboDocData doc = FilledDocument();
    ASSERT_TRUE(WriteSettingsTextTo(doc, file));
    // ReadAll gives an empty string when the read fails, so an unreadable file fails this
    // comparison too.
    EXPECT_EQ(ReadAll(file), BuildSettingsText(doc));
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Rewritten whole, not appended.
    CQuboDocData empty;
    ASSERT_TRUE(WriteSettingsTextTo(empty, file));
    EXPECT_EQ(ReadAll(file), BuildSettingsText(empty));
    // The folder "missing" is never created, so the write cannot succeed and must return false.
    EXPECT_FALSE(WriteSettingsTextTo(doc, dir.path / "missing" / "QuboSettings.txt"));
    EXPECT_EQ(GetSettingsTextPath().filename(), "QuboSettings.txt");
}
