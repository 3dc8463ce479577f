// The settings-page framework with real pages and windows: items named by
// their id in the grid, the mark a page leaves after storing an edit, the
// e-mail/FTP group's baselines at a commit, and the group kept equal by a
// page set of its own accord. And what the installed programs make of a
// wxWidgets assertion, and what the GUI suites make of a toolkit critical.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/pages/MailFtpPage.h"
#include "core/pages/PageCaptions.h"
#include "pages/SettingsPageWnd.h"
#include "core/pages/SettingsPages.h"
#include "platform/StringTable.h"
#include "ui/WxAssert.h"
#include "ui/WxText.h"

#include "tests/support/GuiTestSupport.h"

namespace {

// A page site that records what the pages ask of it.
class RecordingSite : public IPageSite {
public:
    int32_t codes[2] = {0, 0};
    std::vector<uint32_t> posted;
    int32_t& PageCode(int transport) override { return codes[transport == 1 ? 1 : 0]; }
    void PostShowMessage(uint32_t id) override { posted.push_back(id); }
    void ShowMessageBox(std::u16string_view) override {}
    void EnablePages(bool, bool) override {}
    void SendSettings() override {}
    void ShowHelpTopic(uint32_t) override {}
    void ShowOperationGuide() override {}
    int ViewState() override { return kViewVisible; }
    void SetTransport(int) override {}
    void SaveTab(int) override {}
};

// Two user ids under one caption, as the overview page has them, and an
// item whose mark the page decides itself after the edit was stored.
class TwinCaptionPage : public CSettingsPageModel {
public:
    enum { kFirst = 1, kSecond = 2, kDerived = 3 };
    TwinCaptionPage() : CSettingsPageModel(GridPage(PAGE_DEVICE, IDS_CAPTION_GENERAL, 0, UNSENT_DEVICE, PageLeaveRule::Grid)) {}

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams&) override {
        SetCurrent(kFirst, edit.UINF.NAME);
        SetCurrent(kSecond, edit.UINF.DESC);
        SetCurrent(kDerived, int32_t{0});
    }
    void DefineItems() override {
        AddItem(kFirst, PageItemKind::Text, 1450, 0);
        AddItem(kSecond, PageItemKind::Text, 1450, 0);
        AddItem(kDerived, PageItemKind::Int, 1451, 0);
    }
    // The derived item counts as unchanged whatever was entered.
    void OnValueStored(int id) override {
        if (id == kDerived) Item(id)->m_nChangeMark = 0;
    }
};

class FrameworkTest : public ::testing::Test {
protected:
    RecordingSite site;
    CQuboDocData doc;
    wxFrame* frame = nullptr;

    void SetUp() override {
        // A grid that refuses a property asserts: the shared main fails the test.
        doc.m_usbEdit.UINF.NAME = u"Alpha";
        doc.m_usbEdit.UINF.DESC = u"Beta";
        doc.m_usbRecv = doc.m_usbEdit;
        frame = new wxFrame(nullptr, wxID_ANY, "framework");
    }
    void TearDown() override {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
};

TEST_F(FrameworkTest, ItemsWithOneCaptionGetTwoPropertiesNamedByTheirIds) {
    TwinCaptionPage page;
    page.m_nTransport = kTransportUsb;
    page.Attach(&site, &doc);
    auto* wnd = new CSettingsPageWnd(frame, page);
    page.LoadFromDoc();
    page.m_nLoaded = 1;
    ASSERT_EQ(page.BuildGrid(), 1);

    wxPGProperty* first = wnd->PropertyOf(TwinCaptionPage::kFirst);
    wxPGProperty* second = wnd->PropertyOf(TwinCaptionPage::kSecond);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(wnd->Grid()->GetPropertyByName(CSettingsPageWnd::ItemName(TwinCaptionPage::kFirst)), first);
    EXPECT_EQ(wnd->Grid()->GetPropertyByName(CSettingsPageWnd::ItemName(TwinCaptionPage::kSecond)), second);
    // The caption is only the label.
    EXPECT_EQ(first->GetLabel(), ToWxString(LoadResString(1450)));
    EXPECT_EQ(second->GetLabel(), ToWxString(LoadResString(1450)));
    EXPECT_EQ(first->GetValueAsString(), "Alpha");
    EXPECT_EQ(second->GetValueAsString(), "Beta");

    // A rebuild names them again without a clash.
    ASSERT_EQ(page.BuildGrid(), 1);
    EXPECT_EQ(wnd->Grid()->GetPropertyByName(CSettingsPageWnd::ItemName(TwinCaptionPage::kSecond)),
              wnd->PropertyOf(TwinCaptionPage::kSecond));
    // The window goes before the page it shows.
    wnd->Destroy();
}

TEST_F(FrameworkTest, AnEditReturnsTheMarkThePageLeftAfterStoringIt) {
    TwinCaptionPage page;
    page.m_nTransport = kTransportUsb;
    page.Attach(&site, &doc);
    page.LoadFromDoc();
    page.m_nLoaded = 1;
    page.BuildGrid();
    EXPECT_EQ(page.OnPropertyChanged(TwinCaptionPage::kDerived, int32_t{7}), 0);
    EXPECT_EQ(page.FindItem(TwinCaptionPage::kDerived)->m_nChangeMark, 0);
    EXPECT_EQ(page.OnPropertyChanged(TwinCaptionPage::kFirst, std::u16string(u"Gamma")), 1);
}

TEST_F(FrameworkTest, ACommitOfTheSetTakesTheGroupBaselinesFromTheReceivedCopy) {
    CSettingsPageSet usb(kTransportUsb, &site, &doc);
    for (int code : {PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA}) usb.Page(code).m_nShown = 1;
    usb.ReloadFromDoc();
    auto& current = dynamic_cast<CMailFtpPage&>(usb.Page(PAGE_CURRENT));
    EXPECT_EQ(current.MailFtpBaseline().Email_SmtpSrv, u"");

    // A send went through: the received copy holds the new server.
    doc.m_usbRecv.NSRV.SMTPSV = u"smtp.example";
    static_cast<ICommPages&>(usb).CommitBaseline();
    EXPECT_EQ(current.MailFtpBaseline().Email_SmtpSrv, u"smtp.example");
    EXPECT_EQ(dynamic_cast<CMailFtpPage&>(usb.Page(PAGE_ALARM)).MailFtpBaseline().Email_SmtpSrv, u"smtp.example");
}

TEST_F(FrameworkTest, APageSetKeepsTheGroupEqualOnItsThreePages) {
    CSettingsPageSet usb(kTransportUsb, &site, &doc);
    usb.ReloadFromDoc();
    auto& current = dynamic_cast<CMailFtpPage&>(usb.Page(PAGE_CURRENT));
    current.Controls().smtpServer = u"mail.example";
    current.CheckMailFtpControls();
    ASSERT_EQ(current.MailFtp().Email_SmtpSrv, u"mail.example");
    static_cast<ICommPages&>(usb).CopyMailFtpToSiblings(PAGE_CURRENT);
    EXPECT_EQ(dynamic_cast<CMailFtpPage&>(usb.Page(PAGE_ALARM)).MailFtp().Email_SmtpSrv, u"mail.example");
    EXPECT_EQ(dynamic_cast<CMailFtpPage&>(usb.Page(PAGE_SENDRECDATA)).MailFtp().Email_SmtpSrv, u"mail.example");
}

// The programs' handler: one line on stderr and the same to the trace, and
// the program goes on (wx's dialog would wait for a click).
TEST(ProgramAssertions, GoToStderrAsOneLineAndToTheTraceNeverToADialog) {
    char path[] = "/tmp/qubo-assert-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    std::fflush(stderr);
    const int savedStderr = ::dup(2);
    ASSERT_GE(savedStderr, 0);
    ::dup2(file, 2);

    std::vector<std::string> traced;
    const wxAssertHandler_t shared = wxSetAssertHandler(nullptr);
    ReportWxAssertions([&](const wxString& line) { traced.push_back(line.utf8_string()); });
    volatile int answer = 2;
    wxASSERT_MSG(answer == 3, "two\nlines");
    const int line = __LINE__ - 1;
    wxSetAssertHandler(shared);

    std::fflush(stderr);
    ::dup2(savedStderr, 2);
    ::close(savedStderr);
    ::close(file);
    std::ifstream in(path);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(path);

    const std::string expected =
        "wxWidgets assertion: " + std::string(__FILE__) + ":" + std::to_string(line) + ", TestBody, answer == 3, two lines";
    EXPECT_EQ(written, expected + "\n");
    EXPECT_EQ(traced, std::vector<std::string>{expected});
}

// In every GUI suite a critical of the toolkit fails the running test as a
// wxWidgets assertion does, and the failure names it: a checked argument and
// a message of the structured kind alike.
TEST(ToolkitCriticals, FailTheRunningTestAndNameTheMessage) {
    EXPECT_NONFATAL_FAILURE(gtk_widget_show(nullptr),
                            "Gtk-CRITICAL: gtk_widget_show: assertion 'GTK_IS_WIDGET (widget)' failed");
    EXPECT_NONFATAL_FAILURE(g_log_structured("Gtk", G_LOG_LEVEL_CRITICAL, "MESSAGE", "%s", "made up for the test"),
                            "Gtk-CRITICAL: made up for the test");
}

// A button shown lower than its frame and padding take: GTK warns of a
// negative content height as it allocates it.
void ShowSqueezedButton() {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "squeezed", wxPoint(0, 0), wxSize(200, 100));
    auto* panel = new wxPanel(frame);
    new wxButton(panel, wxID_ANY, "OK", wxPoint(10, 10), wxSize(80, 2));
    frame->Show();
    qubotest::Pump(std::chrono::milliseconds(300));
    frame->Destroy();
    qubotest::Pump(std::chrono::milliseconds(50));
}

// So does GTK's warning of a widget given less height than it needs; a
// warning of another kind does not.
TEST(ToolkitCriticals, AWidgetSqueezedBelowItsHeightFailsTheRunningTest) {
    EXPECT_NONFATAL_FAILURE(ShowSqueezedButton(), "Negative content height");
    g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "%s", "another warning, made up for the test");
}

}  // namespace
