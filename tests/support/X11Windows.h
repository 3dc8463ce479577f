#pragma once
// What a program shows on the X display, seen from outside the program.

#include <sys/types.h>

#include <optional>
#include <string>

struct _XDisplay;

// The title of a viewable top-level window of the process (by _NET_WM_PID)
// at least minWidth pixels wide; nothing when there is none.
std::optional<std::string> MappedWindowTitle(_XDisplay* dpy, pid_t pid, int minWidth);
