#pragma once
// The text item with an enabling check box in its value cell: its state and
// geometry, without the widgets.

#include <string>
#include <string_view>

struct PgRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PgRect&) const = default;
};

// The box: the value cell shrunk by one pixel on every side, made square.
PgRect LimitCheckBoxRect(const PgRect& valueRect);
// The value text: from one pixel right of the box to the cell's right edge.
PgRect LimitTextRect(const PgRect& valueRect);

struct LimitItemState {
    int check = 0;        // 1 checked: the limit counts
    std::u16string text;  // what the page last gave, maybe the hint
};

// Hint the page shows for an empty limit (string 1692).
std::u16string LimitHintText();

// Stores the text; a non-empty text also checks the box and returns true (the
// item's value becomes the text); an empty one unchecks it and returns false
// (the value stays).
bool SetLimitText(LimitItemState& state, std::u16string_view text);

// A click in the box of an enabled item: a checked box is unchecked and no
// editor opens (false); an unchecked box is checked and the editor opens (true).
bool ToggleLimitBox(LimitItemState& state);

// Editing begun outside the box: when the text is the hint it is emptied and
// true returned, so that the item's value is emptied too.
bool ClearLimitHint(LimitItemState& state);
