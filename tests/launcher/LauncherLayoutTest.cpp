/*
 * Checks the launcher's geometry as plain arithmetic, with no window needed. LayoutLauncher takes
 * a template rectangle, the wanted button sizes, the picture sizes and a fallback size, and gives
 * back button rectangles, the picture position and the client size. ChoosePicture works on
 * rectangles of that same optional form and maps a mouse position to a picture index.
 */
#include "launcher/LauncherLayout.h"

#include <gtest/gtest.h>

namespace {

// The first button starts at x 10, y 12. The width 150 is a lower limit for the column, but the
// height 30 is none: a button of height 28 keeps it.
const LauncherRect kTemplate{10, 12, 150, 30};
const LauncherSize kPicture{355, 355};

LauncherLayoutButton Button(int w, int h, bool blank = false) { return {true, blank, {w, h}}; }

void ExpectRect(const std::optional<LauncherRect>& r, int x, int y, int w, int h) {
    // Ends the helper before an empty optional would be dereferenced.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->x, x);
    EXPECT_EQ(r->y, y);
    EXPECT_EQ(r->width, w);
    EXPECT_EQ(r->height, h);
}

TEST(LauncherLayout, ColumnOfTheWidestButtonStackedWithoutGaps) {
    const auto l = LayoutLauncher(kTemplate, {Button(120, 44), Button(190, 40), Button(80, 28)}, {kPicture}, {1, 1});
    // 190 is the widest wish and above the template's 150, so all three buttons get it. The tops
    // follow from the heights: 12, then 12 + 44 = 56, then 56 + 40 = 96.
    EXPECT_EQ(l.columnWidth, 190);
    ExpectRect(l.buttons[0], 10, 12, 190, 44);
    ExpectRect(l.buttons[1], 10, 56, 190, 40);
    ExpectRect(l.buttons[2], 10, 96, 190, 28);
    EXPECT_EQ(l.pictureX, 190 + 2 * 10);
    EXPECT_EQ(l.pictureY, 0);
    EXPECT_EQ(l.client.width, 190 + 20 + 355);
    EXPECT_EQ(l.client.height, 355);  // the picture is taller than the stack
}

TEST(LauncherLayout, TemplateWidthIsTheLeastColumnWidth) {
    const auto l = LayoutLauncher(kTemplate, {Button(60, 30)}, {kPicture}, {1, 1});
    EXPECT_EQ(l.columnWidth, 150);
    ExpectRect(l.buttons[0], 10, 12, 150, 30);
}

TEST(LauncherLayout, BlankCaptionHidesTheButtonAndClosesTheGap) {
    const auto l = LayoutLauncher(kTemplate, {Button(100, 40), Button(100, 40, true), Button(100, 40)}, {kPicture},
                                  {1, 1});
    ExpectRect(l.buttons[0], 10, 12, 150, 40);
    EXPECT_FALSE(l.buttons[1].has_value());
    // The hidden button takes no height, so the third starts at 12 + 40 = 52 and not at 92.
    ExpectRect(l.buttons[2], 10, 52, 150, 40);
}

TEST(LauncherLayout, ButtonThatWasNotMadeIsPassedOver) {
    // The empty braces leave the first flag false, which means the button was not made. If its
    // width of 900 counted, the column would be 900 and not 150.
    std::vector<LauncherLayoutButton> in{Button(100, 40), {}, Button(100, 40)};
    in[1].size = {900, 40};  // its size means nothing
    const auto l = LayoutLauncher(kTemplate, in, {kPicture}, {1, 1});
    EXPECT_EQ(l.columnWidth, 150);
    EXPECT_FALSE(l.buttons[1].has_value());
    ExpectRect(l.buttons[2], 10, 52, 150, 40);
}

TEST(LauncherLayout, TallStackSetsTheHeightAndHidingShortensTheWindow) {
    std::vector<LauncherLayoutButton> in(10, Button(100, 40));
    const auto all = LayoutLauncher(kTemplate, in, {kPicture}, {1, 1});
    EXPECT_EQ(all.client.height, 12 + 10 * 40 + 12);  // stack bottom plus the top margin
    in[4].blank = true;
    const auto fewer = LayoutLauncher(kTemplate, in, {kPicture}, {1, 1});
    EXPECT_EQ(fewer.client.height, all.client.height - 40);
    // Seven buttons are left: 12 + 280 + 12 = 304, less than the picture's 355, so the picture now
    // sets the height.
    in[5].blank = in[6].blank = true;
    EXPECT_EQ(LayoutLauncher(kTemplate, in, {kPicture}, {1, 1}).client.height, 355);
}

TEST(LauncherLayout, PictureAreaIsTheLargestPictureOrItsOwnSize) {
    const auto l = LayoutLauncher(kTemplate, {Button(100, 40)}, {{300, 200}, {250, 355}}, {1, 1});
    // Width and height are maximised separately, here 300 from the first picture and 355 from the
    // second. The last argument counts only when there are no pictures.
    EXPECT_EQ(l.picture.width, 300);
    EXPECT_EQ(l.picture.height, 355);
    EXPECT_EQ(l.client.width, 150 + 20 + 300);
    const auto none = LayoutLauncher(kTemplate, {Button(100, 40)}, {}, {64, 48});
    EXPECT_EQ(none.picture.width, 64);
    EXPECT_EQ(none.client.width, 150 + 20 + 64);
    EXPECT_EQ(none.client.height, 12 + 40 + 12);
}

TEST(LauncherHover, PictureOfTheButtonUnderTheMouse) {
    // The hidden button keeps its place in the list, so the third rectangle is still picture 2.
    const std::vector<std::optional<LauncherRect>> buttons{
        LauncherRect{10, 10, 100, 40}, std::nullopt, LauncherRect{10, 50, 100, 40}, LauncherRect{10, 90, 100, 40}};
    const std::vector<bool> loaded{true, true, true, false};
    struct Case {
        int x, y, picture;
    };
    // A rectangle holds its left and top edges but not its right and bottom ones: x runs from 10
    // to 109, and y 130 is already below the last button.
    const Case cases[] = {
        {10, 10, 0},   {109, 49, 0},                 // corners inside
        {110, 20, kDefaultPicture},                  // right edge is outside
        {60, 50, 2},                                 // bottom edge of 0 is the top of 2
        {60, 100, kNoPicture},                       // its picture did not load
        {5, 20, kDefaultPicture},  {60, 130, kDefaultPicture}, {300, 200, kDefaultPicture},
    };
    for (const auto& c : cases) EXPECT_EQ(ChoosePicture(buttons, loaded, c.x, c.y), c.picture) << c.x << "," << c.y;
}

TEST(LauncherHover, FirstButtonWinsWhereTheyOverlap) {
    const std::vector<std::optional<LauncherRect>> buttons{LauncherRect{0, 0, 50, 50}, LauncherRect{25, 25, 50, 50}};
    EXPECT_EQ(ChoosePicture(buttons, {true, true}, 30, 30), 0);
    EXPECT_EQ(ChoosePicture(buttons, {true, true}, 60, 60), 1);
    // The list of loaded flags may be shorter than the list of buttons.
    EXPECT_EQ(ChoosePicture(buttons, {true}, 60, 60), kNoPicture);  // no entry counts as not loaded
}

}  // namespace
