// The device search dialog, the address-list dialogs and the password dialog
// in real windows. The process runs in a private network namespace (the
// shared GUI test main); the search dialog's devices answer over a veth pair
// made inside it.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/comm/CommWait.h"
#include "devsim/udp/UdpResponder.h"
#include "core/lan/AddressListEdit.h"
#include "core/store/AddressList.h"
#include "udpsearch/NvUdpSearch.h"
#include "ui/AppFont.h"
#include "ui/Browser.h"
#include "ui/DlgAddrList.h"
#include "ui/DlgDeviceSearch.h"
#include "ui/DlgPasswd.h"
#include "ui/MessageBox.h"
#include "ui/WxText.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

#include "tests/lan/LanTestUtil.h"
#include "tests/support/GuiTestSupport.h"

// Drives the password, address-list and device-search dialogs as real wxWidgets windows, for the
// most part by setting their controls and calling their handlers directly, and in some search
// tests by simulated mouse and keys. The base fixture gives a test its own temporary folder for
// the profile and the address list, and collects message box texts instead of opening boxes. The
// search fixture adds a veth pair, made once per process, and simulated devices that are started
// anew for each test. Hooks set in SetUp are removed in TearDown. Short pumps between steps let
// the windows lay out, paint and handle events.
extern char** environ;

using namespace std::chrono_literals;

namespace {

using qubotest::Pump;

// The expected texts are narrow literals, many of them Japanese, so wx strings are compared as
// UTF-8 and not in the encoding of the current locale.
std::string U8(const wxString& s) { return s.ToStdString(wxConvUTF8); }

// The window at a fixed place, then as PNG in the build folder, for a person
// to look at.
bool SaveScreen(wxWindow* window, const char* name) {
    window->Move(10, 10);
    window->Show();
    return qubotest::SaveWindowPng(window, std::string(QUBO_SHOT_DIR) + "/" + name);
}

// Runs the ip tool with these arguments and waits for it to end. True only when it exits with
// status 0; a tool that cannot be started or that dies from a signal gives false.
bool RunIp(std::vector<std::string> args) {
    // Never outside the namespace this process made for itself.
    if (!qubotest::InPrivateNetwork()) return false;
    // By convention the first argument is the program's own name, so {"link", "set", "q0", "up"}
    // runs as ip link set q0 up.
    args.insert(args.begin(), "ip");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged from here until the
    // spawn has returned. The list has to end with a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "ip", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // A signal can interrupt the wait before the child has ended. The status would then still be
    // 0, which reads as a successful exit, so the wait is taken up again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class GuiLan : public ::testing::Test {
protected:
    std::filesystem::path dir;
    // The texts of the message boxes in the order they came up. The hook answers wxOK at once, so
    // no test hangs on a box, and comparing the whole vector also catches a box too many.
    std::vector<std::string> boxes;

    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable string, and t holds the real
        // folder name afterwards.
        std::string t = (std::filesystem::temp_directory_path() / "qubo-guilan-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir = t;
        // Set returns the previous configuration object, which then belongs to the caller, hence
        // the delete. With only a local file in the test's folder, the settings of whoever runs
        // the tests are neither read nor changed.
        delete wxConfigBase::Set(new wxFileConfig("Qubo_ZodozozUvo", "", wxString::FromUTF8((dir / "profile.ini").string()),
                                                  "", wxCONFIG_USE_LOCAL_FILE));
        SetAddressListFile(dir / "AddrList.dat");
        SetMessageBoxHook([this](const wxString& text, const wxString&, long) {
            boxes.push_back(U8(text));
            return wxOK;
        });
        // Lets events be handled while code under test waits. Without an active event loop it does
        // nothing.
        SetUiPump([] {
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
        });
    }
    void TearDown() override {
        // Gone windows leave the screen before the next test's screenshot.
        Pump(200ms);
        // The message box hook holds this, and the browser launchers hold references to locals of
        // the test body that has already ended, so they must be gone before anything can call them
        // again.
        SetUiPump({});
        SetMessageBoxHook({});
        SetBrowserLauncher({});
        SetAddressListFile({});
        // Has to come before the folder is removed: a wxFileConfig writes its unsaved changes to
        // its file when it is destroyed.
        delete wxConfigBase::Set(nullptr);
        std::error_code ec;
        // With the error code argument a folder that cannot be removed raises no exception; it is
        // just left behind.
        std::filesystem::remove_all(dir, ec);
    }
    // Returns def when the key was never written. The tests pass -1, so a missing option can be
    // told from a stored 0.
    long Profile(const char* key, long def) {
        long v = def;
        wxConfigBase::Get()->Read(key, &v, def);
        return v;
    }
};

TEST_F(GuiLan, PasswordDialogHidesThePasswordAndStoresTheOption) {
    // Stored before the dialog is built, so the ticked box below shows that the constructor reads
    // the profile. The second dialog further down proves the opposite case, with the 0 that the
    // first one stored.
    wxConfigBase::Get()->Write("/Settings/PasswdOpt", 1L);
    CPasswdDlg dlg(nullptr);
    EXPECT_TRUE(dlg.GetOptionBox()->GetValue());
    EXPECT_TRUE(dlg.GetPasswdEdit()->HasFlag(wxTE_PASSWORD));
    // ChangeValue sets the text without sending a text event, which SetValue would do.
    dlg.GetPasswdEdit()->ChangeValue(wxString::FromUTF8("s3cret"));
    dlg.Show();
    Pump(200ms);
    ASSERT_TRUE(SaveScreen(&dlg, "gui_lan_password.png"));
    dlg.GetOptionBox()->SetValue(false);
    dlg.OnOK();
    EXPECT_EQ(dlg.m_strPasswd, u"s3cret");
    EXPECT_EQ(Profile("/Settings/PasswdOpt", -1), 0);
    // The dialog was shown without ShowModal, yet OnOK still leaves the return code that a modal
    // caller would get.
    EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);

    CPasswdDlg again(nullptr);
    EXPECT_FALSE(again.GetOptionBox()->GetValue());
    again.OnOK();  // an empty password is taken
    EXPECT_EQ(again.m_strPasswd, u"");
    dlg.Hide();
}

// The dialogs take their captions from the string table, so a replacement file
// beside the program changes them.
TEST_F(GuiLan, DialogCaptionsComeFromTheStringTable) {
    struct Replaced {
        uint32_t id;
        std::string text;
    };
    const std::vector<Replaced> texts = {
        {IDS_DLG_PASSWORD, "Password entry"}, {IDS_LBL_ASK_PASSWORD, "Ask for the password"}, {IDS_OK, "Fine"},
        {IDS_CANCEL, "Back"}, {IDS_LBL_ADDRESS_DOMAIN, "Address"}, {IDS_LBL_PORT, "Port"},
        {IDS_LBL_PORT_RANGE, "(range)"}, {IDS_LBL_PASSWORD, "Secret"},
    };
    // One replacement per line: the id, a tab, the text. The stream is closed before loading so
    // that no text is left in its buffer.
    std::ofstream out(dir / "captions.strings");
    for (const Replaced& r : texts) out << r.id << '\t' << r.text << '\n';
    out.close();
    ASSERT_TRUE(qubo::platform::LoadStringOverrides(dir / "captions.strings"));
    // The replaced texts hold for the whole process. The destructor takes them back even when an
    // ASSERT returns from the test early, so later tests see the usual captions.
    struct ClearAtEnd {
        ~ClearAtEnd() { qubo::platform::ClearStringOverrides(); }
    } clear;

    // Collects the labels of a window and of all its descendants, using a stack of windows still
    // to visit instead of recursion. The order is not that on screen, so callers only ask whether
    // a text is among them.
    auto labels = [](wxWindow* top) {
        std::vector<std::string> found{U8(top->GetLabel())};
        std::vector<wxWindow*> todo{top};
        while (!todo.empty()) {
            wxWindow* w = todo.back();
            todo.pop_back();
            for (wxWindow* child : w->GetChildren()) {
                found.push_back(U8(child->GetLabel()));
                todo.push_back(child);
            }
        }
        return found;
    };
    auto has = [](const std::vector<std::string>& found, const std::string& text) {
        return std::find(found.begin(), found.end(), text) != found.end();
    };

    CPasswdDlg password(nullptr);
    const std::vector<std::string> onPassword = labels(&password);
    EXPECT_EQ(U8(password.GetTitle()), "Password entry");
    for (const char* text : {"Ask for the password", "Fine", "Back"}) EXPECT_TRUE(has(onPassword, text)) << text;

    CRegiListAdd entry(nullptr);
    const std::vector<std::string> onEntry = labels(&entry);
    for (const char* text : {"Address", "Port", "(range)", "Secret", "Fine", "Back"})
        EXPECT_TRUE(has(onEntry, text)) << text;
}

TEST_F(GuiLan, AddressDialogChecksAndKeepsWhatWasEntered) {
    CRegiListAdd dlg(nullptr);
    dlg.m_strCaption = u"追加";
    // The caption was set after construction; this call carries it, and the other members, over to
    // the window. With no port given, the port field starts at 62500.
    dlg.InitFromMembers();
    EXPECT_EQ(U8(dlg.GetTitle()), "追加");
    EXPECT_EQ(U8(dlg.GetPortEdit()->GetValue()), "62500");
    EXPECT_TRUE(dlg.GetPasswdEdit()->HasFlag(wxTE_PASSWORD));

    struct Step {
        const char* address;
        const char* port;
        const char* password;
        const char* message;  // empty: accepted
    };
    // The steps run one after another on the same dialog. The third password has 33 characters,
    // well within the limit of 64, so it is the full-width letter at its end that gets it refused.
    // Only the last step is accepted, and the members checked after the loop come from it.
    const Step steps[] = {
        {"", "62500", "", "入力が間違っています。"},
        {"192.168.1.5", "0", "", "入力が間違っています。"},
        {"192.168.1.5", "62500", "0123456789abcdef0123456789abcdefＡ", "パスワードは半角英数字で64文字以下です。"},
        {"192.168.1.5", "62501", "pw", ""},
    };
    for (const Step& s : steps) {
        boxes.clear();
        dlg.GetAddressEdit()->ChangeValue(wxString::FromUTF8(s.address));
        dlg.GetPortEdit()->ChangeValue(wxString::FromUTF8(s.port));
        dlg.GetPasswdEdit()->ChangeValue(wxString::FromUTF8(s.password));
        const bool ok = dlg.OnOK();
        EXPECT_EQ(ok, *s.message == 0) << s.address << " " << s.port;
        if (*s.message) {
            EXPECT_EQ(boxes, std::vector<std::string>{s.message});
            // A refused OK must not clear or alter the address field, so that the user can correct
            // the entry.
            EXPECT_EQ(U8(dlg.GetAddressEdit()->GetValue()), s.address) << "the entry stays";
        }
    }
    EXPECT_EQ(dlg.m_strAddress, u"192.168.1.5");
    EXPECT_EQ(dlg.m_nPort, 62501);
    EXPECT_EQ(dlg.m_strPasswd, u"pw");
    dlg.Show();
    Pump(200ms);
    ASSERT_TRUE(SaveScreen(&dlg, "gui_lan_address.png"));
    dlg.Hide();
}

// Builds list entries from address and port; the other fields keep the defaults of a new entry, so
// no password is set.
std::vector<AddressListEntry> Entries(const std::vector<std::pair<std::u16string, int32_t>>& rows) {
    std::vector<AddressListEntry> list;
    for (const auto& [address, port] : rows) {
        AddressListEntry e;
        e.SetAddress(address);
        e.nPort = port;
        list.push_back(e);
    }
    return list;
}

// The rows from top to bottom as "address:port", read from the first two columns of the control.
// It shows what the user sees, which may differ from the saved file until OK.
std::vector<std::string> Shown(const CRegiList& dlg) {
    std::vector<std::string> v;
    for (long i = 0; i < dlg.GetList()->GetItemCount(); ++i)
        v.push_back(U8(dlg.GetList()->GetItemText(i, 0)) + ":" + U8(dlg.GetList()->GetItemText(i, 1)));
    return v;
}

// A point of the rows' area that lies on the row.
wxPoint PointOnRow(const CRegiList& dlg, long row) {
    // Tries each y from the top at x = 10 until the list reports the row, then goes 3 pixels
    // further down to be clear of the row's edge. A row that is not visible gives (-1, -1), which
    // callers catch by checking y. The dialog must be shown and laid out first.
    for (int y = 0; y < dlg.GetRowsWindow()->GetClientSize().y; ++y) {
        int flags = 0;
        if (dlg.GetList()->HitTest(wxPoint(10, y), flags) == row) return wxPoint(10, y + 3);
    }
    return wxPoint(-1, -1);
}

TEST_F(GuiLan, AddressListDialogAddsMovesAndSaves) {
    ASSERT_EQ(SaveAddressList(Entries({{u"10.0.0.1", 62500}, {u"10.0.0.2", 62500}, {u"logger.example", 8000}})), 1);
    int refreshes = 0;
    // The address and port name the entry to select on opening; here that is the second row, index
    // 1.
    CRegiList dlg(nullptr, u"10.0.0.2", 62500);
    dlg.SetRefreshAddressLists([&] { ++refreshes; });
    EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"10.0.0.1:62500", "10.0.0.2:62500", "logger.example:8000"}));
    EXPECT_EQ(dlg.GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    EXPECT_FALSE(dlg.GetOptionBox()->GetValue());

    // The address dialog answers twice: first an address that is listed, then another port.
    int runs = 0;
    std::vector<std::string> seen;
    dlg.SetAddDialogRunner([&](CRegiListAdd& add) {
        seen.push_back(U8(add.GetAddressEdit()->GetValue()) + ":" + U8(add.GetPortEdit()->GetValue()));
        if (++runs == 1) {
            add.GetAddressEdit()->ChangeValue("10.0.0.1");
            add.GetPortEdit()->ChangeValue("62500");
        } else {
            add.GetPortEdit()->ChangeValue("62501");
        }
        add.GetPasswdEdit()->ChangeValue("pw");
        return add.OnOK() ? wxID_OK : wxID_CANCEL;
    });
    dlg.OnAdd();
    EXPECT_EQ(boxes, std::vector<std::string>{"このアドレスは登録されています。"});
    EXPECT_EQ(seen, (std::vector<std::string>{":62500", "10.0.0.1:62500"})) << "opened again with what was entered";
    EXPECT_EQ(Shown(dlg).back(), "10.0.0.1:62501");

    // Drag the first row onto the third.
    dlg.Show();
    Pump(200ms);
    // Measured after the pump, when the rows have their final places, and before the drag begins.
    const wxPoint onThird = PointOnRow(dlg, 2);
    ASSERT_GE(onThird.y, 0);
    dlg.BeginDrag(0);
    EXPECT_TRUE(dlg.IsDragging());
    EXPECT_FALSE(dlg.GetChangeButton()->IsEnabled());
    dlg.DragTo(onThird);
    dlg.Drop(onThird);
    EXPECT_FALSE(dlg.IsDragging());
    // The dragged row lands in front of the row it is dropped on. Row 0 goes onto row 2,
    // logger.example, and so ends at index 1, just before it.
    EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"10.0.0.2:62500", "10.0.0.1:62500", "logger.example:8000",
                                                   "10.0.0.1:62501"}));
    EXPECT_TRUE(dlg.GetChangeButton()->IsEnabled());
    Pump(100ms);
    ASSERT_TRUE(SaveScreen(&dlg, "gui_lan_addrlist.png"));

    dlg.Hide();
    dlg.GetOptionBox()->SetValue(true);
    dlg.OnOK();
    // The list was changed, so OK writes the file and tells the caller once to refresh its own
    // lists. Reading the file back shows that the new order and the added row's password were
    // saved.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(Profile("/Settings/PasswdOpt", -1), 1);
    std::vector<AddressListEntry> saved;
    ASSERT_EQ(LoadAddressList(saved), 1);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[0].GetAddress(), u"10.0.0.2");
    EXPECT_EQ(saved[3].GetPasswd(), u"pw");
}

TEST_F(GuiLan, AddressListDropBelowTheLastRowAndOntoItself) {
    // The same port everywhere keeps the expected rows short; only the order matters here.
    ASSERT_EQ(SaveAddressList(Entries({{u"a", 1}, {u"b", 1}, {u"c", 1}})), 1);
    CRegiList dlg(nullptr, u"", 0);
    dlg.Show();
    Pump(200ms);
    wxListCtrl* list = dlg.GetList();
    const wxPoint onFirst = PointOnRow(dlg, 0);
    dlg.BeginDrag(0);
    dlg.Drop(onFirst);
    EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"a:1", "b:1", "c:1"}));
    // Below the last row, inside the list: to the end.
    const wxPoint below(10, dlg.GetRowsWindow()->GetClientSize().y - 4);
    int flags = 0;
    // Makes sure that the point really has no row under it. Otherwise the drop would be an
    // ordinary one onto a row and the check after it would prove nothing.
    ASSERT_EQ(list->HitTest(below, flags), wxNOT_FOUND);
    dlg.BeginDrag(0);
    dlg.Drop(below);
    EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"b:1", "c:1", "a:1"}));
    // Outside the list: nothing moves.
    dlg.BeginDrag(0);
    // A negative point lies outside the rows' window, so the drop is dropped without effect, and
    // the order stays that of the previous step.
    dlg.Drop(wxPoint(-50, -50));
    EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"b:1", "c:1", "a:1"}));
}

// Rows that share an address (other ports): the row dragged is the row that
// moves, not the first row of its address.
TEST_F(GuiLan, AddressListDragMovesTheDraggedRowWhereAnAddressRepeats) {
    ASSERT_EQ(SaveAddressList(Entries({{u"X", 1}, {u"Y", 1}, {u"X", 2}, {u"Z", 1}})), 1);
    CRegiList dlg(nullptr, u"", 0);
    dlg.Show();
    Pump(200ms);
    struct Drag {
        long source, target;
        std::vector<std::string> after;
    };
    // Each drag starts from the order the one before left. In the first, X:2 at index 2 goes in
    // front of Y; a move that looked the row up by its address would have taken X:1 instead. In
    // the second, X:2 at index 1 goes in front of X:1, which has the same address.
    const Drag drags[] = {
        {2, 1, {"X:1", "X:2", "Y:1", "Z:1"}},  // the second X onto Y
        {1, 0, {"X:2", "X:1", "Y:1", "Z:1"}},  // onto the other row of its address
    };
    for (const Drag& d : drags) {
        const wxPoint onTarget = PointOnRow(dlg, d.target);
        ASSERT_GE(onTarget.y, 0);
        dlg.BeginDrag(static_cast<int>(d.source));
        dlg.DragTo(onTarget);
        dlg.Drop(onTarget);
        EXPECT_EQ(Shown(dlg), d.after) << d.source << " onto " << d.target;
    }
    dlg.OnOK();
    std::vector<AddressListEntry> saved;
    ASSERT_EQ(LoadAddressList(saved), 1);
    ASSERT_EQ(saved.size(), 4u);
    // The ports are what tells the two X rows apart, so they show that the saved order is the one
    // on screen.
    EXPECT_EQ(saved[0].nPort, 2);
    EXPECT_EQ(saved[1].nPort, 1);
    dlg.Hide();
}

TEST_F(GuiLan, AddressListDialogOkWithoutChangeWritesNoFile) {
    ASSERT_EQ(SaveAddressList(Entries({{u"10.0.0.1", 62500}})), 1);
    // The inode number is kept to compare later: a new file put in the place of the old one would
    // have another number.
    struct stat before {};
    ASSERT_EQ(::stat((dir / "AddrList.dat").c_str(), &before), 0);
    int refreshes = 0;
    CRegiList dlg(nullptr, u"", 0);
    dlg.SetRefreshAddressLists([&] { ++refreshes; });
    EXPECT_EQ(dlg.GetList()->GetSelectedItemCount(), 0);
    dlg.GetOptionBox()->SetValue(true);
    dlg.OnOK();
    // No row was changed, so there is nothing for the caller to refresh. The password option is
    // stored all the same, as it does not depend on the list.
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(Profile("/Settings/PasswdOpt", -1), 1);
    struct stat after {};
    ASSERT_EQ(::stat((dir / "AddrList.dat").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// Sends the button's event straight to its handler, without a mouse. The handler has run to its
// end when this returns, so results can be checked at once.
void ClickButton(wxWindow* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

TEST_F(GuiLan, AddressListDialogOpensReadyToChangeTheCallersEntry) {
    ASSERT_EQ(SaveAddressList(Entries({{u"10.0.0.1", 62500}, {u"10.0.0.2", 62500}})), 1);
    CRegiList dlg(nullptr, u"10.0.0.2", 62500);
    dlg.Show();
    Pump(100ms);
    EXPECT_EQ(dlg.GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    ASSERT_TRUE(dlg.GetChangeButton()->IsEnabled());
    EXPECT_TRUE(dlg.GetDeleteButton()->IsEnabled());
    // 変更 opens the address dialog on that entry.
    std::string seen;
    dlg.SetAddDialogRunner([&](CRegiListAdd& add) {
        seen = U8(add.GetTitle()) + " " + U8(add.GetAddressEdit()->GetValue()) + ":" + U8(add.GetPortEdit()->GetValue());
        add.GetPortEdit()->ChangeValue("62510");
        return add.OnOK() ? wxID_OK : wxID_CANCEL;
    });
    ClickButton(dlg.GetChangeButton());
    EXPECT_EQ(seen, "変更 10.0.0.2:62500");
    // The changed entry keeps its place in the list; it is not removed and added at the end.
    EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"10.0.0.1:62500", "10.0.0.2:62510"}));
}

TEST_F(GuiLan, AddressListDialogThatCannotSaveSaysSoAndStaysOpen) {
    ASSERT_EQ(SaveAddressList(Entries({{u"10.0.0.1", 62500}})), 1);
    int refreshes = 0;
    CRegiList dlg(nullptr, u"", 0);
    dlg.SetRefreshAddressLists([&] { ++refreshes; });
    dlg.SetAddDialogRunner([](CRegiListAdd& add) {
        add.GetAddressEdit()->ChangeValue("10.0.0.9");
        return add.OnOK() ? wxID_OK : wxID_CANCEL;
    });
    dlg.OnAdd();
    dlg.GetOptionBox()->SetValue(true);
    const std::vector<std::string> edited = {"10.0.0.1:62500", "10.0.0.9:62500"};
    ASSERT_EQ(Shown(dlg), edited);
    // The list's folder is gone: nothing can be written there.
    const std::filesystem::path away = dir.string() + ".away";
    // The folder is renamed and not deleted, so that it can be put back with its contents for the
    // second half of the test.
    std::filesystem::rename(dir, away);

    // OK, pressed in the running dialog, and what it shows afterwards. A dialog
    // that closes wrongly may leave a box nobody answers: the wait has a limit.
    auto pressOk = [&](bool& open, std::vector<std::string>& rows) {
        qubotest::ModalLimit limit(5s);
        // The call is queued now and runs once ShowModal has started its event loop. The
        // references it captures stay valid because ShowModal returns only after the dialog has
        // ended.
        dlg.CallAfter([&] {
            ClickButton(dlg.FindWindow(wxID_OK));
            open = dlg.IsModal() && dlg.IsShown();
            rows = Shown(dlg);
            // Only a dialog that stayed open is ended here. The return value of ShowModal thus
            // tells the cases apart: wxID_CANCEL means that OK left it open, wxID_OK that it
            // closed by itself.
            if (dlg.IsModal()) dlg.EndModal(wxID_CANCEL);
        });
        return dlg.ShowModal();
    };
    bool open = false;
    std::vector<std::string> rows;
    EXPECT_EQ(pressOk(open, rows), wxID_CANCEL);
    EXPECT_TRUE(open);
    EXPECT_EQ(rows, edited);
    EXPECT_EQ(boxes, std::vector<std::string>{"アドレスリストを保存できません。"});
    EXPECT_EQ(refreshes, 0);
    // The option is not stored either when the list cannot be saved: the key is still missing, so
    // the default of -1 comes back.
    EXPECT_EQ(Profile("/Settings/PasswdOpt", -1), -1);

    // Once the file can be written, the same OK saves and closes.
    std::filesystem::rename(away, dir);
    EXPECT_EQ(pressOk(open, rows), wxID_OK);
    EXPECT_FALSE(open);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(Profile("/Settings/PasswdOpt", -1), 1);
    std::vector<AddressListEntry> saved;
    ASSERT_EQ(LoadAddressList(saved), 1);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].GetAddress(), u"10.0.0.9");
}

// A file an older version wrote unscrambled: OK after a change keeps it
// beside the list, says where in one box, and saves what the dialog shows.
TEST_F(GuiLan, AddressListDialogOkKeepsAFileWrittenUnscrambledAndSaves) {
    // The plain encoded records, one after another, with no scrambling on top. They are kept to
    // compare with the file that the dialog sets aside.
    std::string raw;
    for (const AddressListEntry& e : Entries({{u"a", 1}, {u"b", 1}})) {
        const AddressRecordBytes r = EncodeAddressEntry(e);
        raw.append(reinterpret_cast<const char*>(r.data()), r.size());
    }
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the dialog reads it.
    std::ofstream(dir / "AddrList.dat", std::ios::binary) << raw;
    int refreshes = 0;
    CRegiList dlg(nullptr, u"b", 1);
    dlg.SetRefreshAddressLists([&] { ++refreshes; });
    dlg.Show();
    Pump(100ms);
    dlg.OnDelete();
    ASSERT_EQ(Shown(dlg), std::vector<std::string>{"a:1"});
    dlg.OnOK();
    const std::filesystem::path kept = dir / "AddrList.dat.unscrambled";
    EXPECT_EQ(boxes, std::vector<std::string>{"アドレスリストのファイルを正しい形式で読み取れなかったため、元のファイルを"
                                              "次の名前で残してから、アドレスリストを保存し直しました。\n\n" +
                                              kept.string()});
    EXPECT_EQ(refreshes, 1);
    // Read in binary mode and compared whole: the kept file must match the old one byte for byte,
    // including the entry just deleted in the dialog.
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), raw);
    const std::vector<AddressListEntry> saved = lantest::LoadScrambledList();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].GetAddress(), u"a");

    // The list is a proper one now: the next change is saved without a word.
    CRegiList again(nullptr, u"a", 1);
    again.SetRefreshAddressLists([&] { ++refreshes; });
    again.Show();
    Pump(100ms);
    again.OnDelete();
    again.OnOK();
    // Still the one box from the first save, as boxes is not cleared in between.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(refreshes, 2);
    // Deleting the last entry and pressing OK leaves no list file at all, not an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "AddrList.dat"));
}

TEST_F(GuiLan, AddressListDialogDeletesSelectedRows) {
    ASSERT_EQ(SaveAddressList(Entries({{u"a", 1}, {u"b", 1}, {u"c", 1}})), 1);
    CRegiList dlg(nullptr, u"b", 1);
    dlg.Show();
    Pump(100ms);
    // Row 1 is already selected by the constructor, so this makes two selected rows. The pump
    // after it lets the dialog update its buttons.
    dlg.GetList()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump(50ms);
    EXPECT_FALSE(dlg.GetChangeButton()->IsEnabled());  // two rows
    EXPECT_TRUE(dlg.GetDeleteButton()->IsEnabled());
    dlg.OnDelete();
    EXPECT_EQ(Shown(dlg), std::vector<std::string>{"a:1"});
    // The deleted rows took the selection with them, so there is nothing left to delete.
    EXPECT_FALSE(dlg.GetDeleteButton()->IsEnabled());
}

// Devices on a veth pair inside this process's own namespace.
class GuiLanSearch : public GuiLan {
protected:
    devsim::UdpResponder responder;
    void SetUp() override {
        // Must run first, as the log file below goes into the folder it makes.
        GuiLan::SetUp();
        ASSERT_TRUE(qubotest::InPrivateNetwork());
        // The interfaces stay for the life of the process, and adding them a second time would
        // fail because the names are taken. The flag is set only after every step has worked.
        static bool linked = false;
        if (!linked) {
            ASSERT_TRUE(RunIp({"link", "add", "q0", "type", "veth", "peer", "name", "q1"}));
            ASSERT_TRUE(RunIp({"addr", "add", "10.77.0.1/24", "dev", "q0"}));
            for (const char* a : {"10.77.0.2/24", "10.77.0.10/24", "10.77.0.11/24"})
                ASSERT_TRUE(RunIp({"addr", "add", a, "dev", "q1"}));
            ASSERT_TRUE(RunIp({"link", "set", "q0", "up"}));
            ASSERT_TRUE(RunIp({"link", "set", "q1", "up"}));
            linked = true;
        }
        const std::string log = (dir / "search.log").string();
        NvUdpSearch_LogSettings(log.c_str());
        responder.AddDevice(Device(0x00700010, "10.77.0.10", "Lab", "first floor"));
        // The different serial is what keeps this device out of the list while the dialog's filter
        // is ticked. Its port also differs from the other device's, which shows as 62501, so that
        // sorting by port has something to sort.
        devsim::UdpDevice b = Device(0x0A2C0011, "10.77.0.11", "Other", "");  // not of the family
        b.port = 8080;
        responder.AddDevice(b);
        std::string error;
        ASSERT_TRUE(responder.Start(&error)) << error;
    }
    // A device answering on the far side of the veth pair.
    static devsim::UdpDevice Device(uint32_t serial, const char* ip, const char* name, const char* description) {
        devsim::UdpDevice d;
        d.serial = serial;
        d.ip = ip;
        d.name = name;
        d.description = description;
        d.interfaceName = "q1";
        return d;
    }
    void TearDown() override {
        // The reverse order of SetUp: the devices stop and the log is turned off before the base
        // class removes the folder that holds the log file.
        responder.Stop();
        NvUdpSearch_LogSettings(nullptr);
        GuiLan::TearDown();
    }
};

// Reads one column from top to bottom. The number is the column's present position, so after a
// heading has been dragged it may mean another field.
std::vector<std::string> Column(wxListCtrl* list, int column) {
    std::vector<std::string> v;
    for (long i = 0; i < list->GetItemCount(); ++i) v.push_back(U8(list->GetItemText(i, column)));
    return v;
}

TEST_F(GuiLanSearch, SearchFilterSortAndBrowser) {
    // Made with new because Destroy ends it; a top-level window is then deleted later, from the
    // event loop, which is why a pump follows each Destroy. Nothing is in the profile yet, so the
    // ticked box is the default.
    auto* dlg = new COpeSearch;
    EXPECT_TRUE(dlg->GetSearchDspBox()->GetValue());
    EXPECT_EQ(dlg->GetList()->GetColumnCount(), 5);
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(dlg->GetList()->GetColumn(4, heading));
    EXPECT_EQ(U8(heading.GetText()), "機器の説明");
    dlg->Show();
    dlg->OnSearch();
    EXPECT_EQ(Column(dlg->GetList(), 1), std::vector<std::string>{"Lab"});
    // The serial 0x00700010 is shown in hexadecimal without its leading zeros.
    EXPECT_EQ(Column(dlg->GetList(), 0), std::vector<std::string>{"700010"});
    EXPECT_EQ(Column(dlg->GetList(), 2), std::vector<std::string>{"10.77.0.10"});
    EXPECT_EQ(Column(dlg->GetList(), 4), std::vector<std::string>{"first floor"});

    // Unchecked: every reply, no new search; stored in the profile.
    const std::size_t requests = responder.Requests().size();
    dlg->GetSearchDspBox()->SetValue(false);
    dlg->OnSearchDspClicked();
    EXPECT_EQ(Profile("/Settings/SearchDsp", -1), 0);
    EXPECT_EQ(dlg->GetList()->GetItemCount(), 2);
    EXPECT_EQ(responder.Requests().size(), requests);

    // The first header click sorts descending.
    dlg->OnColumnClick(3);
    // Ports are ordered as text, not as numbers: "8080" comes after "62501" because 8 is greater
    // than 6, so descending order puts it first.
    EXPECT_EQ(Column(dlg->GetList(), 3), (std::vector<std::string>{"8080", "62501"}));
    dlg->OnColumnClick(3);
    EXPECT_EQ(Column(dlg->GetList(), 3), (std::vector<std::string>{"62501", "8080"}));

    std::vector<std::string> urls;
    bool browserStarts = true;
    SetBrowserLauncher([&](const wxString& url) {
        urls.push_back(U8(url));
        return browserStarts;
    });
    dlg->OnOpenBrowser();  // nothing selected
    EXPECT_TRUE(urls.empty());
    // After the second click the order is ascending and row 1 is the device with port 8080. The
    // URL still holds the address alone, without that port.
    dlg->GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dlg->OnOpenBrowser();
    EXPECT_EQ(urls, std::vector<std::string>{"http://10.77.0.11"});
    EXPECT_TRUE(boxes.empty());
    // No browser can be started: the dialog says so.
    browserStarts = false;
    dlg->OnOpenBrowser();
    EXPECT_EQ(urls.size(), 2u);
    EXPECT_EQ(boxes, std::vector<std::string>{"ブラウザが開けません(31)"});
    boxes.clear();

    Pump(200ms);
    ASSERT_TRUE(SaveScreen(dlg, "gui_lan_search.png"));

    // The close button only hides the dialog; the results stay.
    wxCommandEvent close(wxEVT_BUTTON, wxID_OK);
    dlg->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(dlg->Logic().m_results.size(), 2u);
    dlg->Destroy();
    Pump(50ms);
}

// The mouse and keys of a user: a right click on a result row opens the
// menu with ブラウザ表示, and choosing it opens that row's web page. A right
// click below the rows opens nothing.
TEST_F(GuiLanSearch, RightClickOnARowOffersTheBrowser) {
    // Stored before the dialog is built, so that it opens unfiltered and lists both devices.
    wxConfigBase::Get()->Write("/Settings/SearchDsp", 0L);
    auto* dlg = new COpeSearch;
    dlg->Move(10, 10);
    dlg->Show();
    dlg->OnSearch();
    wxListCtrl* list = dlg->GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    dlg->Raise();
    Pump(200ms);

    std::vector<std::string> urls;
    SetBrowserLauncher([&](const wxString& url) {
        urls.push_back(U8(url));
        return true;
    });
    std::vector<std::vector<std::string>> menus;
    // Notes the item texts of each menu that opens. Skip passes the event on, so that other
    // handlers still get it.
    dlg->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        e.Skip();
        std::vector<std::string> items;
        if (const wxMenu* menu = e.GetMenu())
            for (const wxMenuItem* item : menu->GetMenuItems()) items.push_back(U8(item->GetItemLabelText()));
        menus.push_back(items);
    });
    // The menu holds the pointer and keyboard while it is open: the keys that
    // choose its item come from a timer, which runs inside the menu's loop.
    wxUIActionSimulator sim;
    int ticksOpen = 0;
    wxTimer keys;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Nothing is typed before a menu has opened or after an item has been chosen, so the keys
        // cannot reach the dialog itself.
        if (menus.empty() || !urls.empty()) return;
        ++ticksOpen;
        if (ticksOpen == 1) {
            sim.Char(WXK_DOWN);
            sim.Char(WXK_RETURN);
        } else if (ticksOpen % 10 == 0) {
            // Still open: closed, so that the test fails rather than waits.
            sim.Char(WXK_ESCAPE);
        }
    });
    keys.Start(100);
    auto rightClick = [&](const wxPoint& at) {
        sim.MouseMove(list->ClientToScreen(at));
        // Gives the list time to take in the pointer's new place before the button is pressed.
        Pump(100ms);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
    };

    // The second row: 10.77.0.11.
    const long row = list->FindItem(-1, "A2C0011");
    // The row is looked up by its serial, since the order of the rows depends on which device
    // answered first.
    ASSERT_GE(row, 0);
    wxRect rc;
    ASSERT_TRUE(list->GetItemRect(row, rc));
    rightClick(wxPoint(rc.x + 20, rc.y + rc.height / 2));
    EXPECT_TRUE(qubotest::PumpUntil([&] { return !urls.empty(); }, 5s));
    keys.Stop();
    EXPECT_EQ(menus, std::vector<std::vector<std::string>>{{"ブラウザ表示"}});
    EXPECT_EQ(urls, std::vector<std::string>{"http://10.77.0.11"});
    EXPECT_TRUE(boxes.empty());

    // Below the rows: no menu.
    menus.clear();
    list->GetItemRect(list->GetItemCount() - 1, rc);
    rightClick(wxPoint(rc.x + 20, rc.GetBottom() + 40));
    // That no menu opens can only be shown by waiting long enough for one to appear.
    Pump(500ms);
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(urls.size(), 1u);
    dlg->Destroy();
    Pump(50ms);
}

// At the program's font the columns keep their shares of the list and hold
// their headings and a whole value; a heading dragged onto another moves its
// column, texts and all, and a click on a heading still sorts by it.
TEST_F(GuiLanSearch, ColumnsFitTheirTextsAndMoveByDraggingTheirHeadings) {
    // A device whose serial has eight digits.
    responder.Stop();
    devsim::UdpResponder wide;
    wide.AddDevice(Device(0x5074001F, "10.77.0.10", "Wide", "eight digits"));
    wide.AddDevice(Device(0x00700012, "10.77.0.11", "Narrow", "eight digits"));
    std::string error;
    ASSERT_TRUE(wide.Start(&error)) << error;

    // Set before the dialog is built, so that its widths are worked out with this font, and reset
    // once they have been measured.
    g_fontApp = MakeAppFont();
    auto* dlg = new COpeSearch;
    dlg->Move(10, 10);
    dlg->Show();
    dlg->OnSearch();
    CColumnOrderList* list = dlg->GetList();
    ASSERT_EQ(list->GetItemCount(), 2);
    // Each row's serial and address, as the list shows them.
    auto pairs = [&](int serialPos, int addressPos) {
        std::vector<std::string> v;
        for (long i = 0; i < list->GetItemCount(); ++i)
            v.push_back(U8(list->GetItemText(i, serialPos)) + "@" + U8(list->GetItemText(i, addressPos)));
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<std::string> rows = {"5074001F@10.77.0.10", "700012@10.77.0.11"};
    ASSERT_EQ(pairs(0, 2), rows);
    // The shares add up to 0.96, so the columns do not fill the list. Fractions of a pixel are cut
    // off: in a list 650 wide the third column would be 97, from 97.5.
    const double shares[] = {0.11, 0.25, 0.15, 0.10, 0.35};
    const int client = list->GetClientSize().x;
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        const int width = list->GetColumnWidth(c);
        EXPECT_EQ(width, static_cast<int>(shares[c] * client));
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        ASSERT_TRUE(list->GetColumn(c, heading));
        // The generic list draws a heading 12 and a cell 10 pixels wider than its text.
        EXPECT_GE(width, list->GetTextExtent(heading.GetText()).x + 12) << U8(heading.GetText());
        // The name and description columns hold free text of any length and may cut it. The
        // serial, address and port must be readable in full.
        if (c != 1 && c != 4) {
            for (const std::string& value : Column(list, c)) EXPECT_GE(width, list->GetTextExtent(value).x + 10) << value;
        }
    }
    // The longest values these two columns can be asked to show, which the devices of this test do
    // not reach.
    EXPECT_GE(list->GetColumnWidth(3), list->GetTextExtent("65535").x + 10);
    EXPECT_GE(list->GetColumnWidth(2), list->GetTextExtent("255.255.255.255").x + 10);
    g_fontApp = wxFont();

    // The address heading dragged onto the serial's.
    dlg->Raise();
    Pump(200ms);
    wxWindow* header = qubotest::ListHeader(list);
    ASSERT_NE(header, nullptr);
    // The centre of a heading, found by adding the widths of the columns to its left and half its
    // own. With widths 66, 150 and 90, middle(2) is at 66 + 150 + 45 = 261. The widths are read at
    // each call, so it also holds after a move.
    auto middle = [&](int pos) {
        int x = 0;
        for (int p = 0; p < pos; ++p) x += list->GetColumnWidth(p);
        return wxPoint(x + list->GetColumnWidth(pos) / 2, header->GetSize().y / 2);
    };
    const int addressWidth = list->GetColumnWidth(2);
    qubotest::DragMouse(header, middle(2), middle(0));
    // Each place holds the original number of the column now standing there: the address, 2, is
    // first and the serial and name have moved one to the right.
    EXPECT_EQ(list->Order(), (std::vector<int>{2, 0, 1, 3, 4}));
    wxListItem first;
    first.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(list->GetColumn(0, first));
    EXPECT_EQ(U8(first.GetText()), "IPアドレス/ドメイン");
    EXPECT_EQ(list->GetColumnWidth(0), addressWidth);
    EXPECT_EQ(pairs(1, 0), rows);

    // A click on the serial heading, now second, sorts by the serial: descending first.
    qubotest::DragMouse(header, middle(1), middle(1));
    // Unlike ports, serials are ordered by value: 0x5074001F is greater than 0x00700012, although
    // as text "700012" would come first in descending order.
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"5074001F", "700012"}));
    qubotest::DragMouse(header, middle(1), middle(1));
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"700012", "5074001F"}));
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"10.77.0.11", "10.77.0.10"}));
    EXPECT_EQ(list->Order(), (std::vector<int>{2, 0, 1, 3, 4}));

    // The web page is the row's address wherever its column stands.
    std::vector<std::string> urls;
    SetBrowserLauncher([&](const wxString& url) {
        urls.push_back(U8(url));
        return true;
    });
    // In the ascending order left by the second click, row 1 is serial 5074001F, whose address is
    // 10.77.0.10.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dlg->OnOpenBrowser();
    EXPECT_EQ(urls, std::vector<std::string>{"http://10.77.0.10"});
    dlg->Destroy();
    Pump(50ms);
    wide.Stop();
}

TEST_F(GuiLanSearch, NothingFoundShowsTheNoResultRow) {
    // No device answers any more. With the filter off as well, an empty result cannot come from
    // replies being filtered out.
    responder.Stop();
    wxConfigBase::Get()->Write("/Settings/SearchDsp", 0L);
    auto* dlg = new COpeSearch;
    EXPECT_FALSE(dlg->GetSearchDspBox()->GetValue());
    dlg->OnSearch();
    // The notice is a row of its own in the first column, so the list has one item even though
    // nothing was found.
    EXPECT_EQ(Column(dlg->GetList(), 0), std::vector<std::string>{"検索なし"});
    dlg->Destroy();
    Pump(50ms);
}

}  // namespace
