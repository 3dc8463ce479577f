#pragma once
// A report list whose columns the user drags to other places in its header.
// The display order is kept as logical columns by position; headings, widths
// and row texts move with their column. The generic control's header has no
// such gesture of its own: a press on one column and a release over another
// is taken as the drag.

#include <wx/listctrl.h>

#include <functional>
#include <vector>

class CColumnOrderList : public wxListCtrl {
public:
    CColumnOrderList(wxWindow* parent, int id, const wxSize& size, long style, int columns);

    const std::vector<int>& Order() const { return m_order; }
    int LogicalAt(int position) const { return m_order.at(static_cast<size_t>(position)); }
    // A new display order of the same columns; the widths go with their columns.
    void SetOrder(const std::vector<int>& order);

    // The user dropped a column (logical) at another display position.
    std::function<void(int, int)> onColumnDragged;
    // The user pressed and released a heading (logical column) without
    // dragging it: the toolkit's click comes at the press, drag or not.
    std::function<void(int)> onColumnClicked;

    // The display position under x of the header, x counted from the first
    // column's left edge (-1 none); border: within the resize zone of a
    // column's right edge.
    int PositionAt(int x, bool* border = nullptr) const;

protected:
    // Headings, widths and row texts for the order now set.
    virtual void ApplyOrder() = 0;

private:
    int HeaderX(const wxMouseEvent& event) const;
    void OnHeaderLeftDown(wxMouseEvent& event);
    void OnHeaderLeftUp(wxMouseEvent& event);

    std::vector<int> m_order;
    int m_nDragFrom = -1;  // the display position pressed in the header
};
