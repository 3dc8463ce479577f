/*
 * Carries the pages' requests to the view logic, the page tree or a message box. A warning either
 * waits in the window's event queue (PostShowMessage by way of PostShowText) or comes up within
 * the call (ShowMessageBox). Requests to the tree do nothing until SetTree has supplied one. Both
 * help methods end in OpenHelpFile, which hands a file to the desktop.
 */
#include "pages/ViewPageSite.h"

#include <wx/utils.h>

#include <filesystem>
#include <string>

#include "pages/SheetSettings.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "core/trace/Trace.h"
#include "ui/MessageBox.h"
#include "ui/WxText.h"

// Returns a reference into the view logic, so a caller's assignment changes the view's own code.
// Any value other than kTransportUsb selects the LAN code.
int32_t& CViewPageSite::PageCode(int transport) {
    return transport == kTransportUsb ? m_view.m_nUsbPageCode : m_view.m_nLanPageCode;
}

void CViewPageSite::PostShowMessage(uint32_t id) { PostShowText(LoadResString(id)); }

void CViewPageSite::PostShowText(std::u16string text) {
    // Shown after the grid has finished its edit, over the main window: the
    // window active by then may be a search box that goes while it is up.
    auto show = [text = std::move(text), owner = m_pWindow] {
        if (!text.empty()) QuboMessageBox(text, wxOK | wxICON_WARNING, owner);
    };
    // CallAfter returns at once and runs the lambda from the event loop, which is why the lambda
    // owns its text. Without a window there is no queue, and the box opens inside this call.
    if (m_pWindow)
        m_pWindow->CallAfter(show);
    else
        show();
}

void CViewPageSite::ShowMessageBox(std::u16string_view text) {
    if (!text.empty()) QuboMessageBox(text, wxOK | wxICON_WARNING, m_pWindow);
}

void CViewPageSite::EnablePages(bool enable, bool bothSides) {
    if (m_pTree) m_pTree->EnablePages(enable, bothSides);
}

void CViewPageSite::SendSettings() { m_view.OnSendSettings(); }

void CViewPageSite::ShowHelpTopic(uint32_t contextId) { OpenHelpFile(IDS_HELP_FILE, contextId); }

void CViewPageSite::ShowOperationGuide() { OpenHelpFile(IDS_OPERATION_GUIDE_FILE, 0); }

int CViewPageSite::ViewState() { return m_view.m_nViewState; }

void CViewPageSite::SetTransport(int transport) { m_view.m_nTransport = transport; }

void CViewPageSite::SaveTab(int tab) { CSheetSettings::WriteSavedTab(tab); }

void CViewPageSite::ShowProgress(std::u16string_view text) { m_view.Host().ShowProgress(text); }

void CViewPageSite::HideProgress() { m_view.Host().HideProgress(); }

// Unlike the warning boxes, this one does not filter out an empty text.
void CViewPageSite::ShowInfoBox(std::u16string_view text) {
    QuboMessageBox(text, wxOK | wxICON_INFORMATION, m_pWindow);
}

void CViewPageSite::ReloadDspList(int transport, int parts) {
    if (m_pTree) m_pTree->Pages(transport).ReloadDspList(parts);
}

void OpenHelpFile(uint32_t fileNameId, uint32_t contextId) {
    const std::u16string name = LoadResString(fileNameId);
    const std::string ctx = std::to_string(contextId);
    // Traced ahead of the checks, so a request that opens nothing still leaves a line.
    SendTraceLine(u"[Help] " + name + u" " + std::u16string(ctx.begin(), ctx.end()));
    // Without its own folder the program opens nothing from wherever it was started.
    const std::filesystem::path folder = qubo::platform::ProgramFolder();
    if (name.empty() || folder.empty()) return;
    const std::filesystem::path file = folder / ToWxString(name).ToStdString(wxConvUTF8);
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as missing.
    if (!std::filesystem::exists(file, ec)) return;
    const std::string path = file.string();
    // The argument array bypasses the shell, so a path with spaces stays one argument. wxExecute
    // needs the closing nullptr to find the end.
    const char* const args[] = {"xdg-open", path.c_str(), nullptr};
    wxExecute(args, wxEXEC_ASYNC);
}
