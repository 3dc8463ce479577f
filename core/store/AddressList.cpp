/*
 * Keeps a list of network devices in one scrambled file of fixed-size records and protects what is
 * already on disk when the list is saved. Saving first loads the existing file to learn its state,
 * encodes the entries to bytes, scrambles them as one block and then replaces the file, or removes
 * it when the list is empty. Loading runs the other way and falls back to the plain bytes when the
 * block fails its key or sum check. Both directions derive the same key from a fixed string and a
 * changeable one, so the two scrambler functions must stay exact mirrors. The second key string,
 * the file path and the path of the last kept original are shared state without locks.
 */
#include "core/store/AddressList.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/trace/Trace.h"
#include "core/util/Folders.h"

namespace {

constexpr const char* kAddressListFileName = "AddrList.dat";

// Key string 1 and the index table are fixed: every file ever written depends on them.
constexpr std::string_view kScrambleKey1 = "Qb8rTw3LnK5v";
constexpr std::string_view kDefaultScrambleKey2 = "m4x7ad2q9";
constexpr std::size_t kKey2Length = 9;
// Entries count from 1, and DeriveScrambleKey subtracts 1 before indexing. None is above 12, so
// just the first 12 bytes of the mixed keys reach byKey; the others still count through the sum.
constexpr std::uint16_t kScrambleIndex[16] = {5, 12, 1, 8, 3, 10, 7, 2, 11, 6, 9, 4, 12, 3, 8, 1};
constexpr std::size_t kKeyPad = 64;
// Room for each key text in the tail: two of these plus a 4-byte sum make the 36 of
// SCRAMBLE_TAIL_SIZE. A change here must go together with that constant.
constexpr std::size_t kKeyTail = 16;

// Settings of the store; user-interface thread only.
std::string g_strScrambleKey2(kDefaultScrambleKey2);
std::filesystem::path g_pathAddressList;

// ---- record fields ----

std::u16string FieldText(const char16_t* field, std::size_t units) {
    // The bound comes before the read of field[n], so a field filled to its last unit without a
    // terminator yields exactly that many units.
    std::size_t n = 0;
    while (n < units && field[n] != 0) ++n;
    return std::u16string(field, n);
}

void SetFieldText(char16_t* field, std::size_t units, std::u16string_view text) {
    std::size_t n = std::min(text.size(), units - 1);
    // The whole field is cleared before the copy, so text must not be a view into the same field.
    // Clearing also keeps the end of a longer, earlier text out of the file, because PutText
    // writes every unit and not just those before the terminator.
    std::fill(field, field + units, u'\0');
    std::copy_n(text.data(), n, field);
}

// These helpers move integers byte by byte, low byte first, so the file layout depends neither on
// the byte order of the machine nor on struct padding. For example, 0x1234 is stored as 34 12.
void PutU16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void PutU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint16_t GetU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t GetU32(const unsigned char* p) {
    std::uint32_t v = 0;
    // Starts at the highest byte so that each shift makes room for the next lower one: 78 56 34 12
    // becomes 0x12345678.
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
void PutText(unsigned char* p, const char16_t* field, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) PutU16(p + 2 * i, field[i]);
}
void GetText(const unsigned char* p, char16_t* field, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) field[i] = GetU16(p + 2 * i);
}

// Record offsets.
constexpr std::size_t kOffAddress = 0;
// Each offset is the previous one plus the size of its field: 192 UTF-16 units take 384 bytes, the
// 80 units from 392 end at 552, and the 32 reserved bytes from 640 end at 672, the record size.
// Changing a field length in AddressListEntry moves everything after it and breaks existing files.
constexpr std::size_t kOffPort = 384;
constexpr std::size_t kOffSerial = 388;
constexpr std::size_t kOffPasswd = 392;
constexpr std::size_t kOffModel = 552;
constexpr std::size_t kOffReserved = 554;
constexpr std::size_t kOffName = 556;
constexpr std::size_t kOffHttpPort = 636;
constexpr std::size_t kOffTail = 640;

// ---- scrambler ----

void RotateRight(unsigned char* b, std::size_t n, int r) {
    if (n == 0 || r <= 0) return;
    unsigned char carry = b[n - 1];
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char cur = b[i];
        b[i] = static_cast<unsigned char>((cur >> r) | (carry << (8 - r)));
        carry = cur;
    }
}

void RotateLeft(unsigned char* b, std::size_t n, int r) {
    if (n == 0 || r <= 0) return;
    unsigned char carry = b[0];
    // Runs from the end because a left shift takes its low bits from the following byte; the first
    // byte is saved beforehand as the carry for the last. With r = 1, 00 C0 becomes 01 80 again,
    // undoing RotateRight.
    for (std::size_t i = n; i-- > 0;) {
        unsigned char cur = b[i];
        b[i] = static_cast<unsigned char>((cur << r) | (carry >> (8 - r)));
        carry = cur;
    }
}

void PadKey(std::string_view key, unsigned char* out, std::size_t size) {
    std::memset(out, 0, size);
    std::memcpy(out, key.data(), std::min(key.size(), size));
}

// A zero-terminated text of at most 16 bytes equal to the key string.
bool TailHoldsKey(const unsigned char* tail, std::string_view key) {
    // A key of 16 or more characters fills the tail without a terminator, so the scan also stops
    // at kKeyTail, and the key is compared by its first 16 characters.
    std::size_t n = 0;
    while (n < kKeyTail && tail[n] != 0) ++n;
    return std::string_view(reinterpret_cast<const char*>(tail), n) ==
           key.substr(0, std::min(key.size(), kKeyTail));
}

std::uint32_t ByteSum(const unsigned char* p, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

}  // namespace

// ---- entry ----

std::u16string AddressListEntry::GetAddress() const { return FieldText(szAddress, kAddressUnits); }
std::u16string AddressListEntry::GetPasswd() const { return FieldText(szPasswd, kPasswdUnits); }
std::u16string AddressListEntry::GetName() const { return FieldText(szName, kNameUnits); }
void AddressListEntry::SetAddress(std::u16string_view text) { SetFieldText(szAddress, kAddressUnits, text); }
void AddressListEntry::SetPasswd(std::u16string_view text) { SetFieldText(szPasswd, kPasswdUnits, text); }
void AddressListEntry::SetName(std::u16string_view text) { SetFieldText(szName, kNameUnits, text); }

// The reserved fields are stored as they are, so values found in a loaded file survive a save.
// Ports pass through an unsigned cast, which keeps their bit pattern: -1 is stored as FF FF FF FF
// and read back as -1.
AddressRecordBytes EncodeAddressEntry(const AddressListEntry& e) {
    AddressRecordBytes b{};
    PutText(b.data() + kOffAddress, e.szAddress, AddressListEntry::kAddressUnits);
    PutU32(b.data() + kOffPort, static_cast<std::uint32_t>(e.nPort));
    PutU32(b.data() + kOffSerial, e.dwSerial);
    PutText(b.data() + kOffPasswd, e.szPasswd, AddressListEntry::kPasswdUnits);
    PutU16(b.data() + kOffModel, e.wModel);
    PutU16(b.data() + kOffReserved, e.wReserved);
    PutText(b.data() + kOffName, e.szName, AddressListEntry::kNameUnits);
    PutU32(b.data() + kOffHttpPort, static_cast<std::uint32_t>(e.nHttpPort));
    std::memcpy(b.data() + kOffTail, e.byReserved, sizeof e.byReserved);
    return b;
}

// Takes no length, so the caller must guarantee a full record behind p; the loop condition in
// LoadAddressList does this.
AddressListEntry DecodeAddressEntry(const unsigned char* p) {
    AddressListEntry e;
    GetText(p + kOffAddress, e.szAddress, AddressListEntry::kAddressUnits);
    e.nPort = static_cast<std::int32_t>(GetU32(p + kOffPort));
    e.dwSerial = GetU32(p + kOffSerial);
    GetText(p + kOffPasswd, e.szPasswd, AddressListEntry::kPasswdUnits);
    e.wModel = GetU16(p + kOffModel);
    e.wReserved = GetU16(p + kOffReserved);
    GetText(p + kOffName, e.szName, AddressListEntry::kNameUnits);
    e.nHttpPort = static_cast<std::int32_t>(GetU32(p + kOffHttpPort));
    std::memcpy(e.byReserved, p + kOffTail, sizeof e.byReserved);
    return e;
}

// ---- scrambler ----

ScrambleKey DeriveScrambleKey(std::string_view key1, std::string_view key2) {
    unsigned char k1[kKeyPad], k2[kKeyPad], m[kKeyPad];
    PadKey(key1, k1, kKeyPad);
    PadKey(key2, k2, kKeyPad);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < kKeyPad; ++i) {
        m[i] = static_cast<unsigned char>(k1[i] ^ k2[i]);
        // Bytes are added as signed values in 16 bits, so one of 0x80 or above lowers the sum. The
        // signedness is part of the file format, since rotation, block width and key bytes all
        // follow from this derivation.
        sum = static_cast<std::uint16_t>(sum + static_cast<signed char>(m[i]));
    }
    ScrambleKey key;
    key.wSum = sum;
    // A sum of 1000 gives a rotation of 1000 % 4 + 1 = 1, and the block width that the scrambler
    // takes from it is 1000 % 32 + 32 = 40.
    key.nRotate = sum % 4 + 1;
    for (std::size_t j = 0; j < 16; ++j) key.byKey[j] = m[kScrambleIndex[j] - 1];
    RotateRight(key.byKey, 16, key.nRotate);
    return key;
}

int ScrambleData(const unsigned char* in, int n, unsigned char* out, int capacity) {
    // Checked before the addition, so that n + 36 cannot overflow an int.
    if (n < 0 || n > INT_MAX - static_cast<int>(SCRAMBLE_TAIL_SIZE)) return SCRAMBLE_ERR_CAPACITY;
    const int length = n + static_cast<int>(SCRAMBLE_TAIL_SIZE);
    if (capacity < length) return SCRAMBLE_ERR_CAPACITY;
    const std::string key2 = g_strScrambleKey2;
    const ScrambleKey key = DeriveScrambleKey(kScrambleKey1, key2);
    const std::size_t w = key.wSum % 32 + 32;
    const std::size_t len = static_cast<std::size_t>(length);
    try {
        std::vector<unsigned char> x(len);
        if (n > 0) std::memcpy(x.data(), in, static_cast<std::size_t>(n));
        PadKey(kScrambleKey1, x.data() + n, kKeyTail);
        PadKey(key2, x.data() + n + kKeyTail, kKeyTail);
        // The sum covers the data and both key texts but not itself, and is taken before the XOR.
        // UnscrambleData therefore compares it after undoing the XOR.
        PutU32(x.data() + len - 4, ByteSum(x.data(), len - 4));
        for (std::size_t i = 0; i < len; ++i) x[i] ^= key.byKey[i % 16];
        // The bytes are seen as q rows of w columns and written out column by column. One record
        // gives 672 + 36 = 708 bytes; with w = 40 that is q = 17, and x[41], row 1 and column 1,
        // goes to y[18].
        const std::size_t q = len / w;
        // Starts as a copy of x because the loop fills just q * w bytes; in the example of 708
        // bytes the last 28 keep their place. An input shorter than w has q = 0 and is not
        // reordered at all.
        std::vector<unsigned char> y(x);
        for (std::size_t c = 0; c < w; ++c)
            for (std::size_t j = 0; j < q; ++j) y[c * q + j] = x[j * w + c];
        RotateRight(y.data(), len, key.nRotate);
        // Written last, after everything that can fail. As the input was copied into x at the
        // start, in and out may be the same buffer.
        std::memcpy(out, y.data(), len);
    } catch (const std::bad_alloc&) {
        return SCRAMBLE_ERR_MEMORY;
    }
    return length;
}

int UnscrambleData(const unsigned char* in, int length, unsigned char* out, int capacity) {
    if (length < static_cast<int>(SCRAMBLE_TAIL_SIZE)) return SCRAMBLE_ERR_KEY;
    const int n = length - static_cast<int>(SCRAMBLE_TAIL_SIZE);
    if (capacity < n) return SCRAMBLE_ERR_CAPACITY;
    const std::string key2 = g_strScrambleKey2;
    const ScrambleKey key = DeriveScrambleKey(kScrambleKey1, key2);
    const std::size_t w = key.wSum % 32 + 32;
    const std::size_t len = static_cast<std::size_t>(length);
    try {
        std::vector<unsigned char> y(in, in + len);
        // The steps of ScrambleData are undone in reverse order: bit rotation, column order, then
        // XOR. Another order would not restore the bytes.
        RotateLeft(y.data(), len, key.nRotate);
        const std::size_t q = len / w;
        std::vector<unsigned char> x(y);
        for (std::size_t c = 0; c < w; ++c)
            for (std::size_t j = 0; j < q; ++j) x[j * w + c] = y[c * q + j];
        for (std::size_t i = 0; i < len; ++i) x[i] ^= key.byKey[i % 16];
        const unsigned char* tail = x.data() + n;
        // The key texts are checked before the sum, so SCRAMBLE_ERR_SUM tells that both of them
        // matched and the sum did not. In either case out has not been written yet.
        if (!TailHoldsKey(tail, kScrambleKey1) || !TailHoldsKey(tail + kKeyTail, key2))
            return SCRAMBLE_ERR_KEY;
        if (ByteSum(x.data(), len - 4) != GetU32(x.data() + len - 4)) return SCRAMBLE_ERR_SUM;
        if (n > 0) std::memcpy(out, x.data(), static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return SCRAMBLE_ERR_MEMORY;
    }
    return n;
}

// ---- settings ----

bool SetAddressListKey2(std::string_view key2) {
    if (key2.size() != kKey2Length) return false;
    for (char c : key2)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    // Takes effect with the next scramble or unscramble, as both derive the key anew. A refused
    // value leaves the current key string in place.
    g_strScrambleKey2 = std::string(key2);
    return true;
}

std::string_view GetAddressListKey1() { return kScrambleKey1; }
std::string GetAddressListKey2() { return g_strScrambleKey2; }
std::string_view GetDefaultAddressListKey2() { return kDefaultScrambleKey2; }

void SetAddressListFile(const std::filesystem::path& file) { g_pathAddressList = file; }

std::filesystem::path GetAddressListFile() {
    if (!g_pathAddressList.empty()) return g_pathAddressList;
    return GetDataFilePath(kAddressListFileName);
}

// ---- load and save ----

int LoadAddressList(std::vector<AddressListEntry>& list, AddressListLoad* how) {
    AddressListLoad dummy;
    AddressListLoad& result = how ? *how : dummy;
    std::string data;
    bool missing = false;
    if (!qubo::platform::ReadWholeFile(GetAddressListFile(), data, &missing)) {
        result = missing ? AddressListLoad::NoFile : AddressListLoad::Unreadable;
        return 0;
    }
    if (data.empty()) {
        result = AddressListLoad::Empty;
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::vector<unsigned char> plain;
    // A file too large for an int length skips the attempt, and the negative start value then
    // sends it down the raw path.
    int n = -1;
    if (data.size() <= static_cast<std::size_t>(INT_MAX)) {
        try {
            plain.resize(data.size());
            n = UnscrambleData(bytes, static_cast<int>(data.size()), plain.data(),
                               static_cast<int>(plain.size()));
        } catch (const std::bad_alloc&) {
            n = SCRAMBLE_ERR_MEMORY;
        }
    }
    const unsigned char* records = bytes;
    std::size_t size = data.size();
    // Zero is not accepted either: a block that unscrambles to no data counts as Raw.
    // SaveAddressList does not write such a block, since it removes the file for an empty list.
    if (n >= 1) {
        records = plain.data();
        size = static_cast<std::size_t>(n);
        result = AddressListLoad::Scrambled;
    } else {
        // A file written unscrambled, or a foreign or damaged one.
        result = AddressListLoad::Raw;
    }
    // off grows only while a full record remains, so size - off cannot wrap below zero. With 1000
    // bytes, one record is read and the remaining 328 are ignored.
    for (std::size_t off = 0; size - off >= ADDRLIST_RECORD_SIZE; off += ADDRLIST_RECORD_SIZE)
        list.push_back(DecodeAddressEntry(records + off));
    return 1;
}

// Raw passes this test too; SaveAddressList covers that case separately by keeping a copy first.
bool CanRewriteAddressList(AddressListLoad how) { return how != AddressListLoad::Unreadable; }

namespace {

constexpr const char* kKeptSuffix = ".unscrambled";
constexpr int kMaxKeptFiles = 100;

// The copy made by the last save that kept an original.
std::filesystem::path g_pathKept;

std::filesystem::path KeptName(const std::filesystem::path& file, int number) {
    std::string name = file.filename().string() + kKeptSuffix;
    if (number > 1) name += "-" + std::to_string(number);
    return file.parent_path() / name;
}

// Keeps the bytes of a file that is about to be replaced under a free name
// beside it; an earlier copy is never overwritten. Empty when it cannot.
std::filesystem::path KeepOriginal(const std::filesystem::path& file, std::string_view bytes) {
    for (int number = 1; number <= kMaxKeptFiles; ++number) {
        const std::filesystem::path kept = KeptName(file, number);
        // It holds LAN passwords as plain text: owner only.
        if (qubo::platform::WriteNewFile(kept, bytes, 0600)) return kept;
        // Only a name already taken leads to the next number; other errors would not be cured by a
        // new name. errno has to be tested directly after the failed write, before another call
        // can change it.
        if (errno != EEXIST) break;
    }
    return {};
}

}  // namespace

std::filesystem::path GetKeptAddressListFile() { return g_pathKept; }

std::u16string AddressListSaveMessage(int saveResult) {
    if (saveResult == ADDRLIST_NOT_UPDATED) return LoadResString(IDS_ADDRLIST_NOT_UPDATED);
    if (saveResult != ADDRLIST_ORIGINAL_KEPT) return {};
    std::u16string text = LoadResString(IDS_ADDRLIST_ORIGINAL_KEPT);
    // The path comes from the last save that kept an original, so the message should be fetched
    // before a further save. A text without the placeholder is returned unchanged.
    const std::size_t at = text.find(u"%s");
    if (at != std::u16string::npos)
        text.replace(at, 2, qubo::cp932::FromUtf8(GetKeptAddressListFile().string()));
    return text;
}

int SaveAddressList(const std::vector<AddressListEntry>& list) {
    const std::filesystem::path file = GetAddressListFile();
    std::vector<AddressListEntry> onDisk;
    AddressListLoad how{};
    // Run for its verdict in how; the entries read into onDisk are not merged into the new list.
    LoadAddressList(onDisk, &how);
    if (!CanRewriteAddressList(how)) {
        SendTraceLine(u"AddrList.dat cannot be read: not updated");
        return ADDRLIST_NOT_UPDATED;
    }
    std::string out;
    if (!list.empty()) {
        try {
            // Keeps the plain size plus the 128 spare bytes within an int, which the scrambler
            // takes as its lengths. The spare bytes must cover at least the 36-byte tail.
            if (list.size() > (static_cast<std::size_t>(INT_MAX) - 128) / ADDRLIST_RECORD_SIZE) return 0;
            std::vector<unsigned char> plain;
            plain.reserve(list.size() * ADDRLIST_RECORD_SIZE);
            for (const AddressListEntry& e : list) {
                AddressRecordBytes b = EncodeAddressEntry(e);
                plain.insert(plain.end(), b.begin(), b.end());
            }
            const int n = static_cast<int>(plain.size());
            out.resize(plain.size() + 128);
            int length = ScrambleData(plain.data(), n, reinterpret_cast<unsigned char*>(out.data()),
                                      static_cast<int>(out.size()));
            // Encoding and scrambling are finished in memory before the disk is touched, so a
            // failure up to here leaves the old file as it was.
            if (length < 0) return 0;
            out.resize(static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    // What we made of a file that failed the checks may not be all it holds:
    // its bytes stay beside the list before anything replaces them.
    std::filesystem::path kept;
    if (how == AddressListLoad::Raw) {
        std::string original;
        if (!qubo::platform::ReadWholeFile(file, original)) return 0;
        kept = KeepOriginal(file, original);
        if (kept.empty()) {
            SendTraceLine(u"AddrList.dat failed its checks and cannot be kept: not updated");
            return 0;
        }
    }
    bool done;
    // Reached only once a raw original has its copy, because removing the file for an empty list
    // would lose those bytes just as overwriting would.
    if (list.empty()) {
        done = qubo::platform::RemoveFile(file);
    } else {
        // The file holds LAN passwords: owner only.
        done = qubo::platform::WriteFileAtomic(file, out, 0600);
    }
    if (kept.empty()) return done ? 1 : 0;
    if (!done) {
        // The original is still in its place: no second copy of it.
        std::error_code ec;
        std::filesystem::remove(kept, ec);
        return 0;
    }
    // Recorded only after the list itself was replaced, so a failed save leaves the path of an
    // earlier kept file in force.
    g_pathKept = kept;
    SendTraceLine(u"AddrList.dat failed its checks: kept beside the list");
    return ADDRLIST_ORIGINAL_KEPT;
}
