/*
 * Loads the text overrides in OnInit, before the dialog exists, then shows the dialog modally in
 * OnRun in place of the usual main loop. m_bResourceLoaded ties loading to clean-up: a second load
 * is skipped, and the destructor clears only what was loaded.
 */
#include "launcher/NvLauncherApp.h"

#include "launcher/LauncherItems.h"
#include "launcher/NvLauncherDlg.h"
#include "platform/StringTable.h"

CNvLauncherApp::~CNvLauncherApp() {
    if (m_bResourceLoaded) qubo::platform::ClearStringOverrides();
}

bool CNvLauncherApp::OnInit() {
    // No command line: the base class's parsing is not called.
    LoadResourceDll();
    return true;
}

int CNvLauncherApp::OnRun() {
    CNvLauncherDlg dlg(nullptr, GetLauncherFolder());
    SetTopWindow(&dlg);
    dlg.ShowModal();
    SetTopWindow(nullptr);
    return 0;
}

void CNvLauncherApp::LoadResourceDll() {
    if (m_bResourceLoaded) return;
    const std::filesystem::path self = GetLauncherFile();
    if (self.empty()) return;
    m_strResourcePath = GetLauncherDataFile(self);
    m_bResourceLoaded = qubo::platform::LoadStringOverrides(m_strResourcePath);
}
