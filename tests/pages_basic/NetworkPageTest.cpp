// The network page: addresses, ports, the wireless items of the wireless
// models, security modes with their keys, and what is stored.

#include "tests/pages_basic/BasicPages.h"

#include "platform/StringTable.h"

namespace basicpages {

template <>
int PageFixture<CSetNetwork>::Code() { return PAGE_NETWORK; }

namespace {

using N = CSetNetwork;

class NetworkPageTest : public PageFixture<CSetNetwork> {
protected:
    // A wireless model with fixed addresses and no security, so the address items are visible and
    // both key items are hidden at the start. DNS2 is empty to show how a missing address is
    // displayed. Tests that need another model, code or key change Dev() before they call Read().
    void SetUp() override {
        DeviceParams& p = Dev();
        p.m_cModel = kModelB1;
        p.m_nVariant = 1;
        p.NETP.DHCP = 0;
        p.NETP.IP = u"10.0.1.55";
        p.NETP.MASK = u"255.255.255.0";
        p.NETP.GW = u"10.0.1.1";
        p.NETP.DNS1 = u"10.0.1.1";
        p.NETP.DNS2 = u"";
        p.NSRV.SOCPT = 8023;
        p.NSRV.HTTPPT = 80;
        p.WLAN.CH = 6;
        p.WLAN.SSID = u"lab-ap";
        p.WLAN.SEC = 0;
        doc.m_lanEdit = p;
    }
    bool Visible(int id) { return ItemOf(id).m_bVisible; }
    // Keeps the order of Items(), so a comparison with a list of ids checks the order in the grid
    // as well as the visibility.
    std::vector<int> VisibleIds() {
        std::vector<int> ids;
        for (const CPageItem& item : PageOf().Items())
            if (item.m_bVisible) ids.push_back(item.m_nId);
        return ids;
    }
    static std::u16string Mode(const char* utf8) { return U16(utf8); }
};

TEST_F(NetworkPageTest, KeyConversions) {
    EXPECT_EQ(HexToKeyText(u"616263"), u"abc");
    // Digits are taken in pairs, and a single digit left at the end becomes a byte of its own: 61,
    // 62, 63 and 4 give "abc" and the character 0x04.
    EXPECT_EQ(HexToKeyText(u"6162634"), std::u16string(u"abc\x04"));
    EXPECT_EQ(HexToKeyText(u"4A4b"), u"JK");
    EXPECT_EQ(KeyTextToHex(u"abc"), u"616263");
    // The way back always writes lower case, so a key read in capitals would not survive a round
    // trip. This is why an untouched key has to be stored as it was read and not converted again.
    EXPECT_EQ(KeyTextToHex(HexToKeyText(u"0A1B2C3D4E")), u"0a1b2c3d4e");
}

TEST_F(NetworkPageTest, KeyRulesOfEveryMode) {
    struct Case {
        const char* mode;
        std::u16string key;
        bool valid;
    };
    // A WEP key has one exact length: 5 characters or 10 hex digits for WEP64, 13 or 26 for
    // WEP128. A WPA key may have 8 to 63 characters, and with 64 it must be all hex digits, so 64
    // times "a" passes while 63 times "a" and a "g" does not. The plain names "WEP64" and
    // "WEP128", which do not say whether the key is text or hex, accept no key at all, and neither
    // does "なし".
    const Case cases[] = {
        {"WEP64(文字列)", u"abcde", true},  {"WEP64(文字列)", u"abcdef", false},
        {"WEP64(HEX)", u"0123456789", true}, {"WEP64(HEX)", u"ABCDEFabcd", true},
        {"WEP64(HEX)", u"012345678g", false}, {"WEP64(HEX)", u"012345678", false},
        {"WEP128(文字列)", u"abcdefghijklm", true}, {"WEP128(文字列)", u"abcdefghijkl", false},
        {"WEP128(HEX)", std::u16string(26, u'f'), true}, {"WEP128(HEX)", std::u16string(25, u'f'), false},
        {"WPA-TKIP", u"1234567", false}, {"WPA-TKIP", u"12345678", true},
        {"WPA2-AES", std::u16string(63, u'z'), true}, {"WPA2-AES", std::u16string(64, u'a'), true},
        {"WPA2-AES", std::u16string(63, u'a') + u"g", false}, {"WPA2-AES", std::u16string(65, u'a'), false},
        {"なし", u"12345678", false}, {"WEP64", u"abcde", false}, {"WEP128", u"abcdefghijklm", false},
        // A text key is sent byte for byte: only printable ASCII can be.
        {"WEP64(文字列)", U16("日本a"), false}, {"WEP64(文字列)", U16("ｱｲｳｴｵ"), false},
        {"WEP64(文字列)", u"abcd\x7f", false}, {"WEP64(文字列)", u"ab\tde", false},
        {"WEP64(文字列)", u" ~a!Z", true}, {"WEP128(文字列)", U16("ｱｲｳｴｵｶｷｸｹｺｻｼｽ"), false},
        {"WEP128(文字列)", U16("abcdefghijké"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWirelessKeyValid(Mode(c.mode), c.key), c.valid) << c.mode << " " << U8(c.key);
}

TEST_F(NetworkPageTest, LoadReplacesOutOfRangeValues) {
    // DHCP knows 0 and 1 only, and 14 is above the highest channel of any variant. Both are shown
    // as 0, which reads as OFF for DHCP and as automatic for the channel.
    Dev().NETP.DHCP = 2;
    Dev().WLAN.CH = 14;
    N& p = Read();
    EXPECT_EQ(CurrentNumber(N::kDhcp), 0);
    EXPECT_EQ(DropDownValueToText(ItemOf(N::kDhcp).m_options, 0), u"OFF");
    EXPECT_EQ(CurrentNumber(N::kChannel), 0);
    EXPECT_EQ(DropDownValueToText(ItemOf(N::kChannel).m_options, 0), U16("自動"));
    EXPECT_EQ(CurrentText(N::kDns2), u"0.0.0.0");
    // Shown corrected, but left untouched each stays as the device gave it.
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().NETP.DHCP, 2);
    EXPECT_EQ(Dev().WLAN.CH, 14);
    EXPECT_EQ(Dev().NETP.DNS2, u"");
    // Chosen by the user, they are stored as chosen.
    EXPECT_EQ(Edit(N::kDhcp, int32_t{1}), 1);
    EXPECT_EQ(Edit(N::kChannel, int32_t{3}), 1);
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().NETP.DHCP, 1);
    EXPECT_EQ(Dev().WLAN.CH, 3);
}

TEST_F(NetworkPageTest, AddressAndPortEntries) {
    struct Case {
        int id;
        PageValue entry;
        int mark;
        uint32_t message;
        PageValue current;
    };
    const Case cases[] = {
        {N::kGw, std::u16string(), 1, 0, std::u16string(u"0.0.0.0")},
        {N::kIp, std::u16string(u"10.0.1.256"), -1, 3117, std::u16string(u"10.0.1.55")},
        {N::kIp, std::u16string(u"10.0.1"), -1, 3117, std::u16string(u"10.0.1.55")},
        {N::kIp, std::u16string(u"192.168.0.9"), 1, 0, std::u16string(u"192.168.0.9")},
        {N::kTcpPort, int32_t{65535}, 1, 0, int32_t{65535}},
        {N::kTcpPort, int32_t{65536}, -1, 3111, int32_t{8023}},
        {N::kTcpPort, int32_t{-1}, -1, 3111, int32_t{8023}},
        {N::kTcpPort, int32_t{0}, 1, 0, int32_t{0}},
        {N::kHttpPort, int32_t{70000}, -1, 3113, int32_t{80}},
        {N::kHttpPort, int32_t{8080}, 1, 0, int32_t{8080}},
        {N::kSsid, std::u16string(32, u's'), 1, 0, std::u16string(32, u's')},
        {N::kSsid, std::u16string(33, u's'), -1, 3114, std::u16string(u"lab-ap")},
        {N::kSsid, std::u16string(), 1, 0, std::u16string()},
        {N::kChannel, int32_t{11}, 1, 0, int32_t{11}},
    };
    for (const Case& c : cases) {
        Read();
        SCOPED_TRACE(U8(ItemOf(c.id).m_strCaption));
        EXPECT_EQ(PageOf().OnPropertyChanged(c.id, c.entry), c.mark);
        EXPECT_EQ(LastPosted(), c.message);
        EXPECT_EQ(*PageOf().Current(c.id), c.current);
        site.posted.clear();
    }
}

TEST_F(NetworkPageTest, PortTextWithALetterIsReportedAndThePortComesBack) {
    Read();
    EXPECT_EQ(Edit(N::kTcpPort, int32_t{9000}), 1);
    // A text that is no number is handled unlike a number out of range. It is not kept with a mark
    // of -1: the last valid port, 9000, comes back with its mark of 1 and the message is 3110
    // instead of 3111.
    EXPECT_EQ(Edit(N::kTcpPort, u"80a"), 1);
    EXPECT_EQ(site.posted, std::vector<uint32_t>{3110});
    EXPECT_EQ(ItemOf(N::kTcpPort).m_value, PageValue(int32_t{9000}));
    // Without an earlier edit the loaded port 80 comes back, so the mark is 0.
    EXPECT_EQ(Edit(N::kHttpPort, u"x"), 0);
    EXPECT_EQ(LastPosted(), 3112u);
    EXPECT_EQ(ItemOf(N::kHttpPort).m_value, PageValue(int32_t{80}));
}

TEST_F(NetworkPageTest, DhcpHidesTheAddressesAndClearsTheirInvalidMarks) {
    N& p = Read();
    EXPECT_EQ(Edit(N::kMask, u"255.255.0"), -1);
    EXPECT_FALSE(p.IsInputValid());
    EXPECT_EQ(Edit(N::kDhcp, int32_t{1}), 1);
    // Hidden items must not keep an invalid mark, or the page would be held by an entry the user
    // can no longer see.
    for (int id : {N::kIp, N::kMask, N::kGw, N::kDns1, N::kDns2}) {
        EXPECT_FALSE(Visible(id));
        EXPECT_EQ(Mark(id), 0);
    }
    // Not only the mark goes: the refused "255.255.0" gives way to the last valid mask, which is
    // also what gets stored.
    EXPECT_EQ(Shown(N::kMask), u"255.255.255.0");
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().NETP.DHCP, 1);
    EXPECT_EQ(Dev().NETP.MASK, u"255.255.255.0");
    // DHCP was loaded as 0, so switching it off again counts as no change although 1 has been
    // stored in between.
    EXPECT_EQ(Edit(N::kDhcp, int32_t{0}), 0);
    EXPECT_TRUE(Visible(N::kIp));
}

// A new security mode shows the grid's values again: an address, port or
// SSID entry left invalid gives way to the last valid value with its mark,
// while the new mode's missing key keeps holding the page until it is typed.
TEST_F(NetworkPageTest, SecurityModeChangeDropsInvalidEntriesButKeepsTheMissingKeyMarked) {
    // The shown value is a text for ports too, since Shown() gives the number as the grid displays
    // it.
    struct Case {
        int id;
        PageValue invalid;
        std::u16string shown;  // the last valid value
    } cases[] = {
        {N::kIp, std::u16string(u"10.0.1.256"), u"10.0.1.55"},
        {N::kDns1, std::u16string(u"10.0"), u"10.0.1.1"},
        {N::kTcpPort, int32_t{65536}, u"8023"},
        {N::kHttpPort, int32_t{70000}, u"80"},
        {N::kSsid, std::u16string(33, u's'), u"lab-ap"},
    };
    // Each round ends with a successful leave that writes SEC 1 and a key into the working copy.
    // Without the saved copy the next round would start in a WEP mode with a key, and the missing
    // key could not be tested.
    const DeviceParams device = Dev();
    for (const Case& c : cases) {
        Dev() = device;
        N& p = Read();
        SCOPED_TRACE(U8(ItemOf(c.id).m_strCaption));
        ASSERT_EQ(p.OnPropertyChanged(c.id, c.invalid), -1);
        // The return value is the mark of the mode itself, which is valid and changed. What is
        // missing shows on the key item, as -1.
        EXPECT_EQ(Edit(N::kSecurity, Mode("WEP64(文字列)")), 1);
        EXPECT_EQ(Shown(c.id), c.shown);
        EXPECT_EQ(Mark(c.id), 0);
        EXPECT_EQ(Mark(N::kWepKey), -1);
        // Emptied before each leave, so that the count tells whether this one leave showed a box.
        site.boxes.clear();
        EXPECT_FALSE(p.OnKillActive());
        EXPECT_EQ(site.boxes.size(), 1u);
        EXPECT_EQ(Edit(N::kWepKey, u"abcde"), 1);
        site.boxes.clear();
        EXPECT_TRUE(p.OnKillActive());
        EXPECT_TRUE(site.boxes.empty());
        // The refused entry was never the page's value, so the loaded address, port and SSID are
        // what leaving stores.
        EXPECT_EQ(Dev().NETP.IP, u"10.0.1.55");
        EXPECT_EQ(Dev().NSRV.SOCPT, 8023);
        EXPECT_EQ(Dev().WLAN.SSID, u"lab-ap");
        EXPECT_EQ(Dev().WLAN.SEC, 1);
    }
}

TEST_F(NetworkPageTest, WiredModelShowsOnlyTheWiredItemsAndStoresWirelessUnchanged) {
    Dev().m_cModel = kModelA1;
    Dev().WLAN.SEC = 3;
    Dev().WLAN.PSK = u"presharedkey";
    N& p = Read();
    // No channel, SSID, security or key item appears, although the record holds a WPA code and a
    // key. These values must come through a leave unchanged even though the user cannot see them.
    EXPECT_EQ(VisibleIds(), (std::vector<int>{N::kDhcp, N::kIp, N::kMask, N::kGw, N::kDns1, N::kDns2, N::kTcpPort,
                                              N::kHttpPort}));
    Edit(N::kDhcp, int32_t{1});
    EXPECT_EQ(VisibleIds(), (std::vector<int>{N::kDhcp, N::kTcpPort, N::kHttpPort}));
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WLAN.SEC, 3);
    EXPECT_EQ(Dev().WLAN.PSK, u"presharedkey");
    EXPECT_EQ(Dev().WLAN.SSID, u"lab-ap");
}

TEST_F(NetworkPageTest, WirelessModelShowsTheKeyItemOfItsMode) {
    Read();
    EXPECT_EQ(VisibleIds(), (std::vector<int>{N::kDhcp, N::kIp, N::kMask, N::kGw, N::kDns1, N::kDns2, N::kTcpPort,
                                              N::kHttpPort, N::kChannel, N::kSsid, N::kSecurity}));
    // The fixture's code 0 shows neither key item. A WEP mode then shows the WEP key and a WPA
    // mode the pre-shared key, so at most one of the two is visible at a time.
    Edit(N::kSecurity, Mode("WEP64(HEX)"));
    EXPECT_TRUE(Visible(N::kWepKey));
    EXPECT_FALSE(Visible(N::kPsk));
    Edit(N::kSecurity, Mode("WPA2-AES"));
    EXPECT_FALSE(Visible(N::kWepKey));
    EXPECT_TRUE(Visible(N::kPsk));
}

TEST_F(NetworkPageTest, ChannelsUpToThirteenOnlyForVariantsFourAndFive) {
    // 3 lies just below the two variants with the longer list. The first choice is 0, the
    // automatic channel, for each of them.
    for (int32_t variant : {1, 3, 4, 5}) {
        Dev().m_nVariant = variant;
        Read();
        const DropDownOptions& o = ItemOf(N::kChannel).m_options;
        EXPECT_EQ(o.back().value, variant == 4 || variant == 5 ? 13 : 11) << variant;
        EXPECT_EQ(o.front().value, 0);
    }
}

TEST_F(NetworkPageTest, DeviceWep64KeyIsShownAsTextAndStoredBackAsRead) {
    Dev().WLAN.SEC = 1;
    Dev().WLAN.WEP = u"4142434445";
    N& p = Read();
    // Code 1 does not tell whether the key was typed as text or as hex digits, so the mode read
    // from the device carries the plain name "WEP64".
    EXPECT_EQ(CurrentText(N::kSecurity), u"WEP64");
    // The stored key is always hex: 41 42 43 44 45 become the five letters.
    EXPECT_EQ(CurrentText(N::kWepKey), u"ABCDE");
    EXPECT_TRUE(Visible(N::kWepKey));
    // Opening the key and leaving it empty keeps it, mode unchanged.
    EXPECT_EQ(Edit(N::kWepKey, u""), 0);
    EXPECT_TRUE(site.posted.empty());
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WLAN.SEC, 1);
    EXPECT_EQ(Dev().WLAN.WEP, u"4142434445");
    EXPECT_EQ(Dev().WLAN.PSK, u"");

    // A key in capitals goes back as read while untouched; a typed key goes in lower case.
    Dev().WLAN.WEP = u"0A0B0C0D0E";
    Read();
    EXPECT_TRUE(PageOf().OnKillActive());
    EXPECT_EQ(Dev().WLAN.WEP, u"0A0B0C0D0E");
    Edit(N::kSecurity, Mode("WEP64(文字列)"));
    // J to N are 4A to 4E, which are stored as "4a4b4c4d4e". The mode with a text key has to be
    // chosen first, because the plain "WEP64" accepts no typed key.
    EXPECT_EQ(Edit(N::kWepKey, u"JKLMN"), 1);
    EXPECT_TRUE(PageOf().OnKillActive());
    EXPECT_EQ(Dev().WLAN.WEP, u"4a4b4c4d4e");
}

TEST_F(NetworkPageTest, DeviceCodesGiveTheirModes) {
    struct Case {
        int32_t code;
        std::u16string wep, psk;
        const char* mode;
    };
    // A code alone is not enough: code 1 with the three-digit key "123" is read as no security,
    // while code 2 with 26 digits is WEP128. The unknown code 7 gives an empty mode. The
    // pre-shared key is taken over for codes 3 and 4 only, so the "x" beside code 0 is dropped.
    const Case cases[] = {
        {0, u"", u"x", "なし"}, {2, std::u16string(26, u'1'), u"", "WEP128"}, {1, u"123", u"", "なし"},
        {3, u"", u"pskpskpsk", "WPA-TKIP"}, {4, u"", u"pskpskpsk", "WPA2-AES"}, {7, u"", u"", ""},
    };
    for (const Case& c : cases) {
        Dev().WLAN.SEC = c.code;
        Dev().WLAN.WEP = c.wep;
        Dev().WLAN.PSK = c.psk;
        Read();
        EXPECT_EQ(CurrentText(N::kSecurity), Mode(c.mode)) << c.code;
        EXPECT_EQ(CurrentText(N::kPsk), c.code >= 3 && c.code <= 4 ? c.psk : u"") << c.code;
    }
}

TEST_F(NetworkPageTest, NewWepModeNeedsAKeyBeforeThePageCanBeLeft) {
    N& p = Read();
    EXPECT_EQ(Edit(N::kSecurity, Mode("WEP128(HEX)")), 1);
    EXPECT_EQ(Mark(N::kWepKey), -1);
    // The zeros are only what the item displays. They are not a key, so the mark stays -1 and the
    // page cannot be left.
    EXPECT_EQ(Shown(N::kWepKey), u"00000000");
    EXPECT_FALSE(p.OnKillActive());
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_EQ(site.boxes[0], LoadResString(3250) + U16("(ネットワーク設定)"));
    EXPECT_EQ(Dev().WLAN.SEC, 0);

    // One digit short of the 26 that WEP128 needs. The entry posts 3115 and the mode in the
    // working copy is still 0.
    EXPECT_EQ(Edit(N::kWepKey, std::u16string(25, u'a')), -1);
    EXPECT_EQ(LastPosted(), 3115u);
    const std::u16string key = u"00112233445566778899AABBCC";
    EXPECT_EQ(Edit(N::kWepKey, key), 1);
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WLAN.SEC, 2);
    // Digits typed as hex are stored exactly as typed, capitals included. Lower case comes only
    // from the conversion of a text key.
    EXPECT_EQ(Dev().WLAN.WEP, key);
}

TEST_F(NetworkPageTest, EmptyKeyBoxWithNoKeyIsReported) {
    Read();
    Edit(N::kSecurity, Mode("WPA-TKIP"));
    EXPECT_EQ(Mark(N::kPsk), -1);
    Edit(N::kPsk, u"");
    EXPECT_EQ(Mark(N::kPsk), -1);
    // There is no earlier key to fall back on, so the empty box is reported. The item displays
    // zeros, while the page's value stays empty.
    EXPECT_EQ(site.posted, std::vector<uint32_t>{3116});
    EXPECT_EQ(Shown(N::kPsk), u"00000000");
    EXPECT_EQ(CurrentText(N::kPsk), u"");
}

TEST_F(NetworkPageTest, KeyOfTheOldModeDoesNotPassForTheNewOne) {
    Dev().WLAN.SEC = 1;
    Dev().WLAN.WEP = u"4142434445";  // "ABCDE" as text
    N& p = Read();
    // The WEP128 text key needs 13 characters: the kept key of 5 must not be stored.
    Edit(N::kSecurity, Mode("WEP128(文字列)"));
    EXPECT_EQ(Mark(N::kWepKey), -1);
    Edit(N::kWepKey, u"");
    EXPECT_EQ(Mark(N::kWepKey), -1);
    // A key is kept here, so the empty box posts nothing, but the key has the wrong length for
    // WEP128 and the item stays invalid.
    EXPECT_TRUE(site.posted.empty());
    EXPECT_FALSE(p.OnKillActive());
    // In a mode the kept key fits, an empty box takes it.
    Edit(N::kSecurity, Mode("WEP64(文字列)"));
    // The kept key is the one that was loaded, so the mark is 0, and leaving stores its digits as
    // they were read.
    EXPECT_EQ(Edit(N::kWepKey, u""), 0);
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WLAN.SEC, 1);
    EXPECT_EQ(Dev().WLAN.WEP, u"4142434445");
}

TEST_F(NetworkPageTest, TextWepKeyIsStoredAsLowerCaseHex) {
    N& p = Read();
    Edit(N::kSecurity, Mode("WEP64(文字列)"));
    // The characters are turned into their codes: Q is 51, u 75, b 62, o 6f and ! is 21.
    EXPECT_EQ(Edit(N::kWepKey, u"Qubo!"), 1);
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WLAN.SEC, 1);
    EXPECT_EQ(Dev().WLAN.WEP, u"5175626f21");
    EXPECT_EQ(Dev().WLAN.PSK, u"");
}

TEST_F(NetworkPageTest, TextWepKeyOutsideAsciiIsReportedAndNeverStored) {
    N& p = Read();
    Edit(N::kSecurity, Mode("WEP64(文字列)"));
    // Both texts take five bytes in the ANSI code page, the first as five half-width letters, the
    // second as 2 + 2 + 1. A check of the byte length alone would let them pass, so the characters
    // themselves must be tested.
    for (const char* typed : {"ｱｲｳｴｵ", "日本a"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(Edit(N::kWepKey, U16(typed)), -1);
        EXPECT_EQ(LastPosted(), 3115u);
        EXPECT_EQ(Mark(N::kWepKey), -1);
    }
    EXPECT_FALSE(p.OnKillActive());
    EXPECT_EQ(Dev().WLAN.SEC, 0);
    EXPECT_EQ(Dev().WLAN.WEP, u"");
}

TEST_F(NetworkPageTest, PreSharedKeyEntries) {
    N& p = Read();
    Edit(N::kSecurity, Mode("WPA2-AES"));
    EXPECT_EQ(Edit(N::kPsk, u"1234567"), -1);
    // With 64 characters the key counts as hex digits, and the "g" at the end is none.
    EXPECT_EQ(Edit(N::kPsk, std::u16string(63, u'a') + u"g"), -1);
    EXPECT_EQ(site.posted, (std::vector<uint32_t>{3116, 3116}));
    const std::u16string hex64(64, u'c');
    EXPECT_EQ(Edit(N::kPsk, hex64), 1);
    // Back to "none": the key item no longer counts.
    EXPECT_EQ(Edit(N::kSecurity, Mode("なし")), 0);
    EXPECT_EQ(Mark(N::kPsk), 0);
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WLAN.SEC, 0);
    // A new mode asks for its key again; an empty box takes the kept key when it fits.
    Edit(N::kSecurity, Mode("WPA2-AES"));
    EXPECT_EQ(Mark(N::kPsk), -1);
    EXPECT_FALSE(p.OnKillActive());
    Edit(N::kPsk, u"");
    // The kept key fits WPA2-AES, so the empty box takes it. The mark is 1 because the device
    // itself had no key.
    EXPECT_EQ(Mark(N::kPsk), 1);
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WLAN.SEC, 4);
    EXPECT_EQ(Dev().WLAN.PSK, hex64);
    EXPECT_EQ(Dev().WLAN.WEP, u"");
}

TEST_F(NetworkPageTest, SecurityModeIsNeverInvalidAndUnknownTextChangesNothing) {
    Read();
    // A text outside the list is ignored: the mode stays "なし" with a mark of 0 and no item becomes
    // invalid.
    EXPECT_EQ(Edit(N::kSecurity, u"WEP256"), 0);
    EXPECT_EQ(CurrentText(N::kSecurity), Mode("なし"));
    const CPageItem& sec = ItemOf(N::kSecurity);
    ASSERT_EQ(sec.m_options.size(), 7u);
    EXPECT_EQ(sec.m_options[1].text, Mode("WEP64(文字列)"));
    EXPECT_EQ(sec.m_options[6].text, Mode("WPA2-AES"));
}

TEST_F(NetworkPageTest, OverTheLanOnlyTheHttpPortIsAvailable) {
    Read(1);
    for (const CPageItem& item : PageOf().Items())
        EXPECT_EQ(item.m_nAvailability, item.m_nId == N::kHttpPort ? 0 : -1) << item.m_nId;
    // Reading over USB again frees all items, so the limits of a LAN read do not outlast it.
    Read(0);
    for (const CPageItem& item : PageOf().Items()) EXPECT_EQ(item.m_nAvailability, 0);
}

}  // namespace
}  // namespace basicpages
