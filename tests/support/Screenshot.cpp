/*
 * Reads pixels from the X server's root window into a wxImage and saves them as PNG. SaveWindowPng
 * gives the window time to draw, then passes its screen rectangle to SaveScreenPng, which takes
 * the picture through GrabScreen. A failed grab comes back as an image that is not Ok, which the
 * savers turn into false.
 */
#include <wx/window.h>

#include "tests/support/GuiTestSupport.h"

// Last: Xlib's macros must not meet the wx headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qubotest {

namespace {

// A colour channel of the pixel, scaled to 8 bits.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    // The lowest set bit of the mask is the shift, undefined for zero, hence the return above.
    // Mask 0xF800 gives shift 11 and max 31, so a full channel becomes 31 * 255 / 31 = 255.
    const int shift = __builtin_ctzl(mask);
    const unsigned long max = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

wxImage GrabScreen(const wxRect& area) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return {};
    // XGetImage fails on an area that reaches beyond the root window, so the picture can be
    // smaller than the area asked for.
    const wxRect rc = area.Intersect(wxRect(0, 0, DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))));
    XSync(dpy, False);
    wxImage out;
    if (XImage* img = rc.IsEmpty() ? nullptr
                                   : XGetImage(dpy, DefaultRootWindow(dpy), rc.x, rc.y, static_cast<unsigned>(rc.width),
                                               static_cast<unsigned>(rc.height), AllPlanes, ZPixmap)) {
        out.Create(rc.width, rc.height, false);
        for (int y = 0; y < rc.height; ++y)
            for (int x = 0; x < rc.width; ++x) {
                const unsigned long p = XGetPixel(img, x, y);
                out.SetRGB(x, y, Channel(p, img->red_mask), Channel(p, img->green_mask), Channel(p, img->blue_mask));
            }
        XDestroyImage(img);
    }
    XCloseDisplay(dpy);
    return out;
}

bool SaveScreenPng(const wxRect& area, const std::string& file) {
    const wxImage shot = GrabScreen(area);
    if (!shot.IsOk()) return false;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
    return shot.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
}

bool SaveWindowPng(wxWindow* window, const std::string& file) {
    window->Raise();
    window->Refresh();
    window->Update();
    // Windows of earlier tests go away, and this one is drawn, while the loop runs.
    Pump(std::chrono::milliseconds(400));
    return SaveScreenPng(window->GetScreenRect(), file);
}

}  // namespace qubotest
