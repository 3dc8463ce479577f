// The three datagrams, the sockets of a run, and what is kept of a reply.

#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "udpsearch/SearchState.h"

namespace nvudp {

namespace {

// Room for a burst of replies while the run is busy sending on the next adapter.
constexpr int kReceiveBuffer = 1 << 20;
constexpr char kBroadcastAddress[] = "255.255.255.255";

bool HasHeader(const std::uint8_t* p, std::uint8_t kind) {
    return p[0] == 0x50 && p[1] == 0x01 && p[2] == kind;
}

void SetCommonOptions(int s) {
    int on = 1;
    // Every socket of the run shares port 62502 with the wildcard receiver.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int size = kReceiveBuffer;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

int BindSocket(in_addr address) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0) {
        AddLog(Format("Disable WINSOCK.DLL[%d]", errno));
        return -1;
    }
    SetCommonOptions(s);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(kLocalPort);
    local.sin_addr = address;
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        AddLog("Bind Failure");
        CloseSocket(s);
        return -1;
    }
    return s;
}

}  // namespace

std::string Format(const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

void AddLog(std::string text) { g_logLines.push_back(std::move(text)); }

void EndRun(int status) {
    if (g_nSearchStatus == kStatusRunning) g_nSearchStatus = status;
}

int MakeSocket(const AdapterAddress& adapter) {
    if (adapter.ip.empty()) {
        AddLog("Invalid IP Address");
        return -1;
    }
    if (adapter.mask.empty()) {
        AddLog("Invalid Subnet Mask");
        return -1;
    }
    in_addr address{};
    if (inet_pton(AF_INET, adapter.ip.c_str(), &address) != 1) {
        AddLog("Invalid IP Address");
        return -1;
    }
    int s = BindSocket(address);
    if (s < 0) return -1;
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    AddLog(Format("Make Socket(%s)[nSd=%d]", adapter.ip.c_str(), s));
    return s;
}

int MakeReceiveSocket() {
    // A socket bound to one address never sees datagrams sent to
    // 255.255.255.255; devices that answer by broadcast land here.
    in_addr any{};
    any.s_addr = htonl(INADDR_ANY);
    int s = BindSocket(any);
    if (s >= 0) AddLog(Format("Make Socket(0.0.0.0)[nSd=%d]", s));
    return s;
}

bool SendSearchRequest(int s) {
    Packet request{};
    request[0] = 0x50;
    request[1] = 0x01;
    request[2] = 0x01;
    return SendPacket(request, s);
}

bool SendPacket(const Packet& packet, int s) {
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_port = htons(g_wDestPort);
    inet_pton(AF_INET, kBroadcastAddress, &dest.sin_addr);
    Packet copy = packet;
    ssize_t sent = sendto(s, copy.data(), copy.size(), 0, reinterpret_cast<const sockaddr*>(&dest),
                          sizeof dest);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        AddLog(Format("Send Error(nSd=%d)[%d]", s, errno));
        if (g_nSearchMode == kModeSetting) EndRun(kStatusSendError);
        return false;
    }
    AddLog(Format("Send Complete(nSd=%d)", s));
    return true;
}

void OnSocketEvent(int s, short revents) {
    if (revents & POLLIN) {
        ReceivePacket(s);
        return;
    }
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
        // Reading the pending error clears it, so poll does not report it again.
        int error = 0;
        socklen_t len = sizeof error;
        getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len);
        AddLog(Format("Network Error(event %d)", static_cast<int>(revents)));
    }
}

bool ReceivePacket(int s) {
    std::uint8_t buf[1024] = {};
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    // MSG_TRUNC: the true length, so a long datagram is refused, not cut to fit.
    ssize_t n = recvfrom(s, buf, sizeof buf, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // A datagram dropped between poll and recvfrom (bad checksum): nothing to judge.
            AddLog(Format("No Blocking(nSd=%d)[%d]", s, error));
            return false;
        }
        AddLog(Format("Receive Error(nSd=%d)[%d]", s, error));
        if (g_nSearchMode == kModeSetting) EndRun(kStatusBadReply);
        return false;
    }
    char fromText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, fromText, sizeof fromText);
    AddLog(Format("Receive Complete(%d Bytes)(nSd=%d)[%s]", static_cast<int>(n), s, fromText));

    const bool rightSize = n == static_cast<ssize_t>(kPacketSize);
    if (g_nSearchMode == kModeSearch) {
        if (!rightSize) {
            AddLog(Format("Receive Size Error(nSd=%d)[%d]", s, static_cast<int>(n)));
            return false;
        }
        if (!HasHeader(buf, 0x01)) {
            AddLog(Format("Header Error(nSd=%d)", s));
            return false;
        }
        if (buf[kOffStatus] != 0) {
            AddLog(Format("Status Failure(nSd=%d)", s));
            return false;
        }
        // The address handed to the caller is the one the reply came from,
        // so a datagram cannot point the caller at a third host.
        if (std::memcmp(buf + kOffAddress, &from.sin_addr, 4) != 0) {
            AddLog(Format("Address Mismatch(nSd=%d)[%s]", s, fromText));
            return false;
        }
        std::lock_guard lock(g_repliesMutex);
        for (const Packet& kept : g_replies) {
            if (std::memcmp(kept.data() + kOffMac, buf + kOffMac, 10) == 0) return true;
        }
        Packet reply;
        std::memcpy(reply.data(), buf, kPacketSize);
        g_replies.push_back(reply);
        return true;
    }

    if (g_nSearchMode == kModeSetting) {
        // Only the device named by its MAC may confirm or end the run; anybody
        // else's datagram is noted and passed over. Its address says nothing:
        // the setting may give it a new one, or the caller may give none.
        const bool fromTarget = n >= static_cast<ssize_t>(kOffMac + 6) &&
                                std::memcmp(buf + kOffMac, g_settingPacket.data() + kOffMac, 6) == 0;
        if (!fromTarget) {
            AddLog(Format("Not Target(nSd=%d)[%s]", s, fromText));
            return true;
        }
        if (!rightSize) {
            AddLog(Format("Receive Size Error(nSd=%d)[%d]", s, static_cast<int>(n)));
            EndRun(kStatusBadReply);
            return false;
        }
        if (!HasHeader(buf, 0x02)) {
            AddLog(Format("Header Error(nSd=%d)", s));
            EndRun(kStatusBadReply);
            return false;
        }
        if (buf[kOffStatus] != 0) {
            AddLog(Format("Status Failure(nSd=%d)", s));
            EndRun(kStatusBadReply);
            return false;
        }
        EndRun(kStatusConfirmed);
        return true;
    }
    return true;
}

void CloseSocket(int s) {
    shutdown(s, SHUT_RDWR);
    close(s);
    AddLog(Format("Disconnect Complete(nSd=%d)", s));
}

}  // namespace nvudp
