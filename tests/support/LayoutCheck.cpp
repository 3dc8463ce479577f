#include "tests/support/LayoutCheck.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <sstream>

namespace qubotest {

namespace {

// Windows whose children are laid out by our code; the children of any other
// window are its own business (a grid's editor, a list's header).
bool HoldsLaidOutChildren(wxWindow* w) {
    return dynamic_cast<wxTopLevelWindow*>(w) || dynamic_cast<wxBookCtrlBase*>(w) || dynamic_cast<wxStaticBox*>(w) ||
           w->GetClassInfo()->IsKindOf(wxCLASSINFO(wxPanel));
}

// Controls that the toolkit cannot draw lower than it asks for.
bool HasFixedHeight(wxWindow* w) {
    return dynamic_cast<wxButton*>(w) || dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxRadioButton*>(w) ||
           dynamic_cast<wxChoice*>(w) || dynamic_cast<wxStaticText*>(w);
}

// A one-line edit is drawn lower than the theme's least height without
// harm, as long as its line of text fits.
bool IsLineEdit(wxWindow* w) { return dynamic_cast<wxTextCtrl*>(w) && !w->HasFlag(wxTE_MULTILINE); }

// Where w lies on the screen, its border included: the toolkit gives a
// bordered window's place as that of its inside.
wxRect PlaceOnScreen(wxWindow* w) {
    // The toolkit gives a group box's place as that of its inside, below its label.
    if (dynamic_cast<wxStaticBox*>(w) && w->GetParent())
        return wxRect(w->GetParent()->ClientToScreen(w->GetPosition()), w->GetSize());
    wxRect r = w->GetScreenRect();
    const long border = w->GetWindowStyleFlag() & wxBORDER_MASK;
    if (!w->IsTopLevel() && border && border != wxBORDER_NONE) {
        const wxSize frame = w->GetSize() - w->GetClientSize();
        r.Offset(-frame.x / 2, -frame.y / 2);
    }
    return r;
}

// The least height the toolkit draws the control in.
int LeastHeight(wxWindow* w) {
    int least = 0, natural = 0;
    if (GtkWidget* widget = w->GetHandle()) gtk_widget_get_preferred_height(widget, &least, &natural);
    return least;
}

std::string Name(wxWindow* w) {
    std::ostringstream s;
    s << wxString(w->GetClassInfo()->GetClassName()).utf8_string();
    const wxString label = w->GetLabel();
    if (!label.empty() && !dynamic_cast<wxTextCtrl*>(w)) s << " \"" << label.utf8_string() << "\"";
    if (w->GetId() > 0) s << " id " << w->GetId();
    const wxRect r = PlaceOnScreen(w);
    s << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    return s.str();
}

// Where w shows its children on the screen: a frame's bars lie outside
// its client area, so a top-level window gives all of itself.
wxRect VisibleArea(wxWindow* w) {
    if (w->IsTopLevel()) return w->GetScreenRect();
    return wxRect(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize());
}

bool Contains(const wxRect& outer, const wxRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.GetRight() <= outer.GetRight() &&
           inner.GetBottom() <= outer.GetBottom();
}

// The book's page area: what its tabs or its list leave.
wxWindow* ShownPage(wxBookCtrlBase* book) {
    const int sel = book->GetSelection();
    return sel >= 0 ? book->GetPage(static_cast<size_t>(sel)) : nullptr;
}

void Walk(wxWindow* parent, const wxRect& visible, const std::string& page, std::vector<std::string>& faults) {
    std::vector<wxWindow*> shown;
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown()) continue;
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(parent))
            if (book->FindPage(child) != wxNOT_FOUND && child != ShownPage(book)) continue;
        shown.push_back(child);
    }
    for (wxWindow* child : shown) {
        const wxRect r = PlaceOnScreen(child);
        std::string where = page;
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(parent); book && child == ShownPage(book))
            where += "/" + book->GetPageText(static_cast<size_t>(book->GetSelection())).utf8_string();
        if (r.width <= 0 || r.height <= 0) {
            faults.push_back(where + ": " + Name(child) + " has no room");
            continue;
        }
        if (!Contains(visible, r)) {
            // The nearest window above that does not hold it whole.
            wxWindow* by = parent;
            while (by->GetParent() && Contains(VisibleArea(by), r)) by = by->GetParent();
            faults.push_back(where + ": " + Name(child) + " is cut off by " + Name(by));
        }
        if (HasFixedHeight(child) && child->GetSize().y < LeastHeight(child))
            faults.push_back(where + ": " + Name(child) + " is lower than the toolkit draws it, " +
                             std::to_string(LeastHeight(child)) + " px");
        if (IsLineEdit(child) && child->GetClientSize().y < child->GetCharHeight())
            faults.push_back(where + ": " + Name(child) + " is lower than its line of text");
        if (HoldsLaidOutChildren(child)) Walk(child, VisibleArea(child).Intersect(visible), where, faults);
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            wxWindow* a = shown[i];
            wxWindow* b = shown[j];
            const wxRect ra = PlaceOnScreen(a), rb = PlaceOnScreen(b);
            // A control may lie in a group box that is its sibling, wholly inside it.
            if ((dynamic_cast<wxStaticBox*>(a) && Contains(ra, rb)) || (dynamic_cast<wxStaticBox*>(b) && Contains(rb, ra)))
                continue;
            if (ra.Intersects(rb))
                faults.push_back(page + ": " + Name(a) + " lies over " + Name(b));
        }
}

}  // namespace

std::vector<std::string> LayoutFaults(wxWindow* root) {
    std::vector<std::string> faults;
    Walk(root, VisibleArea(root), std::string(), faults);
    return faults;
}

}  // namespace qubotest
