#pragma once
// State of the one run the library allows at a time, and the packet and
// socket operations the run is made of. Internal to the library.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace nvudp {

inline constexpr std::size_t kPacketSize = 256;
inline constexpr std::uint16_t kLocalPort = 62502;
using Packet = std::array<std::uint8_t, kPacketSize>;

enum : int { kModeSearch = 0, kModeSetting = 1 };

enum : int {
    kStatusRunning = 0,
    kStatusConfirmed = 1,
    kStatusNoWindow = -1,
    kStatusNothingSent = -2,
    kStatusSendError = -3,
    kStatusBadReply = -4,
    kStatusTimeout = -5,
};

// Packet layout.
inline constexpr std::size_t kOffStatus = 3;
inline constexpr std::size_t kOffByte5 = 5;
inline constexpr std::size_t kOffMac = 6;
inline constexpr std::size_t kOffAddress = 12;
inline constexpr std::size_t kOffDword16 = 16;
inline constexpr std::size_t kOffDword20 = 20;
inline constexpr std::size_t kOffDword24 = 24;
inline constexpr std::size_t kOffDword28 = 28;
inline constexpr std::size_t kOffPort = 32;
inline constexpr std::size_t kOffSerial = 34;
inline constexpr std::size_t kOffName = 42;
inline constexpr std::size_t kOffDescription = 74;
inline constexpr std::size_t kOffSettingBlock = 192;
inline constexpr std::size_t kSerialSize = 8;
inline constexpr std::size_t kNameSize = 32;
inline constexpr std::size_t kDescriptionSize = 64;
inline constexpr std::size_t kSettingBlockSize = 64;

struct AdapterAddress {
    std::string ip;    // dotted text, at most 63 characters
    std::string mask;  // dotted text, at most 63 characters
};

// Run state; only the thread that holds the run touches it.
extern int g_nSearchMode;
extern int g_nSearchStatus;
extern unsigned g_uTimeoutSec;
extern std::uint16_t g_wDestPort;
extern std::vector<AdapterAddress> g_adapters;
extern std::vector<int> g_sockets;
extern std::vector<std::string> g_logLines;
extern Packet g_settingPacket;

// Kept replies outlive the run; the lock lets a reader on another thread
// see either the old or the new list, never a list being changed.
extern std::vector<Packet> g_replies;
extern std::mutex g_repliesMutex;

void AddLog(std::string text);
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Ends the run with a status; the first status set wins.
void EndRun(int status);

int MakeSocket(const AdapterAddress& adapter);  // -1 on failure
int MakeReceiveSocket();                        // -1 on failure
bool SendSearchRequest(int s);
bool SendPacket(const Packet& packet, int s);
void OnSocketEvent(int s, short revents);
bool ReceivePacket(int s);
void CloseSocket(int s);

}  // namespace nvudp
