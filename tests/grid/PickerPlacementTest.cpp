/*
 * Checks where a picker window goes relative to its anchor point: modes 0 to 8 subtract none, half
 * or all of the width and height, and the other modes tried leave the anchor unchanged.
 */
#include "core/grid/PickerPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(PickerPlacement, AnchorTable) {
    // Anchor (500, 300), window 101 x 51: halves truncate to 50 and 25.
    const struct {
        int mode;
        PickerPoint expected;
    } cases[] = {
        {0, {500, 300}}, {9, {500, 300}}, {1, {450, 300}}, {2, {399, 300}},
        {3, {500, 275}}, {4, {450, 275}}, {5, {399, 275}}, {6, {500, 249}},
        {7, {450, 249}}, {8, {399, 249}}, {-1, {500, 300}}, {12, {500, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(PlacePicker(500, 300, c.mode, 101, 51), c.expected);
    }
}

TEST(PickerPlacement, RightEdgeAtAnchorUnderTheButton) {
    // The x here is 10 - 200 = -190: the result is not pulled back to zero.
    const PickerPoint p = PlacePicker(10, 20, 2, 200, 80);
    EXPECT_EQ(p.x + 200, 10);
    EXPECT_EQ(p.y, 20);
}

}  // namespace
