/*
 * Checks how address list entries are built from device parameters and how single entries are
 * merged into, or removed from, the list file. The file tests share the fixture's file and dir:
 * they put a list on disk, make one call, then reload the list or compare raw bytes. The result
 * code is checked along with the disk: 1 for a plain write, 0 when nothing was changed,
 * ADDRLIST_NOT_UPDATED for a file that cannot be read, and ADDRLIST_ORIGINAL_KEPT when the list
 * was written after its unscrambled or damaged predecessor was copied aside.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "StoreTestUtil.h"
#include "core/store/AddressListUpdate.h"
#include "core/util/Validators.h"
#include "platform/Cp932.h"
#include "tests/support/NoHardLinks.h"

namespace fs = std::filesystem;
class AddressListUpdateTest : public storetest::AddressListFileTest {};
using storetest::ReadAll;

namespace {

// The ports, password, name and model here all differ from those in Stored(), so after a merge
// each field shows which side it came from: port 62500 against 1000, HTTP port 8080 against 80.
DeviceParams Device(uint32_t serial) {
    DeviceParams p;
    p.UINF.SER = serial;
    p.UINF.NAME = u"\u6e29\u5ea6\u8a08";  // 温度計
    p.NETP.PW = u"lanpass";
    p.NETP.DHCP = 0;
    p.NETP.IP = u"10.0.0.5";
    p.NSRV.SOCPT = 62500;
    p.NSRV.HTTPPT = 8080;
    p.m_cModel = kModelB2;
    return p;
}

AddressListEntry Stored(uint32_t serial, std::u16string_view address) {
    AddressListEntry e;
    e.SetAddress(address);
    e.nPort = 1000;
    e.dwSerial = serial;
    e.SetPasswd(u"old");
    e.wModel = u'8';
    e.SetName(u"old name");
    e.nHttpPort = 80;
    return e;
}

// The load result is dropped, so a failed load shows up only in the contents. Callers therefore
// assert the size before they index into the list.
std::vector<AddressListEntry> LoadAll() {
    std::vector<AddressListEntry> list;
    LoadAddressList(list);
    return list;
}

}  // namespace

TEST(AddressListEntryFromParams, UsbEntry) {
    DeviceParams p = Device(0x00ABCDEF);
    AddressListEntry e = MakeUsbAddressEntry(p);
    EXPECT_EQ(e.GetAddress(), u"10.0.0.5");
    EXPECT_EQ(e.nPort, 62500);
    EXPECT_EQ(e.dwSerial, 0x00ABCDEFu);
    EXPECT_EQ(e.GetPasswd(), u"lanpass");
    EXPECT_EQ(e.wModel, u';');
    EXPECT_EQ(e.GetName(), u"\u6e29\u5ea6\u8a08");
    EXPECT_EQ(e.nHttpPort, 8080);
    p.NETP.DHCP = 1;
    EXPECT_EQ(MakeUsbAddressEntry(p).GetAddress(), u"DHCP(00abcdef)");
    EXPECT_EQ(CheckDhcpText(MakeDhcpMarker(0xFFFFFFFF)), 0);
    // Texts longer than their field are cut, the terminator kept.
    p.UINF.NAME = std::u16string(60, u'n');
    // 60 characters go in and 39 come out, so the name field holds 40 units with its terminator.
    EXPECT_EQ(MakeUsbAddressEntry(p).GetName(), std::u16string(39, u'n'));
}

TEST(AddressListEntryFromParams, LanEntryTakesTheConnectedTarget) {
    DeviceParams p = Device(0x42);
    AddressListEntry e = MakeLanAddressEntry(p, u"logger.local", 6000);
    EXPECT_EQ(e.GetAddress(), u"logger.local");
    EXPECT_EQ(e.nPort, 6000);
    EXPECT_EQ(e.dwSerial, 0x42u);
    EXPECT_EQ(e.GetPasswd(), u"lanpass");
    EXPECT_EQ(e.nHttpPort, 8080);
}

TEST_F(AddressListUpdateTest, MergeAddressRules) {
    // The stored address survives in two situations: it is a host name, or the incoming address is
    // a marker while dhcp is 0. In every other row the incoming address wins. dhcp is passed as
    // the first argument of MergeAddressEntry.
    struct Case {
        std::u16string stored, incoming;
        int dhcp;
        bool keepsStored;
    };
    // The marker is built for serial 7, the serial of the merged device. In the row that stores
    // this same marker, kept and replaced addresses look alike, so that row really checks only the
    // other fields.
    const std::u16string marker = MakeDhcpMarker(7);
    const std::vector<Case> cases{
        {u"logger.example", marker, 1, true},     // a host name always stays
        {u"logger.example", u"10.1.1.1", 0, true},
        {u"10.0.0.9", marker, 0, true},           // known by IP, device already on DHCP
        {marker, marker, 0, true},
        {u"10.0.0.9", marker, 1, false},          // DHCP switched on by this send
        {u"DHCP(00000001)", marker, 1, false},
        {u"10.0.0.9", u"10.0.0.10", 0, false},    // address changed
        {marker, u"10.0.0.10", 1, false},
        {u"10.0.0.9", u"host.new", 0, false},     // anything but a marker replaces
    };
    for (const Case& c : cases) {
        // The entry with serial 1 comes first so that a merge that took the first record instead
        // of matching the serial would fail. It must also come back unchanged.
        ASSERT_EQ(SaveAddressList({Stored(1, u"1.1.1.1"), Stored(7, c.stored)}), 1);
        AddressListEntry e = MakeLanAddressEntry(Device(7), c.incoming, 62000);
        // Starts as true so that the false expected below can only have been written by the merge.
        bool appended = true;
        ASSERT_EQ(MergeAddressEntry(c.dhcp, e, &appended), 1);
        EXPECT_FALSE(appended);
        auto list = LoadAll();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0], Stored(1, u"1.1.1.1"));
        const AddressListEntry& got = list[1];
        EXPECT_EQ(got.GetAddress(), c.keepsStored ? c.stored : c.incoming)
            << std::string(c.stored.begin(), c.stored.end()) << " <- "
            << std::string(c.incoming.begin(), c.incoming.end()) << " dhcp " << c.dhcp;
        // Everything else is the new entry's.
        AddressListEntry expect = e;
        // The address was judged above, so it is copied over to let one comparison cover the
        // remaining fields, such as port 62000 replacing 1000.
        expect.SetAddress(got.GetAddress());
        EXPECT_EQ(got, expect);
    }
}

TEST_F(AddressListUpdateTest, MergeAppendsNewDeviceAndUpdatesFirstOnly) {
    bool appended = false;
    ASSERT_EQ(MergeAddressEntry(0, MakeUsbAddressEntry(Device(5)), &appended), 1);  // no file yet
    EXPECT_TRUE(appended);
    ASSERT_EQ(LoadAll().size(), 1u);

    // Serial 5 occurs twice. Only the record at index 1 may change, and the duplicate at index 2
    // must stay exactly as stored.
    ASSERT_EQ(SaveAddressList({Stored(9, u"1.1.1.1"), Stored(5, u"2.2.2.2"), Stored(5, u"3.3.3.3")}), 1);
    ASSERT_EQ(MergeAddressEntry(0, MakeUsbAddressEntry(Device(5)), &appended), 1);
    EXPECT_FALSE(appended);
    auto list = LoadAll();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].GetAddress(), u"10.0.0.5");
    EXPECT_EQ(list[1].GetPasswd(), u"lanpass");
    EXPECT_EQ(list[2], Stored(5, u"3.3.3.3"));

    ASSERT_EQ(MergeAddressEntry(0, MakeUsbAddressEntry(Device(6)), &appended), 1);
    EXPECT_TRUE(appended);
    list = LoadAll();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].dwSerial, 6u);
}

TEST_F(AddressListUpdateTest, SerialZeroIsNeverMerged) {
    // A stored entry may have serial 0 too, so matching on 0 would overwrite or delete this one.
    // Merge and remove both return 0 and leave the bytes as they were.
    ASSERT_EQ(SaveAddressList({Stored(0, u"typed.in.by.user")}), 1);
    const std::string before = ReadAll(file);
    bool appended = true;
    EXPECT_EQ(MergeAddressEntry(1, MakeUsbAddressEntry(Device(0)), &appended), 0);
    EXPECT_FALSE(appended);
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_EQ(RemoveAddressEntry(0), 0);
    EXPECT_EQ(ReadAll(file), before);
}

TEST_F(AddressListUpdateTest, UnreadableFileIsNeverOverwritten) {
    // Unreadable: a link to a folder (a rename would replace the link itself).
    fs::create_directory(dir.path / "folder");
    fs::create_symlink(dir.path / "folder", file);
    EXPECT_EQ(MergeAddressEntry(0, MakeUsbAddressEntry(Device(5))), ADDRLIST_NOT_UPDATED);
    EXPECT_EQ(RemoveAddressEntry(5), ADDRLIST_NOT_UPDATED);
    EXPECT_EQ(SaveAddressList({Stored(5, u"2.2.2.2")}), ADDRLIST_NOT_UPDATED);
    // Saving an empty list normally deletes the file, so this path needs its own check that the
    // link is left in place.
    EXPECT_EQ(SaveAddressList({}), ADDRLIST_NOT_UPDATED);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_FALSE(fs::exists(dir.path / "AddrList.dat.unscrambled"));
    EXPECT_EQ(qubo::cp932::ToUtf8(AddressListSaveMessage(ADDRLIST_NOT_UPDATED)),
              "アドレスリストのファイルを正しく読み取れないため、アドレスリストは更新されませんでした。");
}

namespace {

// A list an older version wrote unscrambled: the committed fixture.
std::string UnscrambledFixture() {
    const fs::path fixture = fs::path(STORE_GOLDEN_DIR) / "AddrList-unscrambled.dat";
    // With this variable set the fixture is rewritten from the current encoder before it is read.
    // Without it the committed bytes are used, which is what ties the test to the stored format.
    // The records are simply joined, with nothing before or between them.
    if (std::getenv("QUBO_UPDATE_GOLDEN")) {
        std::string raw;
        // The order matters to the callers: the merge of a known device expects serial 5, with its
        // host name, at index 0.
        for (const AddressListEntry& e : {Stored(5, u"lab.example"), Stored(9, u"10.0.0.9")}) {
            const AddressRecordBytes b = EncodeAddressEntry(e);
            raw.append(reinterpret_cast<const char*>(b.data()), b.size());
        }
        EXPECT_TRUE(qubo::platform::WriteFileAtomic(fixture, raw));
    }
    return ReadAll(fixture);
}

std::string RandomJunk() {
    // The fixed seed gives the same 700 bytes on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    std::string junk(700, '\0');
    for (char& c : junk) c = static_cast<char>(rng());
    return junk;
}

// A good file with one flipped bit: it fails the checks as well.
std::string FlippedGoodFile(const fs::path& file) {
    // This saves to the list path itself, so the caller must write the damaged bytes back there
    // afterwards.
    EXPECT_EQ(SaveAddressList({Stored(5, u"2.2.2.2")}), 1);
    std::string bad = ReadAll(file);
    bad[100] = static_cast<char>(bad[100] ^ 0x01);
    return bad;
}

}  // namespace

// A file that reads only as raw records is the list the user has: the first
// write keeps it beside the list, says where, and writes the list scrambled
// with every record it read; later writes find a proper list and say nothing.
TEST_F(AddressListUpdateTest, FileReadAsRawRecordsIsKeptBesideTheFirstWrite) {
    enum class Original { Unscrambled, Junk, FlippedBit };
    enum class Writer { MergeNew, MergeKnown, Remove, SaveEmpty };
    struct Case {
        Original original;
        Writer writer;
    };
    const Case cases[] = {
        {Original::Unscrambled, Writer::MergeNew}, {Original::Unscrambled, Writer::MergeKnown},
        {Original::Unscrambled, Writer::Remove},   {Original::Unscrambled, Writer::SaveEmpty},
        {Original::Junk, Writer::MergeNew},        {Original::FlippedBit, Writer::MergeNew},
        {Original::FlippedBit, Writer::Remove},
    };
    const fs::path kept = dir.path / "AddrList.dat.unscrambled";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "original " << static_cast<int>(c.original) << " writer "
                                        << static_cast<int>(c.writer));
        // Both files go before each case. A copy left by the previous case would occupy the first
        // name and push the next one to the name ending in -2.
        fs::remove(file);
        fs::remove(kept);
        const std::string original = c.original == Original::Unscrambled ? UnscrambledFixture()
                                     : c.original == Original::Junk      ? RandomJunk()
                                                                         : FlippedGoodFile(file);
        ASSERT_TRUE(qubo::platform::WriteFileAtomic(file, original));
        // The expected list starts from what the loader returned, because the records read out of
        // junk or a damaged file cannot be written down beforehand. The steps below then apply the
        // same change to it by hand.
        std::vector<AddressListEntry> records;
        AddressListLoad how{};
        ASSERT_EQ(LoadAddressList(records, &how), 1);
        ASSERT_EQ(how, AddressListLoad::Raw);
        if (c.original == Original::Unscrambled) {
            ASSERT_EQ(records.size(), 2u);
        }

        std::vector<AddressListEntry> expect = records;
        int result = 0;
        switch (c.writer) {
        case Writer::MergeNew:
            result = MergeAddressEntry(0, MakeUsbAddressEntry(Device(7)));
            expect.push_back(MakeUsbAddressEntry(Device(7)));
            break;
        case Writer::MergeKnown:
            result = MergeAddressEntry(0, MakeUsbAddressEntry(Device(5)));
            expect[0] = MakeUsbAddressEntry(Device(5));
            expect[0].SetAddress(u"lab.example");  // a host name stays
            break;
        case Writer::Remove:
            // Removal takes the first match, and the serial is that of record 0, so erasing the
            // first element mirrors it.
            result = RemoveAddressEntry(expect[0].dwSerial);
            expect.erase(expect.begin());
            break;
        case Writer::SaveEmpty:
            result = SaveAddressList({});
            expect.clear();
            break;
        }
        ASSERT_EQ(result, ADDRLIST_ORIGINAL_KEPT);
        // The original, byte for byte, owner only as the list.
        EXPECT_EQ(ReadAll(kept), original);
        EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(GetKeptAddressListFile(), kept);
        EXPECT_EQ(qubo::cp932::ToUtf8(AddressListSaveMessage(result)),
                  "アドレスリストのファイルを正しい形式で読み取れなかったため、元のファイルを次の名前で残してから、"
                  "アドレスリストを保存し直しました。\n\n" +
                      kept.string());
        // The list, scrambled, with every record that was read.
        std::vector<AddressListEntry> now;
        // An empty list is stored as no file at all, so there is nothing to load back.
        if (expect.empty()) {
            EXPECT_FALSE(fs::exists(file));
        } else {
            ASSERT_EQ(LoadAddressList(now, &how), 1);
            EXPECT_EQ(how, AddressListLoad::Scrambled);
            EXPECT_EQ(now, expect);
        }
        // Told once: the next write finds a proper list (or none).
        EXPECT_EQ(MergeAddressEntry(0, MakeUsbAddressEntry(Device(8))), 1);
        EXPECT_EQ(AddressListSaveMessage(1), u"");
        // The copy still holds the first contents and no second copy exists, so the later merge
        // did not set the file aside again.
        EXPECT_EQ(ReadAll(kept), original);
        EXPECT_FALSE(fs::exists(dir.path / "AddrList.dat.unscrambled-2"));
    }
}

// Also on a file system without hard links (FAT, exFAT), where the copy's
// name is taken by an exclusive create instead.
TEST_F(AddressListUpdateTest, AnEarlierKeptFileIsNeverOverwritten) {
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
        // The optional limits the object to one pass of the loop: it is created only for the
        // second pass and destroyed at its end.
        std::optional<testsupport::NoHardLinks> without;
        if (!hardLinks) without.emplace();
        for (const auto& f : fs::directory_iterator(dir.path)) fs::remove(f.path());
        const fs::path first = dir.path / "AddrList.dat.unscrambled";
        const fs::path second = dir.path / "AddrList.dat.unscrambled-2";
        // Occupies the first name, so the copy has to go to the one ending in -2.
        ASSERT_TRUE(qubo::platform::WriteFileAtomic(first, "kept before"));
        const std::string original = UnscrambledFixture();
        ASSERT_TRUE(qubo::platform::WriteFileAtomic(file, original));
        EXPECT_EQ(MergeAddressEntry(0, MakeUsbAddressEntry(Device(7))), ADDRLIST_ORIGINAL_KEPT);
        EXPECT_EQ(ReadAll(first), "kept before");
        EXPECT_EQ(GetKeptAddressListFile(), second);
        EXPECT_EQ(ReadAll(second), original);
        EXPECT_EQ(fs::status(second).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        // Two records from the fixture plus the merged serial 7.
        EXPECT_EQ(LoadAll().size(), 3u);
        // The list and the two copies, no temporary file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 3);

        // With no free name left the original cannot be kept: nothing is written.
        ASSERT_TRUE(qubo::platform::WriteFileAtomic(file, original));
        // The plain name and -2 are already taken, so filling -3 to -100 uses up the rest. The raw
        // contents were put back first because the merge above had left a proper list, which needs
        // no copy.
        for (int n = 3; n <= 100; ++n)
            ASSERT_TRUE(
                qubo::platform::WriteFileAtomic(dir.path / ("AddrList.dat.unscrambled-" + std::to_string(n)), ""));
        EXPECT_EQ(MergeAddressEntry(0, MakeUsbAddressEntry(Device(7))), 0);
        EXPECT_EQ(ReadAll(file), original);
    }
}

TEST_F(AddressListUpdateTest, RemoveFirstMatchOnly) {
    ASSERT_EQ(SaveAddressList({Stored(5, u"2.2.2.2"), Stored(9, u"1.1.1.1"), Stored(5, u"3.3.3.3")}), 1);
    const std::string before = ReadAll(file);
    EXPECT_EQ(RemoveAddressEntry(77), 0);  // no such serial: untouched
    EXPECT_EQ(ReadAll(file), before);
    ASSERT_EQ(RemoveAddressEntry(5), 1);
    auto list = LoadAll();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], Stored(9, u"1.1.1.1"));
    EXPECT_EQ(list[1], Stored(5, u"3.3.3.3"));
    // One entry with serial 5 is left after the first removal, so these two calls empty the list.
    ASSERT_EQ(RemoveAddressEntry(9), 1);
    ASSERT_EQ(RemoveAddressEntry(5), 1);
    EXPECT_FALSE(fs::exists(file));  // removing the last entry deletes the file
    // With no file left, removal returns 0 as for an unknown serial, not ADDRLIST_NOT_UPDATED.
    EXPECT_EQ(RemoveAddressEntry(5), 0);
}
