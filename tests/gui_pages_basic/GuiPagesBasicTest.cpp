// The device, network and Web Viewer pages in real windows, driven through
// the grid: the security-mode list hands on its text, key items stay masked,
// the LAN side greys what cannot change.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/odcombo.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <memory>
#include <thread>

#include "pages/PageWndFactory.h"
#include "core/pages/SetCurTime.h"
#include "core/pages/SetDspList.h"
#include "core/pages/SettingsPages.h"
#include "platform/Cp932.h"
#include "tests/pages/TestPages.h"
#include "ui/WxText.h"
#include "tests/support/GuiTestSupport.h"

using namespace std::chrono_literals;

namespace {

using qubotest::Pump;

using qubotest::SaveWindowPng;

// Builds one settings page at a time in a real frame and checks what editing its grid does to the
// page model and the document. The fixture fills a document, Show makes a page set over it and a
// window for one page, and a test then acts on the grid through wx calls or simulated mouse and
// keys. An entry goes from grid to model at once, but reaches the document when the page's
// OnKillActive agrees. A frame has to be destroyed and pumped away before the next Show, because
// Show replaces both the page set and the frame pointer.
std::string U8(const wxString& s) { return s.ToStdString(wxConvUTF8); }
// The literals here hold Japanese text in UTF-8. Building a wxString straight from a char pointer
// would go through the current locale instead, so comparisons could fail on a machine with another
// locale.
wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }

// The page set gets pointers to site and doc, so it is declared after them and destroyed before
// them. The frame and page window are raw pointers: wx deletes the frame after Destroy, and the
// page window goes with it as its child.
class GuiPagesBasic : public ::testing::Test {
protected:
    pagetest::FakeSite site;
    CQuboDocData doc;
    std::unique_ptr<CSettingsPageSet> set;
    wxFrame* frame = nullptr;
    CSettingsPageWnd* wnd = nullptr;

    // The same record is put in the edited and received copies of both transports, so a page
    // starts with nothing changed. Tests that expect a mark of 0 or 1 depend on this starting
    // point.
    void SetUp() override {
        DeviceParams& p = doc.m_usbEdit;
        p.m_cModel = kModelB2;
        p.m_nVariant = 4;
        p.UINF.NAME = u"Lab-1";
        p.UINF.CH1 = u"Temp";
        p.UINF.CH2 = u"Humid";
        p.NETP.PW = u"secret99";
        p.DISP.MODE = 3;
        p.NETP.IP = u"10.0.1.55";
        p.NETP.MASK = u"255.255.255.0";
        p.NSRV.SOCPT = 8023;
        p.NSRV.HTTPPT = 80;
        p.WLAN.SSID = u"lab-ap";
        p.WLAN.SEC = 1;
        // Ten hex digits make five bytes, the length of a WEP64 key, so the key fits the mode set
        // above. A WEP128 key needs 26 digits, which is what the mode-change test makes use of.
        p.WLAN.WEP = u"4142434445";
        p.WEBP.TITLE = u"Greenhouse";
        p.WEBP.INT = 300;
        // The reference p is the edited USB record itself, so the copies have to come after the
        // last field is set; a field filled below this line would look like a user's change.
        doc.m_lanEdit = p;
        doc.m_usbRecv = p;
        doc.m_lanRecv = p;
    }
    // Tests that destroy their frame set the pointer to null, so it is not destroyed twice.
    // Destroy on a frame only queues the deletion; the pump lets it happen while the page set and
    // document the window works on still exist.
    void TearDown() override {
        if (frame) frame->Destroy();
        Pump(50ms);
    }
    // The window is created before the model is initialised and activated, and the values are
    // loaded from the document last. Assigning to set frees the previous page models, so an
    // earlier window must be gone by then.
    CSettingsPageWnd* Show(int transport, int code) {
        set = std::make_unique<CSettingsPageSet>(transport, &site, &doc);
        frame = new wxFrame(nullptr, wxID_ANY, "pages", wxDefaultPosition, wxSize(620, 520));
        CSettingsPageModel& model = set->Page(code);
        wnd = CreateSettingsPageWnd(frame, model);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(wnd, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        model.OnInitDialog();
        model.OnSetActive();
        set->ReloadFromDoc();
        frame->Layout();
        Pump();
        return wnd;
    }
    // Picks an entry of the open list of a drop-down item, as a click would.
    void Choose(wxPGProperty* p, const char* text) {
        // The grid has an editor control only for the selected property, so the item is selected
        // with focus first. Without this step GetEditorControl would not give the drop-down of
        // this item.
        wnd->Grid()->SelectProperty(p, true);
        Pump(50ms);
        auto* cb = wxDynamicCast(wnd->Grid()->GetEditorControl(), wxOwnerDrawnComboBox);
        // A failed ASSERT in a helper returns from the helper alone. The test is marked as failed
        // but goes on after the call, so later failures in the same test may just follow from this
        // one.
        ASSERT_NE(cb, nullptr);
        const int index = cb->FindString(W(text));
        ASSERT_NE(index, wxNOT_FOUND) << text;
        // SetSelection changes the control without sending an event. The combo box event is
        // therefore built by hand, with the index in it, and given to the control's handler so
        // that the grid takes the choice.
        cb->SetSelection(index);
        wxCommandEvent ev(wxEVT_COMBOBOX, cb->GetId());
        ev.SetEventObject(cb);
        ev.SetInt(index);
        cb->GetEventHandler()->ProcessEvent(ev);
        Pump(50ms);
    }
    // The tests meet three values: 1 for an accepted change, 0 for a value as the device holds it,
    // and -1 for an entry that is refused or no longer fits.
    int Mark(wxPGProperty* p) { return CBasePGCtrl::AsItem(p)->m_nChangeMark; }
    // A click on the item's value, where a user makes it.
    void ClickValue(wxPGProperty* p) {
        CBasePGCtrl* grid = wnd->Grid();
        // The property rectangle is in the grid's unscrolled coordinates, so the point goes
        // through CalcScrolledPosition and then to the screen. It lies 40 pixels right of the
        // splitter, in the value column, and halfway down the row: a row at 100 of height 20 is
        // hit at 110.
        const wxRect r = grid->GetPropertyRect(p, p);
        sim.MouseMove(grid->ClientToScreen(
            grid->CalcScrolledPosition(wxPoint(grid->GetSplitterPosition() + 40, r.y + r.height / 2))));
        // The pointer's move has to reach the window before the button goes down, hence a pump
        // between the two.
        Pump(60ms);
        sim.MouseClick();
        Pump();
    }
    wxUIActionSimulator sim;
};

// Follows one mode change through: the WEP64 key of ten digits is too short for WEP128, so the key
// item turns to -1 and the page refuses to be left until a key of 26 digits is entered.
TEST_F(GuiPagesBasic, SecurityModeListHandsOnItsTextAndShowsTheKeyItemOfTheMode) {
    Show(kTransportUsb, PAGE_NETWORK);
    wxPGProperty* mode = wnd->PropertyOf(CSetNetwork::kSecurity);
    wxPGProperty* wep = wnd->PropertyOf(CSetNetwork::kWepKey);
    wxPGProperty* psk = wnd->PropertyOf(CSetNetwork::kPsk);
    ASSERT_TRUE(mode && wep && psk);
    EXPECT_EQ(U8(mode->GetValueAsString()), "WEP64");
    EXPECT_EQ(U8(wep->GetValueAsString()), "*****");
    EXPECT_TRUE(wep->IsVisible());
    EXPECT_FALSE(psk->IsVisible());

    Choose(mode, "WEP128(HEX)");
    auto& model = static_cast<CSetNetwork&>(set->Page(PAGE_NETWORK));
    // The model holds the list's text, not its index. std::get throws if the value is of another
    // type, so this line also checks the type.
    EXPECT_EQ(std::get<std::u16string>(*model.Current(CSetNetwork::kSecurity)), u"WEP128(HEX)");
    EXPECT_EQ(U8(mode->GetValueAsString()), "WEP128(HEX)");
    EXPECT_EQ(Mark(mode), 1);
    EXPECT_EQ(Mark(wep), -1);
    EXPECT_EQ(U8(wep->GetValueAsString()), "*****");  // the kept key, marked until one fits
    EXPECT_FALSE(model.OnKillActive());

    wnd->Grid()->ChangePropertyValue(wep, W("00112233445566778899aabbcc"));
    Pump();
    EXPECT_EQ(Mark(wep), 1);
    EXPECT_EQ(U8(wep->GetValueAsString()), std::string(26, '*'));
    // With a fitting key the page can be left, and this call writes the entries to the document:
    // the mode number goes from 1 to 2 and the new key is stored with it.
    EXPECT_TRUE(model.OnKillActive());
    EXPECT_EQ(doc.m_usbEdit.WLAN.SEC, 2);
    EXPECT_EQ(doc.m_usbEdit.WLAN.WEP, u"00112233445566778899aabbcc");

    // The key items change places with the mode. The fixture sets no passphrase, so the one now
    // shown is marked at once, before anything is typed.
    Choose(mode, "WPA2-AES");
    EXPECT_FALSE(wep->IsVisible());
    EXPECT_TRUE(psk->IsVisible());
    EXPECT_EQ(Mark(psk), -1);

    wxPGProperty* channel = wnd->PropertyOf(CSetNetwork::kChannel);
    ASSERT_NE(channel, nullptr);
    Choose(channel, "13");
    // Unlike the security list, the channel list gives the model a number: the entry "13" arrives
    // as the integer 13.
    EXPECT_EQ(std::get<int32_t>(*model.Current(CSetNetwork::kChannel)), 13);

    wxPGProperty* port = wnd->PropertyOf(CSetNetwork::kTcpPort);
    wnd->Grid()->ChangePropertyValue(port, W("80a"));
    Pump();
    // Text that is not a number is answered with a posted message, and the item goes back to the
    // 8023 of the fixture.
    EXPECT_EQ(site.posted.back(), 3110u);
    EXPECT_EQ(U8(port->GetValueAsString()), "8023");
    EXPECT_TRUE(SaveWindowPng(frame, "network_page.png"));
}

// The page judges every text typed into a port item, with its own message;
// letters reach the item and no box of the toolkit's comes.
TEST_F(GuiPagesBasic, ThePageJudgesEveryTextTypedIntoAPortItem) {
    qubotest::ModalLimit noBox(1500ms);  // a box left open fails the test with its text
    Show(kTransportUsb, PAGE_NETWORK);
    wxPGProperty* port = wnd->PropertyOf(CSetNetwork::kTcpPort);
    ASSERT_NE(port, nullptr);
    struct Case {
        const char* typed;
        std::vector<uint32_t> posted;  // the page's messages
        const char* shown;
        int mark;
    };
    // The cases run in order on one page, each starting from what the last one left. Letters are
    // dropped and 8023 stays, unmarked; 99999 is a number but above 65535, so it stays on show
    // marked -1; the last ends at 0, a change from 8023, marked 1 with no message.
    const Case cases[] = {
        {"12ab", {3110}, "8023", 0},
        {"99999", {3111}, "99999", -1},
        {"", {}, "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        ClickValue(port);
        wxTextCtrl* edit = wnd->Grid()->GetEditorTextCtrl();
        ASSERT_NE(edit, nullptr);
        // Selecting the whole text and deleting it makes the editor hold just what the case types,
        // whatever value the previous case left behind.
        edit->SelectAll();
        sim.Char(WXK_BACK);
        sim.Text(c.typed);
        Pump();
        EXPECT_EQ(U8(edit->GetValue()), c.typed);  // nothing filtered out
        // Cleared after the typing, so that the list compared below holds just what Enter brings
        // about.
        site.posted.clear();
        sim.Char(WXK_RETURN);
        Pump(300ms);
        EXPECT_EQ(site.posted, c.posted);
        EXPECT_EQ(U8(port->GetValueAsString()), c.shown);
        EXPECT_EQ(Mark(port), c.mark);
    }

    // Letters left in the open editor when the program asks for the open
    // entries (as before quitting): the page's message, and a stop.
    ClickValue(port);
    wxTextCtrl* edit = wnd->Grid()->GetEditorTextCtrl();
    ASSERT_NE(edit, nullptr);
    edit->SelectAll();
    sim.Char(WXK_BACK);
    sim.Text("80x");
    Pump();
    site.posted.clear();
    // The entry is judged without Enter or a change of selection. A false result tells the caller
    // to stop, and exactly one message is expected, so the text must not be judged twice.
    EXPECT_FALSE(set->TakeOpenEdits());
    Pump();
    EXPECT_EQ(site.posted, std::vector<uint32_t>{3110});
}

// A key typed again after the security mode changed is judged like any other
// entry: one that fits the new mode clears the mark and lets the page go.
TEST_F(GuiPagesBasic, AKeyTypedAgainAfterAModeChangeIsTaken) {
    struct Case {
        const char* name;
        int sec;
        const char16_t* wep;
        const char16_t* psk;
        const char* mode;
        int keyItem;
        const char* typed;
        int secAfter;
    };
    // Both rows type the key the device already holds. In the second the stored digits 31 32 33 34
    // 35 are the ASCII codes of "12345", so the typed text gives the same stored key, and the mode
    // number stays 1 because only the way of typing it differs.
    const Case cases[] = {
        {"TKIP to AES, same passphrase", 3, u"", u"mypassphrase", "WPA2-AES", CSetNetwork::kPsk, "mypassphrase", 4},
        {"WEP64 hex to text, same key", 1, u"3132333435", u"", "WEP64(文字列)", CSetNetwork::kWepKey, "12345", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.m_usbEdit.WLAN.SEC = c.sec;
        doc.m_usbEdit.WLAN.WEP = c.wep;
        doc.m_usbEdit.WLAN.PSK = c.psk;
        // The received copy has to match the edited one here, as the mark of 0 expected below
        // means that the key equals what the device holds.
        doc.m_usbRecv = doc.m_usbEdit;
        Show(kTransportUsb, PAGE_NETWORK);
        Choose(wnd->PropertyOf(CSetNetwork::kSecurity), c.mode);
        wxPGProperty* key = wnd->PropertyOf(c.keyItem);
        ASSERT_NE(key, nullptr);
        ASSERT_EQ(Mark(key), -1);
        ClickValue(key);
        ASSERT_NE(wnd->Grid()->GetEditorTextCtrl(), nullptr);
        sim.Text(c.typed);
        sim.Char(WXK_RETURN);
        Pump();
        // Selecting another item closes the key's editor, so the mark is read once the entry is
        // settled.
        ClickValue(wnd->PropertyOf(CSetNetwork::kSsid));
        EXPECT_EQ(Mark(key), 0);  // no longer red: the key as the device holds it
        EXPECT_TRUE(set->Page(PAGE_NETWORK).OnKillActive());
        EXPECT_TRUE(site.boxes.empty());
        EXPECT_EQ(doc.m_usbEdit.WLAN.SEC, c.secAfter);
        EXPECT_EQ(doc.m_usbEdit.WLAN.WEP, c.wep);
        EXPECT_EQ(doc.m_usbEdit.WLAN.PSK, c.psk);
        // The next round's Show overwrites the frame pointer and frees this round's page models,
        // so the window is destroyed and pumped away first.
        frame->Destroy();
        frame = nullptr;
        Pump(50ms);
    }
}

TEST_F(GuiPagesBasic, DhcpOnHidesTheAddressItems) {
    Show(kTransportUsb, PAGE_NETWORK);
    wxPGProperty* dhcp = wnd->PropertyOf(CSetNetwork::kDhcp);
    wxPGProperty* ip = wnd->PropertyOf(CSetNetwork::kIp);
    EXPECT_TRUE(ip->IsVisible());
    // The address item must vanish as soon as DHCP is chosen, without leaving the page or
    // reloading it.
    Choose(dhcp, "ON");
    EXPECT_FALSE(ip->IsVisible());
    EXPECT_EQ(Mark(dhcp), 1);
}

TEST_F(GuiPagesBasic, OverTheLanThePasswordAndAllButTheHttpPortAreGrey) {
    Show(kTransportLan, PAGE_DEVICE);
    wxPGProperty* pw = wnd->PropertyOf(CSetGeneral::kPassword);
    ASSERT_NE(pw, nullptr);
    EXPECT_FALSE(pw->IsEnabled());
    EXPECT_TRUE(wnd->PropertyOf(CSetGeneral::kName)->IsEnabled());
    EXPECT_TRUE(SaveWindowPng(frame, "device_page_lan.png"));
    frame->Destroy();
    frame = nullptr;
    Pump(50ms);

    Show(kTransportLan, PAGE_NETWORK);
    // The loop counts through the item ids, so it needs the ids from kDhcp to kPsk to be
    // consecutive and each to have a property on the page.
    for (int id = CSetNetwork::kDhcp; id <= CSetNetwork::kPsk; ++id)
        EXPECT_EQ(wnd->PropertyOf(id)->IsEnabled(), id == CSetNetwork::kHttpPort) << id;
}

TEST_F(GuiPagesBasic, WebViewerPageShowsTheIntervalText) {
    Show(kTransportUsb, PAGE_BROWSER);
    wxPGProperty* interval = wnd->PropertyOf(CSetBrowser::kInterval);
    EXPECT_EQ(U8(interval->GetValueAsString()), "5 min.");
    Choose(interval, "10 sec.");
    // The choice is held in the model until the page is left: the document keeps 300 seconds,
    // shown as "5 min.", and gets 10 from the OnKillActive below.
    EXPECT_EQ(doc.m_usbEdit.WEBP.INT, 300);
    EXPECT_TRUE(set->Page(PAGE_BROWSER).OnKillActive());
    EXPECT_EQ(doc.m_usbEdit.WEBP.INT, 10);
    EXPECT_TRUE(SaveWindowPng(frame, "browser_page.png"));
}

TEST_F(GuiPagesBasic, ATitleWithACharacterTheDeviceCannotHoldIsRefusedNamingIt) {
    Show(kTransportUsb, PAGE_BROWSER);
    wxPGProperty* title = wnd->PropertyOf(CSetBrowser::kTitle);
    ASSERT_NE(title, nullptr);
    wnd->Grid()->SelectProperty(title, true);
    Pump(50ms);
    auto* edit = wxDynamicCast(wnd->Grid()->GetEditorControl(), wxTextCtrl);
    ASSERT_NE(edit, nullptr);
    // The letter ü has no code in CP932, while X has one, so the message must name just the ü.
    // SetValue sends a text event, which lets the grid see the editor as changed and commit it.
    edit->SetValue(W("Xü"));
    wnd->Grid()->CommitChangesFromEditor();
    Pump();
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_EQ(qubo::cp932::ToUtf8(site.boxes[0]), "タイトルに ü は使用できません。");
    EXPECT_EQ(Mark(title), -1);
    // A refused title stays on show with its mark so the user can correct it, while the document
    // keeps the old one because the page cannot be left.
    EXPECT_EQ(U8(title->GetValueAsString()), "Xü");
    EXPECT_FALSE(set->Page(PAGE_BROWSER).OnKillActive());
    EXPECT_EQ(doc.m_usbEdit.WEBP.TITLE, u"Greenhouse");
    EXPECT_TRUE(SaveWindowPng(frame, "browser_title_refused.png"));
}

// The static texts shown anywhere in a window.
void CollectTexts(wxWindow* w, std::vector<wxStaticText*>& out) {
    // IsShownOnScreen is false if a parent is hidden, so texts on pages behind the current one are
    // left out although the walk still visits them.
    if (auto* t = dynamic_cast<wxStaticText*>(w); t && t->IsShownOnScreen()) out.push_back(t);
    for (wxWindow* child : w->GetChildren()) CollectTexts(child, out);
}

struct DescriptionCase {
    const char* name;
    int transport;
    int pageCode;
    int itemId;
    int rows;              // rows of the area under the grid; 0 none
    const char* mentions;  // part of the description the area shows
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class GuiDescriptionArea : public GuiPagesBasic, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(GuiDescriptionArea, ShowsTheClickedItemsDescriptionUnderTheGridAndLeavesTheStatusBar) {
    const DescriptionCase& c = GetParam();
    Show(c.transport, c.pageCode);
    frame->CreateStatusBar(1);
    frame->SetStatusText(W("LAN通信中"));
    frame->SetSize(wxSize(760, 620));
    frame->Layout();
    Pump();
    CBasePGCtrl* grid = wnd->Grid();
    ASSERT_NE(grid, nullptr);
    // Rows of the overview are looked up by their property name, so id 1450 would be "row1450";
    // the other pages map ids through PropertyOf.
    wxPGProperty* p = c.pageCode == PAGE_DSPLIST ? grid->GetPropertyByName(wxString::Format("row%d", c.itemId))
                                                 : wnd->PropertyOf(c.itemId);
    ASSERT_NE(p, nullptr);
    const CPageItem* item = set->Page(c.pageCode).FindItem(c.itemId);
    ASSERT_NE(item, nullptr);

    // A click on the item's caption, as the user selects it.
    const wxRect row = grid->GetPropertyRect(p, p);
    wxUIActionSimulator sim;
    // Half the splitter position lies in the caption column: with the splitter at 200 the click
    // lands at 100. This selects the row without aiming at its value.
    sim.MouseMove(grid->ClientToScreen(wxPoint(grid->GetSplitterPosition() / 2, row.y + row.height / 2)));
    Pump(100ms);
    sim.MouseClick();
    Pump(300ms);
    ASSERT_EQ(grid->GetSelection(), p);

    std::vector<wxStaticText*> texts;
    CollectTexts(frame, texts);
    const wxRect gridRect = grid->GetScreenRect();
    wxStaticText* shown = nullptr;
    // A text counts only if it starts at or below the grid's bottom edge and equals the item's
    // description, so the same words elsewhere in the frame do not pass.
    for (wxStaticText* t : texts)
        if (t->GetScreenRect().y >= gridRect.GetBottom() && t->GetLabel() == ToWxString(item->m_strDescription))
            shown = t;
    // The area is the part of the grid's holder below the grid.
    const int area = grid->GetParent()->GetClientSize().y - grid->GetSize().y;
    const int rowHeight = grid->GetRowHeight();
    if (c.rows == 0) {
        EXPECT_EQ(shown, nullptr);
        EXPECT_EQ(area, 0);
    } else {
        ASSERT_NE(shown, nullptr) << "no description under the grid";
        EXPECT_NE(U8(shown->GetLabel()).find(c.mentions), std::string::npos) << U8(shown->GetLabel());
        // The area must hold the given rows but not a whole row more: with 5 rows of 20 pixels it
        // may be 100 to 119 pixels high.
        EXPECT_GE(area, c.rows * rowHeight);
        EXPECT_LT(area, (c.rows + 1) * rowHeight);
        // The item's caption heads the area.
        bool captioned = false;
        for (wxStaticText* t : texts)
            captioned = captioned || (t->GetScreenRect().y >= gridRect.GetBottom() && t->GetLabel() == p->GetLabel());
        EXPECT_TRUE(captioned);
    }
    // The status bar keeps the view's text.
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), W("LAN通信中"));
    // The picture is taken from the screen, so the frame is raised and given time to paint;
    // another window could cover it otherwise.
    frame->Raise();
    Pump(300ms);
    EXPECT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), std::string("description_area_") + c.name + ".png"));
}

// The case names become part of the test names, which gtest wants unique and made of letters,
// digits and underscores. They also name the picture files.
INSTANTIATE_TEST_SUITE_P(
    Pages, GuiDescriptionArea,
    ::testing::Values(
        DescriptionCase{"device_lan_password", kTransportLan, PAGE_DEVICE, CSetGeneral::kPassword, 5,
                        "ネットワーク経由では変更できません"},
        DescriptionCase{"network_http_port", kTransportUsb, PAGE_NETWORK, CSetNetwork::kHttpPort, 5,
                        "0を設定するとWeb Viewerは閲覧できなくなります"},
        DescriptionCase{"clock_zone", kTransportUsb, PAGE_CLOCK, CSetCurTime::ITEM_ZONE, 4, ""},
        DescriptionCase{"overview", kTransportUsb, PAGE_DSPLIST, CSetDspList::Groups().front().rows.front(), 0, ""}),
    [](const ::testing::TestParamInfo<DescriptionCase>& i) { return std::string(i.param.name); });

// A page window that goes with an open editor holding typed text: the grid
// commits that text while it is destroyed, and nothing of the page may take
// it any more (its members are gone by then). The page keeps its value.
class GuiPageTeardown : public GuiPagesBasic, public ::testing::WithParamInterface<int> {};

TEST_P(GuiPageTeardown, APageWindowGoesWithAnOpenChangedEditorAndTakesNothing) {
    const int code = GetParam();
    // Sending on, so that each page shows text items.
    doc.m_usbEdit.CURP.ENABLE = 1;
    doc.m_usbEdit.WARP.ENABLE = 1;
    doc.m_usbEdit.WARP.ROUTE = 0;
    doc.m_usbEdit.SUCP.ENABLE = 1;
    doc.m_usbEdit.DTIM.SYNC = 1;
    Show(kTransportUsb, code);
    CSettingsPageModel& model = set->Page(code);
    const CPageItem* item = nullptr;
    // Takes the first text item that is visible and whose availability is not -1, so the test
    // needs no item id per page.
    for (const CPageItem& i : model.Items())
        if (!item && i.m_kind == PageItemKind::Text && i.m_bVisible && i.m_nAvailability != -1) item = &i;
    ASSERT_NE(item, nullptr) << "no text item to type into";
    const int id = item->m_nId;
    // Copied by value, because the model's own value is what the test compares it with after the
    // window has gone.
    const PageValue before = *model.Current(id);

    wxPGProperty* p = wnd->PropertyOf(id);
    ASSERT_NE(p, nullptr);
    wnd->Grid()->SelectProperty(p, true);
    Pump(50ms);
    auto* edit = wxDynamicCast(wnd->Grid()->GetEditorControl(), wxTextCtrl);
    ASSERT_NE(edit, nullptr);
    edit->SetInsertionPointEnd();
    edit->WriteText("xyz");
    Pump(50ms);
    // Without this check the test could pass with nothing pending in the editor, and so prove
    // nothing about the commit during destruction.
    ASSERT_TRUE(wnd->Grid()->IsEditorsValueModified());

    frame->Destroy();
    frame = nullptr;
    Pump(100ms);
    // The page set belongs to the fixture and outlives the window, so the model can still be
    // asked: same value, and no mark from the "xyz" left in the editor.
    EXPECT_EQ(*model.Current(id), before);
    ASSERT_NE(model.FindItem(id), nullptr);
    EXPECT_EQ(model.FindItem(id)->m_nChangeMark, 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, GuiPageTeardown,
                         ::testing::Values(PAGE_DEVICE, PAGE_NETWORK, PAGE_BROWSER, PAGE_CURRENT, PAGE_ALARM,
                                           PAGE_SENDRECDATA, PAGE_CLOCK));

}  // namespace
