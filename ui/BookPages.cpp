#include "ui/BookPages.h"

#include <wx/bookctrl.h>

#include <algorithm>

void SizeBookPagesForShow(wxWindow* root) {
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(root)) {
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            wxWindow* page = book->GetPage(i);
            const wxSize now = page->GetSize();
            const wxSize least = page->GetBestSize();
            // Only pages smaller than their content grow; the first layout by
            // the toolkit gives every page its real size anyway.
            if (now.x < least.x || now.y < least.y) {
                page->SetSize(wxSize(std::max(now.x, least.x), std::max(now.y, least.y)));
                page->Layout();
            }
        }
    }
    for (wxWindow* child : root->GetChildren()) SizeBookPagesForShow(child);
}
