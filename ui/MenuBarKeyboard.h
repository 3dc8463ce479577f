#pragma once
// Alt puts the keyboard on the menu bar. GTK has no focus for a menu bar, so
// the bar's first menu is opened as its mnemonic would open it: the menu has
// the keyboard and the arrow keys move along the bar.

class wxMenuBar;

// False when the bar has no menu that can open.
bool GiveKeyboardToMenuBar(wxMenuBar* bar);
