// The current-value, alarm and recorded-data sending pages without a window:
// load and its corrections, validation with messages, visibility, the codes
// of CheckAndStore and what leaving and storing write into the document.

#include "tests/pages_send/SendPagesRig.h"
#include "core/util/ScheduleCode.h"
#include "core/grid/LimitItem.h"

namespace sendtest {
namespace {

using C = CSetCurrent;
using A = CSetAlarm;
using R = CSetSendRecData;

// The letter is allowed in folder names, so only the length can cause a refusal.
std::u16string Folder(size_t n) { return std::u16string(n, u'd'); }

// ---- current-value sending ----

class CurrentPageTest : public SendPagesTest {};

// An interval of 45 is not in the list and becomes 60, a switch value of 7 becomes 0, and an
// unknown file name pattern becomes "<name>". None of this counts as a user's change, so no item
// is marked.
TEST_F(CurrentPageTest, LoadCorrectsOutOfListValuesWithoutMarkingThem) {
    doc.m_usbEdit.CURP.INT = 45;
    doc.m_usbEdit.CURP.ENABLE = 7;
    doc.m_usbEdit.CURP.FNAME = u"<serial>_<time>";
    doc.m_usbEdit.CURP.ATTACH = u"<time>_<name>";
    ReadAll();
    EXPECT_EQ(std::get<int32_t>(Value(Current(), C::kInterval)), 60);
    EXPECT_EQ(U8(DropDownValueToText(C::IntervalOptions(), 60)), "1 hour");
    EXPECT_EQ(std::get<int32_t>(Value(Current(), C::kOn)), 0);
    EXPECT_EQ(U8(std::get<std::u16string>(Value(Current(), C::kFtpFile))), "<name>");
    // The attachment pattern is a known one, so it is kept, and the item shows its code, 4.
    EXPECT_EQ(std::get<int32_t>(Item(Current(), C::kMailAttach).m_value), 4);
    for (const CPageItem& item : Current().Items()) EXPECT_EQ(item.m_nChangeMark, 0);
}

// Length and characters have separate messages: 193 letters give 3140, while a space or a dot
// gives 3143. The subject of 33 two-byte characters makes 66 bytes and is refused.
TEST_F(CurrentPageTest, FolderRecipientAndSubjectValidation) {
    ReadAll();
    struct Case {
        int id;
        std::u16string text;
        int mark;
        uint32_t message;
    } cases[] = {
        {C::kFtpDest, Folder(192), 1, 0}, {C::kFtpDest, Folder(193), -1, 3140}, {C::kFtpDest, u"a b", -1, 3143},
        {C::kFtpDest, u"a.b", -1, 3143},  {C::kFtpDest, u"", 0, 0},               {C::kFtpDest, u"/x-y_z/", 1, 0},
        {C::kMailAddr, std::u16string(64, u'm'), 1, 0}, {C::kMailAddr, std::u16string(65, u'm'), -1, 3141},
        {C::kMailSubject, std::u16string(33, u'件'), -1, 3142},
    };
    for (const Case& c : cases) {
        site.posted.clear();
        // The result is the mark of the item: 1 for a changed value, 0 for one equal to what was
        // loaded, -1 for a refused one. The empty folder gives 0 because the device had none.
        EXPECT_EQ(Current().OnPropertyChanged(c.id, c.text), c.mark) << U8(c.text);
        EXPECT_EQ(site.posted, c.message ? std::vector<uint32_t>{c.message} : std::vector<uint32_t>{}) << U8(c.text);
    }
    // The rows share one page, so the last accepted folder is still there after the refused
    // recipient and subject.
    EXPECT_EQ(U8(std::get<std::u16string>(Value(Current(), C::kFtpDest))), "/x-y_z/");
}

TEST_F(CurrentPageTest, VisibilityFollowsOnRouteAndAttachment) {
    ReadAll();
    // Collects the ids in grid order, so the comparisons below check the order of the items as
    // well as their visibility.
    auto visible = [&] {
        std::vector<int> v;
        for (const CPageItem& i : Current().Items())
            if (i.m_bVisible) v.push_back(i.m_nId);
        return v;
    };
    EXPECT_EQ(visible(), std::vector<int>{C::kOn});
    Current().OnPropertyChanged(C::kOn, int32_t{1});
    EXPECT_EQ(visible(), (std::vector<int>{C::kOn, C::kInterval, C::kSendType, C::kMailAddr, C::kMailSubject, C::kMailAttachOn}));
    Current().OnPropertyChanged(C::kMailAttachOn, int32_t{1});
    EXPECT_TRUE(Visible(Current(), C::kMailAttach));
    // Route 1 is FTP. It replaces the e-mail items, and the attachment item goes with them
    // although its switch is still on.
    Current().OnPropertyChanged(C::kSendType, int32_t{1});
    EXPECT_EQ(visible(), (std::vector<int>{C::kOn, C::kInterval, C::kSendType, C::kFtpFile, C::kFtpDest}));
}

// A missing recipient must not trap the user on the page: the store answers PAGE_INCOMPLETE with a
// text, but leaving succeeds without a box. The e-mail/FTP group is valid by itself and is stored,
// while the page's own values wait until they are complete.
TEST_F(CurrentPageTest, MailWithoutRecipientLeavesWithTheGroupOnlyAndRefusesTheSend) {
    ReadAll();
    Current().OnPropertyChanged(C::kOn, int32_t{1});
    Current().OnPropertyChanged(C::kInterval, int32_t{5});
    Mail(PAGE_CURRENT).Controls().smtpServer = u"new.example";
    std::u16string text;
    EXPECT_EQ(Current().CheckAndStore(text), PAGE_INCOMPLETE);
    EXPECT_EQ(text, LoadResString(3251));
    EXPECT_TRUE(Current().OnKillActive());
    EXPECT_TRUE(site.boxes.empty());
    EXPECT_EQ(doc.m_usbEdit.NSRV.SMTPSV, u"new.example");  // the group is stored
    EXPECT_EQ(doc.m_usbEdit.CURP.ENABLE, 0);                // the page's values are not
    EXPECT_EQ(Mail(PAGE_ALARM).MailFtp().Email_SmtpSrv, u"new.example");
    // With a recipient everything is stored.
    Current().OnPropertyChanged(C::kMailAddr, std::u16string(u"to@example.com"));
    // The same page now passes, and the switch and the interval of 5 entered earlier reach the
    // document together with the recipient.
    EXPECT_EQ(Current().CheckAndStore(text), PAGE_STORED);
    EXPECT_EQ(doc.m_usbEdit.CURP.ENABLE, 1);
    EXPECT_EQ(doc.m_usbEdit.CURP.INT, 5);
    EXPECT_EQ(doc.m_usbEdit.CURP.TO1, u"to@example.com");
}

// An invalid subject holds the page only as long as it can be seen. Switching sending off hides it
// and drops the entry, so the user is not stopped by an item that is no longer there.
TEST_F(CurrentPageTest, SendingOffStoresWithoutARecipientAndDropsHiddenInvalidInput) {
    ReadAll();
    Current().OnPropertyChanged(C::kOn, int32_t{1});
    Current().OnPropertyChanged(C::kMailSubject, std::u16string(65, u's'));
    EXPECT_FALSE(Current().OnKillActive());
    ASSERT_FALSE(site.boxes.empty());
    EXPECT_EQ(site.boxes.back(), InvalidInputMessage(u"現在値送信設定"));
    Current().OnPropertyChanged(C::kOn, int32_t{0});
    EXPECT_EQ(Mark(Current(), C::kMailSubject), 0);
    std::u16string text;
    EXPECT_EQ(Current().CheckAndStore(text), PAGE_STORED);
    // The switch is back at its loaded value and the bad subject is gone, so nothing differs from
    // the baseline.
    EXPECT_EQ(Current().GetModifiedMask(), 0);
}

// The grid hands over a code, but the page keeps the pattern as text. Codes 1 and 4 have patterns
// of their own, while 2 and 0 both give "<name>".
TEST_F(CurrentPageTest, FileNameCodesMapToTheirPatterns) {
    ReadAll();
    for (auto [code, text] : {std::pair{1, "<name>_<time>"}, {4, "<time>_<name>"}, {2, "<name>"}, {0, "<name>"}}) {
        Current().OnPropertyChanged(C::kFtpFile, int32_t{code});
        EXPECT_EQ(U8(std::get<std::u16string>(Value(Current(), C::kFtpFile))), text) << code;
    }
    // The last code in the loop leads back to the name that was loaded, so the mark is gone again.
    EXPECT_EQ(Mark(Current(), C::kFtpFile), 0);
}

// ---- recorded-data sending ----

class RecPageTest : public SendPagesTest {};

// With sending off the store checks nothing, so the missing recipient does not matter. The times
// are written all the same: an empty first time becomes "000000", while the empty second one stays
// empty.
TEST_F(RecPageTest, SendingOffShowsOnlyTheSwitchAndStoresEverythingUnchecked) {
    doc.m_usbEdit.SUCP.EVT3 = u"102130";
    doc.m_usbRecv = doc.m_usbEdit;
    ReadAll();
    for (const CPageItem& i : Rec().Items()) EXPECT_EQ(i.m_bVisible, i.m_nId == R::kOn) << i.m_nId;
    // The ids of the send times follow one another, so the third time, read from EVT3, is found at
    // kSendTime1 + 2. It is loaded although its item is hidden.
    EXPECT_EQ(U8(Shown(Rec(), R::kSendTime1 + 2)), U8(ScheduleCodeToText(u"102130")));
    std::u16string text;
    EXPECT_EQ(Rec().CheckAndStore(text), PAGE_STORED);
    EXPECT_EQ(doc.m_usbEdit.SUCP.EVT1, u"000000");
    EXPECT_EQ(doc.m_usbEdit.SUCP.EVT3, u"102130");
    EXPECT_TRUE(doc.m_usbEdit.SUCP.EVT2.empty());
}

// The form of the code in EVT1 decides the time-setting type. "10#130" selects type 1 and fills
// the interval item, so the first send time stays empty instead of showing the same code twice.
TEST_F(RecPageTest, IntervalCodeLoadsAsIntervalFormAndStoresTheOtherTimesEmpty) {
    doc.m_usbEdit.SUCP.ENABLE = 1;
    doc.m_usbEdit.SUCP.ROUTE = 1;
    doc.m_usbEdit.SUCP.EVT1 = u"10#130";
    doc.m_usbEdit.SUCP.EVT2 = u"100800";
    doc.m_usbRecv = doc.m_usbEdit;
    ReadAll();
    EXPECT_EQ(std::get<int32_t>(Value(Rec(), R::kTimeSetType)), 1);
    EXPECT_EQ(U8(Shown(Rec(), R::kSendInterval)), U8(ScheduleCodeToText(u"10#130")));
    EXPECT_FALSE(Shown(Rec(), R::kSendInterval).empty());
    EXPECT_TRUE(Shown(Rec(), R::kSendTime1).empty());
    EXPECT_TRUE(Visible(Rec(), R::kSendInterval));
    EXPECT_FALSE(Visible(Rec(), R::kSendTime1));
    // Untouched, the other times stay as the device holds them; a new interval empties them.
    std::u16string text;
    EXPECT_EQ(Rec().CheckAndStore(text), PAGE_STORED);
    EXPECT_EQ(doc.m_usbEdit.SUCP.EVT1, u"10#130");
    EXPECT_EQ(doc.m_usbEdit.SUCP.EVT2, u"100800");
    // The page takes the text shown in the grid, not the code, and turns it back into "10#200"
    // when it stores.
    Rec().OnPropertyChanged(R::kSendInterval, ScheduleCodeToText(u"10#200"));
    EXPECT_EQ(Rec().CheckAndStore(text), PAGE_STORED);
    EXPECT_EQ(doc.m_usbEdit.SUCP.EVT1, u"10#200");
    EXPECT_TRUE(doc.m_usbEdit.SUCP.EVT2.empty());
}

// The steps build on each other. Route 1 is FTP, so no recipient is asked for until the route
// changes at the end, and the schedule messages can be seen on their own.
TEST_F(RecPageTest, CompletenessMessagesAndTheLeftOverIntervalCode) {
    doc.m_usbEdit.SUCP.ENABLE = 1;
    doc.m_usbEdit.SUCP.ROUTE = 1;
    doc.m_usbEdit.SUCP.EVT1 = u"10#130";
    doc.m_usbRecv = doc.m_usbEdit;
    ReadAll();
    // Date-and-time form with no send time: the interval code is dropped.
    Rec().OnPropertyChanged(R::kTimeSetType, int32_t{0});
    std::u16string text;
    EXPECT_EQ(Rec().CheckAndStore(text), PAGE_INCOMPLETE);
    EXPECT_EQ(text, LoadResString(3174));
    // The refused check has already replaced the leftover interval code in the page's values,
    // though not in the document. That is why going back to the interval form finds no interval.
    EXPECT_EQ(std::get<std::u16string>(Value(Rec(), R::kSendTime1)), u"000000");
    EXPECT_EQ(doc.m_usbEdit.SUCP.EVT1, u"10#130");  // nothing stored
    // Back to the interval form: no interval any more.
    Rec().OnPropertyChanged(R::kTimeSetType, int32_t{1});
    EXPECT_EQ(Rec().CheckAndStore(text), PAGE_INCOMPLETE);
    EXPECT_EQ(text, LoadResString(3173));
    const std::u16string every2h = ScheduleCodeToText(u"10#215");
    Rec().OnPropertyChanged(R::kSendInterval, every2h);
    EXPECT_EQ(Mark(Rec(), R::kSendInterval), 1);
    EXPECT_EQ(Rec().CheckAndStore(text), PAGE_STORED);
    EXPECT_EQ(doc.m_usbEdit.SUCP.EVT1, u"10#215");
    // E-mail without a recipient wins over the schedule.
    Rec().OnPropertyChanged(R::kSendType, int32_t{0});
    // The schedule is complete by now, so the change to the e-mail route alone makes the page
    // incomplete.
    EXPECT_EQ(Rec().CheckAndStore(text), PAGE_INCOMPLETE);
    EXPECT_EQ(text, LoadResString(3251));
}

// Unlike the page for current values, this one does not replace an unknown file name. The item
// shows code 0, but "odd-name" stays the value and is stored again until the user picks a pattern.
TEST_F(RecPageTest, FolderLimitsAndUnknownFileNameKeptAsRead) {
    doc.m_usbEdit.SUCP.ENABLE = 1;
    doc.m_usbEdit.SUCP.ROUTE = 1;
    // One send time keeps the schedule complete; without it the store below would stop with
    // PAGE_INCOMPLETE.
    doc.m_usbEdit.SUCP.EVT2 = u"110700";
    doc.m_usbEdit.SUCP.FNAME = u"odd-name";
    doc.m_usbRecv = doc.m_usbEdit;
    ReadAll();
    EXPECT_EQ(std::get<int32_t>(Item(Rec(), R::kFtpFile).m_value), 0);
    EXPECT_EQ(Rec().OnPropertyChanged(R::kFtpDest, Folder(192)), 1);
    EXPECT_EQ(Rec().OnPropertyChanged(R::kFtpDest, Folder(193)), -1);
    EXPECT_EQ(Rec().OnPropertyChanged(R::kFtpDest, std::u16string(u"a b")), -1);
    // The folder of 192 letters posts nothing. The length message is this page's own, 3170, while
    // 3143 for bad characters is the one the current-value page uses.
    EXPECT_EQ(site.posted, (std::vector<uint32_t>{3170, 3143}));
    // The last entry, "a b", is still invalid and holds the page until the valid folder below
    // replaces it.
    EXPECT_FALSE(Rec().OnKillActive());
    Rec().OnPropertyChanged(R::kFtpDest, std::u16string(u"/data/"));
    std::u16string text;
    EXPECT_EQ(Rec().CheckAndStore(text), PAGE_STORED);
    EXPECT_EQ(doc.m_usbEdit.SUCP.FNAME, u"odd-name");
    EXPECT_EQ(doc.m_usbEdit.SUCP.DIR, u"/data/");
    Rec().OnPropertyChanged(R::kFtpFile, int32_t{6});
    EXPECT_EQ(U8(std::get<std::u16string>(Value(Rec(), R::kFtpFile))), "<time>_<name>_<serial>");
}

// ---- alarm ----

class AlarmPageTest : public SendPagesTest {
protected:
    // Mode 2 comes first because it works without recipients, so the limit tests are not stopped
    // by a missing one. Channel 0 stands for Ch.1, anything else for Ch.2.
    void On(int channel) {
        Alarm().OnPropertyChanged(A::kMode, int32_t{2});
        Alarm().OnPropertyChanged(channel == 0 ? A::kCh1On : A::kCh2On, int32_t{1});
    }
    // Limits are typed as text but kept as int32_t; std::get throws if the value has another type.
    int32_t Edited(int id) { return std::get<int32_t>(Value(Alarm(), id)); }
};

// A limit is kept as tenths plus 1000, and digits after the first decimal are cut: 25.34 gives 253
// + 1000 = 1253, and -12.55 gives -125 + 1000 = 875. With temperature unit 1, 77 degrees
// Fahrenheit are 25.0 Celsius, hence 1250. The upper end for Ch.1 depends on the model: 110 passes
// on the A2, 155 on the A1. Exponents such as 1e3 are refused.
TEST_F(AlarmPageTest, LimitEntriesBecomeTenthsPlusThousandWithModelRanges) {
    struct Case {
        char16_t model;
        int tempUnit;
        int id;
        const char16_t* text;
        // 0 can stand for a refusal because no accepted row comes near it; even -60 gives 400.
        int32_t stored;  // 0: refused
    } cases[] = {
        {kModelA2, 0, A::kCh1Hi, u"25.34", 1253}, {kModelA2, 0, A::kCh1Lo, u"-12.55", 875},
        {kModelA2, 0, A::kCh1Hi, u"110", 2100},   {kModelA2, 0, A::kCh1Hi, u"110.1", 0},
        {kModelA1, 0, A::kCh1Hi, u"155", 2550},   {kModelA1, 0, A::kCh2Lo, u"-60", 400},
        {kModelA2, 1, A::kCh1Hi, u"77", 1250},    {kModelA2, 0, A::kCh1Hi, u"1e3", 0},
        {kModelA2, 0, A::kCh2Hi, u"100", 2000},   {kModelA2, 0, A::kCh2Hi, u"100.1", 0},
    };
    for (const Case& c : cases) {
        doc.m_usbEdit.m_cModel = c.model;
        doc.m_usbEdit.m_nVariant = 4;
        doc.m_usbEdit.DISP.TEMP = c.tempUnit;
        doc.m_usbRecv = doc.m_usbEdit;
        usb = std::make_unique<CSettingsPageSet>(kTransportUsb, &site, &doc);
        LinkMailFtpPages(*usb);
        ReadAll();
        site.posted.clear();
        // The limits of Ch.1 have lower ids than those of Ch.2, so one comparison finds the
        // channel.
        On(c.id <= A::kCh1Lo ? 0 : 1);
        Alarm().OnPropertyChanged(c.id, std::u16string(c.text));
        if (c.stored) {
            EXPECT_EQ(Edited(c.id), c.stored) << U8(c.text);
            EXPECT_TRUE(site.posted.empty()) << U8(c.text);
        } else {
            EXPECT_EQ(Mark(Alarm(), c.id), -1) << U8(c.text);
            // The messages run parallel to the item ids: 3150 belongs to kCh1Hi, and each later
            // limit adds its distance from that id.
            EXPECT_EQ(site.posted, std::vector<uint32_t>{3150u + static_cast<uint32_t>(c.id - A::kCh1Hi)}) << U8(c.text);
        }
    }
}

TEST_F(AlarmPageTest, FahrenheitIsShownAgainInFahrenheit) {
    doc.m_usbEdit.m_nVariant = 4;
    doc.m_usbEdit.DISP.TEMP = 1;
    doc.m_usbEdit.WARP.ENABLE = 1;
    doc.m_usbEdit.WARP.ROUTE = 2;
    doc.m_usbEdit.WARP.CHEN = 3;
    doc.m_usbEdit.WARP.HI1 = 1250;
    doc.m_usbEdit.WARP.LO1 = 1000;
    doc.m_usbRecv = doc.m_usbEdit;
    ReadAll();
    EXPECT_EQ(U8(Shown(Alarm(), A::kCh1Hi)), "77.0");
    EXPECT_EQ(U8(Shown(Alarm(), A::kCh1Lo)), "32.0");
    EXPECT_EQ(U8(Item(Alarm(), A::kCh1Hi).m_strCaption), "Ch.1 上限値(゜F)");
    EXPECT_EQ(U8(Item(Alarm(), A::kCh2Hi).m_strCaption), "Ch.2 上限値(%)");
}

// With this unit code the fraction is cut, not rounded: 55.7 becomes 55, kept as 550 + 1000 = 1550
// and shown without a decimal.
TEST_F(AlarmPageTest, WholeNumberChannelCutsTheDecimals) {
    doc.m_usbEdit.m_byCh2Unit = 208;
    doc.m_usbRecv = doc.m_usbEdit;
    ReadAll();
    On(1);
    Alarm().OnPropertyChanged(A::kCh2Hi, std::u16string(u"55.7"));
    EXPECT_EQ(Edited(A::kCh2Hi), 1550);
    EXPECT_EQ(U8(Shown(Alarm(), A::kCh2Hi)), "55");
}

TEST_F(AlarmPageTest, ChannelOnWithoutLimitsShowsTheHintAndHoldsThePage) {
    ReadAll();
    On(0);
    // The hint takes the place of a value and carries the invalid mark, so a channel that is on
    // but has no limit cannot be left unnoticed.
    EXPECT_EQ(Shown(Alarm(), A::kCh1Hi), LimitHintText());
    EXPECT_EQ(Mark(Alarm(), A::kCh1Hi), -1);
    EXPECT_FALSE(Alarm().OnKillActive());
    ASSERT_FALSE(site.boxes.empty());
    EXPECT_EQ(site.boxes.back(), InvalidInputMessage(u"警報設定"));
    // A limit entered lets it go; the unticked lower limit is not stored.
    Alarm().SetItemCheck(A::kCh1Lo, 0);
    Alarm().OnPropertyChanged(A::kCh1Hi, std::u16string(u"30"));
    Alarm().SetItemCheck(A::kCh1Hi, 1);
    std::u16string text;
    EXPECT_EQ(Alarm().CheckAndStore(text), PAGE_STORED);
    EXPECT_EQ(doc.m_usbEdit.WARP.HI1, 1300);
    EXPECT_EQ(doc.m_usbEdit.WARP.LO1, 0);
    // Only the bit of the upper limit of Ch.1 is set; the unticked lower limit adds none, and its
    // value is stored as 0.
    EXPECT_EQ(doc.m_usbEdit.WARP.CHEN, 2);
    EXPECT_EQ(doc.m_usbEdit.WARP.ENABLE, 1);
    EXPECT_EQ(doc.m_usbEdit.WARP.ROUTE, 2);
}

// Each limit is valid alone, so typing them marks nothing; the conflict of 20.0 over 25.0 is found
// only when both are compared on leaving. It is reported by a posted message, not by the box for
// invalid items.
TEST_F(AlarmPageTest, UpperBelowLowerIsRefusedWithItsMessage) {
    ReadAll();
    On(0);
    Alarm().SetItemCheck(A::kCh1Hi, 1);
    Alarm().OnPropertyChanged(A::kCh1Hi, std::u16string(u"20.0"));
    Alarm().SetItemCheck(A::kCh1Lo, 1);
    Alarm().OnPropertyChanged(A::kCh1Lo, std::u16string(u"25.0"));
    site.posted.clear();
    EXPECT_FALSE(Alarm().OnKillActive());
    EXPECT_EQ(site.posted, std::vector<uint32_t>{3162});
    EXPECT_TRUE(site.boxes.empty());
    std::u16string text;
    EXPECT_EQ(Alarm().CheckAndStore(text), PAGE_REFUSED);
    // A refusal stores neither limit, so the document keeps the 0 it started with.
    EXPECT_EQ(doc.m_usbEdit.WARP.HI1, 0);
}

// Mode 0 is the e-mail route. As on the current-value page, a missing recipient makes the store
// incomplete but lets the user leave. Any one address will do: here only the third is filled.
TEST_F(AlarmPageTest, MailRouteWithoutRecipientsIsIncompleteAndTheSensorBitsAreBuilt) {
    ReadAll();
    Alarm().OnPropertyChanged(A::kMode, int32_t{0});
    Alarm().OnPropertyChanged(A::kSensor, int32_t{3});
    std::u16string text;
    EXPECT_EQ(Alarm().CheckAndStore(text), PAGE_INCOMPLETE);
    EXPECT_EQ(text, LoadResString(3251));
    EXPECT_TRUE(Alarm().OnKillActive());
    Alarm().OnPropertyChanged(A::kRecip3, std::u16string(u"ops@example.com"));
    EXPECT_EQ(Alarm().CheckAndStore(text), PAGE_STORED);
    // The sensor value sits above the four limit bits: 3 * 16 = 48, with both channels off.
    EXPECT_EQ(doc.m_usbEdit.WARP.CHEN, 48);
    EXPECT_EQ(doc.m_usbEdit.WARP.TO3, u"ops@example.com");
    EXPECT_EQ(Alarm().OnPropertyChanged(A::kComment, std::u16string(65, u'c')), -1);
    ASSERT_FALSE(site.posted.empty());
    EXPECT_EQ(site.posted.back(), 3159u);
}

// CHEN is 24: the 8 turns on the upper limit of Ch.2 and 16 / 16 gives sensor 1. None of the bits
// belongs to Ch.1, so it loads as off and its limit is hidden, although HI1 holds a value.
TEST_F(AlarmPageTest, ChenWithoutChannelOneBitsLoadsChannelOneOff) {
    doc.m_usbEdit.WARP.ENABLE = 1;
    doc.m_usbEdit.WARP.ROUTE = 2;
    doc.m_usbEdit.WARP.CHEN = 8 | 16;
    doc.m_usbEdit.WARP.HI1 = 1300;
    doc.m_usbEdit.WARP.HI2 = 1800;
    doc.m_usbEdit.WARP.TM1 = 45;
    doc.m_usbRecv = doc.m_usbEdit;
    ReadAll();
    EXPECT_EQ(std::get<int32_t>(Value(Alarm(), A::kCh1On)), 0);
    EXPECT_EQ(std::get<int32_t>(Value(Alarm(), A::kCh2On)), 1);
    EXPECT_EQ(std::get<int32_t>(Value(Alarm(), A::kSensor)), 1);
    // 45 is not among the times offered and loads as 60. The correction is not a change, so the
    // mask below is still 0.
    EXPECT_EQ(std::get<int32_t>(Value(Alarm(), A::kCh1Time)), 60);
    EXPECT_FALSE(Visible(Alarm(), A::kCh1Hi));
    EXPECT_TRUE(Visible(Alarm(), A::kCh2Hi));
    EXPECT_FALSE(Visible(Alarm(), A::kRecip1));
    EXPECT_EQ(Alarm().GetModifiedMask(), 0);
    // The loaded 1800 is 80.0, so 81 is a real change and sets the bit of the page.
    Alarm().OnPropertyChanged(A::kCh2Hi, std::u16string(u"81"));
    EXPECT_EQ(Alarm().GetModifiedMask(), UNSENT_ALARM);
}

// Emptying a limit gives the value 0 in both rows, but the mark remembers what was there. After
// "abc" it stays -1 and the item counts as invalid; after "25" it is 0, and the store refuses
// because a ticked limit is missing.
TEST_F(AlarmPageTest, AnEmptiedLimitKeepsTheMarkOfAnInvalidEntry) {
    struct Case {
        const char16_t* before;  // typed into the ticked upper limit, then emptied
        int mark;                // after emptying
        int code;                // of leaving
        std::vector<uint32_t> posted;
    } cases[] = {
        {u"abc", -1, PAGE_INVALID_ITEM, {3150}},
        {u"25", 0, PAGE_REFUSED, {3160}},  // a valid entry emptied: the limit is simply missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.before));
        usb = std::make_unique<CSettingsPageSet>(kTransportUsb, &site, &doc);
        LinkMailFtpPages(*usb);
        ReadAll();
        site.posted.clear();
        site.boxes.clear();
        On(0);
        // The lower limit is valid, so only the upper one can cause the result.
        Alarm().OnPropertyChanged(A::kCh1Lo, std::u16string(u"10"));
        Alarm().SetItemCheck(A::kCh1Hi, 1);
        Alarm().OnPropertyChanged(A::kCh1Hi, std::u16string(c.before));
        EXPECT_EQ(Alarm().OnPropertyChanged(A::kCh1Hi, std::u16string()), c.mark);
        EXPECT_EQ(Edited(A::kCh1Hi), 0);
        std::u16string text;
        EXPECT_EQ(Alarm().CheckAndStore(text), c.code);
        // Compared before OnKillActive, so the list holds only what typing and the one store
        // posted. "abc" posts its message once, and emptying the item adds no second one.
        EXPECT_EQ(site.posted, c.posted);
        EXPECT_FALSE(Alarm().OnKillActive());
        // Only the invalid item brings up a box; the missing limit has already been reported by
        // its posted message.
        EXPECT_EQ(site.boxes, c.code == PAGE_INVALID_ITEM ? std::vector<std::u16string>{InvalidInputMessage(u"警報設定")}
                                                         : std::vector<std::u16string>{});
    }
}

// A change that makes the grid show its values again drops an invalid entry
// with its mark, whichever item it was and whether it stays shown or not.
TEST_F(SendPagesTest, ItemsShownAgainDropTheirInvalidEntryWithItsMark) {
    // The item is first made visible by valid edits, then given an invalid entry, and the trigger
    // changes a different item. The rows cover items that stay shown, such as a subject, and items
    // that the trigger hides, such as the alarm comment.
    struct Case {
        const char* name;
        int page;
        std::vector<std::pair<int, PageValue>> before;  // valid edits that show the item
        int item;
        std::u16string invalid;
        int trigger;
        PageValue value;
    } cases[] = {
        {"rec subject, time-setting type", PAGE_SENDRECDATA, {{R::kOn, int32_t{1}}}, R::kMailSubject,
         std::u16string(70, u's'), R::kTimeSetType, int32_t{1}},
        {"rec folder, time-setting type", PAGE_SENDRECDATA, {{R::kOn, int32_t{1}}, {R::kSendType, int32_t{1}}},
         R::kFtpDest, u"a b", R::kTimeSetType, int32_t{1}},
        {"alarm recipient, channel off",
         PAGE_ALARM,
         {{A::kMode, int32_t{0}}, {A::kCh1On, int32_t{1}}, {A::kCh1Hi, u"30"}, {A::kCh1Lo, u"10"}},
         A::kRecip2,
         std::u16string(65, u'r'),
         A::kCh1On,
         int32_t{0}},
        {"alarm comment, route", PAGE_ALARM, {{A::kMode, int32_t{0}}}, A::kComment, std::u16string(65, u'c'), A::kMode,
         int32_t{2}},
        {"current subject, attachment", PAGE_CURRENT, {{C::kOn, int32_t{1}}}, C::kMailSubject,
         std::u16string(65, u's'), C::kMailAttachOn, int32_t{1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usb = std::make_unique<CSettingsPageSet>(kTransportUsb, &site, &doc);
        LinkMailFtpPages(*usb);
        ReadAll();
        CSettingsPageModel& page = usb->Page(c.page);
        // For the channel row these edits include both limits, because a channel switched on
        // without them would be invalid itself and hide the result.
        for (const auto& [id, v] : c.before) page.OnPropertyChanged(id, v);
        // Remembered before the bad entry: this is the value the item has to show again after the
        // trigger.
        const PageValue valid = Value(page, c.item);
        ASSERT_EQ(page.OnPropertyChanged(c.item, c.invalid), -1);
        page.OnPropertyChanged(c.trigger, c.value);
        EXPECT_TRUE(Item(page, c.item).m_value == valid) << U8(PageValueText(Item(page, c.item).m_value));
        EXPECT_EQ(Mark(page, c.item), 0);
        site.boxes.clear();
        std::u16string text;
        // Some rows have no recipient and end as incomplete, so the test asks only that no invalid
        // item is left to stop the page.
        EXPECT_NE(page.CheckAndStore(text), PAGE_INVALID_ITEM);
        EXPECT_TRUE(site.boxes.empty());
    }
}

}  // namespace
}  // namespace sendtest
