// The simulated devices' side of the LAN search: its own reading and writing
// of the datagrams, so a misreading in the library cannot pass on both sides.

#include "devsim/udp/UdpResponder.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace devsim {

namespace {

// Size of a request and of a normal reply. Requests of another length are recorded but not
// answered.
constexpr std::size_t kSize = 256;

void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The bytes 78 56 34 12 give 0x12345678. The cast keeps a top byte of 0x80 or more from being
// shifted into the sign bit of an int.
std::uint32_t GetLe32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string ErrorText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

UdpResponder::UdpResponder(std::uint16_t listenPort) : listenPort_(listenPort) {}

UdpResponder::~UdpResponder() { Stop(); }

// Has to come before Start, which looks up one interface index per device. Handle reads devices_
// and deviceIfindex_ by the same position.
void UdpResponder::AddDevice(UdpDevice device) {
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
}

void UdpResponder::SetBroadcastReplies(bool on) {
    std::lock_guard lock(mutex_);
    broadcast_ = on;
}

// Fills the fixed layout by offset; bytes that are not set here, such as 4 and those from 138 on,
// stay zero. The status comes from the device, but Queue may replace it.
std::array<std::uint8_t, 256> UdpResponder::BuildReply(const UdpDevice& d, std::uint8_t kind) {
    std::array<std::uint8_t, 256> r{};
    r[0] = 0x50;
    r[1] = 0x01;
    r[2] = kind;
    r[3] = d.faults.status;
    r[5] = d.byte5;
    std::memcpy(r.data() + 6, d.mac.data(), 6);
    in_addr a{};
    inet_pton(AF_INET, d.ip.c_str(), &a);
    std::memcpy(r.data() + 12, &a, 4);  // already first byte first
    PutLe32(r.data() + 16, d.dword16);
    PutLe32(r.data() + 20, d.dword20);
    PutLe32(r.data() + 24, d.dword24);
    PutLe32(r.data() + 28, d.dword28);
    // Low byte first: port 8080 (0x1F90) is sent as 90 1F.
    r[32] = static_cast<std::uint8_t>(d.port & 0xFF);
    r[33] = static_cast<std::uint8_t>(d.port >> 8);
    // Eight digits and the terminator that snprintf writes; only the digits are copied. Serial
    // 0x1A2B becomes "00001A2B".
    char serial[9];
    std::snprintf(serial, sizeof serial, "%08X", d.serial);
    std::memcpy(r.data() + 34, serial, 8);
    // A longer name is cut at 32 bytes and a shorter one is followed by zeros. A name of exactly
    // 32 bytes has no terminator, and the description starts right behind it at 74.
    std::memcpy(r.data() + 42, d.name.data(), std::min<std::size_t>(d.name.size(), 32));
    std::memcpy(r.data() + 74, d.description.data(), std::min<std::size_t>(d.description.size(), 64));
    return r;
}

bool UdpResponder::Start(std::string* error) {
    // The text arrives ready made, so errno is read before Stop closes anything. Stop also
    // releases whatever a half-finished Start had opened.
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        Stop();
        return false;
    };
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return fail(ErrorText("socket"));
    int on = 1;
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // The arrival interface, to send broadcast answers back out of it.
    setsockopt(socket_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    int buffer = 1 << 20;
    setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(listenPort_);
    // On Linux a socket bound to one unicast address does not receive broadcasts, so the socket
    // listens on all addresses and tells the devices apart only when it answers.
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return fail(ErrorText("bind"));
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return fail(ErrorText("eventfd"));
    {
        std::lock_guard lock(mutex_);
        deviceIfindex_.clear();
        for (const UdpDevice& d : devices_) {
            // Index 0 stands for a device that is not tied to an interface and hears requests from
            // all of them.
            int index = 0;
            if (!d.interfaceName.empty()) {
                index = static_cast<int>(if_nametoindex(d.interfaceName.c_str()));
                // mutex_ is held here while fail calls Stop, so Stop must not lock it.
                if (index == 0) return fail("no interface " + d.interfaceName);
            }
            deviceIfindex_.push_back(index);
        }
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// Works after a full start, a failed one or none at all, since each resource is checked by itself.
// The thread is joined before its descriptors are closed.
void UdpResponder::Stop() {
    if (thread_.joinable()) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t w = write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (socket_ >= 0) close(socket_);
    if (wakeFd_ >= 0) close(wakeFd_);
    socket_ = wakeFd_ = -1;
}

std::vector<std::vector<std::uint8_t>> UdpResponder::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<UdpSettingRecord> UdpResponder::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

std::size_t UdpResponder::RepliesSent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::chrono::microseconds UdpResponder::SendSpan() const {
    std::lock_guard lock(mutex_);
    // Runs from the start of the pass that sent the first reply to the moment after the latest
    // successful send.
    return std::chrono::duration_cast<std::chrono::microseconds>(lastSend_ - firstSend_);
}

void UdpResponder::Serve() {
    for (;;) {
        // With nothing queued, poll waits without limit for a datagram or for Stop.
        int timeout = -1;
        {
            std::lock_guard lock(mutex_);
            if (!pending_.empty()) {
                auto due = std::min_element(pending_.begin(), pending_.end(),
                                            [](const Pending& a, const Pending& b) { return a.due < b.due; })
                               ->due;
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    due - std::chrono::steady_clock::now());
                // The cast drops the fraction, so 1 ms is added: a reply due in 2.7 ms waits 3,
                // not 2, which would wake too early. An overdue reply gives 0, and poll returns at
                // once.
                timeout = static_cast<int>(std::max<long long>(0, left.count() + 1));
            }
        }
        pollfd fds[2] = {{socket_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) return;
        // The event is left unread, as the thread ends here and Stop closes the descriptor.
        if (fds[1].revents & POLLIN) return;
        if (fds[0].revents & POLLIN) {
            std::uint8_t buf[1024];
            sockaddr_in from{};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
            iovec iov{buf, sizeof buf};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof from;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            // MSG_TRUNC reports the full length of a datagram even when it exceeds the buffer. One
            // of 1500 bytes gives n = 1500, of which Handle gets the 1024 that were stored.
            ssize_t n = recvmsg(socket_, &msg, MSG_TRUNC);
            if (n >= 0) {
                int ifindex = 0;
                for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
                    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                        in_pktinfo info;
                        // Copied out because the control data need not be aligned for the struct.
                        std::memcpy(&info, CMSG_DATA(c), sizeof info);
                        ifindex = info.ipi_ifindex;
                    }
                }
                // The address stays in network order, ready to be put into a reply's destination;
                // the port is turned into host order and back again in SendDue.
                Handle(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf),
                       from.sin_addr.s_addr, ntohs(from.sin_port), ifindex);
            }
        }
        // Runs after each wake-up, so replies without a delay leave right after their request and
        // a poll time-out sends the delayed ones.
        SendDue();
    }
}

void UdpResponder::Handle(const std::uint8_t* data, std::size_t size, std::uint32_t fromAddress,
                          std::uint16_t fromPort, int ifindex) {
    std::lock_guard lock(mutex_);
    // Recorded before the checks, so Requests() also shows datagrams that are malformed or meant
    // for no device.
    requests_.emplace_back(data, data + size);
    if (size != kSize || data[0] != 0x50 || data[1] != 0x01) return;
    const std::uint8_t kind = data[2];
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        UdpDevice& d = devices_[i];
        // A tied device does not hear requests that arrive on another interface.
        if (deviceIfindex_[i] != 0 && deviceIfindex_[i] != ifindex) continue;
        if (kind == 0x01) {
            if (!d.faults.silent) Queue(d, 0x01, d.faults.status, fromAddress, fromPort, ifindex);
        } else if (kind == 0x02) {
            // A setting request reaches all devices, but only the one whose MAC stands in bytes 6
            // to 11 takes it.
            if (std::memcmp(data + 6, d.mac.data(), 6) == 0) {
                UdpSettingRecord s;
                std::memcpy(s.mac.data(), data + 6, 6);
                s.byte5 = data[5];
                std::memcpy(s.address.data(), data + 12, 4);
                s.dword16 = GetLe32(data + 16);
                s.dword20 = GetLe32(data + 20);
                s.dword24 = GetLe32(data + 24);
                s.dword28 = GetLe32(data + 28);
                s.port = static_cast<std::uint16_t>(data[32] | (data[33] << 8));
                // The block fills bytes 192 to 255, the very end of the 256 checked above.
                std::memcpy(s.block.data(), data + 192, 64);
                settings_.push_back(s);
                // The device takes the pass-through values; its identity stays.
                d.byte5 = s.byte5;
                d.dword16 = s.dword16;
                d.dword20 = s.dword20;
                d.dword24 = s.dword24;
                d.dword28 = s.dword28;
                // Queued after the update, so the reply already carries the new values in byte 5
                // and bytes 16 to 31.
                if (!d.faults.silent) Queue(d, 0x02, d.faults.status, fromAddress, fromPort, ifindex);
            } else if (d.faults.strayOnSetting && !d.faults.silent) {
                // A device that was not addressed answers anyway, with its own MAC and status 1.
                Queue(d, 0x02, 1, fromAddress, fromPort, ifindex);
            }
        }
    }
}

// The caller must hold mutex_, which guards pending_ and broadcast_. The reply is built in full
// here, so later changes to the device do not alter one that is still waiting.
void UdpResponder::Queue(const UdpDevice& d, std::uint8_t kind, std::uint8_t status,
                         std::uint32_t fromAddress, std::uint16_t fromPort, int ifindex) {
    // The XOR swaps the two kinds: 1 becomes 2 and 2 becomes 1.
    std::uint8_t wireKind = d.faults.wrongHeader ? static_cast<std::uint8_t>(kind ^ 0x03) : kind;
    auto reply = BuildReply(d, wireKind);
    reply[3] = status;
    std::vector<std::uint8_t> bytes(reply.begin(), reply.end());
    // Cuts the reply or pads it with zeros to the size set for the device.
    bytes.resize(d.faults.replySize, 0);
    Pending p;
    p.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(d.faults.delayMs);
    p.bytes = std::move(bytes);
    // Only the datagram's sender changes with senderIp; the address inside the reply remains the
    // device's own.
    p.source = d.faults.senderIp.empty() ? d.ip : d.faults.senderIp;
    p.destAddress = broadcast_ ? htonl(INADDR_BROADCAST) : fromAddress;
    p.destPort = fromPort;
    // A broadcast has to name the interface the request came in on. For a direct answer, 0 leaves
    // the choice to routing.
    p.ifindex = broadcast_ ? ifindex : 0;
    // A count of zero or less still gives one reply.
    for (int i = 0; i < std::max(1, d.faults.copies); ++i) pending_.push_back(p);
}

void UdpResponder::SendDue() {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Keep the order in which answers were queued among those due.
    auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                       [&](const Pending& p) { return p.due <= now; });
    std::vector<Pending> retry;
    for (auto it = pending_.begin(); it != split; ++it) {
        sockaddr_in dest{};
        dest.sin_family = AF_INET;
        dest.sin_port = htons(it->destPort);
        dest.sin_addr.s_addr = it->destAddress;
        // The source address of each device through IP_PKTINFO: one socket serves them all.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        iovec iov{it->bytes.data(), it->bytes.size()};
        msghdr msg{};
        msg.msg_name = &dest;
        msg.msg_namelen = sizeof dest;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        // CMSG_LEN leaves out the trailing padding that CMSG_SPACE counted for the buffer.
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = it->ifindex;
        // When sending, Linux takes ipi_spec_dst as the source address, so it has to be one that
        // this machine owns.
        inet_pton(AF_INET, it->source.c_str(), &info.ipi_spec_dst);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
        if (sendmsg(socket_, &msg, 0) >= 0) {
            if (sent_ == 0) firstSend_ = now;
            lastSend_ = std::chrono::steady_clock::now();
            // After an error other than the two below, the reply is erased with the rest of the
            // due ones and not counted.
            ++sent_;
        } else if (errno == EAGAIN || errno == ENOBUFS) {
            // A full send queue in a large burst: try again shortly rather than lose a device.
            retry.push_back(*it);
            // The new due time makes Serve compute a short poll time-out instead of spinning on a
            // full queue.
            retry.back().due = now + std::chrono::milliseconds(1);
        }
    }
    // Erased before the retries are added, because inserting could invalidate split. Retries go
    // behind replies that were not yet due.
    pending_.erase(pending_.begin(), split);
    pending_.insert(pending_.end(), retry.begin(), retry.end());
}

}  // namespace devsim
