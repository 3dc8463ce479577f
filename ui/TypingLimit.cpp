/*
 * Caps user typing in a GTK entry by handling its insert-text signal, while text put in by the
 * program passes whole. LimitTyping gives one heap state both to the signal handler and, under a
 * key, to the widget; PutText finds it there and raises its flag around the change, so that the
 * handler lets the text through. An edit without that state is simply changed.
 */
#include "ui/TypingLimit.h"

#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include <cstring>
#include <string>

#include "core/util/TypingLimit.h"
#include "ui/WxText.h"

namespace {

struct TypingLimitState {
    std::size_t limit = 0;
    bool putting = false;  // the page's own text, or the part of an insertion that fits
};

constexpr char kStateKey[] = "qubo-typing-limit";

GtkEditable* EditableOf(wxTextCtrl* edit) {
    GtkWidget* w = edit ? static_cast<GtkWidget*>(edit->GetHandle()) : nullptr;
    return w && GTK_IS_EDITABLE(w) ? GTK_EDITABLE(w) : nullptr;
}

// Every insertion into the entry comes here first: keys, input methods,
// paste and drop alike.
void OnInsertText(GtkEditable* editable, const gchar* text, gint bytes, gint* position, gpointer data) {
    auto* state = static_cast<TypingLimitState*>(data);
    if (state->putting) return;
    gchar* held = gtk_editable_get_chars(editable, 0, -1);
    const std::u16string now = ToU16String(wxString::FromUTF8(held));
    g_free(held);
    const std::u16string typed =
        ToU16String(wxString::FromUTF8(text, bytes < 0 ? std::strlen(text) : static_cast<std::size_t>(bytes)));
    const std::u16string_view fit = FitTypedText(typed, now.size(), state->limit);
    if (fit.size() == typed.size()) return;
    // Stops GTK's own insertion of the full text. The part that fits goes in through a nested
    // insert-text, which the flag lets pass, and position moves on with it.
    g_signal_stop_emission_by_name(editable, "insert-text");
    if (fit.empty()) return;
    const std::string utf8 = ToWxString(fit).utf8_string();
    state->putting = true;
    gtk_editable_insert_text(editable, utf8.data(), static_cast<gint>(utf8.size()), position);
    state->putting = false;
}

// Runs when the signal connection goes, at the latest with the widget; the pointer stored under
// the key does not own the state.
void FreeState(gpointer data, GClosure*) { delete static_cast<TypingLimitState*>(data); }

}  // namespace

void LimitTyping(wxTextCtrl* edit, std::size_t limit) {
    GtkEditable* editable = EditableOf(edit);
    if (!editable) return;
    auto* state = new TypingLimitState{limit};
    g_object_set_data(G_OBJECT(editable), kStateKey, state);
    g_signal_connect_data(editable, "insert-text", G_CALLBACK(OnInsertText), state, FreeState, GConnectFlags(0));
}

void PutText(wxTextCtrl* edit, const wxString& text) {
    GtkEditable* editable = EditableOf(edit);
    auto* state = editable ? static_cast<TypingLimitState*>(g_object_get_data(G_OBJECT(editable), kStateKey))
                           : nullptr;
    if (state) state->putting = true;
    edit->ChangeValue(text);
    if (state) state->putting = false;
}
