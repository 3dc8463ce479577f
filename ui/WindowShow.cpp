/*
 * Asks GTK directly about a window's size, mapping and frame, where the toolkit's answer may run
 * ahead of the screen. PrepareFirstShow writes the requested size into the allocation of an
 * unrealized window; the two queries rely on the mapped state.
 */
#include "ui/WindowShow.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

void PrepareFirstShow(wxTopLevelWindow* window) {
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (!widget || gtk_widget_get_realized(widget)) return;
    GtkAllocation alloc;
    gtk_widget_get_allocation(widget, &alloc);
    // Only a window never laid out: its allocation is still the toolkit's 1 x 1.
    if (alloc.width != 1 || alloc.height != 1) return;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    // No usable size was requested, so the allocation stays as it is.
    if (width <= 1 || height <= 1) return;
    alloc.width = width;
    alloc.height = height;
    gtk_widget_set_allocation(widget, &alloc);
}

bool IsOnScreen(const wxWindow* window) {
    if (!window || !window->IsShownOnScreen()) return false;
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    // Shown is the toolkit's flag, mapped is GTK's state; both must hold.
    return widget && gtk_widget_get_mapped(widget);
}

wxPoint OuterPosition(const wxTopLevelWindow* window) {
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    GdkWindow* native = widget && gtk_widget_get_mapped(widget) ? gtk_widget_get_window(widget) : nullptr;
    if (!native) return window->GetPosition();
    GdkRectangle r{};
    gdk_window_get_frame_extents(native, &r);
    return {r.x, r.y};
}
