#pragma once
// One-line edits with a height of their own. Measured after it was laid out
// lower than the theme draws it, the toolkit's edit asks a little more height
// each time, so that a page laid out again came out taller than before.

class wxTextCtrl;

// The edit keeps the least height the theme draws a one-line edit in.
void PinEditHeight(wxTextCtrl* edit);
