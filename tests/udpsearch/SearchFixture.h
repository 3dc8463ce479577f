#pragma once
// A lab with the library's namespace ("lib") and, on demand, one or two
// links to a peer namespace where simulated devices answer.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "devsim/udp/UdpResponder.h"
#include "tests/udpsearch/NetLab.h"

namespace qubotest {

inline void* const kParent = reinterpret_cast<void*>(0x1);  // any window handle will do
inline constexpr int kDevicePort = 62501;

struct FoundDevice {
    std::array<std::uint8_t, 4> address{};
    std::array<std::uint8_t, 6> mac{};
    std::uint32_t dword16 = 0, dword20 = 0, dword24 = 0, dword28 = 0;
    std::uint8_t byte5 = 0;
    std::uint16_t port = 0;
    std::string serial, name, description;  // exactly 8, 32 and 64 bytes
};

struct SearchOutcome {
    int result = 0;
    std::vector<FoundDevice> found;
    std::vector<std::string> log;
    std::chrono::milliseconds elapsed{};
};

std::vector<std::string> ReadLogLines(const std::filesystem::path& path, bool* exists = nullptr);
std::vector<FoundDevice> ReadReplies(int count);
// Lines matching a regular expression (whole line).
int CountLines(const std::vector<std::string>& log, const std::string& pattern);
// Each pattern matches a line after the one the previous pattern matched.
bool LinesInOrder(const std::vector<std::string>& log, const std::vector<std::string>& patterns);
devsim::UdpDevice MakeDevice(int n, const std::string& ip, const std::string& ifname = {});
std::array<std::uint8_t, 4> Ipv4(const std::string& dotted);

class SearchFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // lib a0 10.200.1.1/24 <-> peer a1 10.200.1.2/24
    void OneLink();
    // and lib b0 10.200.2.1/24 <-> peer b1 10.200.2.2/24
    void SecondLink();
    void AddPeerAddresses(const std::string& ifname, const std::vector<std::string>& ips);
    void StartDevices();

    SearchOutcome Search(unsigned timeoutSec);
    // Runs fn inside the library's namespace; fails the test when refused.
    void InLib(const std::function<void()>& fn);

    NetLab lab_;
    std::string lib_, peer_;
    std::filesystem::path dir_, logPath_;
    devsim::UdpResponder responder_;
};

}  // namespace qubotest
