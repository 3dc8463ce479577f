/*
 * Wraps GTK's application chooser and GIO's launching in plain C++ calls. OfferProgramsFor shows
 * the dialog and returns; the answer comes later to OnChooserResponse, which launches through
 * OpenWithProgram and destroys the dialog. Until then the signal connection owns a heap copy of
 * the path.
 */
#include "launcher/ProgramChooser.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace {

void OnChooserResponse(GtkDialog* dialog, gint response, gpointer data) {
    const auto* path = static_cast<const std::string*>(data);
    if (response == GTK_RESPONSE_OK) {
        // Null when no program is selected; otherwise a new reference, given back below.
        if (GAppInfo* program = gtk_app_chooser_get_app_info(reinterpret_cast<GtkAppChooser*>(dialog))) {
            OpenWithProgram(program, *path);
            g_object_unref(program);
        }
    }
    // Destroying the dialog ends the connection and so runs FreePath; `path` must not be used
    // after this.
    gtk_widget_destroy(reinterpret_cast<GtkWidget*>(dialog));
}

void FreePath(gpointer data, GClosure*) { delete static_cast<std::string*>(data); }

}  // namespace

bool HasProgramFor(const std::string& path) {
    gboolean uncertain = FALSE;
    // With no data passed, the type is guessed from the file name alone.
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
    if (!type) return false;
    // FALSE also accepts programs that take local paths but no URIs.
    GAppInfo* program = g_app_info_get_default_for_type(type, FALSE);
    g_free(type);
    if (!program) return false;
    g_object_unref(program);
    return true;
}

void OfferProgramsFor(wxWindow* owner, const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    auto* parent = owner ? reinterpret_cast<GtkWindow*>(owner->GetHandle()) : nullptr;
    // Modal: the launcher's own dialog holds the input otherwise.
    GtkWidget* chooser = gtk_app_chooser_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), file);
    g_object_unref(file);
    g_signal_connect_data(chooser, "response", G_CALLBACK(OnChooserResponse), new std::string(path), FreePath,
                          static_cast<GConnectFlags>(0));
    gtk_widget_show(chooser);
}

bool OpenWithProgram(_GAppInfo* program, const std::string& path) {
    if (!program) return false;
    GFile* file = g_file_new_for_path(path.c_str());
    GList* files = g_list_append(nullptr, file);
    GdkDisplay* display = gdk_display_get_default();
    GdkAppLaunchContext* context = display ? gdk_display_get_app_launch_context(display) : nullptr;
    GError* error = nullptr;
    const gboolean started =
        g_app_info_launch(program, files, context ? reinterpret_cast<GAppLaunchContext*>(context) : nullptr, &error);
    if (error) g_error_free(error);  // the launcher shows no error messages
    if (context) g_object_unref(context);
    // Frees only the list's cells; the file in it needs its own unref.
    g_list_free(files);
    g_object_unref(file);
    return started;
}
