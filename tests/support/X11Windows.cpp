#include "tests/support/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace {

// A property of the window as bytes; empty when it is not there.
std::string Property(Display* dpy, Window w, Atom name, Atom type) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(dpy, w, name, 0, 1024, False, type, &actual, &format, &count, &after, &data) == Success &&
        data && count > 0)
        value.assign(reinterpret_cast<const char*>(data), format == 32 ? count * sizeof(long) : count * (format / 8));
    if (data) XFree(data);
    return value;
}

}  // namespace

unsigned long FindMappedWindow(Display* dpy, pid_t pid, int minWidth) {
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable || a.width < minWidth) continue;
        const std::string owner = Property(dpy, children[i], pidAtom, XA_CARDINAL);
        long ownerPid = 0;
        if (owner.size() < sizeof ownerPid) continue;
        std::memcpy(&ownerPid, owner.data(), sizeof ownerPid);
        if (ownerPid == pid) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

std::optional<std::string> MappedWindowTitle(Display* dpy, pid_t pid, int minWidth) {
    const Window w = FindMappedWindow(dpy, pid, minWidth);
    if (!w) return std::nullopt;
    std::string title = Property(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), XInternAtom(dpy, "UTF8_STRING", False));
    if (title.empty()) title = Property(dpy, w, XA_WM_NAME, XA_STRING);
    return title;
}
