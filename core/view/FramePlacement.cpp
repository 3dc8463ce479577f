/*
 * Works out where the main window opens and which rectangle is stored for the next start.
 * CheckPlacement classifies the window, and PlacementToSave uses that result to keep the rectangle
 * or replace it with a default one. PlacementOnShow later turns the stored edges back into a
 * rectangle. All of it is plain arithmetic on the values passed in.
 */
#include "core/view/FramePlacement.h"

namespace {

bool Within(int v, int limit) { return v >= 0 && v <= limit; }

}  // namespace

// 96 dpi gives 0.8 + 0.2 = 1.0 and 120 dpi gives 1.2.
double ScaleFromDpi(int dotsPerInch) { return dotsPerInch / 120.0 + 0.2; }

FrameRect PlacementOnShow(const StoredPlacement& stored, int defaultWidth, int defaultHeight, double scaleX,
                          double scaleY, int fixedWidth) {
    const int wd = static_cast<int>(defaultWidth * scaleX);
    const int hd = static_cast<int>(defaultHeight * scaleY);
    FrameRect rc;
    // Each edge has its own default. Right and bottom start from the left and top just chosen, so
    // a missing edge still gives the default size.
    rc.left = stored.left.value_or(100);
    rc.top = stored.top.value_or(100);
    rc.right = stored.right.value_or(rc.left + wd);
    rc.bottom = stored.bottom.value_or(rc.top + hd);
    // Widens to the right only, so the left edge stays where it was stored.
    if (rc.Width() < fixedWidth) rc.right = rc.left + fixedWidth;
    return rc;
}

int CheckPlacement(const FrameRect& window, bool maximized, bool minimized, int screenWidth, int screenHeight) {
    // The maximized test comes before the edges are looked at, so their position does not matter
    // then.
    if (maximized) return PLACEMENT_MAXIMIZED;
    if (minimized) return PLACEMENT_OFF;
    const bool horizontal = Within(window.left, screenWidth) || Within(window.right, screenWidth);
    const bool vertical = Within(window.top, screenHeight) || Within(window.bottom, screenHeight);
    return (!horizontal && !vertical) ? PLACEMENT_OFF : PLACEMENT_NORMAL;
}

FrameRect PlacementToSave(const FrameRect& window, int check, int defaultWidth, int defaultHeight, double scaleX,
                          double scaleY, int fixedWidth) {
    // Normal and maximized windows are stored as they are; otherwise a default-sized rectangle at
    // 10,10 takes their place.
    if (check != PLACEMENT_OFF) return window;
    // Before the settings sheet has fixed the width there is none to scale;
    // the default width keeps the next start from a window of no width.
    const int wh = fixedWidth > 0 ? static_cast<int>(fixedWidth * scaleX) : static_cast<int>(defaultWidth * scaleX);
    const int hh = static_cast<int>(defaultHeight * scaleY);
    return FrameRect{10, 10, wh + 10, hh + 10};
}

// 0 means that no width is fixed yet, and it stays 0 instead of becoming 5.
int PinnedFrameWidth(int fixedWidth) { return fixedWidth > 0 ? fixedWidth + 5 : 0; }
