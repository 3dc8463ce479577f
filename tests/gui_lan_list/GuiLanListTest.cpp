// The LAN device lists in the page tree, in real windows: the address list
// loaded, the searches at creation, a read of a simulated device on loopback
// TCP from the list, and the four lists in step. Runs in a private network
// namespace that the program makes for itself.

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
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "app/LanListViewLink.h"
#include "core/lan/LanListModel.h"
#include "pages/SheetSettings.h"
#include "pages/ViewPageSite.h"
#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "core/store/AddressList.h"
#include "core/store/SettingsExport.h"
#include "tests/comm/CommTestRig.h"
#include "tests/pages/TestPages.h"
#include "ui/Browser.h"
#include "ui/DlgAddrList.h"
#include "ui/MenuCommandId.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBox.h"
#include "ui/WxText.h"
#include "core/view/ViewLogic.h"

#include "tests/lan/LanTestUtil.h"
#include "tests/support/GuiTestSupport.h"

using namespace std::chrono_literals;

namespace {

using pagetest::TestPage;

using qubotest::Pump;

using qubotest::PumpUntil;

constexpr int kLeastFrameHeight = 750;

std::string U8(const wxString& s) { return s.ToStdString(wxConvUTF8); }
std::string U8(const std::u16string& s) { return qubo::cp932::ToUtf8(s); }

class TreeHost : public IViewHost {
public:
    CSheetSettings* tree = nullptr;
    std::vector<std::u16string> messages;
    std::vector<std::u16string> statusTexts;
    int refreshes = 0;
    void ShowMessage(std::u16string_view text, MessageIcon) override { messages.emplace_back(text); }
    bool AskYesNo(std::u16string_view) override { return true; }
    void ShowProgress(std::u16string_view) override {}
    void HideProgress() override {}
    void SetStatusText(std::u16string_view text) override {
        if (statusTexts.empty() || statusTexts.back() != text) statusTexts.emplace_back(text);
    }
    void EnablePages(bool enable, bool both) override { tree->EnablePages(enable, both); }
    void EnableBasicSheet(int transport, bool enable) override { tree->EnableBasicSheet(transport, enable); }
    void LockSettingsSheets(int transport, bool lock) override { tree->LockSheets(transport, lock); }
    void StartTimer(int, int) override {}
    void ShowWaitBox(std::u16string_view) override {}
    bool IsWaitBoxVisible() override { return false; }
    void DestroyWaitBox() override {}
    void RefreshAddressLists() override {
        ++refreshes;
        if (CFuncSheet* fs = tree->Tab(kTransportLan)->FuncSheet()) {
            std::vector<CLanListModel*> lists;
            for (int f = 0; f < FUNC_COUNT; ++f) lists.push_back(&static_cast<CBaseNetBase*>(fs->Page(f))->Model());
            ReloadLanLists(lists);
        }
    }
    void SetSearchPending() override {}
    ICommPages& Pages(int transport) override { return tree->Pages(transport); }
    void KillTimer(int) override {}
    bool IsViewVisible() override { return true; }
    void ShowLanTab() override { tree->ShowTab(kTransportLan); }
    void PostClose() override {}
};

class GuiLanList : public testing::Test {
protected:
    commtest::TempFolder home{"HOME"};
    commtest::TempFolder ports{"QUBO_USB_PORTS_DIR"};
    wxFrame* frame = nullptr;
    CQuboDocData doc;
    TreeHost host;
    CQuboViewLogic view{host, doc};
    std::unique_ptr<CViewPageSite> site;
    std::unique_ptr<CLanListViewLink> link;
    CSheetSettings* tree = nullptr;
    wxPanel* viewWnd = nullptr;
    std::string boxTextAtStart;
    std::vector<std::string> boxes;
    std::vector<std::string> urls;
    bool browserStarts = true;
    std::unique_ptr<commtest::SimDevice> dev;
    // What "アドレスリストの管理..." of a list's menu runs.
    std::function<void()> manage;

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
        std::filesystem::create_directories(GetSettingsTextPath().parent_path());
        delete wxConfigBase::Set(new wxFileConfig("Qubo_ZodozozUvo", "", (home.Path() / "profile.ini").string(), "",
                                                  wxCONFIG_USE_LOCAL_FILE));
        SetMessageBoxHook([this](const wxString& text, const wxString&, long) {
            boxes.push_back(U8(text));
            return wxOK;
        });
        SetBrowserLauncher([this](const wxString& url) {
            urls.push_back(U8(url));
            return browserStarts;
        });
        SetAddressListFile(home.Path() / "AddrList.dat");
        g_pDocData = &doc;
        g_bCommIdle = 1;
        g_strLanStatus.clear();
        dev = std::make_unique<commtest::SimDevice>(devsim::Model::B2, true, ports.Path());
        ASSERT_TRUE(dev->Start());
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        Pump(50ms);
        SetMessageBoxHook({});
        SetBrowserLauncher({});
        delete wxConfigBase::Set(nullptr);
        SetAddressListFile({});
        g_pDocData = nullptr;
        g_strLanStatus.clear();
    }
    void WriteList(const std::vector<AddressListEntry>& list) { ASSERT_EQ(SaveAddressList(list), 1); }
    static AddressListEntry Entry(std::u16string address, int32_t port, uint32_t serial = 0, std::u16string name = {},
                                  char16_t model = 0, std::u16string pw = {}, int32_t web = 0) {
        AddressListEntry e;
        e.SetAddress(address);
        e.nPort = port;
        e.dwSerial = serial;
        e.SetName(name);
        e.wModel = model;
        e.SetPasswd(pw);
        e.nHttpPort = web;
        return e;
    }
    // The tree in its view, its LAN side shown (before the frame is on
    // screen, as at a start on the LAN tab, when lanFirst); the two searches
    // of its creation start.
    void Build(bool lanFirst = false) {
        Make(lanFirst);
        frame->Show();
        frame->Layout();
        Pump();
        tree->ShowTab(kTransportLan);
        // What the box says as the LAN side is made (a loaded machine may end
        // both searches within the pumping below).
        if (CDspMessage* box = Net(FUNC_BASE)->SearchBox()) boxTextAtStart = U8(box->GetMessage());
        for (int f = 0; f < FUNC_COUNT; ++f) Net(f)->SetLanListView(link.get());
        frame->SendSizeEvent();
        Pump();
        // The least height as the program's frame takes it: the one at which
        // the pages show whole, when that is more.
        const int least = std::max(kLeastFrameHeight, frame->ClientToWindowSize(frame->GetSizer()->GetMinSize()).y);
        frame->SetSizeHints(wxSize(-1, least));
        if (frame->GetSize().y < least) frame->SetSize(wxSize(frame->GetSize().x, least));
        Pump();
    }
    // The frame, not yet shown, with the view and the tree.
    void Make(bool lanFirst) {
        frame = new wxFrame(nullptr, wxID_ANY, "lan list", wxPoint(0, 0), wxSize(1000, 760));
        // A least height, as the program's main frame has.
        frame->SetSizeHints(wxSize(-1, kLeastFrameHeight));
        auto* bar = new wxMenuBar;
        bar->Append(new wxMenu, "File");
        frame->SetMenuBar(bar);
        // A strip beside the view, so that the view's centre is not the frame's.
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(lanFirst ? 160 : 0, -1)), 0, wxEXPAND);
        viewWnd = new wxPanel(frame);
        row->Add(viewWnd, 1, wxEXPAND);
        frame->SetSizer(row);
        site = std::make_unique<CViewPageSite>(view, frame);
        tree = new CSheetSettings(viewWnd, *site, doc, [](int, int code) -> std::unique_ptr<CSettingsPageModel> {
            return std::make_unique<TestPage>(pagetest::RealTraits(code));
        });
        auto* inView = new wxBoxSizer(wxVERTICAL);
        inView->Add(tree, 1, wxEXPAND);
        viewWnd->SetSizer(inView);
        site->SetTree(tree);
        host.tree = tree;
        link = std::make_unique<CLanListViewLink>(view, host, &tree->Pages(kTransportLan), [this] {
            if (manage) manage();
        });
        if (lanFirst) tree->ShowTab(kTransportLan);
    }
    CBaseNetBase* Net(int func) {
        return static_cast<CBaseNetBase*>(tree->Tab(kTransportLan)->FuncSheet()->Page(func));
    }
    bool SearchesOver() { return g_bSearching.load() == 0 && Net(FUNC_BASE)->SearchBox() == nullptr; }
};

TEST_F(GuiLanList, ListsShowTheFileAndTheSearchesRunTwice) {
    WriteList({Entry(u"127.0.0.1", dev->Port()), Entry(u"lab.example", 62500, 0x00760002, u"倉庫", u';')});
    Build();
    // The progress box of the initial searches is up until the second has ended.
    EXPECT_EQ(boxTextAtStart, "ネットワーク検索中");
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    EXPECT_EQ(Net(FUNC_BASE)->Model().m_nSearchCount, 3);
    // The status bar said so while searching, and is empty again.
    ASSERT_FALSE(host.statusTexts.empty());
    EXPECT_NE(std::find(host.statusTexts.begin(), host.statusTexts.end(), u"ネットワーク検索中"), host.statusTexts.end());
    EXPECT_EQ(host.statusTexts.back(), u"");

    const char* headings[] = {"", "シリアル番号", "機器名", "機種", "IPアドレス/ドメイン", "ポート番号"};
    for (int f = 0; f < FUNC_COUNT; ++f) {
        CLanListCtrl* list = Net(f)->List();
        ASSERT_EQ(list->GetColumnCount(), 6);
        for (int c = 0; c < 6; ++c) {
            wxListItem col;
            col.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, col);
            EXPECT_EQ(U8(col.GetText()), headings[c]);
        }
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(U8(list->GetItemText(0, 1)), "--------");
        EXPECT_EQ(U8(list->GetItemText(0, 2)), "設定値を取得してください");
        EXPECT_EQ(U8(list->GetItemText(1, 1)), "00760002");
        EXPECT_EQ(U8(list->GetItemText(1, 3)), "Qubo-B2");
        EXPECT_EQ(U8(list->GetItemText(1, 5)), "62500");
        EXPECT_GT(list->GetColumnWidth(2), list->GetColumnWidth(1));
    }
}

TEST_F(GuiLanList, ReadingFromTheListMarksTheDeviceInAllFourLists) {
    WriteList({Entry(u"10.1.2.3", 62500), Entry(u"127.0.0.1", dev->Port(), 0, {}, 0, u"qubo")});
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    CBaseNetBase* basic = Net(FUNC_BASE);
    basic->List()->SelectRow(1);
    basic->OnNetListGetSettings();
    Pump();
    EXPECT_TRUE(host.messages.empty());
    const std::string serial = U8(FormatSerialColumn(dev->Serial()));
    const std::string status = " 127.0.0.1 (" + serial + ")";
    EXPECT_EQ(U8(g_strLanStatus), status);
    EXPECT_EQ(U8(basic->StatusLine()->GetLabel()), status);
    for (int f = 0; f < FUNC_COUNT; ++f) {
        CLanListCtrl* list = Net(f)->List();
        EXPECT_EQ(U8(list->GetItemText(1, 1)), serial) << f;
        EXPECT_EQ(U8(list->GetItemText(1, 2)), *dev->Dev().Get("UINF.NAME")) << f;
        EXPECT_EQ(U8(list->GetItemText(1, 3)), "Qubo-B2") << f;
        wxListItem item;
        item.SetId(1);
        item.SetMask(wxLIST_MASK_IMAGE);
        ASSERT_TRUE(list->GetItem(item));
        EXPECT_EQ(item.GetImage(), 0) << f;
        item.SetId(0);
        ASSERT_TRUE(list->GetItem(item));
        EXPECT_EQ(item.GetImage(), 1) << f;
    }
    // Another function page shows the status when it comes up.
    tree->Tab(kTransportLan)->FuncSheet()->SetSelection(FUNC_TIME);
    Pump();
    EXPECT_EQ(U8(Net(FUNC_TIME)->StatusLine()->GetLabel()), status);
    tree->Tab(kTransportLan)->FuncSheet()->SetSelection(FUNC_BASE);
    Pump();
    basic->List()->SelectRow(1);
    ASSERT_TRUE(qubotest::SaveWindowPng(frame, QUBO_SHOT_DIR "/gui_lan_list.png"));
}

// A list an older version wrote unscrambled: a read from it keeps the old
// file beside the list and says where in one box (never "not updated"), and
// the list learns the device; a second read says nothing more.
TEST_F(GuiLanList, ReadingFromAListWrittenUnscrambledKeepsItAndLearnsTheDevice) {
    std::string raw;
    for (const AddressListEntry& e : {Entry(u"10.1.2.3", 62500), Entry(u"127.0.0.1", dev->Port(), 0, {}, 0, u"qubo")}) {
        const AddressRecordBytes r = EncodeAddressEntry(e);
        raw.append(reinterpret_cast<const char*>(r.data()), r.size());
    }
    ASSERT_TRUE(qubo::platform::WriteFileAtomic(home.Path() / "AddrList.dat", raw));
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    ASSERT_EQ(Net(FUNC_BASE)->List()->GetItemCount(), 2);
    const std::string serial = U8(FormatSerialColumn(dev->Serial()));
    for (int read = 0; read < 2; ++read) {
        CBaseNetBase* basic = Net(FUNC_BASE);
        basic->List()->SelectRow(1);
        basic->OnNetListGetSettings();
        Pump();
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(U8(basic->StatusLine()->GetLabel()), " 127.0.0.1 (" + serial + ")");
    }
    const std::filesystem::path kept = home.Path() / "AddrList.dat.unscrambled";
    EXPECT_EQ(boxes, std::vector<std::string>{"アドレスリストのファイルを正しい形式で読み取れなかったため、元のファイルを"
                                              "次の名前で残してから、アドレスリストを保存し直しました。\n\n" +
                                              kept.string()});
    std::string keptBytes;
    ASSERT_TRUE(qubo::platform::ReadWholeFile(kept, keptBytes));
    EXPECT_EQ(keptBytes, raw);
    const std::vector<AddressListEntry> list = lantest::LoadScrambledList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].GetAddress(), u"10.1.2.3");
    EXPECT_EQ(list[1].dwSerial, dev->Serial());
    for (int f = 0; f < FUNC_COUNT; ++f) {
        EXPECT_EQ(U8(Net(f)->List()->GetItemText(1, 1)), serial) << f;
        EXPECT_EQ(U8(Net(f)->List()->GetItemText(1, 3)), "Qubo-B2") << f;
    }
}

TEST_F(GuiLanList, ColumnsAndSelectionStayInStep) {
    WriteList({Entry(u"10.1.2.3", 62500), Entry(u"10.1.2.4", 62500, 0x00700010, u"A", u'8')});
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    // The user dragged a border of the recording page's list.
    Net(FUNC_REC)->List()->onWidthDragged(4, 150);
    for (int f = 0; f < FUNC_COUNT; ++f) EXPECT_EQ(Net(f)->List()->GetColumnWidth(4), 150) << f;
    // The name column dragged to the end; the serial column before the marker is refused.
    Net(FUNC_TIME)->List()->onColumnDragged(1, 0);
    Net(FUNC_TIME)->List()->onColumnDragged(2, 5);
    for (int f = 0; f < FUNC_COUNT; ++f) {
        CLanListCtrl* list = Net(f)->List();
        EXPECT_EQ(list->Order(), (std::vector<int>{0, 1, 3, 4, 5, 2})) << f;
        wxListItem col;
        col.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(5, col);
        EXPECT_EQ(U8(col.GetText()), "機器名");
        EXPECT_EQ(U8(list->GetItemText(1, 5)), "A");
        EXPECT_EQ(U8(list->GetItemText(1, 4)), "62500");
        EXPECT_EQ(U8(list->GetItemText(1, 1)), "00700010");
    }
    // A selection made in one list is taken by the others.
    Net(FUNC_TEST)->List()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump();
    for (int f = 0; f < FUNC_COUNT; ++f) EXPECT_EQ(Net(f)->List()->SelectedRow(), 1) << f;
}

// The selected row of each of the four lists.
std::vector<long> Selections(const std::function<CBaseNetBase*(int)>& net) {
    std::vector<long> rows;
    for (int f = 0; f < FUNC_COUNT; ++f) rows.push_back(net(f)->List()->SelectedRow());
    return rows;
}

// A first read of a row never read: the user's row stays the selected one in
// all four lists (other rows still show "--------"), so the menu's read goes
// to the same device again.
// The user's double click on a row of a list; false when the row has no place.
bool DoubleClickRow(wxListCtrl* list, long row) {
    wxRect rc;
    if (!list->GetItemRect(row, rc)) return false;
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(rc.x + 60, rc.y + rc.height / 2)));
    Pump(100ms);
    sim.MouseDblClick();
    return true;
}

TEST_F(GuiLanList, AFirstReadKeepsItsRowSelectedAndTheMenuReadGoesToThatDevice) {
    auto other = std::make_unique<commtest::SimDevice>(devsim::Model::B2, true, ports.Path());
    ASSERT_TRUE(other->Start());
    WriteList({Entry(u"127.0.0.1", dev->Port()), Entry(u"127.0.0.1", other->Port()), Entry(u"localhost", dev->Port())});
    wxConfigBase::Get()->Write("/Settings/PasswdOpt", 1L);
    int asked = 0;
    CBaseNetBase::SetPasswordHook([&](std::u16string& password) {
        ++asked;
        password = u"qubo";
        return true;
    });
    struct ClearHook {
        ~ClearHook() { CBaseNetBase::SetPasswordHook({}); }
    } clearHook;
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    frame->Raise();
    Pump(200ms);

    // The user double-clicks the first row.
    CLanListCtrl* list = Net(FUNC_BASE)->List();
    ASSERT_TRUE(DoubleClickRow(list, 0));
    ASSERT_TRUE(PumpUntil([] { return !g_strLanStatus.empty(); }, 10s));
    Pump(200ms);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(dev->Commands().empty());
    EXPECT_TRUE(other->Commands().empty());
    const std::string serial = U8(FormatSerialColumn(dev->Serial()));
    for (int f = 0; f < FUNC_COUNT; ++f) {
        EXPECT_EQ(U8(Net(f)->List()->GetItemText(0, 1)), serial) << f;
        EXPECT_EQ(U8(Net(f)->List()->GetItemText(1, 1)), "--------") << f;
    }
    EXPECT_EQ(Selections([this](int f) { return Net(f); }), (std::vector<long>{0, 0, 0, 0}));

    // "設定値の取得" of the menu reads the device selected: the same one, asking nothing.
    dev->ClearLog();
    other->ClearLog();
    Net(FUNC_BASE)->OnNetListGetSettings();
    Pump(200ms);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(dev->Commands().empty());
    EXPECT_TRUE(other->Commands().empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(U8(g_strLanStatus), " 127.0.0.1 (" + serial + ")");
    EXPECT_EQ(Selections([this](int f) { return Net(f); }), (std::vector<long>{0, 0, 0, 0}));
}

// The address-list dialog removed a row above the selected one: each list,
// filled again, selects the device that was selected, and the selection one
// list makes while it fills is not pressed on the others.
TEST_F(GuiLanList, AListFilledAgainKeepsTheSelectedDeviceInAllFour) {
    WriteList({Entry(u"10.1.2.1", 62500, 0x00700001, u"A", u'8'), Entry(u"10.1.2.2", 62500),
               Entry(u"10.1.2.3", 62500, 0x00700003, u"C", u'8')});
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    Net(FUNC_REC)->List()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump();
    ASSERT_EQ(Selections([this](int f) { return Net(f); }), (std::vector<long>{2, 2, 2, 2}));
    WriteList({Entry(u"10.1.2.2", 62500), Entry(u"10.1.2.3", 62500, 0x00700003, u"C", u'8')});
    host.RefreshAddressLists();  // what the dialog's OK has the view do
    Pump();
    EXPECT_EQ(Selections([this](int f) { return Net(f); }), (std::vector<long>{1, 1, 1, 1}));
}

// The address-list dialog's OK with a row never read selected while another
// row never read is above it: every list keeps the selected device, and the
// menu's next read goes to it.
TEST_F(GuiLanList, TheAddressListDialogsOkKeepsANeverReadRowSelected) {
    auto other = std::make_unique<commtest::SimDevice>(devsim::Model::B2, true, ports.Path());
    ASSERT_TRUE(other->Start());
    WriteList({Entry(u"10.1.2.1", 62500, 0x00700001, u"A", u'8'), Entry(u"127.0.0.1", other->Port(), 0, {}, 0, u"qubo"),
               Entry(u"127.0.0.1", dev->Port(), 0, {}, 0, u"qubo")});
    // As the view does: the dialog opens on the basic list's row, and its OK
    // has the lists read the file again.
    std::vector<std::string> opened;
    manage = [&] {
        std::u16string address, password;
        int32_t port = -1;
        Net(FUNC_BASE)->Model().GetSelectedDevice(address, port, password);
        opened.push_back(U8(address) + ":" + std::to_string(port));
        CRegiList dlg(nullptr, address, port);
        dlg.SetRefreshAddressLists([this] { host.RefreshAddressLists(); });
        dlg.SetAddDialogRunner([](CRegiListAdd& add) {
            add.GetAddressEdit()->ChangeValue("10.1.2.9");
            add.GetPortEdit()->ChangeValue("62500");
            return add.OnOK() ? wxID_OK : wxID_CANCEL;
        });
        dlg.OnAdd();
        dlg.OnOK();
    };
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    Net(FUNC_TIME)->List()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump();
    ASSERT_EQ(Selections([this](int f) { return Net(f); }), (std::vector<long>{2, 2, 2, 2}));

    wxCommandEvent command(wxEVT_MENU, MenuCommandId(ID_NETLIST_MANAGE));
    Net(FUNC_TIME)->GetEventHandler()->ProcessEvent(command);
    Pump();
    EXPECT_EQ(opened, std::vector<std::string>{"127.0.0.1:" + std::to_string(dev->Port())});
    EXPECT_EQ(host.refreshes, 1);
    for (int f = 0; f < FUNC_COUNT; ++f) {
        ASSERT_EQ(Net(f)->List()->GetItemCount(), 4) << f;
        EXPECT_EQ(U8(Net(f)->List()->GetItemText(3, 4)), "10.1.2.9") << f;
    }
    EXPECT_EQ(Selections([this](int f) { return Net(f); }), (std::vector<long>{2, 2, 2, 2}));

    Net(FUNC_BASE)->OnNetListGetSettings();  // what the view's menu command does on the LAN tab
    Pump();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(dev->Commands().empty());
    EXPECT_TRUE(other->Commands().empty());
    EXPECT_EQ(U8(g_strLanStatus), " 127.0.0.1 (" + U8(FormatSerialColumn(dev->Serial())) + ")");
}

// Whichever LAN page is on view when the menu reads, all four status lines
// name the device read, and all four are emptied when a read starts.
TEST_F(GuiLanList, EveryLanPageNamesTheDeviceOfAMenuRead) {
    auto other = std::make_unique<commtest::SimDevice>(devsim::Model::B2, true, ports.Path());
    ASSERT_TRUE(other->Start());
    WriteList({Entry(u"127.0.0.1", dev->Port(), 0, {}, 0, u"qubo"), Entry(u"127.0.0.1", other->Port(), 0, {}, 0, u"qubo")});
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    CFuncSheet* fs = tree->Tab(kTransportLan)->FuncSheet();
    struct Step {
        int page;  // on view, the row chosen there
        long row;
        bool deviceAnswers;
    };
    const Step steps[] = {{FUNC_BASE, 0, true}, {FUNC_TIME, 1, true}, {FUNC_REC, 0, true}, {FUNC_TEST, 1, false}};
    for (const Step& s : steps) {
        fs->SetSelection(static_cast<size_t>(s.page));
        Pump();
        Net(s.page)->List()->SetItemState(s.row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Pump();
        commtest::SimDevice& reached = s.row == 0 ? *dev : *other;
        if (!s.deviceAnswers) reached.Stop();
        Net(FUNC_BASE)->OnNetListGetSettings();  // what the view's menu command does on the LAN tab
        Pump();
        const std::string expected =
            s.deviceAnswers ? " 127.0.0.1 (" + U8(FormatSerialColumn(reached.Serial())) + ")" : std::string();
        EXPECT_EQ(U8(g_strLanStatus), expected) << s.page;
        for (int f = 0; f < FUNC_COUNT; ++f)
            EXPECT_EQ(U8(Net(f)->StatusLine()->GetLabel()), expected) << "read on page " << s.page << ", page " << f;
    }
}

// The address list shows four rows at the frame's least height and takes
// every pixel the window gains beyond it; the sheet below keeps the height
// its pages need and reaches the page's bottom.
TEST_F(GuiLanList, TheListGrowsWithTheWindowAndShowsFourRowsAtLeast) {
    std::vector<AddressListEntry> rows;
    for (int i = 1; i <= 30; ++i) rows.push_back(Entry(u"10.1.2." + qubo::cp932::FromUtf8(std::to_string(i)), 62500));
    WriteList(rows);
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    CFuncSheet* fs = tree->Tab(kTransportLan)->FuncSheet();
    struct Heights {
        int page, list, sheet, sheetBottom, rows;
    };
    auto measure = [&](int frameHeight, int f) {
        frame->SetSize(wxSize(1000, frameHeight));
        fs->SetSelection(static_cast<size_t>(f));
        Pump(200ms);
        CBaseNetBase* net = Net(f);
        const wxRect sheet = net->Sheet()->GetRect();
        return Heights{net->GetClientSize().y, net->List()->GetSize().y, sheet.height, sheet.GetBottom() + 1,
                       net->List()->GetCountPerPage()};
    };
    const int least = frame->GetMinSize().y;
    ASSERT_GE(least, kLeastFrameHeight);
    const int frameHeights[] = {least, least + 50, least + 100, least + 250};
    for (int f = 0; f < FUNC_COUNT; ++f) {
        std::vector<Heights> seen;
        for (int h : frameHeights) seen.push_back(measure(h, f));
        EXPECT_GE(seen[0].rows, 4) << f;
        EXPECT_GE(seen.back().rows, seen[0].rows + 6) << f;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].sheetBottom, seen[i].page) << f << " at " << frameHeights[i];
            if (i == 0) continue;
            // One for one: the list gains what the page gains, the sheet stays.
            EXPECT_GT(seen[i].page, seen[i - 1].page) << f << " at " << frameHeights[i];
            EXPECT_EQ(seen[i].list - seen[i - 1].list, seen[i].page - seen[i - 1].page) << f << " at " << frameHeights[i];
            EXPECT_EQ(seen[i].sheet, seen[0].sheet) << f << " at " << frameHeights[i];
        }
    }
}

// Six devices, four rows in view, the list turned one notch: a read from a
// row below keeps the list where it is, the row read in view.
TEST_F(GuiLanList, AReadFromAScrolledListKeepsItsTopRow) {
    std::vector<AddressListEntry> rows;
    for (int i = 1; i <= 6; ++i) rows.push_back(Entry(u"10.1.2." + qubo::cp932::FromUtf8(std::to_string(i)), 62500));
    constexpr int kRead = 4;
    rows[kRead] = Entry(u"127.0.0.1", dev->Port(), 0, {}, 0, u"qubo");
    WriteList(rows);
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    frame->SetSize(wxSize(1000, kLeastFrameHeight));
    frame->Raise();
    Pump(200ms);
    CLanListCtrl* list = Net(FUNC_BASE)->List();
    ASSERT_LT(list->GetCountPerPage(), 6);
    ASSERT_TRUE(qubotest::TurnMouseWheel(list, 1));
    const long top = list->GetTopItem();
    ASSERT_GT(top, 0);

    ASSERT_TRUE(DoubleClickRow(list, kRead));
    ASSERT_TRUE(PumpUntil([] { return !g_strLanStatus.empty(); }, 10s));
    Pump(300ms);
    EXPECT_EQ(U8(list->GetItemText(kRead, 1)), U8(FormatSerialColumn(dev->Serial())));
    EXPECT_EQ(list->GetTopItem(), top);
    EXPECT_LT(kRead, list->GetTopItem() + list->GetCountPerPage());
}

TEST_F(GuiLanList, ProgressBoxOfASearchStartedOffScreenIsCentredOnTheView) {
    WriteList({Entry(u"10.1.2.3", 62500)});
    Make(true);
    // Followed as long as it lives: a later box may be made where it was.
    wxWeakRef<CDspMessage> box(Net(FUNC_BASE)->SearchBox());
    ASSERT_NE(box.get(), nullptr);
    // The searches pump events while they run: the box is looked at then.
    wxRect seen, viewRect;
    int looks = 0;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!box || Net(FUNC_BASE)->SearchBox() != box.get() || !box->IsShown() || !viewWnd->IsShownOnScreen()) return;
        seen = box->GetScreenRect();
        viewRect = viewWnd->GetScreenRect();
        ++looks;
    });
    watch.Start(20);
    frame->Show();
    frame->Layout();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    watch.Stop();
    ASSERT_GT(looks, 0);
    EXPECT_NEAR(seen.x + seen.width / 2, viewRect.x + viewRect.width / 2, 3) << seen.x << " " << viewRect.x;
    EXPECT_NEAR(seen.y + seen.height / 2, viewRect.y + viewRect.height / 2, 3) << seen.y << " " << viewRect.y;
}

TEST_F(GuiLanList, HeaderDragsOnAListScrolledSideways) {
    WriteList({Entry(u"10.1.2.3", 62500), Entry(u"10.1.2.4", 62500, 0x00700010, u"A", u'8')});
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    CLanListCtrl* list = Net(FUNC_BASE)->List();
    list->SetLogicalWidth(2, 900);
    list->SetLogicalWidth(3, 160);
    list->SetLogicalWidth(4, 160);
    Pump();
    list->Scroll(list->GetViewStart().x + 60, -1);
    Pump();
    int ppu = 0;
    list->GetScrollPixelsPerUnit(&ppu, nullptr);
    const int scrolled = list->GetViewStart().x * ppu;
    ASSERT_GT(scrolled, 300);
    wxWindow* header = qubotest::ListHeader(list);
    ASSERT_NE(header, nullptr);
    // Left edge of a display position in the header's window.
    auto left = [&](int pos) {
        int x = -scrolled;
        for (int p = 0; p < pos; ++p) x += list->GetColumnWidth(p);
        return x;
    };
    const int y = header->GetSize().y / 2;
    ASSERT_GT(left(3), 20);
    ASSERT_LT(left(5), header->GetSize().x - 20);

    auto drag = [&](int fromX, int toX) { qubotest::DragMouse(header, wxPoint(fromX, y), wxPoint(toX, y)); };
    // The address column dragged onto the model column.
    drag(left(4) + 60, left(3) + 60);
    const std::vector<int> moved = {0, 1, 2, 4, 3, 5};
    for (int f = 0; f < FUNC_COUNT; ++f) EXPECT_EQ(Net(f)->List()->Order(), moved) << f;
    wxListItem col;
    col.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(3, col);
    EXPECT_EQ(U8(col.GetText()), "IPアドレス/ドメイン");

    // The right border of the model column, now at position 4, dragged 40 pixels right.
    const int before = list->GetColumnWidth(4);
    drag(left(5) - 1, left(5) + 39);
    for (int f = 0; f < FUNC_COUNT; ++f) {
        EXPECT_EQ(Net(f)->List()->Order(), moved) << f;
        EXPECT_NEAR(Net(f)->List()->LogicalWidth(3), before + 40, 3) << f;
    }
}

TEST_F(GuiLanList, ContextMenuAndBrowser) {
    WriteList({Entry(u"192.168.1.20", 62500, 0x00700010, u"A", u'8', {}, 8080), Entry(u"DHCP(00700011)", 62500, 0x00700011)});
    Build();
    ASSERT_TRUE(PumpUntil([this] { return SearchesOver(); }, 15s));
    std::unique_ptr<wxMenu> row(CBaseNetBase::MakeContextMenu(IDR_NETLIST_ROW));
    ASSERT_EQ(row->GetMenuItemCount(), 6u);
    EXPECT_EQ(U8(row->FindItemByPosition(0)->GetItemLabelText()), "設定値の取得");
    EXPECT_TRUE(row->FindItemByPosition(2)->IsSeparator());
    EXPECT_EQ(U8(row->FindItemByPosition(5)->GetItemLabelText()), "ブラウザ表示");
    std::unique_ptr<wxMenu> none(CBaseNetBase::MakeContextMenu(IDR_NETLIST_EMPTY));
    ASSERT_EQ(none->GetMenuItemCount(), 2u);
    EXPECT_EQ(U8(none->FindItemByPosition(0)->GetItemLabelText()), "アドレスリストの管理...");

    CBaseNetBase* basic = Net(FUNC_BASE);
    basic->List()->SelectRow(0);
    wxCommandEvent browse(wxEVT_MENU, MenuCommandId(ID_NETLIST_BROWSER));
    basic->GetEventHandler()->ProcessEvent(browse);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], "http://192.168.1.20:8080");
    basic->List()->SelectRow(1);
    basic->GetEventHandler()->ProcessEvent(browse);
    EXPECT_EQ(urls.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("機器をネットワークに接続し", 0), 0u);

    // No browser can be started: the page says so.
    browserStarts = false;
    basic->List()->SelectRow(0);
    basic->GetEventHandler()->ProcessEvent(browse);
    EXPECT_EQ(urls.size(), 2u);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "ブラウザが開けません(31)");
}

}  // namespace

// Times are checked in one fixed zone.
void qubotest::GuiTestMainOptions(GuiTestOptions& options) { options.timeZone = "Asia/Tokyo"; }
