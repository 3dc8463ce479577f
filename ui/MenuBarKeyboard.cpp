#include "ui/MenuBarKeyboard.h"

#include <gtk/gtk.h>
#include <wx/frame.h>

#include <utility>

// Last: Xlib's macros must not meet the headers above.
#include <gdk/gdkx.h>
#include <X11/Xatom.h>

namespace {

constexpr char kWatchKey[] = "qubo-lone-alt";

// Only the frame's native window is kept: the callbacks may still come while
// the wx frame is being taken apart.
struct LoneAltWatch {
    GtkWidget* window;
    std::function<bool(wxWindow*)> altForMenu;
    bool armed = false;
    GdkWindow* root = nullptr;  // watched for the window manager's active window
};

// The frame's menu bar: a child of the box the window holds.
GtkWidget* FindMenuBar(GtkWidget* widget, int depth) {
    if (GTK_IS_MENU_BAR(widget)) return widget;
    if (depth == 0 || !GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* i = children; i && !found; i = i->next) found = FindMenuBar(static_cast<GtkWidget*>(i->data), depth - 1);
    g_list_free(children);
    return found;
}

GtkWidget* MenuBarOf(const LoneAltWatch* watch) { return watch->window ? FindMenuBar(watch->window, 3) : nullptr; }

// Opens the bar's first menu that can open.
void GiveKeyboardToMenuBar(GtkWidget* bar) {
    if (!bar || !gtk_widget_get_mapped(bar)) return;
    GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
    GtkWidget* first = nullptr;
    for (GList* i = items; i && !first; i = i->next) {
        auto* item = static_cast<GtkWidget*>(i->data);
        if (gtk_widget_get_visible(item) && gtk_widget_is_sensitive(item)) first = item;
    }
    g_list_free(items);
    if (first) gtk_widget_mnemonic_activate(first, FALSE);
}

void CloseMenuBar(GtkWidget* bar) {
    if (bar && gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(bar))) gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar));
}

bool IsAltKey(guint keyval) { return keyval == GDK_KEY_Alt_L || keyval == GDK_KEY_Alt_R; }

// Sees the frame's key and focus events before the toolkit hands them on.
gboolean OnFrameEvent(GtkWidget*, GdkEvent* event, gpointer data) {
    auto* watch = static_cast<LoneAltWatch*>(data);
    switch (event->type) {
    case GDK_KEY_PRESS:
        // Another key, or Alt with another modifier held: a chord.
        watch->armed = IsAltKey(event->key.keyval) &&
                       (event->key.state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_SUPER_MASK)) == 0 &&
                       watch->altForMenu(wxWindow::FindFocus());
        break;
    case GDK_KEY_RELEASE:
        if (watch->armed && IsAltKey(event->key.keyval)) {
            watch->armed = false;
            GiveKeyboardToMenuBar(MenuBarOf(watch));
        }
        break;
    case GDK_BUTTON_PRESS:
        watch->armed = false;
        break;
    case GDK_FOCUS_CHANGE:
        // The window manager took the keyboard (Alt+Tab, Alt+F4) or another
        // window came forward: no menu of the bar keeps its hold.
        watch->armed = false;
        if (!event->focus_change.in) CloseMenuBar(MenuBarOf(watch));
        break;
    default:
        break;
    }
    return FALSE;
}

// An open menu holds the keyboard, so the frame hears of no focus change
// while it is up; the window manager's active window tells.
GdkFilterReturn OnRootEvent(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* watch = static_cast<LoneAltWatch*>(data);
    auto* x = static_cast<XEvent*>(native);
    if (x->type != PropertyNotify) return GDK_FILTER_CONTINUE;
    GdkDisplay* display = gdk_window_get_display(watch->root);
    if (x->xproperty.atom != gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW"))
        return GDK_FILTER_CONTINUE;
    GdkWindow* own = watch->window ? gtk_widget_get_window(watch->window) : nullptr;
    if (!own) return GDK_FILTER_CONTINUE;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* value = nullptr;
    Window active = 0;
    if (XGetWindowProperty(x->xproperty.display, x->xproperty.window, x->xproperty.atom, 0, 1, False, XA_WINDOW, &type,
                           &format, &items, &after, &value) == Success &&
        value && items == 1 && format == 32)
        active = *reinterpret_cast<Window*>(value);
    if (value) XFree(value);
    if (active != GDK_WINDOW_XID(own)) {
        watch->armed = false;
        CloseMenuBar(MenuBarOf(watch));
    }
    return GDK_FILTER_CONTINUE;
}

// The window goes: nothing of it is looked at any more.
void OnWindowDestroy(GtkWidget*, gpointer data) {
    auto* watch = static_cast<LoneAltWatch*>(data);
    if (watch->root) gdk_window_remove_filter(watch->root, OnRootEvent, watch);
    watch->root = nullptr;
    watch->window = nullptr;
}

}  // namespace

void WatchLoneAlt(wxFrame* frame, std::function<bool(wxWindow* focus)> altForMenu) {
    auto* widget = frame ? static_cast<GtkWidget*>(frame->GetHandle()) : nullptr;
    if (!widget || g_object_get_data(G_OBJECT(widget), kWatchKey)) return;
    auto* watch = new LoneAltWatch{widget, std::move(altForMenu)};
    g_object_set_data_full(G_OBJECT(widget), kWatchKey, watch, [](gpointer p) { delete static_cast<LoneAltWatch*>(p); });
    g_signal_connect(widget, "event", G_CALLBACK(OnFrameEvent), watch);
    g_signal_connect(widget, "destroy", G_CALLBACK(OnWindowDestroy), watch);
    if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget))) {
        watch->root = gdk_screen_get_root_window(gtk_widget_get_screen(widget));
        gdk_window_set_events(watch->root, static_cast<GdkEventMask>(gdk_window_get_events(watch->root) |
                                                                     GDK_PROPERTY_CHANGE_MASK));
        gdk_window_add_filter(watch->root, OnRootEvent, watch);
    }
}
