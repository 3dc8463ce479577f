#include "pages/LanListCtrl.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <wx/renderer.h>

#include <algorithm>

#include "platform/StringTable.h"
#include "ui/WxText.h"

namespace {

// Image 0 the green marker, image 1 nothing (masked out).
wxBitmap MarkerBitmap(bool marker) {
    wxBitmap bmp(16, 16, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (marker) {
            dc.SetPen(wxPen(wxColour(0, 128, 0)));
            dc.SetBrush(wxBrush(wxColour(0, 176, 0)));
            dc.DrawRectangle(3, 3, 10, 10);
        }
    }
    bmp.SetMask(new wxMask(bmp, *wxWHITE));
    return bmp;
}

}  // namespace

CLanListCtrl::CLanListCtrl(wxWindow* parent, int id)
    : CColumnOrderList(parent, id, wxSize(-1, 120), wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN,
                       LANLIST_COLUMN_COUNT),
      m_images(16, 16, true, 2) {
    m_images.Add(MarkerBitmap(true));
    m_images.Add(MarkerBitmap(false));
    SetImageList(&m_images, wxIMAGE_LIST_SMALL);
    for (int c = 0; c < LANLIST_COLUMN_COUNT; ++c) AppendColumn(wxString());
    Bind(wxEVT_LIST_COL_END_DRAG, &CLanListCtrl::OnEndTrack, this);
    Bind(wxEVT_SIZE, &CLanListCtrl::OnSize, this);
}

void CLanListCtrl::InsertColumns() {
    const int client = GetClientSize().GetWidth();
    if (client > 0) {
        const auto widths = LanListColumnWidths(client);
        for (size_t i = 0; i < widths.size(); ++i) m_widths[i] = widths[i];
        m_bSized = true;
    }
    ApplyHeader();
}

void CLanListCtrl::OnSize(wxSizeEvent& event) {
    event.Skip();
    // The list gets its real width only from the page's layout; the fractions
    // hold for that width until a border is dragged.
    if (!m_bUserWidths && GetClientSize().GetWidth() > 50) CallAfter([this] {
            if (!m_bUserWidths) InsertColumns();
        });
}

void CLanListCtrl::ApplyHeader() {
    for (int pos = 0; pos < LANLIST_COLUMN_COUNT; ++pos) {
        const int logical = LogicalAt(pos);
        wxListItem col;
        col.SetMask(wxLIST_MASK_TEXT);
        const uint32_t id = kLanListHeadings[static_cast<size_t>(logical)];
        col.SetText(id ? ToWxString(LoadResString(id)) : wxString());
        SetColumn(pos, col);
        SetColumnWidth(pos, m_widths[static_cast<size_t>(logical)]);
    }
}

void CLanListCtrl::ShowRowTexts(long row) {
    const LanListRow& r = m_rows.at(static_cast<size_t>(row));
    SetItemImage(row, r.image);
    for (int pos = 1; pos < LANLIST_COLUMN_COUNT; ++pos)
        SetItem(row, pos, ToWxString(r.text[static_cast<size_t>(LogicalAt(pos))]));
}

void CLanListCtrl::ShowRows(const std::vector<LanListRow>& rows, int select) {
    Freeze();
    DeleteAllItems();
    // Filled again, the list starts at its top, shown or not.
    m_nPendingScroll = 0;
    m_rows = rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const long row = InsertItem(static_cast<long>(i), wxString(), rows[i].image);
        ShowRowTexts(row);
    }
    Thaw();
    if (select >= 0) SelectRow(select);
}

void CLanListCtrl::SetRowText(int row, int column, std::u16string_view text) {
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return;
    m_rows[static_cast<size_t>(row)].text.at(static_cast<size_t>(column)) = std::u16string(text);
    ShowRowTexts(row);
}

void CLanListCtrl::SelectRow(int row) {
    const long bits = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    for (long i = 0; i < GetItemCount(); ++i) SetItemState(i, i == row ? bits : 0, bits);
}

int CLanListCtrl::SelectedRow() const {
    return static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

int CLanListCtrl::RowHeight() {
    wxRect r;
    return GetItemCount() > 0 && GetItemRect(0, r) ? r.height : 0;
}

void CLanListCtrl::ScrollPixels(int dy) {
    // A list never shown has no native scroll bars yet to move.
    if (!IsShownOnScreen()) {
        m_nPendingScroll += dy;
        return;
    }
    // Rows just put in are laid out only when asked for a place; before that
    // the scroll range is still that of an empty list and the scroll is lost.
    wxRect r;
    if (GetItemCount() > 0) GetItemRect(0, r);
    ScrollList(0, dy);
}

void CLanListCtrl::ShowPendingScroll() {
    if (m_nPendingScroll == 0 || !IsShownOnScreen()) return;
    const int dy = m_nPendingScroll;
    m_nPendingScroll = 0;
    ScrollPixels(dy);
}

int CLanListCtrl::HeightForRows(int rows) {
    // Without rows to measure, a row is as tall as its text or its 16-pixel
    // image, with a little space.
    int row = RowHeight();
    if (row <= 0) row = std::max(GetTextExtent("Hg").y, 16) + 4;
    // The header is the child window that is not the rows' window.
    int heading = 0;
    for (wxWindow* child : GetChildren())
        if (static_cast<const void*>(child) != static_cast<const void*>(m_mainWin)) heading = child->GetSize().y;
    if (heading <= 0) heading = wxRendererNative::Get().GetHeaderButtonHeight(this);
    // Two pixels spare, so that the last row is never cut by a pixel.
    return heading + rows * row + GetWindowBorderSize().y + 2;
}

void CLanListCtrl::SetLogicalWidth(int column, int width) {
    if (column < 0 || column >= LANLIST_COLUMN_COUNT) return;
    m_bUserWidths = true;
    m_widths[static_cast<size_t>(column)] = width;
    for (int pos = 0; pos < LANLIST_COLUMN_COUNT; ++pos)
        if (LogicalAt(pos) == column) SetColumnWidth(pos, width);
}

void CLanListCtrl::ApplyOrder() {
    ApplyHeader();
    for (long i = 0; i < GetItemCount(); ++i) ShowRowTexts(i);
}

void CLanListCtrl::OnEndTrack(wxListEvent& event) {
    event.Skip();
    const int pos = event.GetColumn();
    if (pos < 0 || pos >= LANLIST_COLUMN_COUNT) return;
    // The header has the new width once its own handling is over.
    CallAfter([this, pos] {
        const int logical = LogicalAt(pos);
        const int width = GetColumnWidth(pos);
        m_widths[static_cast<size_t>(logical)] = width;
        m_bUserWidths = true;
        if (onWidthDragged) onWidthDragged(logical, width);
    });
}
