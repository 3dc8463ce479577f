/*
 * Checks how a list of address entries is stored, from a single record up to the file on disk. An
 * entry is encoded as a 672-byte record, and the joined records are scrambled into one block 36
 * bytes longer, which is the file's content; loading goes the other way and takes the bytes as
 * plain records when the block's checks fail. The scrambler is compared with a slow second
 * implementation, and a committed file pins the format. Key string 2 and the file path are set
 * through free functions and outlast the call, so tests that change them set them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "StoreTestUtil.h"
#include "core/store/AddressList.h"

namespace fs = std::filesystem;
using storetest::AddressListFileTest;
using storetest::ReadAll;
using Bytes = std::vector<unsigned char>;

namespace {

// Tests tell entries apart by the serial. The password and name hold Japanese characters and the
// HTTP port is negative, so a wrong byte order or a lost sign shows up in the encoded record.
AddressListEntry SampleEntry(uint32_t serial, std::u16string_view address = u"192.168.1.20") {
    AddressListEntry e;
    e.SetAddress(address);
    e.nPort = 62500;
    e.dwSerial = serial;
    e.SetPasswd(u"pass\u30d1\u30b9");
    e.wModel = u'9';
    e.SetName(u"\u5009\u5eab-1");
    e.nHttpPort = -8080;
    return e;
}

// Joins the records with no header, count or tail. That is the input ScrambleData takes, and also
// what the loader accepts as a raw file. An empty list gives no bytes.
Bytes Concat(const std::vector<AddressListEntry>& list) {
    Bytes b;
    for (const auto& e : list) {
        auto r = EncodeAddressEntry(e);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// A failed ASSERT returns from this helper only: the calling test is marked as failed but runs on.
void WriteRaw(const fs::path& f, const Bytes& b) {
    ASSERT_TRUE(qubo::platform::WriteFileAtomic(
        f, std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
}

// The conversion from char maps every byte to 0..255, so bytes of 0x80 and above compare equal to
// the encoder's output even where char is signed.
Bytes FileBytes(const fs::path& f) {
    std::string s = ReadAll(f);
    return Bytes(s.begin(), s.end());
}

// Keeps the low 8 bits of each draw. One draw is used per byte, so changing a length also changes
// everything drawn later from the same generator; the fixed seeds make a failing case repeat.
Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (auto& c : b) c = static_cast<unsigned char>(rng());
    return b;
}

// The scrambling steps written out plainly: the tail, the key XOR, the column
// transposition, and the rotation done bit by bit on the whole block.
Bytes ReferenceScramble(const Bytes& data, std::string_view key1, std::string_view key2,
                        uint32_t sumAdjust = 0) {
    // The derived key acts in three places: byKey is the XOR mask, wSum chooses the column count
    // and nRotate the rotation. A non-zero sumAdjust ends up in the stored sum, which gives a
    // block whose key strings match but whose sum does not.
    ScrambleKey k = DeriveScrambleKey(key1, key2);
    Bytes p = data;
    // Each key string fills exactly 16 bytes, cut or padded with zeros, so with the 4 bytes of the
    // sum the tail is 16 + 16 + 4 = 36 bytes whatever the key lengths are.
    for (std::string_view key : {key1, key2})
        for (std::size_t i = 0; i < 16; ++i) p.push_back(i < key.size() ? key[i] : 0);
    uint32_t sum = sumAdjust;
    // The sum covers the data and both key fields before the XOR. It has to be complete before its
    // own four bytes are appended, low byte first.
    for (unsigned char c : p) sum += c;
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<unsigned char>(sum >> (8 * i)));
    // The width w lies between 32 and 63, and q is the number of full rows. One record makes a
    // 708-byte block: with wSum 4160, w is 32 and q is 22, so 704 bytes take part in the
    // transposition and the last 4 do not.
    const std::size_t len = p.size(), w = k.wSum % 32 + 32, q = len / w;
    for (std::size_t i = 0; i < len; ++i) p[i] ^= k.byKey[i % 16];
    Bytes y = p;
    // Reads the rows column by column: with w = 32 and q = 22, byte 33 (row 1, column 1) moves to
    // 1 * 22 + 1 = 23. y starts as a copy of p because the bytes past q * w are not written here.
    // A block shorter than w has q = 0 and keeps its order.
    for (std::size_t c = 0; c < w; ++c)
        for (std::size_t j = 0; j < q; ++j) y[c * q + j] = p[j * w + c];
    std::vector<bool> bits(len * 8), rotated(len * 8);
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = (y[i / 8] >> (7 - i % 8)) & 1;
    // Bit 0 is the top bit of byte 0, so this rotates the whole block to the right and the last
    // nRotate bits wrap round to the front. Adding bits.size() first keeps the unsigned
    // subtraction from dropping below zero.
    for (std::size_t i = 0; i < bits.size(); ++i)
        rotated[i] = bits[(i + bits.size() - static_cast<std::size_t>(k.nRotate)) % bits.size()];
    Bytes out(len, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (rotated[i]) out[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
    return out;
}

// Gives ScrambleData exactly the room it needs, the input plus the 36-byte tail, and passes its
// result on: the block's length or an error code.
int Scramble(const Bytes& in, Bytes& out) {
    out.assign(in.size() + 36, 0);
    return ScrambleData(in.data(), static_cast<int>(in.size()), out.data(), static_cast<int>(out.size()));
}

// Exact-size heap copies, so that AddressSanitizer sees any read or write past them.
int Unscramble(const Bytes& in, Bytes& out) {
    auto src = std::make_unique<unsigned char[]>(std::max<std::size_t>(in.size(), 1));
    std::copy(in.begin(), in.end(), src.get());
    // The capacity is the data length left once the tail is gone, or 0 for input too short to hold
    // a tail. The buffers have at least one byte, but the lengths passed on stay exact. On an
    // error n is negative and out ends up empty.
    std::size_t cap = in.size() >= 36 ? in.size() - 36 : 0;
    auto dst = std::make_unique<unsigned char[]>(std::max<std::size_t>(cap, 1));
    int n = UnscrambleData(src.get(), static_cast<int>(in.size()), dst.get(), static_cast<int>(cap));
    out.assign(dst.get(), dst.get() + (n > 0 ? n : 0));
    return n;
}

}  // namespace

// ---- record ----

TEST(AddressListRecord, FieldsSitAtTheirOffsets) {
    // The layout in bytes: address from 0 (192 UTF-16 units), port at 384, serial at 388, password
    // from 392 (80 units), model at 552, name from 556 (40 units), HTTP port at 636, reserved
    // bytes from 640 to 671. Numbers are stored low byte first: 62500 is 0xF424 and becomes 24 F4
    // 00 00.
    AddressListEntry e = SampleEntry(0x89ABCDEF, u"AB");
    auto b = EncodeAddressEntry(e);
    ASSERT_EQ(b.size(), 672u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{'A', 0, 'B', 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 384, b.begin() + 392), (Bytes{0x24, 0xF4, 0, 0, 0xEF, 0xCD, 0xAB, 0x89}));
    EXPECT_EQ(Bytes(b.begin() + 392, b.begin() + 396), (Bytes{'p', 0, 'a', 0}));
    // The four letters of "pass" take 8 bytes from 392, so the katakana start at 400.
    EXPECT_EQ(Bytes(b.begin() + 400, b.begin() + 404), (Bytes{0xD1, 0x30, 0xB9, 0x30}));  // パス
    EXPECT_EQ(Bytes(b.begin() + 552, b.begin() + 556), (Bytes{'9', 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 556, b.begin() + 558), (Bytes{0x09, 0x50}));  // 倉
    // As a 32-bit two's complement number, -8080 is 0xFFFFE070.
    EXPECT_EQ(Bytes(b.begin() + 636, b.begin() + 640), (Bytes{0x70, 0xE0, 0xFF, 0xFF}));  // -8080
    EXPECT_TRUE(std::all_of(b.begin() + 640, b.end(), [](unsigned char c) { return c == 0; }));
    EXPECT_EQ(DecodeAddressEntry(b.data()), e);
}

// Decoding must keep all 672 bytes, even those no setter would write. A decoder that stopped at a
// text's terminator and cleared the rest of the field would fail here.
TEST(AddressListRecord, AnyBytesRoundTrip) {
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) {
        Bytes raw = RandomBytes(rng, 672);
        AddressListEntry e = DecodeAddressEntry(raw.data());
        auto again = EncodeAddressEntry(e);
        ASSERT_EQ(Bytes(again.begin(), again.end()), raw);
    }
}

TEST(AddressListRecord, TextsAreCutAndTerminated) {
    // Each setter keeps at most one unit less than its field holds, so a zero always follows the
    // text: fields of 192, 80 and 40 units give 191, 79 and 39.
    AddressListEntry e;
    e.SetAddress(std::u16string(300, u'h'));
    e.SetPasswd(std::u16string(80, u'p'));
    e.SetName(std::u16string(41, u'n'));
    EXPECT_EQ(e.GetAddress(), std::u16string(191, u'h'));
    EXPECT_EQ(e.GetPasswd(), std::u16string(79, u'p'));
    EXPECT_EQ(e.GetName(), std::u16string(39, u'n'));
    EXPECT_EQ(e.szName[39], 0);
    // A shorter text zero-fills what a longer one left behind.
    e.SetName(u"ab");
    EXPECT_TRUE(std::all_of(e.szName + 2, e.szName + 40, [](char16_t c) { return c == 0; }));
    // A foreign record without terminators still reads within its field.
    Bytes raw(672, 'x');
    // The name field's 80 bytes of 'x' read as 40 units with no zero among them, so the getter has
    // to stop at the field's end by itself.
    AddressListEntry f = DecodeAddressEntry(raw.data());
    EXPECT_EQ(f.GetName().size(), 40u);
    EXPECT_EQ(f.GetAddress().size(), 192u);
}

// ---- scrambler ----

TEST(Scrambler, KeyDerivation) {
    // Every byte of M is 'A': S = 64 * 0x41, r = 1, K = 16 x 0x41 rotated right by one bit.
    ScrambleKey k = DeriveScrambleKey(std::string(64, 'A'), "");
    EXPECT_EQ(k.wSum, 64 * 0x41);
    EXPECT_EQ(k.nRotate, 1);
    // All bytes are equal, so the bit that leaves one byte is the bit that enters the next: 0x41
    // shifted right is 0x20, and the incoming 1 adds 0x80, giving 0xA0.
    for (unsigned char c : k.byKey) EXPECT_EQ(c, 0xA0);
    // Bytes of M count as signed, and the sum wraps at 16 bits.
    k = DeriveScrambleKey(std::string(64, '\xC8'), std::string(64, '\x08'));  // M = 0xC0 = -64
    // The sum is 64 * -64 = -4096, which wraps to 61440. Counted as unsigned, the bytes would add
    // up to 64 * 192 = 12288 instead.
    EXPECT_EQ(k.wSum, 65536 - 64 * 64);
    EXPECT_EQ(k.nRotate, 1);
    struct Case { std::string k1, k2; uint16_t sum; int r; };
    // M is the XOR of both strings padded with zeros, so 'a' and 'b' leave 0x61 ^ 0x62 = 3. The
    // expected rotations fit sum % 4 + 1: 5 gives 2, 6 gives 3, 3 gives 4 and 0 gives 1. Of the
    // 70-character string only the first 64 bytes count.
    for (const Case& c : std::vector<Case>{{"\x05", "", 5, 2}, {"\x06", "", 6, 3}, {"a", "b", 3, 4},
                                           {"ab", "ab", 0, 1}, {std::string(70, 'z'), "", 64 * 'z', 1}}) {
        k = DeriveScrambleKey(c.k1, c.k2);
        EXPECT_EQ(k.wSum, c.sum) << c.k1;
        EXPECT_EQ(k.nRotate, c.r) << c.k1;
    }
    // Equal key strings cancel out: K is all zero.
    k = DeriveScrambleKey("same", "same");
    for (unsigned char c : k.byKey) EXPECT_EQ(c, 0);
}

TEST(Scrambler, KeyStringsHaveTheirForm) {
    // Both strings are shorter than the 16-byte key fields in the block's tail, so each is stored
    // whole there. The casts are needed because the character tests are undefined for negative
    // char values.
    std::string_view k1 = GetAddressListKey1();
    EXPECT_EQ(k1.size(), 12u);
    EXPECT_TRUE(std::all_of(k1.begin(), k1.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
    std::string_view k2 = GetDefaultAddressListKey2();
    EXPECT_EQ(k2.size(), 9u);
    EXPECT_TRUE(std::all_of(k2.begin(), k2.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)); }));
    EXPECT_EQ(GetAddressListKey2(), k2);
}

TEST(Scrambler, MatchesTheStepsWrittenOut) {
    std::mt19937 rng(11);
    // The smallest block is the bare 36-byte tail, the largest holds three records. Lengths that
    // are no multiple of 672 show that the scrambler itself knows nothing of records.
    for (std::size_t n : {0u, 1u, 15u, 16u, 27u, 64u, 100u, 672u, 1344u, 2016u}) {
        Bytes data = RandomBytes(rng, n), out;
        ASSERT_EQ(Scramble(data, out), static_cast<int>(n + 36));
        EXPECT_EQ(out, ReferenceScramble(data, GetAddressListKey1(), GetAddressListKey2())) << n;
        Bytes back;
        EXPECT_EQ(Unscramble(out, back), static_cast<int>(n));
        EXPECT_EQ(back, data);
    }
}

TEST(Scrambler, SameInputSameBytesAndKey2Matters) {
    Bytes data = Concat({SampleEntry(1)}), a, b, c;
    Scramble(data, a);
    Scramble(data, b);
    EXPECT_EQ(a, b);
    // Only the first 672 bytes are compared, since the longer block would differ from the data by
    // its size alone.
    EXPECT_NE(Bytes(a.begin(), a.begin() + 672), Bytes(data.begin(), data.end()));
    ASSERT_TRUE(SetAddressListKey2("abc123xyz"));
    Scramble(data, c);
    EXPECT_NE(a, c);
    Bytes back;
    EXPECT_EQ(Unscramble(a, back), SCRAMBLE_ERR_KEY);  // written with the other key string 2
    EXPECT_EQ(Unscramble(c, back), 672);
    // Key string 2 stays in force after the test, so without this reset later tests that rely on
    // the default would fail. The checks since the change are EXPECTs, which do not return early,
    // so this line is still reached when one fails.
    ASSERT_TRUE(SetAddressListKey2(GetDefaultAddressListKey2()));
}

TEST(Scrambler, Key2SettingRefusesOtherForms) {
    // The first three have the wrong length (0, 3 and 10). The others have the right nine
    // characters but contain capitals, a hyphen or a space. A refused string must leave the
    // current one in force.
    for (std::string_view bad : {"", "abc", "abcdefghij", "ABCDEFGHI", "abcd-fghi", "abcd fghi"}) {
        EXPECT_FALSE(SetAddressListKey2(bad)) << bad;
        EXPECT_EQ(GetAddressListKey2(), GetDefaultAddressListKey2());
    }
}

TEST(Scrambler, ErrorResults) {
    Bytes data(672, 1);
    // One byte less than the 708 needed. The 0xEE filling shows that the capacity is checked
    // before anything is written.
    Bytes out(672 + 35, 0xEE);
    EXPECT_EQ(ScrambleData(data.data(), 672, out.data(), static_cast<int>(out.size())), SCRAMBLE_ERR_CAPACITY);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](unsigned char c) { return c == 0xEE; }));
    Bytes block;
    ASSERT_EQ(Scramble(data, block), 708);
    Bytes small(671);
    EXPECT_EQ(UnscrambleData(block.data(), 708, small.data(), 671), SCRAMBLE_ERR_CAPACITY);
    Bytes back;
    // Input shorter than the 36-byte tail cannot contain the key fields, so it is reported as a
    // key error, not a capacity one.
    EXPECT_EQ(Unscramble(Bytes(35, 0), back), SCRAMBLE_ERR_KEY);
    EXPECT_EQ(Unscramble(Bytes(), back), SCRAMBLE_ERR_KEY);
    // Right key strings, wrong sum.
    Bytes badSum = ReferenceScramble(data, GetAddressListKey1(), GetAddressListKey2(), 1);
    // The key fields match here, so the result comes from the sum alone, which is stored one
    // higher than the bytes add up to.
    EXPECT_EQ(Unscramble(badSum, back), SCRAMBLE_ERR_SUM);
    // Wrong key string 1, right sum.
    Bytes badKey = ReferenceScramble(data, "Qb8rTw3LnK5w", GetAddressListKey2());
    EXPECT_EQ(Unscramble(badKey, back), SCRAMBLE_ERR_KEY);
}

// ---- file ----

TEST_F(AddressListFileTest, OneRecordRoundTripsInA708ByteFile) {
    AddressListEntry e = SampleEntry(0x1234);
    e.byReserved[5] = 0x5A;  // what a record holds comes back, reserved bytes included
    ASSERT_EQ(SaveAddressList({e}), 1);
    Bytes onDisk = FileBytes(file);
    ASSERT_EQ(onDisk.size(), 708u);
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits; what is left must let the owner alone read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Not plain text: the password's bytes are not in the file.
    Bytes pw{'p', 0, 'a', 0, 's', 0, 's', 0};
    EXPECT_EQ(std::search(onDisk.begin(), onDisk.end(), pw.begin(), pw.end()), onDisk.end());

    std::vector<AddressListEntry> list;
    AddressListLoad how{};
    ASSERT_EQ(LoadAddressList(list, &how), 1);
    EXPECT_EQ(how, AddressListLoad::Scrambled);
    ASSERT_EQ(list.size(), 1u);
    // Comparing the encoded forms covers all 672 bytes, whichever fields operator== looks at.
    auto a = EncodeAddressEntry(list[0]), b = EncodeAddressEntry(e);
    EXPECT_EQ(a, b);
    // And the file is rewritten byte for byte from what was read.
    ASSERT_EQ(SaveAddressList(list), 1);
    EXPECT_EQ(FileBytes(file), onDisk);
}

TEST_F(AddressListFileTest, OrderKeptAndLoadAppends) {
    std::vector<AddressListEntry> three{SampleEntry(3), SampleEntry(1, u"host.example"), SampleEntry(2)};
    ASSERT_EQ(SaveAddressList(three), 1);
    // The tail is added once per file, not per record: 3 * 672 + 36 = 2052 bytes.
    EXPECT_EQ(FileBytes(file).size(), 3 * 672u + 36);
    std::vector<AddressListEntry> list{SampleEntry(99)};
    ASSERT_EQ(LoadAddressList(list), 1);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].dwSerial, 99u);
    EXPECT_EQ(std::vector<AddressListEntry>(list.begin() + 1, list.end()), three);
}

TEST_F(AddressListFileTest, EmptyListRemovesFileAndMissingFileLoadsNothing) {
    ASSERT_EQ(SaveAddressList({SampleEntry(1)}), 1);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(SaveAddressList({}), 1);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(SaveAddressList({}), 1);  // a missing file is no error
    std::vector<AddressListEntry> list;
    AddressListLoad how{};
    // A missing and an empty file both return 0; only the second argument tells them apart.
    EXPECT_EQ(LoadAddressList(list, &how), 0);
    EXPECT_EQ(how, AddressListLoad::NoFile);
    EXPECT_TRUE(list.empty());
    WriteRaw(file, {});
    EXPECT_EQ(LoadAddressList(list, &how), 0);
    EXPECT_EQ(how, AddressListLoad::Empty);
    EXPECT_TRUE(list.empty());
}

// A list kept behind a symbolic link (in a synchronised folder, say) stays
// there: every save goes to where the link points and the link stays; an
// emptied list removes that file, and the next save puts it back there.
TEST_F(AddressListFileTest, ListBehindASymbolicLinkStaysThere) {
    const fs::path elsewhere = dir.path / "synced" / "AddrList.dat";
    fs::create_directory(elsewhere.parent_path());
    // The relative target is resolved from the link's own folder. The target does not exist yet,
    // so the first pass of the loop saves through a dangling link and the second replaces an
    // existing file.
    fs::create_symlink("synced/AddrList.dat", file);
    for (uint32_t serial : {1u, 2u}) {
        ASSERT_EQ(SaveAddressList({SampleEntry(serial)}), 1);
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(FileBytes(elsewhere).size(), 708u);
        std::vector<AddressListEntry> list;
        ASSERT_EQ(LoadAddressList(list), 1);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].dwSerial, serial);
    }
    EXPECT_EQ(SaveAddressList({}), 1);
    // is_symlink looks at the link itself, so it still holds although the target is gone.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_FALSE(fs::exists(elsewhere));
    ASSERT_EQ(SaveAddressList({SampleEntry(3)}), 1);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(FileBytes(elsewhere).size(), 708u);
    // Nothing else was made in either folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(AddressListFileTest, UnscrambledFilesAreReadAsRawRecords) {
    std::mt19937 rng(3);
    struct Case { std::size_t size, records; };
    // The record count is the size divided by 672, rounded down, and the rest is dropped: 700
    // bytes give one record and leave 28. Files of 30 and 36 bytes hold no record, yet the load
    // still returns 1, unlike that of an empty file.
    for (Case c : {Case{1344, 2}, Case{700, 1}, Case{30, 0}, Case{672, 1}, Case{36, 0}}) {
        Bytes raw = RandomBytes(rng, c.size);
        WriteRaw(file, raw);
        std::vector<AddressListEntry> list;
        AddressListLoad how{};
        ASSERT_EQ(LoadAddressList(list, &how), 1) << c.size;
        EXPECT_EQ(how, AddressListLoad::Raw);
        ASSERT_EQ(list.size(), c.records) << c.size;
        for (std::size_t i = 0; i < c.records; ++i) {
            auto r = EncodeAddressEntry(list[i]);
            EXPECT_TRUE(std::equal(r.begin(), r.end(), raw.begin() + i * 672));
        }
    }
    // The plain records of a valid list, unscrambled, read the same.
    std::vector<AddressListEntry> two{SampleEntry(5), SampleEntry(6)};
    WriteRaw(file, Concat(two));
    std::vector<AddressListEntry> list;
    ASSERT_EQ(LoadAddressList(list), 1);
    EXPECT_EQ(list, two);
}

TEST_F(AddressListFileTest, EveryFlippedByteFallsBackToRaw) {
    ASSERT_EQ(SaveAddressList({SampleEntry(0xCAFE)}), 1);
    const Bytes good = FileBytes(file);
    for (std::size_t pos = 0; pos < good.size(); ++pos) {
        Bytes bad = good;
        // Inverting all eight bits makes sure that the byte really changes.
        bad[pos] ^= 0xFF;
        WriteRaw(file, bad);
        std::vector<AddressListEntry> list;
        AddressListLoad how{};
        ASSERT_EQ(LoadAddressList(list, &how), 1);
        ASSERT_EQ(how, AddressListLoad::Raw) << pos;
        // The damaged file still has 708 bytes, enough for one raw record. That record is the
        // scrambled bytes taken as they are, not the saved entry, and the last 36 bytes are
        // ignored.
        ASSERT_EQ(list.size(), 1u);
        auto r = EncodeAddressEntry(list[0]);
        ASSERT_TRUE(std::equal(r.begin(), r.end(), bad.begin())) << pos;
    }
}

TEST_F(AddressListFileTest, UnreadableFileIsToldFromMissing) {
    // A link to a folder opens but cannot be read, even for root.
    fs::create_directory(dir.path / "folder");
    fs::create_symlink(dir.path / "folder", file);
    std::vector<AddressListEntry> list;
    AddressListLoad how{};
    EXPECT_EQ(LoadAddressList(list, &how), 0);
    EXPECT_EQ(how, AddressListLoad::Unreadable);
    EXPECT_TRUE(list.empty());
    // Removes the link, not the folder. Otherwise the save below would follow it.
    fs::remove(file);
    // Root can read a file whatever its permission bits say, so this half would fail there.
    if (geteuid() != 0) {
        ASSERT_EQ(SaveAddressList({SampleEntry(1)}), 1);
        fs::permissions(file, fs::perms::none);
        EXPECT_EQ(LoadAddressList(list, &how), 0);
        EXPECT_EQ(how, AddressListLoad::Unreadable);
    }
}

TEST_F(AddressListFileTest, FailedWriteKeepsTheOldFile) {
    ASSERT_EQ(SaveAddressList({SampleEntry(1)}), 1);
    const Bytes before = FileBytes(file);
    // The parent folder does not exist, so the save cannot create its file and must return 0. The
    // path is then set back to read the first file again.
    SetAddressListFile(dir.path / "no-such-folder" / "AddrList.dat");
    EXPECT_EQ(SaveAddressList({SampleEntry(2)}), 0);
    SetAddressListFile(file);
    EXPECT_EQ(FileBytes(file), before);
}

// Random and cut files: the loader never crashes nor reads past its buffers
// (run under AddressSanitizer), and always yields whole records only.
TEST_F(AddressListFileTest, FuzzLoader) {
    std::mt19937 rng(20240601);
    std::vector<AddressListEntry> two{SampleEntry(7), SampleEntry(8, u"DHCP(00000008)")};
    ASSERT_EQ(SaveAddressList(two), 1);
    const Bytes good = FileBytes(file);

    // Every cut of a valid block, straight through the unscrambler.
    for (std::size_t len = 0; len <= good.size(); ++len) {
        // A block cut anywhere below its 1380 bytes must give an error, whether the cut falls in
        // the tail or in the data.
        Bytes back;
        int n = Unscramble(Bytes(good.begin(), good.begin() + len), back);
        if (len == good.size()) {
            EXPECT_EQ(n, 2 * 672);
        } else {
            EXPECT_LT(n, 0) << len;
        }
    }
    // Files: random, cut, grown and mutated valid blocks.
    for (int i = 0; i < 400; ++i) {
        Bytes data;
        switch (i % 4) {
        case 0: data = RandomBytes(rng, rng() % 3000); break;
        // The remainder is below good.size(), so the cut is never the whole block but can be
        // empty. Case 0 can also give an empty file, which the first branch below handles.
        case 1: data.assign(good.begin(), good.begin() + rng() % good.size()); break;
        case 2: {
            data = good;
            Bytes more = RandomBytes(rng, 1 + rng() % 700);
            data.insert(data.end(), more.begin(), more.end());
            break;
        }
        default:
            data = good;
            // Overwrites one to eight bytes at random places. A new value can equal the old one,
            // so the block may come out unchanged and rightly load as Scrambled.
            for (int k = 1 + rng() % 8; k > 0; --k) data[rng() % data.size()] = static_cast<unsigned char>(rng());
            break;
        }
        WriteRaw(file, data);
        std::vector<AddressListEntry> list;
        AddressListLoad how{};
        int r = LoadAddressList(list, &how);
        if (data.empty()) {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(list.empty());
        } else if (how == AddressListLoad::Scrambled) {
            EXPECT_EQ(data, good);  // only the untouched block passes the checks
            EXPECT_EQ(list, two);
        } else {
            ASSERT_EQ(how, AddressListLoad::Raw);
            EXPECT_EQ(r, 1);
            // Whole records only: a valid block grown by 700 bytes has 2080 bytes and reads as
            // three raw records.
            EXPECT_EQ(list.size(), data.size() / 672) << i;
        }
    }
    // Random blocks straight through the unscrambler with exact-size buffers.
    for (int i = 0; i < 3000; ++i) {
        Bytes back;
        Bytes data = RandomBytes(rng, rng() % 1500);
        int n = Unscramble(data, back);
        // A random block will hardly pass the checks, but if one does, the length must still be
        // exactly the input less the tail.
        EXPECT_TRUE(n < 0 || n == static_cast<int>(data.size()) - 36);
    }
}

// Files already written depend on the key strings and the index table: a
// committed file must keep loading, and saving its list must give it back.
TEST_F(AddressListFileTest, CommittedFileStaysReadable) {
    const fs::path golden = fs::path(STORE_GOLDEN_DIR) / "AddrList-two.dat";
    std::vector<AddressListEntry> two{SampleEntry(0x0009ABCD), SampleEntry(0xFEDC0001, u"DHCP(fedc0001)")};
    // With this variable set, the committed file is rewritten first and the checks below run
    // against the new one. They then no longer show whether files written earlier can still be
    // read.
    if (std::getenv("QUBO_UPDATE_GOLDEN")) {
        SetAddressListFile(golden);
        ASSERT_EQ(SaveAddressList(two), 1);
        SetAddressListFile(file);
    }
    // copy_file throws if the destination exists, so nothing may be saved to the test's own path
    // before this.
    fs::copy_file(golden, file);
    std::vector<AddressListEntry> list;
    AddressListLoad how{};
    ASSERT_EQ(LoadAddressList(list, &how), 1);
    EXPECT_EQ(how, AddressListLoad::Scrambled);
    EXPECT_EQ(list, two);
    ASSERT_EQ(SaveAddressList(list), 1);
    // Equal bytes can be expected because scrambling uses no random part: the same list and keys
    // give the same file.
    EXPECT_EQ(FileBytes(file), FileBytes(golden));
}
