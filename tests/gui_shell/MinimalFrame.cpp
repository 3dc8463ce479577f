// The yardstick of the start-up figures: the least a wxWidgets program does
// to show a window of its own with one line of text in the utility's font
// (the system's regular font, one pixel taller), so that both sides pay for
// the font look-up.

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>
#include <wx/stattext.h>

class MinimalFrameApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "minimal", wxDefaultPosition, wxSize(640, 480));
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        const int dpi = wxGetDisplayPPI().y > 0 ? wxGetDisplayPPI().y : 96;
        font.SetFractionalPointSize(font.GetFractionalPointSize() + 72.0 / dpi);
        auto* label = new wxStaticText(frame, wxID_ANY, wxString::FromUTF8("設定ユーティリティ"));
        label->SetFont(font);
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(MinimalFrameApp);
