// The page tree in real windows: built under a frame with the view's logic,
// driven through wx calls. Runs in a private network namespace.

#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "pages/MailFtpPageWnd.h"
#include "pages/SheetSettings.h"
#include "pages/ViewPageSite.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "core/store/SettingsExport.h"
#include "tests/comm/CommTestRig.h"
#include "tests/launcher/LauncherTestUtil.h"
#include "tests/pages/TestPages.h"
#include "ui/MessageBox.h"
#include "ui/WxText.h"
#include "ui/BasePgpValue.h"
#include "ui/MainFrame.h"

#include "tests/support/GuiTestSupport.h"
#include "tests/support/X11Windows.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

using namespace std::chrono_literals;

namespace {

using pagetest::kName;
using pagetest::TestPage;

using qubotest::FirstFocusable;
using qubotest::Pump;

std::string U8(const wxString& s) { return s.ToStdString(wxConvUTF8); }

// The view's window as far as the exchanges and the pages ask for it.
class TreeHost : public IViewHost {
public:
    CSheetSettings* tree = nullptr;
    std::vector<std::u16string> messages;
    bool realBoxes = false;
    void ShowMessage(std::u16string_view text, MessageIcon) override {
        messages.emplace_back(text);
        if (realBoxes) QuboMessageBox(text, wxOK | wxICON_WARNING, wxTheApp->GetTopWindow());
    }
    bool AskYesNo(std::u16string_view) override { return true; }
    void ShowProgress(std::u16string_view) override {}
    void HideProgress() override {}
    void SetStatusText(std::u16string_view) override {}
    void EnablePages(bool enable, bool both) override { tree->EnablePages(enable, both); }
    void EnableBasicSheet(int transport, bool enable) override { tree->EnableBasicSheet(transport, enable); }
    void LockSettingsSheets(int transport, bool lock) override { tree->LockSheets(transport, lock); }
    void StartTimer(int, int) override {}
    void ShowWaitBox(std::u16string_view) override {}
    bool IsWaitBoxVisible() override { return false; }
    void DestroyWaitBox() override {}
    void RefreshAddressLists() override {}
    void SetSearchPending() override {}
    ICommPages& Pages(int transport) override { return tree->Pages(transport); }
    void KillTimer(int) override {}
    bool IsViewVisible() override { return true; }
    void ShowLanTab() override { tree->ShowTab(kTransportLan); }
    void PostClose() override {}
};

class GuiPages : public testing::Test {
protected:
    commtest::TempFolder home{"HOME"};
    commtest::TempFolder ports{"QUBO_USB_PORTS_DIR"};
    wxFrame* frame = nullptr;
    CQuboDocData doc;
    TreeHost host;
    CQuboViewLogic view{host, doc};
    std::unique_ptr<CViewPageSite> site;
    CSheetSettings* tree = nullptr;
    std::vector<std::string> boxes;

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
        std::filesystem::create_directories(home.Path() / ".config");
        delete wxConfigBase::Set(new wxFileConfig("Qubo_ZodozozUvo", "", (home.Path() / "profile.ini").string(),
                                                  "", wxCONFIG_USE_LOCAL_FILE));
        SetMessageBoxHook([this](const wxString& text, const wxString&, long) {
            boxes.push_back(U8(text));
            return wxOK;
        });
        g_pDocData = &doc;
        g_bCommIdle = 1;
        frame = new wxFrame(nullptr, wxID_ANY, "pages", wxPoint(0, 0), wxSize(1100, 800));
        auto* bar = new wxMenuBar;
        for (const char* title : {"File", "Help"}) {
            auto* menu = new wxMenu;
            menu->Append(wxID_ANY, wxString(title) + " item");
            bar->Append(menu, title);
        }
        frame->SetMenuBar(bar);
        site = std::make_unique<CViewPageSite>(view, frame);
        Build();
        frame->Show();
        Pump();
    }
    void TearDown() override {
        frame->Destroy();
        Pump(50ms);
        SetMessageBoxHook({});
        delete wxConfigBase::Set(nullptr);
        g_pDocData = nullptr;
    }
    // The tree with a device page that has items of its own (name, interval).
    void Build() {
        tree = new CSheetSettings(frame, *site, doc, [](int, int code) -> std::unique_ptr<CSettingsPageModel> {
            if (code == PAGE_DEVICE || code == PAGE_TEST) return std::make_unique<TestPage>(pagetest::RealTraits(code));
            switch (code) {
            case PAGE_NETWORK: return std::make_unique<CSetNetwork>();
            case PAGE_BROWSER: return std::make_unique<CSetBrowser>();
            case PAGE_CURRENT: return std::make_unique<CSetCurrent>();
            case PAGE_ALARM: return std::make_unique<CSetAlarm>();
            case PAGE_SENDRECDATA: return std::make_unique<CSetSendRecData>();
            case PAGE_RECORDING: return std::make_unique<CSetRecording>();
            case PAGE_CLOCK: return std::make_unique<CSetCurTime>();
            default: return std::make_unique<CSetDspList>();
            }
        });
        site->SetTree(tree);
        host.tree = tree;
        frame->SendSizeEvent();
    }
    void Rebuild() {
        site->SetTree(nullptr);
        tree->Destroy();
        Pump(50ms);
        Build();
        Pump();
    }
    // The page's send button, with the exchange's waits pumping events.
    void ClickSend(CSettingsPageWnd* page) {
        SetUiPump([] { wxTheApp->ProcessPendingEvents(); });
        wxCommandEvent send(wxEVT_BUTTON, page->SendButton()->GetId());
        send.SetEventObject(page->SendButton());
        page->SendButton()->GetEventHandler()->ProcessEvent(send);
        SetUiPump({});
    }
    CSettingsSheet* BasicSheet(int transport) { return tree->Tab(transport)->FuncSheet()->Page(FUNC_BASE)->Sheet(); }
    // The device read, then the alarm page of the USB side chosen; null when the read failed.
    CMailFtpPageWnd* ReadAndShowAlarmPage(commtest::SimDevice& dev) {
        ReadUsbDevice(dev);
        if (HasFatalFailure()) return nullptr;
        CSettingsSheet* basic = BasicSheet(kTransportUsb);
        basic->SetSelection(PAGE_ALARM);
        Pump();
        return dynamic_cast<CMailFtpPageWnd*>(basic->PageWnd(PAGE_ALARM));
    }
    // A mouse click where a user would make it.
    std::unique_ptr<wxUIActionSimulator> sim;
    void ClickAt(const wxPoint& screen) {
        if (!sim) sim = std::make_unique<wxUIActionSimulator>();
        sim->MouseMove(screen);
        Pump(60ms);
        sim->MouseClick();
        Pump();
    }
    // The user picks the item by its caption, then gives it a new value.
    void PickAndChange(CMailFtpPageWnd* page, int id, const wxVariant& value) {
        wxPGProperty* p = page->PropertyOf(id);
        ASSERT_NE(p, nullptr) << id;
        CBasePGCtrl* grid = page->Grid();
        const wxRect r = grid->GetPropertyRect(p, p);
        ClickAt(grid->ClientToScreen(grid->CalcScrolledPosition(wxPoint(20, r.y + r.height / 2))));
        ASSERT_EQ(grid->GetSelection(), p) << id;
        grid->ChangePropertyValue(p, value);
        Pump();
    }
    // A click on the check box of a limit item.
    void ClickCheck(CMailFtpPageWnd* page, CBasePgpStr_Limit* limit) {
        page->Grid()->Refresh();
        Pump();
        const wxRect box = limit->GetCheckRect();
        ASSERT_FALSE(box.IsEmpty());
        ClickAt(page->Grid()->ClientToScreen(
            page->Grid()->CalcScrolledPosition(wxPoint(box.x + box.width / 2, box.y + box.height / 2))));
    }
    // Reads the simulated USB device into the pages through the view.
    void ReadUsbDevice(commtest::SimDevice& dev) {
        SetAddressListFile(home.Path() / "AddrList.dat");
        std::filesystem::create_directories(GetSettingsTextPath().parent_path());
        ASSERT_TRUE(dev.Start());
        SetUiPump([] { wxTheApp->ProcessPendingEvents(); });
        ASSERT_EQ(view.CheckUsbConnection(0), 1);
        view.UsbRcvAll();
        SetUiPump({});
    }
};

TEST_F(GuiPages, TreeBuildsTheUsbSideWithItsFunctionPagesAndSheets) {
    EXPECT_EQ(tree->GetPageCount(), 2u);
    EXPECT_EQ(U8(tree->GetPageText(0)), "USBによる設定");
    EXPECT_EQ(U8(tree->GetPageText(1)), "ネットワーク経由の設定");
    CFuncSheet* fs = tree->Tab(kTransportUsb)->FuncSheet();
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->m_bCreated, 1);
    const char* funcs[] = {"基本動作設定", "時刻設定", "記録設定", "送信テスト"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(U8(fs->GetPageText(i)), funcs[i]);
    const char* pages[] = {"本体設定", "ネットワーク設定", "Web Viewer設定", "現在値送信設定", "警報設定",
                           "記録データ送信設定", "設定一覧"};
    CSettingsSheet* basic = BasicSheet(kTransportUsb);
    ASSERT_EQ(basic->GetPageCount(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(U8(basic->GetPageText(i)), pages[i]);
    EXPECT_EQ(basic->GetSelection(), 0);
    // Every USB page was activated once; the device page is the one shown.
    for (int code = 0; code < CSettingsPageSet::kPageCount; ++code) EXPECT_TRUE(tree->Pages(0).IsShown(code)) << code;
    EXPECT_EQ(view.m_nUsbPageCode, PAGE_DEVICE);
    EXPECT_GT(g_nFrameFixedWidth, 0);
    // The send button of a shown page follows the idle flag.
    wxButton* send = basic->PageWnd(0)->SendButton();
    ASSERT_NE(send, nullptr);
    tree->EnablePages(false, true);
    EXPECT_FALSE(send->IsEnabled());
    tree->EnablePages(true, true);
    EXPECT_TRUE(send->IsEnabled());
    // The LAN side does not exist yet.
    EXPECT_EQ(tree->Tab(kTransportLan)->m_bCreated, 0);
    EXPECT_FALSE(tree->Pages(kTransportLan).IsShown(PAGE_DEVICE));
}

TEST_F(GuiPages, LanSideIsBuiltOnItsFirstActivationOnly) {
    // Before the view is visible a tab changes neither transport nor "Tab".
    view.m_nViewState = 1;
    tree->ShowTab(kTransportLan);
    Pump();
    EXPECT_EQ(tree->Tab(kTransportLan)->m_bCreated, 1);
    EXPECT_EQ(view.m_nTransport, kTransportUsb);
    EXPECT_FALSE(wxConfigBase::Get()->HasEntry("/Settings/Tab"));
    CFuncSheet* lan = tree->Tab(kTransportLan)->FuncSheet();
    ASSERT_NE(lan, nullptr);
    EXPECT_EQ(U8(lan->GetPageText(1)), "時刻設定");
    EXPECT_TRUE(tree->Pages(kTransportLan).IsShown(PAGE_DEVICE));
    EXPECT_NE(static_cast<CBaseNetBase*>(lan->Page(FUNC_TIME))->List(), nullptr);

    view.m_nViewState = 2;
    tree->ShowTab(kTransportUsb);
    Pump();
    EXPECT_EQ(view.m_nTransport, kTransportUsb);
    tree->ShowTab(kTransportLan);
    Pump();
    EXPECT_EQ(tree->Tab(kTransportLan)->FuncSheet(), lan);
    EXPECT_EQ(view.m_nTransport, kTransportLan);
    EXPECT_EQ(CSheetSettings::ReadSavedTab(), 1);
}

TEST_F(GuiPages, SavedTabIsRestoredAtTheNextStart) {
    view.m_nViewState = 2;
    tree->ShowTab(kTransportLan);
    Pump();
    Rebuild();
    EXPECT_EQ(tree->GetSelection(), 0);
    EXPECT_EQ(tree->Tab(kTransportLan)->m_bCreated, 0);
    tree->ShowTab(CSheetSettings::ReadSavedTab());
    Pump();
    EXPECT_EQ(tree->GetSelection(), 1);
    EXPECT_EQ(tree->Tab(kTransportLan)->m_bCreated, 1);
}

TEST_F(GuiPages, LeavingAPageWithAnInvalidItemIsVetoed) {
    doc.m_usbEdit.UINF.NAME = u"Qubo1";
    doc.m_usbEdit.WEBP.INT = 60;
    tree->Pages(kTransportUsb).ReloadFromDoc();
    // The device page builds its grid after a read (it is shown).
    CSettingsSheet* basic = BasicSheet(kTransportUsb);
    CSettingsPageWnd* page = basic->PageWnd(0);
    wxPGProperty* name = page->PropertyOf(kName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(U8(name->GetValueAsString()), "Qubo1");

    page->Grid()->ChangePropertyValue(name, wxString());
    Pump();
    EXPECT_EQ(CBasePGCtrl::AsItem(name)->m_nChangeMark, -1);
    ASSERT_EQ(boxes.size(), 1u);  // the page's message, posted

    basic->SetSelection(1);
    Pump();
    EXPECT_EQ(basic->GetSelection(), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "誤った入力があります。(本体設定)");
    EXPECT_EQ(doc.m_usbEdit.UINF.NAME, u"Qubo1");

    page->Grid()->ChangePropertyValue(name, wxString("Lab"));
    Pump();
    EXPECT_EQ(CBasePGCtrl::AsItem(name)->m_nChangeMark, 1);
    basic->SetSelection(1);
    Pump();
    EXPECT_EQ(basic->GetSelection(), 1);
    EXPECT_EQ(view.m_nUsbPageCode, PAGE_NETWORK);
    EXPECT_EQ(doc.m_usbEdit.UINF.NAME, u"Lab");
}

// A click on an unavailable item gives the grid the keys, though the item
// opens no editor: Tab and Down move on in the grid instead of leaving the
// keys with the page list that had them.
TEST_F(GuiPages, AClickOnAnUnavailableItemGivesTheGridTheKeys) {
    view.m_nViewState = 2;
    tree->ShowTab(kTransportLan);
    Pump();
    tree->Pages(kTransportLan).ReloadFromDoc();
    CSettingsSheet* basic = BasicSheet(kTransportLan);
    basic->SetSelection(PAGE_NETWORK);
    Pump();
    CSettingsPageWnd* page = basic->PageWnd(PAGE_NETWORK);
    ASSERT_NE(page, nullptr);
    CBasePGCtrl* grid = page->Grid();
    wxPGProperty* tcp = page->PropertyOf(CSetNetwork::kTcpPort);
    wxPGProperty* http = page->PropertyOf(CSetNetwork::kHttpPort);
    ASSERT_TRUE(tcp && http);
    ASSERT_FALSE(tcp->IsEnabled());
    for (const int key : {WXK_TAB, WXK_DOWN}) {
        SCOPED_TRACE(key);
        basic->GetListView()->SetFocus();  // as after choosing the page in the list
        Pump();
        const wxRect r = grid->GetPropertyRect(tcp, tcp);
        ClickAt(grid->ClientToScreen(
            grid->CalcScrolledPosition(wxPoint(grid->GetSplitterPosition() + 40, r.y + r.height / 2))));
        ASSERT_EQ(grid->GetSelection(), tcp);
        sim->Char(key);
        Pump();
        EXPECT_EQ(grid->GetSelection(), http);
        EXPECT_EQ(basic->GetSelection(), PAGE_NETWORK);
    }
}

// An SMTP port out of range keeps the page when another page is chosen in
// the list; after the message the port's edit has the keys, its text selected.
TEST_F(GuiPages, AnSmtpPortOutOfRangeHoldsThePageAndTakesTheKeys) {
    doc.m_usbEdit.SUCP.ENABLE = 1;
    doc.m_usbEdit.SUCP.ROUTE = 0;
    doc.m_usbEdit.SUCP.TO1 = u"ops@example.com";
    doc.m_usbRecv = doc.m_usbEdit;
    tree->Pages(kTransportUsb).ReloadFromDoc();
    CSettingsSheet* basic = BasicSheet(kTransportUsb);
    basic->SetSelection(PAGE_SENDRECDATA);
    Pump();
    auto* page = dynamic_cast<CMailFtpPageWnd*>(basic->PageWnd(PAGE_SENDRECDATA));
    ASSERT_NE(page, nullptr);
    auto* port = dynamic_cast<wxTextCtrl*>(page->Control(IDC_SMTP_PORT));
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->IsShownOnScreen());
    port->SetFocus();
    port->SelectAll();
    if (!sim) sim = std::make_unique<wxUIActionSimulator>();
    sim->Text("70000");
    Pump();
    ASSERT_EQ(U8(port->GetValue()), "70000");

    wxListView* list = basic->GetListView();
    wxRect item;
    ASSERT_TRUE(list->GetItemRect(PAGE_DEVICE, item));
    boxes.clear();
    ClickAt(list->ClientToScreen(wxPoint(item.x + item.width / 2, item.y + item.height / 2)));
    Pump(300ms);
    EXPECT_EQ(basic->GetSelection(), PAGE_SENDRECDATA);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "SMTPポート番号は0-65535 の数値を入力してください。");
    EXPECT_EQ(wxWindow::FindFocus(), port);
    long from = -1, to = -1;
    port->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 5);
}

// The toolkit's message box on screen, if one is.
GtkMessageDialog* MessageBoxShown() {
    GtkMessageDialog* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            found = GTK_MESSAGE_DIALOG(l->data);
    g_list_free(all);
    return found;
}

// Under a window manager, as users run the program.
class GuiPagesWm : public GuiPages {
protected:
    void SetUp() override {
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        GuiPages::SetUp();
        wm = StartWindowManager(dpy);
        ASSERT_GT(wm, 0);
        Pump();
        if (!sim) sim = std::make_unique<wxUIActionSimulator>();
    }
    void TearDown() override {
        GuiPages::TearDown();
        StopWindowManager(wm);
        if (dpy) XCloseDisplay(dpy);
    }
    // The user puts an out-of-range number into the SMTP port.
    wxTextCtrl* TypeBadPort(CMailFtpPageWnd* page) {
        auto* port = dynamic_cast<wxTextCtrl*>(page->Control(IDC_SMTP_PORT));
        if (!port || !port->IsShownOnScreen()) return nullptr;
        ClickAt(port->GetScreenPosition() + port->GetSize() / 2);
        port->SelectAll();
        sim->Text("70000");
        Pump();
        return U8(port->GetValue()) == "70000" ? port : nullptr;
    }
    // Runs act with the program's own boxes; each box it brings is read, then
    // its OK clicked, in the box's own loop. The texts of the boxes.
    std::vector<std::string> AnsweringBoxes(const std::function<void()>& act) {
        SetMessageBoxHook({});
        host.realBoxes = true;
        std::vector<std::string> shown;
        std::chrono::steady_clock::time_point since{};
        wxTimer ticker;
        ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            GtkMessageDialog* box = MessageBoxShown();
            if (!box) return;
            const auto now = std::chrono::steady_clock::now();
            if (since == std::chrono::steady_clock::time_point{} || now > since + 1h) {
                gchar* text = nullptr;
                g_object_get(box, "text", &text, nullptr);
                shown.emplace_back(text ? text : "");
                g_free(text);
                since = now;
            } else if (now - since > 500ms && now < since + 1h) {
                since = now + 1h;
                GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
                if (!ok) return gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
                sim->MouseMove(qubotest::WidgetCentre(ok));
                sim->MouseClick();
            }
        });
        ticker.Start(20);
        act();
        Pump(500ms);
        host.realBoxes = false;
        return shown;
    }
    Display* dpy = nullptr;
    pid_t wm = -1;
};

const char kBadSmtpPort[] = "SMTPポート番号は0-65535 の数値を入力してください。";

// An SMTP port out of range, then another page chosen in the list with a
// click or the Down key: the real box comes, the user clicks its OK, and what
// the user types next replaces the port's text, on the alarm and the
// recorded-data pages of both sides.
TEST_F(GuiPagesWm, AfterTheBoxOverAnSmtpPortOutOfRangeTypingReplacesThePort) {
    for (DeviceParams* p : {&doc.m_usbEdit, &doc.m_lanEdit}) {
        p->SUCP.ENABLE = 1;
        p->SUCP.ROUTE = 0;
        p->SUCP.TO1 = u"ops@example.com";
    }
    doc.m_usbRecv = doc.m_usbEdit;
    doc.m_lanRecv = doc.m_lanEdit;
    view.m_nViewState = 2;
    struct Case {
        const char* name;
        int transport;
        int page;
        bool byKey;
    };
    const Case cases[] = {{"USB alarm, click", kTransportUsb, PAGE_ALARM, false},
                          {"USB recorded data, click", kTransportUsb, PAGE_SENDRECDATA, false},
                          {"LAN alarm, click", kTransportLan, PAGE_ALARM, false},
                          {"LAN recorded data, click", kTransportLan, PAGE_SENDRECDATA, false},
                          {"USB alarm, Down", kTransportUsb, PAGE_ALARM, true},
                          {"LAN recorded data, Down", kTransportLan, PAGE_SENDRECDATA, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree->ShowTab(c.transport);
        Pump();
        // As tall as the program's frame makes itself once the pages of a side exist.
        const int need = frame->ClientToWindowSize(tree->GetBestSize()).y;
        if (frame->GetSize().y < need) frame->SetSize(frame->GetSize().x, need);
        Pump();
        tree->Pages(c.transport).ReloadFromDoc();
        CSettingsSheet* basic = BasicSheet(c.transport);
        basic->SetSelection(static_cast<size_t>(c.page));
        Pump();
        auto* page = dynamic_cast<CMailFtpPageWnd*>(basic->PageWnd(static_cast<size_t>(c.page)));
        ASSERT_NE(page, nullptr);
        wxTextCtrl* port = TypeBadPort(page);
        ASSERT_NE(port, nullptr);

        wxListView* list = basic->GetListView();
        wxRect item;
        ASSERT_TRUE(list->GetItemRect(PAGE_DEVICE, item));
        const std::vector<std::string> shown = AnsweringBoxes([&] {
            if (c.byKey) {
                list->SetFocus();  // as after choosing the page in the list
                Pump();
                sim->Char(WXK_DOWN);
            } else {
                ClickAt(list->ClientToScreen(wxPoint(item.x + item.width / 2, item.y + item.height / 2)));
            }
        });
        EXPECT_EQ(shown, std::vector<std::string>{kBadSmtpPort});
        EXPECT_EQ(basic->GetSelection(), c.page);

        sim->Text("25");
        Pump();
        EXPECT_EQ(U8(port->GetValue()), "25");
        EXPECT_EQ(basic->GetSelection(), c.page);
        EXPECT_EQ(MessageBoxShown(), nullptr);
        // The port is put right, so that the page may be left.
        port->ChangeValue("25");
    }
}

// The same port, then a click on the page's send button: the send stops at
// the real box, and after its OK what the user types replaces the port.
TEST_F(GuiPagesWm, AfterTheBoxOverAnSmtpPortOutOfRangeAtTheSendTypingReplacesThePort) {
    commtest::SimDevice dev(devsim::Model::A1, false, ports.Path());
    ASSERT_TRUE(dev.Dev().Set("SUCP.ENABLE", "1"));
    CMailFtpPageWnd* page = ReadAndShowAlarmPage(dev);
    ASSERT_NE(page, nullptr);
    wxTextCtrl* port = TypeBadPort(page);
    ASSERT_NE(port, nullptr);
    dev.ClearLog();
    SetUiPump([] { wxTheApp->ProcessPendingEvents(); });
    wxButton* send = page->SendButton();
    const std::vector<std::string> shown =
        AnsweringBoxes([&] { ClickAt(send->GetScreenPosition() + send->GetSize() / 2); });
    SetUiPump({});
    EXPECT_EQ(shown, std::vector<std::string>{kBadSmtpPort});
    for (const std::string& line : dev.Lines()) EXPECT_EQ(line.find(" WNSRV "), std::string::npos) << line;

    sim->Text("25");
    Pump();
    EXPECT_EQ(U8(port->GetValue()), "25");
    EXPECT_EQ(MessageBoxShown(), nullptr);
    SetAddressListFile({});
}

TEST_F(GuiPages, FunctionPagesCarryTheShownPageCodeAndTheSendTestHoldsItsPage) {
    CFuncSheet* fs = tree->Tab(kTransportUsb)->FuncSheet();
    BasicSheet(kTransportUsb)->SetSelection(4);
    Pump();
    EXPECT_EQ(view.m_nUsbPageCode, PAGE_ALARM);
    fs->SetSelection(FUNC_TIME);
    Pump();
    EXPECT_EQ(view.m_nUsbPageCode, PAGE_CLOCK);
    fs->SetSelection(FUNC_BASE);
    Pump();
    EXPECT_EQ(view.m_nUsbPageCode, PAGE_ALARM);

    tree->Pages(kTransportUsb).ReloadFromDoc();
    static_cast<TestPage&>(tree->Pages(kTransportUsb).Page(PAGE_TEST)).busy = true;
    fs->SetSelection(FUNC_TEST);
    Pump();
    EXPECT_EQ(view.m_nUsbPageCode, PAGE_TEST);
    fs->SetSelection(FUNC_REC);
    Pump();
    EXPECT_EQ(fs->GetSelection(), FUNC_TEST);
    static_cast<TestPage&>(tree->Pages(kTransportUsb).Page(PAGE_TEST)).busy = false;
    fs->SetSelection(FUNC_REC);
    Pump();
    EXPECT_EQ(fs->GetSelection(), FUNC_REC);
    EXPECT_EQ(view.m_nUsbPageCode, PAGE_RECORDING);
}

TEST_F(GuiPages, UsbReadAgainstTheSimulatorLoadsTheUsbPages) {
    commtest::SimDevice dev(devsim::Model::A1, false, ports.Path());
    ReadUsbDevice(dev);
    ASSERT_FALSE(HasFatalFailure());
    for (int code = 0; code < CSettingsPageSet::kPageCount; ++code) EXPECT_TRUE(tree->Pages(0).IsLoaded(code)) << code;
    EXPECT_FALSE(tree->Pages(1).IsLoaded(PAGE_DEVICE));
    wxPGProperty* name = BasicSheet(kTransportUsb)->PageWnd(0)->PropertyOf(kName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(U8(name->GetValueAsString()), dev.Dev().Get("UINF.NAME").value_or("?"));
    SetAddressListFile({});
}

// A page first chosen after a read, while an exchange runs, comes up
// with the values read and its send button off, as one made at the start.
TEST_F(GuiPages, APageFirstChosenLaterShowsTheReadValuesAndTheIdleState) {
    commtest::SimDevice dev(devsim::Model::A1, false, ports.Path());
    ReadUsbDevice(dev);
    ASSERT_FALSE(HasFatalFailure());
    CSettingsSheet* basic = BasicSheet(kTransportUsb);
    ASSERT_EQ(basic->PageCount(), 7u);
    EXPECT_EQ(basic->MadePageWnd(1), nullptr);
    // As while an exchange runs.
    g_bCommIdle = 0;
    tree->EnablePages(false, true);
    basic->SetSelection(1);
    Pump();
    CSettingsPageWnd* page = basic->MadePageWnd(1);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsShownOnScreen());
    EXPECT_EQ(page->Model().PageCode(), PAGE_NETWORK);
    ASSERT_NE(page->SendButton(), nullptr);
    EXPECT_FALSE(page->SendButton()->IsEnabled());
    const auto& items = page->Model().Items();
    ASSERT_FALSE(items.empty());
    for (const CPageItem& item : items) {
        wxPGProperty* p = page->PropertyOf(item.m_nId);
        ASSERT_NE(p, nullptr) << item.m_nId;
        if (const auto* text = std::get_if<std::u16string>(&item.m_value)) {
            EXPECT_EQ(p->GetValueAsString(), ToWxString(*text)) << item.m_nId;
        }
    }
    g_bCommIdle = 1;
    tree->EnablePages(true, true);
    EXPECT_TRUE(page->SendButton()->IsEnabled());
    SetAddressListFile({});
}

// A limit whose box the user cleared stays cleared when the alarm route or
// its channel is switched afterwards, and the send leaves it unset.
TEST_F(GuiPages, ALimitSwitchedOffStaysOffWhenTheModeOrItsChannelChanges) {
    commtest::SimDevice dev(devsim::Model::A1, false, ports.Path());
    struct Step {
        int item;
        long value;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* route;  // what the device holds afterwards
    };
    const Case cases[] = {
        {"route to mail and output", {{CSetAlarm::kMode, 0}}, "0"},
        {"alarm off and on again", {{CSetAlarm::kMode, -1}, {CSetAlarm::kMode, 2}}, "2"},
        {"channel off and on again", {{CSetAlarm::kCh1On, 0}, {CSetAlarm::kCh1On, 1}}, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"WARP.ENABLE", "1"},
                                         {"WARP.ROUTE", "2"},
                                         {"WARP.CHEN", "3"},
                                         {"WARP.HI1", "1300"},
                                         {"WARP.LO1", "1000"},
                                         {"WARP.TO1", "ops@example.com"}})
            ASSERT_TRUE(dev.Dev().Set(key, value));
        CMailFtpPageWnd* page = ReadAndShowAlarmPage(dev);
        ASSERT_NE(page, nullptr);
        auto* hi = dynamic_cast<CBasePgpStr_Limit*>(page->PropertyOf(CSetAlarm::kCh1Hi));
        ASSERT_NE(hi, nullptr);
        ASSERT_EQ(U8(hi->GetValueAsString()), "30.0");
        ASSERT_EQ(hi->m_nCheck, 1);
        ClickCheck(page, hi);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(hi->m_nCheck, 0);
        for (const Step& step : c.steps) {
            PickAndChange(page, step.item, wxVariant(step.value));
            ASSERT_FALSE(HasFatalFailure());
        }
        hi = dynamic_cast<CBasePgpStr_Limit*>(page->PropertyOf(CSetAlarm::kCh1Hi));
        ASSERT_NE(hi, nullptr);
        EXPECT_EQ(hi->m_nCheck, 0);  // what the user left
        EXPECT_TRUE(hi->IsVisible());

        dev.ClearLog();
        ClickSend(page);
        std::string warp;
        for (const std::string& line : dev.Lines())
            if (line.find(" WWARP ") != std::string::npos) warp = line;
        EXPECT_NE(warp.find(" CHEN=1 HI1=0 LO1=1000 "), std::string::npos) << ::testing::PrintToString(dev.Lines());
        EXPECT_EQ(dev.Dev().Get("WARP.HI1"), "0");
        EXPECT_EQ(dev.Dev().Get("WARP.LO1"), "1000");
        EXPECT_EQ(dev.Dev().Get("WARP.CHEN"), "1");  // the lower limit of Ch.1 alone
        EXPECT_EQ(dev.Dev().Get("WARP.ROUTE"), c.route);
    }
    SetAddressListFile({});
}

// Alarm on, Ch.1 on with both limits showing the hint, an upper limit typed
// and the lower limit's box cleared: the send writes the upper limit alone,
// and afterwards no item is marked and nothing counts as unsent.
TEST_F(GuiPages, AlarmSentWithAnUntickedHintLimitLeavesNothingMarked) {
    commtest::SimDevice dev(devsim::Model::A2, false, ports.Path());
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"WARP.ENABLE", "0"},
                                     {"WARP.CHEN", "0"},
                                     {"WARP.HI1", "0"},
                                     {"WARP.LO1", "0"}})
        ASSERT_TRUE(dev.Dev().Set(key, value));
    dev.Dev().SetStatusOverride("STATE", {"1"});  // no restart after the send
    CMailFtpPageWnd* page = ReadAndShowAlarmPage(dev);
    ASSERT_NE(page, nullptr);
    PickAndChange(page, CSetAlarm::kMode, wxVariant(2L));
    PickAndChange(page, CSetAlarm::kCh1On, wxVariant(1L));
    ASSERT_FALSE(HasFatalFailure());
    auto* lo = dynamic_cast<CBasePgpStr_Limit*>(page->PropertyOf(CSetAlarm::kCh1Lo));
    ASSERT_NE(lo, nullptr);
    ASSERT_EQ(lo->m_nChangeMark, -1);
    PickAndChange(page, CSetAlarm::kCh1Hi, wxVariant(wxString("30")));
    ASSERT_FALSE(HasFatalFailure());
    lo = dynamic_cast<CBasePgpStr_Limit*>(page->PropertyOf(CSetAlarm::kCh1Lo));
    ASSERT_NE(lo, nullptr);
    ClickCheck(page, lo);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(lo->m_nCheck, 0);

    dev.ClearLog();
    host.messages.clear();
    ClickSend(page);
    std::string warp;
    for (const std::string& line : dev.Lines())
        if (line.find(" WWARP ") != std::string::npos) warp = line;
    EXPECT_NE(warp.find(" CHEN=2 HI1=1300 LO1=0 "), std::string::npos) << ::testing::PrintToString(dev.Lines());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(qubo::cp932::ToUtf8(host.messages[0]), "通信成功");
    for (int id : {CSetAlarm::kMode, CSetAlarm::kCh1On, CSetAlarm::kCh1Hi, CSetAlarm::kCh1Lo})
        EXPECT_EQ(CBasePGCtrl::AsItem(page->PropertyOf(id))->m_nChangeMark, 0) << id;
    EXPECT_EQ(view.HasUnsentSettings(kTransportUsb), 0);
    SetAddressListFile({});
}

// A subject too long, then the time-setting type changed: the subject shows
// its last valid value again, unmarked, and the page can be left.
TEST_F(GuiPages, TimeSettingTypeChangeDropsAnInvalidSubjectAndThePageCanBeLeft) {
    doc.m_usbEdit.SUCP.ENABLE = 1;
    doc.m_usbEdit.SUCP.ROUTE = 0;
    doc.m_usbEdit.SUCP.TO1 = u"ops@example.com";
    doc.m_usbEdit.SUCP.SBJ = u"daily";
    doc.m_usbEdit.SUCP.EVT1 = u"100800";
    doc.m_usbRecv = doc.m_usbEdit;
    tree->Pages(kTransportUsb).ReloadFromDoc();
    CSettingsSheet* basic = BasicSheet(kTransportUsb);
    basic->SetSelection(PAGE_SENDRECDATA);
    Pump();
    auto* page = dynamic_cast<CMailFtpPageWnd*>(basic->PageWnd(PAGE_SENDRECDATA));
    ASSERT_NE(page, nullptr);
    PickAndChange(page, CSetSendRecData::kMailSubject, wxVariant(wxString(std::string(70, 's'))));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(CBasePGCtrl::AsItem(page->PropertyOf(CSetSendRecData::kMailSubject))->m_nChangeMark, -1);
    ASSERT_EQ(boxes.size(), 1u);  // 3172
    PickAndChange(page, CSetSendRecData::kTimeSetType, wxVariant(1L));
    ASSERT_FALSE(HasFatalFailure());
    wxPGProperty* subject = page->PropertyOf(CSetSendRecData::kMailSubject);
    EXPECT_EQ(U8(subject->GetValueAsString()), "daily");
    EXPECT_EQ(CBasePGCtrl::AsItem(subject)->m_nChangeMark, 0);

    basic->SetSelection(PAGE_ALARM);
    Pump();
    EXPECT_EQ(basic->GetSelection(), PAGE_ALARM);
    EXPECT_EQ(boxes.size(), 1u);
}

// A server value longer than its edit takes by typing is shown as the device
// holds it, and the send stops at the group's check instead of writing the
// value emptied.
TEST_F(GuiPages, AServerValueLongerThanItsEditTakesIsShownAndStopsTheSend) {
    commtest::SimDevice dev(devsim::Model::A1, false, ports.Path());
    const std::string longName = "mail." + std::string(61, 'x') + ".jp";  // 69 characters
    struct Case {
        const char* key;
        std::string value;
        int control;
        uint32_t message;
    };
    const Case cases[] = {
        {"NSRV.SMTPSV", longName, IDC_SMTP_SERVER, 3231},
        {"NSRV.SMTPPT", "123456", IDC_SMTP_PORT, 3230},
        {"NSRV.FTPSV", longName, IDC_FTP_SERVER, 3241},
        {"NSRV.FTPPT", "123456", IDC_FTP_PORT, 3240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        for (const auto& [key, value] : {std::pair<const char*, const char*>{"NSRV.SMTPSV", "smtp.example.jp"},
                                         {"NSRV.SMTPPT", "25"},
                                         {"NSRV.FTPSV", "ftp.example.jp"},
                                         {"NSRV.FTPPT", "21"}})
            ASSERT_TRUE(dev.Dev().Set(key, value));
        ASSERT_TRUE(dev.Dev().Set(c.key, c.value));
        ReadUsbDevice(dev);
        ASSERT_FALSE(HasFatalFailure());
        // The user has looked at all three pages of the group.
        CSettingsSheet* basic = BasicSheet(kTransportUsb);
        CMailFtpPageWnd* page = nullptr;
        for (int code : {PAGE_CURRENT, PAGE_SENDRECDATA, PAGE_ALARM}) {
            basic->SetSelection(static_cast<size_t>(code));
            Pump();
            page = dynamic_cast<CMailFtpPageWnd*>(basic->PageWnd(static_cast<size_t>(code)));
            ASSERT_NE(page, nullptr);
            auto* edit = dynamic_cast<wxTextCtrl*>(page->Control(c.control));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(U8(edit->GetValue()), c.value) << code;
        }

        host.messages.clear();
        dev.ClearLog();
        ClickSend(page);
        Pump();
        EXPECT_EQ(host.messages, std::vector<std::u16string>{LoadResString(c.message)});
        // The first page of the group that is checked holds the failing edit.
        EXPECT_EQ(static_cast<CMailFtpPage&>(tree->Pages(kTransportUsb).Page(PAGE_CURRENT)).Controls().focus,
                  c.control);
        for (const std::string& line : dev.Lines()) EXPECT_EQ(line.find(" WNSRV "), std::string::npos) << line;
        EXPECT_EQ(dev.Dev().Get(c.key), c.value);
    }
    SetAddressListFile({});
}

TEST_F(GuiPages, AltOpensTheFirstMenuOfTheBarExceptOnTheClockPage) {
    auto* shell = reinterpret_cast<GtkMenuShell*>(frame->GetMenuBar()->GetHandle());
    ASSERT_NE(shell, nullptr);
    GList* items = gtk_container_get_children(reinterpret_cast<GtkContainer*>(shell));
    ASSERT_NE(items, nullptr);
    auto* first = static_cast<GtkWidget*>(items->data);
    g_list_free(items);
    wxUIActionSimulator sim;
    CFuncSheet* fs = tree->Tab(kTransportUsb)->FuncSheet();
    struct Case {
        int func;
        bool opens;
    };
    // A grid page, the recording page, the clock page.
    const Case cases[] = {{FUNC_BASE, true}, {FUNC_REC, true}, {FUNC_TIME, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        fs->SetSelection(static_cast<size_t>(c.func));
        Pump();
        wxWindow* control = FirstFocusable(fs->Page(c.func)->Sheet()->PageWnd(0));
        ASSERT_NE(control, nullptr);
        sim.MouseMove(control->GetScreenRect().GetPosition() + wxPoint(2, 2));
        control->SetFocus();
        Pump();
        ASSERT_EQ(gtk_menu_shell_get_selected_item(shell), nullptr);
        sim.KeyDown(WXK_ALT);
        Pump(100ms);
        sim.KeyUp(WXK_ALT);
        Pump();
        GtkWidget* selected = gtk_menu_shell_get_selected_item(shell);
        if (c.opens) {
            EXPECT_EQ(selected, first);
            GtkWidget* menu = selected ? gtk_menu_item_get_submenu(reinterpret_cast<GtkMenuItem*>(selected)) : nullptr;
            EXPECT_TRUE(menu && gtk_widget_get_mapped(menu));
        } else {
            EXPECT_EQ(selected, nullptr);
        }
        // Escape closes the menu and then leaves the bar.
        sim.Char(WXK_ESCAPE);
        Pump(100ms);
        sim.Char(WXK_ESCAPE);
        Pump();
        EXPECT_EQ(gtk_menu_shell_get_selected_item(shell), nullptr);
        gtk_menu_shell_deactivate(shell);
        Pump(50ms);
    }
}

TEST_F(GuiPages, HelpButtonsOpenTheFilesTheStringTableNames) {
    namespace fs = std::filesystem;
    using namespace launcher_test;
    // Names other than the shipped ones: only a look-up of the table finds them.
    const fs::path folder = qubo::platform::ProgramFolder();
    const fs::path strings = home.Path() / "names.strings";
    std::ofstream(strings) << "1010\tPagesHelpOther.chm\n1011\tPagesGuideOther.chm\n";
    ASSERT_TRUE(qubo::platform::LoadStringOverrides(strings));
    for (const char* name : {"PagesHelpOther.chm", "PagesGuideOther.chm"}) WriteFile(folder / name, "x");
    // The desktop's viewer is a recording script first in PATH.
    TempFolder bin;
    WriteRecorder(bin.path() / "xdg-open");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);

    CSettingsPageWnd* device = BasicSheet(kTransportUsb)->PageWnd(0);
    ASSERT_NE(device, nullptr);
    struct Case {
        int button;
        const char* opens;
    };
    for (const Case& c : {Case{IDC_HELP, "PagesHelpOther.chm"}, Case{IDC_OPERATION_GUIDE, "PagesGuideOther.chm"}}) {
        std::error_code ec;
        fs::remove(RecordOf(bin.path() / "xdg-open"), ec);
        wxWindow* button = device->FindWindow(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        ASSERT_TRUE(button->IsShownOnScreen());
        wxUIActionSimulator sim;
        const wxRect r = button->GetScreenRect();
        sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
        Pump(100ms);
        sim.MouseClick();
        Pump(100ms);
        EXPECT_EQ(WaitForRecord(RecordOf(bin.path() / "xdg-open"), std::chrono::seconds(10)),
                  "1\n" + (folder / c.opens).string() + "\n")
            << c.opens;
    }

    ::setenv("PATH", oldPath.c_str(), 1);
    qubo::platform::ClearStringOverrides();
    for (const char* name : {"PagesHelpOther.chm", "PagesGuideOther.chm"}) fs::remove(folder / name);
}

TEST_F(GuiPages, ScreenshotOfTheUsbSide) {
    frame->SetSize(1000, 760);
    Pump(400ms);
    ASSERT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_pages_usb.png"));
}

}  // namespace

// Times are checked in one fixed zone.
void qubotest::GuiTestMainOptions(GuiTestOptions& options) { options.timeZone = "Asia/Tokyo"; }
