#pragma once
// The small modeless box that shows one line while an exchange or a search
// runs. Its close button only hides it; its owner destroys it.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <string_view>

class CDspMessage : public wxDialog {
public:
    CDspMessage() = default;
    // Creates the box hidden, centred on centreOn (the window that runs the
    // work); a window not yet on screen has no place to centre on, so the
    // box is centred once it is.
    bool Create(wxWindow* parent, wxWindow* centreOn);

    void SetMessage(std::u16string_view text);
    wxString GetMessage() const;
    // The button's caption ("閉じる" unless its user names its action).
    void SetButtonText(std::u16string_view text);
    wxString GetButtonText() const;
    // Moves the box, keeping its size, so that its centre is the window's
    // centre; one not on the screen yet is centred on once it is.
    void CentreOn(wxWindow* window);

private:
    void OnClose(wxCloseEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void CentreWhenOnScreen();
    void Wait(wxWindow* window);
    void OnCentreOnShown(wxShowEvent& event);
    void OnIdle(wxIdleEvent& event);

    wxStaticText* m_text = nullptr;
    wxButton* m_button = nullptr;
    wxWeakRef<wxWindow> m_centreOn;     // the window to centre on once it is on screen
    wxWeakRef<wxWindow> m_centreOnTop;  // its top-level window, whose show is awaited
};
