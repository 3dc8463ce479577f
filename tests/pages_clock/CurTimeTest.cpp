// The clock page without a window or a device: zone choice and the DIFF and
// DST texts it makes, the daylight-saving and SNTP items, the SNTP limit, and
// what leaving the page stores.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/StringTable.h"
#include "tests/pages_clock/ClockTestSite.h"

namespace clocktest {
namespace {

// Drives CSetCurTime with a document built in memory and a site that records messages, so tests
// can compare what the items show with what reaches the document. The fixture fills the edit copy
// with Pacific time and copies it to the read copy. Load then builds a fresh page from the edit
// copy, tests change items through OnPropertyChanged, and OnKillActive writes the page back. The
// result of OnPropertyChanged is the item's change mark: 1 for changed, 0 for equal to what was
// read, -1 for refused.
const std::u16string kTokyo = u"(UTC+09:00) Osaka, Sapporo, Tokyo";
const std::u16string kPacific = u"(UTC-08:00) Pacific Time (US & Canada)";
const std::u16string kEastern = u"(UTC-05:00) Eastern Time (US & Canada)";
const std::u16string kBerlin = u"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna";
// The rule text when no daylight saving applies. Its first character is the switch, 0 here and 1
// in kPacificDst; the test for an unknown zone relies on that when it looks at dst[0].
const std::u16string kNoDst = u"00000+0000000000+000000+00";
const std::u16string kPacificDst = u"10300+0802001100+010200+60";

class CurTimeTest : public ::testing::Test {
protected:
    ClockSite site;
    CQuboDocData doc;
    // Null until Load runs. Item, Position and ChooseZone dereference it, so a test has to call
    // Load before it uses them.
    std::unique_ptr<CSetCurTime> page;

    void SetUp() override {
        // Pins the process to UTC so that no local-time conversion depends on the machine running
        // the test; tzset makes the C library take up the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        doc.m_usbEdit.DTIM.ZONE = kPacific;
        doc.m_usbEdit.DTIM.DIFF = u"-0800";
        doc.m_usbEdit.DTIM.DST = kPacificDst;
        doc.m_usbEdit.DTIM.FORM = 0;
        doc.m_usbEdit.DTIM.SYNC = 1;
        doc.m_usbEdit.NSRV.SNTP1 = u"ntp.example";
        // Both copies start equal, so a page loaded from them has nothing to send. A test that
        // later edits only m_usbEdit leaves these values in m_usbRecv.
        doc.m_usbRecv = doc.m_usbEdit;
    }
    // The view's complete read with the page's window made.
    CSetCurTime& Load() {
        // Replaces the page of an earlier Load, so references to that page or its items are
        // dangling from here on. The site and the document are not reset: recorded messages and
        // stored edits carry over to the next page.
        page = std::make_unique<CSetCurTime>();
        page->m_nTransport = kTransportUsb;
        page->Attach(&site, &doc);
        page->LoadFromDoc();
        // Set by hand because no view runs here. It has to come before OnInitDialog, which makes
        // no items for a page that has not been loaded.
        page->m_nLoaded = 1;
        page->OnInitDialog();
        return *page;
    }
    const CPageItem& Item(int id) { return *page->FindItem(id); }
    // Searches the page's own zone table, so tests do not hard-code indexes that would shift
    // whenever the table changes.
    int Position(const std::u16string& display) {
        const auto& zones = page->Zones().Zones();
        for (std::size_t i = 0; i < zones.size(); ++i)
            if (zones[i].Display == display) return static_cast<int>(i);
        // Below every valid index, so a name missing from the table cannot pass for a zone.
        return -2;
    }
    // Goes through the same handler as a user's choice and returns the mark of the zone item: 1
    // for a new zone, 0 when it is the one that was read.
    int ChooseZone(const std::u16string& display) {
        return page->OnPropertyChanged(CSetCurTime::ITEM_ZONE, int32_t{Position(display)});
    }
};

TEST_F(CurTimeTest, LoadedPageShowsTheZoneByItsTablePositionAndTheSwitchFromTheDstText) {
    CSetCurTime& p = Load();
    ASSERT_EQ(p.Items().size(), 5u);
    // Without this check a missing Pacific entry would only surface as a confusing mismatch in the
    // next comparison.
    ASSERT_GE(Position(kPacific), 0);
    EXPECT_EQ(std::get<int32_t>(Item(CSetCurTime::ITEM_ZONE).m_value), Position(kPacific));
    EXPECT_EQ(std::get<int32_t>(Item(CSetCurTime::ITEM_DST).m_value), 1);
    EXPECT_TRUE(Item(CSetCurTime::ITEM_DST).m_bVisible);
    EXPECT_EQ(Item(CSetCurTime::ITEM_DST).m_nAvailability, 0);
    EXPECT_TRUE(Item(CSetCurTime::ITEM_SNTP).m_bVisible);
    EXPECT_EQ(U8(Item(CSetCurTime::ITEM_ZONE).m_strCaption), "タイムゾーン");
    // Every zone of the table is offered, in table order.
    EXPECT_EQ(Item(CSetCurTime::ITEM_ZONE).m_options.size(), p.Zones().Zones().size());
    EXPECT_TRUE(p.IsUnchanged());
}

// Choosing a zone with the switch on: DIFF of the zone, DST of the zone's rules.
TEST_F(CurTimeTest, ChoosingAZoneMakesItsOffsetAndRuleTexts) {
    struct Case {
        std::u16string zone;
        std::u16string diff, dst;
        bool dstItemShown;
    } cases[] = {
        {kBerlin, u"+0100", u"10300-0102001000-010300+60", true},
        {kEastern, u"-0500", u"10300+0802001100+010200+60", true},
        {kTokyo, u"+0900", kNoDst, false},
        {u"(UTC) Coordinated Universal Time", u"+0000", kNoDst, false},
    };
    for (const Case& c : cases) {
        // A fresh page per case, because a zone without daylight saving turns the switch off and
        // it stays off. UTC straight after Tokyo would not notice, but Eastern after such a zone
        // would get kNoDst.
        CSetCurTime& p = Load();
        EXPECT_EQ(ChooseZone(c.zone), 1) << U8(c.zone);
        EXPECT_EQ(p.ZoneName(), c.zone);
        EXPECT_EQ(U8(p.DiffText()), U8(c.diff)) << U8(c.zone);
        // The switch was on when the page was loaded, yet Tokyo and UTC still give the all-off
        // text: the zone's lack of rules outweighs the switch.
        EXPECT_EQ(U8(p.DstText()), U8(c.dst)) << U8(c.zone);
        EXPECT_EQ(Item(CSetCurTime::ITEM_DST).m_bVisible, c.dstItemShown) << U8(c.zone);
        // The switch item keeps its mark; the zone carries the change.
        EXPECT_EQ(Item(CSetCurTime::ITEM_DST).m_nChangeMark, 0);
        EXPECT_FALSE(p.IsUnchanged());
    }
}

TEST_F(CurTimeTest, ZoneWithoutDatesTurnsTheSwitchOffAndItStaysOffForTheNextZone) {
    CSetCurTime& p = Load();
    ChooseZone(kTokyo);
    EXPECT_EQ(p.DstSwitch(), 0);
    ChooseZone(kPacific);
    // Pacific has rules, but the switch went off with Tokyo and is not turned on again by the
    // zone, so the rule text stays off while DIFF already follows the new zone.
    EXPECT_EQ(p.DstText(), kNoDst);
    EXPECT_EQ(U8(p.DiffText()), "-0800");
    EXPECT_TRUE(Item(CSetCurTime::ITEM_DST).m_bVisible);
    EXPECT_EQ(std::get<int32_t>(Item(CSetCurTime::ITEM_DST).m_value), 0);
    // Back to the zone as read: mark 0; the switch still differs from the baseline.
    EXPECT_EQ(Item(CSetCurTime::ITEM_ZONE).m_nChangeMark, 0);
    // The switch is marked by its rule text against the one read.
    p.OnPropertyChanged(CSetCurTime::ITEM_DST, int32_t{1});
    // Turning the switch on rebuilds the rule text from the chosen zone. It equals the text that
    // was read, hence mark 0 below; off again gives kNoDst, which differs, hence mark 1.
    EXPECT_EQ(p.DstText(), kPacificDst);
    EXPECT_EQ(std::get<int32_t>(Item(CSetCurTime::ITEM_DST).m_value), 1);
    EXPECT_EQ(Item(CSetCurTime::ITEM_DST).m_nChangeMark, 0);
    p.OnPropertyChanged(CSetCurTime::ITEM_DST, int32_t{0});
    EXPECT_EQ(p.DstText(), kNoDst);
    EXPECT_EQ(Item(CSetCurTime::ITEM_DST).m_nChangeMark, 1);
}

TEST_F(CurTimeTest, OlderWindowsNameShowsTheCurrentDisplayAndIsStoredUnchanged) {
    // Only the prefix differs from kEastern, GMT instead of UTC. The item must find the current
    // entry without rewriting the stored name.
    doc.m_usbEdit.DTIM.ZONE = u"(GMT-05:00) Eastern Time (US & Canada)";
    CSetCurTime& p = Load();
    EXPECT_EQ(std::get<int32_t>(Item(CSetCurTime::ITEM_ZONE).m_value), Position(kEastern));
    EXPECT_TRUE(Item(CSetCurTime::ITEM_DST).m_bVisible);
    EXPECT_EQ(Item(CSetCurTime::ITEM_DST).m_nAvailability, 0);
    // The page is left: the device's name goes back as it was.
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(doc.m_usbEdit.DTIM.ZONE, u"(GMT-05:00) Eastern Time (US & Canada)");
}

TEST_F(CurTimeTest, ZoneThePcDoesNotKnowIsShownAsStoredWithAGreySwitch) {
    const std::u16string unknown = u"(UTC+05:17) Nowhere";
    // Runs with a stored text that is on and one that is off, since for an unlisted zone the
    // switch can only be judged from that text.
    for (const std::u16string& dst : {kPacificDst, kNoDst}) {
        doc.m_usbEdit.DTIM.ZONE = unknown;
        doc.m_usbEdit.DTIM.DIFF = u"+0517";
        doc.m_usbEdit.DTIM.DST = dst;
        CSetCurTime& p = Load();
        const CPageItem& zone = Item(CSetCurTime::ITEM_ZONE);
        // kUnlistedZone stands for a name without a table position; the option list carries an
        // extra entry that turns this value back into the stored name.
        EXPECT_EQ(std::get<int32_t>(zone.m_value), CSetCurTime::kUnlistedZone);
        EXPECT_EQ(DropDownValueToText(zone.m_options, CSetCurTime::kUnlistedZone), unknown);
        EXPECT_EQ(Item(CSetCurTime::ITEM_DST).m_bVisible, dst[0] == u'1');
        EXPECT_EQ(Item(CSetCurTime::ITEM_DST).m_nAvailability, -1);

        // Another zone and back: the texts as read, nothing to send.
        ChooseZone(kTokyo);
        EXPECT_EQ(U8(p.DiffText()), "+0900");
        // No table entry could supply +0517 or the rule text, so the page has to hold on to the
        // texts it read. Choosing the unlisted entry brings them back and the mark returns to 0.
        EXPECT_EQ(p.OnPropertyChanged(CSetCurTime::ITEM_ZONE, int32_t{CSetCurTime::kUnlistedZone}), 0);
        EXPECT_EQ(p.ZoneName(), unknown);
        EXPECT_EQ(U8(p.DiffText()), "+0517");
        EXPECT_EQ(p.DstText(), dst);
    }
}

TEST_F(CurTimeTest, SntpServerUpTo64AnsiBytesIsTakenLongerIsRefusedAndBlocksLeaving) {
    CSetCurTime& p = Load();
    // The limit counts bytes, not characters: 32 two-byte characters make 64 and pass, 33 make 66
    // and are refused.
    struct Case {
        std::u16string text;
        int mark;
    } cases[] = {
        {std::u16string(64, u'a'), 1},
        {std::u16string(65, u'a'), -1},
        {std::u16string(32, u'時'), 1},  // two bytes each
        {std::u16string(33, u'時'), -1},
        {u"ntp.example", 0},
    };
    for (const Case& c : cases) {
        site.posted.clear();
        // The cases share one page, so a refused entry must leave the server of the case before
        // it: after the 65 letters the 64 accepted ones are still there.
        const std::u16string before = p.SntpServer();
        EXPECT_EQ(p.OnPropertyChanged(CSetCurTime::ITEM_SNTP, c.text), c.mark) << c.text.size();
        if (c.mark == -1) {
            EXPECT_EQ(site.posted, std::vector<uint32_t>{IDS_SNTP_TOO_LONG});
            EXPECT_EQ(p.SntpServer(), before);
        } else {
            EXPECT_EQ(p.SntpServer(), c.text);
        }
    }
    EXPECT_EQ(U8(LoadResString(IDS_SNTP_TOO_LONG)), "SNTPサーバは半角64文字までです。");

    // The valid zone change comes first to show that one bad entry blocks the whole store. In the
    // other order the zone change would drop the bad entry and leaving would succeed.
    p.OnPropertyChanged(CSetCurTime::ITEM_ZONE, int32_t{Position(kTokyo)});
    p.OnPropertyChanged(CSetCurTime::ITEM_SNTP, std::u16string(65, u'b'));
    EXPECT_FALSE(p.OnKillActive());
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_EQ(U8(site.boxes[0]), "誤った入力があります。(時刻設定)");
    EXPECT_EQ(doc.m_usbEdit.DTIM.ZONE, kPacific);  // nothing stored
}

// A change that shows the grid's values again drops an SNTP entry left
// invalid: the item shows the last valid server with its mark, and neither
// leaving nor the page's send is held by an entry no longer shown.
TEST_F(CurTimeTest, ChangesThatShowTheItemsAgainDropAnInvalidSntpEntry) {
    struct Case {
        const char* name;
        std::u16string validFirst;  // a valid edit before the invalid one; empty: none
        int trigger;
        PageValue value;
        int mark;  // of the SNTP item afterwards
    } cases[] = {
        {"zone", u"", CSetCurTime::ITEM_ZONE, int32_t{0}, 0},  // Tokyo, by its table position
        {"daylight saving", u"", CSetCurTime::ITEM_DST, int32_t{0}, 0},
        {"date format", u"", CSetCurTime::ITEM_FORM, int32_t{3}, 0},
        {"correction off", u"", CSetCurTime::ITEM_SYNC, int32_t{0}, 0},
        {"date format after a valid server", u"pool.example", CSetCurTime::ITEM_FORM, int32_t{5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSetCurTime& p = Load();
        // The site outlives the page, so boxes from an earlier case would make the check for none
        // fail.
        site.boxes.clear();
        if (!c.validFirst.empty()) {
            ASSERT_EQ(p.OnPropertyChanged(CSetCurTime::ITEM_SNTP, c.validFirst), 1);
        }
        const std::u16string valid = p.SntpServer();
        ASSERT_EQ(p.OnPropertyChanged(CSetCurTime::ITEM_SNTP, std::u16string(65, u'x')), -1);
        // The zone's position needs a loaded page, so it cannot stand in the table above; the 0
        // given there for the zone case is not used.
        const PageValue value = c.trigger == CSetCurTime::ITEM_ZONE ? PageValue(int32_t{Position(kTokyo)}) : c.value;
        p.OnPropertyChanged(c.trigger, value);
        EXPECT_EQ(Item(CSetCurTime::ITEM_SNTP).m_value, PageValue(valid));
        // Measured against the server that was read: ntp.example gives 0, while pool.example,
        // accepted before the bad entry, keeps its 1.
        EXPECT_EQ(Item(CSetCurTime::ITEM_SNTP).m_nChangeMark, c.mark);
        EXPECT_TRUE(p.OnKillActive());
        EXPECT_TRUE(site.boxes.empty());
        EXPECT_EQ(doc.m_usbEdit.NSRV.SNTP1, valid);
        // Leaving has stored the case's change in the edit copy. Copying the read values back lets
        // the next case start again from Pacific, FORM 0 and SYNC 1.
        doc.m_usbEdit = doc.m_usbRecv;
    }
}

TEST_F(CurTimeTest, LeavingStoresTheClockGroupAndTheSntpServerButNeverTheClock) {
    CSetCurTime& p = Load();
    // Set after Load, so a page that wrote back the clock value it had loaded would overwrite this
    // one and fail the check at the end.
    doc.m_usbEdit.DTIM.DTIME = u"20240101000000";
    ChooseZone(kBerlin);
    p.OnPropertyChanged(CSetCurTime::ITEM_FORM, int32_t{3});
    p.OnPropertyChanged(CSetCurTime::ITEM_SYNC, int32_t{0});
    EXPECT_FALSE(Item(CSetCurTime::ITEM_SNTP).m_bVisible);
    p.OnPropertyChanged(CSetCurTime::ITEM_SYNC, int32_t{1});
    EXPECT_TRUE(Item(CSetCurTime::ITEM_SNTP).m_bVisible);
    p.OnPropertyChanged(CSetCurTime::ITEM_SNTP, std::u16string(u"pool.example"));
    EXPECT_TRUE(p.OnKillActive());
    const auto& d = doc.m_usbEdit;
    EXPECT_EQ(d.DTIM.ZONE, kBerlin);
    EXPECT_EQ(U8(d.DTIM.DIFF), "+0100");
    EXPECT_EQ(U8(d.DTIM.DST), "10300-0102001000-010300+60");
    EXPECT_EQ(d.DTIM.FORM, 3);
    EXPECT_EQ(d.DTIM.SYNC, 1);
    EXPECT_EQ(U8(d.NSRV.SNTP1), "pool.example");
    EXPECT_EQ(U8(d.DTIM.DTIME), "20240101000000");
    // Leaving writes to the edit copy alone; the read copy has to stay as it was for later
    // comparisons.
    EXPECT_EQ(doc.m_usbRecv.DTIM.ZONE, kPacific);
}

TEST_F(CurTimeTest, SyncOutsideZeroAndOneLoadsAsOff) {
    doc.m_usbEdit.DTIM.SYNC = 2;
    CSetCurTime& p = Load();
    EXPECT_EQ(p.AutoCorrect(), 0);
    EXPECT_FALSE(Item(CSetCurTime::ITEM_SNTP).m_bVisible);
}

TEST_F(CurTimeTest, ClockTextFollowsTheEditedDateFormat) {
    doc.m_usbEdit.DTIM.DTIME = u"20240102030405";
    // The receive time is set to now, so the clock text starts from the device time above. Only
    // the date part is compared, so seconds passing during the test do not matter.
    doc.m_usbEdit.m_tRecv = static_cast<int64_t>(std::time(nullptr));
    CSetCurTime& p = Load();
    ASSERT_TRUE(p.UpdateClockText());
    EXPECT_EQ(U8(p.ClockText()).substr(0, 10), "2024-01-02");
    p.OnPropertyChanged(CSetCurTime::ITEM_FORM, int32_t{3});
    // UpdateClockText is not called again: the format change itself has to renew the text.
    EXPECT_EQ(U8(p.ClockText()).substr(0, 11), "Jan-02-2024");
}

TEST_F(CurTimeTest, PageNotLoadedHasNoItemsAndItsButtonsAskForARead) {
    // A local page instead of Load, with neither LoadFromDoc nor m_nLoaded, which is the state
    // before any read.
    CSetCurTime p;
    p.m_nTransport = kTransportUsb;
    p.Attach(&site, &doc);
    p.OnInitDialog();
    EXPECT_TRUE(p.Items().empty());
    EXPECT_FALSE(p.UpdateClockText());
    EXPECT_EQ(p.OnBnClickedSendTime({}), 0);
    p.OnBnClickedSendSettings();
    // One message from each of the two buttons; leaving is still allowed, as there is no entry to
    // hold it.
    ASSERT_EQ(site.infos.size(), 2u);
    EXPECT_EQ(U8(site.infos[0]), "送信先の設定値を取得してください。");
    EXPECT_TRUE(p.OnKillActive());
}

}  // namespace
}  // namespace clocktest
