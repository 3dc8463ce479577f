#pragma once
// Shared fixture pieces of the store tests: a private folder for the files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/AtomicFile.h"
#include "core/store/AddressList.h"

namespace storetest {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "qubo-store-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline std::string ReadAll(const std::filesystem::path& f) {
    std::string s;
    qubo::platform::ReadWholeFile(f, s);
    return s;
}

// Points the address-list store at a fresh folder; puts the defaults back after.
class AddressListFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir.path / "AddrList.dat";
    void SetUp() override { SetAddressListFile(file); }
    void TearDown() override {
        SetAddressListFile({});
        SetAddressListKey2(GetDefaultAddressListKey2());
    }
};

}  // namespace storetest
