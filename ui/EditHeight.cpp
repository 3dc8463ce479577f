#include "ui/EditHeight.h"

#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include <algorithm>

void PinEditHeight(wxTextCtrl* edit) {
    int least = 0, natural = 0;
    if (GtkWidget* widget = edit->GetHandle()) gtk_widget_get_preferred_height(widget, &least, &natural);
    edit->SetMinSize(wxSize(edit->GetMinSize().x, std::max(least, edit->GetBestSize().y)));
}
