// The pages of a transport under the view's read and send, against a
// simulated device on USB: reload after a read, the page checks before a
// send, the change marks after a complete and after a failed send, and the
// schedule codes that go back as they came.

#include <gtest/gtest.h>

#include "platform/Cp932.h"
#include "core/pages/SetSendRecData.h"
#include "platform/StringTable.h"
#include "core/store/SettingsExport.h"
#include "tests/comm/CommTestRig.h"
#include "tests/pages/TestPages.h"

namespace pagetest {
namespace {

using commtest::SimDevice;
using commtest::TempFolder;

class PagesHost : public commtest::FakeHost {
public:
    CSettingsPageSet* usbPages = nullptr;
    CSettingsPageSet* lanPages = nullptr;
    ICommPages& Pages(int transport) override { return transport == kTransportUsb ? *usbPages : *lanPages; }
};

// The view's read and send over pages that the test makes, with a simulated
// device on USB.
class PagesOnDevice : public ::testing::Test {
protected:
    TempFolder ports{"QUBO_USB_PORTS_DIR"};
    TempFolder home{"HOME"};
    CQuboDocData doc;
    FakeSite site;
    PagesHost host;
    CQuboViewComm view{host, doc};
    std::unique_ptr<SimDevice> dev = std::make_unique<SimDevice>(devsim::Model::A1, false, ports.Path());

    void UsePages(CSettingsPageSet* usb, CSettingsPageSet* lan) {
        commtest::EnterTestHome(home.Path(), doc);
        host.usbPages = usb;
        host.lanPages = lan;
    }
    // Plugs the device in and reads it all; the log starts empty after.
    void PlugAndRead() {
        ASSERT_TRUE(dev->Start());
        ASSERT_EQ(view.CheckUsbConnection(0), 1);
        view.UsbRcvAll();
        ASSERT_TRUE(host.messages.empty());
        dev->ClearLog();
        view.m_nTransport = kTransportUsb;
    }
    void TearDown() override {
        dev.reset();
        commtest::LeaveTestHome();
    }
};

class PageSendTest : public PagesOnDevice {
protected:
    std::unique_ptr<CSettingsPageSet> usb = MakeTestSet(kTransportUsb, &site, &doc);
    std::unique_ptr<CSettingsPageSet> lan = MakeTestSet(kTransportLan, &site, &doc);

    void SetUp() override {
        UsePages(usb.get(), lan.get());
        // The basic-settings sheet made its pages: each was activated once.
        for (int code : {PAGE_DEVICE, PAGE_NETWORK, PAGE_ALARM}) usb->Page(code).OnSetActive();
        usb->Page(PAGE_DEVICE).OnSetActive();
        PlugAndRead();
    }
    TestPage& Page(int code) { return At(*usb, code); }
    int NameMark() {
        const CPageItem* item = Page(PAGE_DEVICE).FindItem(kName);
        return item ? item->m_nChangeMark : -99;  // -99: the page has no such item
    }
    bool Wrote() {
        for (const auto& c : dev->Commands())
            if (!c.empty() && c[0] == 'W') return true;
        return false;
    }
};

TEST_F(PageSendTest, ReadLoadsEveryPageWithTheDevicesValues) {
    for (int code = 0; code < CSettingsPageSet::kPageCount; ++code) EXPECT_TRUE(usb->IsLoaded(code)) << code;
    EXPECT_FALSE(lan->IsLoaded(PAGE_DEVICE));
    const auto name = dev->Dev().Get("UINF.NAME");
    ASSERT_TRUE(name);
    const CPageItem* item = Page(PAGE_DEVICE).FindItem(kName);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(qubo::cp932::ToUtf8(std::get<std::u16string>(item->m_value)), *name);
    EXPECT_EQ(NameMark(), 0);
    // Pages not shown have values but no items yet.
    EXPECT_TRUE(Page(PAGE_BROWSER).Items().empty());
    EXPECT_NE(Page(PAGE_BROWSER).Current(kName), nullptr);
}

TEST_F(PageSendTest, CompleteSendWritesTheEditAndClearsEveryMark) {
    Page(PAGE_DEVICE).OnPropertyChanged(kName, std::u16string(u"Sent1"));
    ASSERT_EQ(NameMark(), 1);
    view.OnSendSettings();
    EXPECT_EQ(dev->Dev().Get("UINF.NAME").value_or(""), "Sent1");
    EXPECT_EQ(NameMark(), 0);
    EXPECT_EQ(view.HasUnsentSettings(kTransportUsb), 0);
    EXPECT_EQ(std::get<std::u16string>(*Page(PAGE_DEVICE).Baseline(kName)), u"Sent1");
}

TEST_F(PageSendTest, FailedSendKeepsTheEditMarkedSoQuittingStillWarns) {
    Page(PAGE_DEVICE).OnPropertyChanged(kName, std::u16string(u"Lost1"));
    devsim::Fault f;
    f.command = "WUINF";
    f.kind = devsim::FaultKind::Status;
    f.status = "2-7";
    f.count = 1;
    dev->Dev().AddFault(f);
    view.OnSendSettings();
    EXPECT_FALSE(host.messages.empty());  // the error box
    EXPECT_NE(dev->Dev().Get("UINF.NAME").value_or(""), "Lost1");
    EXPECT_EQ(NameMark(), 1);
    EXPECT_EQ(view.HasUnsentSettings(kTransportUsb), UNSENT_DEVICE);
}

struct SendCase {
    int code;
    const char* message;  // "" none
};

TEST_F(PageSendTest, PageCheckCodesGiveTheSendUpWithTheirMessages) {
    const SendCase cases[] = {
        {PAGE_INVALID_ITEM, "誤った入力があります。(警報設定)"},
        {PAGE_MAIL_INVALID, "check text"},
        {PAGE_FTP_INVALID, "check text"},
        {PAGE_REFUSED, ""},
        {PAGE_INCOMPLETE, "[警報設定]\ncheck text"},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.code);
        host.messages.clear();
        TestPage& alarm = Page(PAGE_ALARM);
        alarm.ClearModified();
        alarm.OnPropertyChanged(kName, std::u16string(u"Valid"));
        alarm.checkText = u"check text";
        alarm.checkCode = PAGE_STORED;
        if (c.code == PAGE_INVALID_ITEM)
            alarm.OnPropertyChanged(kInterval, int32_t{0});
        else
            alarm.checkCode = c.code;
        view.OnSendSettings();
        EXPECT_FALSE(Wrote());
        std::vector<std::string> texts;
        for (const auto& m : host.messages) texts.push_back(qubo::cp932::ToUtf8(m.text));
        EXPECT_EQ(texts, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        alarm.OnPropertyChanged(kInterval, int32_t{60});
    }
}

TEST_F(PageSendTest, InvalidDevicePageGivesTheSendUpAndValidPagesAreStoredFirst) {
    Page(PAGE_DEVICE).OnPropertyChanged(kName, std::u16string());
    view.OnSendSettings();
    EXPECT_FALSE(Wrote());
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_EQ(qubo::cp932::ToUtf8(site.boxes[0]), "誤った入力があります。(本体設定)");
}

struct HeldCodes {
    const char* route;  // "0" mail, "1" FTP
    const char* evt1;
    const char* evt2;  // null: the interval form, which stores the other times empty
};

// The real pages: a send time or interval read from the device goes back to
// it as it came when the user did not touch it, even a code the pickers would
// never make.
class ScheduleKeptTest : public PagesOnDevice, public ::testing::WithParamInterface<HeldCodes> {
protected:
    std::unique_ptr<CSettingsPageSet> usb = std::make_unique<CSettingsPageSet>(kTransportUsb, &site, &doc);

    void SetUp() override {
        UsePages(usb.get(), usb.get());
        // The sheet made the three pages of the e-mail/FTP group.
        for (int code : {PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA}) {
            usb->Page(code).OnInitDialog();
            usb->Page(code).OnSetActive();
        }
    }
    std::string SentLine(const char* command) const {
        for (const std::string& line : dev->Lines())
            if (line.find(command) != std::string::npos) return line;
        return {};
    }
};

TEST_P(ScheduleKeptTest, UntouchedCodeIsSentBackAsReadWhenAnotherItemOfTheGroupChanges) {
    const HeldCodes& held = GetParam();
    devsim::Device& d = dev->Dev();
    ASSERT_TRUE(d.Set("SUCP.ENABLE", "1"));
    ASSERT_TRUE(d.Set("SUCP.ROUTE", held.route));
    ASSERT_TRUE(d.Set("SUCP.TO1", "ops@example.com"));
    ASSERT_TRUE(d.Set("SUCP.EVT1", held.evt1));
    if (held.evt2) {
        ASSERT_TRUE(d.Set("SUCP.EVT2", held.evt2));
    }
    ASSERT_TRUE(d.Set("NSRV.SMTPSV", "smtp.example.com"));
    ASSERT_TRUE(d.Set("NSRV.FTPSV", "ftp.example.com"));
    PlugAndRead();

    // The user changes the folder or the subject, nothing else.
    auto& rec = static_cast<CSetSendRecData&>(usb->Page(PAGE_SENDRECDATA));
    const int other = held.route[0] == '1' ? CSetSendRecData::kFtpDest : CSetSendRecData::kMailSubject;
    rec.OnPropertyChanged(other, std::u16string(u"daily"));
    ASSERT_EQ(rec.FindItem(other)->m_nChangeMark, 1);
    view.OnSendSettings();

    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, LoadResString(3008));  // sent
    const std::string line = SentLine("WSUCP");
    ASSERT_FALSE(line.empty());
    EXPECT_NE(line.find("daily"), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("EVT1=") + held.evt1), std::string::npos) << line;
    EXPECT_EQ(d.Get("SUCP.EVT1").value_or(""), held.evt1);
    if (held.evt2) {
        EXPECT_NE(line.find(std::string("EVT2=") + held.evt2), std::string::npos) << line;
        EXPECT_EQ(d.Get("SUCP.EVT2").value_or(""), held.evt2);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, ScheduleKeptTest,
                         ::testing::Values(HeldCodes{"0", "102400", "172460"},  // hour 24, minute 60
                                           HeldCodes{"1", "100060", "110930"},  // minute 60 first
                                           HeldCodes{"1", "10#160", nullptr},  // every hour at minute 60
                                           HeldCodes{"0", "10#830", nullptr}));  // every eight hours

}  // namespace
}  // namespace pagetest
