/*
 * Checks the rules that turn an item's mark and availability into its look and behaviour in the
 * grid: value style, name colour, whether Tab is passed on and whether an entry is judged. An
 * availability of -1 means unavailable; the other values tried count as available. The last test
 * follows the Tab target through a list of visible flags.
 */
#include "core/grid/PgItemStyle.h"

#include <gtest/gtest.h>

namespace {

struct StyleCase {
    int mark;
    int availability;
    PgValueStyle expected;
};

// Availability -1 takes the colour over from the mark, so mark -1 turns from red to grey. The flag
// set by mark 1 survives it, as {1, -1} shows.
TEST(PgItemStyle, ValueStyleByMarkAndAvailability) {
    const StyleCase cases[] = {
        {0, 0, {false, PgTextColour::Black}},
        {1, 0, {true, PgTextColour::Black}},
        {-1, 0, {false, PgTextColour::Red}},
        {2, 0, {false, PgTextColour::Red}},  // any other mark draws as invalid
        {-7, 0, {false, PgTextColour::Red}},
        {0, 5, {false, PgTextColour::Black}},  // only -1 makes an item unavailable
        {0, -1, {false, PgTextColour::Grey}},
        {1, -1, {true, PgTextColour::Grey}},
        {-1, -1, {false, PgTextColour::Grey}},
        {2, -1, {false, PgTextColour::Grey}},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mark " << c.mark << " availability " << c.availability);
        EXPECT_EQ(GetPgValueStyle(c.mark, c.availability), c.expected);
    }
}

// Compares the styles with each other instead of with fixed values, so this still fails if two
// marks are made to look alike and the table above is changed to match.
TEST(PgItemStyle, MarksZeroOneAndInvalidLookDifferent) {
    const PgValueStyle asRead = GetPgValueStyle(0, 0);
    const PgValueStyle changed = GetPgValueStyle(1, 0);
    const PgValueStyle invalid = GetPgValueStyle(-1, 0);
    EXPECT_NE(asRead, changed);
    EXPECT_NE(asRead, invalid);
    EXPECT_NE(changed, invalid);
}

TEST(PgItemStyle, NameGreyOnlyWhenUnavailable) {
    EXPECT_EQ(GetPgNameColour(-1), PgTextColour::Grey);
    EXPECT_EQ(GetPgNameColour(0), PgTextColour::Black);
    EXPECT_EQ(GetPgNameColour(1), PgTextColour::Black);
}

TEST(PgItemStyle, WhoPassesTabOn) {
    // Any one of three conditions passes Tab on: a true first argument, availability -1, or a
    // false third argument. Availability 3 does not, since it is not -1.
    EXPECT_TRUE(PgItemPassesTab(true, 0));
    EXPECT_TRUE(PgItemPassesTab(false, -1));
    EXPECT_FALSE(PgItemPassesTab(false, 0));
    EXPECT_FALSE(PgItemPassesTab(false, 3));
    EXPECT_TRUE(PgItemPassesTab(false, 0, false));  // a disabled drop-down
}

TEST(PgItemStyle, AnEntryIsJudgedWhenItDiffersOrTheItemIsInvalid) {
    EXPECT_TRUE(PgEntryIsJudged(true, 0));
    EXPECT_TRUE(PgEntryIsJudged(true, 1));
    EXPECT_FALSE(PgEntryIsJudged(false, 0));
    EXPECT_FALSE(PgEntryIsJudged(false, 1));
    EXPECT_TRUE(PgEntryIsJudged(false, -1));  // the same text typed again
}

struct TabCase {
    const char* what;
    std::vector<bool> visible;
    int selected;
    int expected;
};

// The search runs forward from the selection, skips hidden items and wraps at the end. With
// {false, true, true, false} and 2 selected, 3 and 0 are hidden, so 1 is the target. The result is
// -1 when no other item is visible or the selection is not a valid index.
TEST(PgItemStyle, TabTarget) {
    const TabCase cases[] = {
        {"next item", {true, true, true}, 0, 1},
        {"middle to last", {true, true, true}, 1, 2},
        {"last wraps to first", {true, true, true}, 2, 0},
        {"hidden item skipped", {true, false, true}, 0, 2},
        {"hidden first: wrap to first visible", {false, true, true, false}, 2, 1},
        {"hidden tail wraps", {true, true, false, false}, 1, 0},
        {"single item: default handling", {true}, 0, -1},
        {"single visible among hidden", {false, true, false}, 1, -1},
        {"two items wrap both ways", {true, true}, 1, 0},
        {"selection out of range", {true, true}, 5, -1},
        {"no selection", {true, true}, -1, -1},
        {"no items", {}, 0, -1},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindPgTabTarget(c.visible, c.selected), c.expected);
    }
}

}  // namespace
