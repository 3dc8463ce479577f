// A send from one of the three e-mail/FTP pages: the group as the shown page
// holds it reaches the device, and its two siblings show it afterwards,
// whichever page is shown and on either tab.

#include <algorithm>

#include "tests/pageset/PageSetRig.h"

namespace pagesettest {
namespace {

using devsim::Model;

struct MailCase {
    bool lan;
    int shown;
};

std::string CaseName(const ::testing::TestParamInfo<MailCase>& info) {
    const char* page = info.param.shown == PAGE_CURRENT ? "Current" : info.param.shown == PAGE_ALARM ? "Alarm" : "RecData";
    return std::string(info.param.lan ? "Lan" : "Usb") + page;
}

class MailFtpSendTest : public PageSetTest, public ::testing::WithParamInterface<MailCase> {
protected:
    CMailFtpPage& Mail(int code) { return static_cast<CMailFtpPage&>(Set(GetParam().lan).Page(code)); }
};

TEST_P(MailFtpSendTest, TheShownPagesGroupIsSentAndShownOnItsSiblings) {
    const MailCase c = GetParam();
    CSettingsPageSet& pages = Set(c.lan);
    auto dev = Plug(Model::A2, c.lan, {{"NSRV.SMTPSV", "smtp.old.example"}, {"NSRV.FTPSV", "ftp.old.example"}});
    dev->Dev().SetStatusOverride("STATE", {"1"});  // no restart after the send
    ASSERT_TRUE(Read(*dev, c.lan));
    // The user opens the three pages and comes back to one of them.
    for (int code : {PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA}) Show(pages, code);
    Show(pages, c.shown);
    ASSERT_EQ((c.lan ? view.m_nLanPageCode : view.m_nUsbPageCode), c.shown);
    ASSERT_EQ(U8(Mail(c.shown).Controls().smtpServer), "smtp.old.example");

    // Typed into the shown page's group, not yet left, then its send button.
    Mail(c.shown).Controls().smtpServer = u"smtp.new.example";
    Mail(c.shown).Controls().ftpServer = u"ftp.new.example";
    site.SetTransport(Transport(c.lan));
    dev->ClearLog();
    pages.Page(c.shown).OnBnClickedSendSettings();

    EXPECT_EQ(host.messages, std::vector<std::string>{Res(3008)});
    EXPECT_EQ(dev->Dev().Get("NSRV.SMTPSV").value_or("?"), "smtp.new.example");
    EXPECT_EQ(dev->Dev().Get("NSRV.FTPSV").value_or("?"), "ftp.new.example");
    const auto cmds = dev->Commands();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "WNSRV"), 1);
    for (int code : {PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA}) {
        EXPECT_EQ(U8(Mail(code).Controls().smtpServer), "smtp.new.example") << code;
        EXPECT_EQ(U8(Mail(code).Controls().ftpServer), "ftp.new.example") << code;
    }
    // Sent: nothing is left unsent on that tab.
    EXPECT_EQ(view.HasUnsentSettings(Transport(c.lan)), 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, MailFtpSendTest,
                         ::testing::Values(MailCase{false, PAGE_CURRENT}, MailCase{false, PAGE_ALARM},
                                           MailCase{false, PAGE_SENDRECDATA}, MailCase{true, PAGE_CURRENT},
                                           MailCase{true, PAGE_ALARM}, MailCase{true, PAGE_SENDRECDATA}),
                         CaseName);

}  // namespace
}  // namespace pagesettest
