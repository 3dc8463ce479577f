/*
 * Builds the about box as a title text above an OK button, sized to fit them, with its caption and
 * texts taken from the string table.
 */
#include "app/AboutDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/AppFont.h"
#include "ui/WxText.h"

namespace {

void SetFontDeep(wxWindow* window, const wxFont& font) {
    for (wxWindow* child : window->GetChildren()) {
        child->SetFont(font);
        SetFontDeep(child, font);
    }
}

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, ToWxString(LoadResString(IDS_APP_TITLE))) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, ToWxString(LoadResString(IDS_APP_TITLE))), 0, wxALL, 12);
    sizer->Add(new wxButton(this, wxID_OK, ResText(IDS_OK)), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(sizer);
    // SetFontDeep also reaches nested children, but leaves the dialog's own font alone; an invalid
    // font keeps the defaults.
    if (g_fontApp.IsOk()) SetFontDeep(this, g_fontApp);
}
