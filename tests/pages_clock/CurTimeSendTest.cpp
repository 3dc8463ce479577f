// The clock page against simulated devices: the clock button's WDTIM, the
// time settings' WDTIM and WNSRV with the restart, the three follow-up reads
// of the clock, and the overview's clock group after the send.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/comm/CommJob.h"
#include "core/pages/SetDspList.h"
#include "platform/StringTable.h"
#include "core/store/AddressList.h"
#include "core/store/SettingsExport.h"
#include "tests/comm/CommTestRig.h"
#include "tests/pages_clock/ClockTestSite.h"
#include "core/util/DateFormats.h"

namespace clocktest {
namespace {

using commtest::SimDevice;
using commtest::TempFolder;

const std::u16string kBerlin = u"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna";

// "KEY=value" of a request line, unescaped only as far as the tests need.
std::string Param(const std::string& line, const std::string& key) {
    // The blank before and the "=" after the key keep it from matching part of a longer name. The
    // 2 added to the start below skips these two characters.
    const auto pos = line.find(" " + key + "=");
    if (pos == std::string::npos) return {};
    const auto start = pos + key.size() + 2;
    // For the last value on a line find() returns npos. The count is then far too large, and
    // substr() cuts it at the end of the line. An absent key and an empty value both give an empty
    // string.
    return line.substr(start, line.find(' ', start) - start);
}

// Each test runs once per transport, with the parameter true for the LAN. A simulated device is
// read in full first, then the page and the overview work on the document filled by that read, and
// the tests compare what reached the device with what the page and the windows show.
class CurTimeSendTest : public ::testing::TestWithParam<bool> {
protected:
    TempFolder ports{"QUBO_USB_PORTS_DIR"};
    TempFolder home{"HOME"};
    CQuboDocData doc;
    ClockSite site;
    ClockView clockView;
    commtest::FakeHost host;
    // Built from host and doc, which therefore have to be declared above it.
    CQuboViewComm view{host, doc};
    std::unique_ptr<SimDevice> dev;
    CSetCurTime page;
    CSetDspList overview;
    int transport = kTransportUsb;

    bool Lan() const { return GetParam(); }

    void SetUp() override {
        // Fixes the local time zone, so the result does not depend on the machine. tzset() makes
        // the C library take up the new value.
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
        // The settings text and the address list go into the temporary home, not into the user's
        // own folders. The folder must exist before a send writes its file.
        std::filesystem::create_directories(GetSettingsTextPath().parent_path());
        SetAddressListFile(home.Path() / "AddrList.dat");
        g_pDocData = &doc;
        g_bCommIdle = 1;
        site.comm = &view;
        transport = Lan() ? kTransportLan : kTransportUsb;

        dev = std::make_unique<SimDevice>(devsim::Model::A1, Lan(), ports.Path());
        ASSERT_TRUE(dev->Start());
        if (Lan()) {
            ASSERT_EQ(view.LanRcvAll(u"127.0.0.1", dev->Port(), u"qubo"), 1);
        } else {
            ASSERT_EQ(view.CheckUsbConnection(0), 1);
            view.UsbRcvAll();
        }
        ASSERT_TRUE(host.messages.empty());
        // Drops the commands of the first read, so that Commands() and Lines() show only what a
        // test causes.
        dev->ClearLog();

        for (CSettingsPageModel* p : {static_cast<CSettingsPageModel*>(&page), static_cast<CSettingsPageModel*>(&overview)}) {
            p->m_nTransport = transport;
            p->Attach(&site, &doc);
            p->LoadFromDoc();
            p->m_nLoaded = 1;
            p->OnSetActive();
        }
        page.SetClockView(&clockView);
        page.OnInitDialog();
        overview.BuildGrid();
        // The overview is rebuilt only for reloads of the transport under test, since it was
        // loaded for that one.
        site.onReload = [this](int t, int parts) {
            if (t == transport) overview.ReloadDspList(parts);
        };
    }
    void TearDown() override {
        dev.reset();
        // The global points to a member of this fixture and must not outlive it.
        g_pDocData = nullptr;
        SetAddressListFile({});
    }
    std::vector<std::string> Lines(const std::string& cmd) {
        std::vector<std::string> out;
        for (const auto& l : dev->Lines())
            if (l.find(" " + cmd) != std::string::npos) out.push_back(l);
        return out;
    }
    bool Sent(const std::string& cmd) { return !Lines(cmd).empty(); }
    int Position(const std::u16string& display) {
        const auto& zones = page.Zones().Zones();
        for (std::size_t i = 0; i < zones.size(); ++i)
            if (zones[i].Display == display) return static_cast<int>(i);
        // A negative result marks a zone that is not in the list, so a test can check the position
        // before it uses it.
        return -2;
    }
};

TEST_P(CurTimeSendTest, ClockButtonSendsThePcTimeOfTheClick) {
    const std::string before = U8(FormatTimeCompact(std::time(nullptr)));
    EXPECT_EQ(page.OnBnClickedSendTime({}), 1);
    const std::string after = U8(FormatTimeCompact(std::time(nullptr)));
    EXPECT_EQ(dev->Commands(), (std::vector<std::string>{"WDTIM", "RDTIM"}));
    const std::string dtime = Param(Lines("WDTIM").at(0), "DTIME");
    EXPECT_EQ(dtime.size(), 14u);
    // Both sides are 14 digits from year to second, so comparing them as text is the same as
    // comparing them in time. The two readings around the click allow for a second that passes
    // during the send.
    EXPECT_LE(before, dtime);
    EXPECT_GE(after, dtime);
    ASSERT_EQ(site.infos.size(), 1u);
    EXPECT_EQ(U8(site.infos[0]), "通信成功");
    EXPECT_EQ(g_bCommIdle.load(), 1);
    EXPECT_TRUE(clockView.radiosEnabled);
    // Only the clock went: no settings group, no restart.
    EXPECT_FALSE(Sent("EINIT"));
}

TEST_P(CurTimeSendTest, ClockButtonSendsThePickedDateAndTime) {
    ClockChoice c;
    c.pcTime = false;
    c.year = 2023, c.month = 4, c.day = 5, c.hour = 6, c.minute = 7, c.second = 8;
    EXPECT_EQ(page.OnBnClickedSendTime(c), 1);
    EXPECT_EQ(Param(Lines("WDTIM").at(0), "DTIME"), "20230405060708");
    // Only the eight digits of the date are compared, so seconds that pass after the set do not
    // matter.
    EXPECT_EQ(dev->Dev().ClockText().substr(0, 8), "20230405");
    // The page took the device clock read back.
    EXPECT_EQ(U8(FormatTimeCompact(page.DeviceClock())).substr(0, 8), "20230405");
}

TEST_P(CurTimeSendTest, RefusedClockSetLeavesTheDevicesClockAsRead) {
    const std::u16string before = (Lan() ? doc.m_lanEdit : doc.m_usbEdit).DTIM.DTIME;
    // The command reaches the device, which answers with the error status 2-7 and does not take
    // the time.
    dev->Dev().AddFault({"WDTIM", devsim::FaultKind::Status, "2-7", 0, 0, 1});
    ClockChoice c;
    c.pcTime = false;
    c.year = 2023, c.month = 4, c.day = 5, c.hour = 6, c.minute = 7, c.second = 8;
    EXPECT_EQ(page.OnBnClickedSendTime(c), 0);
    EXPECT_EQ(Param(Lines("WDTIM").at(0), "DTIME"), "20230405060708");
    EXPECT_FALSE(host.messages.empty());  // the device's refusal
    EXPECT_TRUE(site.infos.empty());
    // The clock the page shows, and the recording page's checks use, is still the device's.
    EXPECT_EQ((Lan() ? doc.m_lanEdit : doc.m_usbEdit).DTIM.DTIME, before);
    ASSERT_TRUE(page.UpdateClockText());
    EXPECT_EQ(U8(FormatTimeCompact(page.DeviceClock())).substr(0, 8), dev->Dev().ClockText().substr(0, 8));
    // Makes sure that the comparison above did not succeed just because the device had moved to
    // the picked date.
    EXPECT_NE(dev->Dev().ClockText().substr(0, 8), "20230405");
}

TEST_P(CurTimeSendTest, ChangedZoneGoesWithWdtimThenRestartThenThreeClockReads) {
    ASSERT_GE(Position(kBerlin), 0);
    page.OnPropertyChanged(CSetCurTime::ITEM_ZONE, int32_t{Position(kBerlin)});
    page.OnPropertyChanged(CSetCurTime::ITEM_DST, int32_t{1});
    page.OnBnClickedSendSettings();

    const auto cmds = dev->Commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.front(), "WDTIM");
    EXPECT_FALSE(Sent("WNSRV"));  // that group did not change
    EXPECT_TRUE(Sent("EINIT"));
    EXPECT_EQ(Param(Lines("WDTIM").at(0), "DIFF"), "+0100");
    EXPECT_EQ(Param(Lines("WDTIM").at(0), "DST"), "10300-0102001000-010300+60");
    // Param() gives an empty text for a missing key, so this also holds when the line carries no
    // DTIME at all.
    EXPECT_EQ(Param(Lines("WDTIM").at(0), "DTIME"), "");  // the clock is the clock button's
    EXPECT_EQ(*dev->Dev().Get("DTIM.ZONE"), U8(kBerlin));
    EXPECT_TRUE(host.messages.empty());

    // The page's own send leaves nothing unsent and refreshes the overview's clock group.
    EXPECT_TRUE(page.IsUnchanged());
    EXPECT_EQ(site.dspReloads, (std::vector<std::pair<int, int>>{{transport, 2}}));
    EXPECT_EQ(overview.RowText(1531), kBerlin);
    EXPECT_EQ(clockView.waitBoxes, 1);
    EXPECT_EQ(clockView.timerStarts, std::vector<int>{1000});
    EXPECT_EQ(g_bCommIdle.load(), 0);  // until the follow-up ends
    EXPECT_TRUE(page.IsBusy());
    EXPECT_TRUE(std::filesystem::exists(GetSettingsTextPath()));

    dev->ClearLog();
    for (int tick = 1; tick <= 3; ++tick) {
        ASSERT_TRUE(clockView.timerRunning) << tick;
        // The test plays the timer. Each tick reads the clock once, so the number of commands
        // equals the number of ticks.
        page.OnFollowUpTick();
        EXPECT_EQ(dev->Commands().size(), static_cast<size_t>(tick));
        // The success message must wait for the third read. With ticks 1 and 2 the list is still
        // empty.
        EXPECT_EQ(site.infos.empty(), tick < 3);
    }
    EXPECT_EQ(dev->Commands(), (std::vector<std::string>{"RDTIM", "RDTIM", "RDTIM"}));
    EXPECT_FALSE(clockView.timerRunning);
    EXPECT_EQ(clockView.waitBoxesDestroyed, 1);
    ASSERT_EQ(site.infos.size(), 1u);
    EXPECT_EQ(U8(site.infos[0]), "通信成功");
    // Only the end of the follow-up gives the communication free again, together with the stopped
    // timer and the closed wait box.
    EXPECT_EQ(g_bCommIdle.load(), 1);
    EXPECT_FALSE(page.IsBusy());
}

TEST_P(CurTimeSendTest, ChangedSntpServerSendsBothGroups) {
    page.OnPropertyChanged(CSetCurTime::ITEM_SYNC, int32_t{1});
    page.OnPropertyChanged(CSetCurTime::ITEM_SNTP, std::u16string(u"sntp.example"));
    page.OnBnClickedSendSettings();
    // Stops the test if nothing was sent, since at(0) below would throw on an empty list.
    ASSERT_TRUE(Sent("WNSRV"));
    EXPECT_EQ(Param(Lines("WNSRV").at(0), "SNTP1"), "sntp.example");
    EXPECT_TRUE(Sent("EINIT"));
    EXPECT_EQ(*dev->Dev().Get("NSRV.SNTP1"), "sntp.example");
}

TEST_P(CurTimeSendTest, NothingChangedSendsNothingAndSaysNothing) {
    page.OnBnClickedSendSettings();
    // Commands that begin with W write to the device. Others, such as RDTIM, would be allowed
    // here.
    for (const auto& c : dev->Commands()) EXPECT_NE(c[0], 'W') << c;
    EXPECT_FALSE(Sent("EINIT"));
    EXPECT_TRUE(site.infos.empty());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(clockView.timerStarts.empty());
    EXPECT_EQ(g_bCommIdle.load(), 1);
    EXPECT_FALSE(page.IsBusy());
}

TEST_P(CurTimeSendTest, RefusedWdtimSendsNoWnsrvAndKeepsTheMarks) {
    // The zone belongs to WDTIM and the server to WNSRV, so both groups have something to send.
    // WDTIM goes first, and its refusal has to stop the second group and the restart.
    page.OnPropertyChanged(CSetCurTime::ITEM_ZONE, int32_t{Position(kBerlin)});
    page.OnPropertyChanged(CSetCurTime::ITEM_SNTP, std::u16string(u"sntp.example"));
    devsim::Fault f;
    f.command = "WDTIM";
    f.status = "2-7";
    dev->Dev().AddFault(f);
    page.OnBnClickedSendSettings();
    EXPECT_TRUE(Sent("WDTIM"));
    EXPECT_FALSE(Sent("WNSRV"));
    EXPECT_FALSE(Sent("EINIT"));
    EXPECT_EQ(host.messages.size(), 1u);  // the error of the exchange
    // The page keeps its changes as unsent, so the user can press the button again. The overview
    // is not refreshed either.
    EXPECT_FALSE(page.IsUnchanged());
    EXPECT_TRUE(site.dspReloads.empty());
    // No follow-up was started that could release the communication later, so it has to be free at
    // once.
    EXPECT_EQ(g_bCommIdle.load(), 1);
}

TEST_P(CurTimeSendTest, WithoutATargetBothButtonsAskForAReadAfterStoringThePage) {
    if (Lan()) {
        view.ForgetLanTarget();
    } else {
        // Another USB device is connected than the one read.
        view.SetUsbSerial(doc.m_usbEdit.UINF.SER ^ 1u);
    }
    page.OnPropertyChanged(CSetCurTime::ITEM_ZONE, int32_t{Position(kBerlin)});
    page.OnBnClickedSendSettings();
    EXPECT_EQ(page.OnBnClickedSendTime({}), 0);
    EXPECT_TRUE(dev->Commands().empty());
    if (Lan()) {
        // One message for each of the two buttons.
        ASSERT_EQ(site.infos.size(), 2u);
        EXPECT_EQ(U8(site.infos[1]), "送信先の設定値を取得してください。");
        EXPECT_EQ(doc.m_lanEdit.DTIM.ZONE, kBerlin);  // stored by the button before it asked
    } else {
        ASSERT_EQ(site.boxes.size(), 2u);
        EXPECT_EQ(U8(site.boxes[0]), "設定値を受信した機器と異なる機器が接続されています。");
        // Over USB the serial number is compared before the page is stored, so the zone is still
        // the received one. Over the LAN the page has already been stored when the missing target
        // is noticed.
        EXPECT_EQ(doc.m_usbEdit.DTIM.ZONE, doc.m_usbRecv.DTIM.ZONE);
    }
    EXPECT_EQ(g_bCommIdle.load(), 1);
    EXPECT_TRUE(clockView.radiosEnabled);
}

// false runs the tests over USB and true over the LAN. The function only turns the parameter into
// a readable suffix for the test names.
INSTANTIATE_TEST_SUITE_P(Transports, CurTimeSendTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Lan" : "Usb"; });

// The LAN page makes the USB serial check as well: a USB device other than
// the one read over USB stops both buttons before anything reaches the LAN device.
class CurTimeLanOnlyTest : public CurTimeSendTest {};

TEST_P(CurTimeLanOnlyTest, LanClockChecksTheUsbDevice) {
    view.SetUsbSerial(0x12345678);
    doc.m_usbEdit.UINF.SER = 0x0badcafe;
    page.OnPropertyChanged(CSetCurTime::ITEM_ZONE, int32_t{Position(kBerlin)});
    EXPECT_EQ(page.OnBnClickedSendTime({}), 0);
    page.OnBnClickedSendSettings();
    EXPECT_TRUE(dev->Commands().empty());
    // Each button shows the box once.
    EXPECT_EQ(site.boxes, std::vector<std::u16string>(2, LoadResString(3084)));
    // The check comes before the page is stored, so the changed zone has not reached the LAN
    // working copy.
    EXPECT_EQ(doc.m_lanEdit.DTIM.ZONE, doc.m_lanRecv.DTIM.ZONE);
    EXPECT_EQ(g_bCommIdle.load(), 1);

    // The device read over USB is the one connected: the clock goes out.
    doc.m_usbEdit.UINF.SER = 0x12345678;
    EXPECT_EQ(page.OnBnClickedSendTime({}), 1);
    EXPECT_TRUE(Sent("WDTIM"));
    // Still the two boxes from before: the matching serial number lets the clock go out without a
    // question.
    EXPECT_EQ(site.boxes.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Lan, CurTimeLanOnlyTest, ::testing::Values(true));

}  // namespace
}  // namespace clocktest
