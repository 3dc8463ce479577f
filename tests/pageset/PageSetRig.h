#pragma once
// The view's logic with the real page sets of both transports against
// simulated devices: a window that records what it would show and arms
// timers the test fires, a page site wired to the view as the application's
// is (page codes, exchanges, send command), and a host for the pages' own
// boxes and timers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/comm/CommWait.h"
#include "core/pages/SettingsPages.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "core/store/SettingsExport.h"
#include "tests/comm/CommTestRig.h"
#include "core/view/ViewLogic.h"

namespace pagesettest {

using commtest::SimDevice;
using commtest::TempFolder;

inline std::string U8(std::u16string_view s) { return qubo::cp932::ToUtf8(s); }
inline std::string Res(uint32_t id) { return U8(LoadResString(id)); }

// The view's window: boxes, questions and progress as text; timers armed
// until the test fires them; the pages are the real sets.
class ViewHost : public IViewHost {
public:
    CSettingsPageSet* usbPages = nullptr;
    CSettingsPageSet* lanPages = nullptr;
    std::vector<std::string> messages, questions;
    std::deque<bool> answers;  // empty: Yes
    std::set<int> armed;
    bool waitBoxVisible = false;
    std::function<void()> onPump;  // on every pass of a wait

    ViewHost() {
        SetUiPump([this] {
            if (onPump) onPump();
        });
    }
    ~ViewHost() override { SetUiPump({}); }

    void ShowMessage(std::u16string_view text, MessageIcon) override { messages.push_back(U8(text)); }
    bool AskYesNo(std::u16string_view text) override {
        questions.push_back(U8(text));
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowProgress(std::u16string_view) override {}
    void HideProgress() override {}
    void SetStatusText(std::u16string_view) override {}
    void EnablePages(bool, bool) override {}
    void EnableBasicSheet(int, bool) override {}
    void LockSettingsSheets(int, bool) override {}
    void StartTimer(int id, int) override { armed.insert(id); }
    void ShowWaitBox(std::u16string_view) override { waitBoxVisible = true; }
    bool IsWaitBoxVisible() override { return waitBoxVisible; }
    void DestroyWaitBox() override { waitBoxVisible = false; }
    void RefreshAddressLists() override {}
    void SetSearchPending() override {}
    ICommPages& Pages(int t) override { return t == kTransportUsb ? *usbPages : *lanPages; }
    void KillTimer(int id) override { armed.erase(id); }
    bool IsViewVisible() override { return true; }
    void ShowLanTab() override {}
    void PostClose() override {}
};

// What the pages ask of the view, answered by the view's logic as the
// application's site does.
class ViewSite : public IPageSite, public ICurTimeSite {
public:
    explicit ViewSite(CQuboViewLogic& view) : m_view(view) {}
    std::vector<std::string> boxes;
    std::vector<uint32_t> posted;

    int32_t& PageCode(int t) override { return t == kTransportUsb ? m_view.m_nUsbPageCode : m_view.m_nLanPageCode; }
    void PostShowMessage(uint32_t id) override { posted.push_back(id); }
    void ShowMessageBox(std::u16string_view text) override { boxes.push_back(U8(text)); }
    void EnablePages(bool enable, bool bothSides) override { m_view.Host().EnablePages(enable, bothSides); }
    void SendSettings() override { m_view.OnSendSettings(); }
    void ShowHelpTopic(uint32_t) override {}
    void ShowOperationGuide() override {}
    int ViewState() override { return m_view.m_nViewState; }
    void SetTransport(int t) override { m_view.m_nTransport = t; }
    void SaveTab(int) override {}
    CQuboViewComm* ViewComm() override { return &m_view; }

    void ShowProgress(std::u16string_view) override {}
    void HideProgress() override {}
    void ShowInfoBox(std::u16string_view text) override { boxes.push_back(U8(text)); }
    void ReloadDspList(int t, int parts) override { m_view.Host().Pages(t).ReloadDspList(parts); }

private:
    CQuboViewLogic& m_view;
};

// The recording and send-test pages' own boxes and timers.
class CommandHost : public IPageCommandHost {
public:
    std::vector<std::string> boxes;
    void ShowMessage(std::u16string_view text, MessageIcon) override { boxes.push_back(U8(text)); }
    bool AskYesNo(std::u16string_view) override { return true; }
    void ShowProgress(std::u16string_view) override {}
    void HideProgress() override {}
    void ReloadAlarmPage(int) override {}
    void ReloadDspList(int, int) override {}
    void StartTimer(int, int) override {}
    void StopTimer(int) override {}
};

class PageSetTest : public ::testing::Test {
protected:
    TempFolder ports{"QUBO_USB_PORTS_DIR"};
    TempFolder home{"HOME"};
    CQuboDocData doc;
    ViewHost host;
    CQuboViewLogic view{host, doc};
    ViewSite site{view};
    CommandHost cmd;
    CSettingsPageSet usb{kTransportUsb, &site, &doc};
    CSettingsPageSet lan{kTransportLan, &site, &doc};

    void SetUp() override {
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        commtest::EnterTestHome(home.Path(), doc);
        g_nUsbCommResult = 0;
        g_nLanCommResult = 0;
        host.usbPages = &usb;
        host.lanPages = &lan;
        for (CSettingsPageSet* set : {&usb, &lan}) {
            static_cast<CSetTest&>(set->Page(PAGE_TEST)).SetCommandHost(&cmd);
            static_cast<CSetRecording&>(set->Page(PAGE_RECORDING)).SetCommandHost(&cmd);
        }
        // The window is up: the USB poll is armed.
        view.InitialUpdate(kTransportUsb);
        view.OnTimer(IDT_WAIT_VISIBLE);
    }
    void TearDown() override { commtest::LeaveTestHome(); }

    CSettingsPageSet& Set(bool lanSide) { return lanSide ? lan : usb; }
    static int Transport(bool lanSide) { return lanSide ? kTransportLan : kTransportUsb; }

    // The page's window is made and activated, as its sheet does when the user opens it.
    static void Show(CSettingsPageSet& set, int code) {
        set.Page(code).OnInitDialog();
        set.Page(code).OnSetActive();
    }

    // A device with the given settings, on a transport, not yet read.
    std::unique_ptr<SimDevice> Plug(devsim::Model model, bool lanSide,
                                    const std::vector<std::pair<std::string, std::string>>& settings = {}) {
        auto d = std::make_unique<SimDevice>(model, lanSide, ports.Path());
        for (const auto& [k, v] : settings) EXPECT_TRUE(d->Dev().Set(k, v)) << k;
        EXPECT_TRUE(d->Start());
        return d;
    }
    // Reads all settings the way each transport's road does: the USB poll, or
    // the LAN list's choice of a device. True when the pages were reloaded.
    bool Read(SimDevice& d, bool lanSide) {
        if (lanSide) return view.LanRcvAll(u"127.0.0.1", d.Port(), u"qubo") == 1;
        if (view.CheckUsbConnection(0) != 1) return false;
        view.UsbRcvAll();
        return doc.m_usbEdit.UINF.SER == d.Serial() && usb.IsLoaded(PAGE_DEVICE);
    }
    // The quit check asks, and the user keeps the program open.
    bool QuitWarns() {
        host.questions.clear();
        host.answers = {false, false};
        const int closed = view.ConfirmClose();
        host.answers.clear();
        return closed == 0 && !host.questions.empty();
    }
    // Fires a timer the way the window does: only an armed one.
    void Fire(int id) {
        ASSERT_TRUE(host.armed.count(id)) << std::hex << id << " is not armed";
        view.OnTimer(id);
    }
};

}  // namespace pagesettest
