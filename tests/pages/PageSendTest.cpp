// The pages of a transport under the view's read and send, against a
// simulated device on USB: reload after a read, the page checks before a
// send, and the change marks after a complete and after a failed send.

#include <gtest/gtest.h>

#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "store/SettingsExport.h"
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

class PageSendTest : public ::testing::Test {
protected:
    TempFolder ports{"QUBO_USB_PORTS_DIR"};
    TempFolder home{"HOME"};
    CQuboDocData doc;
    FakeSite site;
    PagesHost host;
    CQuboViewComm view{host, doc};
    std::unique_ptr<CSettingsPageSet> usb = MakeTestSet(kTransportUsb, &site, &doc);
    std::unique_ptr<CSettingsPageSet> lan = MakeTestSet(kTransportLan, &site, &doc);
    std::unique_ptr<SimDevice> dev;

    void SetUp() override {
        commtest::EnterTestHome(home.Path(), doc);
        host.usbPages = usb.get();
        host.lanPages = lan.get();
        // The basic-settings sheet made its pages: each was activated once.
        for (int code : {PAGE_DEVICE, PAGE_NETWORK, PAGE_ALARM}) usb->Page(code).OnSetActive();
        usb->Page(PAGE_DEVICE).OnSetActive();

        dev = std::make_unique<SimDevice>(devsim::Model::A1, false, ports.Path());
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

}  // namespace
}  // namespace pagetest
