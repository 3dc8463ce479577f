#pragma once
// Reads the screen through a connection of its own: reading it through the
// toolkit's screen DC stops the windows' later repaints under Xvfb.

#include <cstdint>
#include <vector>

// RGB bytes of the rectangle, row by row; empty when it cannot be read.
std::vector<std::uint8_t> GrabScreenRgb(int x, int y, int width, int height);
