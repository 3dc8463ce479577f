// The exported functions and the search and setting runs.

#include "udpsearch/NvUdpSearch.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "udpsearch/SearchState.h"

namespace nvudp {

int g_nSearchMode = kModeSearch;
// Each run starts at kStatusRunning, and the first other value ends its waiting loops.
int g_nSearchStatus = kStatusRunning;
unsigned g_uTimeoutSec = 0;
std::uint16_t g_wDestPort = 0;
std::vector<AdapterAddress> g_adapters;
std::vector<int> g_sockets;
std::vector<std::string> g_logLines;
Packet g_settingPacket{};
// Only a search empties this list, so replies can still be read after a later setting run.
std::vector<Packet> g_replies;
std::mutex g_repliesMutex;

namespace {

using Clock = std::chrono::steady_clock;

// Counted in UTF-16 units: a path of 259 fits, one of 260 is refused.
constexpr std::size_t kMaxPathChars = 260;  // terminator included
constexpr auto kSendSpacing = std::chrono::milliseconds(100);

std::filesystem::path g_szModuleFolder;
std::u16string g_szLogPath;
// Needed because NvUdpSearch_LogSettings takes no RunGuard and may be called while a run on
// another thread is writing its log.
std::mutex g_logPathMutex;

// One run per process: a second caller is turned away instead of sharing the globals.
std::atomic<bool> g_bRunBusy{false};

// exchange returns the earlier value, so only the caller that found false owns the run. A refused
// caller's destructor must leave the flag alone, or it would open the door while the other run
// goes on.
class RunGuard {
public:
    RunGuard() : owned_(!g_bRunBusy.exchange(true, std::memory_order_acquire)) {}
    ~RunGuard() {
        if (owned_) g_bRunBusy.store(false, std::memory_order_release);
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    explicit operator bool() const { return owned_; }

private:
    bool owned_;
};

// Accepts 1 to 10 seconds. The time-out is stored before the parent check, so a null parent still
// changes g_uTimeoutSec.
bool ArgumentsValid(void* parent, unsigned timeoutSec) {
    if (timeoutSec == 0 || timeoutSec > 10) return false;
    g_uTimeoutSec = timeoutSec;
    return parent != nullptr;
}

void EnumAdapterAddresses() {
    g_adapters.clear();
    ifaddrs* list = nullptr;
    // The list stays empty here, so RunSockets sends nothing and ends with kStatusNothingSent.
    if (getifaddrs(&list) != 0) return;
    for (const ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
        if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_INET) continue;
        if (!(ifa->ifa_flags & IFF_UP) || (ifa->ifa_flags & IFF_LOOPBACK)) continue;
        AdapterAddress adapter;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) adapter.ip = text;
        // Without an IPv4 netmask the mask stays empty; MakeSocket then logs the adapter as
        // invalid and it is skipped.
        if (ifa->ifa_netmask != nullptr && ifa->ifa_netmask->sa_family == AF_INET) {
            const auto* mask = reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask);
            if (inet_ntop(AF_INET, &mask->sin_addr, text, sizeof text)) adapter.mask = text;
        }
        g_adapters.push_back(std::move(adapter));
    }
    freeifaddrs(list);
}

// Stands where the hidden window was made: only the library's folder is left to find.
int RunSearchWindow() {
    Dl_info info{};
    g_szModuleFolder.clear();
    // Asks the loader which module holds this function's address. If that fails the folder stays
    // empty, and WriteLogFile has no default place to write to.
    if (dladdr(reinterpret_cast<const void*>(&NvUdpSearch_DoSearch), &info) != 0 &&
        info.dli_fname != nullptr) {
        g_szModuleFolder = std::filesystem::absolute(info.dli_fname).parent_path();
    }
    return 1;
}

// Takes socket events until the time point or until a setting run has its answer.
void ServeUntil(Clock::time_point until) {
    std::vector<pollfd> fds;
    for (int s : g_sockets) fds.push_back(pollfd{s, POLLIN, 0});
    while (g_nSearchStatus == kStatusRunning) {
        auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) return;
        if (fds.empty()) {
            std::this_thread::sleep_for(left);
            return;
        }
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        // ppoll wants whole seconds and the rest apart: 1.25 s left becomes 1 and 250000000.
        timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        int ready = ppoll(fds.data(), fds.size(), &wait, nullptr);
        // A time-out or an interrupting signal goes back to the top, where the time left is worked
        // out afresh from the fixed end point, so interruptions cannot lengthen the wait.
        if (ready <= 0) continue;
        for (const pollfd& p : fds) {
            if (p.revents != 0) OnSocketEvent(p.fd, p.revents);
            if (g_nSearchStatus != kStatusRunning) return;
        }
    }
}

void CloseAllSockets() {
    for (int s : g_sockets) CloseSocket(s);
    g_sockets.clear();
}

// Opens a socket per adapter address, sends on it, and listens for 100 ms before the next, so
// early replies are read between sends. The deadline restarts at each successful send: with a 3 s
// time-out and sends at 0, 100 and 200 ms, the run ends at about 3.2 s.
void RunSockets() {
    bool anySent = false;
    Clock::time_point deadline{};
    bool wantReceiver = true;
    for (const AdapterAddress& a : g_adapters) {
        if (a.ip == "0.0.0.0") wantReceiver = false;  // that socket already takes everything
    }
    for (const AdapterAddress& adapter : g_adapters) {
        int s = MakeSocket(adapter);
        if (s < 0) continue;
        g_sockets.push_back(s);
        if (wantReceiver) {
            wantReceiver = false;
            // Opened before the first send, so an answer broadcast to the first request is not
            // missed. It is tried once per run, even if it fails.
            int r = MakeReceiveSocket();
            if (r >= 0) g_sockets.push_back(r);
        }
        bool sent;
        if (g_nSearchMode == kModeSearch) {
            sent = SendSearchRequest(s);
        } else {
            // Kind 0x02 marks a setting request; ReceivePacket confirms the run only on a reply
            // with the same three bytes.
            g_settingPacket[0] = 0x50;
            g_settingPacket[1] = 0x01;
            g_settingPacket[2] = 0x02;
            sent = SendPacket(g_settingPacket, s);
        }
        if (sent) {
            anySent = true;
            deadline = Clock::now() + std::chrono::seconds(g_uTimeoutSec);
        }
        if (anySent && g_nSearchStatus != kStatusRunning) break;
        ServeUntil(Clock::now() + kSendSpacing);
        if (anySent && g_nSearchStatus != kStatusRunning) break;
    }
    if (!anySent) {
        CloseAllSockets();
        // Assigned directly because EndRun would keep a kStatusSendError left by a failed send.
        g_nSearchStatus = kStatusNothingSent;
        return;
    }
    // A search has no early end and waits out the full time; a setting run returns as soon as its
    // status is set.
    ServeUntil(deadline);
    CloseAllSockets();
    // Has no effect on a setting run that already has its result, since the first status wins.
    EndRun(kStatusTimeout);
}

void WriteLogFile() {
    std::filesystem::path path;
    {
        // The lock covers only the copying of the path, so a slow disk does not hold up
        // NvUdpSearch_LogSettings.
        std::lock_guard lock(g_logPathMutex);
        if (!g_szLogPath.empty()) path = qubo::cp932::ToUtf8(g_szLogPath);
    }
    if (path.empty()) {
        if (g_szModuleFolder.empty()) return;
        path = g_szModuleFolder / "UdpResult.txt";
    }
    std::string data;
    for (const std::string& line : g_logLines) {
        data += line;
        data += "\r\n";
    }
    qubo::platform::WriteFileAtomic(path, data);
}

// Must follow WriteLogFile, which needs the log lines. Emptying g_adapters makes the next run list
// the adapters again and so notice changed addresses.
void EndOfRun() {
    g_adapters.clear();
    g_sockets.clear();
    g_logLines.clear();
}

// A null source leaves the zeros already in the packet. The caller keeps offset + size within 256;
// the setting block, 192 + 64, ends exactly there.
void StoreBytes(std::size_t offset, const void* source, std::size_t size) {
    if (source != nullptr) std::memcpy(g_settingPacket.data() + offset, source, size);
}

}  // namespace
}  // namespace nvudp

using namespace nvudp;

extern "C" {

void NvUdpSearch_CloseSearch(void) {
    std::lock_guard lock(g_repliesMutex);
    // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
    std::vector<Packet>().swap(g_replies);
}

int NvUdpSearch_DoSearch(void* hParent, int nPort, unsigned int uTimeoutSec) {
    RunGuard run;
    if (!run) return -10;
    // Keeps the low 16 bits: 70000 becomes 4464.
    g_wDestPort = static_cast<std::uint16_t>(nPort);
    // Refused calls return before the replies are cleared, so the previous search's results stay
    // readable.
    if (!ArgumentsValid(hParent, uTimeoutSec)) return -10;
    if (g_adapters.empty()) EnumAdapterAddresses();
    {
        std::lock_guard lock(g_repliesMutex);
        g_replies.clear();
    }
    g_nSearchMode = kModeSearch;
    g_nSearchStatus = kStatusRunning;
    if (RunSearchWindow()) RunSockets();
    WriteLogFile();
    int kept;
    {
        std::lock_guard lock(g_repliesMutex);
        kept = static_cast<int>(g_replies.size());
    }
    EndOfRun();
    return kept;
}

int NvUdpSearch_GetSearchInfo(unsigned int uIndex, uint8_t* pAddress, uint32_t* pDword16,
                              uint8_t* pMac, uint32_t* pDword20, uint32_t* pDword24,
                              uint32_t* pDword28, uint8_t* pByte5, uint16_t* pPort,
                              char* pSerial, char* pName, char* pDescription) {
    // Held until the last copy, because r points into g_replies and a new search could clear it
    // meanwhile.
    std::lock_guard lock(g_repliesMutex);
    if (uIndex >= g_replies.size()) return 0;
    const std::uint8_t* r = g_replies[uIndex].data();
    auto copy = [](void* out, const std::uint8_t* in, std::size_t size) {
        if (out != nullptr) std::memcpy(out, in, size);
    };
    copy(pAddress, r + kOffAddress, 4);
    copy(pDword16, r + kOffDword16, 4);
    copy(pMac, r + kOffMac, 6);
    copy(pDword20, r + kOffDword20, 4);
    copy(pDword24, r + kOffDword24, 4);
    copy(pDword28, r + kOffDword28, 4);
    copy(pByte5, r + kOffByte5, 1);
    if (pPort != nullptr) {
        *pPort = static_cast<uint16_t>(r[kOffPort] | (r[kOffPort + 1] << 8));
    }
    copy(pSerial, r + kOffSerial, kSerialSize);
    copy(pName, r + kOffName, kNameSize);
    copy(pDescription, r + kOffDescription, kDescriptionSize);
    return 1;
}

int NvUdpSearch_LogSettings(const char* pszLogPath) {
    std::lock_guard lock(g_logPathMutex);
    // Cleared first, so each refusal below falls back to the default path.
    g_szLogPath.clear();
    if (pszLogPath == nullptr || *pszLogPath == '\0') return 0;
    std::u16string path = qubo::cp932::Decode(pszLogPath);
    if (path.size() + 1 > kMaxPathChars) return 0;
    g_szLogPath = std::move(path);
    // Counts the terminator: "log.txt" gives 8.
    return static_cast<int>(g_szLogPath.size() + 1);
}

int NvUdpSearch_SetParam(void* hParent, int nPort, unsigned int uTimeoutSec,
                         const uint8_t* pAddress12, const uint32_t* pDword16, const uint8_t* pMac,
                         const uint32_t* pDword20, const uint32_t* pDword24,
                         const uint32_t* pDword28, uint8_t byte5, uint16_t wDevicePort,
                         const uint8_t* pSettingBlock) {
    // Taken before the packet is built, since g_settingPacket is shared and a running setting
    // compares replies with its MAC.
    RunGuard run;
    if (!run) return -10;
    // Wipes the previous call's fields, so that a null pointer really means zero.
    g_settingPacket.fill(0);
    g_settingPacket[kOffByte5] = byte5;
    // Also picks whose answer counts: ReceivePacket passes over replies with a different MAC.
    StoreBytes(kOffMac, pMac, 6);
    StoreBytes(kOffAddress, pAddress12, 4);
    StoreBytes(kOffDword16, pDword16, 4);
    StoreBytes(kOffDword20, pDword20, 4);
    StoreBytes(kOffDword24, pDword24, 4);
    StoreBytes(kOffDword28, pDword28, 4);
    // Low byte first, as NvUdpSearch_GetSearchInfo reads it: 0x1234 is stored as 0x34, 0x12.
    g_settingPacket[kOffPort] = static_cast<std::uint8_t>(wDevicePort & 0xFF);
    g_settingPacket[kOffPort + 1] = static_cast<std::uint8_t>(wDevicePort >> 8);
    StoreBytes(kOffSettingBlock, pSettingBlock, kSettingBlockSize);
    g_wDestPort = static_cast<std::uint16_t>(nPort);
    if (!ArgumentsValid(hParent, uTimeoutSec)) return -10;
    if (g_adapters.empty()) EnumAdapterAddresses();
    g_nSearchMode = kModeSetting;
    g_nSearchStatus = kStatusRunning;
    if (RunSearchWindow()) RunSockets();
    WriteLogFile();
    // No longer kStatusRunning here: RunSockets leaves either a result, a time-out or
    // kStatusNothingSent.
    int status = g_nSearchStatus;
    EndOfRun();
    return status;
}

}  // extern "C"
