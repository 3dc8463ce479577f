#pragma once
// The launcher's picture button: white, no focus frame, and a rounded
// yellow gradient with a thin border while the mouse is over it.

#include <wx/bitmap.h>
#include <wx/control.h>

class wxDC;

class MyButton : public wxControl {
public:
    MyButton(wxWindow* parent, wxWindowID id, const wxString& caption, const wxBitmap& image,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // The size that holds the image and the caption.
    wxSize GetContentSize() const;
    bool IsHighlighted() const { return m_bHighlighted; }
    bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }

protected:
    wxSize DoGetBestClientSize() const override;
    virtual void OnFillBackground(wxDC& dc, const wxRect& rect);
    virtual void OnDrawBorder(wxDC& dc, const wxRect& rect);
    virtual void OnDrawFocusRect(wxDC& dc, const wxRect& rect);

private:
    void OnPaint(wxPaintEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void SetHighlighted(bool on);
    void Click();

    wxBitmap m_image;
    bool m_bHighlighted = false;
    bool m_bPressed = false;
};
