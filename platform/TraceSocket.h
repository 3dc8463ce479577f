#pragma once
// The log monitor's socket: a Unix datagram socket at $XDG_RUNTIME_DIR/Tracewell,
// or /tmp/Tracewell-<uid> without a runtime folder. The monitor binds it; we
// only send. Each send opens its own socket and closes it again, never blocks,
// and is safe from any thread.

#include <cstddef>
#include <filesystem>

namespace qubo::platform {

std::filesystem::path TraceSocketPath();

// Sends one datagram to the monitor. False when it was not delivered whole:
// no monitor, a socket not owned by this user, a full queue.
bool SendTraceDatagram(const void* data, std::size_t size);

}  // namespace qubo::platform
