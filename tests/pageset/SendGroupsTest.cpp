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
        // Limits of a channel whose alarm is off are stored as 0.
        {"Ch.2 limits with its alarm off", {{"WARP.HI2", "1800"}, {"WARP.LO2", "1200"}}, -1, 0, none, {"WWARP"},
         " HI2=0 LO2=0 "},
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
