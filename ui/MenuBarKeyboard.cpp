#include "ui/MenuBarKeyboard.h"

#include <gtk/gtk.h>
#include <wx/menu.h>

bool GiveKeyboardToMenuBar(wxMenuBar* bar) {
    if (!bar) return false;
    auto* widget = static_cast<GtkWidget*>(bar->GetHandle());
    if (!widget || !GTK_IS_MENU_BAR(widget) || !gtk_widget_get_mapped(widget)) return false;
    GList* items = gtk_container_get_children(reinterpret_cast<GtkContainer*>(widget));
    GtkWidget* first = nullptr;
    for (GList* i = items; i && !first; i = i->next) {
        auto* item = static_cast<GtkWidget*>(i->data);
        if (gtk_widget_get_visible(item) && gtk_widget_is_sensitive(item)) first = item;
    }
    g_list_free(items);
    return first && gtk_widget_mnemonic_activate(first, FALSE);
}
