#pragma once
// The address list's report control: six columns whose display order may
// differ from their logical order (the marker column stays first), the
// marker image, and the header gestures whose results the four lists share:
// a column border dragged, a column dragged to another place.

#include <wx/imaglist.h>

#include <array>
#include <functional>
#include <vector>

#include "core/lan/LanListModel.h"
#include "ui/ColumnOrderList.h"

class CLanListCtrl : public CColumnOrderList {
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
    // Scrolls the rows by dy pixels (whole rows), also right after a refill;
    // a list not on the screen scrolls once it is shown (ShowPendingScroll).
    void ScrollPixels(int dy);
    // The list's page came up: the scroll it missed meanwhile.
    void ShowPendingScroll();
    // The outer height that shows the headings and this many rows in the
    // control's present font.
    int HeightForRows(int rows);

    // Logical column -> width.
    void SetLogicalWidth(int column, int width);
    int LogicalWidth(int column) const { return m_widths.at(static_cast<size_t>(column)); }

    // The user finished a border drag (logical column, new width).
    std::function<void(int, int)> onWidthDragged;

private:
    void ApplyOrder() override;
    void ApplyHeader();
    void ShowRowTexts(long row);
    void OnEndTrack(wxListEvent& event);
    void OnSize(wxSizeEvent& event);

    wxImageList m_images;
    std::vector<LanListRow> m_rows;
    std::array<int, LANLIST_COLUMN_COUNT> m_widths{};
    bool m_bSized = false;
    int m_nPendingScroll = 0;  // pixels, while not on the screen
    bool m_bUserWidths = false;  // a border was dragged here or in another list
};
