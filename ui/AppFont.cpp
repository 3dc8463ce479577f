/*
 * Makes the system GUI font larger by 72 / dpi points, one pixel's worth: 0.75 point at 96 dpi.
 */
#include "ui/AppFont.h"

#include <wx/gdicmn.h>
#include <wx/settings.h>

wxFont g_fontApp;

wxFont MakeAppFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const int dpi = wxGetDisplayPPI().y > 0 ? wxGetDisplayPPI().y : 96;
    font.SetFractionalPointSize(font.GetFractionalPointSize() + 72.0 / dpi);
    return font;
}
