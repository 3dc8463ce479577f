#pragma once
// Moves the calling process into a network namespace of its own with only
// loopback up, so that nothing it starts can reach a real network. Call it
// before any thread exists. False when the system does not allow it.
bool EnterPrivateNetwork();
