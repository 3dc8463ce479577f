#pragma once
// Placement of the launcher's buttons and picture, and which picture the
// mouse position asks for. Dialog client pixels; no wxWidgets here.

#include <optional>
#include <vector>

struct LauncherSize {
    int width = 0;
    int height = 0;
};

struct LauncherRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Right and bottom edges are outside, as for window rectangles.
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

struct LauncherLayoutButton {
    bool created = false;  // a button that could not be made takes no part
    bool blank = false;    // caption only white space: hidden, takes no space
    LauncherSize size;     // its size fitted to image and caption
};

struct LauncherLayout {
    std::vector<std::optional<LauncherRect>> buttons;  // empty for hidden or missing buttons
    int columnWidth = 0;
    int pictureX = 0;
    int pictureY = 0;
    LauncherSize picture;  // the picture area: the largest picture
    LauncherSize client;
};

// templateButton: the reference button (its left, top, width, height);
// pictures: the sizes of the pictures that loaded; pictureArea: the picture's
// own size, kept when no picture loaded.
LauncherLayout LayoutLauncher(const LauncherRect& templateButton, const std::vector<LauncherLayoutButton>& buttons,
                              const std::vector<LauncherSize>& pictures, LauncherSize pictureArea);

// Picture choice: an item index, or one of these.
constexpr int kDefaultPicture = -1;
constexpr int kNoPicture = -2;

// The first shown button holding the point chooses its picture (kNoPicture when
// that picture did not load); outside every button the default picture.
int ChoosePicture(const std::vector<std::optional<LauncherRect>>& buttons, const std::vector<bool>& pictureLoaded,
                  int x, int y);
