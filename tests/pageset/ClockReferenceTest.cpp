// The recorded-data sending page's clock after the device clock was read:
// the send-interval picker counts its next sends from the device clock as
// the last clock read found it.

#include "core/grid/ScheduleItem.h"
#include "core/pages/SetCurTime.h"
#include "tests/pageset/PageSetRig.h"
#include "core/util/DateFormats.h"

namespace pagesettest {
namespace {

using devsim::Model;

class ClockReferenceTest : public PageSetTest, public ::testing::WithParamInterface<bool> {
protected:
    bool lanSide() const { return GetParam(); }
    CSetSendRecData& Rec() { return static_cast<CSetSendRecData&>(Set(lanSide()).Page(PAGE_SENDRECDATA)); }
    CSetCurTime& Clock() { return static_cast<CSetCurTime&>(Set(lanSide()).Page(PAGE_CLOCK)); }

    // The device time the interval picker reckons with, to the minute.
    std::string PickerDeviceMinute() {
        const int64_t t = DeviceTimeNow(std::time(nullptr), Rec().DeviceClock(), Rec().ClockReceived());
        return U8(FormatTimeCompact(t)).substr(0, 12);
    }
    // What the picker shows as the next send of "every 2 hours at :30".
    std::string PickerNextSend() {
        const int64_t t = DeviceTimeNow(std::time(nullptr), Rec().DeviceClock(), Rec().ClockReceived());
        return U8(NextSendHourText(FindNextSendTime(t, 2, 30)));
    }
};

TEST_P(ClockReferenceTest, SettingTheDeviceClockMovesTheIntervalPickersClock) {
    auto dev = Plug(Model::A2, lanSide());
    ASSERT_TRUE(dev->Dev().SetClockText("20240105095730"));
    ASSERT_TRUE(Read(*dev, lanSide()));
    Show(Set(lanSide()), PAGE_SENDRECDATA);
    Show(Set(lanSide()), PAGE_CLOCK);
    ASSERT_EQ(PickerDeviceMinute(), "202401050957");
    ASSERT_EQ(PickerNextSend(), "10時");
    dev->ClearLog();

    // The clock page sets the device clock to a chosen time and reads it back.
    ClockChoice choice;
    choice.pcTime = false;
    choice.year = 2031, choice.month = 3, choice.day = 4;
    choice.hour = 5, choice.minute = 6, choice.second = 7;
    ASSERT_EQ(Clock().OnBnClickedSendTime(choice), 1);
    ASSERT_EQ(dev->Commands(), (std::vector<std::string>{"WDTIM", "RDTIM"}));

    EXPECT_EQ(PickerDeviceMinute(), "203103040506");
    EXPECT_EQ(PickerNextSend(), "6時");
    // The clock page shows the same clock.
    EXPECT_EQ(U8(FormatTimeCompact(Clock().DeviceClock())).substr(0, 12), "203103040506");
}

TEST_P(ClockReferenceTest, AClockReadWhileThePageIsNotOpenLeavesItAsLoaded) {
    auto dev = Plug(Model::A1, lanSide());
    ASSERT_TRUE(dev->Dev().SetClockText("20240105095730"));
    ASSERT_TRUE(Read(*dev, lanSide()));
    Show(Set(lanSide()), PAGE_CLOCK);
    ASSERT_TRUE(dev->Dev().SetClockText("20310304050607"));
    const int ok = view.ReadClock(lanSide() ? DeviceTarget::Lan(u"127.0.0.1", dev->Port(), u"qubo")
                                            : view.Target(kTransportUsb));
    ASSERT_EQ(ok, 1);
    // Not shown: the page keeps the clock of the read until it is opened.
    EXPECT_EQ(PickerDeviceMinute(), "202401050957");
}

INSTANTIATE_TEST_SUITE_P(Transports, ClockReferenceTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Lan" : "Usb"); });

}  // namespace
}  // namespace pagesettest
