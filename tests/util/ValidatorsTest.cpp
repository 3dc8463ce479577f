/*
 * Checks the input validators, the number parsers, the rounding for display and a few decoders of
 * device values. The validators return 1 for acceptable text and 0 otherwise. The parsers and
 * RoundToDigits also write to an output argument, which must keep its value when the input is
 * refused, so the tests fill it beforehand. CheckDhcpText goes the other way round and returns 0
 * for a match.
 */
#include "core/util/Validators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One input and the return value expected for it, 1 or 0.
struct TextCase {
    std::u16string_view text;
    int valid;
};

// Runs one validator over its cases; name only labels the failures. Characters outside ASCII are
// narrowed in that label and come out garbled there, while the validator gets the full text.
void CheckAll(const char* name, int (*fn)(std::u16string_view), std::initializer_list<TextCase> cases) {
    for (const auto& c : cases) {
        std::u16string copy(c.text);
        EXPECT_EQ(fn(copy), c.valid) << name << " of \"" << std::string(c.text.begin(), c.text.end()) << "\"";
    }
}

}  // namespace

TEST(Validators, CharacterSetsAndShapes) {
    // Empty text passes, but a sign alone does not. A point may lead, as in .5, yet must be
    // followed by a digit. Full-width digits are refused.
    CheckAll("IsDecimalText", IsDecimalText,
             {{u"", 1}, {u"+", 0}, {u"-", 0}, {u"+5", 1}, {u"-0.5", 1}, {u".5", 1}, {u"-.5", 1},
              {u"5.", 0}, {u".", 0}, {u"5-", 0}, {u"1.2.3", 0}, {u"++1", 0}, {u"+-1", 0},
              {u"1e5", 0}, {u"12", 1}, {u" 1", 0}, {u"１", 0}});
    CheckAll("IsHexText", IsHexText,
             {{u"", 1}, {u"0123456789abcdefABCDEF", 1}, {u"g", 0}, {u"0x1", 0}, {u"-1", 0}, {u"ａ", 0}});
    CheckAll("IsAlnumText", IsAlnumText,
             {{u"", 1}, {u"abcXYZ019", 1}, {u"a_b", 0}, {u"a b", 0}, {u"é", 0}});
    CheckAll("IsIdText", IsIdText,
             {{u"", 1}, {u"user-01/a_b", 1}, {u"a.b", 0}, {u"a@b", 0}, {u"a b", 0}, {u"名前", 0}});
    // Unlike the checks above this one refuses empty text. It wants exactly four parts from 0 to
    // 255, where leading zeros are allowed, and a part too long for an int must not wrap into the
    // range.
    CheckAll("IsIpAddressText", IsIpAddressText,
             {{u"", 0}, {u"0.0.0.0", 1}, {u"255.255.255.255", 1}, {u"01.002.3.4", 1},
              {u"256.1.1.1", 0}, {u"1.2.3.256", 0}, {u"1.2.3.4.5", 0}, {u"1..2.3", 0},
              {u"1.2.3.", 0}, {u".1.2.3", 0}, {u"1.2.3", 0}, {u"1.2.3.-4", 0},
              {u"99999999999.1.1.1", 0}, {u"1.2.3.4 ", 0}, {u"a.b.c.d", 0}});
}

TEST(Validators, FileNameTestsBytesNotCharacters) {
    // In CP932 ソ 表 能 end in 0x5C ('\\') and ポ in 0x7C ('|'). A character that
    // CP932 cannot hold becomes '?', which a file name may not contain.
    CheckAll("IsFileNameText", IsFileNameText,
             {{u"", 1}, {u"ソ表", 1}, {u"能力ポート", 1}, {u"データ_01", 1}, {u"report.csv", 1}, {u"a b", 1},
              {u"a&b", 0}, {u"a\\b", 0}, {u"a/b", 0}, {u"a:b", 0}, {u"a;b", 0}, {u"a,b", 0},
              {u"a*b", 0}, {u"a?b", 0}, {u"a\"b", 0}, {u"a<b", 0}, {u"a>b", 0}, {u"a|b", 0},
              {u"ソ\\", 0}, {u"😀", 0}});
}

TEST(Validators, GetIntFromText) {
    struct Case {
        std::u16string_view text;
        int valid;
        std::int32_t value;
    };
    // Digits and signs are the accepted characters, and reading stops where the number ends:
    // "12-3" gives 12, "+-5" gives 0. Values beyond 32 bits are held at the nearest limit, so
    // 2147483648 becomes 2147483647 and still counts as valid.
    const Case cases[] = {
        {u"", 1, 0},
        {u"12", 1, 12},
        {u"-12", 1, -12},
        {u"+7", 1, 7},
        {u"12-3", 1, 12},
        {u"+-5", 1, 0},
        {u"--", 1, 0},
        {u"-", 1, 0},
        {u"2147483647", 1, std::numeric_limits<std::int32_t>::max()},
        {u"2147483648", 1, std::numeric_limits<std::int32_t>::max()},
        {u"-2147483648", 1, std::numeric_limits<std::int32_t>::min()},
        {u"-2147483649", 1, std::numeric_limits<std::int32_t>::min()},
        {u"99999999999999999999999999", 1, std::numeric_limits<std::int32_t>::max()},
        {u"-99999999999999999999999999", 1, std::numeric_limits<std::int32_t>::min()},
        {u"1.5", 0, 0},
        {u" 1", 0, 0},
        {u"0x10", 0, 0},
    };
    for (const auto& c : cases) {
        // A value none of the cases yields, so refused text can be seen to leave the output alone.
        std::int32_t v = 4242;
        EXPECT_EQ(GetIntFromText(c.text, v), c.valid) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(v, c.valid ? c.value : 4242) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(Validators, GetHexFromText) {
    struct Case {
        std::u16string_view text;
        int valid;
        std::uint32_t value;
    };
    // Too large a value is refused here, not held at the limit as in GetIntFromText. What counts
    // is the value and not the number of digits: leading zeros are fine, 100000000 needs 33 bits.
    const Case cases[] = {
        {u"", 1, 0},
        {u"ff", 1, 0xFF},
        {u"DeadBeef", 1, 0xDEADBEEF},
        {u"FFFFFFFF", 1, 0xFFFFFFFF},
        {u"0000000000FFFFFFFF", 1, 0xFFFFFFFF},
        {u"100000000", 0, 0},
        {u"g1", 0, 0},
        {u"-1", 0, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t v = 4242;
        EXPECT_EQ(GetHexFromText(c.text, v), c.valid) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(v, c.valid ? c.value : 4242u) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(Validators, GetOneDecimalFromText) {
    struct Case {
        std::u16string_view text;
        int valid;
        double value;
    };
    // Digits after the first decimal are cut, not rounded, and 1e-8 is added away from zero: 12.39
    // gives 12.30000001. The sign survives even when the rest is zero, so -0.05 gives -0.00000001.
    // A second point or a late sign ends the number, as in "1.2.3" and "7-".
    const Case cases[] = {
        {u"12.39", 1, 12.3 + 1e-8},
        {u"-0.05", 1, -1e-8},
        {u"3", 1, 3.0 + 1e-8},
        {u"-12.39", 1, -12.3 - 1e-8},
        {u".5", 1, 0.5 + 1e-8},
        {u"5.", 1, 5.0 + 1e-8},
        {u"1.2.3", 1, 1.2 + 1e-8},
        {u"7-", 1, 7.0 + 1e-8},
        {u"+2.25", 1, 2.2 + 1e-8},
        {u"0", 1, 1e-8},
        {u"", 0, 0},
        {u".", 0, 0},
        {u"+-5", 0, 0},
        {u"-", 0, 0},
        {u"1e5", 0, 0},
        {u"1,5", 0, 0},
    };
    for (const auto& c : cases) {
        double v = 42.0;
        EXPECT_EQ(GetOneDecimalFromText(c.text, v), c.valid) << std::string(c.text.begin(), c.text.end());
        // The tolerance is far below 1e-8, so a missing or wrongly signed offset fails.
        if (c.valid)
            EXPECT_NEAR(v, c.value, 1e-12) << std::string(c.text.begin(), c.text.end());
        else
            EXPECT_EQ(v, 42.0);
    }
}

TEST(Validators, RoundToDigits) {
    struct Case {
        int digits;
        double value;
        std::u16string_view text;
    };
    // The digits are counted from the first integer place, a leading zero included: 0.00123 with 4
    // digits is 0.001. A carry that adds an integer place takes one from the decimals, so 9.9995
    // gives 10.00 and not 10.000. When the integer part alone has more places than asked for, the
    // rest become zeros, as 123.4 with 2 digits gives 120.
    const Case cases[] = {
        {4, 1.5, u"1.500"},
        {4, 0.5, u"0.500"},
        {4, 12.3456, u"12.35"},
        {4, 0.00123, u"0.001"},
        {4, -2.345678, u"-2.346"},
        {4, 0.0, u"0.000"},
        {1, 0.0, u"0."},
        {4, 0.99996, u"1.000"},
        {4, 0.0006, u"0.001"},
        {4, 9.9995, u"10.00"},
        {4, 0.00049, u"0.000"},
        {5, 123.456, u"123.46"},
        {5, -99.9999, u"-100.00"},
        {2, 12.5, u"13"},
        {1, 9.6, u"10"},
        {9, 1.25, u"1.250000"},  // "%f" gives only seven digits here
        // outside the range: the integer places are kept
        {2, 123.4, u"120"},
        {2, 999.7, u"1000"},
    };
    for (const auto& c : cases) {
        std::u16string text = u"untouched";
        double r = RoundToDigits(c.digits, text, c.value);
        EXPECT_EQ(text, c.text) << c.digits << " " << c.value;
        // The result is the text's value.
        std::string narrow(text.begin(), text.end());
        EXPECT_DOUBLE_EQ(r, std::stod(narrow)) << narrow;
    }
    // Digits may be 1 to 9. Outside that the function returns 0.0 without touching the text, so
    // the return value alone cannot tell this from a real zero.
    for (int bad : {0, 10, -1}) {
        std::u16string text = u"untouched";
        EXPECT_EQ(RoundToDigits(bad, text, 1.5), 0.0);
        EXPECT_EQ(text, u"untouched");
    }
    std::u16string text = u"untouched";
    // Values that are not finite are turned away like a bad digit count.
    EXPECT_EQ(RoundToDigits(4, text, std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(RoundToDigits(4, text, std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(text, u"untouched");
    // Very large magnitudes do not overflow anything.
    EXPECT_DOUBLE_EQ(RoundToDigits(3, text, 1.23456e300), 1.23e300);
}

TEST(DeviceValues, ModelNameAndAlarmOutput) {
    // The four codes follow one another in ASCII, 0x38 to 0x3B, so 7 and < are the nearest
    // characters on either side without a model.
    EXPECT_EQ(GetModelName(u'8'), u"Qubo-A1");
    EXPECT_EQ(GetModelName(u'9'), u"Qubo-B1");
    EXPECT_EQ(GetModelName(u':'), u"Qubo-A2");
    EXPECT_EQ(GetModelName(u';'), u"Qubo-B2");
    EXPECT_EQ(GetModelName(u'7'), u"");
    EXPECT_EQ(GetModelName(u'<'), u"");
    EXPECT_EQ(GetModelName(0), u"");

    EXPECT_EQ(GetAlarmOutputIndex(0), 0);
    // The index is the value of bits 4 and 5: 0x20 gives 2.
    EXPECT_EQ(GetAlarmOutputIndex(0x10), 1);
    EXPECT_EQ(GetAlarmOutputIndex(0x20), 2);
    EXPECT_EQ(GetAlarmOutputIndex(0x30), 3);
    // 0xCF has every bit set except those two.
    EXPECT_EQ(GetAlarmOutputIndex(0x0F | 0xC0), 0);  // other bits do not count
    EXPECT_EQ(GetAlarmOutputIndex(0xFF), 3);
}

TEST(DeviceValues, CheckDhcpText) {
    // Here 0 means the text holds DHCP, with only hex digits where the brackets follow, and 1 that
    // it does not. A text cut off early, such as "DHCP(01", still matches, and so does one with
    // something in front. Capitals matter in the word but not in the digits.
    const std::pair<std::u16string_view, int> cases[] = {
        {u"DHCP(0123ABCD)", 0},
        {u"DHCP(0123abcd)", 0},
        {u"DHCP", 0},
        {u"DHCP(", 0},
        {u"DHCP(01", 0},
        {u"DHCP(0123ABCG)", 1},
        {u"DHCP(0123 BCD)", 1},
        {u"192.168.0.10", 1},
        {u"", 1},
        {u"dhcp(0123ABCD)", 1},
        {u"host-DHCP(0000FFFF)", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CheckDhcpText(text), expected) << std::string(text.begin(), text.end());
}
