#pragma once
// Simulated devices answering the LAN search and setting datagrams.
//
// Usage (from the simulator's command line or a test):
//   devsim::UdpResponder responder;              // listens on 0.0.0.0:62501
//   devsim::UdpDevice d;
//   d.serial = 0x0A2C0001; d.mac = {0x00,0x11,0x22,0x33,0x44,0x55};
//   d.ip = "10.200.1.10";                        // must be an address of this network namespace
//   d.name = "Qubo-1"; d.description = "first floor";
//   responder.AddDevice(d);                      // before Start
//   responder.SetBroadcastReplies(true);         // default: replies go unicast to the searcher
//   std::string error;
//   if (!responder.Start(&error)) { ... }        // socket in the caller's network namespace,
//   ...                                          // served on its own thread
//   responder.Stop();
// Run it only inside a private network namespace: it answers broadcasts.
// Faults per device (UdpFaults): short or long replies, a refusing status,
// the wrong header, repeated replies, a sender other than the payload address,
// a delay, and stray answers to setting datagrams meant for other devices.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

struct UdpFaults {
    std::size_t replySize = 256;  // 255 or 257: a datagram of the wrong size
    std::uint8_t status = 0;      // non-zero: the device refuses
    bool wrongHeader = false;     // byte 2 names the other kind of datagram
    int copies = 1;               // more than 1: the same reply repeated
    std::string senderIp;         // non-empty: sent from this local address; the payload keeps `ip`
    int delayMs = 0;              // wait before answering
    bool silent = false;          // never answers
    bool strayOnSetting = false;  // answers setting datagrams meant for other devices, status 1
};

struct UdpDevice {
    std::uint32_t serial = 0;       // 8 hex digits in the reply; model code (serial >> 17) & 0x7F
    std::array<std::uint8_t, 6> mac{};
    std::string ip;                 // dotted IPv4: the payload address and the reply's source
    std::uint16_t port = 62501;     // the device's command port, carried in the reply
    std::string name;               // ANSI bytes, at most 32 are sent
    std::string description;        // ANSI bytes, at most 64 are sent
    std::uint8_t byte5 = 0;
    std::uint32_t dword16 = 0, dword20 = 0, dword24 = 0, dword28 = 0;
    std::string interfaceName;      // answer only datagrams that arrive here; empty: any
    UdpFaults faults;
};

// One setting datagram taken by a device (the one whose MAC it named).
struct UdpSettingRecord {
    std::array<std::uint8_t, 6> mac{};
    std::uint8_t byte5 = 0;
    std::array<std::uint8_t, 4> address{};
    std::uint32_t dword16 = 0, dword20 = 0, dword24 = 0, dword28 = 0;
    std::uint16_t port = 0;
    std::array<std::uint8_t, 64> block{};
};

class UdpResponder {
public:
    explicit UdpResponder(std::uint16_t listenPort = 62501);
    ~UdpResponder();
    UdpResponder(const UdpResponder&) = delete;
    UdpResponder& operator=(const UdpResponder&) = delete;

    void AddDevice(UdpDevice device);
    void SetBroadcastReplies(bool on);

    bool Start(std::string* error = nullptr);
    void Stop();

    // Every datagram received (true length, up to 1024 bytes kept).
    std::vector<std::vector<std::uint8_t>> Requests() const;
    std::vector<UdpSettingRecord> Settings() const;
    std::size_t RepliesSent() const;
    // Time from the first to the last reply sent so far.
    std::chrono::microseconds SendSpan() const;

    // The 256-byte answer of a device (kind 0x01 search, 0x02 setting), before size faults.
    static std::array<std::uint8_t, 256> BuildReply(const UdpDevice& device, std::uint8_t kind);

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::vector<std::uint8_t> bytes;
        std::string source;
        std::uint32_t destAddress;  // network order
        std::uint16_t destPort;
        int ifindex;
    };

    void Serve();
    void Handle(const std::uint8_t* data, std::size_t size, std::uint32_t fromAddress,
                std::uint16_t fromPort, int ifindex);
    void Queue(const UdpDevice& device, std::uint8_t kind, std::uint8_t status,
               std::uint32_t fromAddress, std::uint16_t fromPort, int ifindex);
    void SendDue();

    std::uint16_t listenPort_;
    bool broadcast_ = false;
    int socket_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::vector<UdpDevice> devices_;
    std::vector<int> deviceIfindex_;
    std::vector<Pending> pending_;
    std::vector<std::vector<std::uint8_t>> requests_;
    std::vector<UdpSettingRecord> settings_;
    std::size_t sent_ = 0;
    std::chrono::steady_clock::time_point firstSend_{}, lastSend_{};
};

}  // namespace devsim
