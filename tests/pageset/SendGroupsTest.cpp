// A send after a plain read writes the groups the user changed and no other,
// although every page of the basic sheet was opened (and so stores its values
// into the working copy when the send runs its leave check). A value that a
// page shows in its own form (an empty address as 0.0.0.0) goes back as read
// when untouched; the limits of a channel whose alarm is off are stored as 0.

#include <sstream>

#include "tests/pageset/PageSetRig.h"

namespace pagesettest {
namespace {

using devsim::Model;
using Settings = std::vector<std::pair<std::string, std::string>>;

struct Case {
    const char* name;
    Settings device;  // on top of settings the pages show as the device holds them
    int page;  // -1: nothing is changed
    int item;
    PageValue value;
    std::vector<std::string> written;  // W commands the device receives
    std::string carried;  // part of the written frames
};

class SendGroupsTest : public PageSetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SendGroupsTest, OnlyTheGroupsThatDifferFromTheReadAreWritten) {
    const bool lanSide = GetParam();
    const PageValue none = int32_t{0};
    const Case cases[] = {
        {"nothing changed", {}, -1, 0, none, {}, ""},
        {"alarm switched off", {}, PAGE_ALARM, CSetAlarm::kMode, int32_t{-1}, {"WWARP"}, " ENABLE=0 "},
        {"Web Viewer interval", {}, PAGE_BROWSER, CSetBrowser::kInterval, int32_t{30}, {"WWEBP"}, " INT=30"},
        {"HTTP port", {}, PAGE_NETWORK, CSetNetwork::kHttpPort, std::u16string(u"8080"), {"WNSRV"}, " HTTPPT=8080"},
        // The network page shows an empty address as 0.0.0.0, but one left
        // untouched goes back as the device gave it: the group is not written.
        {"no secondary DNS", {{"NETP.DNS2", ""}}, -1, 0, none, {}, ""},
        {"no secondary DNS, gateway changed", {{"NETP.DNS2", ""}}, PAGE_NETWORK, CSetNetwork::kGw,
         std::u16string(u"192.168.1.254"), {"WNETP"}, " GW=192.168.1.254 DNS1=192.168.1.1 DNS2= DHCP=0 PW=qubo"},
        // Limits of a channel whose alarm is off are stored as 0 once the
        // user changes the alarm settings; untouched, they stay as they are.
        {"Ch.2 limits with its alarm off", {{"WARP.HI2", "1800"}, {"WARP.LO2", "1200"}}, -1, 0, none, {}, ""},
        {"Ch.2 limits with its alarm off, Ch.1 upper limit changed", {{"WARP.HI2", "1800"}, {"WARP.LO2", "1200"}},
         PAGE_ALARM, CSetAlarm::kCh1Hi, std::u16string(u"31"), {"WWARP"}, " CHEN=3 HI1=1310 LO1=1000 TM1=60 HI2=0 LO2=0 "},
        // Values the pages show in a form of their own go back as the device
        // gave them while the user leaves them alone.
        {"WEP key of no WEP length", {{"WLAN.SEC", "1"}, {"WLAN.WEP", "abcdefghijklm"}}, -1, 0, none, {}, ""},
        {"WEP key left under WPA", {{"WLAN.SEC", "3"}, {"WLAN.PSK", "passphrase1"}, {"WLAN.WEP", "3132333435"}}, -1,
         0, none, {}, ""},
        {"PSK left under WEP", {{"WLAN.SEC", "1"}, {"WLAN.WEP", "3132333435"}, {"WLAN.PSK", "passphrase1"}}, -1, 0,
         none, {}, ""},
        {"WEP key in capitals", {{"WLAN.SEC", "2"}, {"WLAN.WEP", "4142434445464748494A4B4C4D"}}, -1, 0, none, {}, ""},
        {"WEP key left under WPA, SSID changed", {{"WLAN.SEC", "3"}, {"WLAN.PSK", "passphrase1"}, {"WLAN.WEP", "3132333435"}},
         PAGE_NETWORK, CSetNetwork::kSsid, std::u16string(u"lab"), {"WWLAN"}, " SSID=lab SEC=3 WEP=3132333435 PSK=passphrase1"},
        {"Web Viewer interval of no choice", {{"WEBP.INT", "45"}}, -1, 0, none, {}, ""},
        {"Web Viewer description of its own", {{"WEBP.TITLE", "Lab"}, {"WEBP.DESC", "Room 2"}}, -1, 0, none, {}, ""},
        {"current-value file names not offered", {{"CURP.FNAME", "custom.xml"}, {"CURP.ATTACH", "*B_*S_*Y*m*d-*H*i*s.xml"}},
         -1, 0, none, {}, ""},
        {"current-value file name not offered, subject changed", {{"CURP.FNAME", "custom.xml"}}, PAGE_CURRENT,
         CSetCurrent::kMailSubject, std::u16string(u"now"), {"WCURP"}, " FNAME=custom.xml "},
        {"recorded-data file name not offered, subject changed", {{"SUCP.FNAME", "*B_*Y*m*d.trz"}}, PAGE_SENDRECDATA,
         CSetSendRecData::kMailSubject, std::u16string(u"data"), {"WSUCP"}, " FNAME=*B_*Y*m*d.trz"},
        {"sending by interval", {{"SUCP.ENABLE", "1"}, {"SUCP.ROUTE", "1"}, {"SUCP.EVT1", "10#230"}}, -1, 0, none, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings = {{"NETP.DNS2", "192.168.1.2"}, {"WARP.ENABLE", "1"}, {"WARP.ROUTE", "2"},
                             {"WARP.CHEN", "3"},           {"WARP.HI2", "0"},    {"WARP.LO2", "0"},
                             {"WARP.TO1", "ops@example.com"}};
        settings.insert(settings.end(), c.device.begin(), c.device.end());
        auto dev = Plug(Model::B2, lanSide, settings);
        dev->Dev().SetStatusOverride("STATE", {"1"});  // no restart after the send
        ASSERT_TRUE(Read(*dev, lanSide));
        CSettingsPageSet& pages = Set(lanSide);
        for (int code : {PAGE_DEVICE, PAGE_NETWORK, PAGE_BROWSER, PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA})
            Show(pages, code);
        const int shown = c.page < 0 ? PAGE_DEVICE : c.page;
        Show(pages, shown);
        if (c.page >= 0) {
            ASSERT_EQ(pages.Page(c.page).OnPropertyChanged(c.item, c.value), 1);
        }
        site.SetTransport(Transport(lanSide));
        host.messages.clear();
        dev->ClearLog();
        pages.Page(shown).OnBnClickedSendSettings();

        std::vector<std::string> written;
        std::string frames;
        for (const std::string& line : dev->Lines()) {
            std::istringstream in(line);
            std::string serial, via, cmd;
            in >> serial >> via >> cmd;
            if (cmd.size() != 5 || cmd[0] != 'W') continue;
            written.push_back(cmd);
            frames += line + "\n";
        }
        EXPECT_EQ(written, c.written) << frames;
        EXPECT_NE(frames.find(c.carried), std::string::npos) << frames;
        EXPECT_EQ(host.messages, c.written.empty() ? std::vector<std::string>{} : std::vector<std::string>{Res(3008)});
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, SendGroupsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Lan" : "Usb"; });

}  // namespace
}  // namespace pagesettest
