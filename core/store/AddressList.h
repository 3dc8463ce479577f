#pragma once
// The address list of LAN devices and its file "AddrList.dat": fixed-size
// records, scrambled as one block so that the file (which holds LAN
// passwords) is not plain text and a foreign or damaged file is recognised.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One LAN device of the address list; 672 bytes, the layout of the file.
// Texts are zero-terminated within their field; a record read from a foreign
// file may lack the terminator, so read them through the accessors.
struct AddressListEntry {
    static constexpr std::size_t kAddressUnits = 192;
    static constexpr std::size_t kPasswdUnits = 80;
    static constexpr std::size_t kNameUnits = 40;

    char16_t szAddress[kAddressUnits] = {};  // IPv4 text, host name or DHCP marker
    int32_t nPort = 0;                       // command link port
    uint32_t dwSerial = 0;                   // 0 while no serial is stored
    char16_t szPasswd[kPasswdUnits] = {};    // LAN password
    uint16_t wModel = 0;                     // model code character
    uint16_t wReserved = 0;
    char16_t szName[kNameUnits] = {};        // device name
    int32_t nHttpPort = 0;                   // web server port
    uint8_t byReserved[32] = {};

    std::u16string GetAddress() const;
    std::u16string GetPasswd() const;
    std::u16string GetName() const;
    // A text longer than its field is cut to the field less the terminator;
    // the rest of the field is zero-filled.
    void SetAddress(std::u16string_view text);
    void SetPasswd(std::u16string_view text);
    void SetName(std::u16string_view text);

    bool operator==(const AddressListEntry&) const = default;
};

inline constexpr std::size_t ADDRLIST_RECORD_SIZE = 672;
// Key strings and sum behind the scrambled records.
inline constexpr std::size_t SCRAMBLE_TAIL_SIZE = 36;

using AddressRecordBytes = std::array<unsigned char, ADDRLIST_RECORD_SIZE>;

// The file form of one record (little-endian integers, UTF-16 LE texts).
AddressRecordBytes EncodeAddressEntry(const AddressListEntry& entry);
// Reads one record from exactly ADDRLIST_RECORD_SIZE bytes.
AddressListEntry DecodeAddressEntry(const unsigned char* record);

// ---- scrambler ----

struct ScrambleKey {
    int nRotate = 1;         // r, 1..4
    uint16_t wSum = 0;       // S
    uint8_t byKey[16] = {};  // K
};

// Both key strings are taken zero-padded to 64 bytes (longer ones are cut).
ScrambleKey DeriveScrambleKey(std::string_view key1, std::string_view key2);

inline constexpr int SCRAMBLE_ERR_MEMORY = -1;
inline constexpr int SCRAMBLE_ERR_CAPACITY = -2;
inline constexpr int SCRAMBLE_ERR_KEY = -3;
inline constexpr int SCRAMBLE_ERR_SUM = -4;

// Scrambles n bytes with the current key strings into out; returns n + 36, or
// SCRAMBLE_ERR_MEMORY / SCRAMBLE_ERR_CAPACITY (out untouched).
int ScrambleData(const unsigned char* in, int n, unsigned char* out, int capacity);
// Undoes ScrambleData; returns the data length (length - 36) or a negative
// code. An input shorter than the tail gives SCRAMBLE_ERR_KEY.
int UnscrambleData(const unsigned char* in, int length, unsigned char* out, int capacity);

// ---- settings of the store ----

// The fixed key string 1.
std::string_view GetAddressListKey1();

// Key string 2; a setting with a built-in default, which existing files need.
// A value that is not 9 lower-case ASCII letters or digits is refused (false).
bool SetAddressListKey2(std::string_view key2);
std::string GetAddressListKey2();
// The built-in key string 2.
std::string_view GetDefaultAddressListKey2();

// The file; by default "AddrList.dat" in the data folder. An empty path goes
// back to the default (the tests point it elsewhere).
void SetAddressListFile(const std::filesystem::path& file);
std::filesystem::path GetAddressListFile();

// ---- load and save ----

enum class AddressListLoad {
    Scrambled,   // read and unscrambled
    Raw,         // read, but the checks failed: taken as unscrambled records
    NoFile,      // no file
    Empty,       // a file of 0 bytes
    Unreadable,  // the file exists but cannot be opened or read
};

// Appends the file's records to the list (a trailing part shorter than a
// record is ignored). 1 when the file was read, 0 otherwise; *how tells why.
int LoadAddressList(std::vector<AddressListEntry>& list, AddressListLoad* how = nullptr);

// Writes the list scrambled (atomically, mode 0600), or removes the file for
// an empty list. 1 on success, 0 when scrambling or writing failed (the old
// file is then as it was), ADDRLIST_NOT_UPDATED when the file on disk cannot
// be read at all: it is never overwritten, whoever writes, and the user is
// told with AddressListSaveMessage(). A file that reads only as raw records
// (one an older version wrote unscrambled) is kept beside the list under a
// name of its own before the first write over it: ADDRLIST_ORIGINAL_KEPT,
// the list written, and the user is told where the original went.
inline constexpr int ADDRLIST_NOT_UPDATED = -1;
inline constexpr int ADDRLIST_ORIGINAL_KEPT = 2;
int SaveAddressList(const std::vector<AddressListEntry>& list);

// The one rule of every writer: a file that cannot be read may be the user's
// only copy of the list, so it is never rewritten.
bool CanRewriteAddressList(AddressListLoad how);

// Where a file that read only as raw records is kept: "AddrList.dat.unscrambled"
// beside the list, or with "-2", "-3" ... behind it when that name is taken.
std::filesystem::path GetKeptAddressListFile();

// What the user is told after a save: the list was not updated (its file
// cannot be read), or where the original file was kept; empty otherwise.
std::u16string AddressListSaveMessage(int saveResult);
