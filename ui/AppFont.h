#pragma once
// The application font: the system's regular font one unit taller, made at
// start-up; every page and dialog gives it to its controls. Until it is made
// it is not IsOk() and the controls keep their own font.

#include <wx/font.h>

extern wxFont g_fontApp;

// The system's regular font one unit taller, as start-up makes it.
wxFont MakeAppFont();
