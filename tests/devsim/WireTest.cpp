// The simulator's own frame code against fixed byte vectors.

#include "devsim/device/Escape.h"
#include "devsim/device/Wire.h"

#include <gtest/gtest.h>

using devsim::wire::Bytes;
namespace wire = devsim::wire;

// Checks frame building and parsing, number and status texts and byte escaping, mostly against
// bytes written out by hand, so that a mistake shared by Build and Parse still shows. A frame is
// the magic Q7, a 16-bit body length, the body and a 16-bit sum of the body's bytes, both numbers
// low byte first. The body is the command name, a colon and the items, each a key, '=', a 16-bit
// length and the raw value. B takes ints so that a vector can mix characters and numbers.
static Bytes B(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<unsigned char>(x));
    return b;
}

TEST(DevsimWire, CommandWithoutItemsIsTwelveBytes) {
    const Bytes f = wire::Build("RUINF", {});
    // The body "RUINF:" has 6 bytes, which add up to 446, or 0x01BE.
    EXPECT_EQ(f, B({'Q', '7', 0x06, 0x00, 'R', 'U', 'I', 'N', 'F', ':', 0xBE, 0x01}));
}

TEST(DevsimWire, ItemEncodings) {
    struct Case {
        const char* name;
        wire::Item item;
        Bytes itemBytes;
    };
    const Case cases[] = {
        {"number", {"INT", "60"}, B({'I', 'N', 'T', '=', 0x02, 0x00, '6', '0'})},
        {"negative", {"INT", "-5"}, B({'I', 'N', 'T', '=', 0x02, 0x00, '-', '5'})},
        {"empty", {"DESC", ""}, B({'D', 'E', 'S', 'C', '=', 0x00, 0x00})},
        {"cp932", {"NAME", "\x93\x8c\x8b\x9e"}, B({'N', 'A', 'M', 'E', '=', 0x04, 0x00, 0x93, 0x8c, 0x8b, 0x9e})},
    };
    for (const auto& c : cases) {
        const Bytes f = wire::Build("WWEBP", {c.item});
        // Cuts off the four bytes of magic and length in front and the two checksum bytes behind.
        const Bytes body(f.begin() + 4, f.end() - 2);
        Bytes want{'W', 'W', 'E', 'B', 'P', ':'};
        want.insert(want.end(), c.itemBytes.begin(), c.itemBytes.end());
        EXPECT_EQ(body, want) << c.name;
        EXPECT_EQ(f[2] | (f[3] << 8), static_cast<int>(want.size())) << c.name;
        // The expected sum comes from the library itself, so this checks where it is stored and in
        // which byte order; the sum's own value is checked by the tests before and after this one.
        const unsigned sum = wire::Checksum(want.data(), want.size());
        EXPECT_EQ(f[f.size() - 2] | (f[f.size() - 1] << 8), static_cast<int>(sum)) << c.name;
        // and back
        const auto p = wire::Parse(f);
        ASSERT_EQ(p.error, wire::ParseError::None) << c.name;
        ASSERT_EQ(p.frame.items.size(), 1u);
        EXPECT_EQ(p.frame.items[0].key, c.item.key);
        EXPECT_EQ(p.frame.items[0].value, c.item.value);
    }
}

TEST(DevsimWire, LengthFieldAboveOneByteAndChecksumWraps) {
    const std::string big(300, '\xff');
    const Bytes f = wire::Build("WUINF", {{"NAME", big}});
    // "WUINF:", "NAME=", the item's length field and its value: 313 bytes, or 0x0139, so both
    // bytes of the length field are in use.
    const std::size_t body = 6 + 5 + 2 + 300;
    EXPECT_EQ(f.size(), body + 6);
    EXPECT_EQ(f[2], body & 0xFF);
    EXPECT_EQ(f[3], body >> 8);
    // Added up here without wire::Checksum. The bytes total 77346, which no longer fits 16 bits
    // and leaves 11810.
    unsigned sum = 0;
    for (std::size_t i = 4; i < 4 + body; ++i) sum += f[i];
    EXPECT_EQ(f[4 + body] | (f[5 + body] << 8), static_cast<int>(sum & 0xFFFF));
}

TEST(DevsimWire, ParseRejectsBrokenFrames) {
    const Bytes good = wire::Build("RNETP", {{"A", "1"}});
    struct Case {
        const char* name;
        Bytes bytes;
        wire::ParseError error;
    };
    Bytes badMagic = good;
    badMagic[1] = '8';
    Bytes badSum = good;
    // One flipped bit in the sum's high byte; the length and the body stay valid.
    badSum.back() ^= 1;
    Bytes shortFrame(good.begin(), good.end() - 1);
    // The sum matches the body, so the missing colon is the only thing left to reject.
    Bytes noColon = B({'Q', '7', 5, 0, 'R', 'U', 'I', 'N', 'F', 0x84, 0x01});  // sum 0x0184
    Bytes lower = wire::Build("ruinf", {});
    // An item whose length runs past the body.
    Bytes overrun = B({'Q', '7', 9, 0, 'E', ':', 'K', '=', 9, 0, 'a', 'b', 'c', 0, 0});
    // The item claims 9 bytes where 3 are left. The sum is filled in afterwards, over the 9 body
    // bytes from offset 4, so that the frame fails on the item and not on its checksum.
    const uint16_t s = wire::Checksum(overrun.data() + 4, 9);
    overrun[13] = s & 0xFF;
    overrun[14] = s >> 8;
    const Case cases[] = {
        {"magic", badMagic, wire::ParseError::BadMagic},
        {"checksum", badSum, wire::ParseError::BadChecksum},
        {"length", shortFrame, wire::ParseError::BadLength},
        {"tiny", B({'Q', '7'}), wire::ParseError::TooShort},
        {"colon", noColon, wire::ParseError::NoColon},
        {"lower-case name", lower, wire::ParseError::BadCommand},
        {"item overrun", overrun, wire::ParseError::BadItem},
    };
    for (const auto& c : cases) EXPECT_EQ(wire::Parse(c.bytes).error, c.error) << c.name;
}

TEST(DevsimWire, IntegersAndStatusTexts) {
    EXPECT_EQ(wire::ParseInt("+500"), 500);
    EXPECT_EQ(wire::ParseInt("-0"), 0);
    EXPECT_EQ(wire::ParseInt("-200"), -200);
    EXPECT_FALSE(wire::ParseInt(""));
    EXPECT_FALSE(wire::ParseInt("1.5"));
    EXPECT_FALSE(wire::ParseInt(" 1"));
    // One sign at most, and digits must follow it.
    EXPECT_FALSE(wire::ParseInt("+-1"));
    EXPECT_TRUE(wire::IsStatusText("2-9"));
    // The first dash separates the two numbers, the second is the sign of the latter.
    EXPECT_TRUE(wire::IsStatusText("0--5"));
    EXPECT_TRUE(wire::IsStatusText("7-507"));
    EXPECT_FALSE(wire::IsStatusText("29"));
    EXPECT_FALSE(wire::IsStatusText("2-"));
    EXPECT_FALSE(wire::IsStatusText("a-1"));
}

TEST(DevsimEscape, RoundTripsEveryByte) {
    std::string all;
    // Includes the zero byte and the backslash, which a plain text sample would easily miss.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(devsim::UnescapeBytes(devsim::EscapeBytes(all)), all);
    EXPECT_EQ(devsim::UnescapeBytes(devsim::EscapeBytes(all, true)), all);
    EXPECT_EQ(devsim::EscapeBytes("a b\\c\x81"), "a\\x20b\\\\c\\x81");
    // With the second argument set, blanks stay as they are; without it they become \x20, as in
    // the line above.
    EXPECT_EQ(devsim::EscapeBytes("a b", true), "a b");
    // An escape cut short, an unknown one and a lone backslash at the end give no value at all,
    // rather than a partial text.
    EXPECT_FALSE(devsim::UnescapeBytes("\\x4"));
    EXPECT_FALSE(devsim::UnescapeBytes("\\q"));
    EXPECT_FALSE(devsim::UnescapeBytes("abc\\"));
}
