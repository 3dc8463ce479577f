// Edits on the clock page that its own send button has not sent survive a
// send from the basic-settings sheet: that send does not carry them, so they
// stay marked, the quit check still warns, and later edits are marked against
// what the device holds.

#include <algorithm>

#include "tests/pageset/PageSetRig.h"

namespace pagesettest {
namespace {

using devsim::Model;

class ClockMarkTest : public PageSetTest, public ::testing::WithParamInterface<bool> {
protected:
    bool lanSide() const { return GetParam(); }
    CSetCurTime& Clock() { return static_cast<CSetCurTime&>(Set(lanSide()).Page(PAGE_CLOCK)); }
    int Mark(int id) {
        const CPageItem* item = Clock().FindItem(id);
        return item ? item->m_nChangeMark : -99;
    }
    // The device and clock pages shown, a device read that answers a send
    // without a restart; null when the read failed.
    std::unique_ptr<SimDevice> ReadWithTheClockPageShown(CSettingsPageSet& pages) {
        Show(pages, PAGE_DEVICE);
        Show(pages, PAGE_CLOCK);
        auto dev = Plug(Model::A2, lanSide(), {{"UINF.NAME", "Cellar"}});
        dev->Dev().SetStatusOverride("STATE", {"1"});  // no restart after the send
        if (!Read(*dev, lanSide())) dev = nullptr;
        return dev;
    }
};

TEST_P(ClockMarkTest, BasicSendKeepsUnsentClockEditsMarked) {
    CSettingsPageSet& pages = Set(lanSide());
    auto dev = ReadWithTheClockPageShown(pages);
    ASSERT_TRUE(dev);
    ASSERT_NE(Clock().FindItem(CSetCurTime::ITEM_FORM), nullptr);
    const int32_t asRead = Clock().DateFormat();
    const int32_t edited = (asRead + 1) % 6, other = (asRead + 2) % 6;
    const std::string deviceForm = dev->Dev().Get("DTIM.FORM").value_or("?");

    // A clock-page edit left unsent, then a device-page edit sent from the basic sheet.
    ASSERT_EQ(Clock().OnPropertyChanged(CSetCurTime::ITEM_FORM, int32_t{edited}), 1);
    pages.Page(PAGE_DEVICE).OnPropertyChanged(CSetGeneral::kName, std::u16string(u"Attic"));
    site.SetTransport(Transport(lanSide()));
    site.PageCode(Transport(lanSide())) = PAGE_DEVICE;
    dev->ClearLog();
    view.OnSendSettings();

    ASSERT_EQ(host.messages, std::vector<std::string>{Res(3008)});
    EXPECT_EQ(dev->Dev().Get("UINF.NAME").value_or("?"), "Attic");
    const auto cmds = dev->Commands();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "WDTIM"), 0);
    EXPECT_EQ(dev->Dev().Get("DTIM.FORM").value_or("?"), deviceForm);

    // Still the user's value, still marked, still unsent.
    const CPageItem* form = Clock().FindItem(CSetCurTime::ITEM_FORM);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->m_value, PageValue{edited});
    EXPECT_EQ(Mark(CSetCurTime::ITEM_FORM), 1);
    EXPECT_EQ(view.HasUnsentSettings(Transport(lanSide())), UNSENT_CLOCK);
    EXPECT_TRUE(QuitWarns());

    // Another value and back to the unsent one: still not what the device holds.
    Clock().OnPropertyChanged(CSetCurTime::ITEM_FORM, int32_t{other});
    EXPECT_EQ(Clock().OnPropertyChanged(CSetCurTime::ITEM_FORM, int32_t{edited}), 1);
    EXPECT_EQ(view.HasUnsentSettings(Transport(lanSide())), UNSENT_CLOCK);
    EXPECT_TRUE(QuitWarns());
    // Back to the device's own value: nothing is left to send.
    EXPECT_EQ(Clock().OnPropertyChanged(CSetCurTime::ITEM_FORM, int32_t{asRead}), 0);
    EXPECT_EQ(view.HasUnsentSettings(Transport(lanSide())), 0);
}

// An invalid entry on the clock page is neither sent nor lost by a send from
// the basic sheet: it stays as typed, marked invalid, and the quit check warns.
TEST_P(ClockMarkTest, BasicSendKeepsAnInvalidClockEntryAsTyped) {
    CSettingsPageSet& pages = Set(lanSide());
    auto dev = ReadWithTheClockPageShown(pages);
    ASSERT_TRUE(dev);
    Clock().OnPropertyChanged(CSetCurTime::ITEM_SYNC, int32_t{1});
    const std::u16string tooLong(65, u'x');
    ASSERT_EQ(Clock().OnPropertyChanged(CSetCurTime::ITEM_SNTP, tooLong), -1);
    pages.Page(PAGE_DEVICE).OnPropertyChanged(CSetGeneral::kName, std::u16string(u"Attic"));
    site.SetTransport(Transport(lanSide()));
    site.PageCode(Transport(lanSide())) = PAGE_DEVICE;
    view.OnSendSettings();

    EXPECT_EQ(dev->Dev().Get("UINF.NAME").value_or("?"), "Attic");
    const CPageItem* sntp = Clock().FindItem(CSetCurTime::ITEM_SNTP);
    ASSERT_NE(sntp, nullptr);
    EXPECT_EQ(sntp->m_value, PageValue{tooLong});
    EXPECT_EQ(Mark(CSetCurTime::ITEM_SNTP), -1);
    EXPECT_NE(view.HasUnsentSettings(Transport(lanSide())) & UNSENT_CLOCK, 0);
    EXPECT_TRUE(QuitWarns());
}

INSTANTIATE_TEST_SUITE_P(Transports, ClockMarkTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Lan" : "Usb"); });

}  // namespace
}  // namespace pagesettest
