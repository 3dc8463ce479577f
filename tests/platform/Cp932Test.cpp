#include "platform/Cp932.h"

#include <gtest/gtest.h>

using namespace qubo::cp932;

TEST(Cp932, EncodesAsciiKanaAndKanji) {
    struct Case { std::u16string text; std::string bytes; };
    const Case cases[] = {
        {u"", ""},
        {u"abc-123", "abc-123"},
        {u"\\~", "\x5C\x7E"},          // backslash and tilde stay single bytes
        {u"ｱ", "\xB1"},                // half-width katakana is one byte
        {u"ソ表", "\x83\x5C\x95\x5C"},   // second byte 0x5C
        {u"温度", "\x89\xB7\x93\x78"},
        {u"①", "\x87\x40"},            // NEC special character only in CP932
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.text), c.bytes);
        EXPECT_EQ(Decode(c.bytes), c.text);
        EXPECT_EQ(ByteLength(c.text), c.bytes.size());
    }
}

TEST(Cp932, UnencodableCharacterBecomesOneQuestionMark) {
    EXPECT_EQ(Encode(u"a\u00E9b"), "a?b");            // é has no CP932 form
    EXPECT_EQ(Encode(u"x\U0001F600y"), "x?y");        // a surrogate pair is one character
    EXPECT_EQ(Encode(u"\xD800z"), "?z");              // a lone surrogate
    EXPECT_EQ(ByteLength(u"\U0001F600"), 1u);
}

TEST(Cp932, DecodeReplacesBrokenBytes) {
    EXPECT_EQ(Decode("ab\x83"), u"ab\uFFFD");  // lead byte at the end
    EXPECT_EQ(Decode("\x85\x40z"), u"\uFFFD@z");  // an undefined pair costs its lead byte
    EXPECT_EQ(Decode("\x81\xFD"), u"\uFFFD\uF8F1");  // 0xFD is no trail byte
}

// Bytes that iconv leaves undefined are characters of the Windows code page:
// a device text holding them must go back to the device byte for byte.
TEST(Cp932, WindowsSingleBytesGoBackUnchanged) {
    struct Case { std::string bytes; std::u16string text; };
    const Case cases[] = {
        {"\x80", u"\u0080"},
        {"\xA0", u"\uF8F0"},
        {"\xFD", u"\uF8F1"},
        {"\xFE", u"\uF8F2"},
        {"\xFF", u"\uF8F3"},
        // Among other characters; 0x80 and 0xA0 behind a lead byte are trail bytes.
        {"A\x80\x82\xA0\xA0\xFD\x81\x80\xFE\xFF", u"A\u0080あ\uF8F0\uF8F1÷\uF8F2\uF8F3"},
        {"\x83\x5C\xFF", u"ソ\uF8F3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(Encode(c.text), c.bytes) << c.bytes;
        EXPECT_EQ(ByteLength(c.text), c.bytes.size()) << c.bytes;
        // Each ends in one of them: one byte less drops just that character.
        EXPECT_EQ(CutToBytes(c.text, c.bytes.size() - 1), c.text.substr(0, c.text.size() - 1)) << c.bytes;
    }
    // Every byte that starts no double-byte character is one character and comes back.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        if (IsLeadByte(static_cast<unsigned char>(b))) continue;
        const std::u16string text = Decode(one);
        ASSERT_EQ(text.size(), 1u) << b;
        EXPECT_NE(text[0], u'\uFFFD') << b;
        EXPECT_EQ(Encode(text), one) << b;
    }
}

TEST(Cp932, CutNeverSplitsACharacter) {
    const std::u16string text = u"aソ表b";  // 1 + 2 + 2 + 1 bytes
    const std::size_t expectUnits[] = {0, 1, 1, 2, 2, 3, 4, 4};
    for (std::size_t max = 0; max < 8; ++max) {
        std::u16string cut = CutToBytes(text, max);
        EXPECT_EQ(cut.size(), expectUnits[max]) << max;
        EXPECT_LE(ByteLength(cut), max);
    }
    EXPECT_EQ(CutToBytes(u"\U0001F600", 0), u"");
    EXPECT_EQ(CutToBytes(u"\U0001F600", 1), u"\U0001F600");

    const std::string bytes = Encode(text);
    for (std::size_t max = 0; max <= bytes.size(); ++max) {
        std::string_view cut = CutBytes(bytes, max);
        EXPECT_LE(cut.size(), max);
        EXPECT_EQ(Encode(Decode(cut)), cut) << max;  // decodes cleanly: no half character
    }
}

TEST(Cp932, LeadBytes) {
    for (int b = 0; b < 256; ++b) {
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(b)), lead) << b;
    }
}

TEST(Cp932, Utf8RoundTrip) {
    const std::u16string text = u"Qubo 設定ユーティリティ \U0001F600";
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    EXPECT_EQ(FromUtf8("\xFF" "a"), u"\uFFFDa");
}
