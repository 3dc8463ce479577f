// The menu's read of all settings and the factory reset: the read goes to the
// device attached now, also after a read that failed, and no menu command
// starts an exchange while a page's exchange waits for its device.

#include <algorithm>

#include "core/pages/SetGeneral.h"
#include "tests/pageset/PageSetRig.h"

namespace pagesettest {
namespace {

using devsim::Model;

class MenuReadTest : public PageSetTest {
protected:
    void SetUp() override {
        PageSetTest::SetUp();
        Show(usb, PAGE_DEVICE);
        Show(usb, PAGE_RECORDING);
    }
    std::string DeviceName() {
        const CPageItem* item = usb.Page(PAGE_DEVICE).FindItem(CSetGeneral::kName);
        return item ? U8(std::get<std::u16string>(item->m_value)) : "<no item>";
    }
    CSetRecording& Rec() { return static_cast<CSetRecording&>(usb.Page(PAGE_RECORDING)); }
};

TEST_F(MenuReadTest, AfterAFailedReadTheMenuReadsTheDeviceAttachedNow) {
    auto a = Plug(Model::A1, false, {{"UINF.NAME", "Attic"}});
    a->Dev().AddFault({"RCURP", devsim::FaultKind::Status, "2-1", 0, 0, 1});
    Fire(IDT_USB_POLL);
    ASSERT_EQ(host.messages.size(), 1u);  // the read failed
    ASSERT_FALSE(usb.IsLoaded(PAGE_DEVICE));
    EXPECT_FALSE(host.armed.count(IDT_USB_POLL));
    a->ClearLog();

    a->Stop();
    auto b = Plug(Model::B1, false, {{"UINF.NAME", "Annex"}});
    // Without a complete read the notification is left alone.
    view.OnDeviceChange();
    Fire(IDT_DEVICE_CHANGE);
    EXPECT_TRUE(host.questions.empty());
    host.messages.clear();

    // The menu asks about the other device, and Yes reads it.
    view.OnGetSettingsUsb();
    ASSERT_EQ(host.questions, std::vector<std::string>{Res(3009)});
    EXPECT_TRUE(b->Commands().empty());
    Fire(IDT_USB_READ);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(doc.m_usbEdit.UINF.SER, b->Serial());
    EXPECT_TRUE(usb.IsLoaded(PAGE_DEVICE));
    EXPECT_EQ(DeviceName(), "Annex");
    EXPECT_TRUE(a->Commands().empty());
}

TEST_F(MenuReadTest, NoToTheQuestionReadsNothingAndTheNextMenuReadReadsTheNewDevice) {
    auto a = Plug(Model::A1, false, {{"UINF.NAME", "Attic"}});
    Fire(IDT_USB_POLL);
    ASSERT_EQ(DeviceName(), "Attic");
    a->Stop();
    auto b = Plug(Model::A2, false, {{"UINF.NAME", "Annex"}});

    host.answers = {false};
    view.OnGetSettingsUsb();
    EXPECT_EQ(host.questions, std::vector<std::string>{Res(3009)});
    EXPECT_FALSE(host.armed.count(IDT_USB_READ));
    EXPECT_TRUE(b->Commands().empty());
    EXPECT_EQ(DeviceName(), "Attic");

    // Asked once: the device is known now and the menu reads it at once.
    view.OnGetSettingsUsb();
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(DeviceName(), "Annex");
    EXPECT_EQ(doc.m_usbEdit.UINF.SER, b->Serial());
}

TEST_F(MenuReadTest, MenuReadOfTheSameDeviceAsksNothing) {
    auto a = Plug(Model::B2, false, {{"UINF.NAME", "Attic"}});
    Fire(IDT_USB_POLL);
    ASSERT_EQ(DeviceName(), "Attic");
    ASSERT_TRUE(a->Dev().Set("UINF.NAME", "Loft"));
    a->ClearLog();
    view.OnGetSettingsUsb();
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(DeviceName(), "Loft");
    const auto cmds = a->Commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.front(), "RUINF");
    EXPECT_EQ(cmds.back(), "EISUC");
}

TEST_F(MenuReadTest, PageCommandsAndTheFactoryResetKeepTheMenuFromStartingAnotherExchange) {
    auto dev = Plug(Model::A1, false);
    Fire(IDT_USB_POLL);
    ASSERT_TRUE(usb.IsLoaded(PAGE_DEVICE));
    struct Case {
        const char* command;
        std::function<void()> run;
        long reads;  // RUINF the device receives: the reset reads the device again
    };
    const Case cases[] = {
        {"EIRSP", [&] { Rec().OnBnClickedStopRec(); }, 0},
        {"EISET", [&] { Rec().OnBnClickedStartRec(); }, 0},
        {"EINIT", [&] { view.OnFactoryReset(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        dev->ClearLog();
        host.messages.clear();
        host.questions.clear();
        dev->Dev().AddFault({c.command, devsim::FaultKind::Delay, "", 300, 0, 1});
        int idleMeanwhile = -1;
        // While the device takes its time, the user picks the menu's read.
        host.onPump = [&] {
            if (idleMeanwhile < 0 && g_nUsbCommResult.load() == COMM_PENDING) {
                idleMeanwhile = g_bCommIdle.load();
                view.OnGetSettingsUsb();
                view.OnFactoryReset();
            }
        };
        c.run();
        host.onPump = nullptr;
        EXPECT_EQ(idleMeanwhile, 0);
        const auto cmds = dev->Commands();
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(cmds.front(), c.command);
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "RUINF"), c.reads);
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "EINIT"), c.command == std::string("EINIT") ? 1 : 0);
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
        EXPECT_EQ(g_bCommIdle.load(), 1);
    }
    EXPECT_EQ(doc.m_usbEdit.UINF.SER, dev->Serial());
}

}  // namespace
}  // namespace pagesettest
