/*
 * Lets the user rearrange a report list's columns by pressing on one heading and releasing over
 * another. The press stores a display position in m_nDragFrom; the release turns it into a click
 * or a drag and reports that through a callback, without changing the order itself. The order
 * changes in SetOrder, which carries the widths along and then calls ApplyOrder for the rest.
 */
#include "ui/ColumnOrderList.h"

#include <cstdlib>
#include <numeric>

namespace {

constexpr int kBorderZone = 4;

}  // namespace

CColumnOrderList::CColumnOrderList(wxWindow* parent, int id, const wxSize& size, long style, int columns)
    : wxListCtrl(parent, id, wxDefaultPosition, size, style), m_order(static_cast<size_t>(columns)) {
    std::iota(m_order.begin(), m_order.end(), 0);
    // The generic control's header is its own child window (the other is its
    // rows' window).
    for (wxWindow* child : GetChildren())
        if (static_cast<const void*>(child) != static_cast<const void*>(m_mainWin)) {
            child->Bind(wxEVT_LEFT_DOWN, &CColumnOrderList::OnHeaderLeftDown, this);
            child->Bind(wxEVT_LEFT_UP, &CColumnOrderList::OnHeaderLeftUp, this);
        }
}

void CColumnOrderList::SetOrder(const std::vector<int>& order) {
    if (order.size() != m_order.size() || order == m_order) return;
    // Widths are saved by logical column under the old order and read back under the new one: 50,
    // 60, 70 for {0, 1, 2} become 70, 50, 60 for {2, 0, 1}.
    std::vector<int> widths(m_order.size());
    const int shown = GetColumnCount();
    for (int pos = 0; pos < shown && pos < static_cast<int>(m_order.size()); ++pos)
        widths.at(static_cast<size_t>(LogicalAt(pos))) = GetColumnWidth(pos);
    m_order = order;
    for (int pos = 0; pos < shown && pos < static_cast<int>(m_order.size()); ++pos)
        SetColumnWidth(pos, widths.at(static_cast<size_t>(LogicalAt(pos))));
    ApplyOrder();
}

int CColumnOrderList::PositionAt(int x, bool* border) const {
    if (border) *border = false;
    int right = 0;
    const int shown = GetColumnCount();
    for (int pos = 0; pos < shown; ++pos) {
        right += const_cast<CColumnOrderList*>(this)->GetColumnWidth(pos);
        // Both sides of an edge count: with widths 100 and 80, x = 102 sets border at the first
        // edge, yet position 1 is returned.
        if (border && std::abs(x - right) <= kBorderZone) *border = true;
        if (x < right) return pos;
    }
    return -1;
}

int CColumnOrderList::HeaderX(const wxMouseEvent& event) const {
    // The header scrolls with the rows: its columns start left of its window
    // by the horizontal scroll position.
    int x = 0;
    CalcUnscrolledPosition(event.GetX(), 0, &x, nullptr);
    return x;
}

void CColumnOrderList::OnHeaderLeftDown(wxMouseEvent& event) {
    event.Skip();
    bool border = false;
    const int pos = PositionAt(HeaderX(event), &border);
    // A press near an edge belongs to the header's own resizing, so it starts no drag.
    m_nDragFrom = border ? -1 : pos;
}

void CColumnOrderList::OnHeaderLeftUp(wxMouseEvent& event) {
    event.Skip();
    const int from = m_nDragFrom;
    m_nDragFrom = -1;
    if (from < 0) return;
    const int x = HeaderX(event);
    int to = PositionAt(x);
    // A release to the right of the last column counts as a drop on it.
    if (to < 0 && x > 0) to = GetColumnCount() - 1;
    if (to == from) {
        if (onColumnClicked) onColumnClicked(LogicalAt(from));
        return;
    }
    if (to < 0) return;
    if (onColumnDragged) onColumnDragged(LogicalAt(from), to);
}
