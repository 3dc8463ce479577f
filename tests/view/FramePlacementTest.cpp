// The main frame's placement rules: first start, stored values, the width of
// the settings sheet, and what is written back.

#include <gtest/gtest.h>

#include "core/view/FramePlacement.h"

namespace {

// Checks the placement arithmetic as plain functions, with no window involved: numbers go in and a
// rectangle or a state comes out. A scale is derived from the screen's dots per inch, a rectangle
// is worked out for showing the frame, and on the way out the frame's state decides whether its
// own rectangle or a default one is stored. Rectangles are left, top, right, bottom, so widths are
// added to the left edge.
TEST(FramePlacementTest, ScaleFollowsTheDotsPerInch) {
    struct Case {
        int dpi;
        double scale;
    };
    // The scale is not dpi / 96. In these cases 24 more dots add 0.2, so 120 gives 1.2 rather than
    // 1.25.
    for (const Case& c : {Case{96, 1.0}, Case{120, 1.2}, Case{144, 1.4}, Case{192, 1.8}})
        EXPECT_DOUBLE_EQ(ScaleFromDpi(c.dpi), c.scale) << c.dpi;
}

// An empty stored value means nothing was saved; a fixedWidth of 0 means the sheet has no width
// yet.
struct ShowCase {
    const char* name;
    StoredPlacement stored;
    double scale;
    int fixedWidth;
    FrameRect expected;
};

TEST(FramePlacementTest, PlacementOnShow) {
    // The default 930 by 750 is scaled and then added to the corner: at 1.2 it is 1116 by 900,
    // giving 1216 and 1000. The sheet's width acts as a minimum, so a stored width of 800 grows to
    // 900 and the right edge moves to 20 + 900 = 920.
    const ShowCase cases[] = {
        {"first start at 96 dpi", {}, 1.0, 0, {100, 100, 1030, 850}},
        {"first start at 120 dpi", {}, 1.2, 0, {100, 100, 1216, 1000}},
        {"first start, wider sheet", {}, 1.0, 1000, {100, 100, 1100, 850}},
        {"stored rectangle", {20, 30, 820, 530}, 1.0, 0, {20, 30, 820, 530}},
        {"stored, narrower than the sheet", {20, 30, 820, 530}, 1.0, 900, {20, 30, 920, 530}},
        {"only left and top stored", {300, 40, std::nullopt, std::nullopt}, 1.0, 0, {300, 40, 1230, 790}},
        {"off the screen is not corrected", {-5000, -5000, -4000, -4200}, 1.0, 0, {-5000, -5000, -4000, -4200}},
    };
    for (const ShowCase& c : cases)
        EXPECT_EQ(PlacementOnShow(c.stored, 930, 750, c.scale, c.scale, c.fixedWidth), c.expected) << c.name;
}

TEST(FramePlacementTest, CheckPlacement) {
    struct Case {
        const char* name;
        FrameRect rc;
        bool maximized, minimized;
        int expected;
    };
    // A rectangle counts as off only when it misses the screen both across and down; a right edge
    // of exactly 0 still touches it.
    const Case cases[] = {
        {"on screen", {100, 100, 1030, 850}, false, false, PLACEMENT_NORMAL},
        {"maximized", {0, 0, 1920, 1080}, true, false, PLACEMENT_MAXIMIZED},
        {"minimized", {100, 100, 1030, 850}, false, true, PLACEMENT_OFF},
        {"far left and above", {-3000, -3000, -2000, -2000}, false, false, PLACEMENT_OFF},
        {"right of the screen, vertically on it", {3000, 100, 4000, 800}, false, false, PLACEMENT_NORMAL},
        {"below, horizontally on it", {100, 3000, 1000, 3800}, false, false, PLACEMENT_NORMAL},
        {"right edge just on the screen", {-900, -3000, 0, -2000}, false, false, PLACEMENT_NORMAL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPlacement(c.rc, c.maximized, c.minimized, 1920, 1080), c.expected) << c.name;
}

// The default rectangle uses scaled sizes: 10 + 900 * 1.2 = 1090 and 10 + 750 * 1.2 = 910.
TEST(FramePlacementTest, PlacementToSave) {
    const FrameRect window{50, 60, 980, 810};
    EXPECT_EQ(PlacementToSave(window, PLACEMENT_NORMAL, 930, 750, 1.0, 1.0, 900), window);
    EXPECT_EQ(PlacementToSave(window, PLACEMENT_MAXIMIZED, 930, 750, 1.0, 1.0, 900), window);
    // Off the screen or minimized: (10, 10) with the sheet's width.
    EXPECT_EQ(PlacementToSave(window, PLACEMENT_OFF, 930, 750, 1.2, 1.2, 900), (FrameRect{10, 10, 1090, 910}));
    // Without a sheet the default width is kept, never a window of no width.
    EXPECT_EQ(PlacementToSave(window, PLACEMENT_OFF, 930, 750, 1.0, 1.0, 0), (FrameRect{10, 10, 940, 760}));
}

TEST(FramePlacementTest, WidthIsPinnedOnlyOnceTheSheetHasOne) {
    EXPECT_EQ(PinnedFrameWidth(0), 0);
    // Five is added to a real width, while 0 stays 0.
    EXPECT_EQ(PinnedFrameWidth(912), 917);
}

}  // namespace
