#pragma once
// Edits whose typing is limited as the device's field is, while the text the
// page puts in stays whole. (The toolkit's own limit would also refuse the
// page's text: on GTK a longer text comes out as an empty edit.)

#include <cstddef>

class wxString;
class wxTextCtrl;

// What the user types, pastes or drops into the single-line edit is cut to
// `limit` characters in all.
void LimitTyping(wxTextCtrl* edit, std::size_t limit);

// Puts the text into the edit whole, past its typing limit, without an event.
void PutText(wxTextCtrl* edit, const wxString& text);
