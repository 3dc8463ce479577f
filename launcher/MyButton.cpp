/*
 * A control that paints itself and turns mouse and key input into wxEVT_BUTTON. The mouse handlers
 * keep m_bHighlighted and m_bPressed up to date and ask for a repaint; OnPaint reads both and
 * draws background, border and content in that order. Click sends the event, after a release
 * inside the button or on Space and Enter. GetContentSize serves both the best size and the
 * centring, so that measuring and drawing agree.
 */
#include "launcher/MyButton.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <algorithm>

namespace {
constexpr int kPad = 6;  // around the content
constexpr int kGap = 6;  // between image and caption
const wxColour kGradientTop(255, 252, 230);
const wxColour kGradientBottom(255, 216, 68);
const wxColour kBorder(219, 206, 153);
}  // namespace

MyButton::MyButton(wxWindow* parent, wxWindowID id, const wxString& caption, const wxBitmap& image,
                   const wxPoint& pos, const wxSize& size)
    : m_image(image) {
    // wxAutoBufferedPaintDC in OnPaint asserts without this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxWANTS_CHARS lets Tab and Enter reach OnKeyDown instead of being used up by the dialog's
    // navigation, so OnKeyDown has to move the focus on Tab itself.
    Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS);
    SetLabel(caption);
    Bind(wxEVT_PAINT, &MyButton::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &MyButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &MyButton::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &MyButton::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click, not as a button down; without
    // this line that click would be lost.
    Bind(wxEVT_LEFT_DCLICK, &MyButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &MyButton::OnLeftUp, this);
    Bind(wxEVT_KEY_DOWN, &MyButton::OnKeyDown, this);
    // The capture is already gone, so there is no ReleaseMouse here; clearing the flag keeps a
    // later release from counting as a click.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_bPressed = false; });
}

wxSize MyButton::GetContentSize() const {
    wxSize content;
    if (m_image.IsOk()) content = m_image.GetSize();
    const wxString caption = GetLabel();
    if (!caption.empty()) {
        const wxSize text = GetTextExtent(caption);
        // The gap counts only beside an image: a 32x32 image and a 50x14 text give 32 + 6 + 50 =
        // 88 by 32, and 100 by 44 with the padding.
        content.x += (content.x > 0 ? kGap : 0) + text.x;
        content.y = std::max(content.y, text.y);
    }
    return content + wxSize(2 * kPad, 2 * kPad);
}

wxSize MyButton::DoGetBestClientSize() const { return GetContentSize(); }

void MyButton::OnFillBackground(wxDC& dc, const wxRect& rect) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(rect);
}

void MyButton::OnDrawBorder(wxDC& dc, const wxRect& rect) {
    // Neither our border nor the toolkit's while the mouse is elsewhere.
    if (!m_bHighlighted) return;
    // The DC's own context: a second one on the same surface would upset the toolkit's drawing.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext()) {
        gc->SetBrush(gc->CreateLinearGradientBrush(0, rect.y, 0, rect.GetBottom() + 1, kGradientTop, kGradientBottom));
        gc->SetPen(wxPen(kBorder, 1));
        // The half pixels put the 1-pixel pen on pixel centres, which keeps the border sharp and
        // inside the rectangle.
        gc->DrawRoundedRectangle(rect.x + 0.5, rect.y + 0.5, rect.width - 1, rect.height - 1, 2.5);
        return;
    }
    dc.GradientFillLinear(wxRect(rect).Deflate(1), kGradientTop, kGradientBottom, wxSOUTH);
    dc.SetPen(wxPen(kBorder, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRoundedRectangle(rect, 2.5);
}

void MyButton::OnDrawFocusRect(wxDC&, const wxRect&) {}

void MyButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxRect rect(GetClientSize());
    OnFillBackground(dc, rect);
    OnDrawBorder(dc, rect);

    // Image and caption side by side, centred together.
    const wxSize content = GetContentSize() - wxSize(2 * kPad, 2 * kPad);
    int x = rect.x + (rect.width - content.x) / 2 + (m_bPressed ? 1 : 0);
    const int cy = rect.y + rect.height / 2 + (m_bPressed ? 1 : 0);
    if (m_image.IsOk()) {
        // The conditional yields a temporary bitmap in both cases; the const reference keeps it
        // alive for the drawing.
        const wxBitmap& img = IsEnabled() ? m_image : wxBitmap(m_image.ConvertToImage().ConvertToGreyscale());
        dc.DrawBitmap(img, x, cy - m_image.GetHeight() / 2, true);
        x += m_image.GetWidth() + kGap;
    }
    const wxString caption = GetLabel();
    if (!caption.empty()) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(IsEnabled() ? wxColour(0, 0, 0) : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        const wxSize text = dc.GetTextExtent(caption);
        dc.DrawText(caption, x, cy - text.y / 2);
    }
    OnDrawFocusRect(dc, rect);
}

void MyButton::SetHighlighted(bool on) {
    if (m_bHighlighted == on) return;
    m_bHighlighted = on;
    Refresh(false);
}

void MyButton::OnEnter(wxMouseEvent& event) {
    SetHighlighted(true);
    event.Skip();
}

void MyButton::OnLeave(wxMouseEvent& event) {
    SetHighlighted(false);
    event.Skip();
}

void MyButton::OnLeftDown(wxMouseEvent& event) {
    m_bPressed = true;
    // With the capture, the release arrives here even when the mouse has left the button by then.
    if (!HasCapture()) CaptureMouse();
    SetFocus();
    Refresh(false);
    event.Skip();
}

void MyButton::OnLeftUp(wxMouseEvent& event) {
    const bool wasPressed = m_bPressed;
    m_bPressed = false;
    if (HasCapture()) ReleaseMouse();
    Refresh(false);
    event.Skip();
    // A press released outside the button is no click.
    if (wasPressed && wxRect(GetClientSize()).Contains(event.GetPosition())) Click();
}

void MyButton::OnKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        Click();
        break;
    case WXK_TAB:
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        break;
    default:
        event.Skip();
    }
}

void MyButton::Click() {
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    // A command event not handled here climbs to the parent, which is how the dialog's binding for
    // the item ids gets it.
    ProcessWindowEvent(click);
}
