#pragma once
// Every message box of the program goes through here, with the caption of
// string 0xE000. Its owner is the top-level window of the window given (the
// main frame, or the dialog the box stands over), never whatever window is
// active: a box hanging from a progress or search box would outlive it.

#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <string_view>

// style: wxOK, wxYES_NO, with wxICON_*; returns wxOK, wxYES or wxNO.
int QuboMessageBox(const wxString& text, long style, wxWindow* owner);
int QuboMessageBox(std::u16string_view text, long style, wxWindow* owner);

// For the GUI tests: when set, it answers in place of the box (same result);
// the box is still made and passes the toolkit's modal-dialog hooks, as a
// shown one does.
using MessageBoxHook = std::function<int(const wxString& text, const wxString& caption, long style)>;
void SetMessageBoxHook(MessageBoxHook hook);
