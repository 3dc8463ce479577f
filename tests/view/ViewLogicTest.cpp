// The main view's timer state machine against simulated USB devices: waiting
// until visible, the poll and the automatic read, several devices, device
// changes during an exchange, and the put-off close.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/comm/CommJob.h"
#include "core/comm/CommWait.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "core/store/AddressList.h"
#include "core/store/SettingsExport.h"
#include "tests/comm/CommTestRig.h"
#include "core/view/ViewLogic.h"

namespace {

using commtest::FakePages;
using commtest::SimDevice;
using commtest::TempFolder;
using devsim::Model;

std::string Utf8(std::u16string_view s) { return qubo::cp932::ToUtf8(s); }
std::string Res(uint32_t id) { return Utf8(LoadResString(id)); }

// Records what the window would do; timers are a set of armed ids that the
// test fires by hand.
class FakeViewHost : public IViewHost {
public:
    FakePages usb, lan;
    std::vector<std::string> messages, questions, progress;
    std::deque<bool> answers;  // empty: Yes
    std::set<int> armed;
    std::vector<int> started;
    int hides = 0, closes = 0, lanTabs = 0, refreshes = 0;
    bool visible = true;
    std::function<void()> onPump;
    long pumps = 0;

    FakeViewHost() {
        SetUiPump([this] {
            ++pumps;
            if (onPump) onPump();
        });
    }
    ~FakeViewHost() override { SetUiPump({}); }

    void ShowMessage(std::u16string_view text, MessageIcon) override { messages.push_back(Utf8(text)); }
    bool AskYesNo(std::u16string_view text) override {
        questions.push_back(Utf8(text));
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowProgress(std::u16string_view text) override { progress.push_back(Utf8(text)); }
    void HideProgress() override { ++hides; }
    void SetStatusText(std::u16string_view) override {}
    void EnablePages(bool, bool) override {}
    void EnableBasicSheet(int, bool) override {}
    void LockSettingsSheets(int, bool) override {}
    void StartTimer(int id, int) override {
        armed.insert(id);
        started.push_back(id);
    }
    void ShowWaitBox(std::u16string_view) override {}
    bool IsWaitBoxVisible() override { return false; }
    void DestroyWaitBox() override {}
    void RefreshAddressLists() override { ++refreshes; }
    void SetSearchPending() override {}
    ICommPages& Pages(int t) override { return t == kTransportUsb ? static_cast<ICommPages&>(usb) : lan; }
    void KillTimer(int id) override { armed.erase(id); }
    bool IsViewVisible() override { return visible; }
    void ShowLanTab() override { ++lanTabs; }
    void PostClose() override { ++closes; }
    bool BoxShown() override { return box; }
    bool box = false;  // another box of the program is up
};

class ViewLogicTest : public ::testing::Test {
protected:
    TempFolder ports{"QUBO_USB_PORTS_DIR"};
    TempFolder home{"HOME"};
    CQuboDocData doc;
    FakeViewHost host;
    CQuboViewLogic view{host, doc};

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        std::filesystem::create_directories(GetSettingsTextPath().parent_path());
        SetAddressListFile(home.Path() / "AddrList.dat");
        g_pDocData = &doc;
        g_bCommIdle = 1;
        g_bSearching = 0;
        g_nUsbCommResult = 0;
        g_nLanCommResult = 0;
        g_dwUsbSerial = 0;
    }
    void TearDown() override {
        g_pDocData = nullptr;
        SetAddressListFile({});
    }

    std::unique_ptr<SimDevice> Plug(Model model) {
        auto d = std::make_unique<SimDevice>(model, false, ports.Path());
        EXPECT_TRUE(d->Start());
        return d;
    }

    // Fires a timer the way the window does: only an armed one.
    void Fire(int id) {
        ASSERT_TRUE(host.armed.count(id)) << std::hex << id << " is not armed";
        view.OnTimer(id);
    }
    void StartVisible(int tab = 0) {
        view.InitialUpdate(tab);
        Fire(IDT_WAIT_VISIBLE);
    }
};

TEST_F(ViewLogicTest, WaitsUntilTheWindowIsVisible) {
    host.visible = false;
    view.InitialUpdate(0);
    EXPECT_EQ(view.m_nViewState, VIEW_INITIALISED);
    Fire(IDT_WAIT_VISIBLE);
    Fire(IDT_WAIT_VISIBLE);
    EXPECT_EQ(host.armed, std::set<int>{IDT_WAIT_VISIBLE});
    EXPECT_EQ(view.m_nViewState, VIEW_INITIALISED);
    host.visible = true;
    Fire(IDT_WAIT_VISIBLE);
    EXPECT_EQ(host.armed, std::set<int>{IDT_USB_POLL});
    EXPECT_EQ(view.m_nViewState, VIEW_VISIBLE);
    EXPECT_EQ(host.lanTabs, 0);
}

TEST_F(ViewLogicTest, SavedLanTabIsShownAndThePollRunsAllTheSame) {
    StartVisible(1);
    EXPECT_EQ(view.m_nTransport, kTransportLan);
    EXPECT_EQ(host.lanTabs, 1);
    EXPECT_TRUE(host.armed.count(IDT_USB_POLL));
}

TEST_F(ViewLogicTest, PollWithoutDeviceLooksAgainAndThenReadsTheFirstDevice) {
    StartVisible();
    Fire(IDT_USB_POLL);
    EXPECT_EQ(view.Target(kTransportUsb).usbSerial, 0u);
    EXPECT_TRUE(host.armed.count(IDT_USB_POLL));
    EXPECT_FALSE(std::filesystem::exists(GetSettingsTextPath()));

    auto dev = Plug(Model::B1);
    Fire(IDT_USB_POLL);
    EXPECT_EQ(view.Target(kTransportUsb).usbSerial, dev->Serial());
    EXPECT_EQ(doc.m_usbEdit.UINF.SER, dev->Serial());
    EXPECT_EQ(host.usb.reloads, 1);
    EXPECT_TRUE(std::filesystem::exists(GetSettingsTextPath()));
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    // The poll ends for good once a device was read.
    EXPECT_FALSE(host.armed.count(IDT_USB_POLL));
    EXPECT_EQ(g_bCommIdle.load(), 1);
}

// After a factory reset the device's entry goes from the address list; a
// file that reads only as raw records is kept beside it first and the user
// is told where.
TEST_F(ViewLogicTest, FactoryResetKeepsAnAddressListReadAsRawRecords) {
    auto dev = Plug(Model::A1);
    StartVisible();
    Fire(IDT_USB_POLL);
    ASSERT_EQ(view.Target(kTransportUsb).usbSerial, dev->Serial());
    AddressListEntry entry;
    entry.SetAddress(u"10.0.0.5");
    entry.nPort = 62500;
    entry.dwSerial = dev->Serial();
    const AddressRecordBytes record = EncodeAddressEntry(entry);
    const std::string raw(record.begin(), record.end());
    std::ofstream(GetAddressListFile(), std::ios::binary) << raw;

    view.OnFactoryReset();

    const auto lines = dev->Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("MODE=FACTORY") != std::string::npos; }));
    EXPECT_EQ(std::count(host.messages.begin(), host.messages.end(), Res(3404)), 0);
    const std::filesystem::path kept = GetAddressListFile().string() + ".unscrambled";
    EXPECT_EQ(std::count(host.messages.begin(), host.messages.end(),
                         Utf8(AddressListSaveMessage(ADDRLIST_ORIGINAL_KEPT))),
              1);
    EXPECT_NE(Utf8(AddressListSaveMessage(ADDRLIST_ORIGINAL_KEPT)).find(kept.string()), std::string::npos);
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), raw);
    // Its only entry went: no list is left.
    EXPECT_FALSE(std::filesystem::exists(GetAddressListFile()));
}

TEST_F(ViewLogicTest, TwoDevicesWarnAndWaitUntilOneGoes) {
    auto a = Plug(Model::A1);
    auto b = Plug(Model::B2);
    StartVisible();
    // The wait ends only through a device change; a few passes prove it waits.
    host.onPump = [&] {
        if (host.messages.size() == 1 && host.pumps > 30) {
            host.onPump = nullptr;
            b->Stop();
            view.OnDeviceChange();
        }
    };
    Fire(IDT_USB_POLL);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], Res(3000));
    EXPECT_GT(host.pumps, 30);
    // That check found nothing usable; the poll looks again and reads the one left.
    EXPECT_EQ(view.Target(kTransportUsb).usbSerial, 0u);
    EXPECT_TRUE(host.armed.count(IDT_USB_POLL));
    EXPECT_TRUE(host.armed.count(IDT_DEVICE_CHANGE));
    Fire(IDT_USB_POLL);
    EXPECT_EQ(view.Target(kTransportUsb).usbSerial, a->Serial());
    EXPECT_EQ(doc.m_usbEdit.UINF.SER, a->Serial());
}

TEST_F(ViewLogicTest, DeviceChangeDuringAnExchangeOnlyRearmsTheCheck) {
    g_nUsbCommResult = COMM_PENDING;
    view.OnDeviceChange();
    EXPECT_EQ(g_nUsbCommResult.load(), COMM_PENDING);
    EXPECT_TRUE(host.armed.count(IDT_DEVICE_CHANGE));
    // Nor does the poll start a check meanwhile.
    StartVisible();
    Fire(IDT_USB_POLL);
    EXPECT_TRUE(host.armed.count(IDT_USB_POLL));
    EXPECT_EQ(g_nUsbCommResult.load(), COMM_PENDING);
    g_nUsbCommResult = 0;
    host.armed.clear();

    // During a read started by the poll a device change neither ends the read
    // early nor starts a check on the same link.
    auto dev = Plug(Model::A2);
    dev->Dev().AddFault({"RCURP", devsim::FaultKind::Delay, "", 300, 0, 1});
    host.usb.loaded.insert(PAGE_DEVICE);
    StartVisible();
    bool changed = false;
    host.onPump = [&] {
        if (!changed && g_nUsbCommResult.load() == COMM_PENDING && g_bCommIdle.load() == 0) {
            changed = true;
            view.OnDeviceChange();
            view.OnTimer(IDT_DEVICE_CHANGE);  // the re-check comes due while the read runs
        }
    };
    Fire(IDT_USB_POLL);
    EXPECT_TRUE(changed);
    EXPECT_EQ(doc.m_usbEdit.UINF.SER, dev->Serial());
    const auto cmds = dev->Commands();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "RUINF"), 1);
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back(), "EISUC");
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    // The re-check went back to its timer and runs once the read is over.
    EXPECT_TRUE(host.armed.count(IDT_DEVICE_CHANGE));
    host.onPump = nullptr;
    dev->ClearLog();
    Fire(IDT_DEVICE_CHANGE);
    EXPECT_TRUE(host.questions.empty());  // same device: nothing asked
    EXPECT_TRUE(dev->Commands().empty());  // the check counts devices, it does not talk to them
}

TEST_F(ViewLogicTest, DeviceChangeBeforeTheFirstReadLeavesItToThePoll) {
    StartVisible();
    view.OnDeviceChange();
    host.armed.erase(IDT_USB_POLL);
    Fire(IDT_DEVICE_CHANGE);
    EXPECT_TRUE(host.armed.empty());
}

TEST_F(ViewLogicTest, AnotherDeviceAfterAReadAsksAndReadsIt) {
    auto a = Plug(Model::B1);
    StartVisible();
    Fire(IDT_USB_POLL);
    ASSERT_EQ(view.Target(kTransportUsb).usbSerial, a->Serial());
    a->Stop();
    auto b = Plug(Model::B2);
    view.OnDeviceChange();
    Fire(IDT_DEVICE_CHANGE);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], Res(3009));
    EXPECT_EQ(view.Target(kTransportUsb).usbSerial, b->Serial());
    Fire(IDT_USB_READ);
    EXPECT_EQ(doc.m_usbEdit.UINF.SER, b->Serial());
}

TEST_F(ViewLogicTest, CloseAsksPerSideWithUnsentSettings) {
    StartVisible();
    struct Case {
        int usbMask, lanMask;
        bool lanTarget;
        std::deque<bool> answers;
        int expected;
        std::vector<uint32_t> asked;  // the side's title of each question
    };
    const Case cases[] = {
        {0, 0, false, {}, 1, {}},
        {1, 0, false, {false}, 0, {1300}},
        {1, 0, false, {true}, 1, {1300}},
        {0, 8, false, {}, 1, {}},  // no LAN device read: the LAN side is not asked
        {0, 8, true, {false}, 0, {1301}},
        {0x100, 64, true, {true, true}, 1, {1300, 1301}},
        {2, 4, true, {true, false}, 0, {1300, 1301}},
    };
    for (const Case& c : cases) {
        host.usb.unsentMask = c.usbMask;
        host.lan.unsentMask = c.lanMask;
        view.SetLanTarget(DeviceTarget::Lan(c.lanTarget ? u"127.0.0.1" : u"", 0, u""));
        host.answers = c.answers;
        host.questions.clear();
        view.m_nViewState = VIEW_VISIBLE;
        EXPECT_EQ(view.ConfirmClose(), c.expected);
        ASSERT_EQ(host.questions.size(), c.asked.size());
        for (size_t i = 0; i < c.asked.size(); ++i)
            EXPECT_EQ(host.questions[i], "(" + Res(c.asked[i]) + ")\n" + Res(3090));
        EXPECT_EQ(view.m_nViewState, c.expected ? VIEW_CLOSING : VIEW_VISIBLE);
        EXPECT_FALSE(host.armed.count(IDT_CLOSE_WAIT));
    }
}

TEST_F(ViewLogicTest, CloseDuringWorkWaitsShowingItAndClosesAfterwards) {
    struct Busy {
        const char* name;
        std::function<void()> set, clear;
    };
    const Busy cases[] = {
        {"USB exchange", [] { g_nUsbCommResult = COMM_PENDING; }, [] { g_nUsbCommResult = 13; }},
        {"LAN exchange", [] { g_nLanCommResult = COMM_PENDING; }, [] { g_nLanCommResult = 1; }},
        {"between two exchanges", [] { g_bCommIdle = 0; }, [] { g_bCommIdle = 1; }},
        {"LAN search", [] { g_bSearching = 1; }, [] { g_bSearching = 0; }},
    };
    StartVisible();
    for (const Busy& b : cases) {
        host.progress.clear();
        host.closes = 0;
        host.armed = {IDT_USB_POLL};
        b.set();
        EXPECT_EQ(view.ConfirmClose(), 0) << b.name;
        EXPECT_TRUE(host.armed.count(IDT_CLOSE_WAIT)) << b.name;
        EXPECT_FALSE(host.armed.count(IDT_USB_POLL)) << b.name;
        Fire(IDT_CLOSE_WAIT);
        EXPECT_EQ(host.progress, (std::vector<std::string>{"", Res(3085)})) << b.name;
        EXPECT_TRUE(host.armed.count(IDT_CLOSE_WAIT)) << b.name;
        EXPECT_EQ(host.closes, 0) << b.name;
        b.clear();
        const int hides = host.hides;
        Fire(IDT_CLOSE_WAIT);
        EXPECT_EQ(host.hides, hides + 1) << b.name;
        EXPECT_EQ(host.closes, 1) << b.name;
        EXPECT_EQ(view.ConfirmClose(), 1) << b.name;
        view.m_nViewState = VIEW_VISIBLE;
    }
}

// A close while another box is up waits for it, its closing box kept off
// that box, also when one comes up while the close waits for an exchange.
TEST_F(ViewLogicTest, CloseWaitsForABoxThatIsUpAndKeepsItsBoxOffIt) {
    StartVisible();
    host.box = true;
    EXPECT_EQ(view.ConfirmClose(), 0);
    Fire(IDT_CLOSE_WAIT);
    EXPECT_TRUE(host.progress.empty());
    EXPECT_TRUE(host.armed.count(IDT_CLOSE_WAIT));
    EXPECT_EQ(host.closes, 0);

    // The box is answered while an exchange still runs: the closing box shows.
    host.box = false;
    g_nUsbCommResult = COMM_PENDING;
    Fire(IDT_CLOSE_WAIT);
    EXPECT_EQ(host.progress, (std::vector<std::string>{"", Res(3085)}));
    // The exchange shows a message: the closing box leaves it.
    host.box = true;
    int hides = host.hides;
    Fire(IDT_CLOSE_WAIT);
    EXPECT_EQ(host.hides, hides + 1);
    EXPECT_EQ(host.progress.size(), 2u);
    EXPECT_EQ(host.closes, 0);

    host.box = false;
    g_nUsbCommResult = 1;
    hides = host.hides;
    Fire(IDT_CLOSE_WAIT);
    EXPECT_EQ(host.hides, hides + 1);
    EXPECT_EQ(host.closes, 1);
    EXPECT_FALSE(host.armed.count(IDT_CLOSE_WAIT));
    EXPECT_EQ(view.ConfirmClose(), 1);
}

TEST_F(ViewLogicTest, CloseWaitEndsAWaitOnSeveralDevices) {
    auto a = Plug(Model::A1);
    auto b = Plug(Model::A2);
    StartVisible();
    bool asked = false;
    host.onPump = [&] {
        if (!asked && host.messages.size() == 1) {
            asked = true;
            EXPECT_EQ(view.ConfirmClose(), 0);
            Fire(IDT_CLOSE_WAIT);  // turns the wait's -2 into -1
        }
    };
    Fire(IDT_USB_POLL);
    EXPECT_TRUE(asked);
    EXPECT_EQ(view.Target(kTransportUsb).usbSerial, 0u);
    // The poll stays stopped while the close waits; the wait's timer closes.
    EXPECT_FALSE(host.armed.count(IDT_USB_POLL));
    EXPECT_EQ(host.closes, 0);  // it fired inside the poll's handler
    host.onPump = nullptr;
    Fire(IDT_CLOSE_WAIT);
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(view.ConfirmClose(), 1);
}

TEST_F(ViewLogicTest, KeepingTheProgramAfterAPutOffCloseRestartsThePoll) {
    StartVisible();
    g_bCommIdle = 0;
    EXPECT_EQ(view.ConfirmClose(), 0);
    g_bCommIdle = 1;
    Fire(IDT_CLOSE_WAIT);
    EXPECT_EQ(host.closes, 1);
    host.usb.unsentMask = 1;
    host.answers = {false};
    EXPECT_EQ(view.ConfirmClose(), 0);
    EXPECT_TRUE(host.armed.count(IDT_USB_POLL));
    // No close waits any more: a poll that finds the link busy looks again later.
    g_bCommIdle = 0;
    Fire(IDT_USB_POLL);
    g_bCommIdle = 1;
    EXPECT_TRUE(host.armed.count(IDT_USB_POLL));
}

TEST_F(ViewLogicTest, GetSettingsAsksOnlyWithUnsentSettings) {
    auto dev = Plug(Model::A1);
    StartVisible();
    Fire(IDT_USB_POLL);
    ASSERT_EQ(host.usb.reloads, 1);
    host.usb.unsentMask = 8;
    host.answers = {false};
    view.OnGetSettingsUsb();
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], "(" + Res(1300) + ")\n" + Res(3094));
    EXPECT_EQ(host.usb.reloads, 1);
    host.usb.unsentMask = 0;
    view.OnGetSettingsUsb();
    EXPECT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.usb.reloads, 2);
    EXPECT_EQ(host.usb.emptied, 1);
}

}  // namespace
