#include "app/QuboApp.h"

#include <wx/cmdline.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/snglinst.h>

#include <chrono>
#include <clocale>
#include <cstdio>

#include "app/QuboDoc.h"
#include "app/QuboView.h"
#include "core/comm/CommWait.h"
#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/trace/Trace.h"
#include "ui/AppFont.h"
#include "ui/BookPages.h"
#include "ui/MainFrame.h"
#include "ui/MessageBox.h"
#include "ui/WxText.h"
#include "core/util/BesideProgram.h"
#include "core/util/Folders.h"
#include "core/view/InstanceChannel.h"

int g_nAppExitCode = -1;

namespace {

constexpr char kProgramName[] = "Qubo_ZodozozUvo";

// The wait of the exchanges: every pending event, as the windows must stay
// responsive (closing during a read shows the shut-down box).
void PumpWxEvents() {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
}

}  // namespace

CQubo_ZodozozUvoApp::CQubo_ZodozozUvoApp() { SetAppName(kProgramName); }

CQubo_ZodozozUvoApp::~CQubo_ZodozozUvoApp() = default;

bool CQubo_ZodozozUvoApp::OnInit() {
    // The framework's standard command line only.
    if (!wxApp::OnInit()) return false;
    return InitInstance();
}

bool CQubo_ZodozozUvoApp::OnCmdLineHelp(wxCmdLineParser& parser) {
    std::fputs(parser.GetUsageString().utf8_str(), stdout);
    std::fflush(stdout);
    g_nAppExitCode = 0;
    return false;
}

int CQubo_ZodozozUvoApp::OnExit() {
    ExitInstance();
    return wxApp::OnExit();
}

bool CQubo_ZodozozUvoApp::InitInstance() {
    namespace pf = qubo::platform;
    m_nExitCode = 0;
    // Texts beside the program replace the built-in ones; data only.
    pf::LoadStringOverrides(pf::ProgramFile("Qubo_ZodozozUvo.strings"));

    // Without a home the profile and the data folder would land beside the
    // program or in a folder every user can write: stop instead.
    if (!pf::HomeFolder()) {
        const std::u16string text = LoadResString(IDS_NO_HOME_FOLDER);
        std::fprintf(stderr, "%s\n", qubo::cp932::ToUtf8(text).c_str());
        // No window of the program exists yet to own it.
        QuboMessageBox(text, wxOK | wxICON_ERROR, nullptr);
        m_nExitCode = g_nAppExitCode = 1;
        return false;
    }

    if (!CheckSingleInstance()) {
        g_nAppExitCode = m_nExitCode;
        return false;
    }

    // The company folder, then the data folder in it; failures are left to later file operations.
    std::error_code ec;
    std::filesystem::create_directories(GetDataFolderPath(u""), ec);
    std::filesystem::create_directories(GetDataFolderPath(LoadResString(IDS_PRODUCT_FOLDER)), ec);

    ::StartUpdateTool();

    const wxLanguageInfo* lang = wxLocale::GetLanguageInfo(wxLocale::GetSystemLanguage());
    if (lang && lang->CanonicalName.StartsWith("ja")) {
        if (!std::setlocale(LC_ALL, "ja_JP.UTF-8")) std::setlocale(LC_ALL, "ja_JP.utf8");
    }

    // On for the whole run when the log monitor lies beside the program now.
    g_bTraceEnabled = IsExecutableFile(pf::ProgramFile("Tracewell")) ? 1 : 0;

    OpenProfile();
    SetUiPump(PumpWxEvents);

    m_pDoc = std::make_unique<CQubo_ZodozozUvoDoc>();

    g_fontApp = MakeAppFont();

    const wxString title = ToWxString(LoadResString(IDS_APP_TITLE));
    m_pFrame = new CMainFrame;
    if (!m_pFrame->Create(title)) {
        delete m_pFrame;
        m_pFrame = nullptr;
        m_nExitCode = g_nAppExitCode = 1;
        return false;
    }
    m_pView = new CQubo_ZodozozUvoView(*m_pDoc);
    if (!m_pView->Create(m_pFrame)) {
        m_pFrame->Destroy();
        m_pFrame = nullptr;
        m_nExitCode = g_nAppExitCode = 1;
        return false;
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pView, 1, wxEXPAND);
    m_pFrame->SetSizer(sizer);
    if (!m_pView->OnInitialUpdate()) {
        // Without its progress box the program could not show what it does.
        QuboMessageBox(LoadResString(IDS_PROGRESS_FAILED), wxOK | wxICON_ERROR, m_pFrame);
        m_pFrame->SetView(nullptr);
        m_pFrame->Destroy();
        m_pFrame = nullptr;
        m_pView = nullptr;
        m_nExitCode = g_nAppExitCode = 1;
        return false;
    }
    SetTopWindow(m_pFrame);
    m_pFrame->PlaceFromProfile();
    SizeBookPagesForShow(m_pFrame);
    m_pFrame->Show();
    m_pFrame->Update();
    m_pFrame->SetTitle(title);
    return true;
}

void CQubo_ZodozozUvoApp::ExitInstance() {
    m_server.reset();
    m_checker.reset();
    m_pFrame = nullptr;
    m_pView = nullptr;
    m_pDoc.reset();
    delete wxConfigBase::Set(nullptr);
    SetUiPump({});
    g_fontApp = wxFont();
}

bool CQubo_ZodozozUvoApp::CheckSingleInstance() {
    std::string err;
    m_instanceFolder = instance::PrepareFolder(qubo::platform::RuntimeFolder(), &err);
    // A folder that is not ours cannot be trusted with the rule: run without it.
    if (!m_instanceFolder) return true;
    m_checker = std::make_unique<wxSingleInstanceChecker>();
    if (!m_checker->Create(ToWxString(LoadResString(IDS_INSTANCE_NAME)), m_instanceFolder->string())) {
        m_checker.reset();
        return true;
    }
    if (m_checker->IsAnotherRunning()) {
        // The first one may still be starting; this one ends silently all the same.
        instance::AskToRaise(*m_instanceFolder, std::chrono::seconds(3));
        m_checker.reset();
        m_nExitCode = 0;
        return false;
    }
    m_server = std::make_unique<instance::Server>([this] {
        CallAfter([] {
            if (g_pMainFrame) g_pMainFrame->RestoreAndRaise();
        });
    });
    m_server->Start(*m_instanceFolder);
    return true;
}

void CQubo_ZodozozUvoApp::OpenProfile() {
    const wxString company = ToWxString(LoadResString(IDS_COMPANY));
    SetVendorName(company);
    // Start-up has stopped already when there is no home to hold it.
    const std::filesystem::path folder = qubo::platform::ConfigFolder().value_or(std::filesystem::path()) / company.utf8_string();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / (std::string(kProgramName) + ".conf");
    delete wxConfigBase::Set(new wxFileConfig(kProgramName, company, wxString::FromUTF8(file.string()), wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE));
}
