#pragma once
// The application object: the start-up sequence before the main window is
// shown, and what goes at exit.

#include <wx/app.h>

#include <filesystem>
#include <memory>
#include <optional>

class wxSingleInstanceChecker;
class CMainFrame;
class CQubo_ZodozozUvoDoc;
class CQubo_ZodozozUvoView;
namespace instance {
class Server;
}

class CQubo_ZodozozUvoApp : public wxApp {
public:
    CQubo_ZodozozUvoApp();
    ~CQubo_ZodozozUvoApp() override;

    bool OnInit() override;
    int OnExit() override;
    // The usage asked for goes to stdout and the program ends with 0.
    bool OnCmdLineHelp(wxCmdLineParser& parser) override;

    // The start-up sequence after the command line: true to run the event
    // loop. The exit code to use when it returns false is GetExitCode().
    bool InitInstance();
    // Everything InitInstance set up, in reverse (the frame is gone by then).
    void ExitInstance();

    int GetExitCode() const { return m_nExitCode; }
    CMainFrame* GetMainFrame() const { return m_pFrame; }
    CQubo_ZodozozUvoView* GetView() const { return m_pView; }

private:
    bool CheckSingleInstance();
    void OpenProfile();

    int m_nExitCode = 0;
    std::optional<std::filesystem::path> m_instanceFolder;
    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    std::unique_ptr<instance::Server> m_server;
    std::unique_ptr<CQubo_ZodozozUvoDoc> m_pDoc;
    CMainFrame* m_pFrame = nullptr;
    CQubo_ZodozozUvoView* m_pView = nullptr;
};


// The exit code of the run; main returns it when the start-up ended the run.
extern int g_nAppExitCode;
