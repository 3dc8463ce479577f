#pragma once
// Children report while they are destroyed: a property grid commits its open
// editor, a list tells that its current row is gone. They are destroyed after
// the destructors of the window that holds them, when its members are gone.

#include <wx/window.h>

// Called first in the destructor of a window whose handlers take such
// reports: open grid editors below it close without sending, and no handler
// of the window or of anything below it runs any more.
void QuietenForTeardown(wxWindow* window);
