/*
 * Looks through the root window's direct children in the order XQueryTree lists them and yields
 * the first match, or 0 when there is none.
 */
#pragma once
// The main window of a process on the display: a viewable top-level
// window wider than 300 pixels that carries the process id (_NET_WM_PID).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/types.h>

inline Window FindMappedWindow(Display* dpy, pid_t pid) {
    // True asks only for an existing atom: None means no client has named this property yet, so no
    // window can carry it.
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // Xlib hands back 32-bit property items as an array of longs, 8 bytes each on 64-bit
        // Linux, hence the unsigned long read below.
        if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data && count == 1)
            if (static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid && a.width > 300) found = children[i];
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

inline bool HasMappedWindow(Display* dpy, pid_t pid) { return FindMappedWindow(dpy, pid) != 0; }
