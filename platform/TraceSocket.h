#pragma once
// The log monitor's socket: a Unix datagram socket at $XDG_RUNTIME_DIR/Tracewell,
// or /tmp/Tracewell-<uid> without a runtime folder. The monitor binds it; we
// only send. Each send opens its own socket and closes it again, and is safe
// from any thread. A send waits a little for a monitor whose queue is full;
// once one has timed out, sends to that monitor do not wait for a while, and
// all sends together wait no more than a tenth of any second, so a monitor
// that reads slowly costs records rather than time.

#include <cstddef>
#include <filesystem>

namespace qubo::platform {

std::filesystem::path TraceSocketPath();

// Sends one datagram to the monitor. False when it was not delivered whole:
// no monitor, a socket not owned by this user, a queue that stayed full.
bool SendTraceDatagram(const void* data, std::size_t size);

}  // namespace qubo::platform
