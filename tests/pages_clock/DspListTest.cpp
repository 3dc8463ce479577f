// The settings overview from a document: conversions, hidden rows, row names
// with units, the zone lookup of the clock group, the partial refresh, and
// that no password or key is ever shown.

#include <gtest/gtest.h>

#include "core/pages/SetDspList.h"
#include "tests/pages_clock/ClockTestSite.h"

namespace clocktest {
namespace {

// Checks the rows CSetDspList builds from a document by looking them up through their numeric ids.
// Tests write device values through p, which refers to the document's edit copy, then call Load to
// rebuild the page and read the result with Text, Shown and Name. A change in p has no effect on
// the rows until Load or ReloadDspList runs. Text and visibility are separate results: a hidden
// row still exists and may still carry text, so both are checked.
class DspListTest : public ::testing::Test {
protected:
    pagetest::FakeSite site;
    CQuboDocData doc;
    CSetDspList page;
    // Bound to a member of doc, so doc has to stay declared above it; members are constructed in
    // the order of declaration.
    DeviceParams& p = doc.m_usbEdit;

    void SetUp() override {
        page.m_nTransport = kTransportUsb;
        page.Attach(&site, &doc);
        // Starts with the alarm, current-data and recorded-data switches on, so that a hidden row
        // in a test comes from the value under test and not from a group that is off.
        p.m_cModel = kModelA1;
        p.WARP.ENABLE = 1;
        p.WARP.CHEN = 0xF;
        p.CURP.ENABLE = 1;
        p.SUCP.ENABLE = 1;
    }
    // The view's complete read with the page's window made.
    void Load() {
        page.LoadFromDoc();
        // The loaded flag has to be set before BuildGrid, which returns 0 and makes no items
        // without it. Load may run many times in a test, each time on the same page.
        page.m_nLoaded = 1;
        page.m_nShown = 1;
        page.BuildGrid();
    }
    std::string Text(int id) {
        const CPageItem* item = page.FindItem(id);
        // A missing row gives a text that matches no expectation. Shown and Name have no such
        // guard and need an id that exists.
        return item ? U8(std::get<std::u16string>(item->m_value)) : "<none>";
    }
    bool Shown(int id) { return page.FindItem(id)->m_bVisible; }
    std::string Name(int id) { return U8(page.FindItem(id)->m_strCaption); }
};

TEST_F(DspListTest, NothingBeforeTheFirstRead) {
    // LoadFromDoc alone is not enough: the loaded flag is still unset, so the grid stays empty.
    page.LoadFromDoc();
    EXPECT_EQ(page.BuildGrid(), 0);
    EXPECT_TRUE(page.Items().empty());
}

TEST_F(DspListTest, ElevenGroupsHoldEveryRowOnce) {
    Load();
    ASSERT_EQ(CSetDspList::Groups().size(), 11u);
    size_t rows = 0;
    for (const auto& g : CSetDspList::Groups()) rows += g.rows.size();
    // Counted once in the group table and once in the built items, so a row that is listed but not
    // built shows up. Adding a row means raising both numbers.
    EXPECT_EQ(rows, 89u);
    EXPECT_EQ(page.Items().size(), 89u);
    for (const CPageItem& item : page.Items()) EXPECT_FALSE(item.m_strCaption.empty()) << item.m_nId;
}

TEST_F(DspListTest, NetworkRowsFollowDhcpAndTheModel) {
    struct Case {
        char16_t model;
        int dhcp;
        int channel;
        bool addresses, wireless;
        const char* channelText;
    } cases[] = {
        {kModelA1, 1, 3, false, false, "3"},
        {kModelB1, 0, 0, true, true, "自動"},
        {kModelA2, 0, 11, true, false, "11"},
        {kModelB2, 1, 11, false, true, "11"},
    };
    for (const Case& c : cases) {
        p.m_cModel = c.model;
        p.NETP.DHCP = c.dhcp;
        p.WLAN.CH = c.channel;
        Load();
        // The address rows depend on DHCP alone and the wireless rows on the model alone; the four
        // cases cover each combination of the two.
        for (int id : {1511, 1512, 1513, 1514, 1515}) EXPECT_EQ(Shown(id), c.addresses) << id;
        for (int id : {1520, 1521, 1522}) EXPECT_EQ(Shown(id), c.wireless) << id;
        EXPECT_EQ(Text(1510), c.dhcp ? "ON" : "OFF");
        // Checked for the wired models too, where the row is hidden: its text is made regardless.
        // Channel 0 reads as automatic.
        EXPECT_EQ(Text(1520), c.channelText);
    }
}

TEST_F(DspListTest, AlarmLimitsInTheUnitOfTheChannel) {
    // Limits are stored as tenths with 1000 added: 1255 is (1255 - 1000) / 10 = 25.5 and 745 is
    // -25.5. In Fahrenheit 25.5 becomes 25.5 * 1.8 + 32 = 77.9. A stored 0 gives an empty text,
    // not -100.
    struct Case {
        char16_t model;
        int variant, temp, ch2unit;
        int32_t hi1, lo2;
        const char *hi1Text, *lo2Text, *hi1Name, *lo2Name;
    } cases[] = {
        {kModelA1, 0, 0, 0, 1255, 745, "25.5", "-25.5", "Ch.1 上限値(℃)", "Ch.2 下限値(℃)"},
        {kModelA1, 0, 1, 0, 1255, 0, "77.9", "", "Ch.1 上限値(゜F)", "Ch.2 下限値(゜F)"},
        {kModelB1, 5, 1, 0, 1255, 1255, "25.5", "25.5", "Ch.1 上限値(℃)", "Ch.2 下限値(℃)"},
        {kModelA2, 0, 0, 0, 1000, 1555, "0.0", "55", "Ch.1 上限値(℃)", "Ch.2 下限値(%)"},
        {kModelB2, 0, 0, 0xD1, 1000, 1555, "0.0", "55.5", "Ch.1 上限値(℃)", "Ch.2 下限値(%)"},
        {kModelA2, 0, 0, 0, 1000, 995, "0.0", "0", "Ch.1 上限値(℃)", "Ch.2 下限値(%)"},
    };
    for (const Case& c : cases) {
        p.m_cModel = c.model;
        // With variant 5 the rows stay in Celsius even though TEMP is 1, in the value as well as
        // in the unit of the name.
        p.m_nVariant = c.variant;
        p.DISP.TEMP = c.temp;
        p.m_byCh2Unit = static_cast<uint8_t>(c.ch2unit);
        p.WARP.HI1 = c.hi1;
        p.WARP.LO2 = c.lo2;
        Load();
        EXPECT_EQ(Text(1559), c.hi1Text) << c.hi1;
        // For humidity the tenths are cut off, not rounded: 55.5 gives 55 and -0.5 gives 0 without
        // a sign. They are kept only in the case where the channel 2 unit is 0xD1.
        EXPECT_EQ(Text(1564), c.lo2Text) << c.lo2;
        EXPECT_EQ(Name(1559), c.hi1Name);
        EXPECT_EQ(Name(1564), c.lo2Name);
    }
}

TEST_F(DspListTest, AlarmRowsFollowTheSwitchRouteAndChannels) {
    p.WARP.ROUTE = 2;
    // These bits keep the Ch.1 limit rows and hide those of Ch.2, while row 1566 reads Ch.2 only:
    // that row is judged apart from the limit rows.
    p.WARP.CHEN = 0x1 | 0x20;
    Load();
    EXPECT_EQ(Text(1550), "外部接点出力");
    for (int id : {1551, 1552, 1553, 1554, 1555, 1556}) EXPECT_FALSE(Shown(id)) << id;
    for (int id : {1559, 1560, 1561}) EXPECT_TRUE(Shown(id)) << id;
    for (int id : {1563, 1564, 1565}) EXPECT_FALSE(Shown(id)) << id;
    EXPECT_EQ(Text(1566), "Ch.2のみ");

    p.WARP.ROUTE = 0;
    Load();
    EXPECT_EQ(Text(1550), "メール送信と外部接点出力");
    for (int id : {1551, 1552, 1553, 1554, 1555, 1556}) EXPECT_TRUE(Shown(id)) << id;

    // ROUTE is still 0 here, yet row 1550 reads OFF: the switch outweighs the route, and it is the
    // one row left in its group, so the user can see why the rest is gone.
    p.WARP.ENABLE = 0;
    Load();
    EXPECT_EQ(Text(1550), "OFF");
    for (const auto& g : CSetDspList::Groups()) {
        if (g.captionId != 1405) continue;
        for (int id : g.rows) EXPECT_EQ(Shown(id), id == 1550) << id;
    }
}

TEST_F(DspListTest, AdjustmentTextsAndTheirRows) {
    // Coefficients are thousandths, so 1050 and -200 read 1.050x-0.200. The sign of the offset is
    // written even for 0. Only the neutral pair 1000 and 0 hides the row; 998 with offset 0 still
    // shows it.
    struct Case {
        int32_t a, b;
        const char* text;
        bool shown;
    } cases[] = {
        {1050, -200, "1.050x-0.200", true},
        {1000, 150, "1.000x+0.150", true},
        {1000, 0, "1.000x+0.000", false},
        {998, 0, "0.998x+0.000", true},
    };
    for (const Case& c : cases) {
        p.ADJP.A1 = c.a;
        p.ADJP.B1 = c.b;
        Load();
        EXPECT_EQ(Text(1612), c.text);
        EXPECT_EQ(Shown(1612), c.shown) << c.text;
    }
    // In Fahrenheit the coefficients work on Celsius; Ch.2 of a humidity model keeps its name.
    p.DISP.TEMP = 1;
    // Channel 2 of this model is humidity, which is not converted, so only Ch.1 gets the note
    // about Celsius. With kModelB1 both channels measure temperature and both names carry it.
    p.m_cModel = kModelA2;
    Load();
    EXPECT_EQ(Name(1612), "Ch.1 アジャストメント(℃に変換して算出)");
    EXPECT_EQ(Name(1613), "Ch.2 アジャストメント");
    EXPECT_EQ(Text(1611), "゜F");
    p.m_cModel = kModelB1;
    Load();
    EXPECT_EQ(Name(1613), "Ch.2 アジャストメント(℃に変換して算出)");
}

TEST_F(DspListTest, IntervalTexts) {
    // The first value is in minutes, the other two in seconds. Whole units are shown: 119 seconds
    // read 1 min., and 3600 seconds of recording stay 60 min. rather than turning into an hour.
    struct Case {
        int32_t cur, web, rec;
        const char *curText, *webText, *recText;
    } cases[] = {
        {30, 30, 59, "30 min.", "30 sec.", "59 sec."},
        {60, 600, 60, "1 hour", "10 min.", "1 min."},
        {180, 119, 3600, "3 hours", "1 min.", "60 min."},
    };
    for (const Case& c : cases) {
        p.CURP.INT = c.cur;
        p.WEBP.INT = c.web;
        p.m_nRecInterval = c.rec;
        Load();
        EXPECT_EQ(Text(1541), c.curText);
        EXPECT_EQ(Text(1482), c.webText);
        EXPECT_EQ(Text(1610), c.recText);
    }
}

TEST_F(DspListTest, SerialAndMacTexts) {
    // The serial number is written as eight upper-case hex digits: 2748 is 0xABC, so 00000ABC. The
    // MAC text joins six pairs with five dashes even if pairs are missing, so an empty address
    // leaves just the dashes and 0011 gives 00-11 followed by four.
    struct Case {
        uint32_t ser;
        std::u16string mac;
        const char *serText, *macText;
    } cases[] = {
        {2748, u"001122aabbcc", "00000ABC", "00-11-22-AA-BB-CC"},
        {0xe08a1234, u"", "E08A1234", "-----"},
        {1, u"0011", "00000001", "00-11----"},
    };
    for (const Case& c : cases) {
        p.UINF.SER = c.ser;
        p.EBSTS.MAC = c.mac;
        Load();
        EXPECT_EQ(Text(1467), c.serText);
        EXPECT_EQ(Text(1466), c.macText);
    }
}

TEST_F(DspListTest, SendingRowsFollowSwitchMethodAndSchedule) {
    p.CURP.ROUTE = 0;
    p.CURP.BIND = 0;
    p.SUCP.ROUTE = 1;
    p.SUCP.EVT1 = u"10#230";
    Load();
    for (int id : {1541, 1542, 1545, 1546, 1547}) EXPECT_TRUE(Shown(id)) << id;
    for (int id : {1543, 1544, 1548}) EXPECT_FALSE(Shown(id)) << id;
    // Row 1586 and rows 1571 to 1578 exclude each other: ROUTE 1 shows the first, ROUTE 0 the
    // others.
    EXPECT_TRUE(Shown(1586));
    for (int id = 1571; id <= 1578; ++id) EXPECT_FALSE(Shown(id)) << id;
    for (int id : {1580, 1581}) EXPECT_TRUE(Shown(id)) << id;
    for (int id : {1582, 1583, 1584}) EXPECT_FALSE(Shown(id)) << id;

    p.CURP.BIND = 1;
    p.SUCP.EVT1 = u"100830";
    p.SUCP.ROUTE = 0;
    Load();
    EXPECT_TRUE(Shown(1548));
    EXPECT_FALSE(Shown(1586));
    for (int id = 1571; id <= 1578; ++id) EXPECT_TRUE(Shown(id)) << id;
    EXPECT_EQ(Text(1579), "Eメール");

    p.CURP.ENABLE = 0;
    p.SUCP.ENABLE = 0;
    Load();
    for (const auto& g : CSetDspList::Groups()) {
        if (g.captionId != 1404 && g.captionId != 1406) continue;
        // With both switches off, each group keeps just the row of its own switch, 1540 or 1570.
        for (int id : g.rows) EXPECT_EQ(Shown(id), id == 1540 || id == 1570) << id;
    }
}

TEST_F(DspListTest, EncodingRowsByVariant) {
    struct Case {
        int variant, mail, ftp;
        const char *mailText, *ftpText;
        bool shown;
    } cases[] = {
        {5, 0, 2, "ISO-2022-JP", "EUC-JP", true},
        {5, 1, 0, "UTF-8", "変換しない", true},
        {3, 1, 1, "", "", false},
        {0, 1, 1, "", "", true},
    };
    for (const Case& c : cases) {
        // A new page per case, so that an expected empty text cannot be mixed up with one left by
        // the case before.
        CSetDspList fresh;
        fresh.m_nTransport = kTransportUsb;
        fresh.Attach(&site, &doc);
        p.m_nVariant = c.variant;
        p.ENCD.MAIL = c.mail;
        p.ENCD.FTP = c.ftp;
        fresh.LoadFromDoc();
        fresh.m_nLoaded = 1;
        fresh.BuildGrid();
        // Empty text and hidden row are different outcomes: variant 3 gives both, while variant 0
        // shows the rows without a text.
        EXPECT_EQ(U8(fresh.RowText(1593)), c.mailText) << c.variant;
        EXPECT_EQ(U8(fresh.RowText(1603)), c.ftpText) << c.variant;
        EXPECT_EQ(fresh.FindItem(1593)->m_bVisible, c.shown);
        EXPECT_EQ(fresh.FindItem(1603)->m_bVisible, c.shown);
    }
}

TEST_F(DspListTest, DaylightSavingRowOnlyForAKnownZoneWithDates) {
    struct Case {
        std::u16string zone;
        bool shown;
    } cases[] = {
        {u"(UTC-08:00) Pacific Time (US & Canada)", true},
        {u"(GMT-08:00) Pacific Time (US & Canada)", true},
        {u"(UTC+09:00) Osaka, Sapporo, Tokyo", false},
        {u"(UTC+05:17) Nowhere", false},
        {u"", false},
    };
    // The same rule text, switched on, for every zone, so only the zone decides whether the row is
    // shown. That is why row 1532 reads ON even where it is hidden.
    p.DTIM.DST = u"10300+0802001100+010200+60";
    for (const Case& c : cases) {
        p.DTIM.ZONE = c.zone;
        Load();
        EXPECT_EQ(Shown(1532), c.shown) << U8(c.zone);
        EXPECT_EQ(Text(1531), U8(c.zone));
        EXPECT_EQ(Text(1532), "ON");
    }
}

TEST_F(DspListTest, ClockRowsAndSntpFollowsTheCorrection) {
    p.DTIM.FORM = 4;
    p.DTIM.SYNC = 0;
    p.NSRV.SNTP1 = u"ntp.example";
    Load();
    // The format row shows a fixed sample date in the chosen format, not the device's clock.
    EXPECT_EQ(Text(1533), "01-03-2012");
    EXPECT_EQ(Text(1534), "OFF");
    EXPECT_FALSE(Shown(1535));
    p.DTIM.SYNC = 1;
    Load();
    EXPECT_TRUE(Shown(1535));
    EXPECT_EQ(Text(1535), "ntp.example");
}

TEST_F(DspListTest, ClockRefreshChangesOnlyTheClockAndRecordGroups) {
    p.UINF.NAME = u"before";
    p.DTIM.ZONE = u"zone before";
    Load();
    p.UINF.NAME = u"after";
    p.DTIM.ZONE = u"zone after";
    p.ADJP.A1 = 1100;
    // Three values changed, but only the clock part is refreshed: the name keeps its old text
    // while the zone and the adjustment follow. The two flags combined renew the name as well.
    page.ReloadDspList(CSetDspList::kClock);
    EXPECT_EQ(Text(1450), "before");
    EXPECT_EQ(Text(1531), "zone after");
    EXPECT_EQ(Text(1612), "1.100x+0.000");
    page.ReloadDspList(CSetDspList::kAllButClock | CSetDspList::kClock);
    EXPECT_EQ(Text(1450), "after");
}

TEST_F(DspListTest, NoPasswordKeyOrGroupSettingIsEverShown) {
    // All seven values share this beginning, so one search catches each of them; the endings tell
    // which one leaked when a test fails.
    const std::u16string secret = u"SECRETx9";
    p.NETP.PW = secret + u"pw";
    p.NSRV.AUTHPW = secret + u"auth";
    p.NSRV.POPPW = secret + u"pop";
    p.NSRV.FTPPW = secret + u"ftp";
    p.WLAN.WEP = secret + u"wep";
    p.WLAN.PSK = secret + u"psk";
    p.GRPP.NAME = secret + u"grp";
    // A wireless model with authentication on, so that rows which depend on these settings are not
    // missed.
    p.m_cModel = kModelB2;
    p.NSRV.AUTHEN = 1;
    p.NSRV.BEFORE = 1;
    Load();
    // Goes through hidden items too, because hiding a row would still leave the secret in its
    // value.
    for (const CPageItem& item : page.Items()) {
        EXPECT_EQ(U8(std::get<std::u16string>(item.m_value)).find("SECRET"), std::string::npos) << item.m_nId;
        EXPECT_EQ(U8(item.m_strCaption).find("SECRET"), std::string::npos) << item.m_nId;
    }
}

TEST_F(DspListTest, DeviceRowsConvertDisplayModeAndLock) {
    struct Case {
        int mode;
        const char* text;
    } cases[] = {{3, "交互表示"}, {1, "Ch.1のみ表示"}, {2, "Ch.2のみ表示"}, {0, ""}};
    for (const Case& c : cases) {
        p.DISP.MODE = c.mode;
        // The display mode doubles as the lock value, which shows that 3, 1 and 2 all read as ON
        // and only 0 as OFF.
        p.BLOC.POW = c.mode;
        Load();
        EXPECT_EQ(Text(1456), c.text);
        EXPECT_EQ(Text(1455), c.mode ? "ON" : "OFF");
    }
}

}  // namespace
}  // namespace clocktest
