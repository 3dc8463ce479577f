#pragma once
// The launcher's application: loads the optional texts beside it and runs
// the dialog; the program ends when the dialog closes.

#include <wx/app.h>

#include <filesystem>

class CNvLauncherApp : public wxApp {
public:
    ~CNvLauncherApp() override;
    bool OnInit() override;
    int OnRun() override;

    // The text file named after the launcher replaces built-in texts; data only.
    void LoadResourceDll();

private:
    std::filesystem::path m_strResourcePath;
    bool m_bResourceLoaded = false;
};
