// What the pages of a transport show after a read of all settings: the
// send-test page takes the new device's settings and forgets the old results,
// and a read from the menu empties only the pages that hold the device's
// grid values.

#include "tests/pageset/PageSetRig.h"

namespace pagesettest {
namespace {

using devsim::Model;

// The value of the send-test list's row with that label; "<none>" without such a row.
std::string Row(const CSetTest& page, uint32_t labelId) {
    for (const TestListRow& r : page.m_rows)
        if (r.label == LoadResString(labelId)) return U8(r.value) + (r.valid ? "" : " (red)");
    return "<none>";
}

class ReadRefreshTest : public PageSetTest, public ::testing::WithParamInterface<bool> {
protected:
    bool lanSide() const { return GetParam(); }
    CSetTest& Test() { return static_cast<CSetTest&>(Set(lanSide()).Page(PAGE_TEST)); }
};

TEST_P(ReadRefreshTest, ReadingAnotherDeviceRefreshesTheSendTestPage) {
    const uint32_t kTo = 1545, kSmtpServer = 1590;
    auto a = Plug(Model::A1, lanSide(), {{"CURP.TO1", "ops@a.example"}, {"NSRV.SMTPSV", "smtp.a.example"},
                                         {"NSRV.FROM", "a@a.example"}});
    ASSERT_TRUE(Read(*a, lanSide()));
    Show(Set(lanSide()), PAGE_TEST);
    // A contact-output test leaves its result; then the current-value test is chosen.
    Test().OnBnClickedKind(TEST_CONTACT_ON);
    Test().OnBnClickedRunTest();
    ASSERT_EQ(U8(Test().m_strResult), "テスト完了");
    Test().OnBnClickedKind(TEST_CURRENT);
    ASSERT_EQ(Row(Test(), kTo), "ops@a.example");
    std::u16string text;
    ASSERT_EQ(Test().CheckTestRows(text), 1);

    // Another device without a recipient.
    if (!lanSide()) a->Stop();
    auto b = Plug(Model::A1, lanSide(), {{"CURP.TO1", ""}, {"NSRV.SMTPSV", "smtp.b.example"},
                                         {"NSRV.FROM", "b@b.example"}});
    ASSERT_TRUE(Read(*b, lanSide()));
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();

    // The list shows the new device's settings, and its check judges them.
    EXPECT_EQ(Test().GetSelectedTestKind(), TEST_CURRENT);
    EXPECT_EQ(Row(Test(), kTo), " (red)");
    EXPECT_EQ(Row(Test(), kSmtpServer), "smtp.b.example");
    EXPECT_EQ(Test().CheckTestRows(text), 0);
    // The old device's result is gone.
    Test().OnBnClickedKind(TEST_CONTACT_ON);
    EXPECT_EQ(U8(Test().m_strResult), "");
}

INSTANTIATE_TEST_SUITE_P(Transports, ReadRefreshTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Lan" : "Usb"); });

TEST_F(PageSetTest, MenuReadEmptiesTheShownGridPagesAndKeepsTheOverview) {
    // Every page but the Web Viewer page has been opened.
    for (int code = 0; code < CSettingsPageSet::kPageCount; ++code)
        if (code != PAGE_BROWSER) Show(usb, code);
    auto dev = Plug(Model::A2, false, {{"UINF.NAME", "Cellar"}});
    ASSERT_TRUE(Read(*dev, false));
    const std::vector<CPageItem> overview = usb.Page(PAGE_DSPLIST).Items();
    ASSERT_FALSE(overview.empty());

    // The read from the menu fails part-way.
    dev->Dev().AddFault({"RCURP", devsim::FaultKind::Status, "2-1", 0, 0, 1});
    view.StartUsbRcvAll();
    ASSERT_EQ(host.messages.size(), 1u);

    struct Expect {
        int code;
        bool loaded;
        bool items;
    };
    const Expect expected[] = {
        {PAGE_DEVICE, false, false},     {PAGE_NETWORK, false, false},  {PAGE_BROWSER, true, false},
        {PAGE_CURRENT, false, false},    {PAGE_ALARM, false, false},    {PAGE_SENDRECDATA, false, false},
        {PAGE_RECORDING, true, false},   {PAGE_CLOCK, false, false},    {PAGE_TEST, true, false},
        {PAGE_DSPLIST, true, true},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(usb.IsLoaded(e.code), e.loaded) << e.code;
        EXPECT_EQ(!usb.Page(e.code).Items().empty(), e.items) << e.code;
    }
    // The overview still shows the device that was read.
    const std::vector<CPageItem>& now = usb.Page(PAGE_DSPLIST).Items();
    ASSERT_EQ(now.size(), overview.size());
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i].m_value, overview[i].m_value) << now[i].m_nId;
}

}  // namespace
}  // namespace pagesettest
