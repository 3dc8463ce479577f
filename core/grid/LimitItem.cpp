/*
 * Computes where the check box and text of a limit cell lie and keeps the check mark in step with
 * text changes and clicks.
 */
#include "core/grid/LimitItem.h"

#include "platform/StringIds.h"
#include "platform/StringTable.h"

PgRect LimitCheckBoxRect(const PgRect& valueRect) {
    // A cell from (100, 10) to (300, 30) gives a box from (101, 11) to (119, 29), and its text
    // starts at x = 120.
    PgRect box{valueRect.left + 1, valueRect.top + 1, 0, valueRect.bottom - 1};
    box.right = box.left + (box.bottom - box.top);
    return box;
}

PgRect LimitTextRect(const PgRect& valueRect) {
    const PgRect box = LimitCheckBoxRect(valueRect);
    return PgRect{box.right + 1, valueRect.top, valueRect.right, valueRect.bottom};
}

std::u16string LimitHintText() { return LoadResString(IDS_LIMIT_HINT); }

bool SetLimitText(LimitItemState& state, std::u16string_view text) {
    state.text = text;
    state.check = text.empty() ? 0 : 1;
    return !text.empty();
}

bool ToggleLimitBox(LimitItemState& state) {
    if (state.check == 1) {
        state.check = 0;
        return false;
    }
    state.check = 1;
    return true;
}

bool ClearLimitHint(LimitItemState& state) {
    const std::u16string hint = LimitHintText();
    // Without the empty test, an empty hint would match an empty text and report a change.
    if (hint.empty() || state.text != hint) return false;
    state.text.clear();
    return true;
}
