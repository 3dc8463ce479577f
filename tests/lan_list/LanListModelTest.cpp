// The LAN device list's model with a recording window: rows, marker,
// selection over a refill, row commands, the shared column layout, and the
// searches' timers (with another search running, so nothing is sent).

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/comm/CommJob.h"
#include "core/lan/LanListModel.h"
#include "platform/StringTable.h"
#include "tests/lan/LanTestUtil.h"
#include "tests/lan_list/LanListWindowRecorder.h"
#include "core/view/ViewLogic.h"

namespace {

using lantest::Row;
using lanlisttest::RecordingWindow;

// Four lists in step, as the LAN function pages hold them.
class LanList : public lantest::AddressFileTest {
protected:
    // The windows are declared before the models, so they are built first and destroyed last: each
    // model works on its window by reference for its whole life.
    std::array<RecordingWindow, 4> windows;
    std::array<std::unique_ptr<CLanListModel>, 4> lists;

    // Puts the process-wide status text and the idle and searching flags into a known state, then
    // builds four models marked as created by hand, since no real page is made here. The models
    // get no view link, unlike those of the read tests.
    void SetUp() override {
        lantest::AddressFileTest::SetUp();
        g_strLanStatus.clear();
        g_bCommIdle = 1;
        g_bSearching = 0;
        std::vector<CLanListModel*> peers;
        for (size_t i = 0; i < 4; ++i) {
            lists[i] = std::make_unique<CLanListModel>(windows[i]);
            lists[i]->m_bCreated = 1;
            peers.push_back(lists[i].get());
        }
        // Peers are handed over in a second loop because the list of pointers is complete only
        // once all four models exist. Each model gets the same list, itself included.
        for (auto& l : lists) l->SetPeers(peers);
    }
    // Some tests leave g_bSearching at 1 or a status text behind. Both are globals that outlive
    // the fixture, so they are reset here before the base class cleans up.
    void TearDown() override {
        g_bSearching = 0;
        g_strLanStatus.clear();
        lantest::AddressFileTest::TearDown();
    }
    // A failed ASSERT in this helper returns from the helper alone. The calling test is marked as
    // failed but goes on running.
    void WriteList(const std::vector<Row>& rows) { ASSERT_EQ(SaveAddressList(lantest::ToEntries(rows)), 1); }
    // InsertColumns also reads the address file and fills the rows, so a test writes the file
    // first and finds the rows in the windows right after this call.
    void Load() {
        for (auto& l : lists) l->InsertColumns();
    }
    CLanListModel& First() { return *lists[0]; }
    RecordingWindow& FirstWnd() { return windows[0]; }
};

// The shares are 3, 13, 36, 12, 23 and 10 percent, 97 in all, so part of the width stays free. At
// 333 the first column is 9.99 and becomes 9, and the third is 119.88 and becomes 119: cut off,
// not rounded.
TEST(LanListColumns, WidthsAreTruncatedFractionsOfTheClientWidth) {
    EXPECT_EQ(LanListColumnWidths(1000), (std::array<int, 6>{30, 130, 360, 120, 230, 100}));
    EXPECT_EQ(LanListColumnWidths(333), (std::array<int, 6>{9, 43, 119, 39, 76, 33}));
}

// Serial 0 means an entry whose settings were not read yet and shows as dashes. Other serials are
// eight upper-case hex digits with leading zeros. The status text begins with a space, which
// comparisons elsewhere have to include.
TEST(LanListColumns, SerialAndStatusTexts) {
    EXPECT_EQ(FormatSerialColumn(0), u"--------");
    EXPECT_EQ(FormatSerialColumn(0x00a1b2c3), u"00A1B2C3");
    EXPECT_EQ(FormatLanStatus(u"192.168.1.5", 0x00a1b2c3), u" 192.168.1.5 (00A1B2C3)");
}

// Port 80 is the default for http and is left out of the address; 0 is treated the same way, so an
// entry without a web port still gives a usable address.
TEST(LanListColumns, WebPageAddress) {
    EXPECT_EQ(MakeLanDeviceUrl(u"192.168.1.20", 8080), u"http://192.168.1.20:8080");
    EXPECT_EQ(MakeLanDeviceUrl(u"192.168.1.20", 80), u"http://192.168.1.20");
    EXPECT_EQ(MakeLanDeviceUrl(u"192.168.1.20", 0), u"http://192.168.1.20");
}

// Position 0 belongs to the marker column: nothing may be dropped there and the marker itself
// cannot leave. A refused move returns false and leaves the order as it was.
TEST(LanListColumns, ColumnDragRules) {
    std::vector<int> order = {0, 1, 2, 3, 4, 5};
    EXPECT_FALSE(MoveColumnOrder(order, 1, 0));  // before the marker
    EXPECT_FALSE(MoveColumnOrder(order, 0, 3));  // the marker itself
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(MoveColumnOrder(order, 2, 5));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 4, 5, 2}));
    // The first number is a column, not a position: here position 5 holds column 2, yet column 5,
    // standing at position 4, is the one that moves to position 1.
    EXPECT_TRUE(MoveColumnOrder(order, 5, 1));
    EXPECT_EQ(order, (std::vector<int>{0, 5, 1, 3, 4, 2}));
}

// The menu for no selection holds 32808 and 32806, in the same order as they stand in the row
// menu, so these two commands can be reached without a selected row.
TEST(LanListColumns, MenusHoldTheirItems) {
    EXPECT_EQ(LanContextMenuItems(IDR_NETLIST_ROW), (std::vector<int>{32800, 32802, 0, 32808, 32806, 32815}));
    EXPECT_EQ(LanContextMenuItems(IDR_NETLIST_EMPTY), (std::vector<int>{32808, 32806}));
    EXPECT_EQ(LoadResString(32806), u"アドレスリストの更新");
}

// Serial 0 puts a prompt to fetch the settings into the name column and leaves the model column
// empty, while address and port are still shown. For an entry already read, the type character '8'
// is shown as Qubo-A1. The first fill selects no row.
TEST_F(LanList, AnEntryNeverReadAsksForItsSettings) {
    WriteList({{u"192.168.1.5", 62500}, {u"dev.example", 62501, 0x00700123, u"倉庫", u'8'}});
    Load();
    ASSERT_EQ(FirstWnd().rows.size(), 2u);
    const LanListRow& a = FirstWnd().rows[0];
    EXPECT_EQ(a.image, 1);
    EXPECT_EQ(a.text[1], u"--------");
    EXPECT_EQ(a.text[2], u"設定値を取得してください");
    EXPECT_EQ(a.text[3], u"");
    EXPECT_EQ(a.text[4], u"192.168.1.5");
    EXPECT_EQ(a.text[5], u"62500");
    const LanListRow& b = FirstWnd().rows[1];
    EXPECT_EQ(b.text[1], u"00700123");
    EXPECT_EQ(b.text[2], u"倉庫");
    EXPECT_EQ(b.text[3], u"Qubo-A1");
    EXPECT_EQ(b.text[4], u"dev.example");
    EXPECT_EQ(FirstWnd().selected, -1);
}

// The marker, image 0, needs serial and address to match but ignores the port: row 1 differs from
// row 0 by port alone and is marked too, while row 2 has the serial at another address and is not.
TEST_F(LanList, MarkerGoesToEverySameSerialAndAddress) {
    WriteList({{u"10.0.0.1", 62500, 0x123}, {u"10.0.0.1", 62600, 0x123}, {u"10.0.0.2", 62500, 0x123}});
    Load();
    First().m_nConnectedSerial = 0x123;
    First().m_strConnectedAddress = u"10.0.0.1";
    // The two connection fields are set directly, so the rows show the marker only after this
    // refill.
    First().FillList();
    EXPECT_EQ(FirstWnd().rows[0].image, 0);
    EXPECT_EQ(FirstWnd().rows[1].image, 0);
    EXPECT_EQ(FirstWnd().rows[2].image, 1);
}

// A refill keeps the selected entry: a row with a serial number selects the
// first row showing it, a row never read its own address and port; only when
// that entry is gone does it take the first row showing "--------".
TEST_F(LanList, RefillKeepsTheSelectedEntry) {
    // Rows b and c both show "--------", and d and e share serial 0x66, so neither pair can be
    // told apart by the serial column. That is what makes the expected rows below differ between
    // the two ways of matching.
    const Row a{u"10.0.0.1", 1, 0x55}, b{u"10.0.0.2", 2}, c{u"10.0.0.3", 3}, d{u"10.0.0.4", 4, 0x66},
        e{u"10.0.0.5", 5, 0x66}, n{u"10.0.0.9", 9}, otherPort{u"10.0.0.3", 33};
    const std::vector<Row> shown = {a, b, c, d, e};
    struct Case {
        int selected;
        std::vector<Row> after;  // the file the lists read again
        int expected;
    } cases[] = {
        {2, shown, 2},                     // never read, nothing changed
        {2, {n, a, b, c, d, e}, 3},        // a row never read added above
        {2, {a, otherPort, b, c, d}, 3},   // the same address with another port is another entry
        {2, {a, b, d, e}, 1},              // gone: the first row never read
        {2, {a, d, e}, -1},                // gone, and no row never read left
        {3, shown, 3},                     // with a serial number
        {4, shown, 3},                     // the first row with the same serial number
        {3, {n, a, b, c, d, e}, 4},
        {-1, shown, -1},
    };
    // Traced for the second case: c is selected at row 2, then n is put above everything. n also
    // shows "--------" at row 0, but c is found by address and port at row 3. For row 4, e is
    // selected and its serial is looked up, so d at row 3 wins.
    for (const Case& t : cases) {
        WriteList(shown);
        Load();
        // Set after Load, because loading refills the lists and a refill sets the selection
        // itself. From the second case on, the windows still carry the result of the case before.
        for (RecordingWindow& w : windows) w.selected = t.selected;
        WriteList(t.after);
        ReloadLanLists({lists[0].get(), lists[1].get(), lists[2].get(), lists[3].get()});
        for (size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(windows[i].selected, t.expected) << "row " << t.selected << " of " << t.after.size() << ", list " << i;
    }
}

// Address and port must both match, and the address is compared with regard to case. Without a
// match the password is empty and the web port falls back to 80, so a caller cannot tell a missing
// entry from one with these values; IsInAddressList can.
TEST_F(LanList, LookupsMatchAddressExactlyAndPort) {
    AddressListEntry e = lantest::ToEntry({u"Dev.Example", 62500, 0, {}, 0, u"pw1"});
    e.nHttpPort = 8080;
    ASSERT_EQ(SaveAddressList({e}), 1);
    Load();
    EXPECT_EQ(First().FindPassword(u"Dev.Example", 62500), u"pw1");
    EXPECT_EQ(First().FindPassword(u"dev.example", 62500), u"");
    EXPECT_EQ(First().FindPassword(u"Dev.Example", 62501), u"");
    EXPECT_EQ(First().FindWebPort(u"Dev.Example", 62500), 8080);
    EXPECT_EQ(First().FindWebPort(u"dev.example", 62500), 80);
    EXPECT_EQ(First().IsInAddressList(u"Dev.Example", 62500), 1);
    EXPECT_EQ(First().IsInAddressList(u"Dev.Example", 1), 0);
}

// Both entries have the same address, so the port alone picks the one to change. The result is 1
// when something was changed and 0 otherwise, and the row texts follow without a reload of the
// file.
TEST_F(LanList, UpdateFromDeviceChangesTheEntryAndItsRowOnly) {
    WriteList({{u"10.0.0.1", 62500}, {u"10.0.0.1", 62501}});
    Load();
    EXPECT_EQ(First().UpdateEntryFromDevice(u"10.0.0.1", 62501, u"棚", 0x00740001, u':', 1), 1);
    EXPECT_EQ(lantest::ToRow(First().m_entries[1]), Row(u"10.0.0.1", 62501, 0x00740001, u"棚", u':'));
    EXPECT_EQ(lantest::ToRow(First().m_entries[0]), Row(u"10.0.0.1", 62500));
    EXPECT_EQ(FirstWnd().rows[1].text[1], u"00740001");
    EXPECT_EQ(FirstWnd().rows[1].text[2], u"棚");
    EXPECT_EQ(FirstWnd().rows[1].text[3], u"Qubo-A2");
    // The same again changes nothing; an unknown device is not added.
    EXPECT_EQ(First().UpdateEntryFromDevice(u"10.0.0.1", 62501, u"棚", 0x00740001, u':', 1), 0);
    EXPECT_EQ(First().UpdateEntryFromDevice(u"10.0.0.9", 62501, u"x", 1, u'8', -1), 0);
    EXPECT_EQ(First().m_entries.size(), 2u);
}

// Each of the three commands stops at the selection check with message 3091, before it opens a log
// window or a browser. One message per command gives the count of three.
TEST_F(LanList, RowCommandsNeedASelectedRow) {
    WriteList({{u"10.0.0.1", 62500}});
    Load();
    First().OnNetListGetSettings();
    First().OnNetListGetLog();
    First().OnNetListBrowser();
    ASSERT_EQ(FirstWnd().messages.size(), 3u);
    for (const auto& m : FirstWnd().messages) EXPECT_EQ(m, LoadResString(3091));
    EXPECT_TRUE(FirstWnd().logs.empty());
    EXPECT_TRUE(FirstWnd().urls.empty());
}

// The window reports row 0 as selected, yet the model answers with none: m_bCreated outweighs what
// the window says.
TEST_F(LanList, APageNotYetMadeHasNoSelection) {
    WriteList({{u"10.0.0.1", 62500}});
    Load();
    FirstWnd().selected = 0;
    First().m_bCreated = 0;
    std::u16string a, pw;
    int32_t port = 0;
    EXPECT_EQ(First().GetSelectedDevice(a, port, pw), 0);
    EXPECT_EQ(First().GetSelectedIndex(), -1);
}

// An address of the form DHCP(serial) is not a host that could be reached, so both commands show a
// message and open nothing, although a row is selected and its serial is known.
TEST_F(LanList, DhcpPlaceholderRefusesLogAndBrowser) {
    WriteList({{u"DHCP(00700123)", 62500, 0x00700123}});
    Load();
    FirstWnd().selected = 0;
    First().OnNetListGetLog();
    First().OnNetListBrowser();
    ASSERT_EQ(FirstWnd().messages.size(), 2u);
    EXPECT_EQ(FirstWnd().messages[0], LoadResString(3402));
    EXPECT_TRUE(FirstWnd().logs.empty());
    EXPECT_TRUE(FirstWnd().urls.empty());
}

// The entry has serial 0, which shows that log and browser do not need the settings to have been
// read. The log window gets the device port 62500, while the browser gets the entry's own web port
// 8080.
TEST_F(LanList, LogWindowGetsTheStoredPasswordAndBrowserTheWebPort) {
    AddressListEntry e = lantest::ToEntry({u"192.168.1.20", 62500, 0, {}, 0, u"secret"});
    e.nHttpPort = 8080;
    ASSERT_EQ(SaveAddressList({e}), 1);
    Load();
    FirstWnd().selected = 0;
    // Sent as menu command ids, so the mapping in OnCommand is covered along with the handlers.
    First().OnCommand(ID_NETLIST_GETLOG);
    First().OnCommand(ID_NETLIST_BROWSER);
    ASSERT_EQ(FirstWnd().logs.size(), 1u);
    EXPECT_EQ(FirstWnd().logs[0].address, u"192.168.1.20");
    EXPECT_EQ(FirstWnd().logs[0].port, 62500);
    EXPECT_EQ(FirstWnd().logs[0].password, u"secret");
    ASSERT_EQ(FirstWnd().urls.size(), 1u);
    EXPECT_EQ(FirstWnd().urls[0], u"http://192.168.1.20:8080");
    EXPECT_TRUE(FirstWnd().messages.empty());
}

// The idle flag is looked at before the selection counts: while communication runs the result is
// 0, no menu, even with a row selected.
TEST_F(LanList, ContextMenuFollowsSelectionAndIdleFlag) {
    WriteList({{u"10.0.0.1", 62500}});
    Load();
    EXPECT_EQ(First().ContextMenuFor(), IDR_NETLIST_EMPTY);
    FirstWnd().selected = 0;
    EXPECT_EQ(First().ContextMenuFor(), IDR_NETLIST_ROW);
    g_bCommIdle = 0;
    EXPECT_EQ(First().ContextMenuFor(), 0);
    // SetUp sets this flag but TearDown does not, so it is put back here for tests of other
    // fixtures in the same process.
    g_bCommIdle = 1;
}

// The selection is taken from the list that was clicked and copied to its peers. A value of -1 is
// copied as well, so a click beside the rows clears all four.
TEST_F(LanList, ClickSharesTheSelectionOrItsAbsence) {
    WriteList({{u"10.0.0.1", 1}, {u"10.0.0.2", 2}, {u"10.0.0.3", 3}});
    Load();
    windows[2].selected = 2;
    lists[2]->ShareSelection();
    for (auto& w : windows) EXPECT_EQ(w.selected, 2);
    windows[1].selected = -1;
    lists[1]->ShareSelection();
    for (auto& w : windows) EXPECT_EQ(w.selected, -1);
}

TEST_F(LanList, ColumnWidthGoesToAllFourLists) {
    Load();
    windows[2].order = {0, 1, 2, 3, 4, 5};
    // The width arrives with extra bits set above the low 16; only the low part counts, so 0x10000
    // + 77 becomes 77. One recorded call per window shows that the list where the change began is
    // set once too.
    lists[2]->OnColumnWidthChanged(3, 0x10000 + 77);
    for (auto& w : windows) {
        ASSERT_EQ(w.widths.size(), 1u);
        EXPECT_EQ(w.widths[0], std::make_pair(3, 77));
    }
}

// A refused drag returns false and must leave the order alone in all four windows. An accepted one
// is applied to the peers and to the dragged list itself.
TEST_F(LanList, DraggingTheNameColumnToTheEndMovesItInAllFourLists) {
    Load();
    EXPECT_FALSE(lists[1]->OnColumnDragged(1, 0));
    for (auto& w : windows) EXPECT_EQ(w.order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(lists[1]->OnColumnDragged(2, 5));
    for (auto& w : windows) EXPECT_EQ(w.order, (std::vector<int>{0, 1, 3, 4, 5, 2}));
}

// While m_bCreated is 0 the call changes nothing, not even the shared status text. Afterwards the
// serial becomes -1 rather than 0, the value of entries not read yet, and the rows are filled
// again so that the marker goes from image 0 to 1.
TEST_F(LanList, ClearConnectedDeviceActsOnlyOnAMadePage) {
    WriteList({{u"10.0.0.1", 62500, 0x77}});
    Load();
    g_strLanStatus = u" 10.0.0.1 (00000077)";
    First().m_nConnectedSerial = 0x77;
    First().m_strConnectedAddress = u"10.0.0.1";
    First().m_bCreated = 0;
    First().ClearConnectedDevice();
    EXPECT_EQ(First().m_nConnectedSerial, 0x77);
    EXPECT_FALSE(g_strLanStatus.empty());
    First().m_bCreated = 1;
    First().ClearConnectedDevice();
    EXPECT_EQ(First().m_nConnectedSerial, -1);
    EXPECT_TRUE(First().m_strConnectedAddress.empty());
    EXPECT_TRUE(g_strLanStatus.empty());
    EXPECT_EQ(FirstWnd().status, u"");
    EXPECT_EQ(FirstWnd().rows[0].image, 1);
}

// The initial searches: two, the box goes after the second. Another search is
// running, so each is dropped and nothing is sent.
TEST_F(LanList, InitialSearchesRunTwiceThenTheBoxGoes) {
    Load();
    g_bSearching = 1;
    First().StartInitialSearches();
    ASSERT_EQ(FirstWnd().boxes.size(), 1u);
    EXPECT_EQ(FirstWnd().boxes[0], u"ネットワーク検索中");
    EXPECT_EQ(FirstWnd().timersStarted, (std::vector<std::pair<int, int>>{{4096, 300}}));
    // The recorder does not run timers, so the test fires them by hand. Each firing kills the
    // timer first; the first one starts it again with 30 ms in place of 300, the second starts
    // none and removes the box.
    First().OnTimer(IDT_LAN_SEARCH);
    EXPECT_EQ(FirstWnd().timersStarted.back(), std::make_pair(4096, 30));
    EXPECT_EQ(FirstWnd().boxesDestroyed, 0);
    First().OnTimer(IDT_LAN_SEARCH);
    EXPECT_EQ(FirstWnd().timersStarted.size(), 2u);
    EXPECT_EQ(FirstWnd().timersKilled, (std::vector<int>{4096, 4096}));
    EXPECT_EQ(FirstWnd().boxesDestroyed, 1);
}

TEST_F(LanList, UpdateWhileASearchRunsIsDropped) {
    WriteList({{u"10.0.0.1", 62500}});
    Load();
    g_bSearching = 1;
    EXPECT_EQ(First().SearchLanDevices(), LanSearchOutcome::Dropped);
    const int fills = FirstWnd().fills;
    First().OnCommand(ID_NETLIST_UPDATE);
    EXPECT_EQ(FirstWnd().fills, fills);
    // The flag belongs to the search already running. A dropped request has to leave it set, or a
    // further search could start beside that one.
    EXPECT_EQ(g_bSearching.load(), 1);
}

TEST_F(LanList, PendingSearchStartsOnTheNextActivationOnly) {
    Load();
    First().OnLanTabActivated();
    EXPECT_TRUE(FirstWnd().timersStarted.empty());
    // The pending flag works once: the activation that starts the 500 ms timer uses it up, so the
    // activation after it adds no second timer.
    First().m_bSearchPending = 1;
    First().OnLanTabActivated();
    EXPECT_EQ(FirstWnd().timersStarted, (std::vector<std::pair<int, int>>{{4097, 500}}));
    First().OnLanTabActivated();
    EXPECT_EQ(FirstWnd().timersStarted.size(), 1u);
}

// The lists hold what they read at Load and do not notice the rewritten file by themselves; the
// second row appears only through ReloadLanLists.
TEST_F(LanList, ReloadReadsTheFileIntoEveryList) {
    WriteList({{u"10.0.0.1", 62500}});
    Load();
    WriteList({{u"10.0.0.1", 62500}, {u"10.0.0.2", 62500}});
    ReloadLanLists({lists[0].get(), lists[1].get(), lists[2].get(), lists[3].get()});
    for (auto& w : windows) EXPECT_EQ(w.rows.size(), 2u);
}

}  // namespace
