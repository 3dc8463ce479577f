#pragma once
// A device's web page in the desktop's browser. The device search dialog, the
// LAN device lists and the main frame's command all open it through here, so
// a browser that cannot be started is reported the same way everywhere.

#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <string_view>

// Opens the URL; when no browser can be started, says so with
// "ブラウザが開けません(%d)" over parent.
void OpenBrowser(std::u16string_view url, wxWindow* parent);

// The launch itself: wxLaunchDefaultBrowser unless replaced (GUI tests).
// True when a browser was started.
using BrowserLauncher = std::function<bool(const wxString& url)>;
void SetBrowserLauncher(BrowserLauncher launcher);
