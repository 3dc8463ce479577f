#pragma once
// The property-grid control of the settings pages and what its items share:
// the change mark, the availability, the draw style taken from them, and the
// Tab key, which the grid hands to the selected item.

#include <wx/propgrid/manager.h>
#include <wx/propgrid/propgrid.h>

class CBasePgpStr_Limit;

// Mixed into every grid item of ours beside its wxPGProperty base.
class CBasePgpMark {
public:
    virtual ~CBasePgpMark() = default;

    // 0 as read from the device, 1 changed and not sent, -1 invalid input;
    // any other value draws as invalid.
    int m_nChangeMark = 0;

    virtual wxPGProperty* GetProperty() = 0;
    // -1 makes the item unavailable; items without an availability say 0.
    virtual int GetAvailability() const { return 0; }

    // Applies the mark and availability and repaints the item. Pages call it
    // after changing either.
    void Redraw();

    // Tab on the selected item: true when the key was handled here.
    virtual bool OnActivateByTab();

    // Puts the draw style into the item's cells (called before each paint).
    void ApplyStyle();
    // Brings the grid's enabled flag in line with a changed availability.
    void SyncAvailability();

protected:
    virtual bool GreysName() const { return true; }
    // Drop-down items also pass Tab on when the grid's enabled flag is clear.
    virtual bool PassesTabWhenDisabled() const { return false; }

private:
    int m_nSyncedAvailability = 0;
};

// Items with an availability.
class CBasePgpAvail : public CBasePgpMark {
public:
    int m_nAvailability = 0;
    int GetAvailability() const override { return m_nAvailability; }
};

class CBasePGCtrl : public wxPropertyGrid {
public:
    CBasePGCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxPG_DEFAULT_STYLE);
    // Two-step form, for a grid made inside a description-area holder; Setup
    // follows the creation.
    CBasePGCtrl() = default;
    ~CBasePGCtrl() override;
    void Setup();

    // Descriptions go to the description area, never to the frame's status
    // bar: that one carries the view's texts.
    wxStatusBar* GetStatusBar() override { return nullptr; }

    // Selects the item and opens its editor again (even when it is selected).
    void ReselectProperty(wxPGProperty* p, bool focus);

    static CBasePgpMark* AsItem(wxPGProperty* p);

    void ScrollWindow(int dx, int dy, const wxRect* rect) override;

private:
    void OnCharHook(wxKeyEvent& event);
    void OnPaintFirst(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnSelected(wxPropertyGridEvent& event);
    bool HoldsProperty(const wxPGProperty* p);
    bool HandleLimitBoxClick(const wxPoint& pos);

    wxPGProperty* m_pLastSelected = nullptr;
};

// A CBasePGCtrl with the description area below it: the selected item's
// caption and description, `rows` grid rows high; 0 rows, no area.
class CBasePGDescHolder : public wxPropertyGridManager {
public:
    CBasePGDescHolder(wxWindow* parent, int rows, long gridStyle);

    CBasePGCtrl* Grid() { return static_cast<CBasePGCtrl*>(GetGrid()); }

protected:
    wxPropertyGrid* CreatePropertyGrid() const override { return new CBasePGCtrl; }

private:
    static constexpr int kLeastWidth = 40;
    static constexpr int kLeastGridRows = 4;
    static constexpr int kUnknownSize = -12345;  // the base's size before its first layout
    int m_nAreaHeight = 0;

    void SetDescriptionRows(int rows);
    void OnSize(wxSizeEvent& event);
};

// Colours of the draw style.
wxColour PgColour(int colour);

// Draws the value cell of every item kind in the item's style. The toolkit
// merges the chosen entry of an item with a list into a copy of the cell
// that loses the font, which would leave a changed drop-down at normal
// weight; the font is set here for all kinds alike.
class CPgValueRenderer : public wxPGDefaultRenderer {
public:
    bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* pg, wxPGProperty* property, int column,
                int item, int flags) const override;
};

// The shared renderer of the value cells (column 1), else the toolkit's.
wxPGCellRenderer* PgCellRenderer(const wxPGProperty* property, int column);
