#pragma once
// Column widths that hold their texts: the widths given keep their
// proportions and grow together until every column's heading and its widest
// value fit at the window's font.

#include <wx/string.h>

#include <vector>

class wxWindow;

struct ColumnTexts {
    int width = 0;                // the column's width before fitting
    std::vector<wxString> texts;  // its heading and the widest values it shows
};

// The factor (1 or more) by which all the widths must grow.
double ColumnFitScale(const wxWindow& window, const std::vector<ColumnTexts>& columns);
// The smallest whole width that holds width grown by scale.
int ScaledWidth(int width, double scale);
// Of characters, the one that is widest at the window's font.
wxUniChar WidestChar(const wxWindow& window, const wxString& characters);
