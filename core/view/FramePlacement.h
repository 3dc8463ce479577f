#pragma once
// The main frame's size rules without its window: the scale from the screen's
// resolution, the placement read from the profile when the frame is shown and
// the one written when it is hidden.

#include <optional>


struct FrameRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const FrameRect&) const = default;
};

// The window scale: (screen dots per inch) / 120 + 0.2.
double ScaleFromDpi(int dotsPerInch);

// The profile values of section "MainFrame"; absent ones are empty.
struct StoredPlacement {
    std::optional<int> left, top, right, bottom;
};

// Where the frame goes when it is shown. defaultWidth and defaultHeight are
// the unscaled numbers of strings 1005 and 1006.
FrameRect PlacementOnShow(const StoredPlacement& stored, int defaultWidth, int defaultHeight, double scaleX,
                          double scaleY, int fixedWidth);

enum PlacementCheck { PLACEMENT_OFF = -1, PLACEMENT_NORMAL = 0, PLACEMENT_MAXIMIZED = 1 };

// Maximized 1; minimized, or with neither vertical edge within 0..screenWidth
// and neither horizontal edge within 0..screenHeight, -1; else 0.
int CheckPlacement(const FrameRect& window, bool maximized, bool minimized, int screenWidth, int screenHeight);

// What is written when the frame is hidden ("Max" is always 0).
FrameRect PlacementToSave(const FrameRect& window, int check, int defaultWidth, int defaultHeight, double scaleX,
                          double scaleY, int fixedWidth);

// The width that sizing keeps, or 0 while there is none to keep.
int PinnedFrameWidth(int fixedWidth);
