#pragma once
// Small pieces shared by the LAN tests: entries written as one line, and a
// private folder for the address-list file.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Cp932.h"
#include "core/store/AddressList.h"

namespace lantest {

// The list in the file, which must pass the scrambling checks.
inline std::vector<AddressListEntry> LoadScrambledList() {
    std::vector<AddressListEntry> list;
    AddressListLoad how{};
    EXPECT_EQ(LoadAddressList(list, &how), 1);
    EXPECT_EQ(how, AddressListLoad::Scrambled);
    return list;
}

// The fields of an entry the LAN code reads or writes.
struct Row {
    Row() = default;
    Row(std::u16string a, int32_t p, uint32_t s = 0, std::u16string n = {}, uint16_t m = 0, std::u16string pw = {})
        : address(std::move(a)), port(p), serial(s), name(std::move(n)), model(m), passwd(std::move(pw)) {}
    std::u16string address;
    int32_t port = 0;
    uint32_t serial = 0;
    std::u16string name;
    uint16_t model = 0;
    std::u16string passwd;
    bool operator==(const Row&) const = default;
};

inline AddressListEntry ToEntry(const Row& r) {
    AddressListEntry e;
    e.SetAddress(r.address);
    e.nPort = r.port;
    e.dwSerial = r.serial;
    e.SetName(r.name);
    e.wModel = r.model;
    e.SetPasswd(r.passwd);
    return e;
}

inline Row ToRow(const AddressListEntry& e) {
    return {e.GetAddress(), e.nPort, e.dwSerial, e.GetName(), e.wModel, e.GetPasswd()};
}

inline std::vector<AddressListEntry> ToEntries(const std::vector<Row>& rows) {
    std::vector<AddressListEntry> v;
    for (const Row& r : rows) v.push_back(ToEntry(r));
    return v;
}

inline std::vector<Row> ToRows(const std::vector<AddressListEntry>& entries) {
    std::vector<Row> v;
    for (const AddressListEntry& e : entries) v.push_back(ToRow(e));
    return v;
}

// The records written as they are, without scrambling: a file that is read
// back only as raw records. Returns the bytes written.
inline std::string WriteUnscrambledList(const std::filesystem::path& file, const std::vector<Row>& rows) {
    std::string bytes;
    for (const Row& r : rows) {
        const AddressRecordBytes b = EncodeAddressEntry(ToEntry(r));
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return bytes;
}

inline std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << qubo::cp932::ToUtf8(r.address) << ":" << r.port << " serial " << std::hex << r.serial << std::dec
        << " name '" << qubo::cp932::ToUtf8(r.name) << "' model " << r.model << " pw '"
        << qubo::cp932::ToUtf8(r.passwd) << "'}";
}

// Points the address-list file at a private folder for one test.
class AddressFileTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path file;
    void SetUp() override {
        std::string t = (std::filesystem::temp_directory_path() / "qubo-lan-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir = t;
        file = dir / "AddrList.dat";
        SetAddressListFile(file);
    }
    void TearDown() override {
        SetAddressListFile({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::vector<Row> FileRows() {
        std::vector<AddressListEntry> list;
        LoadAddressList(list);
        return ToRows(list);
    }
};

}  // namespace lantest
