#pragma once
// One-line edits with a height of their own. Measured again after it was
// laid out, the toolkit's edit asks a little more height each time, so that a
// page laid out again came out taller than before, its group over its
// neighbours.

class wxTextCtrl;

// The edit keeps the height it asks for when made (its font set first).
void PinEditHeight(wxTextCtrl* edit);
