#include "ui/ProgressBox.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "platform/StringIds.h"
#include "ui/AppFont.h"
#include "ui/WindowShow.h"
#include "ui/WxText.h"

bool CDspMessage::Create(wxWindow* parent, wxWindow* centreOn) {
    // A caption bar without text, like the box has always had.
    if (!wxDialog::Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX))
        return false;
    // Its owner destroys it on its own: the toolkit must not take it for
    // the owner of a box it opens.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_TRANSIENT);
    // 209 x 59 dialog units; the text 195 x 27 units.
    const wxSize textSize = ConvertDialogToPixels(wxSize(195, 27));
    m_text = new wxStaticText(this, 1075, wxEmptyString, wxDefaultPosition, textSize,
                              wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_button = new wxButton(this, wxID_OK, ResText(IDS_BTN_CLOSE));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_text, 1, wxEXPAND | wxALL, ConvertDialogToPixels(wxSize(7, 0)).x);
    sizer->Add(m_button, 0, wxALIGN_CENTRE_HORIZONTAL | wxBOTTOM, ConvertDialogToPixels(wxSize(0, 4)).y);
    SetSizer(sizer);
    SetClientSize(ConvertDialogToPixels(wxSize(209, 59)));
    if (g_fontApp.IsOk()) {
        m_text->SetFont(g_fontApp);
        m_button->SetFont(g_fontApp);
    }
    Bind(wxEVT_CLOSE_WINDOW, &CDspMessage::OnClose, this);
    m_button->Bind(wxEVT_BUTTON, &CDspMessage::OnCloseButton, this);
    if (centreOn) CentreOn(centreOn);
    return true;
}

void CDspMessage::CentreWhenOnScreen() {
    if (!m_centreOn) {
        Wait(nullptr);
        return;
    }
    if (!IsOnScreen(m_centreOn)) return;
    wxWindow* window = m_centreOn;
    Wait(nullptr);
    CentreOn(window);
}

// Follows one window at a time: the last asked for.
void CDspMessage::Wait(wxWindow* window) {
    if (m_centreOnTop) m_centreOnTop->Unbind(wxEVT_SHOW, &CDspMessage::OnCentreOnShown, this);
    Unbind(wxEVT_IDLE, &CDspMessage::OnIdle, this);
    m_centreOn = window;
    m_centreOnTop = window ? wxGetTopLevelParent(window) : nullptr;
    if (window) {
        m_centreOnTop->Bind(wxEVT_SHOW, &CDspMessage::OnCentreOnShown, this);
        Bind(wxEVT_IDLE, &CDspMessage::OnIdle, this);
    }
}

void CDspMessage::OnCentreOnShown(wxShowEvent& event) {
    event.Skip();
    CentreWhenOnScreen();
}

void CDspMessage::OnIdle(wxIdleEvent& event) {
    event.Skip();
    CentreWhenOnScreen();
}

void CDspMessage::SetMessage(std::u16string_view text) {
    m_text->SetLabel(ToWxString(text));
    Layout();
}

wxString CDspMessage::GetMessage() const { return m_text->GetLabel(); }

void CDspMessage::SetButtonText(std::u16string_view text) {
    m_button->SetLabel(ToWxString(text));
    Layout();
}

wxString CDspMessage::GetButtonText() const { return m_button->GetLabel(); }

void CDspMessage::CentreOn(wxWindow* window) {
    // A window not on screen yet (a frame whose window manager has not placed
    // it) has no screen position: centred once it has.
    if (!IsOnScreen(window)) {
        Wait(window);
        return;
    }
    if (m_centreOnTop) Wait(nullptr);
    const wxRect rc = window->GetScreenRect();
    const wxSize box = GetSize();
    // Integer halves, even when the window lies partly off the screen.
    Move(rc.x + rc.width / 2 - box.x / 2, rc.y + rc.height / 2 - box.y / 2);
}

// The box is only hidden; the work that owns it goes on and may show it again.
void CDspMessage::OnClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

void CDspMessage::OnCloseButton(wxCommandEvent&) { Hide(); }
