// The application shell with its real windows, against the device simulator
// as a separate process: the automatic read, several devices, the second
// start, the close during a read and the frame's placement.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/QuboApp.h"
#include "app/QuboView.h"
#include "core/comm/CommJob.h"
#include "core/pages/SetGeneral.h"
#include "pages/SetCurTimeWnd.h"
#include "pages/SetTestWnd.h"
#include "pages/SheetSettings.h"
#include "platform/Cp932.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/store/AddressList.h"
#include "core/store/SettingsExport.h"
#include "ui/Browser.h"
#include "ui/DlgAddrList.h"
#include "ui/DlgDeviceSearch.h"
#include "ui/DlgPasswd.h"
#include "ui/DlgPgpPicker.h"
#include "ui/BasePgpSchedule.h"
#include "core/pages/SetSendRecData.h"
#include "ui/EventLogWnd.h"
#include "ui/MainFrame.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBox.h"
#include "ui/WxText.h"
#include "app/LanListViewLink.h"
#include "core/view/FramePlacement.h"
#include "core/view/ViewLogic.h"

#include "tests/support/GuiTestSupport.h"
#include "tests/support/LayoutCheck.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "tests/support/X11Windows.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

CQubo_ZodozozUvoApp& App() { return *static_cast<CQubo_ZodozozUvoApp*>(wxTheApp); }

wxString Res(uint32_t id) { return ToWxString(LoadResString(id)); }

using qubotest::FirstFocusable;
using qubotest::Pump;
using qubotest::PumpUntil;

// qubo-devsim as a process; its stdin is the control channel.
class Simulator {
public:
    Simulator(const std::vector<std::string>& options, const fs::path& portsDir) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<std::string> args = {std::getenv("QUBO_DEVSIM_BIN"), "--ports-dir", portsDir.string()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        while (m_pid > 0) {
            const std::string line = ReadLine(10s);
            if (line.empty()) break;
            if (line == "ready all") {
                m_ready = true;
                break;
            }
            std::istringstream s(line);
            std::string ready, via, serial;
            s >> ready >> via >> serial;
            if (via == "usb") m_usb.push_back(serial);
            if (via == "lan") {
                std::string where;
                s >> where;
                m_lan.push_back(where);
            }
        }
    }
    ~Simulator() {
        if (m_in >= 0) ::close(m_in);  // the end of stdin ends it
        if (m_pid > 0) {
            int st;
            for (int i = 0; i < 300 && ::waitpid(m_pid, &st, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
            if (::waitpid(m_pid, &st, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &st, 0);
            }
        }
        if (m_out >= 0) ::close(m_out);
    }
    bool Ready() const { return m_ready; }
    const std::vector<std::string>& UsbSerials() const { return m_usb; }
    // "address:port" of each LAN device.
    const std::vector<std::string>& LanEndpoints() const { return m_lan; }
    std::string Command(const std::string& line) {
        const std::string l = line + "\n";
        if (::write(m_in, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return {};
        return ReadLine(5s);
    }

private:
    std::string ReadLine(std::chrono::milliseconds limit) {
        std::string line;
        char c;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            if (::read(m_out, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1;
    bool m_ready = false;
    std::vector<std::string> m_usb;
    std::vector<std::string> m_lan;
};

class GuiShellTest : public ::testing::Test {
protected:
    fs::path root, ports, home, runtime;
    std::vector<std::pair<wxString, long>> messages;

    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "qubo-shell-XXXXXX").string();
        root = ::mkdtemp(t.data());
        ports = root / "ports";
        home = root / "home";
        runtime = root / "run";
        fs::create_directories(ports);
        fs::create_directories(home);
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QUBO_USB_PORTS_DIR", ports.c_str(), 1);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        AnswerMessages();
    }
    // Message boxes are answered OK or Yes at once and kept in messages.
    void AnswerMessages() {
        SetMessageBoxHook([this](const wxString& text, const wxString& caption, long style) {
            EXPECT_EQ(caption, "Qubo Settings Utility");
            messages.emplace_back(text, style);
            return (style & wxYES_NO) ? wxYES : wxOK;
        });
    }
    void TearDown() override {
        Quit();
        SetMessageBoxHook({});
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    bool Start() {
        if (!App().InitInstance()) return false;
        return PumpUntil([] { return g_pMainFrame && g_pMainFrame->IsShownOnScreen(); }, 5s);
    }
    // Closes the program for good, as the session's end would.
    void Quit() {
        if (g_pMainFrame) g_pMainFrame->Close(true);
        PumpUntil([] { return g_pMainFrame == nullptr && g_pView == nullptr; }, 10s);
        App().ExitInstance();
    }

    fs::path ExportFile() const { return GetSettingsTextPath(); }
    std::string ExportText() const {
        std::ifstream in(ExportFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool ExportHasSerial(const std::string& serial) const {
        return ExportText().find("Serial=" + serial + "\r\n") != std::string::npos;
    }
    fs::path WriteSettings(const std::string& text) const {
        const fs::path f = root / "devices.txt";
        std::ofstream(f) << text;
        return f;
    }
    // Once started: the LAN tab shown as the user picks it and its first
    // searches over; its four pages.
    void ShowLanSide(std::vector<CBaseNetBase*>& pages) {
        ASSERT_TRUE(PumpUntil([] { return g_pView->Logic().m_nViewState == VIEW_VISIBLE; }, 5s));
        g_pView->GetTree()->SetSelection(1);
        ASSERT_TRUE(PumpUntil([] { return g_pView->Logic().m_nTransport == kTransportLan; }, 2s));
        pages = g_pView->LanPages();
        ASSERT_EQ(pages.size(), static_cast<size_t>(FUNC_COUNT));
        ASSERT_TRUE(
            PumpUntil([&] { return g_bSearching.load() == 0 && pages[FUNC_BASE]->SearchBox() == nullptr; }, 15s));
    }
    // The user reads the first device of the LAN list with the menu's command,
    // answering the password asked for, and the read ends.
    void ReadFirstLanDevice(CBaseNetBase* page, const std::u16string& password) {
        CBaseNetBase::SetPasswordHook([password](std::u16string& typed) {
            typed = password;
            return true;
        });
        page->List()->SelectRow(0);
        wxCommandEvent get(wxEVT_MENU, ID_GET_SETTINGS);
        g_pMainFrame->ProcessWindowEvent(get);
        CBaseNetBase::SetPasswordHook({});
        ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 10s));
    }
    int CountMessages(uint32_t id) const {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                              [&](const auto& m) { return m.first == Res(id); }));
    }
};

// The address list holds the simulator's one LAN device, with this password,
// before the program starts; its port, or 0 unless the simulator has one.
int SaveOneLanDevice(const Simulator& sim, std::u16string_view password) {
    if (sim.LanEndpoints().size() != 1) return 0;
    const std::string endpoint = sim.LanEndpoints().front();
    AddressListEntry entry;
    entry.SetAddress(u"127.0.0.1");
    entry.nPort = std::stoi(endpoint.substr(endpoint.rfind(':') + 1));
    entry.SetPasswd(std::u16string(password));
    fs::create_directories(GetAddressListFile().parent_path());
    return SaveAddressList({entry}) == 1 ? entry.nPort : 0;
}

using MenuStates = std::vector<std::pair<int, bool>>;

// The enabled state of the menu commands after the frame's update rules ran.
MenuStates ReadMenuStates() {
    g_pMainFrame->DoMenuUpdates();
    wxMenuBar* bar = g_pMainFrame->GetMenuBar();
    MenuStates out;
    for (int id : {ID_GET_SETTINGS, ID_GET_LOG, ID_MANAGE_ADDRESS_LIST, ID_FACTORY_RESET, ID_UPDATE_ADDRESS_LIST,
                   ID_BROWSER, ID_SEARCH_DEVICES, ID_APP_EXIT, ID_APP_ABOUT})
        out.emplace_back(id, bar->IsEnabled(id));
    return out;
}

// Runs a step every 20 ms in the event loop, also in the program's nested waits.
class Ticker {
public:
    explicit Ticker(std::function<void()> step) : m_step(std::move(step)) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_step(); });
        m_timer.Start(20);
    }
    ~Ticker() { m_timer.Stop(); }

private:
    std::function<void()> m_step;
    wxTimer m_timer;
};

// The real password dialog, answered with the password from the event loop
// while it is up; the window that asked, each time.
class PasswordAnswers {
public:
    explicit PasswordAnswers(const wxString& password)
        : m_ticker([this, password] {
              for (wxWindow* w : wxTopLevelWindows)
                  if (auto* d = dynamic_cast<CPasswdDlg*>(w); d && d->IsModal() && d->IsShownOnScreen()) {
                      askedFor.push_back(d->GetParent());
                      d->GetPasswdEdit()->ChangeValue(password);
                      d->OnOK();
                  }
          }) {}
    std::vector<wxWindow*> askedFor;

private:
    Ticker m_ticker;
};

void SaveScreenshot(wxWindow* window, const fs::path& file) { qubotest::SaveScreenPng(window->GetScreenRect(), file.string()); }

TEST_F(GuiShellTest, ReadsTheOneUsbDeviceWithoutInput) {
    Simulator sim({"--usb", "B1:50720042", "--settings", WriteSettings("50720042 UINF.NAME=Shell One\n").string()},
                  ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(Start());
    EXPECT_EQ(g_pMainFrame->GetTitle(), Res(1000));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720042"); }, 20s));
    EXPECT_NE(ExportText().find("DevName=Shell One\r\n"), std::string::npos);
    EXPECT_EQ(ExportFile().parent_path().filename(), "Qubo for Windows");
    EXPECT_TRUE(messages.empty()) << messages.front().first;
    PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s);
    EXPECT_FALSE(g_pView->GetProgress()->IsShown());
    EXPECT_EQ(g_pMainFrame->GetStatusBar()->GetStatusText(0), "");
    EXPECT_EQ(g_pView->Logic().m_nViewState, VIEW_VISIBLE);
    // The profile got its defaults.
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("/Settings/PasswdOpt", -1), 1);

    // For a person to look at; the wx image handlers know PNG once added.
    Pump(300ms);
    SaveScreenshot(g_pMainFrame, fs::path(QUBO_SHOT_DIR) / "shell-after-read.png");
}

TEST_F(GuiShellTest, TwoDevicesWarnAndWaitUntilOneIsRemoved) {
    Simulator sim({"--usb", "A1:50700011", "--usb", "B2:50760022"}, ports);
    ASSERT_TRUE(sim.Ready());
    // The program waits inside its own event loop; the test acts from a ticker there.
    int phase = 0;
    auto since = std::chrono::steady_clock::now();
    bool exportDuringWait = true;
    int messagesDuringWait = 0;
    bool usableDuringWait = false;
    std::string detached;
    Ticker tick([&] {
        if (phase == 0 && CountMessages(3000) == 1) {
            phase = 1;
            since = std::chrono::steady_clock::now();
        } else if (phase == 1 && std::chrono::steady_clock::now() - since > 2500ms) {
            phase = 2;
            exportDuringWait = fs::exists(ExportFile());
            messagesDuringWait = static_cast<int>(messages.size());
            usableDuringWait = g_pMainFrame->IsEnabled();
            detached = sim.Command("detach 50760022");
        }
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50700011"); }, 25s));
    EXPECT_EQ(phase, 2);
    EXPECT_EQ(messages.front().second & wxICON_WARNING, wxICON_WARNING);
    // It waited: no read, no second message, the window usable.
    EXPECT_FALSE(exportDuringWait);
    EXPECT_EQ(messagesDuringWait, 1);
    EXPECT_TRUE(usableDuringWait);
    EXPECT_EQ(detached.rfind("ok", 0), 0u) << detached;
    EXPECT_EQ(CountMessages(3000), 1);
}

// The user reads the warning, unplugs one device and only then presses OK:
// the change came while the box was open, and it ends the wait all the same.
TEST_F(GuiShellTest, ADeviceUnpluggedWhileTheSeveralDevicesBoxIsOpenEndsTheWait) {
    Simulator sim({"--usb", "A1:50700031", "--usb", "B2:50760032"}, ports);
    ASSERT_TRUE(sim.Ready());
    std::string detached;
    SetMessageBoxHook([&](const wxString& text, const wxString&, long style) {
        messages.emplace_back(text, style);
        if (text == Res(3000) && detached.empty()) {
            detached = sim.Command("detach 50760032");
            Pump(1500ms);  // the box's own loop serves the device change
        }
        return (style & wxYES_NO) ? wxYES : wxOK;
    });
    // The wait runs inside the program's own loop: a program still waiting
    // 8 s after the unplug is let go from there by unplugging the other one.
    auto unplugged = std::chrono::steady_clock::now();
    bool stuck = false;
    Ticker watch([&] {
        if (detached.empty()) {
            unplugged = std::chrono::steady_clock::now();
        } else if (!stuck && !fs::exists(ExportFile()) && std::chrono::steady_clock::now() - unplugged > 8s) {
            stuck = true;
            sim.Command("detach 50700031");
        }
    });
    ASSERT_TRUE(Start());
    EXPECT_TRUE(PumpUntil([&] { return stuck || (fs::exists(ExportFile()) && ExportHasSerial("50700031")); }, 20s));
    EXPECT_FALSE(stuck);
    EXPECT_EQ(detached.rfind("ok", 0), 0u) << detached;
    EXPECT_EQ(CountMessages(3000), 1);
}

TEST_F(GuiShellTest, SecondStartRaisesTheFirstWindowAndEndsWithZero) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(g_pMainFrame->GetRaiseRequests(), 0);
    const auto socket = runtime / ("Qubo_ZodozozUvo-" + std::to_string(::geteuid())) / "instance.sock";
    ASSERT_TRUE(fs::exists(socket));

    std::string bin = QUBO_APP_BIN;
    char* argv[] = {bin.data(), nullptr};
    // The toolkit's own leaks at exit must not change a sanitizer build's exit code.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string saved = asan ? asan : "";
    const std::string childAsan = (saved.empty() ? std::string() : saved + ":") + "detect_leaks=0";
    ::setenv("ASAN_OPTIONS", childAsan.c_str(), 1);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv, environ);
    if (asan)
        ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_TRUE(PumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20s));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(PumpUntil([] { return g_pMainFrame->GetRaiseRequests() == 1; }, 2s));
    // This one is still the only instance and keeps its window.
    EXPECT_TRUE(g_pMainFrame->IsShownOnScreen());
    EXPECT_TRUE(fs::exists(socket));
}

TEST_F(GuiShellTest, CloseDuringAReadWaitsShowingItAndClosesAfterTheRead) {
    const fs::path log = root / "requests.log";
    Simulator sim({"--usb", "A2:50740033", "--log", log.string()}, ports);
    ASSERT_TRUE(sim.Ready());
    // The read takes long enough to be caught in the middle.
    ASSERT_EQ(sim.Command("fault 50740033 RCURP delay 2500 1").rfind("ok", 0), 0u);
    int busyTicks = 0;
    bool closeAsked = false, keptOpen = false, sawClosing = false, exportWhileClosing = true;
    MenuStates busyMenus;
    wxString busyStatus;
    Ticker tick([&] {
        if (!closeAsked && g_bCommIdle.load() == 0 && busyTicks == 5) {
            busyMenus = ReadMenuStates();
            busyStatus = g_pMainFrame->GetStatusBar()->GetStatusText(0);
        }
        if (!closeAsked && g_bCommIdle.load() == 0 && ++busyTicks > 15) {
            closeAsked = true;
            g_pMainFrame->Close();
            keptOpen = g_pMainFrame != nullptr && g_pMainFrame->IsShown();
        }
        if (closeAsked && !sawClosing && g_pView && g_pView->GetProgress() && g_pView->GetProgress()->IsShown() &&
            g_pView->GetProgress()->GetMessage() == Res(3085)) {
            sawClosing = true;
            exportWhileClosing = fs::exists(ExportFile());
        }
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([] { return g_pMainFrame == nullptr; }, 25s));
    EXPECT_TRUE(closeAsked);
    EXPECT_TRUE(keptOpen);
    // While the read ran, the commands that start exchanges were grey.
    const MenuStates expected = {{ID_GET_SETTINGS, false}, {ID_GET_LOG, false},         {ID_MANAGE_ADDRESS_LIST, false},
                                 {ID_FACTORY_RESET, false}, {ID_UPDATE_ADDRESS_LIST, false}, {ID_BROWSER, false},
                                 {ID_SEARCH_DEVICES, true}, {ID_APP_EXIT, true},            {ID_APP_ABOUT, true}};
    EXPECT_EQ(busyMenus, expected);
    EXPECT_EQ(busyStatus, Res(3002));
    EXPECT_TRUE(sawClosing);
    EXPECT_FALSE(exportWhileClosing);
    // The read ran to its end before the window went.
    EXPECT_TRUE(ExportHasSerial("50740033"));
    std::ifstream in(log);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("EISUC"), std::string::npos);
    EXPECT_TRUE(messages.empty()) << messages.front().first;
}

// A dialog that comes up while the close waits for an exchange keeps the
// window: the close goes on once the dialog is answered, not from under it.
TEST_F(GuiShellTest, AWaitingCloseLeavesTheWindowWhileADialogIsUp) {
    Simulator sim({"--usb", "A2:50740034"}, ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_EQ(sim.Command("fault 50740034 RCURP delay 2500 1").rfind("ok", 0), 0u);
    int busyTicks = 0;
    bool closeAsked = false, dialogShown = false, frameKeptWhileUp = false;
    Ticker tick([&] {
        if (!closeAsked && g_bCommIdle.load() == 0 && ++busyTicks > 15) {
            closeAsked = true;
            g_pMainFrame->Close();
        }
        // The read is over; the close looks again every half second meanwhile.
        if (closeAsked && !dialogShown && g_bCommIdle.load() == 1 && g_pMainFrame) {
            dialogShown = true;
            wxDialog dlg(g_pMainFrame, wxID_ANY, "dialog");  // owned as the program owns its dialogs
            wxTimer answer;
            answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                frameKeptWhileUp = g_pMainFrame != nullptr && !wxTheApp->IsScheduledForDestruction(g_pMainFrame);
                dlg.EndModal(wxID_OK);
            });
            answer.StartOnce(1600);
            dlg.ShowModal();
        }
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([] { return g_pMainFrame == nullptr; }, 30s));
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(frameKeptWhileUp);
}

TEST_F(GuiShellTest, MenuFollowsTheIdleFlagAndTheTab) {
    ASSERT_TRUE(Start());
    Pump(200ms);
    const MenuStates idleUsb = {{ID_GET_SETTINGS, true},  {ID_GET_LOG, true},          {ID_MANAGE_ADDRESS_LIST, true},
                                {ID_FACTORY_RESET, true}, {ID_UPDATE_ADDRESS_LIST, false}, {ID_BROWSER, false},
                                {ID_SEARCH_DEVICES, true}, {ID_APP_EXIT, true},            {ID_APP_ABOUT, true}};
    EXPECT_EQ(ReadMenuStates(), idleUsb);
    wxMenuBar* bar = g_pMainFrame->GetMenuBar();
    EXPECT_EQ(bar->GetLabel(ID_GET_SETTINGS), Res(1800));
    EXPECT_EQ(bar->GetLabel(ID_GET_LOG), Res(1802));

    g_pView->Logic().m_nTransport = 1;
    g_bSearching = 1;
    MenuStates lanSearching = idleUsb;
    for (auto& [id, on] : lanSearching) {
        if (id == ID_UPDATE_ADDRESS_LIST || id == ID_BROWSER) on = true;
        if (id == ID_SEARCH_DEVICES) on = false;
    }
    EXPECT_EQ(ReadMenuStates(), lanSearching);
    EXPECT_EQ(bar->GetLabel(ID_GET_SETTINGS), Res(1801));
    EXPECT_EQ(bar->GetLabel(ID_GET_LOG), Res(1803));
    g_bSearching = 0;
    g_pView->Logic().m_nTransport = 0;
}

TEST_F(GuiShellTest, PlacementSurvivesARestart) {
    ASSERT_TRUE(Start());
    const wxRect first = g_pMainFrame->GetRect();
    // First start: (100, 100) with the default size, as tall as the pages need when that is more.
    EXPECT_EQ(first.GetPosition(), wxPoint(100, 100));
    EXPECT_EQ(first.width, static_cast<int>(930 * g_dScaleX));
    EXPECT_EQ(first.height, std::max(static_cast<int>(750 * g_dScaleY), g_pMainFrame->GetMinSize().y));

    const wxRect moved(160, 120, first.width + 40, first.height + 30);
    g_pMainFrame->PlaceAt(moved);
    PumpUntil([&] { return g_pMainFrame->GetRect() == moved; }, 2s);
    ASSERT_EQ(g_pMainFrame->GetRect(), moved);
    Quit();

    const fs::path conf = home / ".config" / "NORVANE CORPORATION" / "Qubo_ZodozozUvo.conf";
    ASSERT_TRUE(fs::exists(conf));
    std::ifstream in(conf);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[MainFrame]"), std::string::npos);
    EXPECT_NE(text.find("left=160"), std::string::npos);
    EXPECT_NE(text.find("Max=0"), std::string::npos);

    ASSERT_TRUE(Start());
    EXPECT_EQ(g_pMainFrame->GetRect(), moved);
}

}  // namespace

TEST_F(GuiShellTest, TheUserCanChangeTheHeightOnlyAndThePinFollowsThePrograms) {
    ASSERT_TRUE(Start());
    Pump(300ms);
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    // The size limits the window gives the window manager, which the user's drags keep to.
    auto limits = [&] {
        XSizeHints h{};
        long supplied = 0;
        const Window w = FindMappedWindow(dpy, ::getpid(), 300);
        if (!w || !XGetWMNormalHints(dpy, w, &h, &supplied)) h.flags = 0;
        return h;
    };
    const wxRect placed = g_pMainFrame->GetRect();
    XSizeHints h = limits();
    ASSERT_TRUE((h.flags & PMinSize) && (h.flags & PMaxSize));
    EXPECT_EQ(h.min_width, placed.width);
    EXPECT_EQ(h.max_width, placed.width);
    // The default height, or the one at which the pages show whole when that is more.
    EXPECT_EQ(h.min_height, g_pMainFrame->GetMinSize().y);
    EXPECT_GE(h.min_height, static_cast<int>(750 * g_dScaleY));
    EXPECT_GT(h.max_height, 4 * placed.height);

    // The program places the frame wider: the pin follows.
    g_pMainFrame->PlaceAt(wxRect(placed.x, placed.y, placed.width + 60, placed.height));
    Pump(300ms);
    EXPECT_EQ(g_pMainFrame->GetSize().x, placed.width + 60);
    h = limits();
    EXPECT_EQ(h.min_width, placed.width + 60);
    EXPECT_EQ(h.max_width, placed.width + 60);

    // Any other size change keeps that width and takes the height.
    g_pMainFrame->SetSize(placed.width + 200, placed.height + 40);
    Pump(300ms);
    EXPECT_EQ(g_pMainFrame->GetSize(), wxSize(placed.width + 60, placed.height + 40));
    XCloseDisplay(dpy);
}

TEST_F(GuiShellTest, TheReadDeviceFillsTheUsbPagesOfThePageTree) {
    Simulator sim({"--usb", "B1:50720043", "--settings", WriteSettings("50720043 UINF.NAME=Tree One\n").string()},
                  ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(Start());
    CSheetSettings* tree = g_pView->GetTree();
    ASSERT_NE(tree, nullptr);
    // The USB basic-settings sheet pinned the frame's width.
    EXPECT_GT(g_nFrameFixedWidth, 0);
    EXPECT_EQ(g_pMainFrame->GetMinWidth(), g_pMainFrame->GetSize().x);
    EXPECT_EQ(g_pMainFrame->GetMaxWidth(), g_pMainFrame->GetSize().x);
    // The view's pages are the tree's.
    EXPECT_EQ(&g_pView->Pages(kTransportUsb), static_cast<ICommPages*>(&tree->Pages(kTransportUsb)));
    EXPECT_EQ(&g_pView->Pages(kTransportLan), static_cast<ICommPages*>(&tree->Pages(kTransportLan)));

    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720043"); }, 20s));
    PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s);
    EXPECT_NE(ExportText().find("DevName=Tree One\r\n"), std::string::npos);
    EXPECT_TRUE(tree->Pages(kTransportUsb).IsLoaded(PAGE_DEVICE));
    EXPECT_FALSE(tree->Pages(kTransportLan).IsLoaded(PAGE_DEVICE));

    // The device page shows the device's name, its caption as the label.
    CSettingsPageWnd* device = tree->Tab(kTransportUsb)->FuncSheet()->Page(FUNC_BASE)->Sheet()->PageWnd(0);
    ASSERT_EQ(device->Model().PageCode(), PAGE_DEVICE);
    wxPGProperty* name = device->Grid()->GetPropertyByName(CSettingsPageWnd::ItemName(CSetGeneral::kName));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetValueAsString(), "Tree One");
    EXPECT_EQ(name->GetLabel(), Res(1450));
    // The send button follows the idle flag.
    EXPECT_TRUE(device->SendButton()->IsEnabled());
    EXPECT_TRUE(messages.empty()) << messages.front().first;

    // The pages reach the view's status bar through the exchanges that the site hands them.
    IDeviceExchanges* exchanges = static_cast<IPageSite&>(g_pView->Site()).ViewComm();
    ASSERT_NE(exchanges, nullptr);
    {
        ExchangeScope running(exchanges, ExchangeOptions().WithStatus(u"clock page"));
        EXPECT_EQ(g_pMainFrame->GetStatusBar()->GetStatusText(0), "clock page");
    }
    EXPECT_EQ(g_pMainFrame->GetStatusBar()->GetStatusText(0), "");

    Pump(300ms);
    SaveScreenshot(g_pMainFrame, fs::path(QUBO_SHOT_DIR) / "app-after-read.png");
}

namespace {
// What the user sees of the things an exchange scope holds.
struct HeldView {
    bool idle = false;      // the idle flag
    bool menuRead = false;  // "get settings" of the menu, which follows it
    bool usbSend = false, lanSend = false;
    std::vector<bool> usbSheets, lanSheets;
    wxString status;
    bool operator==(const HeldView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const HeldView& v) {
    auto bits = [&](const std::vector<bool>& b) {
        for (bool on : b) os << (on ? '1' : '0');
    };
    os << "{idle " << v.idle << " menu " << v.menuRead << " send usb " << v.usbSend << " lan " << v.lanSend
       << " sheets usb ";
    bits(v.usbSheets);
    os << " lan ";
    bits(v.lanSheets);
    return os << " status \"" << v.status.utf8_string() << "\"}";
}

HeldView SeeHeld(CSheetSettings* tree) {
    HeldView v;
    v.idle = g_bCommIdle.load() != 0;
    g_pMainFrame->DoMenuUpdates();
    v.menuRead = g_pMainFrame->GetMenuBar()->IsEnabled(ID_GET_SETTINGS);
    v.usbSend = tree->Tab(kTransportUsb)->FuncSheet()->Page(FUNC_BASE)->Sheet()->PageWnd(0)->SendButton()->IsEnabled();
    v.lanSend = tree->Tab(kTransportLan)->FuncSheet()->Page(FUNC_BASE)->Sheet()->PageWnd(0)->SendButton()->IsEnabled();
    for (int func = 0; func < FUNC_COUNT; ++func) {
        v.usbSheets.push_back(tree->Tab(kTransportUsb)->FuncSheet()->Page(func)->Sheet()->IsEnabled());
        v.lanSheets.push_back(tree->Tab(kTransportLan)->FuncSheet()->Page(func)->Sheet()->IsEnabled());
    }
    v.status = g_pMainFrame->GetStatusBar()->GetStatusText(0);
    return v;
}

// Both tabs and every function page of each shown once, so each has its sheet
// and buttons; the LAN side's searches are over; the USB basic page is on view.
void ShowEveryFunctionPage(CSheetSettings* tree) {
    tree->SetSelection(1);
    ASSERT_TRUE(PumpUntil([] { return g_pView->Logic().m_nTransport == kTransportLan; }, 2s));
    ASSERT_EQ(g_pView->LanPages().size(), static_cast<size_t>(FUNC_COUNT));
    ASSERT_TRUE(PumpUntil(
        [&] { return g_bSearching.load() == 0 && g_pView->LanPages()[FUNC_BASE]->SearchBox() == nullptr; }, 15s));
    for (int transport : {kTransportLan, kTransportUsb}) {
        tree->SetSelection(transport == kTransportLan ? 1 : 0);
        for (int func : {FUNC_TIME, FUNC_REC, FUNC_TEST, FUNC_BASE}) {
            tree->Tab(transport)->FuncSheet()->SetSelection(static_cast<size_t>(func));
            Pump(100ms);
        }
    }
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
}

struct NestedScopeCase {
    const char* what;
    ExchangeOptions outer;
    // The inner scope: one of its own, or a real exchange of the view that opens it.
    std::function<void(IDeviceExchanges*)> inner;
};

std::function<void(IDeviceExchanges*)> InnerScope(ExchangeOptions options) {
    return [options](IDeviceExchanges* exchanges) {
        ExchangeScope inner(exchanges, options);
        qubotest::Pump(30ms);
    };
}

ExchangeOptions HoldingAll(std::u16string status) {
    return ExchangeOptions()
        .LockSheets(kTransportUsb)
        .Busy()
        .BasicSheetOff(kTransportUsb)
        .WithStatus(std::move(status));
}

}  // namespace

TEST_F(GuiShellTest, AnInnerExchangeScopeLeavesWhatItHoldsToTheOutermost) {
    Simulator sim({"--usb", "B1:50720046"}, ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720046"); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    CSheetSettings* tree = g_pView->GetTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowEveryFunctionPage(tree));
    IDeviceExchanges* exchanges = static_cast<IPageSite&>(g_pView->Site()).ViewComm();
    ASSERT_NE(exchanges, nullptr);
    const HeldView free = SeeHeld(tree);
    ASSERT_TRUE(free.idle && free.menuRead && free.usbSend && free.lanSend) << free;
    ASSERT_EQ(free.usbSheets, std::vector<bool>(FUNC_COUNT, true));
    ASSERT_EQ(free.lanSheets, std::vector<bool>(FUNC_COUNT, true));
    ASSERT_EQ(free.status, "");

    const NestedScopeCase cases[] = {
        {"idle flag and both sides' page buttons", ExchangeOptions().Busy(), InnerScope(ExchangeOptions().Busy())},
        {"idle flag, the inner scope also the LAN sheet lock", ExchangeOptions().Busy(),
         InnerScope(ExchangeOptions().Busy().LockSheets(kTransportLan))},
        {"USB sheet lock, the inner scope the idle flag", ExchangeOptions().LockSheets(kTransportUsb),
         InnerScope(ExchangeOptions().Busy())},
        {"USB sheet lock", ExchangeOptions().LockSheets(kTransportUsb),
         InnerScope(ExchangeOptions().LockSheets(kTransportUsb))},
        {"LAN sheet lock", ExchangeOptions().LockSheets(kTransportLan),
         InnerScope(ExchangeOptions().LockSheets(kTransportLan))},
        {"basic-settings sheet", ExchangeOptions().BasicSheetOff(kTransportUsb),
         InnerScope(ExchangeOptions().BasicSheetOff(kTransportUsb))},
        {"status text", ExchangeOptions().WithStatus(u"outer"), InnerScope(ExchangeOptions().WithStatus(u"inner"))},
        {"everything, the inner scope the same", HoldingAll(u"outer"), InnerScope(HoldingAll(u"inner"))},
        // The view's own exchanges inside a page's scope.
        {"everything, the inner scope a status read",
         HoldingAll(u"outer"),
         [](IDeviceExchanges* ex) {
             CDevStatus status;
             EXPECT_EQ(ex->ReadStatus(ex->Target(kTransportUsb), status, true), 1);
         }},
        {"everything, the inner scope a connection check", HoldingAll(u"outer"),
         [](IDeviceExchanges*) { g_pView->Logic().CheckUsbConnection(1); }},
        {"everything, the inner scope a read of all settings", HoldingAll(u"outer"),
         [](IDeviceExchanges* ex) { EXPECT_EQ(g_pView->Logic().RcvAll(ex->Target(kTransportUsb)), 1); }},
    };
    for (const NestedScopeCase& c : cases) {
        SCOPED_TRACE(c.what);
        HeldView held;
        {
            ExchangeScope outer(exchanges, c.outer);
            held = SeeHeld(tree);
            EXPECT_NE(held, free);
            c.inner(exchanges);
            Pump(30ms);
            EXPECT_EQ(SeeHeld(tree), held) << "an inner scope's end gave back what the outer one holds";
        }
        Pump(30ms);
        EXPECT_EQ(SeeHeld(tree), free);
    }

    // A status text the outer scope changed before the inner one ran is the one it shows after it.
    {
        ExchangeScope outer(exchanges, ExchangeOptions().WithStatus(u"first"));
        outer.SetStatus(u"second");
        InnerScope(ExchangeOptions().WithStatus(u"inner"))(exchanges);
        EXPECT_EQ(g_pMainFrame->GetStatusBar()->GetStatusText(0), wxString("second"));
    }
    EXPECT_EQ(g_pMainFrame->GetStatusBar()->GetStatusText(0), wxString());
    EXPECT_TRUE(messages.empty()) << messages.front().first;
}

TEST_F(GuiShellTest, TheRebootWaitBoxOffersCancelAndItsButtonEndsTheWait) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([] { return g_pView->Logic().m_nViewState == VIEW_VISIBLE; }, 5s));
    // No device comes back: only the box's button ends the wait. Should the
    // button not end it, the box is hidden after a while, which ends the wait.
    wxString shownText, buttonText;
    const auto limit = std::chrono::steady_clock::now() + 10s;
    Ticker press([&] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* box = dynamic_cast<CDspMessage*>(w);
            if (!box || !box->IsShown()) continue;
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "a wait box still up after 10 s: " << box->GetMessage();
                box->Hide();
                continue;
            }
            if (box->GetMessage() != Res(3083)) continue;
            shownText = box->GetMessage();
            buttonText = box->GetButtonText();
            wxWindow* button = box->FindWindow(wxID_OK);
            ASSERT_NE(button, nullptr);
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(click);
        }
    });
    g_pView->Logic().WaitReboot(g_pView->Logic().Target(kTransportUsb));
    EXPECT_EQ(shownText, wxString::FromUTF8("機器の再起動を待っています。"));
    EXPECT_EQ(buttonText, wxString::FromUTF8("キャンセル"));
}

TEST_F(GuiShellTest, MenuCommandsOpenTheLogTheSearchAndTheAddressList) {
    ASSERT_TRUE(Start());
    auto countOf = [](auto pred) {
        int n = 0;
        for (wxWindow* w : wxTopLevelWindows)
            if (pred(w)) ++n;
        return n;
    };
    auto logWindows = [&] { return countOf([](wxWindow* w) { return dynamic_cast<CLogDsp*>(w) && w->IsShown(); }); };

    // The event log of the USB side, twice: one window stays.
    wxCommandEvent log(wxEVT_MENU, ID_GET_LOG);
    g_pMainFrame->ProcessWindowEvent(log);
    ASSERT_NE(g_pView->GetLogWindow(), nullptr);
    EXPECT_TRUE(g_pView->GetLogWindow()->IsShown());
    EXPECT_EQ(g_pView->GetLogWindow()->Logic().m_nTransport, kTransportUsb);
    g_pMainFrame->ProcessWindowEvent(log);
    PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s);
    Pump(200ms);
    EXPECT_EQ(logWindows(), 1);

    // The device search dialog exists hidden from the start and is shown by the command.
    COpeSearch* search = g_pMainFrame->GetSearchDialog();
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->IsShown());
    wxCommandEvent find(wxEVT_MENU, ID_SEARCH_DEVICES);
    g_pMainFrame->ProcessWindowEvent(find);
    EXPECT_TRUE(search->IsShown());
    EXPECT_FALSE(g_pView->GetProgress()->IsShown());

    // The address list opens modally; it is cancelled from the event loop.
    bool opened = false;
    {
        Ticker cancel([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<CRegiList*>(w); d && d->IsModal()) {
                    opened = true;
                    d->EndModal(wxID_CANCEL);
                }
        });
        wxCommandEvent manage(wxEVT_MENU, ID_MANAGE_ADDRESS_LIST);
        g_pMainFrame->ProcessWindowEvent(manage);
    }
    EXPECT_TRUE(opened);

    // The frame takes its dialogs with it.
    g_pMainFrame->Close(true);
    ASSERT_TRUE(PumpUntil([] { return g_pMainFrame == nullptr && g_pView == nullptr; }, 10s));
    Pump(200ms);
    EXPECT_EQ(countOf([](wxWindow* w) { return dynamic_cast<COpeSearch*>(w) != nullptr; }), 0);
    EXPECT_EQ(countOf([](wxWindow* w) { return dynamic_cast<CLogDsp*>(w) != nullptr; }), 0);
}

TEST_F(GuiShellTest, TheLanListsOfTheApplicationReadTheListedDeviceThroughTheView) {
    const fs::path requestLog = root / "requests.log";
    Simulator sim({"--lan", "B1:50720043@0:secret", "--log", requestLog.string(), "--settings",
                   WriteSettings("50720043 UINF.NAME=Lan One\n").string()},
                  ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_EQ(sim.LanEndpoints().size(), 1u);
    const std::string endpoint = sim.LanEndpoints().front();
    const int port = std::stoi(endpoint.substr(endpoint.rfind(':') + 1));

    // The address list in the data folder holds the one device, before the program starts.
    ASSERT_EQ(SaveOneLanDevice(sim, u"secret"), port);
    ASSERT_TRUE(fs::exists(GetAddressListFile()));
    EXPECT_EQ(GetAddressListFile().string().rfind(home.string(), 0), 0u) << GetAddressListFile();

    ASSERT_TRUE(Start());
    CSheetSettings* tree = g_pView->GetTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(g_pView->LanPages().empty());
    EXPECT_EQ(g_pView->GetLanListLink(), nullptr);

    // The user picks the LAN tab once the view is up: the lists are made and reach the view.
    ASSERT_TRUE(PumpUntil([] { return g_pView->Logic().m_nViewState == VIEW_VISIBLE; }, 5s));
    tree->SetSelection(1);
    ASSERT_TRUE(PumpUntil([] { return g_pView->Logic().m_nTransport == kTransportLan; }, 2s));
    const std::vector<CBaseNetBase*> pages = g_pView->LanPages();
    ASSERT_EQ(pages.size(), static_cast<size_t>(FUNC_COUNT));
    ASSERT_NE(g_pView->GetLanListLink(), nullptr);
    for (CBaseNetBase* page : pages) {
        EXPECT_EQ(page->Model().View(), static_cast<ILanListView*>(g_pView->GetLanListLink()));
        ASSERT_EQ(page->List()->GetItemCount(), 1);
        EXPECT_EQ(page->List()->GetItemText(0, 4), "127.0.0.1");
        EXPECT_EQ(page->List()->GetItemText(0, 5), wxString::Format("%d", port));
    }
    // The searches at the LAN side's making end (nothing answers on loopback).
    ASSERT_TRUE(PumpUntil([&] { return g_bSearching.load() == 0 && pages[FUNC_BASE]->SearchBox() == nullptr; }, 15s));

    // "Get settings" of the menu on the LAN tab reads the selected device.
    std::vector<std::u16string> asked;
    CBaseNetBase::SetPasswordHook([&](std::u16string& password) {
        asked.push_back(password);
        password = u"secret";
        return true;
    });
    pages[FUNC_BASE]->List()->SelectRow(0);
    wxCommandEvent get(wxEVT_MENU, ID_GET_SETTINGS);
    g_pMainFrame->ProcessWindowEvent(get);
    CBaseNetBase::SetPasswordHook({});
    PumpUntil([] { return g_bCommIdle.load() == 1; }, 10s);

    std::ifstream in(requestLog);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("50720043 lan RUINF"), std::string::npos) << log;
    EXPECT_TRUE(tree->Pages(kTransportLan).IsLoaded(PAGE_DEVICE));
    EXPECT_EQ(g_pView->Logic().Target(kTransportLan).address, u"127.0.0.1");
    EXPECT_EQ(g_pView->Logic().Target(kTransportLan).port, port);
    for (CBaseNetBase* page : pages) EXPECT_EQ(page->List()->GetItemText(0, 1), "50720043");
    EXPECT_TRUE(messages.empty()) << messages.front().first;

    // The browser command of the menu opens the selected device's web page.
    std::vector<wxString> urls;
    bool browserStarts = true;
    SetBrowserLauncher([&](const wxString& url) {
        urls.push_back(url);
        return browserStarts;
    });
    pages[FUNC_BASE]->List()->SelectRow(0);
    wxCommandEvent browse(wxEVT_MENU, ID_BROWSER);
    g_pMainFrame->ProcessWindowEvent(browse);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_NE(urls.front().Find("127.0.0.1"), wxNOT_FOUND) << urls.front();
    EXPECT_TRUE(messages.empty()) << messages.front().first;
    // When no browser can be started the command says so.
    browserStarts = false;
    g_pMainFrame->ProcessWindowEvent(browse);
    SetBrowserLauncher({});
    EXPECT_EQ(urls.size(), 2u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().first, wxString::FromUTF8("ブラウザが開けません(31)"));
    messages.clear();

    // The device leaves the list: the refresh drops it as the target in all four lists.
    ASSERT_EQ(SaveAddressList({}), 1);
    g_pView->RefreshAddressLists();
    EXPECT_TRUE(g_pView->Logic().Target(kTransportLan).address.empty());
    EXPECT_EQ(g_pView->Logic().Target(kTransportLan).port, 0);
    for (CBaseNetBase* page : pages) {
        EXPECT_EQ(page->List()->GetItemCount(), 0);
        EXPECT_EQ(page->Model().m_nConnectedSerial, -1);
    }
}

// With the password asked for, a second open of the device read last takes
// the password of that read instead of asking again.
TEST_F(GuiShellTest, ReopeningTheLanDeviceReadLastAsksNoPassword) {
    const fs::path requestLog = root / "requests.log";
    Simulator sim({"--lan", "B1:50720044@0:pass", "--log", requestLog.string()}, ports);
    ASSERT_TRUE(sim.Ready());
    const int port = SaveOneLanDevice(sim, u"pass");
    ASSERT_NE(port, 0);

    ASSERT_TRUE(Start());
    ASSERT_EQ(wxConfigBase::Get()->ReadLong("/Settings/PasswdOpt", -1), 1);
    std::vector<CBaseNetBase*> pages;
    ASSERT_NO_FATAL_FAILURE(ShowLanSide(pages));
    CBaseNetBase* page = pages[FUNC_BASE];

    PasswordAnswers answer("pass");
    auto dialogs = [&] { return answer.askedFor.size(); };
    auto reads = [&] {
        std::ifstream in(requestLog);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int n = 0;
        for (size_t at = log.find("50720044 lan RUINF"); at != std::string::npos;
             at = log.find("50720044 lan RUINF", at + 1))
            ++n;
        return n;
    };
    auto open = [&] {
        ASSERT_GT(page->List()->GetItemCount(), 0);
        page->List()->SelectRow(0);
        wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, page->List()->GetId());
        activated.SetEventObject(page->List());
        activated.m_itemIndex = 0;
        page->List()->GetEventHandler()->ProcessEvent(activated);
        ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 20s));
    };

    open();
    EXPECT_EQ(dialogs(), 1u);
    EXPECT_EQ(reads(), 1);
    EXPECT_EQ(g_pView->Logic().Target(kTransportLan).address, u"127.0.0.1");
    EXPECT_EQ(page->List()->GetItemText(0, 1), "50720044");

    open();
    EXPECT_EQ(dialogs(), 1u);
    EXPECT_EQ(reads(), 2);
    EXPECT_EQ(g_pView->Logic().Target(kTransportLan).port, port);
    EXPECT_TRUE(messages.empty()) << messages.front().first;
}

namespace {

// Who owns each "reading the log" box when it comes up: its parent window and
// the window the toolkit keeps it above.
class LogBoxOwners : public wxEventFilter {
public:
    struct Seen {
        wxWindow* parent;
        GtkWindow* transientFor;
    };
    LogBoxOwners() { wxEvtHandler::AddFilter(this); }
    ~LogBoxOwners() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown())
            if (auto* box = dynamic_cast<CDspMessage*>(event.GetEventObject());
                box && box->GetMessage().StartsWith(Res(IDS_LOG_READING)))
                seen.push_back({box->GetParent(), gtk_window_get_transient_for(GTK_WINDOW(box->GetHandle()))});
        return Event_Skip;
    }
    std::vector<Seen> seen;
};

}  // namespace

// The event log's progress box belongs to the log window that reads, and the
// log window to the main window, however the log was opened: the menu on
// either tab or the LAN list's own command.
TEST_F(GuiShellTest, TheLogsProgressBoxIsOwnedByItsLogWindowOpenedFromTheMenuOrTheLanList) {
    Simulator sim({"--usb", "B1:50720045", "--lan", "B1:50720046@0:pass"}, ports);
    ASSERT_TRUE(sim.Ready());
    const int port = SaveOneLanDevice(sim, u"pass");
    ASSERT_NE(port, 0);

    ASSERT_TRUE(Start());
    // The read of the USB device at the start is over.
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720045"); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    GtkWindow* const mainWindow = GTK_WINDOW(g_pMainFrame->GetHandle());
    LogBoxOwners owners;
    // The LAN log asks for the device's password first.
    PasswordAnswers answer("pass");
    // Runs the command and waits for the log window it opens to end its read.
    auto readLog = [&](wxWindow* target, int command, std::function<CLogDsp*()> window) {
        owners.seen.clear();
        wxCommandEvent event(wxEVT_MENU, command);
        target->GetEventHandler()->ProcessEvent(event);
        ASSERT_NE(window(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !owners.seen.empty(); }, 10s));
        ASSERT_TRUE(PumpUntil([&] { return g_bCommIdle.load() == 1 && !window()->GetProgress(); }, 15s));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(window()->GetHandle())), mainWindow);
        ASSERT_FALSE(owners.seen.empty());
        for (const LogBoxOwners::Seen& s : owners.seen) {
            EXPECT_EQ(s.parent, window());
            EXPECT_EQ(s.transientFor, GTK_WINDOW(window()->GetHandle()));
        }
    };

    {
        SCOPED_TRACE("the menu on the USB tab");
        readLog(g_pMainFrame, ID_GET_LOG, [] { return g_pView->GetLogWindow(); });
    }

    std::vector<CBaseNetBase*> pages;
    ASSERT_NO_FATAL_FAILURE(ShowLanSide(pages));
    ASSERT_GT(pages[FUNC_BASE]->List()->GetItemCount(), 0);
    pages[FUNC_BASE]->List()->SelectRow(0);
    {
        SCOPED_TRACE("the menu on the LAN tab");
        readLog(g_pMainFrame, ID_GET_LOG, [&] { return pages[FUNC_BASE]->LogWindow(); });
    }
    {
        SCOPED_TRACE("the LAN list's command");
        CBaseNetBase* basic = pages[FUNC_BASE];
        readLog(basic, MenuCommandId(ID_NETLIST_GETLOG), [&] { return basic->LogWindow(); });
    }
    EXPECT_TRUE(messages.empty()) << messages.front().first;
}

// Once the close is decided, the window is going: a double-click already on
// its way to the LAN list starts no read, which would run under the window's
// deletion, and the window takes no more input.
TEST_F(GuiShellTest, ALanReadAskedForAsTheWindowGoesDoesNotStart) {
    const fs::path requestLog = root / "requests.log";
    Simulator sim({"--lan", "B1:50720048@0:pass", "--log", requestLog.string()}, ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_NE(SaveOneLanDevice(sim, u"pass"), 0);

    ASSERT_TRUE(Start());
    std::vector<CBaseNetBase*> pages;
    ASSERT_NO_FATAL_FAILURE(ShowLanSide(pages));
    CBaseNetBase* page = pages[FUNC_BASE];
    ASSERT_GT(page->List()->GetItemCount(), 0);
    page->List()->SelectRow(0);
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    PasswordAnswers answer("pass");
    bool takesInput = true;
    wxTheApp->CallAfter([&] {
        g_pMainFrame->Close();
        takesInput = g_pMainFrame->IsEnabled();
        page->Model().OnDoubleClick(0);
    });
    ASSERT_TRUE(PumpUntil([] { return g_pMainFrame == nullptr; }, 15s));
    EXPECT_FALSE(takesInput);
    EXPECT_TRUE(answer.askedFor.empty());
    std::ifstream in(requestLog);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("lan RUINF"), std::string::npos) << log;
}

// A LAN log window replaced before its first read began is gone at once: it
// never reads, so only the new window asks for the password and reads.
TEST_F(GuiShellTest, ALanLogWindowReplacedBeforeItsReadNeverReads) {
    const fs::path requestLog = root / "requests.log";
    Simulator sim({"--lan", "B1:50720047@0:pass", "--log", requestLog.string()}, ports);
    ASSERT_TRUE(sim.Ready());
    const int port = SaveOneLanDevice(sim, u"");
    ASSERT_NE(port, 0);

    ASSERT_TRUE(Start());
    std::vector<CBaseNetBase*> pages;
    ASSERT_NO_FATAL_FAILURE(ShowLanSide(pages));
    CBaseNetBase* page = pages[FUNC_BASE];
    ASSERT_GT(page->List()->GetItemCount(), 0);
    page->List()->SelectRow(0);

    PasswordAnswers answer("pass");
    const std::vector<wxWindow*>& askedFor = answer.askedFor;
    wxCommandEvent getLog(wxEVT_MENU, MenuCommandId(ID_NETLIST_GETLOG));
    page->GetEventHandler()->ProcessEvent(getLog);
    // Followed as long as it lives: the new window may be made where it was.
    wxWeakRef<CLogDsp> first(page->LogWindow());
    ASSERT_NE(first.get(), nullptr);
    // The second command comes once the first window's read is due.
    std::this_thread::sleep_for(150ms);
    page->GetEventHandler()->ProcessEvent(getLog);
    CLogDsp* second = page->LogWindow();
    ASSERT_NE(second, nullptr);
    // The first window goes; the second, a window of its own, stays.
    ASSERT_TRUE(PumpUntil([&] { return !first; }, 2s));
    ASSERT_EQ(page->LogWindow(), second);
    ASSERT_TRUE(second->IsShown());
    ASSERT_TRUE(PumpUntil([&] { return !askedFor.empty() && g_bCommIdle.load() == 1 && !second->GetProgress(); }, 15s));
    Pump(300ms);
    EXPECT_EQ(askedFor, std::vector<wxWindow*>{second});
    std::ifstream in(requestLog);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One read: its first pass once.
    const std::string firstPass = "50720047 lan ELOGS MODE=0 ACT=0";
    const size_t at = log.find(firstPass);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(firstPass, at + 1), std::string::npos) << log;
    EXPECT_TRUE(messages.empty()) << messages.front().first;
}

namespace {

// The user's hand on a grid item: a click into its value, the text typed over
// it, Enter unless left out. One step a call, so that the program's waits may
// run in between.
class GridTyping {
public:
    GridTyping(CBasePGCtrl* grid, wxPGProperty* item, wxString text, bool enter = true)
        : m_grid(grid), m_item(item), m_text(std::move(text)), m_bEnter(enter) {}
    // True once the last step was taken.
    bool Step() {
        switch (m_step++) {
        case 0: {
            const wxRect r = m_grid->GetPropertyRect(m_item, m_item);
            m_ui.MouseMove(m_grid->ClientToScreen(
                m_grid->CalcScrolledPosition(wxPoint(m_grid->GetSplitterPosition() + 40, r.y + r.height / 2))));
            return false;
        }
        case 1:
            m_ui.MouseClick();
            return false;
        case 2:
            // Over the old text, as a double click on a word would.
            if (auto* edit = dynamic_cast<wxTextCtrl*>(m_grid->GetEditorControl())) edit->SelectAll();
            m_ui.Text(m_text.c_str());
            return !m_bEnter;
        default:
            m_ui.Char(WXK_RETURN);
            return true;
        }
    }
    // All steps, with the event loop running between them.
    void Run() {
        while (!Step()) Pump(150ms);
        Pump(300ms);
    }

private:
    wxUIActionSimulator m_ui;
    CBasePGCtrl* m_grid;
    wxPGProperty* m_item;
    wxString m_text;
    bool m_bEnter;
    int m_step = 0;
};

// The enabled state of the four USB settings sheets and of the device page's grid, as the user meets them.
std::vector<bool> UsbInputStates(CSheetSettings* tree, CBasePGCtrl* grid) {
    std::vector<bool> out;
    CFuncSheet* fs = tree->Tab(kTransportUsb)->FuncSheet();
    for (int func = 0; func < FUNC_COUNT; ++func) out.push_back(fs->Page(func)->Sheet()->IsEnabled());
    out.push_back(grid->IsEnabled());
    return out;
}

// The reboot wait's box on screen, if any.
CDspMessage* RebootWaitBox() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* box = dynamic_cast<CDspMessage*>(w); box && box->IsShown() && box->GetMessage() == Res(3083))
            return box;
    return nullptr;
}

bool RebootWaitShown() { return RebootWaitBox() != nullptr; }

}  // namespace

TEST_F(GuiShellTest, SettingsSheetsTakeNoInputWhileASendAndItsRebootWaitRun) {
    const fs::path log = root / "requests.log";
    Simulator sim({"--usb", "B1:50720045", "--log", log.string(), "--restart-ms", "1500", "--settings",
                   WriteSettings("50720045 UINF.NAME=AsRead\n").string()},
                  ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720045"); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    g_pMainFrame->Raise();
    Pump(300ms);

    CSheetSettings* tree = g_pView->GetTree();
    ASSERT_NE(tree, nullptr);
    CSettingsPageWnd* device = tree->Tab(kTransportUsb)->FuncSheet()->Page(FUNC_BASE)->Sheet()->PageWnd(0);
    ASSERT_EQ(device->Model().PageCode(), PAGE_DEVICE);
    CBasePGCtrl* grid = device->Grid();
    wxPGProperty* name = grid->GetPropertyByName(CSettingsPageWnd::ItemName(CSetGeneral::kName));
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->GetValueAsString(), "AsRead");
    const std::vector<bool> usable(FUNC_COUNT + 1, true), locked(FUNC_COUNT + 1, false);
    // The user has been on every function page (each made its sheet) and came back.
    CFuncSheet* funcs = tree->Tab(kTransportUsb)->FuncSheet();
    for (int func : {FUNC_TIME, FUNC_REC, FUNC_TEST, FUNC_BASE}) {
        funcs->SetSelection(static_cast<size_t>(func));
        Pump(150ms);
    }
    EXPECT_EQ(UsbInputStates(tree, grid), usable);

    // The user's edit before the send: typed and taken, marked unsent.
    GridTyping(grid, name, "TypedBefore").Run();
    ASSERT_EQ(name->GetValueAsString(), "TypedBefore");
    EXPECT_EQ(CBasePGCtrl::AsItem(name)->m_nChangeMark, 1);
    EXPECT_NE(g_pView->Logic().HasUnsentSettings(kTransportUsb) & UNSENT_DEVICE, 0);
    // And one still open in its editor when the send starts.
    wxPGProperty* desc = grid->GetPropertyByName(CSettingsPageWnd::ItemName(CSetGeneral::kDesc));
    ASSERT_NE(desc, nullptr);
    GridTyping(grid, desc, "OpenBefore", false).Run();
    ASSERT_NE(grid->GetEditorControl(), nullptr);

    // The write takes long enough for the user to try typing while it runs; the
    // device is then away for a while after its restart.
    ASSERT_EQ(sim.Command("fault 50720045 WUINF delay 1500 1").rfind("ok", 0), 0u);
    std::vector<bool> duringWrite, duringRebootWait;
    GridTyping during(grid, name, "TypedDuring");
    bool typedDuring = false;
    Ticker tick([&] {
        if (g_bCommIdle.load() != 0) return;
        if (!typedDuring && g_pView->GetProgress()->IsShown()) {
            if (duringWrite.empty()) duringWrite = UsbInputStates(tree, grid);
            typedDuring = during.Step();
        }
        if (duringRebootWait.empty() && RebootWaitShown()) duringRebootWait = UsbInputStates(tree, grid);
    });
    wxCommandEvent send(wxEVT_BUTTON, IDC_SEND_SETTINGS);
    send.SetEventObject(device->SendButton());
    device->SendButton()->ProcessWindowEvent(send);
    Pump(300ms);

    EXPECT_EQ(CountMessages(3008), 1);
    EXPECT_TRUE(typedDuring);
    EXPECT_EQ(duringWrite, locked);
    EXPECT_EQ(duringRebootWait, locked);
    // The edit made before the send reached the device, and the page shows what the device holds.
    std::ifstream in(log);
    const std::string requests((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(requests.find("50720045 usb WUINF NAME=TypedBefore DESC=OpenBefore"), std::string::npos) << requests;
    EXPECT_EQ(requests.find("TypedDuring"), std::string::npos) << requests;
    EXPECT_EQ(sim.Command("get 50720045 UINF.NAME"), "ok TypedBefore");
    EXPECT_EQ(name->GetValueAsString(), "TypedBefore");
    EXPECT_EQ(desc->GetValueAsString(), "OpenBefore");
    EXPECT_EQ(CBasePGCtrl::AsItem(name)->m_nChangeMark, 0);
    EXPECT_EQ(g_pView->Logic().HasUnsentSettings(kTransportUsb), 0);

    // Once the send is over, the sheets take input again, and a new edit is unsent.
    EXPECT_EQ(UsbInputStates(tree, grid), usable);
    GridTyping(grid, name, "TypedAfter").Run();
    EXPECT_EQ(name->GetValueAsString(), "TypedAfter");
    EXPECT_EQ(CBasePGCtrl::AsItem(name)->m_nChangeMark, 1);
    EXPECT_NE(g_pView->Logic().HasUnsentSettings(kTransportUsb) & UNSENT_DEVICE, 0);
}

namespace {

std::string ReadFileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The reboot wait's box and its cancel button, as the user presses it; false when no such box is shown.
bool PressRebootWaitCancel() {
    CDspMessage* box = RebootWaitBox();
    wxWindow* button = box ? box->FindWindow(wxID_OK) : nullptr;
    if (!button) return false;
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    return true;
}

}  // namespace

// The program has read a device named "AsRead"; its device page is on view.
class GuiOpenEditorTest : public GuiShellTest {
protected:
    void SetUp() override {
        GuiShellTest::SetUp();
        log = root / "requests.log";
        sim = std::make_unique<Simulator>(std::vector<std::string>{"--usb", "B1:50720046", "--log", log.string(),
                                                                   "--settings",
                                                                   WriteSettings("50720046 UINF.NAME=AsRead\n").string()},
                                          ports);
        ASSERT_TRUE(sim->Ready());
        ASSERT_TRUE(Start());
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720046"); }, 20s));
        ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
        g_pMainFrame->Raise();
        Pump(300ms);
        grid = g_pView->GetTree()->Tab(kTransportUsb)->FuncSheet()->Page(FUNC_BASE)->Sheet()->PageWnd(0)->Grid();
        name = grid->GetPropertyByName(CSettingsPageWnd::ItemName(CSetGeneral::kName));
        ASSERT_NE(name, nullptr);
    }
    void TearDown() override {
        sim.reset();
        GuiShellTest::TearDown();
    }

    fs::path log;
    std::unique_ptr<Simulator> sim;
    CBasePGCtrl* grid = nullptr;
    wxPGProperty* name = nullptr;
};

// "ファイル" → "終了" while typed text is still open in the device name's
// editor: the text is taken in first, as leaving the item would. An invalid
// one gets its message and the program stays; a valid one is unsent, so the
// question comes, and on Yes the program goes without touching the page again.
TEST_F(GuiOpenEditorTest, QuitTakesInTheTextOfAnOpenEditorFirst) {
    ASSERT_EQ(name->GetValueAsString(), "AsRead");
    const wxString question = "(" + Res(IDS_USB_SETTINGS) + ")\n" + Res(IDS_UNSENT_EXIT);
    const auto asked = [&] {
        return std::count_if(messages.begin(), messages.end(), [&](const auto& m) { return m.first == question; });
    };
    const auto quit = [] {
        wxCommandEvent exit(wxEVT_MENU, ID_APP_EXIT);
        exit.SetEventObject(g_pMainFrame);
        g_pMainFrame->ProcessWindowEvent(exit);
    };

    GridTyping(grid, name, "Bad*Name", false).Run();
    ASSERT_NE(grid->GetEditorControl(), nullptr);
    quit();
    EXPECT_TRUE(PumpUntil([&] { return CountMessages(IDS_ERR_NAME_CHARS) == 1; }, 5s));
    Pump(300ms);
    ASSERT_NE(g_pMainFrame, nullptr);
    EXPECT_TRUE(g_pMainFrame->IsShown());
    EXPECT_EQ(asked(), 0);
    EXPECT_EQ(CBasePGCtrl::AsItem(name)->m_nChangeMark, -1);

    GridTyping(grid, name, "Renamed", false).Run();
    ASSERT_NE(grid->GetEditorControl(), nullptr);
    quit();
    EXPECT_TRUE(PumpUntil([] { return g_pMainFrame == nullptr; }, 10s));
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(CountMessages(IDS_ERR_NAME_CHARS), 1);
    // Nothing was sent on the way out.
    EXPECT_EQ(ReadFileText(log).find("WUINF"), std::string::npos);
}

// A name emptied in the open editor is refused by putting the name back, with
// its message but no invalid mark: the quit and the menu read stop at it all
// the same, and the name read stays.
TEST_F(GuiOpenEditorTest, AnEmptiedNameInAnOpenEditorStopsTheQuitAndTheMenuRead) {
    const auto reads = [&] {
        const std::string text = ReadFileText(log);
        size_t n = 0;
        for (size_t at = text.find("RUINF"); at != std::string::npos; at = text.find("RUINF", at + 1)) ++n;
        return n;
    };
    const size_t readsBefore = reads();
    const auto emptyName = [&] {
        GridTyping(grid, name, "x", false).Run();
        wxUIActionSimulator().Char(WXK_BACK);
        Pump(300ms);
        return grid->GetEditorControl() != nullptr && grid->IsEditorsValueModified();
    };
    const auto menu = [](int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(g_pMainFrame);
        g_pMainFrame->ProcessWindowEvent(command);
    };
    struct Road {
        const char* name;
        int command;
    };
    int expected = 0;
    for (const Road& road : {Road{"quit", ID_APP_EXIT}, Road{"menu read", ID_GET_SETTINGS}}) {
        SCOPED_TRACE(road.name);
        ASSERT_TRUE(emptyName());
        menu(road.command);
        ++expected;
        EXPECT_TRUE(PumpUntil([&] { return CountMessages(IDS_ERR_NAME) == expected; }, 5s));
        Pump(500ms);
        ASSERT_NE(g_pMainFrame, nullptr);
        EXPECT_TRUE(g_pMainFrame->IsShown());
        EXPECT_EQ(name->GetValueAsString(), "AsRead");
        EXPECT_EQ(reads(), readsBefore);
    }
    // Not asked about unsent settings either: nothing was taken in.
    for (uint32_t question : {IDS_UNSENT_EXIT, IDS_UNSENT_CONTINUE})
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [&](const auto& m) { return m.first.Contains(Res(question)); }),
                  0);
}


namespace {

// The screen point at the middle of a notebook's tab, where the user clicks it.
wxPoint TabCentre(wxNotebook* book, int page) {
    GtkNotebook* nb = GTK_NOTEBOOK(book->GetHandle());
    return qubotest::WidgetCentre(gtk_notebook_get_tab_label(nb, gtk_notebook_get_nth_page(nb, page)));
}

// The message boxes the toolkit shows, as they open.
class ShownBoxes : public wxModalDialogHook {
public:
    ShownBoxes() { Register(); }
    std::vector<wxMessageDialogBase*> open;
    std::vector<wxString> texts;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            open.push_back(box);
            texts.push_back(box->GetMessage());
        }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override { open.erase(std::remove(open.begin(), open.end(), dialog), open.end()); }
};

}  // namespace

// A name with a character the device refuses is still in its editor when the
// user first clicks the LAN tab, whose search box then comes up under a
// window manager. The page's message stands over the main window, not over
// the search box, which the searches destroy while the message is up (unless
// the message came up inside a search's wait); its OK leaves the program
// running, and the searches end.
TEST_F(GuiOpenEditorTest, APagesMessageStandsOverTheMainWindowWhileTheSearchBoxComesAndGoes) {
    // Under a window manager, with the real boxes; both as before at the end.
    struct RealBoxes {
        std::function<void()> answerAgain;
        Display* dpy = XOpenDisplay(nullptr);
        pid_t wm = dpy ? StartWindowManager(dpy) : -1;
        ~RealBoxes() {
            answerAgain();
            if (wm > 0) StopWindowManager(wm);
            if (dpy) XCloseDisplay(dpy);
        }
    } real{[this] { AnswerMessages(); }};
    ASSERT_GT(real.wm, 0);
    SetMessageBoxHook({});
    Pump(500ms);
    g_pMainFrame->Raise();
    Pump(300ms);
    using Clock = std::chrono::steady_clock;
    ShownBoxes boxes;
    bool searchBoxSeen = false, pressed = false;
    std::optional<Clock::time_point> boxUp, searchesOver;
    GtkWindow* over = nullptr;
    const auto searchBox = [] {
        const std::vector<CBaseNetBase*> lan = g_pView ? g_pView->LanPages() : std::vector<CBaseNetBase*>{};
        return lan.empty() ? nullptr : lan[FUNC_BASE]->SearchBox();
    };
    // Inside the box's own loop, OK as the user presses it: once the search
    // box has come and gone, or after a while when the box came up inside a
    // search's wait, which then waits for the box.
    Ticker tick([&] {
        if (searchBox()) searchBoxSeen = true;
        if (boxes.open.empty() || pressed) return;
        auto* native = static_cast<GtkWidget*>(boxes.open.back()->GetHandle());
        if (!native || !gtk_widget_get_mapped(native)) return;
        over = gtk_window_get_transient_for(GTK_WINDOW(native));
        const auto now = Clock::now();
        if (!boxUp) boxUp = now;
        if (searchBoxSeen && !searchBox() && g_bSearching.load() == 0) {
            if (!searchesOver) searchesOver = now;
            if (now - *searchesOver < 500ms) return;
        } else if (now - *boxUp < 5s) {
            return;
        }
        pressed = true;
        gtk_dialog_response(GTK_DIALOG(native), GTK_RESPONSE_OK);
    });

    GridTyping(grid, name, "c/d", false).Run();
    ASSERT_NE(grid->GetEditorControl(), nullptr);
    wxUIActionSimulator ui;
    ui.MouseMove(TabCentre(g_pView->GetTree(), 1));
    Pump(100ms);
    ui.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return pressed && boxes.open.empty(); }, 25s));
    EXPECT_TRUE(PumpUntil([&] { return searchBoxSeen && !searchBox() && g_bSearching.load() == 0; }, 20s));
    Pump(500ms);

    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], Res(IDS_ERR_NAME_CHARS));
    EXPECT_TRUE(searchBoxSeen);
    ASSERT_NE(g_pMainFrame, nullptr);
    EXPECT_EQ(over, GTK_WINDOW(g_pMainFrame->GetHandle()));
    EXPECT_TRUE(g_pMainFrame->IsShown());
    EXPECT_EQ(g_pView->Logic().m_nTransport, kTransportLan);
}


// Three USB devices, of which only the first is attached when the program
// starts and reads it; the tests plug in the others.
class GuiSecondDeviceTest : public GuiShellTest {
protected:
    static constexpr const char* kFirst = "50700011";
    static constexpr const char* kSecond = "50760022";
    static constexpr const char* kThird = "50720033";
    fs::path requestLog;
    std::unique_ptr<Simulator> sim;

    void StartWithFirstRead() {
        requestLog = root / "requests.log";
        sim = std::make_unique<Simulator>(
            std::vector<std::string>{"--usb", std::string("A1:") + kFirst, "--usb", std::string("B2:") + kSecond, "--usb",
                                     std::string("B1:") + kThird, "--log", requestLog.string()},
            ports);
        ASSERT_TRUE(sim->Ready());
        ASSERT_EQ(sim->Command(std::string("detach ") + kSecond).rfind("ok", 0), 0u);
        ASSERT_EQ(sim->Command(std::string("detach ") + kThird).rfind("ok", 0), 0u);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial(kFirst); }, 20s));
        ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
        ASSERT_TRUE(messages.empty()) << messages.front().first;
    }
    // The second device is plugged in; the program has heard of it when this returns.
    void PlugSecond() {
        ASSERT_EQ(sim->Command(std::string("attach ") + kSecond).rfind("ok", 0), 0u);
        Pump(300ms);
    }
    // Takes a step in the event loop, also inside the program's waits, once
    // the several-devices message was shown and `after` has passed since.
    std::unique_ptr<Ticker> AfterManyDevicesMessage(std::chrono::milliseconds after, std::function<void()> step) {
        auto told = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
        auto taken = std::make_shared<bool>(false);
        return std::make_unique<Ticker>([this, after, step = std::move(step), told, taken] {
            const auto now = std::chrono::steady_clock::now();
            if (*taken) return;
            if (!*told) {
                if (CountMessages(3000) >= 1) *told = now;
            } else if (now - **told > after) {
                *taken = true;
                step();
            }
        });
    }
    void TearDown() override {
        GuiShellTest::TearDown();
        sim.reset();
    }
};

TEST_F(GuiSecondDeviceTest, MenuReadAfterTheSeveralDevicesWaitGoesToTheDeviceAttachedNow) {
    ASSERT_NO_FATAL_FAILURE(StartWithFirstRead());
    ASSERT_NO_FATAL_FAILURE(PlugSecond());
    // The menu's check meets both devices and waits; the user then unplugs the one read before.
    std::string detached;
    auto unplug = AfterManyDevicesMessage(1500ms, [&] { detached = sim->Command(std::string("detach ") + kFirst); });
    const size_t logBefore = ReadFileText(requestLog).size();
    wxCommandEvent get(wxEVT_MENU, ID_GET_SETTINGS);
    g_pMainFrame->ProcessWindowEvent(get);
    // The menu command itself asked about the device attached now.
    const int askedByTheMenu = CountMessages(3009);
    EXPECT_EQ(detached.rfind("ok", 0), 0u) << detached;

    // Yes reads it.
    ASSERT_TRUE(PumpUntil([&] { return ExportHasSerial(kSecond); }, 15s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    EXPECT_EQ(askedByTheMenu, 1);
    EXPECT_EQ(CountMessages(3009), 1);
    // Nothing went to the device that is gone, and no error was shown.
    EXPECT_EQ(CountMessages(3031), 0);
    EXPECT_EQ(CountMessages(3000), 1);
    const std::string requests = ReadFileText(requestLog).substr(logBefore);
    EXPECT_EQ(requests.find(std::string(kFirst) + " usb"), std::string::npos) << requests;
    EXPECT_NE(requests.find(std::string(kSecond) + " usb RUINF"), std::string::npos) << requests;
    EXPECT_TRUE(g_pView->GetTree()->Pages(kTransportUsb).IsLoaded(PAGE_DEVICE));
}

TEST_F(GuiSecondDeviceTest, CloseDuringTheMenusSeveralDevicesWaitReadsNothingAndCloses) {
    ASSERT_NO_FATAL_FAILURE(StartWithFirstRead());
    ASSERT_NO_FATAL_FAILURE(PlugSecond());
    bool closeAsked = false;
    size_t logAtClose = 0;
    auto close = AfterManyDevicesMessage(500ms, [&] {
        closeAsked = true;
        logAtClose = ReadFileText(requestLog).size();
        g_pMainFrame->Close();
    });
    wxCommandEvent get(wxEVT_MENU, ID_GET_SETTINGS);
    g_pMainFrame->ProcessWindowEvent(get);
    EXPECT_TRUE(closeAsked);
    ASSERT_TRUE(PumpUntil([] { return g_pMainFrame == nullptr; }, 15s));
    // The close ended the wait and the command with it: no read of either device.
    const std::string requests = ReadFileText(requestLog).substr(logAtClose);
    EXPECT_EQ(requests.find("RUINF"), std::string::npos) << requests;
    EXPECT_EQ(CountMessages(3009), 0);
    EXPECT_EQ(CountMessages(3031), 0);
}

TEST_F(GuiSecondDeviceTest, LanButtonsComeBackAfterASeveralDevicesWaitDuringWhichAPageWasShown) {
    ASSERT_NO_FATAL_FAILURE(StartWithFirstRead());
    CSheetSettings* tree = g_pView->GetTree();
    // The LAN side has been opened once (its pages exist) and its searches are over.
    tree->SetSelection(1);
    ASSERT_TRUE(PumpUntil([] { return g_pView->Logic().m_nTransport == kTransportLan; }, 2s));
    ASSERT_TRUE(PumpUntil([] { return g_bSearching.load() == 0; }, 15s));
    wxButton* lanSend = tree->Tab(kTransportLan)->FuncSheet()->Page(FUNC_BASE)->Sheet()->PageWnd(0)->SendButton();
    ASSERT_NE(lanSend, nullptr);
    tree->SetSelection(0);
    ASSERT_TRUE(PumpUntil([] { return g_pView->Logic().m_nTransport == kTransportUsb; }, 2s));
    CSettingsSheet* usbSheet = tree->Tab(kTransportUsb)->FuncSheet()->Page(FUNC_BASE)->Sheet();
    wxButton* usbSend = usbSheet->PageWnd(0)->SendButton();
    ASSERT_TRUE(lanSend->IsEnabled());
    ASSERT_TRUE(usbSend->IsEnabled());

    // The device-change check meets both devices and waits; meanwhile the user
    // opens the network page; then unplugs the second device.
    bool switched = false, unplugged = false, lanDuringWait = true;
    auto open = AfterManyDevicesMessage(0ms, [&] {
        usbSheet->SetSelection(1);
        switched = usbSheet->GetSelection() == 1;
    });
    auto unplug = AfterManyDevicesMessage(500ms, [&] {
        lanDuringWait = lanSend->IsEnabled();
        unplugged = sim->Command(std::string("detach ") + kSecond).rfind("ok", 0) == 0;
    });
    ASSERT_NO_FATAL_FAILURE(PlugSecond());
    ASSERT_TRUE(PumpUntil([&] { return unplugged && g_bCommIdle.load() == 1; }, 15s));
    EXPECT_TRUE(switched);
    Pump(300ms);
    EXPECT_FALSE(lanDuringWait);
    EXPECT_TRUE(usbSend->IsEnabled());
    EXPECT_TRUE(usbSheet->PageWnd(1)->SendButton()->IsEnabled());
    EXPECT_TRUE(lanSend->IsEnabled());
    EXPECT_EQ(CountMessages(3000), 1);
}

TEST_F(GuiSecondDeviceTest, RebootWaitWithSeveralDevicesTellsOnceAndEndsOnCancel) {
    ASSERT_NO_FATAL_FAILURE(StartWithFirstRead());
    CQuboViewLogic& logic = g_pView->Logic();

    // The wait after a restart, with the exchanges held as a send holds them;
    // the second device is there, a third comes, and the user presses Cancel.
    int phase = 0;
    bool rescued = false;
    auto since = std::chrono::steady_clock::now(), cancelled = since;
    Ticker tick([&] {
        const auto now = std::chrono::steady_clock::now();
        if (phase == 0 && CountMessages(3000) == 1) {
            phase = 1;
            since = now;
        } else if (phase == 1 && now - since > 500ms) {
            phase = 2;
            sim->Command(std::string("attach ") + kThird);
            since = now;
        } else if (phase == 2 && now - since > 1000ms) {
            phase = 3;
            cancelled = now;
            EXPECT_TRUE(PressRebootWaitCancel());
        } else if (phase == 3 && now - cancelled > 4000ms) {
            // The wait did not listen: the devices go so that the test can end.
            phase = 4;
            rescued = true;
            sim->Command(std::string("detach ") + kSecond);
            sim->Command(std::string("detach ") + kThird);
        }
    });
    auto returned = std::chrono::steady_clock::now();
    int resultAfterWait = 0;
    {
        ExchangeScope busy(&logic, ExchangeOptions().Busy());
        ASSERT_EQ(sim->Command(std::string("attach ") + kSecond).rfind("ok", 0), 0u);
        // The restart command was sent: the device must be found again.
        logic.SetUsbSerial(0);
        logic.WaitReboot(logic.Target(kTransportUsb));
        returned = std::chrono::steady_clock::now();
        resultAfterWait = g_nUsbCommResult.load();
    }
    // Right after the wait, with the devices still attached: no several-devices
    // wait is left standing, so the program is not busy.
    EXPECT_EQ(resultAfterWait, COMM_NO_DEVICE);
    EXPECT_FALSE(logic.IsBusy());
    if (!rescued) {
        sim->Command(std::string("detach ") + kSecond);
        sim->Command(std::string("detach ") + kThird);
        Pump(300ms);
    }
    EXPECT_GE(phase, 3);
    EXPECT_FALSE(rescued);
    EXPECT_LT(returned - cancelled, 2s);
    EXPECT_FALSE(RebootWaitShown());
    // Told once, however often the devices changed during the wait.
    EXPECT_EQ(CountMessages(3000), 1);
    EXPECT_EQ(g_nUsbCommResult.load(), COMM_NO_DEVICE);
}

namespace {

// The page of a code in a function page's sheet.
CSettingsPageWnd* PageWndOf(CSheetSettings* tree, int transport, int func, int code) {
    CSettingsSheet* sheet = tree->Tab(transport)->FuncSheet()->Page(func)->Sheet();
    for (size_t i = 0; sheet && i < sheet->PageCount(); ++i)
        if (CSettingsPageWnd* wnd = sheet->MadePageWnd(i); wnd && wnd->Model().PageCode() == code) return wnd;
    return nullptr;
}

// The action buttons of both sides: the device page's send, the clock page's
// send, the recording page's start and the send-test page's run.
std::vector<bool> ActionButtons(CSheetSettings* tree) {
    std::vector<bool> out;
    for (int t : {kTransportUsb, kTransportLan}) {
        auto enabled = [&](int func, int code, int id) {
            CSettingsPageWnd* wnd = PageWndOf(tree, t, func, code);
            wxWindow* button = wnd ? wnd->FindWindow(id) : nullptr;
            return button && button->IsEnabled();
        };
        out.push_back(enabled(FUNC_BASE, PAGE_DEVICE, IDC_SEND_SETTINGS));
        out.push_back(enabled(FUNC_TIME, PAGE_CLOCK, IDC_SEND_TIME));
        out.push_back(enabled(FUNC_REC, PAGE_RECORDING, IDC_START_REC));
        out.push_back(enabled(FUNC_TEST, PAGE_TEST, IDC_RUN_TEST));
    }
    return out;
}

void Click(wxWindow* window, int id, wxEventType type = wxEVT_BUTTON) {
    wxWindow* control = window ? window->FindWindow(id) : nullptr;
    ASSERT_NE(control, nullptr) << id;
    wxCommandEvent event(type, id);
    event.SetEventObject(control);
    if (type == wxEVT_RADIOBUTTON) static_cast<wxRadioButton*>(control)->SetValue(true);
    event.SetInt(1);
    control->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

// Each kind of exchange that keeps the pages, with the device answering
// slowly; meanwhile the user shows the LAN tab and another page there, which
// turns off both sides. Once the exchange is over, every action button of both
// sides is usable again, without a page being shown.
TEST_F(GuiShellTest, PageButtonsComeBackAfterEachExchangeDuringWhichAPageWasShown) {
    const fs::path log = root / "requests.log";
    Simulator sim({"--usb", "B1:50720071", "--log", log.string(), "--restart-ms", "500"}, ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720071"); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    CSheetSettings* tree = g_pView->GetTree();
    ASSERT_NO_FATAL_FAILURE(ShowEveryFunctionPage(tree));
    const std::vector<bool> free = ActionButtons(tree);
    ASSERT_EQ(free, std::vector<bool>(8, true));

    struct Case {
        const char* what;
        int func;               // the USB function page the user is on
        const char* slow;       // the command the device answers late
        std::function<void()> start;
    };
    auto usbPage = [tree](int func, int code) { return PageWndOf(tree, kTransportUsb, func, code); };
    const Case cases[] = {
        {"contact-output test", FUNC_TEST, "EBSTS",
         [&] {
             Click(usbPage(FUNC_TEST, PAGE_TEST), 1099, wxEVT_RADIOBUTTON);
             Click(usbPage(FUNC_TEST, PAGE_TEST), IDC_RUN_TEST);
         }},
        {"recording start", FUNC_REC, "EISET", [&] { Click(usbPage(FUNC_REC, PAGE_RECORDING), IDC_START_REC); }},
        {"clock set", FUNC_TIME, "WDTIM", [&] { Click(usbPage(FUNC_TIME, PAGE_CLOCK), IDC_SEND_TIME); }},
        {"read from the menu", FUNC_BASE, "RUINF",
         [] {
             wxCommandEvent get(wxEVT_MENU, ID_GET_SETTINGS);
             g_pMainFrame->ProcessWindowEvent(get);
         }},
        {"send", FUNC_BASE, "RUINF", [&] { Click(usbPage(FUNC_BASE, PAGE_DEVICE), IDC_SEND_SETTINGS); }},
        {"event-log read", FUNC_BASE, "ELOGS",
         [] {
             wxCommandEvent get(wxEVT_MENU, ID_GET_LOG);
             g_pMainFrame->ProcessWindowEvent(get);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree->SetSelection(0);
        tree->Tab(kTransportUsb)->FuncSheet()->SetSelection(static_cast<size_t>(c.func));
        Pump(200ms);
        ASSERT_EQ(ActionButtons(tree), free);
        ASSERT_EQ(sim.Command(std::string("fault 50720071 ") + c.slow + " delay 1500 1").rfind("ok", 0), 0u);
        const size_t logBefore = ReadFileText(log).size();
        // While it runs: the LAN tab, then another page of its basic settings.
        int step = 0;
        Ticker user([&] {
            if (step == 0 && g_bCommIdle.load() == 0) {
                tree->SetSelection(1);
                step = 1;
            } else if (step == 1) {
                CSettingsSheet* lan = tree->Tab(kTransportLan)->FuncSheet()->Page(FUNC_BASE)->Sheet();
                lan->SetSelection(lan->GetSelection() == 1 ? 2 : 1);
                step = 2;
            }
        });
        c.start();
        ASSERT_TRUE(PumpUntil([&] { return step == 2 && g_bCommIdle.load() == 1; }, 15s));
        Pump(300ms);
        EXPECT_NE(ReadFileText(log).substr(logBefore).find(std::string("50720071 usb ") + c.slow), std::string::npos);
        EXPECT_EQ(ActionButtons(tree), free);
        if (CLogDsp* logWnd = g_pView->GetLogWindow()) logWnd->Hide();
    }
}

// A send test checks that the device is ready, then starts and polls: one test
// from the check to its last poll. A page shown during the slow check turns
// both sides off, and they stay off while the test goes on polling.
TEST_F(GuiShellTest, PageButtonsStayOffFromASendTestsCheckToItsLastPoll) {
    const fs::path log = root / "requests.log";
    Simulator sim({"--usb", "B1:50720081", "--log", log.string(), "--settings",
                   WriteSettings("50720081 CURP.TO1=to@example.com\n50720081 NSRV.SMTPSV=smtp.example.com\n"
                                 "50720081 NSRV.FROM=from@example.com\n")
                       .string()},
                  ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720081"); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    CSheetSettings* tree = g_pView->GetTree();
    ASSERT_NO_FATAL_FAILURE(ShowEveryFunctionPage(tree));
    const std::vector<bool> free = ActionButtons(tree);
    ASSERT_EQ(free, std::vector<bool>(8, true));

    tree->Tab(kTransportUsb)->FuncSheet()->SetSelection(static_cast<size_t>(FUNC_TEST));
    Pump(200ms);
    CSettingsPageWnd* test = PageWndOf(tree, kTransportUsb, FUNC_TEST, PAGE_TEST);
    ASSERT_EQ(sim.Command("fault 50720081 EBSTS delay 1500 1").rfind("ok", 0), 0u);
    const size_t logBefore = ReadFileText(log).size();
    int step = 0;
    std::vector<bool> whilePolling;
    Ticker user([&] {
        if (step == 0 && g_bCommIdle.load() == 0) {
            tree->SetSelection(1);
            step = 1;
        } else if (step == 1) {
            CSettingsSheet* lan = tree->Tab(kTransportLan)->FuncSheet()->Page(FUNC_BASE)->Sheet();
            lan->SetSelection(lan->GetSelection() == 1 ? 2 : 1);
            step = 2;
        } else if (step == 2 && ReadFileText(log).substr(logBefore).find("50720081 usb ETLAN") != std::string::npos) {
            whilePolling = ActionButtons(tree);
            step = 3;
        }
    });
    Click(test, 1096, wxEVT_RADIOBUTTON);
    Click(test, IDC_RUN_TEST);
    ASSERT_TRUE(PumpUntil([&] { return step == 3; }, 15s));
    // Polling: the page is busy, and nothing of either side may start a send.
    EXPECT_EQ(g_bCommIdle.load(), 0);
    EXPECT_EQ(whilePolling, std::vector<bool>(8, false));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 20s));
    Pump(300ms);
    EXPECT_EQ(ActionButtons(tree), free);
}

namespace {

// Every action button of the page windows made so far on both sides, by its
// page and id: the basic pages' send, the clock's two sends, the recording
// page's start and stop and the send-test page's run.
std::map<std::string, bool> MadeActionButtons(CSheetSettings* tree) {
    std::map<std::string, bool> out;
    for (int t : {kTransportUsb, kTransportLan}) {
        CFuncSheet* fs = tree->Tab(t)->FuncSheet();
        for (int func = 0; fs && func < FUNC_COUNT; ++func) {
            CSettingsSheet* sheet = fs->Page(func)->Sheet();
            for (size_t i = 0; sheet && i < sheet->PageCount(); ++i) {
                CSettingsPageWnd* wnd = sheet->MadePageWnd(i);
                if (!wnd) continue;
                for (int id :
                     {IDC_SEND_SETTINGS, IDC_SEND_TIME, IDC_SEND_TIME_SETTINGS, IDC_START_REC, IDC_STOP_REC, IDC_RUN_TEST})
                    if (wxWindow* b = wnd->FindWindow(id))
                        out[std::to_string(t) + "/" + std::to_string(wnd->Model().PageCode()) + "/" + std::to_string(id)] =
                            b->IsEnabled();
            }
        }
    }
    return out;
}

}  // namespace

// Pages shown for the first time while an exchange runs, the LAN side made
// meanwhile among them, show their action buttons off; once it ended, on.
TEST_F(GuiShellTest, PagesFirstShownDuringAnExchangeStartWithTheirButtonsOff) {
    const fs::path log = root / "requests.log";
    Simulator sim({"--usb", "B1:50720091", "--log", log.string()}, ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720091"); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    CSheetSettings* tree = g_pView->GetTree();
    ASSERT_EQ(tree->Tab(kTransportLan)->FuncSheet(), nullptr);
    tree->Tab(kTransportUsb)->FuncSheet()->SetSelection(static_cast<size_t>(FUNC_TEST));
    Pump(200ms);
    CSettingsPageWnd* test = PageWndOf(tree, kTransportUsb, FUNC_TEST, PAGE_TEST);
    ASSERT_NE(test, nullptr);
    ASSERT_EQ(PageWndOf(tree, kTransportUsb, FUNC_TIME, PAGE_CLOCK), nullptr);

    // The user's steps while the device answers slowly: the LAN tab first,
    // then every page of both sides not shown yet.
    std::vector<std::function<void()>> steps{[&] { tree->SetSelection(1); }};
    for (int t : {kTransportLan, kTransportUsb}) {
        if (t == kTransportUsb) steps.push_back([&] { tree->SetSelection(0); });
        for (int func : {FUNC_TIME, FUNC_REC, FUNC_TEST, FUNC_BASE})
            steps.push_back([&, t, func] { tree->Tab(t)->FuncSheet()->SetSelection(static_cast<size_t>(func)); });
        steps.push_back([&, t] {
            CSettingsSheet* basic = tree->Tab(t)->FuncSheet()->Page(FUNC_BASE)->Sheet();
            for (size_t i = 0; i < basic->PageCount(); ++i) basic->SetSelection(i);
        });
    }
    ASSERT_EQ(sim.Command("fault 50720091 EBSTS delay 3000 1").rfind("ok", 0), 0u);
    // Looked at after each step: a button seen on once stays marked on.
    size_t step = 0;
    std::map<std::string, bool> whileRunning;
    Ticker user([&] {
        if (g_bCommIdle.load() != 0 || step > steps.size()) return;
        for (const auto& [button, enabled] : MadeActionButtons(tree)) whileRunning[button] |= enabled;
        if (step < steps.size()) steps[step]();
        ++step;
    });
    Click(test, 1099, wxEVT_RADIOBUTTON);
    Click(test, IDC_RUN_TEST);
    ASSERT_TRUE(PumpUntil([&] { return step > steps.size(); }, 15s));
    // Both sides' clock, recording, test and basic pages, each with its buttons.
    EXPECT_GE(whileRunning.size(), 12u);
    for (const auto& [button, enabled] : whileRunning) EXPECT_FALSE(enabled) << button;
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 20s));
    Pump(300ms);
    EXPECT_NE(ReadFileText(log).find("50720091 usb EBSTS"), std::string::npos);
    const std::map<std::string, bool> after = MadeActionButtons(tree);
    EXPECT_EQ(after.size(), whileRunning.size());
    for (const auto& [button, enabled] : after) EXPECT_TRUE(enabled) << button;
}

// The LAN device page, read and edited, stays on view while the user runs a
// send test over USB; during its polls the user clicks the LAN tab and its
// basic settings (tab clicks only): the page's send is off, and pressing it
// all the same sends nothing to the LAN device.
TEST_F(GuiShellTest, APageOfTheOtherTabStartsNothingWhileASendTestPolls) {
    const fs::path log = root / "requests.log";
    Simulator sim({"--usb", "B1:50720101", "--lan", "B1:50720102@0:secret", "--log", log.string(), "--restart-ms",
                   "500", "--settings",
                   WriteSettings("50720101 CURP.TO1=to@example.com\n50720101 NSRV.SMTPSV=smtp.example.com\n"
                                 "50720101 NSRV.FROM=from@example.com\n50720102 UINF.NAME=LanOne\n")
                       .string()},
                  ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_NE(SaveOneLanDevice(sim, u"secret"), 0);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720101"); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    CSheetSettings* tree = g_pView->GetTree();
    std::vector<CBaseNetBase*> pages;
    ASSERT_NO_FATAL_FAILURE(ShowLanSide(pages));
    CBaseNetBase::SetPasswordHook([](std::u16string& password) {
        password = u"secret";
        return true;
    });
    pages[FUNC_BASE]->List()->SelectRow(0);
    wxCommandEvent get(wxEVT_MENU, ID_GET_SETTINGS);
    g_pMainFrame->ProcessWindowEvent(get);
    CBaseNetBase::SetPasswordHook({});
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 10s));
    ASSERT_TRUE(tree->Pages(kTransportLan).IsLoaded(PAGE_DEVICE));
    g_pMainFrame->Raise();
    Pump(300ms);
    CSettingsPageWnd* lanDevice = PageWndOf(tree, kTransportLan, FUNC_BASE, PAGE_DEVICE);
    ASSERT_NE(lanDevice, nullptr);
    wxPGProperty* name = lanDevice->Grid()->GetPropertyByName(CSettingsPageWnd::ItemName(CSetGeneral::kName));
    ASSERT_NE(name, nullptr);
    GridTyping(lanDevice->Grid(), name, "LanRenamed").Run();
    ASSERT_NE(g_pView->Logic().HasUnsentSettings(kTransportLan), 0);

    tree->SetSelection(0);
    ASSERT_TRUE(PumpUntil([] { return g_pView->Logic().m_nTransport == kTransportUsb; }, 2s));
    tree->Tab(kTransportUsb)->FuncSheet()->SetSelection(static_cast<size_t>(FUNC_TEST));
    Pump(200ms);
    CSettingsPageWnd* test = PageWndOf(tree, kTransportUsb, FUNC_TEST, PAGE_TEST);
    ASSERT_NE(test, nullptr);
    messages.clear();
    const size_t logBefore = ReadFileText(log).size();
    auto since = [&] { return ReadFileText(log).substr(logBefore); };
    Click(test, 1096, wxEVT_RADIOBUTTON);
    Click(test, IDC_RUN_TEST);
    ASSERT_TRUE(PumpUntil([&] { return since().find("50720101 usb ETLAN") != std::string::npos; }, 10s));
    // The device is still busy for the first polls: the test goes on polling.
    ASSERT_EQ(sim.Command("fault 50720101 ETLAN status 7-1 2").rfind("ok", 0), 0u);
    ASSERT_EQ(g_bCommIdle.load(), 0);

    tree->SetSelection(1);
    Pump(200ms);
    tree->Tab(kTransportLan)->FuncSheet()->SetSelection(static_cast<size_t>(FUNC_BASE));
    Pump(200ms);
    ASSERT_EQ(g_bCommIdle.load(), 0);
    EXPECT_FALSE(lanDevice->SendButton()->IsEnabled());
    // Pressed all the same (a click that was on its way): nothing starts.
    Click(lanDevice, IDC_SEND_SETTINGS);
    Pump(1s);
    EXPECT_EQ(since().find("50720102 lan"), std::string::npos) << since();
    EXPECT_EQ(sim.Command("get 50720102 UINF.NAME"), "ok LanOne");
    // The test still polls, and every button made so far stays off meanwhile.
    ASSERT_EQ(g_bCommIdle.load(), 0);
    std::map<std::string, bool> whilePolling = MadeActionButtons(tree);
    EXPECT_GE(whilePolling.size(), 2u);
    for (const auto& [button, enabled] : whilePolling) EXPECT_FALSE(enabled) << button;

    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 30s));
    Pump(300ms);
    // The start, two busy polls and the last one.
    const std::string requests = since();
    size_t etlan = 0;
    for (size_t at = requests.find("usb ETLAN"); at != std::string::npos; at = requests.find("usb ETLAN", at + 1)) ++etlan;
    EXPECT_EQ(etlan, 4u) << requests;
    for (const auto& [button, enabled] : MadeActionButtons(tree)) EXPECT_TRUE(enabled) << button;
    EXPECT_NE(g_pView->Logic().HasUnsentSettings(kTransportLan), 0);  // the edit waits for its own send
}

// After a cancelled reboot wait the poll finds the device again; the pages
// still hold the device read before and the user's unsent edit.
TEST_F(GuiSecondDeviceTest, ThePollAfterACancelledRebootWaitAsksBeforeItReads) {
    ASSERT_NO_FATAL_FAILURE(StartWithFirstRead());
    CQuboViewLogic& logic = g_pView->Logic();
    CSheetSettings* tree = g_pView->GetTree();
    CSettingsPageWnd* device = tree->Tab(kTransportUsb)->FuncSheet()->Page(FUNC_BASE)->Sheet()->PageWnd(0);
    auto nameItem = [&] { return device->Grid()->GetPropertyByName(CSettingsPageWnd::ItemName(CSetGeneral::kName)); };
    g_pMainFrame->Raise();
    Pump(300ms);

    struct Case {
        const char* what;
        const char* attached;  // the device plugged in after the cancel
        bool yesToUnsent;      // the answer to 3094
        int asked3009;
        bool read;             // the attached device is read
    };
    const Case cases[] = {
        {"the same device, No keeps the edit", kFirst, false, 0, false},
        {"the same device, Yes reads it", kFirst, true, 0, true},
        {"another device", kSecond, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        SetMessageBoxHook([this, yes = c.yesToUnsent](const wxString& text, const wxString&, long style) {
            messages.emplace_back(text, style);
            if (!(style & wxYES_NO)) return wxOK;
            return text.EndsWith(Res(3094)) && !yes ? wxNO : wxYES;
        });
        // The restart was sent; the device is away and the user cancels the wait.
        ASSERT_EQ(sim->Command(std::string("detach ") + kFirst).rfind("ok", 0), 0u);
        {
            ExchangeScope busy(&logic, ExchangeOptions().Busy());
            logic.SetUsbSerial(0);
            Ticker cancel([] { PressRebootWaitCancel(); });
            logic.WaitReboot(logic.Target(kTransportUsb));
        }
        ASSERT_FALSE(RebootWaitShown());
        // The user edits the device page meanwhile.
        ASSERT_NE(nameItem(), nullptr);
        GridTyping(device->Grid(), nameItem(), "Unsent").Run();
        ASSERT_NE(logic.HasUnsentSettings(kTransportUsb) & UNSENT_DEVICE, 0);
        const size_t logBefore = ReadFileText(requestLog).size();
        ASSERT_EQ(sim->Command(std::string("attach ") + c.attached).rfind("ok", 0), 0u);
        // The poll finds it and asks; a read, if any, runs to its end.
        ASSERT_TRUE(PumpUntil([&] { return logic.Target(kTransportUsb).usbSerial != 0; }, 10s));
        Pump(2500ms);
        ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 10s));
        EXPECT_EQ(CountMessages(3009), c.asked3009);
        int asked3094 = 0;
        for (const auto& m : messages) asked3094 += m.first.EndsWith(Res(3094)) ? 1 : 0;
        EXPECT_EQ(asked3094, 1);
        const std::string requests = ReadFileText(requestLog).substr(logBefore);
        EXPECT_EQ(requests.find(std::string(c.attached) + " usb RUINF") != std::string::npos, c.read) << requests;
        ASSERT_NE(nameItem(), nullptr);
        EXPECT_EQ(nameItem()->GetValueAsString() == "Unsent", !c.read);
        if (c.read) {
            EXPECT_EQ(g_pView->Logic().Doc().m_usbEdit.UINF.SER, std::stoul(c.attached, nullptr, 16));
        }
        // Back to the first device alone for the next case.
        if (std::string(c.attached) != kFirst) {
            ASSERT_EQ(sim->Command(std::string("detach ") + c.attached).rfind("ok", 0), 0u);
            ASSERT_EQ(sim->Command(std::string("attach ") + kFirst).rfind("ok", 0), 0u);
        }
    }
}

// The poll's check waits on several devices; the USB event-log window reads
// meanwhile (the program is not busy during the poll). Its result must not end
// the wait: only a device change does.
TEST_F(GuiShellTest, ASeveralDevicesWaitEndsOnADeviceChangeOnly) {
    Simulator sim({"--usb", "A1:50700051", "--usb", "B2:50760052"}, ports);
    ASSERT_TRUE(sim.Ready());
    int phase = 0;
    auto since = std::chrono::steady_clock::now();
    int toldBeforeUnplug = 0;
    size_t messagesBeforeLog = 0, messagesAfterLog = 0;
    Ticker tick([&] {
        const auto now = std::chrono::steady_clock::now();
        if (phase == 0 && CountMessages(3000) == 1) {
            phase = 1;
            since = now;
        } else if (phase == 1 && now - since > 500ms) {
            phase = 2;
            since = now;
            messagesBeforeLog = messages.size();
            wxCommandEvent log(wxEVT_MENU, ID_GET_LOG);
            g_pMainFrame->ProcessWindowEvent(log);
        } else if (phase == 2 && now - since > 4000ms) {
            phase = 3;
            messagesAfterLog = messages.size();
            toldBeforeUnplug = CountMessages(3000);
            sim.Command("detach 50760052");
        }
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50700051"); }, 25s));
    EXPECT_EQ(phase, 3);
    // The log window did read during the wait (and was told there is no device to open) ...
    EXPECT_GT(messagesAfterLog, messagesBeforeLog);
    // ... and the wait went on: told once, nothing read until the unplug.
    EXPECT_EQ(toldBeforeUnplug, 1);
    EXPECT_EQ(CountMessages(3000), 1);
}

// A device that refuses the restart after a send: its error is what the user
// hears; no pause, no reboot wait, no success message.
TEST_F(GuiShellTest, ARefusedRestartAfterASendEndsWithItsError) {
    const fs::path log = root / "requests.log";
    Simulator sim({"--usb", "B1:50720061", "--lan", "B1:50720062@0:secret", "--log", log.string(), "--restart-ms",
                   "500"},
                  ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_NE(SaveOneLanDevice(sim, u"secret"), 0);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50720061"); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    CSheetSettings* tree = g_pView->GetTree();
    // The LAN device is read through its list.
    tree->SetSelection(1);
    ASSERT_TRUE(PumpUntil([] { return g_pView->Logic().m_nTransport == kTransportLan; }, 2s));
    const std::vector<CBaseNetBase*> pages = g_pView->LanPages();
    ASSERT_EQ(pages.size(), static_cast<size_t>(FUNC_COUNT));
    ASSERT_TRUE(PumpUntil([&] { return g_bSearching.load() == 0 && pages[FUNC_BASE]->SearchBox() == nullptr; }, 15s));
    ReadFirstLanDevice(pages[FUNC_BASE], u"secret");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tree->Pages(kTransportLan).IsLoaded(PAGE_DEVICE));
    ASSERT_TRUE(messages.empty()) << messages.front().first;
    g_pMainFrame->Raise();
    Pump(300ms);

    // The basic settings' send, and the clock page's own send of its settings.
    struct Case {
        const char* what;
        int transport;
        const char* serial;
        int func;
    };
    const Case cases[] = {{"LAN", kTransportLan, "50720062", FUNC_BASE},
                          {"USB", kTransportUsb, "50720061", FUNC_BASE},
                          {"LAN clock page", kTransportLan, "50720062", FUNC_TIME},
                          {"USB clock page", kTransportUsb, "50720061", FUNC_TIME}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string via = std::string(c.serial) + (c.transport == kTransportLan ? " lan " : " usb ");
        tree->SetSelection(c.transport == kTransportLan ? 1 : 0);
        ASSERT_TRUE(PumpUntil([&] { return g_pView->Logic().m_nTransport == c.transport; }, 2s));
        tree->Tab(c.transport)->FuncSheet()->SetSelection(static_cast<size_t>(c.func));
        Pump(200ms);
        wxButton* sendButton = nullptr;
        if (c.func == FUNC_BASE) {
            CSettingsPageWnd* device = tree->Tab(c.transport)->FuncSheet()->Page(FUNC_BASE)->Sheet()->PageWnd(0);
            wxPGProperty* name = device->Grid()->GetPropertyByName(CSettingsPageWnd::ItemName(CSetGeneral::kName));
            ASSERT_NE(name, nullptr);
            GridTyping(device->Grid(), name, std::string("Renamed") + c.what).Run();
            sendButton = device->SendButton();
        } else {
            auto* clockPage = dynamic_cast<CSetCurTimeWnd*>(PageWndOf(tree, c.transport, FUNC_TIME, PAGE_CLOCK));
            ASSERT_NE(clockPage, nullptr);
            wxPGProperty* form = clockPage->PropertyOf(CSetCurTime::ITEM_FORM);
            ASSERT_NE(form, nullptr);
            clockPage->Grid()->ChangePropertyValue(form, form->GetValue().GetLong() == 3 ? 4L : 3L);
            Pump(200ms);
            sendButton = clockPage->SendSettingsButton();
        }
        ASSERT_NE(g_pView->Logic().HasUnsentSettings(c.transport), 0);
        ASSERT_TRUE(sendButton->IsEnabled());
        const size_t logBefore = ReadFileText(log).size();
        ASSERT_EQ(sim.Command(std::string("fault ") + c.serial + " EINIT status 2-7 1").rfind("ok", 0), 0u);
        messages.clear();
        // Should a wait come all the same, the user cancels it after a while.
        bool waitShown = false;
        auto shownAt = std::chrono::steady_clock::now();
        Ticker watch([&] {
            if (!RebootWaitShown()) return;
            if (!waitShown) shownAt = std::chrono::steady_clock::now();
            waitShown = true;
            if (std::chrono::steady_clock::now() - shownAt > 3s) PressRebootWaitCancel();
        });
        const auto started = std::chrono::steady_clock::now();
        wxCommandEvent send(wxEVT_BUTTON, sendButton->GetId());
        send.SetEventObject(sendButton);
        sendButton->ProcessWindowEvent(send);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 10s));
        // Time for the clock reads that follow a restart, should they come.
        Pump(c.func == FUNC_TIME ? 4s : 300ms);
        EXPECT_EQ(g_bCommIdle.load(), 1);
        // The edit reached the device; the restart was refused, and nothing followed it.
        const std::string requests = ReadFileText(log).substr(logBefore);
        if (c.func == FUNC_BASE)
            EXPECT_EQ(sim.Command(std::string("get ") + c.serial + " UINF.NAME"), std::string("ok Renamed") + c.what);
        else
            EXPECT_NE(requests.find(via + "WDTIM"), std::string::npos) << requests;
        const size_t restart = requests.find(via + "EINIT");
        ASSERT_NE(restart, std::string::npos) << requests;
        EXPECT_EQ(requests.find(via + "RDTIM", restart), std::string::npos) << requests;
        EXPECT_FALSE(waitShown);
        EXPECT_LT(took, 2500ms);
        EXPECT_EQ(CountMessages(3008), 0);
        // The device's refusal, once.
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const auto& m) { return (m.second & wxICON_ERROR) == wxICON_ERROR; }),
                  1);
        // The USB device is still the one found.
        EXPECT_EQ(g_pView->Logic().Target(kTransportUsb).usbSerial, 0x50720061u);
    }
}

TEST_F(GuiShellTest, UsbMenuCommandsRunWhileTheSearchDialogSearches) {
    const fs::path log = root / "requests.log";
    Simulator sim({"--usb", "A1:50700044", "--log", log.string(), "--settings",
                   WriteSettings("50700044 UINF.NAME=Before\n").string()},
                  ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial("50700044"); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1 && g_bSearching.load() == 0; }, 15s));
    CSettingsPageWnd* device = g_pView->GetTree()->Tab(kTransportUsb)->FuncSheet()->Page(FUNC_BASE)->Sheet()->PageWnd(0);
    // The read builds the grid anew: the item is looked up each time.
    auto shownName = [&] {
        wxPGProperty* name = device->Grid()->GetPropertyByName(CSettingsPageWnd::ItemName(CSetGeneral::kName));
        return name ? name->GetValueAsString() : wxString("<no item>");
    };
    ASSERT_EQ(shownName(), "Before");

    struct Case {
        const char* what;
        int menu;
        const char* sentFirst;  // the first request the command sends
        uint32_t question;      // asked before it, 0: none
    };
    const Case cases[] = {
        {"get settings", ID_GET_SETTINGS, "RUINF", 0},
        {"factory reset", ID_FACTORY_RESET, "EINIT", 3080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The device holds a name the pages have not seen.
        ASSERT_EQ(sim.Command(std::string("set 50700044 UINF.NAME Renamed")).rfind("ok", 0), 0u);
        messages.clear();
        const size_t logBefore = ReadFileText(log).size();
        // The user picks the command while the dialog searches.
        bool picked = false, searchingAfter = false;
        Ticker tick([&] {
            if (picked || g_bSearching.load() != 1) return;
            picked = true;
            wxCommandEvent command(wxEVT_MENU, c.menu);
            g_pMainFrame->ProcessWindowEvent(command);
            searchingAfter = g_bSearching.load() == 1;
        });
        wxCommandEvent find(wxEVT_MENU, ID_SEARCH_DEVICES);
        g_pMainFrame->ProcessWindowEvent(find);
        ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 10s));
        g_pMainFrame->GetSearchDialog()->Hide();
        EXPECT_TRUE(picked);
        // The search went on around the command.
        EXPECT_TRUE(searchingAfter);
        const std::string requests = ReadFileText(log).substr(logBefore);
        const std::string prefix = "50700044 usb ";
        const auto first = requests.find(prefix);
        ASSERT_NE(first, std::string::npos) << requests;
        EXPECT_EQ(requests.substr(first + prefix.size(), std::strlen(c.sentFirst)), c.sentFirst) << requests;
        EXPECT_NE(requests.find("EISUC"), std::string::npos) << requests;
        EXPECT_EQ(CountMessages(c.question), c.question ? 1 : 0);
        // The page shows what the device holds now.
        const std::string held = sim.Command("get 50700044 UINF.NAME");
        ASSERT_EQ(held.rfind("ok ", 0), 0u) << held;
        EXPECT_EQ(shownName(), wxString::FromUTF8(held.substr(3)));
        EXPECT_EQ(messages.size(), c.question ? 1u : 0u) << (messages.empty() ? wxString() : messages.front().first);
    }
}

// What the X server holds of a top-level window of this program: its place
// among the root's children (bottom first; no window manager reparents
// them here) and whether it carries an icon.
Window XidOf(wxWindow* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(window->GetHandle())); }
Display* XDisplayOfProgram() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }
int StackPlace(wxWindow* window) {
    Display* dpy = XDisplayOfProgram();
    XSync(dpy, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return -1;
    int place = -1;
    for (unsigned int i = 0; i < count; ++i)
        if (children[i] == XidOf(window)) place = static_cast<int>(i);
    if (children) XFree(children);
    return place;
}
bool HasIconProperty(wxWindow* window) {
    Display* dpy = XDisplayOfProgram();
    XSync(dpy, False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int r = XGetWindowProperty(dpy, XidOf(window), XInternAtom(dpy, "_NET_WM_ICON", False), 0, 4, False,
                                     AnyPropertyType, &type, &format, &items, &after, &data);
    if (data) XFree(data);
    return r == Success && items > 0;
}

// The search dialog belongs to the frame (transient for it, so it stays above
// it and has no taskbar entry of its own), and the menu's search brings it to
// the front even while it is open behind the frame. The frame has an icon.
TEST_F(GuiShellTest, TheSearchDialogBelongsToTheFrameAndTheMenuSearchBringsItForward) {
    ASSERT_TRUE(Start());
    GtkWindow* frame = GTK_WINDOW(g_pMainFrame->GetHandle());
    GList* icons = gtk_window_get_icon_list(frame);
    EXPECT_NE(icons, nullptr);
    g_list_free(icons);
    EXPECT_TRUE(HasIconProperty(g_pMainFrame));

    COpeSearch* search = g_pMainFrame->GetSearchDialog();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(search->GetHandle())), frame);

    wxCommandEvent find(wxEVT_MENU, ID_SEARCH_DEVICES);
    g_pMainFrame->ProcessWindowEvent(find);
    ASSERT_TRUE(PumpUntil([&] { return search->IsShownOnScreen(); }, 5s));
    Pump(200ms);
    EXPECT_GT(StackPlace(search), StackPlace(g_pMainFrame));

    // The user brings the frame forward; the dialog, still open, lies behind it.
    g_pMainFrame->Raise();
    Pump(200ms);
    ASSERT_LT(StackPlace(search), StackPlace(g_pMainFrame));
    g_pMainFrame->ProcessWindowEvent(find);
    Pump(200ms);
    EXPECT_TRUE(search->IsShown());
    EXPECT_GT(StackPlace(search), StackPlace(g_pMainFrame));
}

namespace {

// The program's message boxes on screen: the toolkit's own dialogs, which
// are no windows of wxWidgets.
std::vector<GtkDialog*> MessageBoxesShown() {
    std::vector<GtkDialog*> out;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
        if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
            out.push_back(GTK_DIALOG(l->data));
    g_list_free(all);
    return out;
}

wxString MessageBoxText(GtkDialog* box) {
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    const wxString out = wxString::FromUTF8(text ? text : "");
    g_free(text);
    return out;
}

// The modal dialog of wxWidgets that is up, if any.
wxDialog* ModalDialogShown() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsShown()) return d;
    return nullptr;
}

// What a taskbar or a window list sends: the window manager is asked to close the window.
void AskWindowManagerToClose(wxWindow* frame) {
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = GDK_WINDOW_XID(gtk_widget_get_window(frame->GetHandle()));
    e.xclient.message_type = XInternAtom(dpy, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // from a pager or taskbar
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XCloseDisplay(dpy);
}

bool ClosingBoxShown() {
    return g_pView && g_pView->GetProgress() && g_pView->GetProgress()->IsShown() &&
           g_pView->GetProgress()->GetMessage() == Res(IDS_CLOSING);
}

}  // namespace

// Under a window manager, as users run the program.
class GuiShellWmTest : public GuiShellTest {
protected:
    void SetUp() override {
        GuiShellTest::SetUp();
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        wm = StartWindowManager(dpy);
        ASSERT_GT(wm, 0);
    }
    void TearDown() override {
        GuiShellTest::TearDown();
        StopWindowManager(wm);
        if (dpy) XCloseDisplay(dpy);
    }
    Display* dpy = nullptr;
    pid_t wm = -1;
};

// The window manager is asked to close the main window while a box of the
// program runs its own loop over it: the send-time picker of the
// recorded-data page, a message box, the about box, the address-list dialog.
// The window stays while the box's loop runs. The picker, which any action
// outside it ends, ends at the close, and the window goes once its loop is
// over. A modal dialog or message box keeps the window from taking input,
// the close too, as on the system the program comes from: the window stays,
// and a close asked for after the box goes as usual.
TEST_F(GuiShellWmTest, ACloseFromTheWindowManagerWaitsForTheBoxThatIsUp) {
    Simulator sim({"--usb", "A2:50740051", "--settings",
                   WriteSettings("50740051 SUCP.ENABLE=1\n50740051 SUCP.EVT1=110930\n").string()},
                  ports);
    ASSERT_TRUE(sim.Ready());
    struct Case {
        const char* name;
        std::function<void()> open;  // returns once the box is over
        std::function<bool()> shown;
        std::function<void()> answer;
        bool endsAtClose;
    };
    wxPGProperty* sendTime = nullptr;
    const Case cases[] = {
        {"send-time picker", [&] { static_cast<CBasePgpSchedule*>(sendTime)->OnClickButton(); },
         [] { return CDlgPgpPicker::GetActive() != nullptr; },
         [] {
             if (CDlgPgpPicker* picker = CDlgPgpPicker::GetActive()) picker->EndPicker(wxID_CANCEL);
         },
         true},
        {"message box", [] { QuboMessageBox(Res(3008), wxOK | wxICON_INFORMATION, g_pMainFrame); },
         [] { return !MessageBoxesShown().empty(); },
         [] {
             for (GtkDialog* box : MessageBoxesShown()) gtk_dialog_response(box, GTK_RESPONSE_OK);
         },
         false},
        {"about box", [] { g_pView->OnAppAbout(); }, [] { return ModalDialogShown() != nullptr; },
         [] { ModalDialogShown()->EndModal(wxID_OK); }, false},
        {"address-list dialog", [] { g_pView->OnManageAddressList(); }, [] { return ModalDialogShown() != nullptr; },
         [] { ModalDialogShown()->EndModal(wxID_CANCEL); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is the program's own here, not the tests' stand-in.
        SetMessageBoxHook({});
        fs::remove(ExportFile());
        ASSERT_TRUE(Start());
        ASSERT_TRUE(PumpUntil([&] { return ExportHasSerial("50740051"); }, 20s));
        ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
        g_pMainFrame->Raise();
        Pump(300ms);
        CSettingsSheet* sheet = g_pView->GetTree()->Tab(kTransportUsb)->FuncSheet()->Page(FUNC_BASE)->Sheet();
        for (size_t i = 0; i < sheet->PageCount(); ++i) {
            if (sheet->PageWnd(i)->Model().PageCode() != PAGE_SENDRECDATA) continue;
            sheet->SetSelection(i);
            sendTime = sheet->PageWnd(i)->PropertyOf(CSetSendRecData::kSendTime1);
        }
        ASSERT_NE(sendTime, nullptr);
        Pump(300ms);

        bool asked = false, inLoop = true, deletedInLoop = false, upAfterAsking = false;
        std::chrono::steady_clock::time_point askedAt;
        Ticker tick([&] {
            if (inLoop && (g_pMainFrame == nullptr || wxTheApp->IsScheduledForDestruction(g_pMainFrame)))
                deletedInLoop = true;
            if (!asked && c.shown()) {
                asked = true;
                askedAt = std::chrono::steady_clock::now();
                AskWindowManagerToClose(g_pMainFrame);
            } else if (asked && askedAt != std::chrono::steady_clock::time_point{} &&
                       std::chrono::steady_clock::now() - askedAt > 1500ms) {
                askedAt = {};
                upAfterAsking = c.shown();
                if (upAfterAsking) c.answer();
            }
        });
        c.open();
        inLoop = false;
        EXPECT_TRUE(asked);
        EXPECT_FALSE(deletedInLoop);
        EXPECT_NE(upAfterAsking, c.endsAtClose);
        if (!c.endsAtClose) {
            Pump(1s);
            ASSERT_NE(g_pMainFrame, nullptr);
            AskWindowManagerToClose(g_pMainFrame);
        }
        EXPECT_TRUE(PumpUntil([] { return g_pMainFrame == nullptr; }, 5s));
        Quit();
    }
}

// A send whose device does not come back from its restart: "ファイル" →
// "終了" during the reboot wait. The closing box neither covers the wait's
// "キャンセル" nor comes over the message that follows it; the cancel is
// reached where the user sees it, and the program goes once all is answered.
TEST_F(GuiShellWmTest, TheClosingBoxLeavesTheRebootWaitAndTheMessageAfterItInSight) {
    Simulator sim({"--usb", "B1:50720052", "--restart-ms", "600000", "--settings",
                   WriteSettings("50720052 UINF.NAME=AsRead\n").string()},
                  ports);
    ASSERT_TRUE(sim.Ready());
    SetMessageBoxHook({});
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return ExportHasSerial("50720052"); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 5s));
    g_pMainFrame->Raise();
    Pump(300ms);
    CSettingsPageWnd* device = g_pView->GetTree()->Tab(kTransportUsb)->FuncSheet()->Page(FUNC_BASE)->Sheet()->PageWnd(0);
    CBasePGCtrl* grid = device->Grid();
    wxPGProperty* name = grid->GetPropertyByName(CSettingsPageWnd::ItemName(CSetGeneral::kName));
    ASSERT_NE(name, nullptr);
    GridTyping(grid, name, "Renamed").Run();

    enum Stage { kSending, kQuitAsked, kCancelPressed, kDone } stage = kSending;
    std::chrono::steady_clock::time_point since, boxSince;
    std::vector<wxString> boxes;
    bool closingOverWait = false, closingOverBox = false, cancelReached = false;
    Ticker tick([&] {
        const auto now = std::chrono::steady_clock::now();
        CDspMessage* wait = RebootWaitBox();
        if (wait && ClosingBoxShown()) closingOverWait = true;
        for (GtkDialog* box : MessageBoxesShown()) {
            if (ClosingBoxShown()) closingOverBox = true;
            const wxString text = MessageBoxText(box);
            if (boxes.empty() || boxes.back() != text) {
                boxes.push_back(text);
                boxSince = now;
                continue;
            }
            // Read for a while, then answered: Yes to a question.
            if (now - boxSince < 1000ms) continue;
            const bool question = gtk_dialog_get_widget_for_response(box, GTK_RESPONSE_YES) != nullptr;
            gtk_dialog_response(box, question ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
            boxes.push_back(wxString());
        }
        if (stage == kSending && wait) {
            stage = kQuitAsked;
            since = now;
            wxCommandEvent exit(wxEVT_MENU, ID_APP_EXIT);
            exit.SetEventObject(g_pMainFrame);
            g_pMainFrame->GetEventHandler()->AddPendingEvent(exit);
        } else if (stage == kQuitAsked && wait && MessageBoxesShown().empty() && now - since > 2500ms) {
            // The user clicks where the wait's button is on the screen.
            stage = kCancelPressed;
            since = now;
            SaveScreenshot(g_pMainFrame, fs::path(QUBO_SHOT_DIR) / "close-during-reboot-wait.png");
            wxWindow* button = wait->FindWindow(wxID_OK);
            wxUIActionSimulator sim;
            sim.MouseMove(button->GetScreenPosition() + button->GetSize() / 2);
            sim.MouseClick();
        } else if (stage == kCancelPressed) {
            if (!wait) {
                cancelReached = true;
                stage = kDone;
            } else if (now - since > 3s) {
                // Not reached: the wait is ended so that the test ends.
                stage = kDone;
                wait->Hide();
            }
        }
    });
    wxCommandEvent send(wxEVT_BUTTON, IDC_SEND_SETTINGS);
    send.SetEventObject(device->SendButton());
    device->SendButton()->ProcessWindowEvent(send);
    EXPECT_TRUE(cancelReached);
    EXPECT_TRUE(PumpUntil([] { return g_pMainFrame == nullptr; }, 10s));
    EXPECT_FALSE(closingOverWait);
    EXPECT_FALSE(closingOverBox);
    // The question on the way out and the send's success were seen and answered.
    EXPECT_GE(std::count(boxes.begin(), boxes.end(), Res(3008)), 1) << boxes.size();
    EXPECT_EQ(stage, kDone);
}

// Every page of both tabs, as a read of each model fills it, at the frame's
// default and least heights: every control shown lies whole inside its page
// and over no other, and a page shown again is laid out as before.
struct LayoutCase {
    const char* name;
    const char* usb;  // MODEL:SERIAL of the USB device
    const char* lan;  // MODEL:SERIAL of the LAN device
    const char* settings;  // of both, as the simulator reads them
};

class GuiLayoutTest : public GuiShellTest, public ::testing::WithParamInterface<LayoutCase> {
protected:
    // Where a person may look at the pages: QUBO_LAYOUT_SHOTS names a folder.
    std::string m_shots = std::getenv("QUBO_LAYOUT_SHOTS") ? std::getenv("QUBO_LAYOUT_SHOTS") : "";

    // Shows each page of the tab's function pages in turn (the basic-settings
    // pages twice over) and returns what the user could not see on each; the
    // second showing of a page must place everything as the first did.
    std::vector<std::string> VisitTab(int transport, const std::string& when) {
        std::vector<std::string> faults;
        CSheetSettings* tree = g_pView->GetTree();
        tree->SetSelection(transport == kTransportLan ? 1 : 0);
        Pump(100ms);
        CFuncSheet* funcs = tree->Tab(transport)->FuncSheet();
        std::map<std::string, std::vector<std::string>> firstPlaces;
        for (int func = 0; func < FUNC_COUNT; ++func) {
            funcs->SetSelection(static_cast<size_t>(func));
            Pump(100ms);
            CSettingsSheet* sheet = funcs->Page(func)->Sheet();
            if (!sheet) {
                faults.push_back(when + ": function page " + std::to_string(func) + " has no sheet");
                continue;
            }
            const int passes = func == FUNC_BASE ? 2 : 1;
            for (int pass = 0; pass < passes; ++pass)
                for (size_t i = 0; i < sheet->PageCount(); ++i) {
                    sheet->SetSelection(i);
                    Pump(150ms);
                    const std::string page = when + " " + funcs->GetPageText(static_cast<size_t>(func)).utf8_string() +
                                             "/" + sheet->GetPageText(i).utf8_string();
                    for (const std::string& f : qubotest::LayoutFaults(g_pMainFrame)) faults.push_back(page + f);
                    std::vector<std::string> places = PlacesOf(sheet->PageWnd(i));
                    auto [it, first] = firstPlaces.emplace(page, places);
                    if (!first && it->second != places)
                        faults.push_back(page + ": laid out otherwise when shown again, first " +
                                         Join(it->second) + "; now " + Join(places));
                    if (!m_shots.empty() && pass == 0)
                        qubotest::SaveScreenPng(g_pMainFrame->GetScreenRect(),
                                                m_shots + "/" + GetParam().name + "-" + when + "-" +
                                                    std::to_string(transport) + std::to_string(func) +
                                                    std::to_string(i) + ".png");
                }
        }
        return faults;
    }
    // The frame at the given height; its width stays.
    void SetFrameHeight(int height) {
        g_pMainFrame->SetSize(wxSize(g_pMainFrame->GetSize().x, height));
        PumpUntil([&] { return g_pMainFrame->GetSize().y == height; }, 2s);
        Pump(200ms);
    }
    std::vector<std::string> VisitTabAtBothHeights(int transport, const std::string& when) {
        std::vector<std::string> faults;
        const int defaultHeight = g_pMainFrame->GetSize().y;
        for (const auto& [name, height] : {std::pair<std::string, int>{"default", defaultHeight},
                                           std::pair<std::string, int>{"least", g_pMainFrame->GetMinSize().y}}) {
            SetFrameHeight(height);
            EXPECT_EQ(g_pMainFrame->GetSize().y, height);
            for (std::string& f : VisitTab(transport, when + "-" + name)) faults.push_back(std::move(f));
        }
        SetFrameHeight(defaultHeight);
        return faults;
    }
    // Where the page's shown controls are, relative to the page.
    static std::vector<std::string> PlacesOf(wxWindow* page) {
        std::vector<std::string> out;
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
            for (wxWindow* c : w->GetChildren()) {
                if (!c->IsShown() || c->IsTopLevel()) continue;
                const wxRect r(page->ScreenToClient(c->GetScreenPosition()), c->GetSize());
                out.push_back(wxString(c->GetClassInfo()->GetClassName()).utf8_string() + "@" + std::to_string(r.x) + "," +
                              std::to_string(r.y) + "," + std::to_string(r.width) + "x" + std::to_string(r.height));
                walk(c);
            }
        };
        walk(page);
        return out;
    }
    static std::string Join(const std::vector<std::string>& parts) {
        std::string s;
        for (const std::string& p : parts) s += (s.empty() ? "" : " ") + p;
        return s;
    }
};

TEST_P(GuiLayoutTest, EveryPageOfBothTabsShowsWholeAtTheDefaultAndTheLeastHeight) {
    const std::string usbSerial = std::string(GetParam().usb).substr(3);
    Simulator sim({"--usb", GetParam().usb, "--lan", std::string(GetParam().lan) + "@0:pass", "--settings",
                   WriteSettings(GetParam().settings).string()},
                  ports);
    ASSERT_TRUE(sim.Ready());
    ASSERT_NE(SaveOneLanDevice(sim, u"pass"), 0);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(ExportFile()) && ExportHasSerial(usbSerial); }, 20s));
    ASSERT_TRUE(PumpUntil([] { return g_bCommIdle.load() == 1; }, 10s));
    ASSERT_TRUE(g_pView->GetTree()->Pages(kTransportUsb).IsLoaded(PAGE_DEVICE));
    // The frame as a first start places it.
    EXPECT_EQ(g_pMainFrame->GetSize().y, std::max(750, g_pMainFrame->GetMinSize().y));

    std::vector<std::string> faults = VisitTabAtBothHeights(kTransportUsb, "usb");

    std::vector<CBaseNetBase*> pages;
    ShowLanSide(pages);
    if (HasFatalFailure()) return;
    ReadFirstLanDevice(pages[FUNC_BASE], u"pass");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(g_pView->GetTree()->Pages(kTransportLan).IsLoaded(PAGE_DEVICE));
    EXPECT_TRUE(messages.empty()) << messages.front().first;

    for (std::string& f : VisitTabAtBothHeights(kTransportLan, "lan")) faults.push_back(std::move(f));
    std::string listed;
    for (size_t i = 0; i < faults.size() && i < 60; ++i) listed += faults[i] + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << listed;
}

// The wired model that measures temperature only and the wireless one that
// measures humidity too: their pages hold the fewest and the most items. The
// e-mail groups show the rows of SMTP authentication on one side and those of
// POP before SMTP on the other.
INSTANTIATE_TEST_SUITE_P(
    Models, GuiLayoutTest,
    ::testing::Values(LayoutCase{"UsbA1LanB2", "A1:50700051", "B2:50760052",
                                 "50700051 NSRV.AUTHEN=1\n50760052 NSRV.BEFORE=1\n"},
                      LayoutCase{"UsbB2LanA1", "B2:50760053", "A1:50700054",
                                 "50760053 NSRV.BEFORE=1\n50700054 NSRV.AUTHEN=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The real application object; the tests start and end it themselves.
void qubotest::GuiTestMainOptions(GuiTestOptions& options) {
    options.makeApp = [] { return static_cast<wxApp*>(new CQubo_ZodozozUvoApp); };
    options.callOnInit = false;
}

namespace {

// The program under a window manager, beside a window of another program.
class GuiShellUnderWindowManager : public GuiShellTest {
protected:
    Display* other = nullptr;  // the other program's connection
    Window otherWindow = 0;
    pid_t wm = 0;

    void SetUp() override {
        GuiShellTest::SetUp();
        other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        wm = StartWindowManager(other);
        ASSERT_GT(wm, 0) << "openbox did not start";
        otherWindow = XCreateSimpleWindow(other, DefaultRootWindow(other), 600, 300, 300, 200, 0, 0, 0xffffff);
        XStoreName(other, otherWindow, "other");
        XMapWindow(other, otherWindow);
        XFlush(other);
    }
    void TearDown() override {
        GuiShellTest::TearDown();
        if (other) {
            if (otherWindow) XDestroyWindow(other, otherWindow);
            XCloseDisplay(other);
        }
        StopWindowManager(wm);
    }
    // The window the manager calls active, as the other program sees it.
    Window ActiveWindow() {
        const Atom active = XInternAtom(other, "_NET_ACTIVE_WINDOW", False);
        Atom type;
        int format;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        Window w = 0;
        if (XGetWindowProperty(other, DefaultRootWindow(other), active, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data) == Success && data && items == 1)
            w = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return w;
    }
    // The other program asks the manager for the focus, as a taskbar does.
    void ActivateOther() {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = otherWindow;
        e.xclient.message_type = XInternAtom(other, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(other, DefaultRootWindow(other), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(other);
    }
    Window FrameWindow() const { return GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(g_pMainFrame->GetHandle()))); }
};

// The menu of the bar that is open, or -1 when none is.
int OpenMenu() {
    auto* shell = reinterpret_cast<GtkMenuShell*>(g_pMainFrame->GetMenuBar()->GetHandle());
    GtkWidget* selected = gtk_menu_shell_get_selected_item(shell);
    GtkWidget* menu = selected ? gtk_menu_item_get_submenu(reinterpret_cast<GtkMenuItem*>(selected)) : nullptr;
    if (!menu || !gtk_widget_get_mapped(menu)) return -1;
    GList* items = gtk_container_get_children(reinterpret_cast<GtkContainer*>(shell));
    const int at = g_list_index(items, selected);
    g_list_free(items);
    return at;
}

// Alt alone gives the keyboard to the menu bar; Alt with another key is a
// chord that goes where it always goes: Alt+F4 closes the window, Alt+Tab
// switches to the other window, Alt with a menu's letter opens that menu.
// Each chord is typed at once, as a quick hand does.
TEST_F(GuiShellUnderWindowManager, AltAloneOpensTheMenuBarAndChordsGoWhereTheyAlwaysGo) {
    struct Case {
        const char* name;
        int key;  // 0: Alt alone
        int menu;  // the menu open afterwards, -1 none
        bool closes;
        bool switches;
        bool onGrid;  // the focus on the page's grid, else on its help button
        bool otherComesForward;  // then the other program brings its window forward
    };
    // The grid keeps Alt with a letter for itself; a button leaves it to the bar.
    const Case cases[] = {
        {"Alt", 0, 0, false, false, true, false},
        {"Alt+O", 'O', 1, false, false, false, false},
        {"Alt+H", 'H', 2, false, false, false, false},
        {"Alt+F4", WXK_F4, -1, true, false, true, false},
        {"Alt+Tab", WXK_TAB, -1, false, true, true, false},
        {"Alt, then another window", 0, -1, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(PumpUntil([&] { return ActiveWindow() == FrameWindow(); }, 5s));
        CSettingsPageWnd* device = PageWndOf(g_pView->GetTree(), kTransportUsb, FUNC_BASE, PAGE_DEVICE);
        ASSERT_NE(device, nullptr);
        wxWindow* control = c.onGrid ? FirstFocusable(device) : device->FindWindow(IDC_HELP);
        ASSERT_NE(control, nullptr);
        control->SetFocus();
        Pump(200ms);
        ASSERT_EQ(OpenMenu(), -1);

        wxUIActionSimulator sim;
        sim.KeyDown(WXK_ALT);
        if (c.key) {
            sim.KeyDown(c.key, wxMOD_ALT);
            sim.KeyUp(c.key, wxMOD_ALT);
        }
        sim.KeyUp(WXK_ALT);
        Pump(300ms);
        if (c.otherComesForward) {
            ASSERT_EQ(OpenMenu(), 0);
            ActivateOther();
            Pump(300ms);
        }
        if (c.closes) {
            EXPECT_TRUE(PumpUntil([] { return g_pMainFrame == nullptr; }, 5s));
            Quit();
            continue;
        }
        if (c.switches) {
            EXPECT_TRUE(PumpUntil([&] { return ActiveWindow() == otherWindow; }, 3s));
        }
        EXPECT_EQ(OpenMenu(), c.menu);
        EXPECT_NE(g_pMainFrame, nullptr);

        // The program still answers: a click on the bar opens its first menu.
        if (c.switches) {
            // Back to the program with a click on its status bar.
            const wxRect status = g_pMainFrame->GetStatusBar()->GetScreenRect();
            sim.MouseMove(status.x + status.width / 2, status.y + status.height / 2);
            Pump(50ms);
            sim.MouseClick();
            ASSERT_TRUE(PumpUntil([&] { return ActiveWindow() == FrameWindow(); }, 3s));
        }
        sim.Char(WXK_ESCAPE);
        Pump(100ms);
        sim.Char(WXK_ESCAPE);
        Pump(100ms);
        ASSERT_EQ(OpenMenu(), -1);
        const wxRect bar = g_pMainFrame->GetMenuBar()->GetScreenRect();
        sim.MouseMove(bar.x + 15, bar.y + bar.height / 2);
        Pump(50ms);
        sim.MouseClick();
        EXPECT_TRUE(PumpUntil([] { return OpenMenu() == 0; }, 2s));
        sim.Char(WXK_ESCAPE);
        Pump(100ms);
        Quit();
    }
}

}  // namespace

namespace {

// Where the window manager put the frame: the corner of its border.
wxPoint BorderCorner() {
    GdkRectangle r{};
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(g_pMainFrame->GetHandle())), &r);
    return {r.x, r.y};
}

// The user moves the frame by its title bar (the window manager moves it)
// and closes it; the next start puts it back there, also after a read of a
// device.
TEST_F(GuiShellUnderWindowManager, TheFrameStartsWhereTheUserLeftIt) {
    Simulator sim({"--usb", "B1:50720042"}, ports);
    ASSERT_TRUE(sim.Ready());
    const wxPoint places[] = {{200, 150}, {102, 140}, {103, 160}};
    for (const wxPoint& place : places) {
        SCOPED_TRACE(testing::Message() << place.x << ", " << place.y);
        ASSERT_TRUE(Start());
        ASSERT_TRUE(PumpUntil([&] { return ActiveWindow() == FrameWindow(); }, 5s));
        ASSERT_TRUE(PumpUntil([&] { return ExportHasSerial("50720042") && g_bCommIdle.load() == 1; }, 20s));
        fs::remove(ExportFile());
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = FrameWindow();
        e.xclient.message_type = XInternAtom(other, "_NET_MOVERESIZE_WINDOW", False);
        e.xclient.format = 32;
        // x and y given, north-west gravity, from a pager as a user's drag is.
        e.xclient.data.l[0] = (1 << 8) | (1 << 9) | (2 << 12) | 1;
        e.xclient.data.l[1] = place.x;
        e.xclient.data.l[2] = place.y;
        XSendEvent(other, DefaultRootWindow(other), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(other);
        ASSERT_TRUE(PumpUntil([&] { return BorderCorner() == place; }, 3s));
        Pump(300ms);
        Quit();
        ASSERT_TRUE(Start());
        EXPECT_TRUE(PumpUntil([&] { return BorderCorner() == place; }, 3s)) << BorderCorner().x << ", " << BorderCorner().y;
        Quit();
    }
}

}  // namespace

namespace {

// Started on the LAN tab with a long address list: the basic page's list
// turned one notch, then "記録設定", never shown before, comes up showing the
// same top row, and so does every other LAN page (a toolkit critical on
// the way fails the test).
TEST_F(GuiShellTest, StartedOnTheLanTabTheTopRowGoesIntoPagesNeverShownBefore) {
    const fs::path conf = home / ".config" / "NORVANE CORPORATION" / "Qubo_ZodozozUvo.conf";
    fs::create_directories(conf.parent_path());
    std::ofstream(conf) << "[Settings]\nTab=1\n";
    std::vector<AddressListEntry> rows(20);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].SetAddress(u"10.1.2." + std::u16string(1, static_cast<char16_t>(u'a' + i)));
        rows[i].nPort = 62500;
    }
    fs::create_directories(GetAddressListFile().parent_path());
    ASSERT_EQ(SaveAddressList(rows), 1);

    ASSERT_TRUE(Start());
    ASSERT_TRUE(PumpUntil([] { return g_pView->LanPages().size() == FUNC_COUNT; }, 5s));
    std::vector<CBaseNetBase*> pages = g_pView->LanPages();
    ASSERT_TRUE(PumpUntil([&] { return g_bSearching.load() == 0 && pages[FUNC_BASE]->SearchBox() == nullptr; }, 15s));
    Pump(200ms);
    CLanListCtrl* list = pages[FUNC_BASE]->List();
    ASSERT_TRUE(qubotest::TurnMouseWheel(list, 1));
    const long top = list->GetTopItem();
    ASSERT_GT(top, 0);
    CFuncSheet* fs = g_pView->GetTree()->Tab(kTransportLan)->FuncSheet();
    for (int f : {FUNC_REC, FUNC_TIME, FUNC_TEST, FUNC_BASE}) {
        fs->SetSelection(static_cast<size_t>(f));
        Pump(200ms);
        EXPECT_EQ(pages[f]->List()->GetTopItem(), top) << f;
    }
}

}  // namespace
