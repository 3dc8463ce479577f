#pragma once
// What a program shows on the X display, seen from outside the program.

#include <sys/types.h>

#include <optional>
#include <string>

struct _XDisplay;

// A viewable top-level window of the process (by _NET_WM_PID) at least
// minWidth pixels wide, inside a window manager's frame or not; 0 when there
// is none.
unsigned long FindMappedWindow(_XDisplay* dpy, pid_t pid, int minWidth);

// The title of a viewable top-level window of the process (by _NET_WM_PID)
// at least minWidth pixels wide; nothing when there is none.
std::optional<std::string> MappedWindowTitle(_XDisplay* dpy, pid_t pid, int minWidth);

// Starts a window manager (openbox), as every user has one, on the display
// and waits until it manages it; -1 when it did not come up.
pid_t StartWindowManager(_XDisplay* dpy);
// Ends the window manager StartWindowManager started.
void StopWindowManager(pid_t pid);
