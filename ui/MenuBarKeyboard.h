#pragma once
// Alt puts the keyboard on the menu bar. GTK has no focus for a menu bar, so
// the bar's first menu is opened as its mnemonic would open it: the menu has
// the keyboard and the arrow keys move along the bar.

#include <functional>

class wxFrame;
class wxWindow;

// From now on a lone Alt (pressed and released with no other key between)
// gives the keyboard to the frame's menu bar when altForMenu says so for the
// window that had the focus as Alt went down. Alt with another key is a
// chord and goes its usual way (the window manager's Alt+F4 and Alt+Tab, a
// menu's letter). A focus change forgets a pressed Alt and closes a menu the
// bar holds open. Once per frame; later calls change nothing.
void WatchLoneAlt(wxFrame* frame, std::function<bool(wxWindow* focus)> altForMenu);
