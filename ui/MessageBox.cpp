/*
 * Shows the program's message boxes under one caption and returns wxYES, wxNO, wxCANCEL or wxOK,
 * or lets an installed hook answer instead.
 */
#include "ui/MessageBox.h"

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/WxText.h"

namespace {

// Built on first use, so it does not depend on the initialisation order of other globals.
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

}  // namespace

// An empty hook brings the real box back.
void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int QuboMessageBox(const wxString& text, long style, wxWindow* owner) {
    const wxString caption = ToWxString(LoadResString(IDS_MESSAGE_CAPTION));
    // The toolkit would take the active window for an owner not on screen (or
    // none); the box keeps the one named.
    wxMessageDialog box(owner, text, caption, style);
    box.SetParent(owner ? wxGetTopLevelParent(owner) : nullptr);
    if (Hook()) {
        // The box is never shown here, so registered modal hooks are told of it by hand.
        wxModalDialogHook::CallEnter(&box);
        const int answer = Hook()(text, caption, style);
        wxModalDialogHook::CallExit(&box);
        return answer;
    }
    switch (box.ShowModal()) {
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_CANCEL:
        return wxCANCEL;
    // Any result other than yes, no or cancel counts as OK.
    default:
        return wxOK;
    }
}

int QuboMessageBox(std::u16string_view text, long style, wxWindow* owner) {
    return QuboMessageBox(ToWxString(text), style, owner);
}
