// Reads of all settings started from the LAN device list, against a simulated
// device on loopback TCP through the view's real exchanges.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "app/LanListViewLink.h"
#include "core/lan/LanListModel.h"
#include "tests/comm/CommFixture.h"
#include "tests/lan/LanTestUtil.h"
#include "tests/lan_list/LanListWindowRecorder.h"

namespace {

using commtest::SimDevice;
using devsim::Model;
using lantest::Row;
using lanlisttest::RecordingWindow;

// Joins the four list models to the view and host of CommTest through one link shared by all of
// them, so a command on a list leads to a real exchange with the simulated device.
class LanListRead : public commtest::CommTest {
protected:
    std::array<RecordingWindow, 4> windows;
    std::array<std::unique_ptr<CLanListModel>, 4> lists;
    CLanListViewLink link{view, host, nullptr};
    std::unique_ptr<SimDevice> dev;

    void SetUp() override {
        commtest::CommTest::SetUp();
        g_strLanStatus.clear();
        std::vector<CLanListModel*> peers;
        for (size_t i = 0; i < 4; ++i) {
            lists[i] = std::make_unique<CLanListModel>(windows[i], &link);
            lists[i]->m_bCreated = 1;
            peers.push_back(lists[i].get());
        }
        for (auto& l : lists) l->SetPeers(peers);
        dev = Plug(Model::A2, true);
    }
    void TearDown() override {
        g_strLanStatus.clear();
        commtest::CommTest::TearDown();
    }
    // The lists are loaded again straight after saving, so a test can set the selection next.
    // Doing that before this call would be undone by the refill.
    void WriteList(const std::vector<Row>& rows) {
        ASSERT_EQ(SaveAddressList(lantest::ToEntries(rows)), 1);
        for (auto& l : lists) l->InsertColumns();
    }
    // Reads the file from disk instead of asking a model, so the tests see what was really stored
    // and not just what the lists hold in memory.
    std::vector<Row> FileRows() {
        std::vector<AddressListEntry> list;
        LoadAddressList(list);
        return lantest::ToRows(list);
    }
    CLanListModel& First() { return *lists[0]; }
    RecordingWindow& FirstWnd() { return windows[0]; }
    std::u16string DevName() { return qubo::cp932::FromUtf8(*dev->Dev().Get("UINF.NAME")); }
};

// The device stands at row 1 below another entry that was not read yet. A selection restored by
// the serial text alone would land on row 0.
TEST_F(LanListRead, ReadingAnEntryNeverReadStoresAndMarksTheDevice) {
    WriteList({{u"10.0.0.9", 62500}, {u"127.0.0.1", dev->Port(), 0, {}, 0, u"qubo"}});
    FirstWnd().selected = 1;
    First().OnNetListGetSettings();

    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.lan.reloads, 1);
    const uint32_t serial = dev->Serial();
    // The stored row gains serial, name and type from the device but keeps the password the entry
    // had before the read.
    EXPECT_EQ(FileRows()[1], Row(u"127.0.0.1", dev->Port(), serial, DevName(), u':', u"qubo"));
    const std::u16string status = FormatLanStatus(u"127.0.0.1", serial);
    EXPECT_EQ(g_strLanStatus, status);
    for (auto& w : windows) EXPECT_EQ(w.status, status);
    for (auto& w : windows) {
        ASSERT_EQ(w.rows.size(), 2u);
        EXPECT_EQ(w.rows[1].image, 0);
        EXPECT_EQ(w.rows[0].image, 1);
        EXPECT_EQ(w.rows[1].text[1], FormatSerialColumn(serial));
        EXPECT_EQ(w.rows[1].text[2], DevName());
        EXPECT_EQ(w.rows[1].text[3], u"Qubo-A2");
    }
    // The row read stays selected in all four lists, though row 0 also shows
    // "--------", the text the row read had before.
    for (auto& w : windows) EXPECT_EQ(w.selected, 1);
    for (auto& l : lists) EXPECT_EQ(l->m_nConnectedSerial, static_cast<int32_t>(serial));
}

// The list came from a file an older version wrote unscrambled: the first
// read keeps that file beside the list and says where, once; the list,
// scrambled now, keeps every entry and learns the device.
TEST_F(LanListRead, AFileWrittenUnscrambledIsKeptAndTheListLearnsTheDevice) {
    const std::filesystem::path kept = GetAddressListFile().string() + ".unscrambled";
    const std::string before = lantest::WriteUnscrambledList(
        GetAddressListFile(), {{u"10.0.0.9", 62500, 0x00123456, u"old", u'8'}, {u"127.0.0.1", dev->Port(), 0, {}, 0, u"qubo"}});
    for (auto& l : lists) l->InsertColumns();
    // The second read finds the list already scrambled. It must succeed like the first, but
    // without writing the kept file again or showing its message a second time.
    for (int read = 0; read < 2; ++read) {
        FirstWnd().selected = 1;
        First().OnNetListGetSettings();
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(g_strLanStatus, FormatLanStatus(u"127.0.0.1", dev->Serial()));
    }

    // One message after two reads: the notice came with the first save only. It appears in the
    // list's window, while the view's own messages stay empty.
    ASSERT_EQ(FirstWnd().messages.size(), 1u);
    const std::string told = qubo::cp932::ToUtf8(FirstWnd().messages[0]);
    EXPECT_NE(told.find(kept.string()), std::string::npos) << told;
    EXPECT_EQ(FirstWnd().messages[0], AddressListSaveMessage(ADDRLIST_ORIGINAL_KEPT));
    // The kept file has to match the original byte for byte, so the old list can still be
    // recovered from it.
    EXPECT_EQ(lantest::FileBytes(kept), before);
    EXPECT_EQ(lantest::ToRows(lantest::LoadScrambledList()), (std::vector<Row>{{u"10.0.0.9", 62500, 0x00123456, u"old", u'8'},
                                                       Row(u"127.0.0.1", dev->Port(), dev->Serial(), DevName(), u':', u"qubo")}));
    for (auto& w : windows) EXPECT_EQ(w.rows[1].text[1], FormatSerialColumn(dev->Serial()));
}

TEST_F(LanListRead, AFailedReadLeavesNoMarkAndNoStatus) {
    WriteList({{u"127.0.0.1", dev->Port(), 0, {}, 0, u"wrong"}});
    // The lists start out as if another device had been read before. The failing read must clear
    // that state in all four, so neither the status line nor the marker goes on naming the earlier
    // device.
    g_strLanStatus = u" 10.0.0.1 (00000001)";
    for (auto& l : lists) {
        l->m_nConnectedSerial = 1;
        l->m_strConnectedAddress = u"10.0.0.1";
    }
    FirstWnd().selected = 0;
    for (auto& w : windows) w.status = u"old";
    First().OnNetListGetSettings();
    ASSERT_EQ(host.messages.size(), 1u);  // the view's own error message
    EXPECT_TRUE(g_strLanStatus.empty());
    for (auto& w : windows) EXPECT_EQ(w.status, u"");
    for (auto& l : lists) EXPECT_EQ(l->m_nConnectedSerial, -1);
    // The entry still has serial 0 in the file: nothing about the device is stored unless the read
    // succeeds.
    EXPECT_EQ(FileRows()[0].serial, 0u);
}

// Both entries lead to the same simulated device, but by two different address texts. What counts
// as the device read last is decided by address and port as written in the list.
TEST_F(LanListRead, PasswordOptionAsksExceptForTheDeviceReadLast) {
    WriteList({{u"127.0.0.1", dev->Port()}, {u"localhost", dev->Port()}});
    for (auto& w : windows) w.passwdOpt = 1;
    FirstWnd().typedPassword = u"qubo";
    FirstWnd().selected = 0;
    First().OnNetListGetSettings();
    EXPECT_EQ(FirstWnd().passwordAsks, 1);
    ASSERT_FALSE(g_strLanStatus.empty());

    // The log is emptied so that commands seen below can only come from the second read.
    dev->ClearLog();
    // This password would be refused by the device. A read without an error message therefore
    // shows that the box was skipped and the earlier password used again.
    FirstWnd().typedPassword = u"not-this";
    First().OnNetListGetSettings();  // same address and port: the target's password
    EXPECT_EQ(FirstWnd().passwordAsks, 1);
    EXPECT_FALSE(dev->Commands().empty());
    EXPECT_TRUE(host.messages.empty());

    // Another entry asks; Cancel changes nothing.
    dev->ClearLog();
    const std::u16string status = g_strLanStatus;
    // From here the recorder answers the password box with Cancel. The box is counted as shown,
    // but no command reaches the device and the status keeps naming the earlier one.
    FirstWnd().passwordOk = false;
    FirstWnd().selected = 1;
    First().OnNetListGetSettings();
    EXPECT_EQ(FirstWnd().passwordAsks, 2);
    EXPECT_TRUE(dev->Commands().empty());
    EXPECT_EQ(g_strLanStatus, status);
}

TEST_F(LanListRead, UnsentEditsAskOnlyOnceALanDeviceWasRead) {
    WriteList({{u"127.0.0.1", dev->Port(), 0, {}, 0, u"qubo"}});
    // Unsent edits exist from the start, yet the first read asks nothing because no LAN device has
    // been read and the status text is empty. After that read the same mask leads to the question.
    host.lan.unsentMask = 1;
    FirstWnd().selected = 0;
    First().OnNetListGetSettings();
    EXPECT_TRUE(FirstWnd().questions.empty());
    ASSERT_FALSE(g_strLanStatus.empty());

    dev->ClearLog();
    // With an empty queue the recorder answers Yes, so No has to be queued. It stops the read
    // before any command and leaves the status in place.
    FirstWnd().answers = {false};
    First().OnNetListGetSettings();
    ASSERT_EQ(FirstWnd().questions.size(), 1u);
    EXPECT_EQ(FirstWnd().questions[0], u"(ネットワーク経由の設定)\n送信していない設定項目があります。よろしいですか？");
    EXPECT_TRUE(dev->Commands().empty());
    EXPECT_FALSE(g_strLanStatus.empty());
}

// The refusal comes from the address text, before anything is sent, even though the serial is
// known and a row is selected.
TEST_F(LanListRead, DhcpPlaceholderIsNotRead) {
    WriteList({{u"DHCP(00740001)", dev->Port(), 0x00740001}});
    FirstWnd().selected = 0;
    First().OnNetListGetSettings();
    ASSERT_EQ(FirstWnd().messages.size(), 1u);
    EXPECT_EQ(FirstWnd().messages[0], LoadResString(3402));
    EXPECT_TRUE(dev->Commands().empty());
}

TEST_F(LanListRead, DoubleClickReadsOnlyWhenIdle) {
    WriteList({{u"127.0.0.1", dev->Port(), 0, {}, 0, u"qubo"}});
    FirstWnd().selected = 0;
    // With the flag at 0 the double click is ignored without a trace. It is set to 1 again before
    // the second double click, which then has to do the read.
    g_bCommIdle = 0;
    First().OnDoubleClick(0);
    g_bCommIdle = 1;
    EXPECT_TRUE(dev->Commands().empty());
    EXPECT_TRUE(g_strLanStatus.empty());
    First().OnDoubleClick(0);
    EXPECT_FALSE(dev->Commands().empty());
    EXPECT_FALSE(g_strLanStatus.empty());
}

TEST_F(LanListRead, VisibleListShowsTheSameTopRowAfterTheRead) {
    std::vector<Row> rows;
    for (int i = 0; i < 8; ++i) rows.push_back({u"10.0.0." + std::u16string(1, char16_t(u'1' + i)), 62500});
    rows.push_back({u"127.0.0.1", dev->Port(), 0, {}, 0, u"qubo"});
    WriteList(rows);
    for (auto& w : windows) w.visible = false;
    windows[1].visible = true;
    windows[1].top = 3;
    windows[1].selected = 8;
    // A leftover value that must not be used: the scrolls come to 3 * 17 = 51 pixels, from the
    // window's top row 3, and not to 5 * 17. After the read the field is 0 again.
    lists[1]->m_nTopIndex = 5;
    lists[1]->OnNetListGetSettings();
    ASSERT_FALSE(g_strLanStatus.empty());
    // Scrolled back after the clearing refill and after the marking refill.
    EXPECT_EQ(windows[1].scrolls, (std::vector<int>{3 * 17, 3 * 17}));
    EXPECT_EQ(windows[1].top, 3);
    EXPECT_EQ(lists[1]->m_nTopIndex, 0);
    // The other pages are not visible, so their lists are refilled but not scrolled back.
    EXPECT_TRUE(windows[0].scrolls.empty());
    EXPECT_TRUE(windows[2].scrolls.empty());
}

}  // namespace
