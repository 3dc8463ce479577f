#pragma once
// Showing windows under a window manager. There the toolkit holds a top-level
// window's first show back until the manager has told the border sizes: the
// window counts as shown before it is on the screen, and its native window is
// 2 x 1 pixels in the meantime.

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxWindow;

// Called just before the first Show() of a window sized before it: gives the
// native window the size the window asked for, so that the first layout is
// made at that size and not at 2 x 1 (which squeezes the menu bar below its
// least width).
void PrepareFirstShow(wxTopLevelWindow* window);

// Whether the window and every window around it are really on the screen, so
// that its screen position is known.
bool IsOnScreen(const wxWindow* window);

// The corner of the window's border on the screen, where the window manager
// put it and where a move puts it back; the toolkit's own position may be
// the corner of the window inside the border. The toolkit's position while
// the window is not on the screen.
wxPoint OuterPosition(const wxTopLevelWindow* window);
