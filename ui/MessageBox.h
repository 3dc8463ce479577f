#pragma once
// Every message box of the program goes through here, with the caption of
// string 0xE000.

#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <string_view>

// style: wxOK, wxYES_NO, with wxICON_*; returns wxOK, wxYES or wxNO.
int QuboMessageBox(const wxString& text, long style = wxOK | wxICON_INFORMATION, wxWindow* parent = nullptr);
int QuboMessageBox(std::u16string_view text, long style = wxOK | wxICON_INFORMATION, wxWindow* parent = nullptr);

// For the GUI tests: when set, it answers in place of the box (same result).
using MessageBoxHook = std::function<int(const wxString& text, const wxString& caption, long style)>;
void SetMessageBoxHook(MessageBoxHook hook);
