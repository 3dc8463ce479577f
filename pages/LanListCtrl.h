#pragma once
// The address list's report control: six columns whose display order may
// differ from their logical order (the marker column stays first), the
// marker image, and the header gestures that the four lists share: a column
// border dragged, a column dragged to another place.

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <array>
#include <functional>
#include <vector>

#include "core/lan/LanListModel.h"

class CLanListCtrl : public wxListCtrl {
public:
    CLanListCtrl(wxWindow* parent, int id);

    // Headings and widths from the client width (the first real size when
    // the control has none yet).
    void InsertColumns();
    bool ColumnsSized() const { return m_bSized; }

    void ShowRows(const std::vector<LanListRow>& rows, int select);
    void SetRowText(int row, int column, std::u16string_view text);
    // -1 clears selection and focus of every row.
    void SelectRow(int row);
    int SelectedRow() const;
    int RowHeight();
    // The outer height that shows the headings and this many rows in the
    // control's present font.
    int HeightForRows(int rows);

    // Logical column -> width; the order is display position -> logical column.
    void SetLogicalWidth(int column, int width);
    int LogicalWidth(int column) const { return m_widths.at(static_cast<size_t>(column)); }
    const std::vector<int>& Order() const { return m_order; }
    void SetOrder(const std::vector<int>& order);
    int LogicalAt(int position) const { return m_order.at(static_cast<size_t>(position)); }

    // The user finished a border drag (logical column, new width) or a column
    // drag (logical column, new position).
    std::function<void(int, int)> onWidthDragged;
    std::function<void(int, int)> onColumnDragged;

    // The display position under x of the header, x counted from the first
    // column's left edge (-1 none); border: within the resize zone of a
    // column's right edge.
    int PositionAt(int x, bool* border = nullptr) const;

private:
    void ApplyHeader();
    void ShowRowTexts(long row);
    int HeaderX(const wxMouseEvent& event) const;
    void OnHeaderLeftDown(wxMouseEvent& event);
    void OnHeaderLeftUp(wxMouseEvent& event);
    void OnEndTrack(wxListEvent& event);
    void OnSize(wxSizeEvent& event);

    wxImageList m_images;
    std::vector<LanListRow> m_rows;
    std::vector<int> m_order = {0, 1, 2, 3, 4, 5};
    std::array<int, LANLIST_COLUMN_COUNT> m_widths{};
    bool m_bSized = false;
    bool m_bUserWidths = false;  // a border was dragged here or in another list
    int m_nDragFrom = -1;  // the display position pressed in the header
};
