#include "ui/BasePGCtrl.h"

#include "core/grid/LimitItem.h"
#include "core/grid/PgItemStyle.h"
#include "ui/AppFont.h"
#include "ui/BasePgpValue.h"

#include <wx/dc.h>

#include <algorithm>
#include <vector>

wxColour PgColour(int colour) {
    switch (static_cast<PgTextColour>(colour)) {
        case PgTextColour::Red: return wxColour(255, 0, 0);
        case PgTextColour::Grey: return wxColour(192, 192, 192);
        default: return wxColour(0, 0, 0);
    }
}

bool CPgValueRenderer::Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* pg, wxPGProperty* property,
                              int column, int item, int flags) const {
    const wxFont& font = property->GetCell(column).GetFont();
    if (column != 1 || (flags & ChoicePopup) || !font.IsOk())
        return wxPGDefaultRenderer::Render(dc, rect, pg, property, column, item, flags);
    wxDCFontChanger keep(dc, font);
    return wxPGDefaultRenderer::Render(dc, rect, pg, property, column, item, flags);
}

wxPGCellRenderer* PgCellRenderer(const wxPGProperty* property, int column) {
    static CPgValueRenderer renderer;
    if (column == 1) return &renderer;
    return property->wxPGProperty::GetCellRenderer(column);
}

void CBasePgpMark::ApplyStyle() {
    wxPGProperty* p = GetProperty();
    wxPropertyGrid* pg = p->GetGrid();
    if (!pg) return;
    const PgValueStyle style = GetPgValueStyle(m_nChangeMark, GetAvailability());
    wxFont font = g_fontApp.IsOk() ? g_fontApp : pg->GetFont();
    font.SetWeight(style.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);

    // Change the cells in place: they also hold what the grid put there (the
    // name text among it); a new cell starts as a copy of the grid's default.
    wxPGCell& value = p->GetOrCreateCell(1);
    value.SetFgCol(PgColour(static_cast<int>(style.colour)));
    value.SetFont(font);
    if (GreysName()) p->GetOrCreateCell(0).SetFgCol(PgColour(static_cast<int>(GetPgNameColour(GetAvailability()))));
}

void CBasePgpMark::SyncAvailability() {
    const int availability = GetAvailability();
    if (availability == m_nSyncedAvailability) return;
    m_nSyncedAvailability = availability;
    // An unavailable item is disabled in the grid: greyed, and no editor opens.
    GetProperty()->Enable(availability != kPgUnavailable);
}

void CBasePgpMark::Redraw() {
    SyncAvailability();
    ApplyStyle();
    if (wxPropertyGrid* pg = GetProperty()->GetGrid()) pg->RefreshProperty(GetProperty());
}

bool CBasePgpMark::OnActivateByTab() {
    wxPGProperty* self = GetProperty();
    wxPropertyGrid* pg = self->GetGrid();
    if (!pg || pg->GetSelection() != self) return false;
    const bool editing = pg->GetEditorControl() != nullptr;
    const bool enabled = !PassesTabWhenDisabled() || self->IsEnabled();
    if (!PgItemPassesTab(editing, GetAvailability(), enabled)) return false;

    wxPGProperty* root = pg->GetRoot();
    std::vector<bool> visible;
    int selected = -1;
    for (unsigned int i = 0; i < root->GetChildCount(); ++i) {
        wxPGProperty* child = root->Item(i);
        visible.push_back(child->IsVisible());
        if (child == self) selected = static_cast<int>(i);
    }
    const int target = FindPgTabTarget(visible, selected);
    if (target < 0) return false;
    pg->SelectProperty(root->Item(static_cast<unsigned int>(target)), true);
    return true;
}

CBasePGCtrl::CBasePGCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxPropertyGrid(parent, id, pos, size, style) {
    Setup();
}

CBasePGCtrl::~CBasePGCtrl() {
    // The base still selects nothing as it goes; this part is gone by then.
    if (m_eventObject) m_eventObject->Unbind(wxEVT_PG_SELECTED, &CBasePGCtrl::OnSelected, this);
}

void CBasePGCtrl::Setup() {
    if (g_fontApp.IsOk()) SetFont(g_fontApp);
    SetCellDisabledTextColour(wxColour(192, 192, 192));
    Bind(wxEVT_CHAR_HOOK, &CBasePGCtrl::OnCharHook, this);
    Bind(wxEVT_PAINT, &CBasePGCtrl::OnPaintFirst, this);
    Bind(wxEVT_LEFT_DOWN, &CBasePGCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CBasePGCtrl::OnLeftDown, this);  // a quick second click on the box
    // Grid events come from the event object: the holder of a grid with a description area.
    m_eventObject->Bind(wxEVT_PG_SELECTED, &CBasePGCtrl::OnSelected, this);
}

CBasePGDescHolder::CBasePGDescHolder(wxWindow* parent, int rows, long gridStyle) {
    // Made at a size its area's texts fit in; the page's layout gives it its own.
    Bind(wxEVT_SIZE, &CBasePGDescHolder::OnSize, this);
    Create(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 300), gridStyle | (rows > 0 ? wxPG_DESCRIPTION : 0));
    SetMinSize(wxDefaultSize);
    Grid()->Setup();
    if (g_fontApp.IsOk()) SetFont(g_fontApp);
    SetDescriptionRows(rows);
}

void CBasePGDescHolder::SetDescriptionRows(int rows) {
    if (rows <= 0) return;
    // The caption takes the first row; the text wraps in the rest. Laid out
    // with the next size.
    m_nAreaHeight = rows * Grid()->GetRowHeight();
    SetDescBoxHeight(m_nAreaHeight, false);
}

void CBasePGDescHolder::OnSize(wxSizeEvent& event) {
    // A page not laid out yet is a few pixels small; the area's texts and the
    // grid's scroll bar would get a negative size. The layout waits for a
    // real one.
    wxSize size = event.GetSize();
    size.DecTo(GetClientSize());
    const int row = GetGrid() ? Grid()->GetRowHeight() : 0;
    if (size.x < kLeastWidth || size.y < m_nAreaHeight + kLeastGridRows * row) return;
    // The base's first layout would place the area's texts at its "unknown"
    // width, far below zero: it gets the size first.
    if (m_width == kUnknownSize) {
        m_width = size.x;
        m_height = size.y;
        RecreateControls();
    }
    event.Skip();
}

CBasePgpMark* CBasePGCtrl::AsItem(wxPGProperty* p) { return dynamic_cast<CBasePgpMark*>(p); }

void CBasePGCtrl::ReselectProperty(wxPGProperty* p, bool focus) {
    DoSelectProperty(p, wxPG_SEL_FORCE | (focus ? wxPG_SEL_FOCUS : 0));
}

void CBasePGCtrl::ScrollWindow(int dx, int dy, const wxRect* rect) {
    // The grid hides an editor it leaves and deletes it at idle time. GTK's
    // scroll gives every child a new allocation, the hidden one too, which
    // GTK refuses with a critical warning. With a hidden child a vertical
    // scroll is done by repainting and moving the children as the scroll
    // would have (the grid scrolls only vertically; a sideways scroll also
    // tells the grid's header, which only the base can do).
    const wxWindowList& children = GetChildren();
    const bool hiddenChild =
        std::any_of(children.begin(), children.end(), [](const wxWindow* w) { return !w->IsShown(); });
    if (!hiddenChild || dx != 0) {
        wxPropertyGrid::ScrollWindow(dx, dy, rect);
        return;
    }
    for (wxWindow* child : children) child->Move(child->GetPosition() + wxPoint(0, dy), wxSIZE_ALLOW_MINUS_ONE);
    Refresh(true, rect);
}

void CBasePGCtrl::OnCharHook(wxKeyEvent& event) {
    // The grid has no Tab navigation between items of its own: the selected
    // item decides (editor windows are children, so their keys pass here too).
    if (event.GetKeyCode() == WXK_TAB && event.GetModifiers() == wxMOD_NONE) {
        if (CBasePgpMark* item = AsItem(GetSelection())) {
            if (item->OnActivateByTab()) return;
        }
    }
    event.Skip();
}

void CBasePGCtrl::OnPaintFirst(wxPaintEvent& event) {
    bool pending = false;
    for (wxPropertyGridIterator it = GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
        if (CBasePgpMark* item = AsItem(*it)) {
            item->ApplyStyle();
            pending = pending || (item->GetAvailability() == kPgUnavailable) == (*it)->IsEnabled();
        }
    }
    // The grid leaves the cell under an open editor undrawn; the limit item's
    // editor leaves its box uncovered and is hidden while the box is clear.
    // The grid draws that cell when it takes the item for one with an image.
    if (dynamic_cast<CBasePgpStr_Limit*>(GetSelection()) && GetEditorControl())
        SetInternalFlag(wxPG_FL_CUR_USES_CUSTOM_IMAGE);
    // Availability set without Redraw: enabling inside a paint is not safe.
    if (pending) {
        CallAfter([this] {
            for (wxPropertyGridIterator it = GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
                if (CBasePgpMark* item = AsItem(*it)) item->SyncAvailability();
        });
    }
    event.Skip();
}

bool CBasePGCtrl::HoldsProperty(const wxPGProperty* p) {
    if (!p) return false;
    for (wxPropertyGridIterator it = GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
        if (*it == p) return true;
    return false;
}

void CBasePGCtrl::OnSelected(wxPropertyGridEvent& event) {
    // The limit item tells its page whether the limit is on when it loses the selection.
    if (m_pLastSelected != GetSelection() && HoldsProperty(m_pLastSelected)) {
        if (auto* limit = dynamic_cast<CBasePgpStr_Limit*>(m_pLastSelected)) limit->OnKillSelection();
    }
    m_pLastSelected = GetSelection();
    event.Skip();
}

void CBasePGCtrl::OnLeftDown(wxMouseEvent& event) {
    if (HandleLimitBoxClick(event.GetPosition())) return;
    // An unavailable item opens no editor to take the keyboard; the grid
    // takes it, so that Tab and the arrow keys move on from the item.
    const wxPGProperty* hit = HitTest(event.GetPosition()).GetProperty();
    if (hit && !hit->IsEnabled() && FindFocus() != this) SetFocus();
    event.Skip();
}

bool CBasePGCtrl::HandleLimitBoxClick(const wxPoint& pos) {
    const wxPropertyGridHitTestResult hit = HitTest(pos);
    auto* limit = dynamic_cast<CBasePgpStr_Limit*>(hit.GetProperty());
    if (!limit || hit.GetColumn() != 1 || !limit->IsEnabled()) return false;
    const wxPoint at = CalcUnscrolledPosition(pos);
    if (!limit->GetCheckRect().Contains(at)) return false;
    limit->OnBoxClick(*this);
    return true;
}
