#pragma once
// How a grid item looks and where the Tab key takes it, decided from the
// item's change mark and availability alone so that it is tested without a
// display.

#include <vector>

// Change marks the pages set on their items.
inline constexpr int kPgMarkAsRead = 0;
inline constexpr int kPgMarkChanged = 1;
inline constexpr int kPgMarkInvalid = -1;
// Availability that greys an item out and keeps it from being edited.
inline constexpr int kPgUnavailable = -1;

enum class PgTextColour { Black, Red, Grey };

struct PgValueStyle {
    bool bold = false;
    PgTextColour colour = PgTextColour::Black;
    bool operator==(const PgValueStyle&) const = default;
};

// Mark 0 normal, 1 bold (changed and not sent), anything else red (invalid);
// an unavailable item is grey whatever its mark.
PgValueStyle GetPgValueStyle(int changeMark, int availability);
// Names are grey when the item is unavailable, else black.
PgTextColour GetPgNameColour(int availability);

// Whether a text entered on an item goes to its page: when it differs from
// the value, and always on an item marked invalid, so that typing the value
// again (a key kept across a change of mode) is judged anew.
bool PgEntryIsJudged(bool differsFromValue, int changeMark);

// Whether Tab on the selected item is ours to handle: while it is being
// edited, when it is unavailable, or (drop-down items) when it is disabled.
bool PgItemPassesTab(bool editing, int availability, bool enabled = true);

// The top-level item that Tab moves to from `selected`: the next visible one,
// wrapping past the last to the first visible one. -1 when there is none other
// than the selected item (the grid's own Tab handling then applies).
int FindPgTabTarget(const std::vector<bool>& visible, int selected);
