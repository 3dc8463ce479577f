/*
 * Walks the window tree depth first, closing each open property grid editor before switching off
 * that window's own event handling.
 */
#include "ui/Teardown.h"

#include <wx/propgrid/propgrid.h>

void QuietenForTeardown(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) QuietenForTeardown(child);
    if (auto* grid = dynamic_cast<wxPropertyGrid*>(window); grid && grid->GetEditorControl()) {
        // What was typed is dropped, not committed.
        grid->EditorsValueWasNotModified();
        grid->ClearSelection(false);
    }
    window->SetEvtHandlerEnabled(false);
}
