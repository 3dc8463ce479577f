/*
 * Derives a grid item's colours, its Tab handling and the next Tab stop purely from the values
 * passed in.
 */
#include "core/grid/PgItemStyle.h"

PgValueStyle GetPgValueStyle(int changeMark, int availability) {
    PgValueStyle style;
    if (changeMark == kPgMarkAsRead) {
        style.bold = false;
    } else if (changeMark == kPgMarkChanged) {
        style.bold = true;
    } else {
        style.colour = PgTextColour::Red;
    }
    // Comes last so that grey replaces the red of an invalid mark; a changed item stays bold.
    if (availability == kPgUnavailable) style.colour = PgTextColour::Grey;
    return style;
}

PgTextColour GetPgNameColour(int availability) {
    return availability == kPgUnavailable ? PgTextColour::Grey : PgTextColour::Black;
}

bool PgEntryIsJudged(bool differsFromValue, int changeMark) {
    return differsFromValue || changeMark == kPgMarkInvalid;
}

bool PgItemPassesTab(bool editing, int availability, bool enabled) {
    return editing || availability == kPgUnavailable || !enabled;
}

int FindPgTabTarget(const std::vector<bool>& visible, int selected) {
    const int count = static_cast<int>(visible.size());
    if (selected < 0 || selected >= count) return -1;
    // The wrap target is sought only up to selected, since a visible item after it is found by the
    // second loop and takes precedence. With items 0 and 2 of three visible, Tab goes from 0 to 2
    // and from 2 back to 0.
    int first = -1;
    for (int i = 0; i <= selected; ++i) {
        if (visible[i]) {
            first = i;
            break;
        }
    }
    int target = first;
    for (int i = selected + 1; i < count; ++i) {
        if (visible[i]) {
            target = i;
            break;
        }
    }
    return (target >= 0 && target != selected) ? target : -1;
}
