#pragma once
// The desktop's choice of program for a document that has none: GTK's
// application chooser. The program chosen opens the document through GIO,
// with the file as an argument, never through a shell.

#include <string>

class wxWindow;
struct _GAppInfo;

// Whether the desktop has a default program for the document's type.
bool HasProgramFor(const std::string& path);

// Shows the chooser for the document over `owner` and returns at once; the
// chooser goes when a program was chosen or it was cancelled.
void OfferProgramsFor(wxWindow* owner, const std::string& path);

// Opens the document with the program; false when it could not be started.
bool OpenWithProgram(_GAppInfo* program, const std::string& path);
