/*
 * Builds the launcher dialog around one shared index: item i, button i and picture i belong
 * together. The constructor makes the fixed controls, OnInitDialog adds the items and lays them
 * out, and the mouse filter comes last. Mouse moves pass from the filter through OnMouseAt and
 * ChoosePicture to OnSetPicture. Clicks pass through OnItemClicked and ResolveLaunchTarget to one
 * of the openers, and a viewer's exit code may lead back to OnViewerEnded and the program chooser.
 */
#include "launcher/NvLauncherDlg.h"

#include "launcher/LaunchTarget.h"
#include "launcher/LauncherBitmaps.h"
#include "launcher/ProgramChooser.h"
#include "launcher/MyButton.h"
#include "ui/WxText.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace {
constexpr int kTemplateButtonId = 1001;
constexpr int kPictureId = 1000;
// The template button in dialog units, as the dialog was designed.
const wxPoint kTemplatePosDlu(7, 7);
const wxSize kTemplateSizeDlu(110, 16);

LauncherRect ToRect(const wxRect& r) { return {r.x, r.y, r.width, r.height}; }
}  // namespace

// Sees every mouse move of the program before its window does, so that the
// picture follows the mouse over the buttons as well as the background.
class CNvLauncherDlg::MouseFilter : public wxEventFilter {
public:
    explicit MouseFilter(CNvLauncherDlg& dlg) : m_dlg(dlg) { wxEvtHandler::AddFilter(this); }
    ~MouseFilter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        // A filter sees events of all types, so this test comes first; both types left over are
        // mouse events, which makes the static_cast below valid.
        if (type != wxEVT_MOTION && type != wxEVT_ENTER_WINDOW) return Event_Skip;
        auto* win = wxDynamicCast(event.GetEventObject(), wxWindow);
        // Windows of another top-level window, such as a dialog opened over this one, do not
        // change the picture.
        if (!win || wxGetTopLevelParent(win) != &m_dlg) return Event_Skip;
        // The event's position is relative to the window that got it; screen coordinates make it
        // comparable with the buttons' rectangles in OnMouseAt.
        m_dlg.OnMouseAt(win->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition()));
        return Event_Skip;
    }

private:
    CNvLauncherDlg& m_dlg;
};

CNvLauncherDlg::CNvLauncherDlg(wxWindow* parent, const std::filesystem::path& folder, LauncherOpeners openers)
    : m_folder(folder), m_openers(std::move(openers)), m_self(std::make_shared<CNvLauncherDlg*>(this)) {
    if (!m_openers.openBrowser) {
        m_openers.openBrowser = [](const std::string& url) {
            wxLogNull quiet;  // the launcher shows no error messages
            return wxLaunchDefaultBrowser(wxString::FromUTF8(url));
        };
    }
    if (!m_openers.run) m_openers.run = SpawnDetached;

    Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX);
    SetBackgroundColour(*wxWHITE);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(9);
    SetFont(font);

    // Dialog units depend on the font, so SetFont has to come before these conversions.
    m_btnTemplate = new MyButton(this, kTemplateButtonId, wxEmptyString, wxNullBitmap,
                                 ConvertDialogToPixels(kTemplatePosDlu), ConvertDialogToPixels(kTemplateSizeDlu));
    m_btnTemplate->Hide();
    // This 1x1 size is what LayoutItems passes on as the picture area, so it remains when no
    // picture loads.
    m_picture = new wxStaticBitmap(this, kPictureId, wxNullBitmap, wxPoint(0, 0), wxSize(1, 1));

    // Window ids are command ids less kItemWindowIdOffset; adding it back gives the command id
    // that OnItemClicked expects.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent& e) { OnItemClicked(e.GetId() + kItemWindowIdOffset); },
        kItemCommandFirst - kItemWindowIdOffset, kItemCommandLast - kItemWindowIdOffset);
    OnInitDialog();
    // Installed last, so that no mouse move reaches OnMouseAt while the buttons and pictures are
    // still being made.
    m_filter = new MouseFilter(*this);
}

// The shared pointer is cleared first: a viewer's end that is still queued then finds null instead
// of a destroyed dialog.
CNvLauncherDlg::~CNvLauncherDlg() {
    *m_self = nullptr;
    // Takes the filter out of wx's global list; left there, it would call into the destroyed
    // dialog.
    delete m_filter;
}

void CNvLauncherDlg::OnInitDialog() {
    SetIcon(LoadLauncherIcon());
    SetTitle(ToWxString(LoadLauncherString(IDS_LAUNCHER_TITLE)));
    m_items = BuildLauncherItems(m_folder);
    m_defaultPicture = LoadLauncherBitmap(IDB_PIC_DEFAULT);
    // Shown once the dialog is up.
    CallAfter(&CNvLauncherDlg::OnSetPicture, static_cast<int>(kDefaultPicture));
    // LayoutItems measures the buttons, so they must exist by then; Centre needs the final size
    // and follows it.
    CreateItemButtons();
    LayoutItems();
    Centre();
}

void CNvLauncherDlg::CreateItemButtons() {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_buttons.push_back(
            CreateItemButton(kItemCommandFirst - kItemWindowIdOffset + static_cast<int>(i), m_items[i]));
        LoadItemPicture(m_items[i].picture);
    }
}

MyButton* CNvLauncherDlg::CreateItemButton(int id, const LauncherItem& item) {
    auto* button = new MyButton(this, id, ToWxString(item.caption), LoadLauncherBitmap(ButtonImageId(item)));
    // The font goes in before the size is asked for, since the best size measures the caption with
    // it.
    button->SetFont(GetFont());
    button->SetSize(button->GetBestSize());
    return button;
}

// A failed load is appended too; leaving it out would shift the index of the pictures after it.
void CNvLauncherDlg::LoadItemPicture(int pictureId) { m_pictures.push_back(LoadLauncherBitmap(pictureId)); }

void CNvLauncherDlg::LayoutItems() {
    std::vector<LauncherLayoutButton> buttons(m_buttons.size());
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (!m_buttons[i]) continue;
        const wxSize size = m_buttons[i]->GetBestSize();
        buttons[i] = {true, IsBlankCaption(m_items[i].caption), {size.x, size.y}};
    }
    std::vector<LauncherSize> pictures;
    for (const wxBitmap& p : m_pictures) {
        // Failed pictures can drop out here, because the layout takes only the largest width and
        // height and uses no index.
        if (p.IsOk()) pictures.push_back({p.GetWidth(), p.GetHeight()});
    }
    const wxSize area = m_picture->GetSize();
    const LauncherLayout layout =
        LayoutLauncher(ToRect(m_btnTemplate->GetRect()), buttons, pictures, {area.x, area.y});

    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (!m_buttons[i]) continue;
        if (const auto& r = layout.buttons[i]) {
            m_buttons[i]->SetSize(r->x, r->y, r->width, r->height);
        } else {
            // Once hidden, the button also fails the IsShown test in OnMouseAt and chooses no
            // picture.
            m_buttons[i]->Disable();
            m_buttons[i]->Hide();
        }
    }
    m_picture->SetSize(layout.pictureX, layout.pictureY, layout.picture.width, layout.picture.height);
    SetClientSize(layout.client.width, layout.client.height);
}

void CNvLauncherDlg::OnMouseAt(const wxPoint& screen) {
    std::vector<std::optional<LauncherRect>> rects(m_buttons.size());
    std::vector<bool> loaded(m_pictures.size());
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i] && m_buttons[i]->IsShown()) rects[i] = ToRect(m_buttons[i]->GetScreenRect());
    }
    for (std::size_t i = 0; i < m_pictures.size(); ++i) loaded[i] = m_pictures[i].IsOk();
    // Put off until later, as this runs inside the event filter, before the window has handled the
    // mouse event itself.
    CallAfter(&CNvLauncherDlg::OnSetPicture, ChoosePicture(rects, loaded, screen.x, screen.y));
}

void CNvLauncherDlg::OnSetPicture(int picture) {
    // Mouse moves within one button end here without a repaint. The member starts as kNoPicture,
    // so the first call with the default picture counts as a change.
    if (picture == m_nShownPicture) return;
    m_nShownPicture = picture;
    ++m_nPictureChanges;
    // kNoPicture (-2) and an index past the end both fall through to the empty bitmap.
    if (picture == kDefaultPicture) m_picture->SetBitmap(m_defaultPicture);
    else if (picture >= 0 && static_cast<std::size_t>(picture) < m_pictures.size()) m_picture->SetBitmap(m_pictures[picture]);
    else m_picture->SetBitmap(wxNullBitmap);
    m_picture->Refresh();
}

void CNvLauncherDlg::OnItemClicked(int commandId) {
    const int index = ItemIndexFromCommand(commandId, m_items.size());
    if (index < 0) return;
    // A target that is missing or cannot be started is passed over without a word.
    const LaunchRequest req = ResolveLaunchTarget(m_items[index].target);
    switch (req.kind) {
    case LaunchRequest::Kind::kBrowser:
        m_openers.openBrowser(req.url);
        break;
    case LaunchRequest::Kind::kRun:
        if (req.document.empty()) {
            m_openers.run(req.argv, {});
            break;
        }
        // Captures the shared pointer and a copy of the document instead of `this`, because the
        // program may outlive the dialog.
        m_openers.run(req.argv, [self = m_self, document = req.document](int exitCode) {
            // Back to the dialog's thread; the dialog may be gone by then.
            if (wxTheApp)
                wxTheApp->CallAfter([self, document, exitCode] {
                    // Check and call both run on the main thread, where the dialog is also
                    // destroyed, so it cannot vanish between them.
                    if (*self) (*self)->OnViewerEnded(document, exitCode);
                });
        });
        break;
    case LaunchRequest::Kind::kNothing:
        break;
    }
}

void CNvLauncherDlg::OnViewerEnded(const std::string& document, int exitCode) {
    // The lookup is passed as a function, which leaves it to OfferProgramChoice whether the
    // desktop is asked at all.
    if (OfferProgramChoice(exitCode, [&document] { return HasProgramFor(document); })) OfferProgramsFor(this, document);
}
