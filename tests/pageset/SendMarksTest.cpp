// What the pages show and mark after a send: values the device already holds
// carry no mark even when nothing had to be written; limits show what the
// device now holds; a text the device cannot hold is refused where it is
// typed, so nothing reaches the device changed behind the user's back.

#include <algorithm>

#include "tests/pageset/PageSetRig.h"

namespace pagesettest {
namespace {

using devsim::Model;

// Runs every test over USB (false) and over LAN (true). The helpers take the page set and the
// transport from that one parameter, so a test body never names either.
class SendMarksTest : public PageSetTest, public ::testing::WithParamInterface<bool> {
protected:
    bool lanSide() const { return GetParam(); }
    CSettingsPageSet& Pages() { return Set(lanSide()); }
    // Opens all six pages first, then plugs in the device and reads it, so the read has to refresh
    // pages that are already on show. A failed read gives a null pointer, which is why each test
    // asserts the result before using it.
    std::unique_ptr<SimDevice> ReadShown(Model model, const std::vector<std::pair<std::string, std::string>>& settings) {
        for (int code : {PAGE_DEVICE, PAGE_NETWORK, PAGE_BROWSER, PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA})
            Show(Pages(), code);
        auto dev = Plug(model, lanSide(), settings);
        dev->Dev().SetStatusOverride("STATE", {"1"});  // no restart after the send
        if (!Read(*dev, lanSide())) return nullptr;
        return dev;
    }
    // Activates the page before it empties the messages and the command log, so what the checks
    // find afterwards comes from the send and not from showing the page.
    void Send(SimDevice& dev, int shown) {
        Pages().Page(shown).OnSetActive();
        site.SetTransport(Transport(lanSide()));
        host.messages.clear();
        dev.ClearLog();
        Pages().Page(shown).OnBnClickedSendSettings();
    }
    // The write and restart commands of the last send.
    static std::vector<std::string> Writes(const SimDevice& dev) {
        // A write command is told by its form, five characters starting with W, as in WWARP; EINIT
        // is the restart. The order of the log is kept, and an empty result means neither a write
        // nor a restart took place.
        std::vector<std::string> out;
        for (const std::string& c : dev.Commands())
            if ((c.size() == 5 && c[0] == 'W') || c == "EINIT") out.push_back(c);
        return out;
    }
    // The blanks on both sides keep a command from matching inside a longer word. The first
    // matching line is returned, or an empty string.
    static std::string Line(const SimDevice& dev, const std::string& command) {
        for (const std::string& line : dev.Lines())
            if (line.find(" " + command + " ") != std::string::npos) return line;
        return {};
    }
    // -99 stands for an item the page does not have, so a wrong id fails a check for 0 or 1
    // instead of passing as unmarked.
    static int Mark(const CSettingsPageModel& page, int id) {
        const CPageItem* item = page.FindItem(id);
        return item ? item->m_nChangeMark : -99;
    }
    // Gives "?" for an item the page does not have, for the same reason.
    static std::string Shown(const CSettingsPageModel& page, int id) {
        const CPageItem* item = page.FindItem(id);
        return item ? U8(PageValueText(item->m_value)) : "?";
    }
};

TEST_P(SendMarksTest, AChangeTheDeviceAlreadyHoldsLeavesNoMarkAfterTheSend) {
    auto dev = ReadShown(Model::B1, {{"WLAN.SEC", "1"}, {"WLAN.WEP", "3132333435"}});
    ASSERT_TRUE(dev);
    // The reference stays valid for the checks after the send because the page set belongs to the
    // fixture, not to the device.
    CSettingsPageModel& net = Pages().Page(PAGE_NETWORK);
    // The same key, typed in the other form of the same mode.
    ASSERT_EQ(net.OnPropertyChanged(CSetNetwork::kSecurity, LoadResString(IDS_SEC_WEP64_HEX)), 1);
    net.OnPropertyChanged(CSetNetwork::kWepKey, std::u16string(u"3132333435"));
    // Without this check the marks of 0 further down would prove nothing, as the item might never
    // have been marked.
    ASSERT_EQ(Mark(net, CSetNetwork::kWepKey), 1);

    Send(*dev, PAGE_NETWORK);
    EXPECT_EQ(Writes(*dev), std::vector<std::string>{});
    EXPECT_EQ(host.messages, std::vector<std::string>{});
    EXPECT_EQ(Mark(net, CSetNetwork::kSecurity), 0);
    EXPECT_EQ(Mark(net, CSetNetwork::kWepKey), 0);
    // The view and the quit warning have to agree with the page: with no mark left, neither may
    // report unsent settings.
    EXPECT_EQ(view.HasUnsentSettings(Transport(lanSide())), 0);
    EXPECT_FALSE(QuitWarns());
    EXPECT_EQ(Shown(net, CSetNetwork::kSecurity), Res(IDS_SEC_WEP64_HEX));

    // A second send shows that the first one left no hidden difference between the working copy
    // and what was read.
    Send(*dev, PAGE_NETWORK);
    EXPECT_EQ(Writes(*dev), std::vector<std::string>{});
    EXPECT_EQ(dev->Dev().Get("WLAN.WEP").value_or("?"), "3132333435");
}

TEST_P(SendMarksTest, LimitsShowWhatTheDeviceHoldsAfterTheSend) {
    auto dev = ReadShown(Model::A2, {{"WARP.ENABLE", "1"}, {"WARP.ROUTE", "2"}, {"WARP.CHEN", "3"},
                                     {"WARP.HI1", "1300"}, {"WARP.LO1", "1000"}});
    ASSERT_TRUE(dev);
    auto& alarm = static_cast<CSetAlarm&>(Pages().Page(PAGE_ALARM));
    // The device holds a limit in tenths of a degree with 1000 added, so 25.34 becomes 1253 and
    // reads back as 25.3. The second decimal is lost, and the page must show that after the send.
    // On the same scale -12.5 is 875.
    ASSERT_EQ(alarm.OnPropertyChanged(CSetAlarm::kCh1Hi, std::u16string(u"25.34")), 1);
    ASSERT_EQ(alarm.OnPropertyChanged(CSetAlarm::kCh1Lo, std::u16string(u"-12.55")), 1);

    Send(*dev, PAGE_ALARM);
    ASSERT_EQ(host.messages, std::vector<std::string>{Res(3008)});
    const std::string hi = dev->Dev().Get("WARP.HI1").value_or("?"), lo = dev->Dev().Get("WARP.LO1").value_or("?");
    EXPECT_EQ(hi, "1253");
    // Each limit is checked against the text made from the device's own value and against a fixed
    // text, so a wrong conversion in LimitValueText cannot hide behind itself.
    EXPECT_EQ(Shown(alarm, CSetAlarm::kCh1Hi), U8(alarm.LimitValueText(0, std::stoi(hi))));
    EXPECT_EQ(Shown(alarm, CSetAlarm::kCh1Hi), "25.3");
    EXPECT_EQ(Shown(alarm, CSetAlarm::kCh1Lo), U8(alarm.LimitValueText(0, std::stoi(lo))));
    EXPECT_EQ(Shown(alarm, CSetAlarm::kCh1Lo), "-12.5");
    EXPECT_EQ(Mark(alarm, CSetAlarm::kCh1Hi), 0);

    // Away to another page and back.
    ASSERT_TRUE(alarm.OnKillActive());
    Pages().Page(PAGE_CURRENT).OnSetActive();
    ASSERT_TRUE(Pages().Page(PAGE_CURRENT).OnKillActive());
    alarm.OnSetActive();
    EXPECT_EQ(Shown(alarm, CSetAlarm::kCh1Hi), "25.3");
    EXPECT_EQ(Shown(alarm, CSetAlarm::kCh1Lo), "-12.5");

    // The page now holds the rounded limits, so they equal the device's and nothing is written.
    // Had the typed 25.34 survived, it could count as a change again.
    Send(*dev, PAGE_ALARM);
    EXPECT_EQ(Writes(*dev), std::vector<std::string>{});
}

// The refused character is a string because one character may need two UTF-16 units, as U+1F600
// does.
struct TextCase {
    int page;
    int item;
    const char16_t* typed;
    const char16_t* refused;  // the character the message names
};

TEST_P(SendMarksTest, ATextTheDeviceCannotHoldIsRefusedWhereItIsTyped) {
    auto dev = ReadShown(Model::B2, {{"WEBP.TITLE", "Lab"}, {"WEBP.DESC", "Lab"}});
    ASSERT_TRUE(dev);
    const TextCase cases[] = {
        {PAGE_BROWSER, CSetBrowser::kTitle, u"X\u00FC", u"\u00FC"},
        {PAGE_DEVICE, CSetGeneral::kDesc, u"Cellar\u00E9", u"\u00E9"},
        {PAGE_NETWORK, CSetNetwork::kSsid, u"lab\u20AC", u"\u20AC"},
        {PAGE_CURRENT, CSetCurrent::kMailSubject, u"\U0001F600 now", u"\U0001F600"},
        {PAGE_ALARM, CSetAlarm::kSubject, u"\u00C5larm", u"\u00C5"},
        {PAGE_SENDRECDATA, CSetSendRecData::kMailSubject, u"data\u00A9", u"\u00A9"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(U8(c.typed));
        CSettingsPageModel& page = Pages().Page(c.page);
        // Copies the value itself, so the comparison below is with the state before the typing.
        const PageValue before = *page.Current(c.item);
        // Emptied for each case, so the count of one box below belongs to this text alone.
        site.boxes.clear();
        EXPECT_EQ(page.OnPropertyChanged(c.item, std::u16string(c.typed)), -1);
        EXPECT_EQ(*page.Current(c.item), before);
        ASSERT_EQ(site.boxes.size(), 1u);
        EXPECT_NE(site.boxes[0].find(U8(c.refused)), std::string::npos) << site.boxes[0];
        EXPECT_NE(site.boxes[0].find(U8(page.FindItem(c.item)->m_strCaption)), std::string::npos) << site.boxes[0];
    }
    // Japanese the device holds is taken.
    CSettingsPageModel& web = Pages().Page(PAGE_BROWSER);
    EXPECT_EQ(web.OnPropertyChanged(CSetBrowser::kTitle, std::u16string(u"倉庫 ①")), 1);
    // Gives the other five items the value they already have, so the title remains the only item
    // with a new value when the send runs.
    for (const TextCase& c : cases)
        if (c.page != PAGE_BROWSER) Pages().Page(c.page).OnPropertyChanged(c.item, *Pages().Page(c.page).Current(c.item));

    Send(*dev, PAGE_BROWSER);
    EXPECT_EQ(host.messages, std::vector<std::string>{Res(3008)});
    // The device stores CP932 bytes, so the expected title is encoded before it is compared.
    EXPECT_EQ(dev->Dev().Get("WEBP.TITLE").value_or("?"), qubo::cp932::Encode(u"倉庫 ①"));
    // The encoder puts a question mark in place of a character it cannot encode, so none may
    // appear in the written line.
    EXPECT_EQ(Line(*dev, "WWEBP").find('?'), std::string::npos) << Line(*dev, "WWEBP");

    // Nothing changed since: nothing is written and the device is not restarted.
    dev->Dev().SetStatusOverride("STATE", {"3"});
    Send(*dev, PAGE_BROWSER);
    // Writes also collects EINIT, so the empty list rules out a restart as well as a write.
    EXPECT_EQ(Writes(*dev), std::vector<std::string>{});
}

// Here the text goes straight into the control and passes no OnPropertyChanged, so it is the send
// that has to refuse it. The message therefore arrives in the host's list and not among the site's
// boxes.
TEST_P(SendMarksTest, AServerGroupTextTheDeviceCannotHoldStopsTheSendWithItsMessage) {
    auto dev = ReadShown(Model::A2, {{"NSRV.SMTPSV", "smtp.example"}});
    ASSERT_TRUE(dev);
    auto& current = static_cast<CMailFtpPage&>(Pages().Page(PAGE_CURRENT));
    current.OnSetActive();
    // Set after OnSetActive, and the steps of Send are written out here because that helper would
    // activate the page once more after the typing.
    current.Controls().smtpServer = u"smtp.\u00FC.example";
    site.SetTransport(Transport(lanSide()));
    dev->ClearLog();
    current.OnBnClickedSendSettings();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(U8(u"\u00FC")), std::string::npos) << host.messages[0];
    EXPECT_NE(host.messages[0].find(Res(IDS_LBL_SMTP_SERVER)), std::string::npos) << host.messages[0];
    // The refusal also puts the focus on the field that has to be corrected.
    EXPECT_EQ(current.Controls().focus, IDC_SMTP_SERVER);
    EXPECT_EQ(Writes(*dev), std::vector<std::string>{});
    EXPECT_EQ(dev->Dev().Get("NSRV.SMTPSV").value_or("?"), "smtp.example");
}

INSTANTIATE_TEST_SUITE_P(Transports, SendMarksTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Lan" : "Usb"; });

}  // namespace
}  // namespace pagesettest
