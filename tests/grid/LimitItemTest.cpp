/*
 * Checks the grid item that pairs a check box with a limit text: where the two lie in the cell,
 * and how setting a text, clicking the box and clearing the hint change the shared state.
 */
#include "core/grid/LimitItem.h"

#include <gtest/gtest.h>

namespace {

TEST(LimitItem, BoxIsSquareInsideTheCell) {
    const PgRect cell{100, 40, 300, 62};
    const PgRect box = LimitCheckBoxRect(cell);
    // The cell is 22 high and the box leaves one pixel above and below: 62 - 40 - 2 = 20, so it
    // spans 101 to 121 across. The text starts one pixel after it, at 122.
    EXPECT_EQ(box, (PgRect{101, 41, 121, 61}));
    EXPECT_EQ(box.right - box.left, box.bottom - box.top);
    EXPECT_EQ(LimitTextRect(cell), (PgRect{122, 40, 300, 62}));
    EXPECT_TRUE(box.Contains(101, 41));
    EXPECT_TRUE(box.Contains(120, 60));
    EXPECT_FALSE(box.Contains(121, 50));
    EXPECT_FALSE(box.Contains(100, 50));
}

TEST(LimitItem, StartsUncheckedAndEmpty) {
    const LimitItemState state;
    EXPECT_EQ(state.check, 0);
    EXPECT_TRUE(state.text.empty());
}

TEST(LimitItem, SetLimitText) {
    LimitItemState state;
    EXPECT_TRUE(SetLimitText(state, u"120"));
    EXPECT_EQ(state.check, 1);
    EXPECT_EQ(state.text, u"120");
    EXPECT_FALSE(SetLimitText(state, u""));
    EXPECT_EQ(state.check, 0);
    EXPECT_EQ(state.text, u"");
}

TEST(LimitItem, BoxClickTogglesAndOpensEditorOnlyWhenChecking) {
    LimitItemState state;
    state.check = 1;
    EXPECT_FALSE(ToggleLimitBox(state));
    EXPECT_EQ(state.check, 0);
    EXPECT_TRUE(ToggleLimitBox(state));
    EXPECT_EQ(state.check, 1);
}

TEST(LimitItem, HintIsClearedOnlyWhenItIsTheText) {
    EXPECT_EQ(LimitHintText(), u"値を入力してください");
    LimitItemState state;
    SetLimitText(state, LimitHintText());
    EXPECT_TRUE(ClearLimitHint(state));
    EXPECT_EQ(state.text, u"");
    // Clearing the hint leaves the item checked, whereas SetLimitText with an empty text unchecks
    // it.
    EXPECT_EQ(state.check, 1);
    SetLimitText(state, u"15");
    EXPECT_FALSE(ClearLimitHint(state));
    EXPECT_EQ(state.text, u"15");
}

}  // namespace
