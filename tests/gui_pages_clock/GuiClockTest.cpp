// The clock page and the settings overview in real windows, driven through
// wx calls: the radios and pickers, the clock button against a simulated USB
// device, the zone chosen in the grid, and the overview's groups and rows.

#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/comm/CommJob.h"
#include "pages/SetCurTimeWnd.h"
#include "pages/SetDspListWnd.h"
#include "core/store/AddressList.h"
#include "core/store/SettingsExport.h"
#include "core/util/DateFormats.h"
#include "core/util/ErrorMessages.h"
#include "tests/comm/CommTestRig.h"
#include "tests/pages_clock/ClockTestSite.h"
#include "ui/WxText.h"

#include "tests/support/GuiTestSupport.h"

using namespace std::chrono_literals;

namespace {

using clocktest::ClockSite;
using commtest::SimDevice;
using commtest::TempFolder;

const std::u16string kBerlin = u"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna";
const std::u16string kTokyo = u"(UTC+09:00) Osaka, Sapporo, Tokyo";

using qubotest::Pump;

std::string U8(const wxString& s) { return s.ToStdString(wxConvUTF8); }

void Click(wxWindow* w, wxEventType type) {
    wxCommandEvent e(type, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}

class GuiClock : public ::testing::Test {
protected:
    TempFolder ports{"QUBO_USB_PORTS_DIR"};
    TempFolder home{"HOME"};
    CQuboDocData doc;
    ClockSite site;
    commtest::FakeHost host;
    CQuboViewComm view{host, doc};
    std::unique_ptr<SimDevice> dev;
    CSetCurTime clock;
    CSetDspList overview;
    wxFrame* frame = nullptr;

    void SetUp() override {
        setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
        std::filesystem::create_directories(GetSettingsTextPath().parent_path());
        SetAddressListFile(home.Path() / "AddrList.dat");
        g_pDocData = &doc;
        g_bCommIdle = 1;
        site.comm = &view;
        frame = new wxFrame(nullptr, wxID_ANY, "clock", wxDefaultPosition, wxSize(900, 700));
        for (CSettingsPageModel* p : {static_cast<CSettingsPageModel*>(&clock), static_cast<CSettingsPageModel*>(&overview)}) {
            p->m_nTransport = kTransportUsb;
            p->Attach(&site, &doc);
        }
    }
    void TearDown() override {
        frame->Destroy();
        Pump(50ms);
        dev.reset();
        g_pDocData = nullptr;
        SetAddressListFile({});
    }
    // A read of the simulated device, then the pages load as after the view's read.
    void ReadDevice() {
        dev = std::make_unique<SimDevice>(devsim::Model::A1, false, ports.Path());
        ASSERT_TRUE(dev->Start());
        ASSERT_EQ(view.CheckUsbConnection(0), 1);
        view.UsbRcvAll();
        dev->ClearLog();
        LoadPages();
    }
    void LoadPages() {
        for (CSettingsPageModel* p : {static_cast<CSettingsPageModel*>(&clock), static_cast<CSettingsPageModel*>(&overview)}) {
            p->LoadFromDoc();
            p->m_nLoaded = 1;
            if (p->m_nShown) p->BuildGrid();
        }
    }
    template <class W>
    W* Show(W* wnd) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(wnd, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        wnd->Model().OnInitDialog();
        wnd->Model().OnSetActive();
        frame->Layout();
        Pump();
        return wnd;
    }
    int Position(const std::u16string& display) {
        const auto& zones = clock.Zones().Zones();
        for (std::size_t i = 0; i < zones.size(); ++i)
            if (zones[i].Display == display) return static_cast<int>(i);
        return -2;
    }
};

TEST_F(GuiClock, GivenTimeRadioEnablesThePickersAndTheButtonSendsThePickedTime) {
    auto* wnd = Show(new CSetCurTimeWnd(frame, clock));
    ReadDevice();
    Pump();
    EXPECT_TRUE(wnd->PcTimeRadio()->GetValue());
    EXPECT_FALSE(wnd->DatePicker()->IsEnabled());
    EXPECT_FALSE(wnd->TimePicker()->IsEnabled());

    wnd->GivenTimeRadio()->SetValue(true);
    Click(wnd->GivenTimeRadio(), wxEVT_RADIOBUTTON);
    EXPECT_TRUE(wnd->DatePicker()->IsEnabled());
    EXPECT_TRUE(wnd->TimePicker()->IsEnabled());

    const wxDateTime picked(5, wxDateTime::Apr, 2023, 6, 7, 8);
    wnd->DatePicker()->SetValue(picked);
    wnd->TimePicker()->SetValue(picked);
    Click(wnd->SendTimeButton(), wxEVT_BUTTON);
    ASSERT_EQ(dev->Commands(), (std::vector<std::string>{"WDTIM", "RDTIM"}));
    EXPECT_NE(dev->Lines().at(0).find("DTIME=20230405060708"), std::string::npos) << dev->Lines().at(0);
    // The clock shows what the device holds now, in the page's date format.
    EXPECT_EQ(U8(wnd->ClockLabel()->GetLabel()).substr(0, 10), "2023-04-05");
    EXPECT_TRUE(wnd->GivenTimeRadio()->IsEnabled());
}

TEST_F(GuiClock, RefusedClockSetKeepsShowingTheDevicesClock) {
    auto* wnd = Show(new CSetCurTimeWnd(frame, clock));
    ReadDevice();
    Pump();
    dev->Dev().AddFault({"WDTIM", devsim::FaultKind::Status, "2-7", 0, 0, 1});
    wnd->GivenTimeRadio()->SetValue(true);
    Click(wnd->GivenTimeRadio(), wxEVT_RADIOBUTTON);
    const wxDateTime picked(5, wxDateTime::Apr, 2023, 6, 7, 8);
    wnd->DatePicker()->SetValue(picked);
    wnd->TimePicker()->SetValue(picked);
    Click(wnd->SendTimeButton(), wxEVT_BUTTON);
    ASSERT_EQ(dev->Commands(), std::vector<std::string>{"WDTIM"});
    EXPECT_FALSE(host.messages.empty());  // the device's refusal
    // The next tick shows the clock the device still has.
    Pump(1200ms);
    const std::string device = dev->Dev().ClockText();
    ASSERT_NE(device.substr(0, 8), "20230405");
    EXPECT_EQ(U8(wnd->ClockLabel()->GetLabel()).substr(0, 10),
              device.substr(0, 4) + "-" + device.substr(4, 2) + "-" + device.substr(6, 2));
}

// The clock set, then its read-back refused: the page goes on from the clock
// as set, not from the one read last advanced by the time since, and tells
// why the read failed as a failed clock read does.
TEST_F(GuiClock, ARefusedReadBackOfAClockSetShowsTheClockAsSetWithTheReadsError) {
    auto* wnd = Show(new CSetCurTimeWnd(frame, clock));
    ReadDevice();
    // Some time passes after the clock was read.
    Pump(3s);
    dev->Dev().AddFault({"RDTIM", devsim::FaultKind::Status, "2-9", 0, 0, 1});
    ASSERT_TRUE(wnd->PcTimeRadio()->GetValue());
    Click(wnd->SendTimeButton(), wxEVT_BUTTON);
    ASSERT_EQ(dev->Commands(), (std::vector<std::string>{"WDTIM", "RDTIM"}));
    std::u16string readError;
    ASSERT_TRUE(GetErrorMessage(-2009, readError));
    EXPECT_EQ(host.messages.size(), 1u);
    if (!host.messages.empty()) {
        EXPECT_EQ(U8(ToWxString(host.messages[0].text)), U8(ToWxString(readError)));
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);
    }
    EXPECT_TRUE(site.infos.empty()) << U8(ToWxString(site.infos.front()));
    // The device runs on the PC's time now; so does the clock shown.
    Pump(1200ms);
    const std::time_t now = std::time(nullptr);
    const std::string shown = U8(wnd->ClockLabel()->GetLabel());
    std::vector<std::string> near;
    for (std::time_t t = now - 1; t <= now + 1; ++t) near.push_back(U8(ToWxString(FormatLocalTime(t, clock.DateFormat()))));
    EXPECT_NE(std::find(near.begin(), near.end(), shown), near.end()) << shown << " at " << near[1];
}

TEST_F(GuiClock, ZoneChosenInTheGridGivesItsOffsetAndHidesTheSwitchOfAZoneWithoutDates) {
    doc.m_usbEdit.DTIM.ZONE = kBerlin;
    doc.m_usbEdit.DTIM.DST = u"10300-0102001000-010300+60";
    doc.m_usbEdit.DTIM.DTIME = u"20240301101112";
    doc.m_usbEdit.m_tRecv = static_cast<int64_t>(std::time(nullptr));
    doc.m_usbRecv = doc.m_usbEdit;
    auto* wnd = Show(new CSetCurTimeWnd(frame, clock));
    LoadPages();
    Pump();
    wxPGProperty* zone = wnd->PropertyOf(CSetCurTime::ITEM_ZONE);
    wxPGProperty* dst = wnd->PropertyOf(CSetCurTime::ITEM_DST);
    ASSERT_TRUE(zone && dst);
    EXPECT_EQ(U8(zone->GetValueAsString()), U8(ToWxString(kBerlin)));
    EXPECT_TRUE(dst->IsVisible());

    wnd->Grid()->ChangePropertyValue(zone, static_cast<long>(Position(kTokyo)));
    Pump();
    EXPECT_EQ(clock.ZoneName(), kTokyo);
    EXPECT_EQ(U8(ToWxString(clock.DiffText())), "+0900");
    EXPECT_FALSE(dst->IsVisible());

    // The clock text follows the edited date format.
    wnd->Grid()->ChangePropertyValue(wnd->PropertyOf(CSetCurTime::ITEM_FORM), 5L);
    wnd->RefreshClock();
    EXPECT_EQ(U8(wnd->ClockLabel()->GetLabel()).substr(0, 11), "01-Mar-2024");

    frame->SetSize(760, 620);
    Pump(400ms);
    EXPECT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_clock_page.png"));
}

// An SNTP entry refused as too long, then a new date format: the item shows
// the device's server again, unmarked, and the page's send goes to the device
// instead of stopping at an entry no longer shown.
TEST_F(GuiClock, DateFormatChangeDropsAnInvalidSntpEntryAndTheSendGoesOn) {
    auto* wnd = Show(new CSetCurTimeWnd(frame, clock));
    ReadDevice();
    Pump();
    wnd->Grid()->ChangePropertyValue(wnd->PropertyOf(CSetCurTime::ITEM_SYNC), 1L);
    Pump();
    wxPGProperty* sntp = wnd->PropertyOf(CSetCurTime::ITEM_SNTP);
    ASSERT_TRUE(sntp && sntp->IsVisible());
    const std::string server = U8(sntp->GetValueAsString());
    ASSERT_FALSE(server.empty());
    wnd->Grid()->ChangePropertyValue(sntp, wxString(std::string(65, 'n')));
    Pump();
    ASSERT_EQ(site.posted, std::vector<uint32_t>{IDS_SNTP_TOO_LONG});
    ASSERT_EQ(CBasePGCtrl::AsItem(sntp)->m_nChangeMark, -1);

    wnd->Grid()->ChangePropertyValue(wnd->PropertyOf(CSetCurTime::ITEM_FORM), 3L);
    Pump();
    sntp = wnd->PropertyOf(CSetCurTime::ITEM_SNTP);
    EXPECT_EQ(U8(sntp->GetValueAsString()), server);
    EXPECT_EQ(CBasePGCtrl::AsItem(sntp)->m_nChangeMark, 0);

    Click(wnd->SendSettingsButton(), wxEVT_BUTTON);
    EXPECT_TRUE(site.boxes.empty()) << (site.boxes.empty() ? "" : clocktest::U8(site.boxes[0]));
    const auto cmds = dev->Commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.front(), "WDTIM");
    EXPECT_NE(dev->Lines().at(0).find(" FORM=*M-*d-*Y"), std::string::npos) << dev->Lines().at(0);  // "Mar-01-2012"
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "WNSRV"), 0);  // the server as the device holds it
    // The follow-up reads the clock three times, then says it is done.
    EXPECT_TRUE(qubotest::PumpUntil([&] { return !site.infos.empty(); }, 8s));
    EXPECT_EQ(*dev->Dev().Get("NSRV.SNTP1"), server);
}

TEST_F(GuiClock, OverviewShowsElevenGroupsWithTheRowsThatApply) {
    auto& p = doc.m_usbEdit;
    p.m_cModel = kModelA2;
    p.UINF.NAME = u"倉庫A";
    p.UINF.SER = 2748;
    p.NETP.DHCP = 1;
    p.NETP.PW = u"SECRETpw";
    p.WARP.ENABLE = 1;
    p.WARP.CHEN = 0xF;
    p.WARP.HI1 = 1255;
    p.WARP.LO2 = 1555;
    p.DTIM.ZONE = kTokyo;
    p.EBSTS.MAC = u"001122aabbcc";
    doc.m_usbRecv = p;
    auto* wnd = Show(new CSetDspListWnd(frame, overview));
    EXPECT_EQ(wnd->Grid()->GetRoot()->GetChildCount(), 0u);  // nothing before a read
    LoadPages();
    Pump();

    EXPECT_EQ(wnd->Grid()->GetRoot()->GetChildCount(), 11u);
    ASSERT_TRUE(wnd->RowOf(1450));
    EXPECT_EQ(U8(wnd->RowOf(1450)->GetValueAsString()), "倉庫A");
    EXPECT_FALSE(wnd->RowOf(1511)->IsVisible());  // DHCP on: no address
    EXPECT_FALSE(wnd->RowOf(1520)->IsVisible());  // no wireless LAN
    EXPECT_EQ(U8(wnd->RowOf(1559)->GetLabel()), "Ch.1 上限値(℃)");
    EXPECT_EQ(U8(wnd->RowOf(1564)->GetLabel()), "Ch.2 下限値(%)");
    EXPECT_EQ(U8(wnd->RowOf(1564)->GetValueAsString()), "55");
    EXPECT_EQ(U8(wnd->RowOf(1467)->GetValueAsString()), "00000ABC");
    EXPECT_EQ(U8(wnd->RowOf(1466)->GetValueAsString()), "00-11-22-AA-BB-CC");
    EXPECT_TRUE(wnd->RowOf(1450)->HasFlag(wxPG_PROP_READONLY));
    for (wxPropertyGridIterator it = wnd->Grid()->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
        EXPECT_EQ(U8((*it)->GetValueAsString()).find("SECRET"), std::string::npos);
    EXPECT_EQ(wnd->SendButton(), nullptr);

    frame->SetSize(760, 900);
    wnd->Grid()->ExpandAll();
    frame->Raise();
    frame->Refresh();
    frame->Update();
    Pump(800ms);
    EXPECT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_overview_page.png"));
}

}  // namespace

// Times are checked in one fixed zone.
void qubotest::GuiTestMainOptions(GuiTestOptions& options) { options.timeZone = "Asia/Tokyo"; }
