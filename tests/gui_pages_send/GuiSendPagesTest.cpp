// The e-mail/FTP pages' window under a display: the group's controls follow
// the model, a failed check focuses its edit, the authentication list
// switches the visible set, and a screenshot for a person to look at.
// Only USB pages are built: nothing touches the network.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "pages/MailFtpPageWnd.h"
#include "pages/PageWndFactory.h"
#include "core/pages/SetSendRecData.h"
#include "core/pages/SettingsPages.h"
#include "platform/StringTable.h"
#include "tests/pages/TestPages.h"
#include "ui/BasePgpSchedule.h"
#include "ui/DlgPgpPicker.h"
#include "ui/WxText.h"
#include "tests/support/GuiTestSupport.h"

using namespace std::chrono_literals;

namespace {

using qubotest::Pump;

class GuiSendPagesTest : public ::testing::Test {
protected:
    pagetest::FakeSite site;
    CQuboDocData doc;
    std::unique_ptr<CSettingsPageSet> usb;
    wxFrame* frame = nullptr;
    CMailFtpPageWnd* wnd = nullptr;

    void Open(int code) {
        DeviceParams& p = doc.m_usbEdit;
        p.m_nVariant = 5;
        p.m_cModel = kModelA2;
        p.NSRV.SMTPSV = u"smtp.example.com";
        p.NSRV.SMTPPT = 587;
        p.NSRV.AUTHEN = 1;
        p.NSRV.AUTHID = u"logger";
        p.NSRV.AUTHPW = u"pw";
        p.NSRV.FTPPT = 21;
        p.NSRV.PASV = 1;
        p.ENCD.FTP = 2;
        p.WARP.ENABLE = 1;
        p.WARP.CHEN = 3;
        p.WARP.HI1 = 1300;
        p.WARP.LO1 = 1000;
        p.WARP.TO1 = u"ops@example.com";
        p.WARP.TM1 = p.WARP.TM2 = 60;
        p.SUCP.ENABLE = 1;
        p.SUCP.TO1 = u"ops@example.com";
        p.SUCP.EVT1 = u"110930";
        p.SUCP.EVT2 = u"100800";
        doc.m_usbRecv = p;
        usb = std::make_unique<CSettingsPageSet>(kTransportUsb, &site, &doc);
        LinkMailFtpPages(*usb);
        frame = new wxFrame(nullptr, wxID_ANY, "send pages", wxDefaultPosition, wxSize(1100, 640));
        wnd = dynamic_cast<CMailFtpPageWnd*>(CreateSettingsPageWnd(frame, usb->Page(code)));
        ASSERT_NE(wnd, nullptr);
        usb->Page(code).OnInitDialog();
        usb->Page(code).OnSetActive();
        usb->ReloadFromDoc();
        frame->Show();
        frame->Layout();
        Pump();
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        Pump();
    }
    wxTextCtrl* Edit(int id) { return static_cast<wxTextCtrl*>(wnd->Control(id)); }
};

TEST_F(GuiSendPagesTest, GroupControlsShowTheDeviceValuesAndAFailedCheckFocusesItsEdit) {
    Open(PAGE_ALARM);
    EXPECT_EQ(Edit(IDC_SMTP_SERVER)->GetValue(), "smtp.example.com");
    EXPECT_EQ(Edit(IDC_SMTP_PORT)->GetValue(), "587");
    EXPECT_TRUE(wnd->Control(IDC_SMTP_AUTH_ID)->IsShown());
    EXPECT_FALSE(wnd->Control(IDC_POP_SERVER)->IsShown());
    EXPECT_TRUE(wnd->Control(IDC_FTP_ENCODE)->IsShown());
    EXPECT_EQ(static_cast<wxChoice*>(wnd->Control(IDC_FTP_ENCODE))->GetStringSelection(), "EUC-JP");
    // The password edit holds the value but never shows it.
    EXPECT_TRUE(Edit(IDC_SMTP_AUTH_PASS)->HasFlag(wxTE_PASSWORD));

    // The limit of Ch.1 shows in the grid in degrees.
    wxPGProperty* hi = wnd->PropertyOf(CSetAlarm::kCh1Hi);
    ASSERT_NE(hi, nullptr);
    EXPECT_EQ(hi->GetValueAsString(), "30.0");

    // The edits cap what is typed, so an out-of-range port is what fails here.
    Edit(IDC_FTP_PORT)->ChangeValue("70000");
    std::u16string text;
    EXPECT_EQ(usb->Page(PAGE_ALARM).CheckAndStore(text), PAGE_FTP_INVALID);
    EXPECT_EQ(text, LoadResString(3240));
    Pump();
    EXPECT_EQ(static_cast<CMailFtpPage&>(usb->Page(PAGE_ALARM)).Controls().focus, IDC_FTP_PORT);
    EXPECT_EQ(doc.m_usbEdit.NSRV.FTPPT, 21);

    // "なし" hides both sets and empties their edits.
    auto* auth = static_cast<wxChoice*>(wnd->Control(IDC_SMTP_AUTH));
    auth->SetSelection(0);
    static_cast<CMailFtpPage&>(usb->Page(PAGE_ALARM)).OnCbnSelchangeSmtpAuth();
    EXPECT_FALSE(wnd->Control(IDC_SMTP_AUTH_ID)->IsShown());
    EXPECT_TRUE(Edit(IDC_SMTP_AUTH_ID)->GetValue().empty());
}

// Typing into a server or port edit stops at its limit, also past a longer
// text that the page put in; that text stays whole and can be shortened. The
// limit counts characters, so a Japanese name leaves room for as many more.
TEST_F(GuiSendPagesTest, TypingStopsAtTheEditLimitWhileThePagesLongerTextStaysWhole) {
    Open(PAGE_ALARM);
    auto& page = static_cast<CMailFtpPage&>(usb->Page(PAGE_ALARM));
    const std::string most(60, 's'), longer = "mail." + std::string(61, 'x') + ".jp";
    auto kana = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "あ";
        return text;
    };
    struct Case {
        int control;
        std::u16string MailFtpControls::*field;
        std::string before;  // what the page puts in
        std::string typed;
        bool paste;
        std::string after;
    };
    const Case cases[] = {
        {IDC_SMTP_SERVER, &MailFtpControls::smtpServer, most, "abcdefg", false, most + "abcd"},
        {IDC_SENDER_NAME, &MailFtpControls::senderName, most, "abcdefg", true, most + "abcd"},
        {IDC_SENDER_NAME, &MailFtpControls::senderName, kana(30), "abc", false, kana(30) + "abc"},
        {IDC_SENDER_NAME, &MailFtpControls::senderName, kana(62), "abc", false, kana(62) + "ab"},
        {IDC_FTP_SERVER, &MailFtpControls::ftpServer, longer, "y", false, longer},
        {IDC_SMTP_PORT, &MailFtpControls::smtpPort, "", "1234567", false, "12345"},
        {IDC_FTP_PORT, &MailFtpControls::ftpPort, "123456", "7", false, "123456"},
    };
    frame->Raise();
    Pump(300ms);
    wxUIActionSimulator sim;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + " + " + c.typed);
        page.Controls().*c.field = ToU16String(wxString::FromUTF8(c.before));
        wnd->ShowControls(page);
        wxTextCtrl* edit = Edit(c.control);
        EXPECT_EQ(edit->GetValue().utf8_string(), c.before);
        const wxRect r = edit->GetScreenRect();
        sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
        Pump(60ms);
        sim.MouseClick();
        Pump();
        ASSERT_TRUE(qubotest::PumpUntil([&] { return wxWindow::FindFocus() == edit; }, 5s));
        sim.Char(WXK_END);
        if (c.paste) {
            ASSERT_TRUE(wxTheClipboard->Open());
            wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(c.typed)));
            wxTheClipboard->Close();
            sim.Char('v', wxMOD_CONTROL);
        } else {
            sim.Text(c.typed.c_str());
        }
        qubotest::PumpUntil([&] { return edit->GetValue().utf8_string() == c.after; }, 5s);
        EXPECT_EQ(edit->GetValue().utf8_string(), c.after);
        // Shortening is typing too; once it is seen, every key before it was taken.
        sim.Char(WXK_BACK);
        const std::string shortened = c.after.substr(0, c.after.size() - 1);
        qubotest::PumpUntil([&] { return edit->GetValue().utf8_string() == shortened; }, 5s);
        EXPECT_EQ(edit->GetValue().utf8_string(), shortened);
    }
}

TEST_F(GuiSendPagesTest, GridRebuiltUnderAnOpenPickerEndsItAsCancelled) {
    Open(PAGE_SENDRECDATA);
    const int id = CSetSendRecData::kSendTime1 + 1;
    wxPGProperty* item = wnd->PropertyOf(id);
    ASSERT_NE(dynamic_cast<CBasePgpDLTime*>(item), nullptr);
    EXPECT_EQ(item->GetValueAsString(), wxString::FromUTF8("毎日 08:00"));
    wnd->Grid()->SelectProperty(item, true);
    Pump();
    auto* button = wxDynamicCast(wnd->Grid()->GetEditorControlSecondary(), wxButton);
    ASSERT_NE(button, nullptr);

    // From the picker's own loop: the device swapped, the pages reloaded
    // (which rebuilds the grid); then the user would press OK.
    int stage = 0;
    bool sawPicker = false, endedByItself = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CDlgPgpPicker* picker = CDlgPgpPicker::GetActive();
        if (stage == 0 && picker) {
            sawPicker = true;
            auto& dlg = static_cast<CDlgPgpDLTime&>(*picker);
            dlg.GetCheck()->SetValue(true);
            dlg.GetHourList()->SetSelection(20);
            doc.m_usbEdit.SUCP.EVT2 = u"171500";
            doc.m_usbRecv = doc.m_usbEdit;
            usb->ReloadFromDoc();
            stage = 1;
        } else if (stage == 1) {
            endedByItself = picker == nullptr;
            if (picker) {
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                picker->GetEventHandler()->ProcessEvent(ok);
            }
            stage = 2;
            timer.Stop();
        }
    });
    timer.Start(150);
    wxUIActionSimulator sim;
    sim.MouseMove(button->GetScreenPosition() + wxPoint(button->GetSize().x / 2, button->GetSize().y / 2));
    Pump();
    sim.MouseClick();
    qubotest::PumpUntil([&] { return stage >= 2; }, 10s);
    timer.Stop();
    Pump();

    EXPECT_TRUE(sawPicker);
    EXPECT_TRUE(endedByItself);
    EXPECT_EQ(CDlgPgpPicker::GetActive(), nullptr);
    // The rebuilt grid shows the new device's time; the picker's choice was not taken.
    wxPGProperty* now = wnd->PropertyOf(id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetValueAsString(), wxString::FromUTF8("土曜日 15:00"));
    const CSettingsPageModel& rec = usb->Page(PAGE_SENDRECDATA);
    EXPECT_EQ(std::get<std::u16string>(*rec.Current(id)), u"171500");
    EXPECT_EQ(rec.FindItem(id)->m_nChangeMark, 0);
}

TEST_F(GuiSendPagesTest, ScreenshotOfTheAlarmPage) {
    Open(PAGE_ALARM);
    EXPECT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), "alarm_page.png"));
}

}  // namespace
