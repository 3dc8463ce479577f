// The device list's search and the search dialog's searches against simulated
// devices, inside network namespaces that the test makes.

#include <sys/stat.h>

#include <chrono>
#include <functional>

#include "core/comm/CommWait.h"
#include "core/lan/LanSearch.h"
#include "core/lan/OpeSearch.h"
#include "tests/lan/LanTestUtil.h"
#include "tests/udpsearch/SearchFixture.h"
#include "udpsearch/NvUdpSearch.h"
#include "core/view/ViewLogic.h"

namespace {

using namespace std::chrono_literals;
using lantest::Row;
using qubotest::MakeDevice;

// Both searches run in the library's namespace while a responder answers from the peer's. For the
// page search, the list file is written first, the page loads it, SearchLanDevices merges the
// replies into the page's entries and stores them, and the test reads the file again. The dialog
// search touches no file and hands its rows to a window that records them. The two share
// g_bSearching, which lets one search run at a time, so the tests set it by hand to play another
// search and check that it is 0 afterwards.
constexpr uint32_t kSerial = 0x00700123;  // model 56

// A device list page: its own entries, the file, and what the search asked of it.
class FakePage : public ILanSearchPage {
public:
    std::vector<AddressListEntry> entries;
    int selected = -1;
    std::vector<int> selections;
    // lastStore keeps the result of the latest save, which tells a plain save (1) from one that
    // also kept the original file.
    int stores = 0, refreshes = 0, lastStore = 0;
    std::vector<std::u16string> statusTexts;

    // The reference lets the merge change the page's own entries, which StoreList then saves.
    std::vector<AddressListEntry>& SearchEntries() override { return entries; }
    void StoreList() override {
        ++stores;
        lastStore = SaveAddressList(entries);
    }
    // A value of -1 means that no row is selected, and then the search must not select one after
    // its refresh.
    int GetSelectedRow() override { return selected; }
    void SelectRow(int row) override { selections.push_back(row); }
    // The entries are dropped and read again from the file, so a change that was merged but not
    // stored would be lost here.
    void RefreshAddressLists() override {
        ++refreshes;
        entries.clear();
        LoadAddressList(entries);
    }
    void SetStatusText(std::u16string_view text) override {
        // A text repeated in a row is recorded once, so a test can compare the exact sequence
        // however often the search sets the same text.
        if (statusTexts.empty() || statusTexts.back() != text) statusTexts.emplace_back(text);
    }
    void* SearchParent() override { return this; }
};

class LanSearchNet : public qubotest::SearchFixture {
protected:
    // The list file, the pump and g_bSearching are process-wide, so they are set here and put back
    // in TearDown.
    void SetUp() override {
        qubotest::SearchFixture::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be
        // checked before this one goes on.
        if (IsSkipped() || HasFatalFailure()) return;
        file_ = dir_ / "AddrList.dat";
        SetAddressListFile(file_);
        g_bSearching = 0;
    }
    void TearDown() override {
        // The pumps capture local variables of the test by reference. These are gone by now, so
        // the pump must not be called again.
        SetUiPump({});
        SetAddressListFile({});
        g_bSearching = 0;
        qubotest::SearchFixture::TearDown();
    }
    void WriteList(const std::vector<Row>& rows) { ASSERT_EQ(SaveAddressList(lantest::ToEntries(rows)), 1); }
    // Reads the file and not the page's entries, so it shows what was really stored.
    std::vector<Row> FileRows() {
        std::vector<AddressListEntry> list;
        LoadAddressList(list);
        return lantest::ToRows(list);
    }
    LanSearchOutcome RunPageSearch(FakePage& page) {
        page.RefreshAddressLists();
        // The load above counts as a refresh too. Resetting the counter leaves only the refreshes
        // made by the search.
        page.refreshes = 0;
        // If the lambda never runs, the outcome stays Dropped and a test that expects a merge
        // fails.
        LanSearchOutcome outcome = LanSearchOutcome::Dropped;
        InLib([&] { outcome = SearchLanDevices(page); });
        return outcome;
    }
    std::filesystem::path file_;
};

TEST_F(LanSearchNet, DeviceWithNewAddressIsFoundBySerial) {
    OneLink();
    AddPeerAddresses("a1", {"10.200.1.20"});
    devsim::UdpDevice d = MakeDevice(1, "10.200.1.20");
    d.serial = kSerial;
    d.port = 62500;
    d.name = "Lab";
    responder_.AddDevice(d);
    StartDevices();
    // The first entry has the device's serial but an old address, so only the serial can link
    // them. Its password must come through the merge, and the second entry must stay as it is.
    WriteList({{u"10.200.1.5", 62500, kSerial, u"Lab", 56, u"pw"}, {u"10.200.1.99", 62500}});

    FakePage page;
    page.selected = 1;
    EXPECT_EQ(RunPageSearch(page), LanSearchOutcome::Merged);
    EXPECT_EQ(FileRows(), (std::vector<Row>{{u"10.200.1.20", 62500, kSerial, u"Lab", 56, u"pw"}, {u"10.200.1.99", 62500}}));
    EXPECT_EQ(page.stores, 1);
    EXPECT_EQ(page.refreshes, 1);
    // The refresh rebuilds the list, so the row selected before it has to be selected again,
    // exactly once.
    EXPECT_EQ(page.selections, std::vector<int>{1});
    EXPECT_EQ(page.statusTexts, (std::vector<std::u16string>{u"ネットワーク検索中", u""}));
    EXPECT_EQ(g_bSearching.load(), 0);
    // The library's replies were released once the worker had ended.
    uint16_t port = 0;
    EXPECT_EQ(NvUdpSearch_GetSearchInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &port,
                                        nullptr, nullptr, nullptr),
              0);
}

// The search merge follows the rule of every writer: a file that reads only
// as raw records is kept beside the list, which learns the device.
TEST_F(LanSearchNet, FileReadAsRawRecordsIsKeptAndTheListLearnsTheDevice) {
    OneLink();
    AddPeerAddresses("a1", {"10.200.1.20"});
    devsim::UdpDevice d = MakeDevice(1, "10.200.1.20");
    d.serial = kSerial;
    d.port = 62500;
    responder_.AddDevice(d);
    StartDevices();
    // The returned bytes are kept to compare them with the copy that the save leaves beside the
    // list.
    const std::string before = lantest::WriteUnscrambledList(file_, {{u"10.200.1.5", 62500, kSerial, u"Lab", 56}});

    FakePage page;
    EXPECT_EQ(RunPageSearch(page), LanSearchOutcome::Merged);
    EXPECT_EQ(page.stores, 1);
    EXPECT_EQ(page.lastStore, ADDRLIST_ORIGINAL_KEPT);
    EXPECT_EQ(lantest::FileBytes(dir_ / "AddrList.dat.unscrambled"), before);
    // This load expects the scrambled form, so it also proves that the raw file was replaced by a
    // normal list.
    const std::vector<AddressListEntry> list = lantest::LoadScrambledList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].GetAddress(), u"10.200.1.20");
    EXPECT_EQ(list[0].dwSerial, kSerial);
}

TEST_F(LanSearchNet, TypedEntryLearnsTheDeviceAndOthersStay) {
    OneLink();
    AddPeerAddresses("a1", {"10.200.1.30", "10.200.1.31"});
    devsim::UdpDevice a = MakeDevice(1, "10.200.1.30");
    a.serial = kSerial;
    a.port = 62500;
    a.name = "Typed";
    devsim::UdpDevice b = MakeDevice(2, "10.200.1.31");
    b.serial = 0x00720002;
    b.port = 62500;
    responder_.AddDevice(a);
    responder_.AddDevice(b);
    StartDevices();
    // Device a matches the first entry by address and port. Device b changes nothing: the second
    // entry has its address but port 62400 instead of 62500, and the third has its serial but
    // holds a host name.
    WriteList({{u"10.200.1.30", 62500}, {u"10.200.1.31", 62400}, {u"gate.example", 62500, 0x00720002, u"Gate", 57}});

    FakePage page;
    EXPECT_EQ(RunPageSearch(page), LanSearchOutcome::Merged);
    EXPECT_EQ(FileRows(), (std::vector<Row>{{u"10.200.1.30", 62500, kSerial, u"Typed", 56},
                                            {u"10.200.1.31", 62400},
                                            {u"gate.example", 62500, 0x00720002, u"Gate", 57}}));
    EXPECT_TRUE(page.selections.empty()) << "no row was selected before the merge";
}

TEST_F(LanSearchNet, NoChangeWritesNoFileButRefreshes) {
    OneLink();
    AddPeerAddresses("a1", {"10.200.1.40"});
    responder_.AddDevice(MakeDevice(4, "10.200.1.40"));  // not in the list
    StartDevices();
    WriteList({{u"10.200.1.5", 62500, kSerial, u"Lab", 56}});
    struct stat before {};
    ASSERT_EQ(::stat(file_.c_str(), &before), 0);

    FakePage page;
    // Merged means that replies came and were processed, even if no entry changed. The list is
    // then refreshed but not stored.
    EXPECT_EQ(RunPageSearch(page), LanSearchOutcome::Merged);
    EXPECT_EQ(page.stores, 0);
    EXPECT_EQ(page.refreshes, 1);
    struct stat after {};
    ASSERT_EQ(::stat(file_.c_str(), &after), 0);
    // A save that puts a new file in place of the old one would change the inode number.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(LanSearchNet, NoReplyMergesNothing) {
    OneLink();
    StartDevices();  // no devices
    WriteList({{u"10.200.1.5", 62500, kSerial, u"Lab", 56}});
    FakePage page;
    EXPECT_EQ(RunPageSearch(page), LanSearchOutcome::NoReply);
    // Without a reply the page is not even refreshed, but the status text and the busy flag must
    // still be cleared.
    EXPECT_EQ(page.refreshes, 0);
    EXPECT_EQ(page.statusTexts.back(), u"");
    EXPECT_EQ(g_bSearching.load(), 0);
}

TEST_F(LanSearchNet, SearchWhileOneRunsIsDropped) {
    OneLink();
    responder_.AddDevice(MakeDevice(1, "10.200.1.2"));
    StartDevices();
    FakePage page;
    // Events pumped during the wait start another search: it must return at once.
    std::vector<LanSearchOutcome> nested;
    SetUiPump([&] {
        // Three attempts are enough, and the limit gives the vector a fixed length to compare
        // with.
        if (nested.size() < 3) nested.push_back(SearchLanDevices(page));
    });
    EXPECT_EQ(RunPageSearch(page), LanSearchOutcome::Merged);
    EXPECT_EQ(nested, std::vector<LanSearchOutcome>(3, LanSearchOutcome::Dropped));
    EXPECT_EQ(responder_.Requests().size(), 1u) << "only one search reached the device";

    // The flag stays set until TearDown, as a dropped search must not clear what another search
    // owns.
    g_bSearching = 1;  // e.g. the search dialog
    EXPECT_EQ(RunPageSearch(page), LanSearchOutcome::Dropped);
    // The count is still 1 from the search above, so the dropped one sent nothing.
    EXPECT_EQ(responder_.Requests().size(), 1u);
}

TEST_F(LanSearchNet, LateResultIsNotMergedButAwaited) {
    OneLink();
    // Every address is an adapter that the library sends on, 100 ms apart:
    // with these the search outlasts the user-interface wait.
    std::vector<std::string> many;
    // The loop makes 26 addresses, .100 to .125, which add about 2.6 s of sending at 100 ms each.
    // The device's address, .50, lies outside this range.
    for (int i = 100; i < 126; ++i) many.push_back("10.200.1." + std::to_string(i) + "/24");
    ASSERT_TRUE(lab_.AddAddresses(lib_, "a0", many)) << lab_.Error();
    AddPeerAddresses("a1", {"10.200.1.50"});
    devsim::UdpDevice d = MakeDevice(1, "10.200.1.50");
    d.serial = kSerial;
    d.port = 62500;
    responder_.AddDevice(d);
    StartDevices();
    WriteList({{u"10.200.1.5", 62500, kSerial, u"Lab", 56}});

    FakePage page;
    const auto t0 = std::chrono::steady_clock::now();
    // The outcome reports the timeout, but the call returns only after the worker has ended. Only
    // then may the flag be 0 and another search start.
    EXPECT_EQ(RunPageSearch(page), LanSearchOutcome::TimedOut);
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(elapsed, 4s) << "the worker's whole search was waited for";
    EXPECT_EQ(page.refreshes, 0);
    // A merge of the late reply would have changed .5 to .50, as the serial is the same.
    EXPECT_EQ(FileRows(), (std::vector<Row>{{u"10.200.1.5", 62500, kSerial, u"Lab", 56}}));
    EXPECT_EQ(g_bSearching.load(), 0);
}

// The search dialog's window: what it was asked to show.
class FakeSearchWindow : public IOpeSearchWindow {
public:
    int clears = 0;
    // Each call is kept as its own list, so the tests can count the fills and compare one search
    // with the next.
    std::vector<std::vector<SearchRow>> fills;
    std::vector<bool> cursors;
    void ClearList() override { ++clears; }
    void FillList(const std::vector<SearchRow>& rows) override { fills.push_back(rows); }
    void SetBusyCursor(bool busy) override { cursors.push_back(busy); }
    void* SearchParent() override { return this; }
};

std::vector<std::u16string> Names(const std::vector<SearchRow>& rows) {
    std::vector<std::u16string> v;
    for (const SearchRow& r : rows) v.push_back(r.columns[SEARCH_COL_NAME]);
    return v;
}

TEST_F(LanSearchNet, DialogSearchesThreeTimesAndListsEachDeviceOnce) {
    OneLink();
    AddPeerAddresses("a1", {"10.200.1.60", "10.200.1.61"});
    devsim::UdpDevice a = MakeDevice(1, "10.200.1.60");
    a.serial = 0x00700001;
    a.name = "Family";
    // With three searches this device sends six replies and the other three, yet m_results must
    // hold two devices.
    a.faults.copies = 2;  // the same reply twice
    devsim::UdpDevice b = MakeDevice(2, "10.200.1.61");
    // 0x0A2C gives model 0x16, so the device is collected but left out of the rows while the
    // filter is on.
    b.serial = 0x0A2C0002;  // not of the family
    b.name = "Other";
    responder_.AddDevice(a);
    responder_.AddDevice(b);
    StartDevices();

    COpeSearchLogic logic;
    FakeSearchWindow window;
    std::vector<bool> nested;
    SetUiPump([&] {
        // The nested call is made once, during the outer search. It must return false and leave
        // the window alone, or the counts of fills and cursor changes below would be higher.
        if (nested.empty()) nested.push_back(logic.OnSearch(window));
    });
    bool ran = false;
    InLib([&] { ran = logic.OnSearch(window); });
    EXPECT_TRUE(ran);
    EXPECT_EQ(nested, std::vector<bool>{false}) << "a search inside the running one does nothing";
    // One request for each of the three searches that a single OnSearch makes.
    EXPECT_EQ(responder_.Requests().size(), 3u);
    EXPECT_EQ(logic.m_results.size(), 2u);
    ASSERT_EQ(window.fills.size(), 1u);
    EXPECT_EQ(Names(window.fills[0]), std::vector<std::u16string>{u"Family"});
    EXPECT_EQ(window.fills[0][0].columns[SEARCH_COL_ADDRESS], u"10.200.1.60");
    EXPECT_EQ(window.cursors, (std::vector<bool>{true, false}));
    EXPECT_EQ(logic.m_bBusy, 0);
    EXPECT_EQ(g_bSearching.load(), 0);

    // The device list shrinks: only the devices of the new search are listed.
    responder_.Stop();
    devsim::UdpResponder second;
    second.AddDevice(b);
    std::string error;
    bool started = false;
    ASSERT_TRUE(lab_.RunIn(peer_, [&] { started = second.Start(&error); })) << lab_.Error();
    ASSERT_TRUE(started) << error;
    SetUiPump({});
    // The remaining device is outside the family, so the filter has to be off for it to be listed.
    logic.SetSearchDsp(false);
    InLib([&] { logic.OnSearch(window); });
    ASSERT_EQ(window.fills.size(), 2u);
    EXPECT_EQ(Names(window.fills[1]), std::vector<std::u16string>{u"Other"});

    // Nobody answers: the "no result" row, not the rows of the search before.
    second.Stop();
    InLib([&] { logic.OnSearch(window); });
    ASSERT_EQ(window.fills.size(), 3u);
    // The filter is still off here, so a row left from the search before would show up.
    ASSERT_EQ(window.fills[2].size(), 1u);
    EXPECT_EQ(window.fills[2][0].columns[0], u"検索なし");
    // One clear for each OnSearch that ran; the nested one added none.
    EXPECT_EQ(window.clears, 3);
}

TEST_F(LanSearchNet, DialogDoesNotSearchWhileTheListSearches) {
    OneLink();
    StartDevices();
    COpeSearchLogic logic;
    FakeSearchWindow window;
    g_bSearching = 1;
    // Starts as true, so the false below can only come from OnSearch.
    bool ran = true;
    InLib([&] { ran = logic.OnSearch(window); });
    EXPECT_FALSE(ran);
    // A refused search must not empty the list that the window already shows.
    EXPECT_EQ(window.clears, 0);
    EXPECT_TRUE(responder_.Requests().empty());
}

}  // namespace
