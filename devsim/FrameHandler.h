#pragma once
// The seam between the simulator's transports (pseudo-terminal, TCP) and a
// simulated device: a transport reads one whole request frame, hands it to the
// device's handler, and acts on the response.

#include <cstdint>
#include <vector>

namespace devsim {

enum class Transport { Usb, Lan };

struct Response {
    std::vector<unsigned char> bytes;  // sent exactly as they stand (may be a broken frame)
    int delayMs = 0;                   // wait this long before sending
    bool silent = false;               // send nothing at all
    int goAwayMs = 0;                  // after sending: the device is gone this long
                                       // (USB entry removed, TCP connections refused)
};

class FrameHandler {
public:
    virtual ~FrameHandler() = default;
    // Called on the transport's thread; implementations lock their own state.
    virtual Response Handle(const std::vector<unsigned char>& request, Transport via) = 0;
};

}  // namespace devsim
