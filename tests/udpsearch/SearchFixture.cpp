/*
 * Builds the network the LAN search tests run in and turns a run of the library into plain values
 * that a test can compare. SetUp makes the library's namespace and points the log into a fresh
 * directory; a test then calls OneLink, which fills peer_, before SecondLink, AddPeerAddresses or
 * StartDevices, since these use that name. Search runs the library on a thread inside lib_, copies
 * the replies there and reads the log afterwards. Calls into the library go through InLib, so
 * their sockets belong to the test's namespace.
 */
#include "tests/udpsearch/SearchFixture.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "udpsearch/NvUdpSearch.h"

namespace qubotest {

// The text "a\r\nb\r\n" gives two lines and leaves start at 6, the size of the text. Bytes after
// the last CR LF are not returned but fail the check below. A missing file gives no lines and sets
// *exists to false.
std::vector<std::string> ReadLogLines(const std::filesystem::path& path, bool* exists) {
    std::ifstream in(path, std::ios::binary);
    if (exists) *exists = static_cast<bool>(in);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every log line ends with CR LF";
    return lines;
}

std::vector<FoundDevice> ReadReplies(int count) {
    std::vector<FoundDevice> found;
    for (int i = 0; i < count; ++i) {
        FoundDevice d;
        char serial[8], name[32], description[64];
        int ok = NvUdpSearch_GetSearchInfo(static_cast<unsigned>(i), d.address.data(), &d.dword16,
                                           d.mac.data(), &d.dword20, &d.dword24, &d.dword28, &d.byte5,
                                           &d.port, serial, name, description);
        EXPECT_EQ(ok, 1) << "reply " << i;
        // The library writes no terminators, so the lengths come from the arrays; reading them as
        // C strings would run past the end.
        d.serial.assign(serial, sizeof serial);
        d.name.assign(name, sizeof name);
        d.description.assign(description, sizeof description);
        found.push_back(d);
    }
    return found;
}

int CountLines(const std::vector<std::string>& log, const std::string& pattern) {
    std::regex re(pattern);
    int n = 0;
    for (const std::string& line : log) n += std::regex_match(line, re) ? 1 : 0;
    return n;
}

// The position only moves forward and steps past each match, so two equal patterns need two
// separate lines.
bool LinesInOrder(const std::vector<std::string>& log, const std::vector<std::string>& patterns) {
    std::size_t at = 0;
    for (const std::string& p : patterns) {
        std::regex re(p);
        while (at < log.size() && !std::regex_match(log[at], re)) ++at;
        if (at == log.size()) return false;
        ++at;
    }
    return true;
}

// Fields derive from n, so a mixed-up field or device shows in a comparison. For n = 7 the serial
// is 0A2C0007, the port 62508 and the MAC ends in 00 07. The port stays within 16 bits up to n =
// 3034, while byte5 repeats after 256 devices.
devsim::UdpDevice MakeDevice(int n, const std::string& ip, const std::string& ifname) {
    devsim::UdpDevice d;
    d.serial = 0x0A2C0000u + static_cast<std::uint32_t>(n);
    d.mac = {0x02, 0x00, 0x5E, 0x10, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    d.ip = ip;
    d.port = static_cast<std::uint16_t>(62501 + n);
    d.name = "Qubo-" + std::to_string(n);
    d.description = "room " + std::to_string(n);
    d.byte5 = static_cast<std::uint8_t>(n);
    d.dword16 = 0x16000000u + n;
    d.dword20 = 0x20000000u + n;
    d.dword24 = 0x24000000u + n;
    d.dword28 = 0x28000000u + n;
    d.interfaceName = ifname;
    return d;
}

std::array<std::uint8_t, 4> Ipv4(const std::string& dotted) {
    std::array<std::uint8_t, 4> a{};
    inet_pton(AF_INET, dotted.c_str(), a.data());
    return a;
}

void SearchFixture::SetUp() {
    const char* why = "; the LAN search tests never run in this machine's own network namespace";
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root" << why;
    lib_ = lab_.AddNamespace();
    if (lib_.empty()) GTEST_SKIP() << "cannot create a network namespace (" << lab_.Error() << ")" << why;
    char tmpl[] = "/tmp/qubo-udp-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Set only once the directory exists, because TearDown also runs after a skipped SetUp and
    // removes whatever dir_ names.
    dir_ = tmpl;
    logPath_ = dir_ / "search.log";
    InLib([&] {
        ASSERT_EQ(NvUdpSearch_LogSettings(logPath_.c_str()), static_cast<int>(logPath_.string().size() + 1));
    });
}

void SearchFixture::TearDown() {
    responder_.Stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

void SearchFixture::OneLink() {
    peer_ = lab_.AddNamespace();
    ASSERT_FALSE(peer_.empty()) << lab_.Error();
    ASSERT_TRUE(lab_.Veth(lib_, "a0", "10.200.1.1/24", peer_, "a1", "10.200.1.2/24")) << lab_.Error();
}

void SearchFixture::SecondLink() {
    ASSERT_TRUE(lab_.Veth(lib_, "b0", "10.200.2.1/24", peer_, "b1", "10.200.2.2/24")) << lab_.Error();
}

void SearchFixture::AddPeerAddresses(const std::string& ifname, const std::vector<std::string>& ips) {
    std::vector<std::string> cidrs;
    for (const std::string& ip : ips) cidrs.push_back(ip + "/24");
    ASSERT_TRUE(lab_.AddAddresses(peer_, ifname, cidrs)) << lab_.Error();
}

void SearchFixture::StartDevices() {
    std::string error;
    bool started = false;
    // A socket stays in the namespace of the thread that opened it, so Start has to run inside
    // peer_. RunIn reports whether the function ran, started what Start itself returned.
    ASSERT_TRUE(lab_.RunIn(peer_, [&] { started = responder_.Start(&error); })) << lab_.Error();
    ASSERT_TRUE(started) << error;
}

void SearchFixture::InLib(const std::function<void()>& fn) {
    // A failed assertion leaves only this function; the caller carries on with its results at
    // their initial values.
    ASSERT_TRUE(lab_.RunIn(lib_, fn)) << lab_.Error();
}

SearchOutcome SearchFixture::Search(unsigned timeoutSec) {
    SearchOutcome out;
    InLib([&] {
        auto t0 = std::chrono::steady_clock::now();
        out.result = NvUdpSearch_DoSearch(kParent, kDevicePort, timeoutSec);
        out.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        // Zero and negative results leave found empty.
        if (out.result > 0) out.found = ReadReplies(out.result);
    });
    out.log = ReadLogLines(logPath_);
    return out;
}

}  // namespace qubotest
