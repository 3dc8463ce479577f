// The recording and send-test pages in real windows, in the page tree, after
// a USB read from the simulator; driven through wx events. Runs in a private
// network namespace.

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
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "pages/SetCurTimeWnd.h"
#include "pages/SetTestWnd.h"
#include "pages/SheetSettings.h"
#include "pages/ViewPageSite.h"
#include "core/store/SettingsExport.h"
#include "tests/comm/CommTestRig.h"
#include "tests/pages/TestPages.h"
#include "ui/MessageBox.h"
#include "ui/WxText.h"

#include "tests/support/GuiTestSupport.h"

using namespace std::chrono_literals;

namespace {

using qubotest::Pump;

// Runs the recording, send-test and clock pages inside the whole settings tree against a simulated
// USB device. SetUp joins document, view logic, page site and tree, starts the simulator and reads
// it once, so each test begins with loaded pages and an empty command log. A click then goes from
// the page through the site and view to the simulator, and the tests compare the lines it
// received, the message boxes caught by a hook and the state of the controls. During an exchange
// the view calls back through TreeHost to lock or enable the tree.
std::string U8(const wxString& s) { return s.ToStdString(wxConvUTF8); }

// Stands in for the main window: calls that enable, lock or look up pages go on to the real tree,
// while timers, progress and wait boxes do nothing. The locking seen in the tests is therefore the
// tree's own.
class TreeHost : public IViewHost {
public:
    // Used without a null check, so SetUp has to fill it after building the tree and before the
    // first exchange with the device.
    CSheetSettings* tree = nullptr;
    void ShowMessage(std::u16string_view, MessageIcon) override {}
    // Answering yes lets an exchange that asks a question go on with nobody at the screen.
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

// ProcessEvent runs the handler before it returns, so an exchange started by the button happens
// inside this call. It does not look at whether the button is enabled; tests check that
// separately.
void Click(wxWindow* w) {
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}

// Setting a radio button from code sends no event, so the page would not learn of the choice
// without the one sent here.
void Choose(wxRadioButton* r) {
    r->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, r->GetId());
    e.SetEventObject(r);
    r->GetEventHandler()->ProcessEvent(e);
}

// Members are destroyed in reverse order, which makes their order matter: the view refers to host
// and doc, the site refers to the view, and the temporary folders outlast them all. The tree is a
// child of the frame and goes with it.
class GuiRecPages : public testing::Test {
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
    std::unique_ptr<commtest::SimDevice> dev;

    void SetUp() override {
        // Settings, profile and address list are all placed under the temporary home, so a run
        // neither reads nor changes the user's own files.
        setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
        std::filesystem::create_directories(home.Path() / ".config");
        // Set returns the config object that was active before, and the caller owns it, hence the
        // delete. The new one stays active until TearDown takes it out the same way.
        delete wxConfigBase::Set(new wxFileConfig("Qubo_ZodozozUvo", "", (home.Path() / "profile.ini").string(), "",
                                                  wxCONFIG_USE_LOCAL_FILE));
        SetAddressListFile(home.Path() / "AddrList.dat");
        std::filesystem::create_directories(GetSettingsTextPath().parent_path());
        // A real message box would wait for a click and hang the test. The hook keeps the text for
        // the checks and answers yes; it captures the fixture, so TearDown has to remove it.
        SetMessageBoxHook([this](const wxString& text, const wxString&, long) {
            boxes.push_back(U8(text));
            return wxYES;
        });
        g_pDocData = &doc;
        g_bCommIdle = 1;
        frame = new wxFrame(nullptr, wxID_ANY, "pages", wxPoint(0, 0), wxSize(1000, 760));
        site = std::make_unique<CViewPageSite>(view, frame);
        // The overview page stands aside: its grid is not what is tested here.
        tree = new CSheetSettings(frame, *site, doc, [](int, int code) -> std::unique_ptr<CSettingsPageModel> {
            // The factory gives real models to the pages under test and to their neighbours; a
            // page code not listed gets a plain test page built from the real traits of that code.
            switch (code) {
            case PAGE_DEVICE: return std::make_unique<CSetGeneral>();
            case PAGE_NETWORK: return std::make_unique<CSetNetwork>();
            case PAGE_BROWSER: return std::make_unique<CSetBrowser>();
            case PAGE_CURRENT: return std::make_unique<CSetCurrent>();
            case PAGE_ALARM: return std::make_unique<CSetAlarm>();
            case PAGE_SENDRECDATA: return std::make_unique<CSetSendRecData>();
            case PAGE_RECORDING: return std::make_unique<CSetRecording>();
            case PAGE_CLOCK: return std::make_unique<CSetCurTime>();
            case PAGE_TEST: return std::make_unique<CSetTest>();
            default: return std::make_unique<pagetest::TestPage>(pagetest::RealTraits(code));
            }
        });
        // The tree needs the site when it is built and the site needs the tree to work, so the
        // second half of the link is closed here, before the device is read.
        site->SetTree(tree);
        host.tree = tree;
        frame->SendSizeEvent();
        frame->Show();
        Pump();

        dev = std::make_unique<commtest::SimDevice>(devsim::Model::A2, false, ports.Path());
        // Recipients are set before the device starts and is read, so these values are in the
        // document when the send-test page lists them.
        dev->Dev().Set("WARP.TO1", "");
        dev->Dev().Set("WARP.TO2", "");
        dev->Dev().Set("WARP.TO3", "");
        dev->Dev().Set("WARP.TO4", "");
        ASSERT_TRUE(dev->Start());
        // While an exchange waits, this keeps queued wx events moving on the same thread. It is in
        // place before the first read, which already is such an exchange.
        SetUiPump([] { wxTheApp->ProcessPendingEvents(); });
        ASSERT_EQ(view.CheckUsbConnection(0), 1);
        view.UsbRcvAll();
        // The first read leaves its own commands in the log. With those removed, a test can count
        // lines from its own first click.
        dev->ClearLog();
    }
    // The frame goes first and is pumped away while site, view, document and simulator still
    // exist, since its pages refer to them. The hook, config and global document pointer are taken
    // back after that.
    void TearDown() override {
        SetUiPump({});
        frame->Destroy();
        Pump(50ms);
        dev.reset();
        SetMessageBoxHook({});
        delete wxConfigBase::Set(nullptr);
        SetAddressListFile({});
        g_pDocData = nullptr;
    }
    // A function page gets its sheet when it is first selected, so the selection and the pump have
    // to come before Sheet() is used; for a page not yet shown it is null.
    CSettingsPageWnd* FuncPageWnd(int func) {
        CFuncSheet* fs = tree->Tab(kTransportUsb)->FuncSheet();
        fs->SetSelection(static_cast<size_t>(func));
        Pump();
        return fs->Page(func)->Sheet()->PageWnd(0);
    }
};

TEST_F(GuiRecPages, RecordingPageShowsTheReadAndSendsItsCommands) {
    auto* wnd = dynamic_cast<CSetRecordingWnd*>(FuncPageWnd(FUNC_REC));
    ASSERT_NE(wnd, nullptr);
    auto* interval = static_cast<wxChoice*>(wnd->Control(1064));
    // The count fixes the size of the interval list, and the next check ties a value to its text:
    // 600 seconds divided by 60 is "10 min.".
    ASSERT_EQ(interval->GetCount(), 15u);
    EXPECT_EQ(U8(interval->GetStringSelection()), "10 min.");  // the device's 600 seconds
    EXPECT_EQ(U8(static_cast<wxStaticText*>(wnd->Control(1094))->GetLabel()), "調整後(%)");
    EXPECT_FALSE(wnd->Control(1053)->IsEnabled());

    // Channel 2 by one point.
    auto* tick = static_cast<wxCheckBox*>(wnd->Control(1057));
    tick->SetValue(true);
    wxCommandEvent e(wxEVT_CHECKBOX, 1057);
    // The event carries the new state itself, 1 for ticked. Setting the check box above changes
    // its look but sends nothing to the page.
    e.SetInt(1);
    e.SetEventObject(tick);
    tick->GetEventHandler()->ProcessEvent(e);
    // Adjusting by one point needs one pair of values, so field 1060 opens while 1061 stays off.
    EXPECT_TRUE(wnd->Control(1060)->IsEnabled());
    EXPECT_FALSE(wnd->Control(1061)->IsEnabled());
    static_cast<wxTextCtrl*>(wnd->Control(1060))->SetValue("50.0");
    static_cast<wxTextCtrl*>(wnd->Control(1062))->SetValue("52.0");
    Pump();
    qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_pages_rec_recording.png");
    Click(wnd->Control(IDC_SEND_ADJUST));
    Pump();
    ASSERT_EQ(dev->Lines().size(), 1u);
    // One point gives a shift and leaves the slope at 1: 52.0 less 50.0 is 2.0, so y = 1.000x +
    // 2.000. The command carries both times a thousand, as 1000 and +2000.
    EXPECT_NE(dev->Lines()[0].find("WADJP A2=1000 B2=+2000"), std::string::npos) << dev->Lines()[0];
    // Two boxes are expected in order: the question showing the formulas, which the hook answers
    // with yes, then the report of success. The rfind at position 0 compares only the start of the
    // first, as more text may follow.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("Ch1 : 補正なし\nCh2 : y=1.000x+2.000\n", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1], "通信成功");
    // The edited record has to follow what was sent, in the same thousandths.
    EXPECT_EQ(doc.m_usbEdit.ADJP.B2, 2000);

    // While an exchange runs elsewhere the buttons are off.
    tree->EnablePages(false, true);
    EXPECT_FALSE(wnd->Control(IDC_START_REC)->IsEnabled());
    tree->EnablePages(true, true);
    EXPECT_TRUE(wnd->Control(IDC_START_REC)->IsEnabled());
    Click(wnd->Control(IDC_START_REC));
    Pump();
    // The log was not cleared after the adjustment, so the start command is the second line. Its
    // INT=600 is the interval read from the device.
    ASSERT_EQ(dev->Lines().size(), 2u);
    EXPECT_NE(dev->Lines()[1].find("EISET ACT=0 INT=600 METHOD=1 WAIT=0"), std::string::npos) << dev->Lines()[1];
}

// Covers both ways a test can go: settings with errors stop it before a command is sent, and the
// contact test, which lists no settings, runs through to the device.
TEST_F(GuiRecPages, SendTestPageListsMissingRecipientsInRedAndSwitchesTheOutput) {
    auto* wnd = dynamic_cast<CSetTestWnd*>(FuncPageWnd(FUNC_TEST));
    ASSERT_NE(wnd, nullptr);
    Choose(static_cast<wxRadioButton*>(wnd->Control(1097)));
    Pump();
    CTestListCtrl* list = wnd->List();
    // Row 4 is read below, so at least five rows must exist. Text and colour are asked through the
    // list's own callbacks, without depending on what is painted.
    ASSERT_GT(list->GetItemCount(), 4);
    EXPECT_EQ(U8(list->OnGetItemText(0, 0)), "送信先1");
    EXPECT_EQ(list->OnGetItemAttr(0)->GetTextColour(), wxColour(255, 0, 0));
    EXPECT_EQ(list->OnGetItemAttr(4)->GetTextColour(), *wxBLACK);
    Click(wnd->Control(IDC_RUN_TEST));
    Pump();
    // (Other pages may report unsent settings first; the hook says Yes.)
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "設定値に誤りがあります");
    // The error has to be found before the exchange begins, so the device must not have received a
    // line.
    EXPECT_TRUE(dev->Lines().empty());
    frame->Refresh();
    Pump(600ms);
    qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_pages_rec_test.png");

    Choose(static_cast<wxRadioButton*>(wnd->Control(1099)));
    Pump();
    EXPECT_EQ(list->GetItemCount(), 0);
    Click(wnd->Control(IDC_RUN_TEST));
    Pump();
    // The simulator's own output state shows that the command had its effect, not merely that it
    // was sent.
    EXPECT_EQ(dev->Dev().SwitchOutput(), 1);
    EXPECT_EQ(U8(static_cast<wxStaticText*>(wnd->Control(1104))->GetLabel()), "テスト完了");
    // Once the test has ended the buttons must be back in their resting state: run available,
    // abort not.
    EXPECT_TRUE(wnd->Control(IDC_RUN_TEST)->IsEnabled());
    EXPECT_FALSE(wnd->Control(IDC_ABORT_TEST)->IsEnabled());
}

TEST_F(GuiRecPages, SendTestRadiosShowNoTestUntilOneIsClicked) {
    auto* wnd = dynamic_cast<CSetTestWnd*>(FuncPageWnd(FUNC_TEST));
    ASSERT_NE(wnd, nullptr);
    frame->Raise();
    Pump(300ms);
    // Reads the five radio buttons themselves rather than the model, because the test is about
    // what the window shows.
    auto checked = [&] {
        std::vector<int> ids;
        for (int id = 1096; id <= 1100; ++id)
            if (static_cast<wxRadioButton*>(wnd->Control(id))->GetValue()) ids.push_back(id);
        return ids;
    };
    // Read, no test chosen yet: no radio looks chosen, and 送信 does nothing.
    EXPECT_EQ(checked(), std::vector<int>{});
    Click(wnd->Control(IDC_RUN_TEST));
    Pump();
    EXPECT_TRUE(dev->Lines().empty());

    // A click on the first radio chooses that test and lists its settings.
    wxUIActionSimulator sim;
    wxWindow* first = wnd->Control(1096);
    const wxRect r = first->GetScreenRect();
    // A real click is used here, so the button's native behaviour takes part. The point is 8
    // pixels in from the left edge and halfway down, where the round mark is drawn.
    sim.MouseMove(r.GetLeft() + 8, r.GetTop() + r.GetHeight() / 2);
    Pump(60ms);
    sim.MouseClick();
    Pump(300ms);
    EXPECT_EQ(checked(), std::vector<int>{1096});
    ASSERT_GT(wnd->List()->GetItemCount(), 0);
    EXPECT_EQ(U8(wnd->List()->OnGetItemText(0, 0)), "送信方法");

    // The choice cleared: the window shows no test chosen again.
    static_cast<CSetTest&>(wnd->Model()).ClearTestSelection();
    // The model is cleared directly, and the window must follow it: no radio set and an empty
    // list.
    Pump();
    EXPECT_EQ(checked(), std::vector<int>{});
    EXPECT_EQ(wnd->List()->GetItemCount(), 0);
}

}  // namespace

// The unit radios and the clock edit stay hidden on this device variant unless both chord keys are
// down at the moment the recording page is shown.
TEST_F(GuiRecPages, KeyChordBringsOutTheHiddenUnitAndClock) {
    auto* wnd = dynamic_cast<CSetRecordingWnd*>(FuncPageWnd(FUNC_REC));
    ASSERT_NE(wnd, nullptr);
    // On a variant that shows these controls anyway the test would prove nothing, so the variant
    // read from the simulator is checked first.
    ASSERT_EQ(doc.m_usbEdit.m_nVariant, 5);  // a device whose page hides the unit
    const int ids[] = {1108, 1071, 1072, 1079};
    for (int id : ids) {
        ASSERT_NE(wnd->Control(id), nullptr) << id;
        EXPECT_FALSE(wnd->Control(id)->IsShownOnScreen()) << id;
    }

    // The keys are held while the recording page comes to the front: one key
    // alone is no chord.
    wxUIActionSimulator sim;
    struct Case {
        std::vector<char> keys;
        bool shown;
    };
    // Each key alone is tried first and the pair last. The order matters, as the steps after the
    // loop use the controls that the last case leaves visible.
    const Case cases[] = {{{kHiddenControlsKeys[0]}, false}, {{kHiddenControlsKeys[1]}, false},
                          {{kHiddenControlsKeys[0], kHiddenControlsKeys[1]}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys.begin(), c.keys.end()));
        // Going back to the basic page makes the next selection a fresh showing of the recording
        // page, which is when the keys are looked at.
        FuncPageWnd(FUNC_BASE);
        tree->Tab(kTransportUsb)->FuncSheet()->SetFocus();
        for (char k : c.keys) sim.KeyDown(k);
        Pump(100ms);
        FuncPageWnd(FUNC_REC);
        // The keys come up only after the page is shown. Left down, they would also count as held
        // in the next case and turn one key into the chord.
        for (char k : c.keys) sim.KeyUp(k);
        Pump();
        for (int id : ids) EXPECT_EQ(wnd->Control(id)->IsShownOnScreen(), c.shown) << id;
    }
    // The clock edit shows the device's time.
    EXPECT_FALSE(static_cast<wxTextCtrl*>(wnd->Control(1079))->GetValue().empty());
    EXPECT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_pages_rec_hidden_controls.png"));

    // With the radio now shown, degF goes to the device.
    Choose(static_cast<wxRadioButton*>(wnd->Control(1072)));
    Click(wnd->Control(IDC_START_REC));
    Pump();
    // Only the start command is in the log: bringing out the controls and choosing the unit send
    // nothing by themselves.
    ASSERT_EQ(dev->Lines().size(), 1u);
    EXPECT_NE(dev->Lines()[0].find(" DISP=1 "), std::string::npos) << dev->Lines()[0];
}

// While a page's own exchanges run, the settings sheets of its transport take
// no input; the send-test page keeps its own sheet (its stop button is there).
// What the user meets is read on every pass of the exchanges' waits.
TEST_F(GuiRecPages, PagesExchangesLockTheSheetsOfTheirTransportUntilTheyEnd) {
    // Each case names the page, the button that starts its exchange and the expected state of the
    // four sheets. The send-test sheet is the one that stays usable during its own run.
    struct Case {
        const char* name;
        int func;
        int button;
        int radio;  // chosen first; 0 none
        const char* command;  // what the device must have received
        std::vector<bool> whileRunning;  // basic, time, recording, send-test sheet
    };
    const Case cases[] = {
        {"clock", FUNC_TIME, IDC_SEND_TIME, 0, "WDTIM", {false, false, false, false}},
        {"recording", FUNC_REC, IDC_START_REC, 0, "EISET", {false, false, false, false}},
        {"contact test", FUNC_TEST, IDC_RUN_TEST, 1099, "EBSTS SWOUT=1", {false, false, false, true}},
    };
    CFuncSheet* fs = tree->Tab(kTransportUsb)->FuncSheet();
    // Gives one flag per function page, in the order of the function numbers. Sheet() is used
    // without a check, so the pages have to be visited once before the first call.
    auto states = [fs] {
        std::vector<bool> out;
        for (int func = 0; func < FUNC_COUNT; ++func) out.push_back(fs->Page(func)->Sheet()->IsEnabled());
        return out;
    };
    const std::vector<bool> usable(FUNC_COUNT, true);
    // The user has been on every function page: each has its sheet.
    for (int func : {FUNC_TIME, FUNC_REC, FUNC_TEST, FUNC_BASE}) FuncPageWnd(func);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSettingsPageWnd* wnd = FuncPageWnd(c.func);
        ASSERT_EQ(states(), usable);
        if (c.radio != 0) Choose(static_cast<wxRadioButton*>(wnd->FindWindow(c.radio)));
        dev->ClearLog();
        // A set keeps each different state once. Comparing it with a set of one state therefore
        // proves that the wait ran at least once and that the lock did not lapse between two
        // exchanges of the same action.
        std::set<std::vector<bool>> seen;
        // This pump refers to the local set, so the plain one is put back right after the click;
        // left in place it would write to a set that no longer exists in the next round.
        SetUiPump([&] {
            wxTheApp->ProcessPendingEvents();
            seen.insert(states());
        });
        wxWindow* button = wnd->FindWindow(c.button);
        ASSERT_NE(button, nullptr);
        Click(button);
        SetUiPump([] { wxTheApp->ProcessPendingEvents(); });
        Pump();
        bool sent = false;
        // A search within the lines, because an action may send several commands and each line can
        // hold more than the command looked for.
        for (const std::string& line : dev->Lines()) sent = sent || line.find(c.command) != std::string::npos;
        EXPECT_TRUE(sent);
        EXPECT_EQ(seen, std::set<std::vector<bool>>{c.whileRunning});
        // The lock has to be lifted once the action is over, which also gives the next case its
        // clean start.
        EXPECT_EQ(states(), usable);
    }
}

// The clock, recording and send-test pages get their windows when first
// shown; coming up seconds after a read they show the read as a window made
// at the start would: pickers from the device clock of the read (here just
// before a ten-minute mark that has passed since), the clock as of now.
TEST_F(GuiRecPages, FunctionPagesFirstShownLaterShowTheReadAsAtTheRead) {
    CFuncSheet* fs = tree->Tab(kTransportUsb)->FuncSheet();
    // Confirms that these sheets do not exist yet; if they did, the test would not cover windows
    // made after the read.
    for (int func : {FUNC_TIME, FUNC_REC, FUNC_TEST}) EXPECT_EQ(fs->Page(func)->Sheet(), nullptr) << func;
    ASSERT_TRUE(dev->Dev().SetClockText("20240105095958"));
    view.UsbRcvAll();
    // Starting from 09:59:58, two and a half seconds take the device clock just past 10:00:00.
    Pump(2500ms);
    // The device is past the mark now.
    ASSERT_GE(U8(wxDateTime(static_cast<time_t>(doc.GetDeviceClock(kTransportUsb))).Format("%H:%M:%S")), "10:00:00");

    auto* clock = dynamic_cast<CSetCurTimeWnd*>(FuncPageWnd(FUNC_TIME));
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->IsShownOnScreen());
    const wxDateTime date = clock->DatePicker()->GetValue();
    const wxDateTime time = clock->TimePicker()->GetValue();
    EXPECT_EQ(U8(date.Format("%Y-%m-%d")), "2024-01-05");
    // The picker keeps the minute of the read although the device has since reached 10:00. Only
    // the clock text beside it moves on.
    EXPECT_EQ(U8(time.Format("%H:%M")), "09:59");
    EXPECT_FALSE(clock->ClockLabel()->GetLabel().empty());
    frame->Refresh();
    Pump(300ms);
    qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_pages_rec_clock_later.png");

    auto* rec = dynamic_cast<CSetRecordingWnd*>(FuncPageWnd(FUNC_REC));
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->IsShownOnScreen());
    // The next full ten minutes after the device clock of the read.
    EXPECT_EQ(U8(static_cast<wxDatePickerCtrl*>(rec->Control(1085))->GetValue().Format("%Y-%m-%d")), "2024-01-05");
    // Counting from the read at 09:59:58 the next mark is 10:00:00, even though it has just
    // passed. Counting from the present clock would give 10:10:00.
    EXPECT_EQ(U8(static_cast<wxTimePickerCtrl*>(rec->Control(1086))->GetValue().Format("%H:%M:%S")), "10:00:00");
    // This edit shows the running clock, so only the start of the time is compared: "10:0" fits
    // from 10:00:00 to 10:09:59, which leaves room for a slow run.
    const std::string shownClock = U8(static_cast<wxTextCtrl*>(rec->Control(1079))->GetValue());
    EXPECT_NE(shownClock.find("10:0"), std::string::npos) << shownClock;

    auto* test = dynamic_cast<CSetTestWnd*>(FuncPageWnd(FUNC_TEST));
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->IsShownOnScreen());
    EXPECT_TRUE(test->Control(IDC_RUN_TEST)->IsEnabled());
}

// Times are checked in one fixed zone.
void qubotest::GuiTestMainOptions(GuiTestOptions& options) { options.timeZone = "Asia/Tokyo"; }
