#pragma once
// Sizes the pages of every book control under a window before the window is
// first shown: until the toolkit lays a notebook out, its pages keep their
// creation size, and a nested notebook or scroll bar laid out in so little
// room is given a negative size.

#include <wx/window.h>

void SizeBookPagesForShow(wxWindow* root);
