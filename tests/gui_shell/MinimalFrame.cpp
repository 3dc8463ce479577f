// The yardstick of the start-up figures: the least a wxWidgets program does
// to show a window of its own.

#include <wx/app.h>
#include <wx/frame.h>

class MinimalFrameApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "minimal", wxDefaultPosition, wxSize(640, 480));
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(MinimalFrameApp);
