// The e-mail/FTP server group: its checks with their codes, messages and
// focus, the authentication sets, the encodings by variant, storing, the
// group kept equal on the three pages and its unsent bits.

#include "tests/pages_send/SendPagesRig.h"

namespace sendtest {
namespace {

// With the default letter, n characters are n bytes in CP932. A Japanese character takes two, so
// 33 of them make 66 bytes and break a limit of 64 that 64 ASCII letters still meet.
std::u16string Bytes(size_t n, char16_t c = u'a') { return std::u16string(n, c); }

// A row edits controls that hold the values of the document. A focus of 0 means that the check
// moved the focus nowhere, because the test clears it before each row.
struct CheckCase {
    const char* name;
    void (*edit)(MailFtpControls&);
    int code;
    uint32_t message;  // 0: none
    int focus;
};

// An edit touches only the fields under test, and the rest keep the valid values of the rig.
// E-mail failures give -5 and FTP failures -6. Rows for an authentication field select its set
// first, since a field of an unselected set is not checked, as the row with authentication 0
// shows.
const CheckCase kChecks[] = {
    {"valid", [](MailFtpControls&) {}, 0, 0, 0},
    {"server 64", [](MailFtpControls& c) { c.smtpServer = Bytes(64); }, 0, 0, 0},
    {"server 65", [](MailFtpControls& c) { c.smtpServer = Bytes(65); }, -5, 3231, IDC_SMTP_SERVER},
    {"smtp port empty", [](MailFtpControls& c) { c.smtpPort.clear(); }, 0, 0, 0},
    {"smtp port 65535", [](MailFtpControls& c) { c.smtpPort = u"65535"; }, 0, 0, 0},
    {"smtp port 65536", [](MailFtpControls& c) { c.smtpPort = u"65536"; }, -5, 3230, IDC_SMTP_PORT},
    {"sender name 64", [](MailFtpControls& c) { c.senderName = Bytes(64); }, 0, 0, 0},
    {"sender name 65", [](MailFtpControls& c) { c.senderName = Bytes(65); }, -5, 3232, IDC_SENDER_NAME},
    {"sender name 33 double", [](MailFtpControls& c) { c.senderName = Bytes(33, u'日'); }, -5, 3232, IDC_SENDER_NAME},
    {"sender addr 65", [](MailFtpControls& c) { c.senderAddr = Bytes(65); }, -5, 3233, IDC_SENDER_ADDR},
    {"auth id 65", [](MailFtpControls& c) { c.auth.Select(1); c.authId = Bytes(65); }, -5, 3234, IDC_SMTP_AUTH_ID},
    {"auth pass 65", [](MailFtpControls& c) { c.auth.Select(1); c.authPass = Bytes(65); }, -5, 3235, IDC_SMTP_AUTH_PASS},
    {"pop server 65", [](MailFtpControls& c) { c.auth.Select(2); c.popServer = Bytes(65); }, -5, 3236, IDC_POP_SERVER},
    {"pop id 65", [](MailFtpControls& c) { c.auth.Select(2); c.popId = Bytes(65); }, -5, 3237, IDC_POP_ID},
    {"pop pass 65", [](MailFtpControls& c) { c.auth.Select(2); c.popPass = Bytes(65); }, -5, 3238, IDC_POP_PASS},
    {"auth none ignores long id", [](MailFtpControls& c) { c.auth.Select(0); c.authId = Bytes(65); }, 0, 0, 0},
    {"ftp server 65", [](MailFtpControls& c) { c.ftpServer = Bytes(65); }, -6, 3241, IDC_FTP_SERVER},
    {"ftp id 65", [](MailFtpControls& c) { c.ftpId = Bytes(65); }, -6, 3242, IDC_FTP_ID},
    {"ftp pass 65", [](MailFtpControls& c) { c.ftpPass = Bytes(65); }, -6, 3243, IDC_FTP_PASS},
    {"ftp port letters", [](MailFtpControls& c) { c.ftpPort = u"2l"; }, -6, 3240, IDC_FTP_PORT},
    // The last failure in check order wins...
    {"server and ftp pass", [](MailFtpControls& c) { c.smtpServer = Bytes(65); c.ftpPass = Bytes(65); }, -6, 3243, IDC_FTP_PASS},
    // ...except the FTP port, which stays silent after an earlier failure.
    {"server and ftp port", [](MailFtpControls& c) { c.smtpServer = Bytes(65); c.ftpPort = u"70000"; }, -5, 3231, IDC_SMTP_SERVER},
};

class MailFtpGroupTest : public SendPagesTest {};

TEST_F(MailFtpGroupTest, ChecksGiveCodeMessageAndFocusOfTheLastFailure) {
    ReadAll();
    for (const CheckCase& c : kChecks) {
        CMailFtpPage& page = Mail(PAGE_CURRENT);
        page.ShowMailFtp();
        // Cleared by hand so that a focus set by the previous row cannot pass for the result of
        // this one.
        page.Controls().focus = 0;
        c.edit(page.Controls());
        // The marker shows that a passing check leaves the caller's text alone instead of emptying
        // it.
        std::u16string text = u"untouched";
        EXPECT_EQ(page.CheckMailFtpControls(text), c.code) << c.name;
        EXPECT_EQ(U8(text), c.message ? U8(LoadResString(c.message)) : "untouched") << c.name;
        EXPECT_EQ(page.Controls().focus, c.focus) << c.name;
        // All rows share one page, so the controls are put back from the document; otherwise the
        // 65-byte server of one row would fail the rows after it.
        page.LoadMailFtpFromDoc();
    }
}

// The check copies the controls into the page's group even when it fails. Only a bad port is held
// back: 65536 is one past the largest port, so the 21 that was loaded stays.
TEST_F(MailFtpGroupTest, PortsAreStoredOnlyWhenValidAndTextsEvenWhenTooLong) {
    ReadAll();
    CMailFtpPage& page = Mail(PAGE_ALARM);
    page.Controls().smtpPort = u"";
    page.Controls().ftpPort = u"65536";
    page.Controls().smtpServer = Bytes(65);
    std::u16string text;
    // The FTP port is bad as well, but the server failed first, so the e-mail code is returned.
    EXPECT_EQ(page.CheckMailFtpControls(text), -5);
    EXPECT_EQ(page.MailFtp().Email_SmtpPort, 0);  // empty reads 0
    EXPECT_EQ(page.MailFtp().Ftp_FtpPort, 21);    // a bad port keeps the field
    EXPECT_EQ(page.MailFtp().Email_SmtpSrv, Bytes(65));
    // Nothing reaches the document while the check fails.
    EXPECT_FALSE(page.OnKillActive());
    // The document still has the server of the rig, although the group of the page already holds
    // the 65 letters.
    EXPECT_EQ(doc.m_usbEdit.NSRV.SMTPSV, u"smtp.example.com");
    ASSERT_FALSE(site.boxes.empty());
    EXPECT_EQ(site.boxes.back(), LoadResString(3231));
}

// BEFORE = 1 loads as POP before SMTP, which shows the POP edits and hides those of SMTP
// authentication. The test then goes through the other two choices on the same page, so each step
// builds on the one before.
TEST_F(MailFtpGroupTest, AuthenticationSetsSwitchAndTheCheckEmptiesTheOtherSet) {
    doc.m_usbEdit.NSRV.BEFORE = 1;
    doc.m_usbEdit.NSRV.POPSV = u"pop.example.com";
    doc.m_usbEdit.NSRV.POPID = u"me";
    doc.m_usbEdit.NSRV.POPPW = u"secret";
    doc.m_usbRecv = doc.m_usbEdit;
    ReadAll();
    CMailFtpPage& page = Mail(PAGE_SENDRECDATA);
    MailFtpControls& c = page.Controls();
    EXPECT_EQ(U8(c.auth.Text()), "POP Before SMTP");
    EXPECT_TRUE(c.popShown);
    EXPECT_FALSE(c.smtpAuthShown);
    EXPECT_EQ(c.popServer, u"pop.example.com");

    c.auth.Select(1);
    // Selecting in the list does not run the handler here, so the test calls it to swap the shown
    // edits.
    page.OnCbnSelchangeSmtpAuth();
    EXPECT_TRUE(c.smtpAuthShown);
    EXPECT_FALSE(c.popShown);
    EXPECT_EQ(c.popServer, u"pop.example.com");  // kept in its hidden edit until the check
    c.authId = u"user";
    std::u16string text;
    // This check empties the POP fields of the group, so the document cannot be given two sets at
    // once.
    EXPECT_EQ(page.CheckMailFtpControls(text), 0);
    EXPECT_EQ(page.MailFtp().Email_SmtpAuth, 1);
    EXPECT_EQ(page.MailFtp().Email_PbstAuth, 0);
    EXPECT_EQ(page.MailFtp().Email_SmtpAuID, u"user");
    EXPECT_TRUE(page.MailFtp().Email_PopSrv.empty());
    EXPECT_TRUE(page.MailFtp().Email_PbstPass.empty());

    c.auth.Select(0);
    // Choosing no authentication empties the edits in the handler itself: the "user" typed above
    // is gone without another check.
    page.OnCbnSelchangeSmtpAuth();
    EXPECT_FALSE(c.smtpAuthShown || c.popShown);
    EXPECT_TRUE(c.authId.empty() && c.authPass.empty() && c.popServer.empty() && c.popId.empty() && c.popPass.empty());
}

// Of the variants tried, only 5 shows the two encoding lists. On 4 and 3 they are hidden and have
// no text, whatever the document holds.
TEST_F(MailFtpGroupTest, EncodingListsFollowTheVariant) {
    struct Case {
        int variant, ftpEncode;
        bool shown;
        const char* ftpText;
    } cases[] = {{5, 2, true, "EUC-JP"}, {5, 1, true, "UTF-8"}, {4, 2, false, ""}, {4, 0, false, ""}, {3, 1, false, ""}};
    for (const Case& k : cases) {
        doc.m_usbEdit.m_nVariant = k.variant;
        doc.m_usbEdit.ENCD.FTP = k.ftpEncode;
        doc.m_usbEdit.ENCD.MAIL = 1;
        doc.m_usbRecv = doc.m_usbEdit;
        // The variant changes with each row, so the pages are made anew and must be linked again,
        // as in SetUp.
        usb = std::make_unique<CSettingsPageSet>(kTransportUsb, &site, &doc);
        LinkMailFtpPages(*usb);
        ReadAll();
        CMailFtpPage& page = Mail(PAGE_CURRENT);
        EXPECT_EQ(page.Controls().ftpEncode.shown, k.shown) << k.variant;
        EXPECT_EQ(page.Controls().mailEncode.shown, k.shown) << k.variant;
        EXPECT_EQ(U8(page.Controls().ftpEncode.Text()), k.ftpText) << k.variant;
        // A store writes what the lists say: 0 for hidden lists.
        std::u16string text;
        ASSERT_EQ(page.CheckAndStore(text), 0);
        // With variant 4 a stored 2 becomes 0: storing such a page overwrites the encoding it had
        // loaded.
        EXPECT_EQ(doc.m_usbEdit.ENCD.FTP, k.shown ? k.ftpEncode : 0) << k.variant;
        EXPECT_EQ(doc.m_usbEdit.ENCD.MAIL, k.shown ? 1 : 0) << k.variant;
    }
}

// Leaving a page checks its group, stores it and hands it to the other two pages. Without the
// copy, a sibling left later would store its old group over the new one.
TEST_F(MailFtpGroupTest, LeavingAPageCopiesTheGroupToItsTwoSiblings) {
    ReadAll();
    Mail(PAGE_CURRENT).Controls().smtpServer = u"mail.changed.example";
    Mail(PAGE_CURRENT).Controls().pasv = false;
    ASSERT_TRUE(Mail(PAGE_CURRENT).OnKillActive());
    for (int code : {PAGE_ALARM, PAGE_SENDRECDATA}) {
        EXPECT_EQ(Mail(code).MailFtp(), Mail(PAGE_CURRENT).MailFtp()) << code;
        // Shown siblings show it at once.
        EXPECT_EQ(Mail(code).Controls().smtpServer, u"mail.changed.example") << code;
        EXPECT_FALSE(Mail(code).Controls().pasv) << code;
    }
    EXPECT_EQ(doc.m_usbEdit.NSRV.SMTPSV, u"mail.changed.example");
    EXPECT_EQ(doc.m_usbEdit.NSRV.PASV, 0);
}

TEST_F(MailFtpGroupTest, ASiblingNotYetShownTakesTheGroupButShowsItOnlyWhenActivated) {
    // ReadAll is not used because it would activate all three pages; here the alarm page must stay
    // unshown.
    usb->Page(PAGE_CURRENT).OnInitDialog();
    usb->Page(PAGE_CURRENT).OnSetActive();
    usb->ReloadFromDoc();
    Mail(PAGE_CURRENT).Controls().ftpServer = u"other.example";
    ASSERT_TRUE(Mail(PAGE_CURRENT).OnKillActive());
    EXPECT_EQ(Mail(PAGE_ALARM).MailFtp().Ftp_FtpSrv, u"other.example");
    // The group of the alarm page is already new while its controls are still empty; OnSetActive
    // fills them from the group.
    EXPECT_TRUE(Mail(PAGE_ALARM).Controls().ftpServer.empty());
    usb->Page(PAGE_ALARM).OnSetActive();
    EXPECT_EQ(Mail(PAGE_ALARM).Controls().ftpServer, u"other.example");
}

TEST_F(MailFtpGroupTest, UnsentBitsOfTheGroupAndOfEachPage) {
    ReadAll();
    EXPECT_EQ(usb->GetUnsentMask(PAGE_CURRENT), 0);
    Mail(PAGE_CURRENT).Controls().senderAddr = u"me@example.com";
    // The mask sees the edit although neither a check nor a store was called in between, so it
    // reads the controls of the shown page.
    EXPECT_EQ(usb->GetUnsentMask(PAGE_CURRENT), UNSENT_MAIL_GROUP);
    Mail(PAGE_CURRENT).Controls().ftpPort = u"2121";
    EXPECT_EQ(usb->GetUnsentMask(PAGE_CURRENT), UNSENT_MAIL_GROUP | UNSENT_FTP_GROUP);
    // The group now sits on every page; restoring it on the shown page clears both bits.
    Mail(PAGE_CURRENT).Controls().senderAddr.clear();
    Mail(PAGE_CURRENT).Controls().ftpPort = u"21";
    EXPECT_EQ(usb->GetUnsentMask(PAGE_CURRENT), 0);

    Current().OnPropertyChanged(CSetCurrent::kOn, int32_t{1});
    EXPECT_EQ(usb->GetUnsentMask(PAGE_CURRENT), UNSENT_CURRENT);
    // Changes on pages other than the one passed in count too, so their bits join the one for
    // current values.
    Alarm().OnPropertyChanged(CSetAlarm::kSensor, int32_t{3});
    Rec().OnPropertyChanged(CSetSendRecData::kOn, int32_t{1});
    EXPECT_EQ(usb->GetUnsentMask(PAGE_CURRENT), UNSENT_CURRENT | UNSENT_ALARM | UNSENT_SENDRECDATA);
}

TEST_F(MailFtpGroupTest, DefaultsResetTheGroupWithoutTouchingTheDocument) {
    ReadAll();
    // The defaults go to both the group and the controls, but the document keeps its server until
    // a store.
    Mail(PAGE_ALARM).SetMailFtpDefaults();
    const MailFtpSettings& g = Mail(PAGE_ALARM).MailFtp();
    EXPECT_TRUE(g.Email_SmtpSrv.empty() && g.Ftp_FtpSrv.empty());
    EXPECT_EQ(g.Email_SmtpPort, 25);
    EXPECT_EQ(g.Ftp_FtpPort, 21);
    EXPECT_EQ(g.Ftp_Pasv, 1);
    EXPECT_EQ(Mail(PAGE_ALARM).Controls().smtpPort, u"25");
    EXPECT_EQ(doc.m_usbEdit.NSRV.SMTPSV, u"smtp.example.com");
}

TEST_F(MailFtpGroupTest, BaselineComesFromTheReceivedCopy) {
    // Set after SetUp made the two copies equal, so only the working copy differs. The group loads
    // from that copy and is compared with the received one, which marks the FTP part at once.
    doc.m_usbEdit.NSRV.FTPID = u"edited";  // an edit left in the working copy
    ReadAll();
    EXPECT_EQ(Mail(PAGE_CURRENT).MailFtp().Ftp_FtpID, u"edited");
    EXPECT_EQ(Mail(PAGE_CURRENT).GetMailFtpModifiedMask(), UNSENT_FTP_GROUP);
    doc.m_usbRecv.NSRV.FTPID = u"edited";  // sent and read back
    // The new baseline is taken from the received copy, so that copy has to be updated first;
    // otherwise the mark would stay.
    Mail(PAGE_CURRENT).CommitBaseline();
    EXPECT_EQ(Mail(PAGE_CURRENT).GetMailFtpModifiedMask(), 0);
}

}  // namespace
}  // namespace sendtest
