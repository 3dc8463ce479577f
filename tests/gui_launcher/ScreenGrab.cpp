/*
 * Copies a rectangle of the root window into packed RGB bytes. Each call opens and closes its own
 * display connection, and each pixel is split by the image's colour masks, so the result holds
 * width * height * 3 bytes.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// Position and width of a colour mask, scaled to 8 bits.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    // The count of trailing zeros is undefined for 0, hence the return above. Mask 0xF800 gives
    // shift 11 and max 31, so a field of 16 becomes 131.
    const int shift = __builtin_ctzl(mask);
    const unsigned long max = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}
}  // namespace

std::vector<std::uint8_t> GrabScreenRgb(int x, int y, int width, int height) {
    std::vector<std::uint8_t> out;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image) {
        out.reserve(static_cast<std::size_t>(width) * height * 3);
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                const unsigned long p = XGetPixel(image, col, row);
                out.push_back(Channel(p, image->red_mask));
                out.push_back(Channel(p, image->green_mask));
                out.push_back(Channel(p, image->blue_mask));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return out;
}
