#include "ui/ColumnFit.h"

#include <wx/window.h>

#include <algorithm>
#include <cmath>

namespace {

// The generic list draws a heading 12 pixels and a cell 10 pixels wider than
// its text; a little more keeps both whole.
constexpr int kTextMargin = 16;

}  // namespace

double ColumnFitScale(const wxWindow& window, const std::vector<ColumnTexts>& columns) {
    double scale = 1.0;
    for (const ColumnTexts& c : columns) {
        if (c.width <= 0) continue;
        for (const wxString& text : c.texts)
            scale = std::max(scale, static_cast<double>(window.GetTextExtent(text).x + kTextMargin) / c.width);
    }
    return scale;
}

int ScaledWidth(int width, double scale) { return static_cast<int>(std::ceil(width * scale - 1e-9)); }

wxUniChar WidestChar(const wxWindow& window, const wxString& characters) {
    wxUniChar widest = characters.empty() ? wxUniChar(' ') : characters[0];
    int most = -1;
    for (const wxUniChar c : characters)
        if (const int w = window.GetTextExtent(wxString(c)).x; w > most) {
            most = w;
            widest = c;
        }
    return widest;
}
