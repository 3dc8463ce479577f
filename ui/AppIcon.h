#pragma once
// The setting utility's window icon: the picture installed for the desktop,
// built into the program so that the window has it wherever it runs from.

#include <wx/iconbndl.h>

wxIconBundle LoadAppIcons();
