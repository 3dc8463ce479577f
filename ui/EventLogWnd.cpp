/*
 * Shows a device's event log in a modeless window and lets the user fetch, clear and export it.
 * The work is done by m_logic, which calls back into the window for messages, questions, the
 * progress box, the button states and the number of lines. The list is virtual and asks the logic
 * for each text it draws. OpenLogWindow replaces the previous window, Create builds the controls
 * and starts a timer, and the timer sets off the first read. Size and column widths are kept in
 * the profile through CWxLogProfile.
 */
#include "ui/EventLogWnd.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/AppFont.h"
#include "ui/ColumnFit.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBox.h"
#include "ui/WxText.h"

namespace {

constexpr int kMargin = 10;
constexpr int kListBottom = 50;
constexpr uint32_t kLogHeadings[3] = {IDS_LOG_COL_TIME, IDS_LOG_COL_KIND, IDS_LOG_COL_TEXT};

// One prompt shared by all log windows, made on first use. While it is empty, AskPassword shows
// the toolkit's own dialog.
CLogDsp::PasswordPrompt& PasswordPromptSlot() {
    static CLogDsp::PasswordPrompt prompt;
    return prompt;
}

// Works as the password slot does: while the hook is empty, AskExportPath opens the toolkit's file
// dialog.
CLogDsp::SaveFileHook& SaveFileSlot() {
    static CLogDsp::SaveFileHook hook;
    return hook;
}

// The leading slash makes the path absolute, whatever group the config stands in: "Settings" and
// "PasswdOpt" give "/Settings/PasswdOpt".
wxString ProfileKey(std::u16string_view section, std::u16string_view key) {
    return "/" + ToWxString(section) + "/" + ToWxString(key);
}

// The string table keeps the filter as "TEXT (*.txt)|*.txt||"; wx wants no
// closing bars.
wxString FileFilter() {
    wxString filter = ToWxString(LoadResString(IDS_LOG_FILE_FILTER));
    while (filter.EndsWith("|")) filter.RemoveLast();
    return filter;
}

}  // namespace

// ---- profile ----

wxConfigBase* CWxLogProfile::Config() const { return m_pConfig ? m_pConfig : wxConfigBase::Get(false); }

// Config() does not create a config object, so there may be none; the caller's fallback is then
// the answer.
int CWxLogProfile::GetInt(std::u16string_view section, std::u16string_view key, int fallback) {
    wxConfigBase* cfg = Config();
    if (!cfg) return fallback;
    long v = fallback;
    cfg->Read(ProfileKey(section, key), &v, static_cast<long>(fallback));
    return static_cast<int>(v);
}

// Written to disk at once. Without a config object the value is dropped.
void CWxLogProfile::SetInt(std::u16string_view section, std::u16string_view key, int value) {
    if (wxConfigBase* cfg = Config()) {
        cfg->Write(ProfileKey(section, key), static_cast<long>(value));
        cfg->Flush();
    }
}

// ---- the virtual list ----

namespace {

// Holds no texts of its own, just a reference to the logic, which must be there whenever a line is
// drawn. A change in the log shows after SetItemCount or a refresh.
class CLogList : public wxListCtrl {
public:
    CLogList(wxWindow* parent, const CLogDspLogic& logic)
        : wxListCtrl(parent, IDC_LOG_LIST, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_SUNKEN),
          m_logic(logic) {}

    wxString OnGetItemText(long item, long column) const override {
        return ToWxString(m_logic.GetItemText(item, static_cast<int>(column)));
    }

private:
    const CLogDspLogic& m_logic;
};

}  // namespace

// ---- the window ----

CLogDsp::CLogDsp(ILogViewLink* view, int transport, std::u16string_view address, int32_t port,
                 std::u16string_view password, wxConfigBase* config)
    : m_profile(config),
      m_logic(*this, view, &m_profile, transport, address, port, password),
      m_timer(this, IDT_LOG_READ) {}

CLogDsp::~CLogDsp() {
    // The timer is stopped first, so no read starts in a window that is going.
    m_timer.Stop();
    if (m_pProgress) m_pProgress->Destroy();
}

void CLogDsp::SetPasswordPrompt(PasswordPrompt prompt) { PasswordPromptSlot() = std::move(prompt); }
void CLogDsp::SetSaveFileHook(SaveFileHook hook) { SaveFileSlot() = std::move(hook); }

// The constructor makes no window, so this must succeed before any method that touches the
// controls is called. On false none of them exist.
bool CLogDsp::Create(wxWindow* parent, wxWindow* view) {
    m_progressOn = view;
    if (!wxDialog::Create(parent, wxID_ANY, ToWxString(m_logic.GetTitle()), wxDefaultPosition, wxDefaultSize,
                          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER))
        return false;
    if (g_fontApp.IsOk()) SetFont(g_fontApp);

    m_pList = new CLogList(this, m_logic);
    m_pExport = new wxButton(this, IDC_LOG_EXPORT, ResText(IDS_BTN_LOG_EXPORT));
    m_pClear = new wxButton(this, IDC_LOG_CLEAR, ResText(IDS_BTN_LOG_CLEAR));
    m_pGet = new wxButton(this, IDC_LOG_GET, ResText(IDS_BTN_LOG_GET));
    m_pOK = new wxButton(this, wxID_OK, ResText(IDS_BTN_CLOSE));
    // Escape still has its button.
    (new wxButton(this, wxID_CANCEL, wxEmptyString))->Hide();

    // The defaults are measured with the list and its font, so both must be in place. A stored
    // layout takes precedence over them.
    const LogLayout layout = LoadLogLayout(m_profile, DefaultLayout());
    SetSize(layout.width, layout.height);
    for (int i = 0; i < 3; ++i)
        m_pList->AppendColumn(ToWxString(LoadResString(kLogHeadings[i])), wxLIST_FORMAT_LEFT, layout.columns[i]);

    // The handlers are bound after SetSize, so that sizing does not reach OnSize; the Relayout
    // call below places the controls for the first time.
    Bind(wxEVT_TIMER, &CLogDsp::OnTimer, this, IDT_LOG_READ);
    Bind(wxEVT_SIZE, &CLogDsp::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &CLogDsp::OnClose, this);
    Bind(wxEVT_BUTTON, &CLogDsp::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CLogDsp::OnClearLog, this, IDC_LOG_CLEAR);
    Bind(wxEVT_BUTTON, &CLogDsp::OnGetLog, this, IDC_LOG_GET);
    Bind(wxEVT_BUTTON, &CLogDsp::OnExportLog, this, IDC_LOG_EXPORT);

    Relayout();
    // The first read comes from the timer 100 ms later, so Create can return and the window be
    // shown before ReadLog runs.
    m_timer.StartOnce(100);
    // There is nothing to export yet; EnableButtons(true) turns the button on.
    m_pExport->Disable();
    return true;
}

LogLayout CLogDsp::DefaultLayout() const {
    // The widths of the profile's defaults, grown together with the window
    // until the headings, a whole time and the kind names fit at the font.
    LogLayout layout;
    std::vector<ColumnTexts> columns(3);
    for (int i = 0; i < 3; ++i) {
        columns[i].width = layout.columns[i];
        columns[i].texts.push_back(ToWxString(LoadResString(kLogHeadings[i])));
    }
    // How wide a time is depends on the date format in use, so samples in that format are
    // measured.
    for (const std::u16string& time : GetLogTimeSamples(m_logic.GetDateFormat()))
        columns[0].texts.push_back(ToWxString(time));
    for (const int kind : {LOG_KIND_SYSTEM, LOG_KIND_COMMAND, LOG_KIND_LAN})
        columns[1].texts.push_back(ToWxString(GetLogKindName(kind)));
    const double scale = ColumnFitScale(*m_pList, columns);
    // Columns and window grow by the same factor, which keeps their proportions. The height stays
    // at its default.
    for (int& width : layout.columns) width = ScaledWidth(width, scale);
    layout.width = ScaledWidth(layout.width, scale);
    return layout;
}

void CLogDsp::Relayout() {
    // A size event may come while there are no controls to place.
    if (!m_pList) return;
    const wxSize client = GetClientSize();
    m_pList->SetSize(0, 0, client.x, std::max(client.y - kListBottom, 0));
    // Close, Get and Clear are placed from the right edge inwards, Export at the left. With a
    // client area of 600 by 400 and buttons of 80 by 24, y is 400 - 10 - 24 = 366, Close is at x =
    // 600 - 10 - 80 = 510 and Get at 510 - 10 - 80 = 420.
    const wxSize ok = m_pOK->GetSize();
    const int y = client.y - kMargin - ok.y;
    int x = client.x - kMargin - ok.x;
    m_pOK->Move(x, y);
    x -= kMargin + m_pGet->GetSize().x;
    m_pGet->Move(x, y);
    x -= kMargin + m_pClear->GetSize().x;
    m_pClear->Move(x, y);
    m_pExport->Move(kMargin, client.y - kMargin - m_pExport->GetSize().y);
}

// Stores the outer size, not the client size, because Create passes it back to SetSize.
void CLogDsp::SaveLayout() {
    LogLayout layout;
    for (int i = 0; i < 3; ++i) layout.columns[i] = m_pList->GetColumnWidth(i);
    const wxSize size = GetSize();
    layout.width = size.x;
    layout.height = size.y;
    SaveLogLayout(m_profile, layout);
}

// ---- ILogDspHost ----

void CLogDsp::ShowMessage(std::u16string_view text, MessageIcon icon) {
    // An icon that is neither Error nor Information is shown as a warning.
    const long style = icon == MessageIcon::Error         ? wxICON_ERROR
                       : icon == MessageIcon::Information ? wxICON_INFORMATION
                                                          : wxICON_WARNING;
    QuboMessageBox(text, wxOK | style, this);
}

bool CLogDsp::AskYesNo(std::u16string_view text) {
    // Closing the box, or anything else but wxYES, counts as no.
    return QuboMessageBox(text, wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

// The password passed in fills the field in advance. On cancel it is left as it was and the result
// is false.
bool CLogDsp::AskPassword(std::u16string& password) {
    if (const PasswordPrompt& prompt = PasswordPromptSlot()) return prompt(this, password);
    wxPasswordEntryDialog dlg(this, wxEmptyString, GetTitle(), ToWxString(password));
    if (dlg.ShowModal() != wxID_OK) return false;
    password = ToU16String(dlg.GetValue());
    return true;
}

// The box is made on the first text and used again for later ones until HideProgress. If it cannot
// be made, the text is not shown and the next call tries again.
void CLogDsp::ShowProgress(std::u16string_view text) {
    if (!m_pProgress) {
        m_pProgress = new CDspMessage;
        // Centred on the main view, as every progress box of the program is.
        if (!m_pProgress->Create(this, m_progressOn ? m_progressOn.get() : this)) {
            m_pProgress->Destroy();
            m_pProgress = nullptr;
            return;
        }
    }
    m_pProgress->SetMessage(text);
    // A box the user closed comes back with the next text.
    m_pProgress->Show();
}

void CLogDsp::HideProgress() {
    if (!m_pProgress) return;
    m_pProgress->Destroy();
    // Cleared so that the next ShowProgress makes a new box instead of using the destroyed one.
    m_pProgress = nullptr;
}

void CLogDsp::EnableButtons(bool enable) {
    m_pClear->Enable(enable);
    m_pGet->Enable(enable);
    m_pOK->Enable(enable);
    m_pExport->Enable(enable);
}

void CLogDsp::SetItemCount(long count) { m_pList->SetItemCount(count); }

// ---- events ----

void CLogDsp::OnTimer(wxTimerEvent&) {
    m_timer.Stop();
    m_logic.ReadLog();
}

void CLogDsp::OnSize(wxSizeEvent& event) {
    // Skipped so that the toolkit's own size handling runs as well.
    event.Skip();
    Relayout();
}

// Neither skipped nor passed on: the window is hidden and the object lives on, so the owner's
// pointer to it stays valid. OpenLogWindow deletes it when the next one is opened.
void CLogDsp::OnClose(wxCloseEvent&) {
    SaveLayout();
    Hide();
}

void CLogDsp::OnOK(wxCommandEvent&) {
    SaveLayout();
    Hide();
}

void CLogDsp::OnClearLog(wxCommandEvent&) { m_logic.ClearLog(); }

void CLogDsp::OnGetLog(wxCommandEvent&) {
    // The old lines are taken off before the read, so they are not shown as current while it runs.
    m_pList->SetItemCount(0);
    m_pList->Refresh();
    m_logic.ReadLog();
}

void CLogDsp::OnExportLog(wxCommandEvent&) {
    if (m_pList->GetItemCount() == 0) {
        ShowMessage(LoadResString(IDS_LOG_NOTHING_TO_SAVE), MessageIcon::Information);
        return;
    }
    wxString path;
    for (;;) {
        // The last path goes back in, so after a "no" the dialog opens again at the same folder
        // and name. An empty path means cancelled and ends the export.
        path = AskExportPath(path);
        if (path.empty()) return;
        // The default extension, as the save dialog has always added it. The
        // question about an existing file is asked here, for the name that
        // is written: the toolkit's dialog would ask about the name typed.
        if (wxFileName(path).GetExt().empty()) path += ".txt";
        if (!wxFileName::Exists(path)) break;
        const wxString question =
            wxString::Format(ToWxString(LoadResString(IDS_LOG_REPLACE)), wxFileName(path).GetFullName());
        if (QuboMessageBox(question, wxYES_NO | wxICON_WARNING, this) == wxYES) break;
    }
    // The wait cursor lasts until the method returns, so it covers the whole export.
    wxBusyCursor wait;
    m_logic.Export(std::filesystem::path(path.utf8_string()));
}

// A hook replaces the dialog and is not given the previous path. The first time round, previous is
// empty and the dialog opens without a folder or name.
wxString CLogDsp::AskExportPath(const wxString& previous) {
    if (const SaveFileHook& hook = SaveFileSlot()) return hook(this);
    const wxFileName name(previous);
    wxFileDialog dlg(this, wxEmptyString, name.GetPath(), name.GetFullName(), FileFilter(), wxFD_SAVE);
    return dlg.ShowModal() == wxID_OK ? dlg.GetPath() : wxString();
}

CLogDsp* OpenLogWindow(wxWindow* parent, wxWindow* viewWindow, CLogDsp*& current, ILogViewLink* view, int transport,
                       std::u16string_view address, int32_t port, std::u16string_view password) {
    // The previous window goes at once, with its read timer: a deferred
    // destroy would let a read that is due start in a window about to go.
    // The owners open a window only while no exchange runs, so none of its
    // waits is on the stack.
    delete current;
    // current refers to the owner's own pointer. Cleared here, it stays null if Create fails, and
    // takes the new window only once that has been shown.
    current = nullptr;
    auto* wnd = new CLogDsp(view, transport, address, port, password);
    if (!wnd->Create(parent, viewWindow)) {
        delete wnd;
        return nullptr;
    }
    wnd->Show();
    current = wnd;
    return wnd;
}
