#include "ui/Browser.h"

#include <wx/log.h>
#include <wx/utils.h>

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/MessageBox.h"
#include "ui/WxText.h"

namespace {

// wx tells only whether a browser started; the shell's number for "no program
// opens this kind of address" is the one that fits.
constexpr int kNoBrowser = 31;

BrowserLauncher& Launcher() {
    static BrowserLauncher launcher;
    return launcher;
}

bool LaunchDefault(const wxString& url) {
    // The failure is ours to report, once; wx would log its own as well.
    wxLogNull quiet;
    return wxLaunchDefaultBrowser(url);
}

}  // namespace

void SetBrowserLauncher(BrowserLauncher launcher) { Launcher() = std::move(launcher); }

void OpenBrowser(std::u16string_view url, wxWindow* parent) {
    const wxString address = ToWxString(url);
    const bool started = Launcher() ? Launcher()(address) : LaunchDefault(address);
    if (started) return;
    QuboMessageBox(wxString::Format(ToWxString(LoadResString(IDS_BROWSER_FAILED)), kNoBrowser), wxOK, parent);
}
