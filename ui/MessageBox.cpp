#include "ui/MessageBox.h"

#include <wx/msgdlg.h>

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/WxText.h"

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int QuboMessageBox(const wxString& text, long style, wxWindow* parent) {
    const wxString caption = ToWxString(LoadResString(IDS_MESSAGE_CAPTION));
    if (Hook()) return Hook()(text, caption, style);
    wxMessageDialog box(parent, text, caption, style);
    switch (box.ShowModal()) {
    case wxID_YES:
        return wxYES;
    case wxID_NO:
        return wxNO;
    case wxID_CANCEL:
        return wxCANCEL;
    default:
        return wxOK;
    }
}

int QuboMessageBox(std::u16string_view text, long style, wxWindow* parent) {
    return QuboMessageBox(ToWxString(text), style, parent);
}
