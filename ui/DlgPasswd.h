#pragma once
// The LAN password of a device, and the option to be asked on every
// connection ("PasswdOpt").

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <string>

class CPasswdDlg : public wxDialog {
public:
    explicit CPasswdDlg(wxWindow* parent = nullptr);
    ~CPasswdDlg() override;

    std::u16string m_strPasswd;  // after OK

    // OK: takes the password (any text) and stores the option.
    void OnOK();

    wxTextCtrl* GetPasswdEdit() const { return m_pPasswd; }
    wxCheckBox* GetOptionBox() const { return m_pOption; }

private:
    wxTextCtrl* m_pPasswd = nullptr;
    wxCheckBox* m_pOption = nullptr;
};

// "PasswdOpt" of the profile section "Settings" (default 0).
int ReadPasswdOpt();
void WritePasswdOpt(bool on);
