/*
 * Checks the lookups between a drop-down's stored values and its shown texts. The tests share one
 * option table with repeated texts and values, so that search order shows in the results, from
 * single lookups to the list of distinct texts and a value's index in it.
 */
#include "core/grid/DropDownOption.h"

#include <gtest/gtest.h>

namespace {

// The order matters: "ON" stands for both 1 and 9, and 0 has "OFF" before "Off", so a search from
// the end would give 9 and "Off".
const DropDownOptions kOptions = {
    {u"ON", 1}, {u"OFF", 0}, {u"On", 7}, {u"ON", 9}, {u"", 5}, {u"Off", 0},
};

TEST(DropDownOption, ValueToTextTakesFirstOptionAndEmptyForUnknown) {
    EXPECT_EQ(DropDownValueToText(kOptions, 1), u"ON");
    EXPECT_EQ(DropDownValueToText(kOptions, 0), u"OFF");  // not the later "Off"
    EXPECT_EQ(DropDownValueToText(kOptions, 9), u"ON");
    EXPECT_EQ(DropDownValueToText(kOptions, 42), u"");
    EXPECT_EQ(DropDownValueToText({}, 0), u"");
}

TEST(DropDownOption, TextToValueExactFirstMatch) {
    std::int32_t v = -3;
    EXPECT_TRUE(DropDownTextToValue(kOptions, u"ON", v));
    EXPECT_EQ(v, 1);  // the first of the two "ON"s
    EXPECT_TRUE(DropDownTextToValue(kOptions, u"On", v));
    EXPECT_EQ(v, 7);  // case decides
    EXPECT_TRUE(DropDownTextToValue(kOptions, u"Off", v));
    EXPECT_EQ(v, 0);
    v = -3;
    EXPECT_FALSE(DropDownTextToValue(kOptions, u"on", v));
    EXPECT_FALSE(DropDownTextToValue(kOptions, u"ON ", v));
    EXPECT_EQ(v, -3);  // unchanged on failure
}

TEST(DropDownOption, ListTextsDropDuplicatesInOrder) {
    const std::vector<std::u16string> expected = {u"ON", u"OFF", u"On", u"", u"Off"};
    EXPECT_EQ(DropDownListTexts(kOptions), expected);
    EXPECT_TRUE(DropDownListTexts({}).empty());
}

TEST(DropDownOption, ValueToListIndexFollowsTheShownText) {
    EXPECT_EQ(DropDownValueToListIndex(kOptions, 1), 0);
    EXPECT_EQ(DropDownValueToListIndex(kOptions, 9), 0);  // "ON" is listed once
    EXPECT_EQ(DropDownValueToListIndex(kOptions, 7), 2);
    // The index counts listed texts, not options: 5 belongs to the fifth option, but the second
    // "ON" is dropped before it, which gives 3.
    EXPECT_EQ(DropDownValueToListIndex(kOptions, 5), 3);
    EXPECT_EQ(DropDownValueToListIndex(kOptions, 0), 1);
    EXPECT_EQ(DropDownValueToListIndex(kOptions, 42), -1);
}

}  // namespace
