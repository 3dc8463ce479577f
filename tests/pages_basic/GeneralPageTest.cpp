// The device page: loading, the validation of every item, storing into the
// working copy, the password over the LAN and the leaving rule.

#include "tests/pages_basic/BasicPages.h"

#include "platform/StringTable.h"

namespace basicpages {

template <>
int PageFixture<CSetGeneral>::Code() { return PAGE_DEVICE; }

namespace {

using G = CSetGeneral;

class GeneralPageTest : public PageFixture<CSetGeneral> {
protected:
    // POW is 0 while REC, INT and DISP are 1, so a test can see the power lock being copied over
    // the other three. The LAN working copy gets the same values, so a page read over either
    // transport starts alike.
    void SetUp() override {
        DeviceParams& p = Dev();
        p.UINF.NAME = u"Lab-1";
        p.UINF.DESC = u"north wall";
        p.UINF.CH1 = u"Temp";
        p.UINF.CH2 = u"Humid";
        p.NETP.PW = u"secret99";
        p.DISP.MODE = 1;
        p.BLOC.POW = 0;
        p.BLOC.REC = 1;
        p.BLOC.INT = 1;
        p.BLOC.DISP = 1;
        doc.m_lanEdit = p;
    }
};

// One entry and all its visible results. A mark of 1 is a valid entry that differs from the loaded
// value, 0 is the loaded value again, and -1 is a refused entry, after which the page's value is
// still the last valid one.
struct EntryCase {
    int id;
    std::u16string entry;
    int mark;          // mark after the entry
    uint32_t message;  // posted message, 0 none
    std::u16string current;  // the page's value afterwards
};

TEST_F(GeneralPageTest, EveryTextEntryIsJudgedByItsRule) {
    const std::u16string n32(32, u'n'), n33(33, u'n');
    const std::u16string dbl16 = U16("機器機器機器機器機器機器機器機器");   // 32 bytes
    const std::u16string dbl17 = dbl16 + U16("器");                       // 34 bytes
    const std::u16string d64(64, u'd'), d65(65, u'd');
    const std::u16string p64(64, u'p'), p65(65, u'p');
    // Each limit is tried on both sides. A wrong length and a forbidden character post different
    // messages: for the password, 5 or 65 characters give 3103, while "abc-123" has a fitting
    // length and gives 3104 for its hyphen. 6 and 64 characters pass.
    const EntryCase cases[] = {
        {G::kName, n32, 1, 0, n32},
        {G::kName, n33, -1, 3100, u"Lab-1"},
        {G::kName, dbl16, 1, 0, dbl16},
        {G::kName, dbl17, -1, 3100, u"Lab-1"},
        {G::kName, u"R&D", -1, 3108, u"Lab-1"},
        {G::kName, u"a/b", -1, 3108, u"Lab-1"},
        {G::kName, u"Lab-1", 0, 0, u"Lab-1"},
        {G::kDesc, u"", 1, 0, u""},
        {G::kDesc, d64, 1, 0, d64},
        {G::kDesc, d65, -1, 3101, u"north wall"},
        {G::kCh1, n32, 1, 0, n32},
        {G::kCh1, n33, -1, 3102, u"Temp"},
        {G::kCh2, n33, -1, 3102, u"Humid"},
        {G::kPassword, u"abc12", -1, 3103, u"secret99"},
        {G::kPassword, p65, -1, 3103, u"secret99"},
        {G::kPassword, u"abc-123", -1, 3104, u"secret99"},
        {G::kPassword, u"abc123", 1, 0, u"abc123"},
        {G::kPassword, p64, 1, 0, p64},
        {G::kPassword, u"secret99", 0, 0, u"secret99"},
    };
    for (const EntryCase& c : cases) {
        // Reading again for each row puts the fixture's values back, so an accepted entry of one
        // row does not become the current value that the next row is compared with.
        Read();
        SCOPED_TRACE(U8(ItemOf(c.id).m_strCaption) + " <- " + U8(c.entry));
        EXPECT_EQ(Edit(c.id, c.entry), c.mark);
        EXPECT_EQ(Mark(c.id), c.mark);
        EXPECT_EQ(LastPosted(), c.message);
        EXPECT_EQ(CurrentText(c.id), c.current);
        if (c.mark == -1) {
            EXPECT_EQ(Shown(c.id), c.entry) << "the item keeps the rejected entry";
        }
        site.posted.clear();
    }
}

TEST_F(GeneralPageTest, EmptyNameOrChannelNameIsReportedAndTheStoredNameComesBack) {
    Read();
    EXPECT_EQ(Edit(G::kCh2, u"Press"), 1);
    // An empty channel name brings back the last valid entry, "Press", not the loaded "Humid". The
    // mark therefore stays 1.
    EXPECT_EQ(Edit(G::kCh2, u""), 1);
    EXPECT_EQ(site.posted, std::vector<uint32_t>{3102});
    EXPECT_EQ(Shown(G::kCh2), u"Press");
    EXPECT_EQ(CurrentText(G::kCh2), u"Press");

    // The name had no valid edit before, so the loaded "Lab-1" returns and the mark is 0.
    EXPECT_EQ(Edit(G::kName, u""), 0);
    EXPECT_EQ(LastPosted(), 3100u);
    EXPECT_EQ(Shown(G::kName), u"Lab-1");
    // Showing the stored name again leaves no invalid mark behind.
    EXPECT_EQ(Edit(G::kName, u"a|b"), -1);
    EXPECT_EQ(Edit(G::kName, u""), 0);
    EXPECT_EQ(Shown(G::kName), u"Lab-1");
    EXPECT_TRUE(PageOf().IsInputValid());
}

TEST_F(GeneralPageTest, EmptyPasswordBoxKeepsThePasswordWithoutMessage) {
    Read();
    EXPECT_EQ(Edit(G::kPassword, u""), 0);
    EXPECT_TRUE(site.posted.empty());
    EXPECT_EQ(Shown(G::kPassword), u"secret99");
    EXPECT_EQ(Edit(G::kPassword, u"newpass1"), 1);
    // An empty box after a change keeps the changed password and its mark.
    EXPECT_EQ(Edit(G::kPassword, u""), 1);
    EXPECT_EQ(CurrentText(G::kPassword), u"newpass1");
    EXPECT_TRUE(site.posted.empty());
}

TEST_F(GeneralPageTest, LcdModeOutOfRangeShowsAlternatingAndIsStoredAsThree) {
    // 0 and 4 lie just outside the valid modes 1 to 3.
    for (int32_t mode : {0, 4}) {
        Dev().DISP.MODE = mode;
        G& p = Read();
        EXPECT_EQ(CurrentNumber(G::kLcd), 3);
        EXPECT_EQ(DropDownValueToText(ItemOf(G::kLcd).m_options, 3), U16("交互表示"));
        EXPECT_TRUE(p.OnKillActive());
        // The corrected mode is written although the user did not touch the item, unlike the
        // interval of the Web Viewer page, which keeps the device's value.
        EXPECT_EQ(Dev().DISP.MODE, 3);
    }
    Dev().DISP.MODE = 1;
    Read();
    EXPECT_EQ(Edit(G::kLcd, int32_t{2}), 1);
    // A text that matches no choice is taken as mode 3 and not refused. It is marked 1 because the
    // loaded mode is 1.
    EXPECT_EQ(Edit(G::kLcd, u"7"), 1);
    EXPECT_EQ(CurrentNumber(G::kLcd), 3);
    EXPECT_EQ(Edit(G::kLcd, int32_t{1}), 0);
}

TEST_F(GeneralPageTest, LockOfTwoShowsNoChoiceAndOffStoresZeroIntoAllFourFields) {
    Dev().BLOC.POW = 2;
    G& p = Read();
    // The page keeps the 2 as read. No option has that value, so the lookup gives an empty text
    // and the user sees no choice.
    EXPECT_EQ(DropDownValueToText(ItemOf(G::kLock).m_options, CurrentNumber(G::kLock)), u"");
    EXPECT_EQ(Edit(G::kLock, int32_t{0}), 1);
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().BLOC, (DeviceParams::BlocGroup{0, 0, 0, 0}));
}

TEST_F(GeneralPageTest, LeavingOnceCopiesThePowerLockIntoTheOtherLocks) {
    G& p = Read();
    EXPECT_TRUE(p.IsUnchanged());
    EXPECT_TRUE(p.OnKillActive());
    // The page counts as unchanged, yet leaving still writes POW, here 0, into REC, INT and DISP,
    // which were 1.
    EXPECT_EQ(Dev().BLOC, (DeviceParams::BlocGroup{0, 0, 0, 0}));
    EXPECT_EQ(Dev().UINF.NAME, u"Lab-1");
    EXPECT_EQ(Dev().NETP.PW, u"secret99");
}

TEST_F(GeneralPageTest, InvalidNameKeepsThePageUntilCorrected) {
    G& p = Read();
    Edit(G::kName, u"A&B");
    EXPECT_FALSE(p.IsInputValid());
    EXPECT_FALSE(p.OnKillActive());
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_EQ(site.boxes[0], LoadResString(3250) + U16("(本体設定)"));
    EXPECT_EQ(Dev().UINF.NAME, u"Lab-1");
    EXPECT_EQ(Edit(G::kName, u"AB"), 1);
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().UINF.NAME, u"AB");
    // Leaving stores into the working copy only. Nothing has been sent, so the page still reports
    // its group as unsent.
    EXPECT_EQ(p.GetModifiedMask(), UNSENT_DEVICE);
}

TEST_F(GeneralPageTest, ItemsInGridOrderAndThePasswordIsUnavailableOverTheLan) {
    G& usb = Read(0);
    std::vector<int> ids;
    for (const CPageItem& item : usb.Items()) ids.push_back(item.m_nId);
    EXPECT_EQ(ids, (std::vector<int>{G::kName, G::kDesc, G::kCh1, G::kCh2, G::kPassword, G::kLcd, G::kLock}));
    EXPECT_EQ(ItemOf(G::kLcd).m_strCaption, U16("液晶表示設定"));
    EXPECT_EQ(ItemOf(G::kPassword).m_kind, PageItemKind::Password);
    EXPECT_EQ(ItemOf(G::kPassword).m_nAvailability, 0);
    Read(1);
    // An availability of 0 lets the user edit the item, -1 blocks it. Over the LAN the password is
    // the one item with -1.
    for (const CPageItem& item : PageOf().Items())
        EXPECT_EQ(item.m_nAvailability, item.m_nId == G::kPassword ? -1 : 0) << item.m_nId;
    EXPECT_NE(U8(ItemOf(G::kPassword).m_strDescription).find("ネットワーク経由では変更できません"), std::string::npos);
}

TEST_F(GeneralPageTest, BaselineAfterSendMakesTheEditUnchanged) {
    G& p = Read();
    Edit(G::kDesc, u"south");
    EXPECT_FALSE(p.IsUnchanged());
    p.CommitBaseline();
    p.ClearModified();
    EXPECT_TRUE(p.IsUnchanged());
    // CommitBaseline made "south" the value to compare with, so the text that was loaded at first
    // now counts as a change.
    EXPECT_EQ(Edit(G::kDesc, u"north wall"), 1);
}

}  // namespace
}  // namespace basicpages
