// A send of the alarm page with a channel switched on and one of its limits
// left unset: what the device receives, and that nothing counts as unsent after.

#include "tests/pageset/PageSetRig.h"

namespace pagesettest {
namespace {

using devsim::Model;

class AlarmSendTest : public PageSetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AlarmSendTest, AnUntickedHintLimitIsSentUnsetAndLeavesNothingUnsent) {
    const bool lanSide = GetParam();
    auto dev = Plug(Model::A2, lanSide, {{"WARP.ENABLE", "0"}, {"WARP.CHEN", "0"}, {"WARP.HI1", "0"}, {"WARP.LO1", "0"}});
    dev->Dev().SetStatusOverride("STATE", {"1"});  // no restart after the send
    ASSERT_TRUE(Read(*dev, lanSide));
    CSettingsPageSet& pages = Set(lanSide);
    for (int code : {PAGE_DEVICE, PAGE_NETWORK, PAGE_BROWSER, PAGE_CURRENT, PAGE_SENDRECDATA, PAGE_ALARM})
        Show(pages, code);
    auto& alarm = static_cast<CSetAlarm&>(pages.Page(PAGE_ALARM));

    // Alarm on, Ch.1 on: both limits show the hint, marked invalid.
    alarm.OnPropertyChanged(CSetAlarm::kMode, int32_t{2});
    alarm.OnPropertyChanged(CSetAlarm::kCh1On, int32_t{1});
    ASSERT_EQ(alarm.FindItem(CSetAlarm::kCh1Hi)->m_nChangeMark, -1);
    ASSERT_EQ(alarm.FindItem(CSetAlarm::kCh1Lo)->m_nChangeMark, -1);
    // Upper limit 30, the lower limit's box cleared.
    alarm.OnPropertyChanged(CSetAlarm::kCh1Hi, std::u16string(u"30"));
    alarm.SetItemCheck(CSetAlarm::kCh1Lo, 0);

    site.SetTransport(Transport(lanSide));
    dev->ClearLog();
    alarm.OnBnClickedSendSettings();

    std::string warp;
    for (const std::string& line : dev->Lines())
        if (line.find(" WWARP ") != std::string::npos) warp = line;
    EXPECT_NE(warp.find(" CHEN=2 HI1=1300 LO1=0 "), std::string::npos) << warp;
    EXPECT_EQ(dev->Dev().Get("WARP.ENABLE"), "1");
    EXPECT_EQ(host.messages, std::vector<std::string>{Res(3008)});
    // Everything the page holds was sent: no mark is left, so no later road asks 3094.
    for (const CPageItem& item : alarm.Items()) EXPECT_EQ(item.m_nChangeMark, 0) << item.m_nId;
    EXPECT_EQ(pages.GetUnsentMask(PAGE_ALARM), 0);
    EXPECT_EQ(view.HasUnsentSettings(Transport(lanSide)), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, AlarmSendTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Lan" : "Usb"; });

}  // namespace
}  // namespace pagesettest
