/*
 * Plain integer arithmetic for the launcher's geometry; no window is touched here. LayoutLauncher
 * fixes one column width first, then stacks the visible buttons at that width and sizes the client
 * area around column and picture. ChoosePicture tests a point against button rectangles, which
 * must be in the same coordinates as the point.
 */
#include "launcher/LauncherLayout.h"

#include <algorithm>

LauncherLayout LayoutLauncher(const LauncherRect& templateButton, const std::vector<LauncherLayoutButton>& buttons,
                              const std::vector<LauncherSize>& pictures, LauncherSize pictureArea) {
    LauncherLayout out;
    const int left = templateButton.x;
    const int top = templateButton.y;
    int width = templateButton.width;
    for (const auto& b : buttons) {
        // A blank button still widens the column, though it gets no place in it.
        if (b.created) width = std::max(width, b.size.width);
    }
    out.columnWidth = width;

    int y = top;
    out.buttons.resize(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& b = buttons[i];
        if (!b.created || b.blank) continue;
        out.buttons[i] = LauncherRect{left, y, width, b.size.height};
        y += b.size.height;
    }

    // The left margin is repeated to the right of the column: left 10 and width 200 put the
    // picture at 220.
    out.pictureX = width + 2 * left;
    out.pictureY = 0;
    if (!pictures.empty()) {
        pictureArea = {};
        for (const auto& p : pictures) {
            pictureArea.width = std::max(pictureArea.width, p.width);
            pictureArea.height = std::max(pictureArea.height, p.height);
        }
    }
    out.picture = pictureArea;
    out.client.width = width + 2 * left + pictureArea.width;
    out.client.height = std::max(y + top, pictureArea.height);
    return out;
}

int ChoosePicture(const std::vector<std::optional<LauncherRect>>& buttons, const std::vector<bool>& pictureLoaded,
                  int x, int y) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!buttons[i] || !buttons[i]->Contains(x, y)) continue;
        const bool loaded = i < pictureLoaded.size() && pictureLoaded[i];
        return loaded ? static_cast<int>(i) : kNoPicture;
    }
    return kDefaultPicture;
}
