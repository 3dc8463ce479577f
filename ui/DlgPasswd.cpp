/*
 * Asks for a password and keeps the "ask" option in the program's config. The constructor loads
 * the option into its box; OnOK copies the text to m_strPasswd and stores the option, while
 * cancelling changes neither.
 */
#include "ui/DlgPasswd.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/sizer.h>

#include "platform/StringIds.h"
#include "ui/AppFont.h"
#include "ui/WxText.h"

namespace {

constexpr const char* kPasswdOptKey = "/Settings/PasswdOpt";

}  // namespace

// Gives 0 when there is no config object or no stored value.
int ReadPasswdOpt() {
    long value = 0;
    if (wxConfigBase* cfg = wxConfigBase::Get()) cfg->Read(kPasswdOptKey, &value, 0L);
    return static_cast<int>(value);
}

void WritePasswdOpt(bool on) {
    if (wxConfigBase* cfg = wxConfigBase::Get()) {
        cfg->Write(kPasswdOptKey, on ? 1L : 0L);
        cfg->Flush();
    }
}

CPasswdDlg::CPasswdDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, ResText(IDS_DLG_PASSWORD)) {
    if (g_fontApp.IsOk()) SetFont(g_fontApp);
    m_pPasswd = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(260, -1), wxTE_PASSWORD);
    m_pOption = new wxCheckBox(this, wxID_ANY, ResText(IDS_LBL_ASK_PASSWORD));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pPasswd, 0, wxEXPAND | wxALL, 10);
    top->Add(m_pOption, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, ResText(IDS_OK));
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, ResText(IDS_CANCEL)));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    ok->SetDefault();
    m_pOption->SetValue(ReadPasswdOpt() == 1);
    m_pPasswd->SetFocus();
    // The event is not skipped, so OnOK alone decides how the dialog ends.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
}

CPasswdDlg::~CPasswdDlg() = default;

void CPasswdDlg::OnOK() {
    m_strPasswd = ToU16String(m_pPasswd->GetValue());
    WritePasswdOpt(m_pOption->GetValue());
    // EndModal is valid only inside a modal loop. Shown any other way, the dialog just records the
    // result and stays open. The password is already in its member by then.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
