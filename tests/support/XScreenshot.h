#pragma once
// A PNG of a part of the screen as the X server shows it now (a screen device
// context of the toolkit may hand back an old picture). Include it after the
// wx headers: Xlib's macros must not meet them.

#include <wx/image.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

inline bool SaveXScreenshot(const wxRect& area, const std::string& file) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
    const wxRect rc = area.Intersect(wxRect(0, 0, sw, sh));
    XSync(dpy, False);
    bool saved = false;
    if (XImage* img = rc.IsEmpty() ? nullptr
                                   : XGetImage(dpy, DefaultRootWindow(dpy), rc.x, rc.y, static_cast<unsigned>(rc.width),
                                               static_cast<unsigned>(rc.height), AllPlanes, ZPixmap)) {
        wxImage out(rc.width, rc.height);
        for (int y = 0; y < rc.height; ++y)
            for (int x = 0; x < rc.width; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                out.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        XDestroyImage(img);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
        saved = out.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    }
    XCloseDisplay(dpy);
    return saved;
}
