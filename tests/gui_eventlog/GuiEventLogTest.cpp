// The event-log window under a display (CI: xvfb-run): it reads a simulated
// device by itself, shows the newest entry first, reads again, clears,
// exports, and keeps its size and column widths in the profile.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <filesystem>

#include "core/eventlog/LogDspLogic.h"
#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "tests/comm/CommTestRig.h"
#include "ui/AppFont.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBox.h"
#include "ui/WxText.h"
#include "ui/EventLogWnd.h"

#include "tests/support/GuiTestSupport.h"
#include "tests/support/WithoutFileRights.h"

namespace fs = std::filesystem;
using commtest::SimDevice;
using commtest::TempFolder;

using namespace std::chrono_literals;

namespace {

using qubotest::Pump;
using qubotest::PumpOnce;
using qubotest::PumpUntil;

std::string U8(const wxString& s) { return s.utf8_string(); }
std::string Res(uint32_t id) { return qubo::cp932::ToUtf8(LoadResString(id)); }

void Click(wxWindow* wnd, int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(wnd->FindWindow(id));
    wnd->GetEventHandler()->ProcessEvent(e);
}

class GuiEventLog : public ::testing::Test {
protected:
    TempFolder ports{"QUBO_USB_PORTS_DIR"};
    TempFolder home;
    CQuboDocData doc;
    commtest::FakeHost viewHost;
    CQuboViewComm view{viewHost, doc};
    CViewLogLink link{view, doc};
    // The main view as the program has it: the USB window's owner, and what
    // its progress box centres on.
    wxFrame* frame = nullptr;
    wxPanel* viewWnd = nullptr;
    CLogDsp* wnd = nullptr;
    fs::path configFile;
    std::vector<std::string> messages;
    bool answerYes = true;

    void SetUp() override {
        viewHost.onPump = PumpOnce;
        g_bCommIdle = 1;
        // The view lies low in its frame (a bar above it), so that the
        // frame's centre, where the log window opens, is not the view's.
        frame = new wxFrame(nullptr, wxID_ANY, "view", wxPoint(300, 200), wxSize(900, 700));
        new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(900, 300));
        viewWnd = new wxPanel(frame, wxID_ANY, wxPoint(0, 300), wxSize(900, 400));
        frame->Show();
        Pump(50ms);
        configFile = home.Path() / "profile.ini";
        OpenConfig();
        SetMessageBoxHook([this](const wxString& text, const wxString&, long style) {
            messages.push_back(U8(text));
            if (style & wxYES_NO) return answerYes ? wxYES : wxNO;
            return wxOK;
        });
    }
    void TearDown() override {
        if (wnd) wnd->Destroy();
        wnd = nullptr;
        frame->Destroy();
        Pump(50ms);
        SetMessageBoxHook({});
        CLogDsp::SetSaveFileHook({});
        delete wxConfigBase::Set(nullptr);
    }

    // The profile as the program opens it: a file, read anew.
    void OpenConfig() {
        delete wxConfigBase::Set(new wxFileConfig("QuboTest", "Norvane", wxString::FromUTF8(configFile.string()),
                                                  wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    }

    std::unique_ptr<SimDevice> Plug(bool lan) {
        auto d = std::make_unique<SimDevice>(devsim::Model::A1, lan, ports.Path(), "qubo");
        EXPECT_TRUE(d->Start());
        d->Dev().ClearEvents();
        return d;
    }

    // Opens the window as an owner does and waits for its own first read.
    void Open(int transport, SimDevice& d) {
        if (transport == kTransportUsb) view.SetUsbSerial(d.Serial());
        ASSERT_TRUE(OpenLogWindow(viewWnd, viewWnd, wnd, &link, transport, u"127.0.0.1", d.Port(), u"qubo"));
        ASSERT_TRUE(wnd->IsShown());
        ASSERT_TRUE(PumpUntil([&] { return !d.Lines().empty() && g_bCommIdle.load() == 1 && !wnd->GetProgress(); }, 10s));
        Pump(50ms);
    }

    std::string Cell(long row, long column) const { return U8(wnd->GetList()->GetItemText(row, column)); }
};

}  // namespace

TEST_F(GuiEventLog, UsbWindowReadsByItselfNewestFirstAndExports) {
    auto d = Plug(false);
    d->Dev().AddEvent(0, "Power ON", 1330563900);
    d->Dev().AddEvent(1, "WUINF NAME=\x83\x8d\x83\x4f", 1330563960);
    d->Dev().AddEvent(6, "LAN link up", 1330564020);
    d->Dev().AddEvent(3, "", 1330564080);
    d->Dev().SetLogRecordsPerReply(3);
    doc.m_usbEdit.DTIM.FORM = 3;  // Mon-DD-YYYY

    Open(kTransportUsb, *d);
    EXPECT_EQ(U8(wnd->GetTitle()), Res(IDS_LOG_TITLE));
    const std::string s = d->Dev().SerialText();
    EXPECT_EQ(d->Lines(), (std::vector<std::string>{s + " usb ELOGS MODE=0 ACT=0 TIME=0",
                                                    s + " usb ELOGS MODE=0 ACT=1 TIME=0",
                                                    s + " usb ELOGS MODE=0 ACT=1 TIME=0"}));
    ASSERT_EQ(wnd->GetList()->GetItemCount(), 4);
    const uint32_t headers[3] = {IDS_LOG_COL_TIME, IDS_LOG_COL_KIND, IDS_LOG_COL_TEXT};
    for (int c = 0; c < 3; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        ASSERT_TRUE(wnd->GetList()->GetColumn(c, column));
        EXPECT_EQ(U8(column.GetText()), Res(headers[c]));
    }
    const std::vector<std::vector<std::string>> rows = {
        {"Mar-01-2012 01:08:00", "", ""},
        {"Mar-01-2012 01:07:00", "LAN", "LAN link up"},
        {"Mar-01-2012 01:06:00", "Command", "WUINF NAME=ログ"},
        {"Mar-01-2012 01:05:00", "System", "Power ON"},
    };
    for (long r = 0; r < 4; ++r)
        for (long c = 0; c < 3; ++c) EXPECT_EQ(Cell(r, c), rows[r][c]) << r << "," << c;
    EXPECT_TRUE(wnd->FindWindow(IDC_LOG_EXPORT)->IsEnabled());
    EXPECT_TRUE(messages.empty());

    // Screenshot for a person to look at.
    wnd->Raise();
    Pump(300ms);
    EXPECT_TRUE(qubotest::SaveScreenPng(wnd->GetScreenRect(), (fs::path(QUBO_SHOT_DIR) / "gui_eventlog.png").string()));

    // Export: oldest first, CP932, CRLF; a name without extension gets ".txt".
    const fs::path file = home.Path() / "device-log";
    CLogDsp::SetSaveFileHook([&](wxWindow*) { return wxString::FromUTF8(file.string()); });
    Click(wnd, IDC_LOG_EXPORT);
    std::string bytes;
    ASSERT_TRUE(qubo::platform::ReadWholeFile(home.Path() / "device-log.txt", bytes));
    EXPECT_EQ(bytes,
              "Mar-01-2012 01:05:00 SYS Power ON\r\n"
              "Mar-01-2012 01:06:00 CMD WUINF NAME=\x83\x8d\x83\x4f\r\n"
              "Mar-01-2012 01:07:00 LAN LAN link up\r\n"
              "Mar-01-2012 01:08:00 --- \r\n");
}

TEST_F(GuiEventLog, LanWindowReadsAgainClearsAndHasNothingToSave) {
    auto d = Plug(true);
    d->Dev().AddEvent(0, "first", 1000);
    Open(kTransportLan, *d);
    EXPECT_EQ(U8(wnd->GetTitle()), Res(IDS_LOG_TITLE) + " - 127.0.0.1(" + std::to_string(d->Port()) + ")");
    ASSERT_EQ(wnd->GetList()->GetItemCount(), 1);

    d->Dev().AddEvent(6, "second", 2000);
    d->ClearLog();
    Click(wnd, IDC_LOG_GET);
    ASSERT_EQ(wnd->GetList()->GetItemCount(), 2);
    EXPECT_EQ(Cell(0, 2), "second");
    EXPECT_EQ(d->Lines().size(), 2u);

    // Clear: asked, sent, "通信成功"; the rows stay until the next read.
    d->ClearLog();
    Click(wnd, IDC_LOG_CLEAR);
    EXPECT_EQ(messages, (std::vector<std::string>{Res(IDS_LOG_ASK_CLEAR), Res(IDS_COMM_DONE)}));
    EXPECT_EQ(d->Lines(), std::vector<std::string>{d->Dev().SerialText() + " lan ELOGS MODE=1"});
    EXPECT_EQ(wnd->GetList()->GetItemCount(), 2);

    Click(wnd, IDC_LOG_GET);
    EXPECT_EQ(wnd->GetList()->GetItemCount(), 0);
    messages.clear();
    bool asked = false;
    CLogDsp::SetSaveFileHook([&](wxWindow*) {
        asked = true;
        return wxString();
    });
    Click(wnd, IDC_LOG_EXPORT);
    EXPECT_FALSE(asked);
    EXPECT_EQ(messages, std::vector<std::string>{Res(IDS_LOG_NOTHING_TO_SAVE)});
}

TEST_F(GuiEventLog, ExportAsksBeforeReplacingTheFileItWrites) {
    auto d = Plug(false);
    d->Dev().AddEvent(0, "fresh", 1000);
    Open(kTransportUsb, *d);
    ASSERT_EQ(wnd->GetList()->GetItemCount(), 1);
    messages.clear();
    // "log" is typed; "log.txt" is what would be written, and it exists.
    const fs::path typed = home.Path() / "log";
    const fs::path written = home.Path() / "log.txt";
    ASSERT_TRUE(qubo::platform::WriteFileAtomic(typed, "plain", 0644));
    ASSERT_TRUE(qubo::platform::WriteFileAtomic(written, "kept", 0644));
    std::vector<wxString> answers;
    int dialogs = 0;
    CLogDsp::SetSaveFileHook([&](wxWindow*) {
        ++dialogs;
        return answers.empty() ? wxString() : answers[static_cast<size_t>(dialogs - 1) % answers.size()];
    });
    const std::string question = "log.txt は既に存在します。\n上書きしますか？";
    std::string bytes;

    // No: the save dialog comes again; cancelled there, nothing is written.
    answers = {wxString::FromUTF8(typed.string()), wxString()};
    answerYes = false;
    Click(wnd, IDC_LOG_EXPORT);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(messages, std::vector<std::string>{question});
    ASSERT_TRUE(qubo::platform::ReadWholeFile(written, bytes));
    EXPECT_EQ(bytes, "kept");

    // Yes: that file is replaced; the one named as typed is left alone.
    dialogs = 0;
    messages.clear();
    answers = {wxString::FromUTF8(typed.string())};
    answerYes = true;
    Click(wnd, IDC_LOG_EXPORT);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(messages, std::vector<std::string>{question});
    ASSERT_TRUE(qubo::platform::ReadWholeFile(written, bytes));
    EXPECT_EQ(bytes, Cell(0, 0) + " SYS fresh\r\n");
    ASSERT_TRUE(qubo::platform::ReadWholeFile(typed, bytes));
    EXPECT_EQ(bytes, "plain");

    // A name whose ".txt" file does not exist is written without a question.
    messages.clear();
    answers = {wxString::FromUTF8((home.Path() / "other").string())};
    dialogs = 0;
    Click(wnd, IDC_LOG_EXPORT);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(fs::exists(home.Path() / "other.txt"));
}

// Closing the box during a read hides it until the next pass's text; it
// stands at the centre of the view, not of the log window.
TEST_F(GuiEventLog, AClosedProgressBoxComesBackWithTheNextPassCentredOnTheView) {
    auto d = Plug(false);
    for (int i = 0; i < 4; ++i) d->Dev().AddEvent(0, "entry " + std::to_string(i), 1000u + static_cast<uint32_t>(i));
    d->Dev().SetLogRecordsPerReply(1);

    // What each text looked like when the read next waited for the device.
    std::vector<std::pair<std::string, bool>> seen;
    wxRect boxRect;
    const std::string reading = Res(IDS_LOG_READING);
    viewHost.onPump = [&] {
        CDspMessage* box = wnd ? wnd->GetProgress() : nullptr;
        if (box) {
            const std::string text = U8(box->GetMessage());
            if (seen.empty() || seen.back().first != text) seen.emplace_back(text, box->IsShown());
            if (boxRect.IsEmpty()) boxRect = box->GetScreenRect();
            // The user closes it while the second pass runs.
            if (text == reading + "(1)" && box->IsShown()) {
                wxWindow* close = box->FindWindow(wxID_OK);
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                click.SetEventObject(close);
                close->GetEventHandler()->ProcessEvent(click);
                EXPECT_FALSE(box->IsShown());
            }
        }
        PumpOnce();
    };
    Open(kTransportUsb, *d);
    ASSERT_EQ(wnd->GetList()->GetItemCount(), 4);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{reading, true},
                                                               {reading + "(1)", true},
                                                               {reading + "(2)", true},
                                                               {reading + "(3)", true},
                                                               {reading + "(4)", true}}));

    const wxRect rc = viewWnd->GetScreenRect();
    ASSERT_FALSE(boxRect.IsEmpty());
    EXPECT_EQ(boxRect.GetPosition(),
              wxPoint(rc.x + rc.width / 2 - boxRect.width / 2, rc.y + rc.height / 2 - boxRect.height / 2));
    EXPECT_NE(rc.GetPosition() + rc.GetSize() / 2, wnd->GetScreenRect().GetPosition() + wnd->GetSize() / 2);
}

TEST_F(GuiEventLog, GetWhileBusyEmptiesTheListAndSendsNothing) {
    auto d = Plug(false);
    d->Dev().AddEvent(0, "one", 1000);
    Open(kTransportUsb, *d);
    ASSERT_EQ(wnd->GetList()->GetItemCount(), 1);
    d->ClearLog();
    g_bCommIdle = 0;
    Click(wnd, IDC_LOG_GET);
    g_bCommIdle = 1;
    EXPECT_EQ(wnd->GetList()->GetItemCount(), 0);
    EXPECT_EQ(messages, std::vector<std::string>{Res(IDS_COMM_BUSY)});
    EXPECT_TRUE(d->Lines().empty());
}

TEST_F(GuiEventLog, SizeAndColumnsSurviveReopening) {
    auto d = Plug(false);
    d->Dev().AddEvent(0, "one", 1000);
    Open(kTransportUsb, *d);
    // Defaults first.
    EXPECT_EQ(wnd->GetSize(), wxSize(600, 600));
    EXPECT_EQ(wnd->GetList()->GetColumnWidth(0), 150);
    EXPECT_EQ(wnd->GetList()->GetColumnWidth(1), 90);
    EXPECT_EQ(wnd->GetList()->GetColumnWidth(2), 300);

    wnd->SetSize(720, 480);
    wnd->GetList()->SetColumnWidth(0, 171);
    wnd->GetList()->SetColumnWidth(1, 66);
    wnd->GetList()->SetColumnWidth(2, 222);
    Pump(200ms);
    // The list follows the window, less 50 pixels at the bottom; 閉じる keeps 10 pixels off the corner.
    const wxSize client = wnd->GetClientSize();
    EXPECT_EQ(wnd->GetList()->GetRect(), wxRect(0, 0, client.x, client.y - 50));
    const wxRect ok = wnd->FindWindow(wxID_OK)->GetRect();
    EXPECT_EQ(ok.GetRight() + 1, client.x - 10);
    EXPECT_EQ(ok.GetBottom() + 1, client.y - 10);
    EXPECT_EQ(wnd->FindWindow(IDC_LOG_GET)->GetRect().GetRight() + 1, ok.x - 10);
    EXPECT_EQ(wnd->FindWindow(IDC_LOG_EXPORT)->GetPosition().x, 10);
    const wxSize outer = wnd->GetSize();

    // The close button hides the window and keeps the layout.
    Click(wnd, wxID_OK);
    EXPECT_FALSE(wnd->IsShown());
    wxConfigBase::Get()->Flush();

    // A fresh profile object reads the file again.
    OpenConfig();
    wxConfigBase* cfg = wxConfigBase::Get();
    EXPECT_EQ(cfg->ReadLong("/Settings/LogWinWidth", 0), outer.x);
    EXPECT_EQ(cfg->ReadLong("/Settings/LogWinHeight", 0), outer.y);
    EXPECT_EQ(cfg->ReadLong("/Settings/LogColumn1", 0), 171);
    EXPECT_EQ(cfg->ReadLong("/Settings/LogColumn2", 0), 66);
    EXPECT_EQ(cfg->ReadLong("/Settings/LogColumn3", 0), 222);

    // The owner opens another window: it takes the saved layout.
    d->ClearLog();
    Open(kTransportUsb, *d);
    EXPECT_EQ(wnd->GetSize(), outer);
    EXPECT_EQ(wnd->GetList()->GetColumnWidth(0), 171);
    EXPECT_EQ(wnd->GetList()->GetColumnWidth(1), 66);
    EXPECT_EQ(wnd->GetList()->GetColumnWidth(2), 222);

    // The title-bar close saves too.
    wnd->SetSize(650, 500);
    Pump(100ms);
    const wxSize again = wnd->GetSize();
    wnd->Close();
    EXPECT_FALSE(wnd->IsShown());
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("/Settings/LogWinWidth", 0), again.x);
}

// At the program's font, a window opened without a stored layout shows the
// headings and a whole time and kind: the default widths grow together, the
// window with them.
TEST_F(GuiEventLog, DefaultColumnsHoldTheirHeadingsAndAWholeValueAtTheProgramsFont) {
    g_fontApp = MakeAppFont();
    struct Case {
        int dateFormat;
        const char* time;  // 2026-12-17 23:59:59 as the list shows it
    };
    for (const Case& c : {Case{0, "2026-12-17 23:59:59"}, Case{3, "Dec-17-2026 23:59:59"}}) {
        SCOPED_TRACE(c.dateFormat);
        auto d = Plug(false);
        d->Dev().AddEvent(1, "WUINF NAME=x", 1797551999);  // 2026-12-17 23:59:59
        doc.m_usbEdit.DTIM.FORM = c.dateFormat;
        Open(kTransportUsb, *d);
        wxListCtrl* list = wnd->GetList();
        ASSERT_EQ(Cell(0, 0), c.time);
        // The generic list draws a heading 12 and a cell 10 pixels wider than its text.
        const std::vector<std::string> values = {c.time, "Command", ""};
        for (int col = 0; col < 3; ++col) {
            wxListItem heading;
            heading.SetMask(wxLIST_MASK_TEXT);
            ASSERT_TRUE(list->GetColumn(col, heading));
            const int width = list->GetColumnWidth(col);
            EXPECT_GE(width, list->GetTextExtent(heading.GetText()).x + 12) << col;
            EXPECT_GE(width, list->GetTextExtent(wxString::FromUTF8(values[col])).x + 10) << col;
        }
        // The proportions of 150, 90 and 300 in a window of 600.
        const double scale = list->GetColumnWidth(0) / 150.0;
        EXPECT_GT(scale, 1.0);
        EXPECT_NEAR(list->GetColumnWidth(1), 90 * scale, 1.0);
        EXPECT_NEAR(list->GetColumnWidth(2), 300 * scale, 2.0);
        EXPECT_NEAR(wnd->GetSize().x, 600 * scale, 4.0);
        EXPECT_EQ(wnd->GetSize().y, 600);
        wnd->Destroy();
        wnd = nullptr;
    }
    g_fontApp = wxFont();
}

// A file that cannot be written is named in an error box, and nothing is left
// in the folder. Root writes into a read-only folder all the same: the test
// drops that right while the export runs.
TEST_F(GuiEventLog, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    auto d = Plug(false);
    d->Dev().AddEvent(0, "kept", 1000);
    Open(kTransportUsb, *d);
    ASSERT_EQ(wnd->GetList()->GetItemCount(), 1);
    const fs::path locked = home.Path() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    struct Case {
        const char* what;
        fs::path file;
        fs::path folder;  // left empty
    };
    const Case cases[] = {
        {"read-only folder", locked / "device-log.txt", locked},
        {"folder gone", home.Path() / "gone" / "device-log.txt", home.Path() / "gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        CLogDsp::SetSaveFileHook([&](wxWindow*) { return wxString::FromUTF8(c.file.string()); });
        {
            qubotest::WithoutFileRights noRights;
            Click(wnd, IDC_LOG_EXPORT);
        }
        EXPECT_EQ(messages, std::vector<std::string>{c.file.string() + " を保存できません。"});
        EXPECT_TRUE(!fs::exists(c.folder) || fs::is_empty(c.folder));
    }
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::replace);
}

// The log's times are shown without a zone; a fixed zone proves it.
void qubotest::GuiTestMainOptions(GuiTestOptions& options) { options.timeZone = "Asia/Tokyo"; }
