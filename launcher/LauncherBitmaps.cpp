/*
 * Draws the launcher's pictures, button images and window icon with wxGraphicsContext.
 * LoadLauncherBitmap maps an id to a symbol, background, size and margin, and DrawPicture paints
 * these into a wxImage that starts out transparent. The symbol functions work in a fixed 100 x 100
 * box and know nothing of the final size, because DrawPicture sets the transform before it calls
 * DrawSymbol. The default button image skips that box and is drawn directly in pixels. Nothing is
 * cached, so each call draws afresh.
 */
#include "launcher/LauncherBitmaps.h"

#include "launcher/LauncherItems.h"

#include <wx/graphics.h>
#include <wx/brush.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

enum class Symbol { kDevice, kSettingUtility, kGraph, kCloud, kDocument };

// Each symbol is drawn in a 100 x 100 box.
void DrawDeviceBody(wxGraphicsContext& gc) {
    gc.SetPen(wxPen(wxColour(40, 70, 110), 2));
    gc.SetBrush(wxBrush(wxColour(70, 110, 160)));
    gc.DrawRoundedRectangle(14, 18, 72, 64, 8);
    // The outline pen applies to the case alone; without this the display, its text bars and the
    // two lamps would get borders too.
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(wxColour(205, 230, 205)));
    gc.DrawRoundedRectangle(22, 26, 56, 30, 3);
    gc.SetBrush(wxBrush(wxColour(40, 70, 50)));
    gc.DrawRectangle(27, 31, 34, 7);
    gc.DrawRectangle(27, 44, 24, 7);
    gc.SetBrush(wxBrush(wxColour(230, 90, 60)));
    gc.DrawEllipse(24, 64, 8, 8);
    gc.SetBrush(wxBrush(wxColour(90, 200, 110)));
    gc.DrawEllipse(36, 64, 8, 8);
}

// Walks once round the circle in 16 steps of 22.5 degrees, with even steps at radius r (teeth) and
// odd ones at 0.75 r (gaps). Each step adds two points at the same radius, so teeth and gaps have
// flat ends.
void DrawGear(wxGraphicsContext& gc, double cx, double cy, double r) {
    gc.SetPen(wxPen(wxColour(90, 90, 90), 1));
    gc.SetBrush(wxBrush(wxColour(150, 150, 155)));
    wxGraphicsPath path = gc.CreatePath();
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth * 2; ++i) {
        const double a = i * M_PI / kTeeth;
        const double rr = (i % 2 == 0) ? r : r * 0.75;
        // The half width is 0.9 of 11.25 degrees, about 10.1, so a flat spans 20.25 degrees and
        // the 2.25 left over before the next one forms the sloping flank.
        const double a0 = a - M_PI / (kTeeth * 2.0) * 0.9;
        const double a1 = a + M_PI / (kTeeth * 2.0) * 0.9;
        if (i == 0) path.MoveToPoint(cx + rr * std::cos(a0), cy + rr * std::sin(a0));
        else path.AddLineToPoint(cx + rr * std::cos(a0), cy + rr * std::sin(a0));
        path.AddLineToPoint(cx + rr * std::cos(a1), cy + rr * std::sin(a1));
    }
    path.CloseSubpath();
    gc.DrawPath(path);
    // The hub is painted white over the gear, not cut out, so it stays white on any background.
    gc.SetBrush(*wxWHITE_BRUSH);
    gc.DrawEllipse(cx - r * 0.3, cy - r * 0.3, r * 0.6, r * 0.6);
}

void DrawGraph(wxGraphicsContext& gc) {
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(*wxWHITE_BRUSH);
    gc.DrawRectangle(12, 12, 76, 76);
    gc.SetPen(wxPen(wxColour(60, 60, 60), 3));
    gc.StrokeLine(16, 14, 16, 84);
    gc.StrokeLine(16, 84, 88, 84);
    // y grows downwards, so a smaller y is a higher reading: temp peaks at 22. The count 7 given
    // to StrokeLines must match the number of points in each array.
    const wxPoint2DDouble temp[] = {{18, 60}, {30, 45}, {42, 52}, {54, 30}, {66, 38}, {78, 22}, {86, 28}};
    const wxPoint2DDouble hum[] = {{18, 74}, {30, 70}, {42, 62}, {54, 66}, {66, 56}, {78, 60}, {86, 52}};
    gc.SetPen(wxPen(wxColour(220, 60, 50), 4));
    gc.StrokeLines(7, temp);
    gc.SetPen(wxPen(wxColour(50, 110, 220), 4));
    gc.StrokeLines(7, hum);
}

void DrawCloud(wxGraphicsContext& gc) {
    gc.SetPen(wxPen(wxColour(60, 120, 200), 3));
    gc.SetBrush(*wxWHITE_BRUSH);
    wxGraphicsPath path = gc.CreatePath();
    path.AddCircle(34, 56, 18);
    path.AddCircle(54, 44, 24);
    path.AddCircle(72, 58, 16);
    path.AddRoundedRectangle(18, 54, 70, 22, 10);
    // The outline is stroked before the fill. The fill then covers the lines inside the
    // overlapping shapes and the inner half of the outer line, so the three circles and the bar
    // read as one cloud.
    gc.StrokePath(path);
    gc.SetPen(*wxTRANSPARENT_PEN);
    // With the winding rule, places where shapes overlap stay filled; the default odd-even rule
    // would leave holes where two of them cross.
    gc.FillPath(path, wxWINDING_RULE);
    gc.SetBrush(wxBrush(wxColour(60, 120, 200)));
    wxGraphicsPath arrow = gc.CreatePath();
    arrow.MoveToPoint(54, 40);
    arrow.AddLineToPoint(66, 54);
    arrow.AddLineToPoint(59, 54);
    arrow.AddLineToPoint(59, 70);
    arrow.AddLineToPoint(49, 70);
    arrow.AddLineToPoint(49, 54);
    arrow.AddLineToPoint(42, 54);
    arrow.CloseSubpath();
    gc.FillPath(arrow);
}

void DrawDocument(wxGraphicsContext& gc) {
    gc.SetPen(wxPen(wxColour(110, 110, 110), 2));
    gc.SetBrush(*wxWHITE_BRUSH);
    // The page outline cuts the top right corner from (64, 8) to (80, 24); the two lines stroked
    // after it complete the folded corner.
    wxGraphicsPath page = gc.CreatePath();
    page.MoveToPoint(22, 8);
    page.AddLineToPoint(64, 8);
    page.AddLineToPoint(80, 24);
    page.AddLineToPoint(80, 92);
    page.AddLineToPoint(22, 92);
    page.CloseSubpath();
    gc.DrawPath(page);
    gc.StrokeLine(64, 8, 64, 24);
    gc.StrokeLine(64, 24, 80, 24);
    gc.SetPen(wxPen(wxColour(70, 110, 170), 4));
    // Gives five text lines at y = 36, 47, 58, 69 and 80. The last is shorter, like the end of a
    // paragraph; the test for 80 relies on the start and the step landing on it exactly.
    for (int y = 36; y <= 80; y += 11) gc.StrokeLine(30, y, y == 80 ? 56 : 72, y);
}

void DrawSymbol(wxGraphicsContext& gc, Symbol s) {
    switch (s) {
    case Symbol::kDevice:
        DrawDeviceBody(gc);
        break;
    case Symbol::kSettingUtility:
        DrawDeviceBody(gc);
        // Drawn after the body so that it lies on top of its lower right corner. Centre 76 plus
        // radius 20 reaches 96, still inside the box.
        DrawGear(gc, 76, 76, 20);
        break;
    case Symbol::kGraph:
        DrawGraph(gc);
        break;
    case Symbol::kCloud:
        DrawCloud(gc);
        break;
    case Symbol::kDocument:
        DrawDocument(gc);
        break;
    }
}

// A square picture: a background colour of its own (or none, for button
// images that lie on the button's own background) and the symbol in the middle.
wxBitmap DrawPicture(Symbol s, const wxColour& background, int size, int margin) {
    wxImage img(size, size);
    img.InitAlpha();
    // InitAlpha leaves a new image opaque, so alpha is cleared by hand; otherwise button images
    // would show a black square around the symbol.
    std::fill_n(img.GetAlpha(), size * size, static_cast<unsigned char>(0));
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(img));
        if (!gc) return wxNullBitmap;
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        // wxTransparentColour has transparent alpha, so button images skip this and keep the
        // cleared pixels.
        if (background.IsOk() && background.Alpha() != wxALPHA_TRANSPARENT) {
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(wxBrush(background));
            gc->DrawRectangle(0, 0, size, size);
        }
        // Translating before scaling keeps the margin in pixels. For size 355 and margin 60 the
        // scale is 2.35, so the symbol's box covers pixels 60 to 295; for size 32 and margin 1 it
        // is 0.3, covering 1 to 31.
        gc->Translate(margin, margin);
        gc->Scale((size - 2.0 * margin) / 100.0, (size - 2.0 * margin) / 100.0);
        DrawSymbol(*gc, s);
    }  // the image holds the drawing once the context is gone
    return wxBitmap(img);
}

// The default button image: a small orange arrow.
wxBitmap DrawDefaultButtonImage() {
    wxImage img(32, 16);
    img.InitAlpha();
    std::fill_n(img.GetAlpha(), 32 * 16, static_cast<unsigned char>(0));
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(img));
        if (!gc) return wxNullBitmap;
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(240, 150, 30)));
        wxGraphicsPath arrow = gc->CreatePath();
        // These are pixels of the 32 x 16 image: the tip at y = 8 lies midway between the corners
        // at 3 and 13.
        arrow.MoveToPoint(10, 3);
        arrow.AddLineToPoint(22, 8);
        arrow.AddLineToPoint(10, 13);
        arrow.CloseSubpath();
        gc->FillPath(arrow);
    }
    return wxBitmap(img);
}

constexpr int kPicture = 355;
constexpr int kButtonImage = 32;

}  // namespace

// Ids without a drawing, IDI_LAUNCHER among them, give wxNullBitmap, as does a failure to create
// the graphics context, so callers should test IsOk().
wxBitmap LoadLauncherBitmap(int id) {
    switch (id) {
    case IDB_PIC_DEFAULT:
        return DrawPicture(Symbol::kDevice, wxColour(228, 238, 250), kPicture, 60);
    case IDB_PIC_SETTING_UTILITY:
        return DrawPicture(Symbol::kSettingUtility, wxColour(226, 244, 230), kPicture, 60);
    case IDB_PIC_GRAPH:
        return DrawPicture(Symbol::kGraph, wxColour(252, 240, 222), kPicture, 60);
    case IDB_PIC_WEB_STORAGE:
        return DrawPicture(Symbol::kCloud, wxColour(236, 230, 250), kPicture, 60);
    case IDB_PIC_DOCUMENT:
        return DrawPicture(Symbol::kDocument, wxColour(244, 244, 236), kPicture, 60);
    case IDB_ICON_SETTING_UTILITY:
        return DrawPicture(Symbol::kSettingUtility, wxTransparentColour, kButtonImage, 1);
    case IDB_ICON_GRAPH:
        return DrawPicture(Symbol::kGraph, wxTransparentColour, kButtonImage, 1);
    case IDB_ICON_WEB_STORAGE:
        return DrawPicture(Symbol::kCloud, wxTransparentColour, kButtonImage, 1);
    case IDB_ICON_DEFAULT:
        return DrawDefaultButtonImage();
    default:
        return wxNullBitmap;
    }
}

wxIcon LoadLauncherIcon() {
    wxIcon icon;
    // Uses the same symbol and background as IDB_PIC_DEFAULT, but with no margin: at 32 pixels the
    // box is scaled by 0.32 and fills the whole icon.
    icon.CopyFromBitmap(DrawPicture(Symbol::kDevice, wxColour(228, 238, 250), 32, 0));
    return icon;
}
