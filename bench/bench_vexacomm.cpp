// One request/reply exchange through the link library against the simulator's
// transports: loopback TCP (after the login) and a pseudo-terminal.

#include "vexacomm/NvVexaComm.h"
#include "devsim/transport/TcpTransport.h"
#include "devsim/transport/UsbTransport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Builds one wire frame: the two marks, the body length low byte first, the body, and the plain
// sum of the body bytes low byte first. For "RUINF:" the length bytes are 06 00 and the sum is 446
// (0x01BE), sent as BE 01, so the frame has 12 bytes.
std::vector<unsigned char> Frame(const std::string& body) {
    std::vector<unsigned char> f = {'Q', '7', static_cast<unsigned char>(body.size()),
                                    static_cast<unsigned char>(body.size() >> 8)};
    unsigned sum = 0;
    // The unsigned type matters: a byte of 0x80 or more would otherwise be negative where char is
    // signed and spoil the sum.
    for (unsigned char c : body) {
        f.push_back(c);
        sum += c;
    }
    f.push_back(static_cast<unsigned char>(sum));
    f.push_back(static_cast<unsigned char>(sum >> 8));
    return f;
}

// Answers every request with a status reply of a typical size.
class Answer : public devsim::FrameHandler {
public:
    devsim::Response Handle(const std::vector<unsigned char>&, devsim::Transport) override {
        devsim::Response r;
        // The reply is built once with the object, so an exchange pays for a copy of it, not for
        // framing.
        r.bytes = reply_;
        return r;
    }

private:
    // Each value follows its two length bytes, low byte first: 3 for "0-0", 0x20 for the 32
    // letters. The explicit length 2 keeps the zero byte, where a plain C string would end.
    std::vector<unsigned char> reply_ =
        Frame("RUINF:STATUS=" + std::string("\x03\x00", 2) + "0-0NAME=" + std::string("\x20\x00", 2) +
              std::string(32, 'n'));
};

void Exchange(benchmark::State& state, uint32_t link) {
    const auto req = Frame("RUINF:");
    unsigned char buf[1024];
    for (auto _ : state) {
        // A send succeeds with 0, a receive with a positive length.
        if (NvVexa_SendComm(link, req.data(), static_cast<int>(req.size())) != 0 ||
            NvVexa_RecvComm(link, buf, sizeof buf, 2) <= 0) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
}

void BM_RoundTripTcp(benchmark::State& state) {
    Answer device;
    devsim::TcpOptions o;
    o.password = "bench";
    devsim::TcpTransport tcp(device, o);
    if (!tcp.Start(nullptr)) return state.SkipWithError("listen failed");
    char addr[256] = "127.0.0.1", pw[256] = "bench";
    uint32_t link = 0;
    // The login is done before the timed loop starts, so it is not part of the result.
    if (NvVexa_OpenLANComm(addr, tcp.Port(), pw, nullptr, &link) != 0) return state.SkipWithError("login failed");
    Exchange(state, link);
    NvVexa_CloseComm(link);
}

void BM_RoundTripPty(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "vexabench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, hence the writable string.
    if (!mkdtemp(dir.data())) return state.SkipWithError("mkdtemp failed");
    setenv("QUBO_USB_PORTS_DIR", dir.c_str(), 1);
    Answer device;
    {
        devsim::UsbTransport usb(device, dir, 0x1209, 0x0001, 0x00BE0C11);
        if (usb.Start(nullptr) && NvVexa_OpenUSBComm(0x00BE0C11) == 0) {
            Exchange(state, 0x00BE0C11);
            NvVexa_CloseComm(0x00BE0C11);
        } else {
            state.SkipWithError("open failed");
        }
    }
    // The inner block has destroyed the transport by now, so its directory can go.
    unsetenv("QUBO_USB_PORTS_DIR");
    std::filesystem::remove_all(dir);
}

// Wall-clock time is used because CPU time would leave out the waiting for the other side.
BENCHMARK(BM_RoundTripTcp)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RoundTripPty)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
