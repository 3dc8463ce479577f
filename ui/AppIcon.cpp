/*
 * Renders the SVG in kQuboAppIconData at six sizes from 16 to 128 pixels and bundles them as
 * icons; a size that fails to render is left out.
 */
#include "ui/AppIcon.h"

#include <wx/bmpbndl.h>

#include <cstddef>

extern const unsigned char kQuboAppIconData[];
extern const std::size_t kQuboAppIconSize;

wxIconBundle LoadAppIcons() {
    const wxBitmapBundle svg = wxBitmapBundle::FromSVG(kQuboAppIconData, kQuboAppIconSize, wxSize(128, 128));
    wxIconBundle icons;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        const wxBitmap bmp = svg.GetBitmap(wxSize(size, size));
        if (!bmp.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(bmp);
        icons.AddIcon(icon);
    }
    return icons;
}
