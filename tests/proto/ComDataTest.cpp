// The frame codec: golden bytes of requests, the readers' item rules and
// bounds, STATUS, the builders' capacity guard and the masking of dumps.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/proto/ComData.h"
#include "core/trace/Trace.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The view is built from a plain literal up to its first zero byte, so bytes that contain a zero
// must be passed as a std::string with an explicit length.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// An item as the device sends it, built here by hand so that the codec is
// checked against an independent writer.
Bytes Item(std::string_view key, std::string_view value) {
    // An item is the key, '=', the value's length as two bytes with the low one first, then the
    // value without a terminator. An 80-byte value has the length bytes 0x50 0x00.
    Bytes b = B(key);
    b.push_back('=');
    b.push_back(static_cast<unsigned char>(value.size() & 0xFF));
    b.push_back(static_cast<unsigned char>(value.size() >> 8));
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

// Wraps the items the way the codec expects them: "Q7", the body length in two bytes, the body,
// and the body's checksum in two bytes, both numbers low byte first. The body is the command, ':'
// and the items one after another with nothing between them.
Bytes Frame(std::string_view command, const std::vector<Bytes>& items) {
    Bytes body = B(command);
    body.push_back(':');
    for (const Bytes& i : items) body.insert(body.end(), i.begin(), i.end());
    // Sized once: growing from the 4-byte head trips a false -Warray-bounds in GCC 12 at -O2.
    Bytes f;
    f.reserve(4 + body.size() + 2);
    f.assign({'Q', '7', static_cast<unsigned char>(body.size() & 0xFF), static_cast<unsigned char>(body.size() >> 8)});
    f.insert(f.end(), body.begin(), body.end());
    // Only the body is summed, not "Q7" or the length. For "RUINF:" the bytes add up to 446, which
    // is 0x01BE and goes out as BE 01.
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    f.push_back(static_cast<unsigned char>(sum & 0xFF));
    f.push_back(static_cast<unsigned char>((sum >> 8) & 0xFF));
    return f;
}

// A heap copy of exactly n bytes, so that AddressSanitizer sees any read past it.
std::unique_ptr<unsigned char[]> Exact(const Bytes& b, std::size_t n) {
    // With n at 0 there is still a one-byte block to point to, and memcpy is left out because an
    // empty vector's data() may be null.
    auto p = std::make_unique<unsigned char[]>(n ? n : 1);
    if (n) std::memcpy(p.get(), b.data(), n);
    return p;
}

// ---------------------------------------------------------------- builders

TEST(ComDataBuild, MakeCmdRuinfGolden) {
    unsigned char buf[64];
    ASSERT_EQ(St_ComData_MakeCmd(u"RUINF", buf, sizeof buf), 12);
    // Written out byte by byte instead of through Frame, so that this one case also holds if Frame
    // and the builder shared a mistake. The length is 4 bytes of head, 6 of body and 2 of
    // checksum.
    const Bytes expect = {'Q', '7', 0x06, 0x00, 'R', 'U', 'I', 'N', 'F', ':', 0xBE, 0x01};
    EXPECT_EQ(Bytes(buf, buf + 12), expect);
    EXPECT_EQ(St_ComData_CheckSum(buf + 4, 6), 0x01BE);
}

TEST(ComDataBuild, ItemBytes) {
    struct Case {
        const char* name;
        // Takes the buffer, its capacity and the offset to write at, and returns the offset behind
        // the new item. The lambdas below capture nothing, which is what lets them convert to this
        // plain function pointer.
        int (*add)(unsigned char*, int, int);
        Bytes expect;
    };
    // The limit of AddStrParamMax counts encoded bytes, not characters. In CP932 'a' takes one
    // byte and each kanji two, so a limit of 4 keeps 'a' and one kanji, 3 bytes; the second kanji
    // would end at byte 5 and is dropped whole.
    const Case cases[] = {
        {"int 60", [](unsigned char* b, int c, int o) { return St_ComData_AddIntParam(u"INT", 60, b, c, o); },
         {'I', 'N', 'T', '=', 0x02, 0x00, '6', '0'}},
        {"int -5", [](unsigned char* b, int c, int o) { return St_ComData_AddIntParam(u"INT", -5, b, c, o); },
         {'I', 'N', 'T', '=', 0x02, 0x00, '-', '5'}},
        {"int min",
         [](unsigned char* b, int c, int o) { return St_ComData_AddIntParam(u"N", INT32_MIN, b, c, o); },
         Item("N", "-2147483648")},
        {"empty text", [](unsigned char* b, int c, int o) { return St_ComData_AddStrParam(u"NAME", u"", b, c, o); },
         {'N', 'A', 'M', 'E', '=', 0x00, 0x00}},
        {"cp932 text",
         [](unsigned char* b, int c, int o) { return St_ComData_AddStrParam(u"NAME", u"a日本", b, c, o); },
         Item("NAME", "a\x93\xfa\x96\x7b")},
        {"max cuts bytes",
         [](unsigned char* b, int c, int o) { return St_ComData_AddStrParamMax(3, u"K", u"abcdef", b, c, o); },
         Item("K", "abc")},
        {"max never halves a character",
         [](unsigned char* b, int c, int o) { return St_ComData_AddStrParamMax(4, u"K", u"a日本", b, c, o); },
         Item("K", "a\x93\xfa")},
        {"max above length",
         [](unsigned char* b, int c, int o) { return St_ComData_AddStrParamMax(99, u"K", u"ab", b, c, o); },
         Item("K", "ab")},
        {"text alone", [](unsigned char* b, int c, int o) { return St_ComData_AddText(u"WNETP", b, c, o); },
         B("WNETP")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char buf[64];
        std::memset(buf, 0xCC, sizeof buf);
        // Starting at 10 instead of 0 shows that the returned end is an offset into the buffer and
        // not the item's size: "INT" with 60 takes 8 bytes and must return 18.
        const int end = c.add(buf, sizeof buf, 10);
        ASSERT_EQ(end, 10 + static_cast<int>(c.expect.size()));
        EXPECT_EQ(Bytes(buf + 10, buf + end), c.expect);
        // The byte behind the item still has its fill value, so the builder adds no terminator.
        EXPECT_EQ(buf[end], 0xCC);
    }
}

TEST(ComDataBuild, RequestMatchesIndependentFrame) {
    unsigned char buf[1024];
    int n = St_ComData_BeginCmd(u"WNETP", buf, sizeof buf);
    // The head takes 4 bytes and "WNETP:" 6, so the first item starts at 10. From here each call
    // gets the offset that the one before it returned.
    EXPECT_EQ(n, 10);
    n = St_ComData_AddStrParam(u"NAME", u"ロガー1", buf, sizeof buf, n);
    n = St_ComData_AddIntParam(u"PORT", 80, buf, sizeof buf, n);
    n = St_ComData_AddStrParam(u"PW", u"", buf, sizeof buf, n);
    n = St_ComData_EndCmd(buf, sizeof buf, n);
    // The literal is split before the final 1 because a hex escape takes in every hex digit that
    // follows, and "\x5b1" would be read as one number.
    const Bytes expect =
        Frame("WNETP", {Item("NAME", "\x83\x8d\x83\x4b\x81\x5b" "1"), Item("PORT", "80"), Item("PW", "")});
    ASSERT_EQ(n, static_cast<int>(expect.size()));
    EXPECT_EQ(Bytes(buf, buf + n), expect);
}

TEST(ComDataBuild, OverflowIsRefusedAndNothingIsWrittenPastCapacity) {
    // Every case builds into a buffer of `capacity` followed by guard bytes.
    struct Case {
        const char* name;
        int capacity;
        std::u16string value;
    };
    // The header takes 10 bytes, so a capacity of 8 already refuses it. With a capacity of 20 the
    // item is refused: "DESC", '=', two length bytes and ten characters take 17 bytes and would
    // end at 27. A value of 65536 bytes is one more than the two length bytes can express, however
    // large the buffer is.
    const Case cases[] = {
        {"header does not fit", 8, u""},
        {"item does not fit", 20, u"0123456789"},
        {"checksum does not fit", 10 + 5 + 10, u"0123456789"},  // body fits exactly, no room for 2 bytes
        {"value over 65535 bytes", 80000, std::u16string(65536, u'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> buf(static_cast<std::size_t>(c.capacity) + 16, 0xCC);
        int n = St_ComData_BeginCmd(u"WNETP", buf.data(), c.capacity);
        n = St_ComData_AddStrParam(u"DESC", c.value, buf.data(), c.capacity, n);
        // Kept apart from n because the calls below overwrite it. A negative value here means that
        // the text item, or already the header, was refused.
        const int afterValue = n;
        n = St_ComData_AddIntParam(u"PORT", 1, buf.data(), c.capacity, n);
        n = St_ComData_EndCmd(buf.data(), c.capacity, n);
        // The error from the first refused step has to survive the later calls, so a caller can
        // chain the builders and check the result just once at the end.
        EXPECT_EQ(n, COMDATA_ERR_TOO_LONG);
        for (std::size_t i = static_cast<std::size_t>(c.capacity); i < buf.size(); ++i)
            ASSERT_EQ(buf[i], 0xCC) << "written at " << i;
        if (afterValue < 0) {
            // The refused item left nothing behind the header.
            const std::size_t header = std::min<std::size_t>(10, static_cast<std::size_t>(c.capacity));
            for (std::size_t i = header; i < static_cast<std::size_t>(c.capacity); ++i)
                ASSERT_EQ(buf[i], 0xCC) << "partial item at " << i;
        }
    }
    // A value of exactly 65535 bytes is representable.
    std::vector<unsigned char> big(70000);
    int n = St_ComData_BeginCmd(u"WNETP", big.data(), 70000);
    n = St_ComData_AddStrParam(u"D", std::u16string(65535, u'x'), big.data(), 70000, n);
    // 10 bytes of header, 1 for the key, 3 for '=' and the length, then the value: 65549. Without
    // the 4 bytes of head the body is 65545, which is 10 more than the frame's own length field
    // can hold.
    EXPECT_EQ(n, 10 + 1 + 3 + 65535);
    // ...but then the body is over 65535 bytes and L cannot hold it.
    EXPECT_EQ(St_ComData_EndCmd(big.data(), 70000, n), COMDATA_ERR_TOO_LONG);
}

TEST(ComDataBuild, NegativeOffsetPassesThroughUnchanged) {
    unsigned char buf[64];
    std::memset(buf, 0xCC, sizeof buf);
    // A negative offset is the error of an earlier builder call. Using two different values shows
    // that each comes back as it is and is not replaced by one fixed code, even though the item
    // itself would fit.
    EXPECT_EQ(St_ComData_AddStrParam(u"K", u"v", buf, sizeof buf, -97), -97);
    EXPECT_EQ(St_ComData_AddStrParamMax(3, u"K", u"v", buf, sizeof buf, -5), -5);
    EXPECT_EQ(St_ComData_AddIntParam(u"K", 1, buf, sizeof buf, -97), -97);
    EXPECT_EQ(St_ComData_AddText(u"K", buf, sizeof buf, -97), -97);
    EXPECT_EQ(St_ComData_EndCmd(buf, sizeof buf, -97), -97);
    for (unsigned char c : buf) ASSERT_EQ(c, 0xCC);
}

// ---------------------------------------------------------------- readers

TEST(ComDataFind, ItemRules) {
    // The order matters: DESCF stands before DESC, so a search for DESC meets the longer name
    // first and has to return "first".
    const Bytes reply = Frame("RUINF", {Item("STATUS", "0-0"), Item("DESCF", "first"), Item("DESC", "second"),
                                        Item("NAME", "abcde"), Item("EMPTY", "")});
    struct Case {
        const char16_t* key;
        int result;
        std::string value;
    };
    // A key matches the start of an item's name, so NAM finds NAME while NAMES finds nothing. An
    // empty value gives 0 and a missing item -1, and callers that need to tell the two apart
    // depend on that.
    const Case cases[] = {
        {u"NAME", 5, "abcde"},  {u"NAM", 5, "abcde"},  {u"NAMES", -1, ""},
        {u"DESC", 5, "first"},  // the key is compared over its own length
        {u"DESCF", 5, "first"}, {u"EMPTY", 0, ""},    {u"MISSING", -1, ""},
        {u"ATUS", -1, ""},      // names match from their start only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        unsigned char out[64];
        std::memset(out, 0, sizeof out);
        const int r = St_ComData_FindParam(reply.data(), static_cast<int>(reply.size()), c.key, out, sizeof out);
        EXPECT_EQ(r, c.result);
        if (r > 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(r)), c.value);
        }
    }
}

TEST(ComDataFind, CopiesAtMostTheCapacity) {
    const std::string value(80, 'v');
    const Bytes reply = Frame("RLOGD", {Item("DATA", value)});
    unsigned char out[64 + 8];
    std::memset(out, 0xCC, sizeof out);
    // The result is the value's full length, 80, although only 64 bytes were copied. A caller must
    // take the smaller of the result and its capacity before it reads from the buffer.
    EXPECT_EQ(St_ComData_FindParam(reply.data(), static_cast<int>(reply.size()), u"DATA", out, 64), 80);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], 'v');
    for (int i = 64; i < 72; ++i) ASSERT_EQ(out[i], 0xCC);
}

TEST(ComDataFind, NothingIsReadPastTheReceivedLength) {
    // The buffer holds a whole frame, but only part of it was received.
    const Bytes full = Frame("RUINF", {Item("A", "1"), Item("NAME", "abcdefgh"), Item("B", "2")});
    const std::size_t nameAt = 4 + 6 + 5;  // behind "RUINF:" and "A=\1\0 1"
    struct Case {
        const char* name;
        std::size_t received;
        const char16_t* key;
        int result;
    };
    // NAME starts at 15, its '=' is at 19, the length at 20 and 21 and the value at 22 to 29. With
    // 29 bytes received the last value byte is missing and the item counts as absent; with 30 it
    // is complete, although the rest of the frame has not arrived.
    const Case cases[] = {
        {"value cut", nameAt + 4 + 3 + 7, u"NAME", -1},
        {"length field cut", nameAt + 4 + 2, u"NAME", -1},
        {"key cut", nameAt + 2, u"NAME", -1},
        {"a later item is not reached", nameAt + 4 + 3 + 7, u"B", -1},
        {"earlier item still found", nameAt + 4 + 3 + 7, u"A", 1},
        {"exactly to the value's end", nameAt + 4 + 3 + 8, u"NAME", 8},
        {"no colon received", 7, u"A", -1},
        {"header only", 4, u"A", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copying just the received part turns a read beyond it into a heap overflow that
        // AddressSanitizer reports; in the full vector the same read would go unnoticed.
        auto exact = Exact(full, c.received);
        unsigned char out[16];
        EXPECT_EQ(St_ComData_FindParam(exact.get(), static_cast<int>(c.received), c.key, out, sizeof out), c.result);
    }
    // A length field that claims far more than was received.
    Bytes lying = Frame("RUINF", {Item("NAME", "abc")});
    // The length bytes follow 4 bytes of head, 6 of "RUINF:" and 5 of "NAME=", so they are at 15
    // and 16. They now claim 65535 bytes where 3 of value and 2 of checksum follow.
    lying[4 + 6 + 5] = 0xFF;
    lying[4 + 6 + 6] = 0xFF;
    auto exact = Exact(lying, lying.size());
    unsigned char out[16];
    EXPECT_EQ(St_ComData_FindParam(exact.get(), static_cast<int>(lying.size()), u"NAME", out, sizeof out), -1);
}

TEST(ComDataGet, EmptyOrMissingValueLeavesOutputUnchanged) {
    const Bytes reply = Frame("RUINF", {Item("STATUS", "0-0"), Item("V", "")});
    const int n = static_cast<int>(reply.size());
    // V is there but empty and X is not there at all. FindParam tells them apart with 0 and -1,
    // while the typed getters give -1 for both, so a default set before the call stays in place.
    for (const char16_t* key : {u"V", u"X"}) {
        std::u16string s = u"keep";
        int i = 7;
        std::uint32_t h = 9;
        EXPECT_EQ(St_ComData_GetStrParam(n, reply.data(), key, s), -1);
        EXPECT_EQ(St_ComData_GetIntParam(n, reply.data(), key, i), -1);
        EXPECT_EQ(St_ComData_GetHexParam(n, reply.data(), key, h), -1);
        EXPECT_EQ(s, u"keep");
        EXPECT_EQ(i, 7);
        EXPECT_EQ(h, 9u);
    }
}

TEST(ComDataGet, TextStopsAtZeroAndDecodesCp932) {
    // The explicit length of 10 is needed: without it the string would end at the zero byte. The
    // value is 6 bytes of CP932, the zero and "xyz", and the text must stop before the zero.
    const Bytes reply = Frame("RUINF", {Item("NAME", std::string("\x83\x8d\x83\x4b\x81\x5b\0xyz", 10))});
    std::u16string s;
    ASSERT_EQ(St_ComData_GetStrParam(static_cast<int>(reply.size()), reply.data(), u"NAME", s), 0);
    EXPECT_EQ(s, u"ロガー");
}

TEST(ComDataGet, IntAndHexValues) {
    struct IntCase {
        std::string value;
        int expect;
    };
    // Leading blanks and a plus sign are accepted and reading stops at the first character that is
    // no digit, so "  +12x" gives 12. Text without a number gives 0 and still counts as success.
    const IntCase ints[] = {{"60", 60}, {"-5", -5}, {"  +12x", 12}, {"abc", 0},
                            {"007", 7}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.value);
        const Bytes reply = Frame("RUINF", {Item("N", c.value)});
        int out = 12345;
        EXPECT_EQ(St_ComData_GetIntParam(static_cast<int>(reply.size()), reply.data(), u"N", out), 0);
        EXPECT_EQ(out, c.expect);
    }
    struct HexCase {
        std::string value;
        std::uint32_t expect;  // 0xDEAD: unchanged
    };
    // Unlike the decimal reader, the hex reader leaves the output alone when there is no digit to
    // read: "zz" returns 0 and keeps 0xDEAD. A "0x" in front is optional, and "12g4" stops at the
    // g with 0x12.
    const HexCase hexes[] = {{"1a2B", 0x1a2b}, {"0x10", 0x10}, {" ff", 0xff},
                             {"FFFFFFFF", 0xFFFFFFFFu}, {"zz", 0xDEAD}, {"12g4", 0x12}};
    for (const HexCase& c : hexes) {
        SCOPED_TRACE(c.value);
        const Bytes reply = Frame("RUINF", {Item("SN", c.value)});
        std::uint32_t out = 0xDEAD;
        EXPECT_EQ(St_ComData_GetHexParam(static_cast<int>(reply.size()), reply.data(), u"SN", out), 0);
        EXPECT_EQ(out, c.expect);
    }
}

TEST(ComDataGet, Status) {
    struct Case {
        const char* status;  // nullptr: no STATUS item
        int expect;
    };
    // STATUS holds two numbers joined by '-', and the result is the first times 1000 plus the
    // second, so "2-9" gives 2009. A second number of 0 means success whatever the first is, as in
    // "5-0". Text that does not fit this form, a number too large or a missing item gives -99. For
    // "-1-1000" the sum is -1000 + 1000 = 0, which would pass for success, so it becomes -99 too.
    const Case cases[] = {
        {"0-0", 0},       {"5-0", 0},      {"2-9", 2009},    {"1-1", 1001},   {"0-5", 5},
        {"0--5", -5},     // negative: the exchange reports it as -99
        {"-1-1000", -99},  // a combination of 0 must not read as success
        {"", -99},        {"OK", -99},     {"3", -99},       {"3-", -99},     {"3 - 1", -99},
        {nullptr, -99},   {"99999999999-1", -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status ? c.status : "(absent)");
        std::vector<Bytes> items = {Item("NAME", "x")};
        // Added behind NAME, so the reader has to step over another item to reach it.
        if (c.status) items.push_back(Item("STATUS", c.status));
        const Bytes reply = Frame("WNETP", items);
        EXPECT_EQ(St_ComData_GetStatus(reply.data(), static_cast<int>(reply.size())), c.expect);
    }
}

// ---------------------------------------------------------------- masking

TEST(ComDataMask, SecretValuesBecomeStars) {
    const Bytes request = Frame("WNETP", {Item("NAME", "dev"), Item("PW", "secret"), Item("AUTHPW", "a1"),
                                          Item("POPPW", "pop"), Item("FTPPW", "ftp!"), Item("WEP", "k3y"),
                                          Item("PSK", "pre-shared"), Item("PORT", "80")});
    const Bytes sent = request;
    const Bytes masked = MaskCommData(request.data(), static_cast<int>(request.size()));
    // Each secret is replaced by as many stars as it has bytes. The length fields therefore stay
    // true and the dump keeps the frame's size and layout.
    const Bytes expect = Frame("WNETP", {Item("NAME", "dev"), Item("PW", "******"), Item("AUTHPW", "**"),
                                         Item("POPPW", "***"), Item("FTPPW", "****"), Item("WEP", "***"),
                                         Item("PSK", "**********"), Item("PORT", "80")});
    ASSERT_EQ(masked.size(), expect.size());
    // Same bytes except the values; the checksum (of the real frame) stays as it was.
    EXPECT_EQ(Bytes(masked.begin(), masked.end() - 2), Bytes(expect.begin(), expect.end() - 2));
    EXPECT_EQ(Bytes(masked.end() - 2, masked.end()), Bytes(request.end() - 2, request.end()));
    EXPECT_EQ(request, sent);  // the frame itself is not touched
}

TEST(ComDataMask, MalformedFrameIsMaskedFromTheFailure) {
    const Bytes good = Frame("WNETP", {Item("NAME", "dev"), Item("PW", "secret")});
    // Offset of the 'P' of PW: 4 bytes of head, 6 of "WNETP:", 4 of "NAME", 3 for '=' and the
    // length, and 3 of "dev", which makes 20.
    const std::size_t pwItem = 4 + 6 + 4 + 3 + 3;
    struct Case {
        const char* name;
        Bytes frame;
        std::size_t maskFrom;  // every byte from here on is '*'
    };
    Bytes lyingLength = good;
    // Behind "PW=" comes the low length byte; it goes from 6 to 64, more than the frame has left.
    lyingLength[pwItem + 3] = 0x40;  // PW's v far past the end
    Bytes noEquals = Frame("WNETP", {Item("NAME", "dev")});
    // Put in before the two checksum bytes, where the next item would start, so that the walk over
    // the items meets a name with no '=' behind it.
    noEquals.insert(noEquals.end() - 2, {'P', 'W', 's', 'e', 'c', 'r', 'e', 't'});
    const Bytes noColon = {'Q', '7', 10, 0, 'W', 'N', 'E', 'T', 'P', 'P', 'W', '=', 3, 0, 'a', 'b', 'c'};
    // When an item cannot be read, nobody can say where a secret in it ends, so the stars run from
    // the start of that item to the end of the frame, checksum included. Items before it stay
    // readable. Without a ':' no item can be located at all, and only the 4 bytes of head are
    // kept.
    const Case cases[] = {
        {"value length past the end", lyingLength, pwItem},
        {"truncated inside the password", Bytes(good.begin(), good.begin() + static_cast<long>(pwItem + 6)), pwItem},
        {"item without '='", noEquals, 4 + 6 + 4 + 3 + 3},
        {"no ':'", noColon, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes m = MaskCommData(c.frame.data(), static_cast<int>(c.frame.size()));
        ASSERT_EQ(m.size(), c.frame.size());
        EXPECT_EQ(Bytes(m.begin(), m.begin() + static_cast<long>(c.maskFrom)),
                  Bytes(c.frame.begin(), c.frame.begin() + static_cast<long>(c.maskFrom)));
        for (std::size_t i = c.maskFrom; i < m.size(); ++i) ASSERT_EQ(m[i], '*') << "at " << i;
    }
}

TEST(ComDataMask, ChecksumThatLooksLikeAnItemIsKept) {
    // Find an item value whose frame checksum bytes hold '=' so the tail parses oddly.
    for (int c = 0; c < 256; ++c) {
        Bytes f = Frame("WNETP", {Item("PW", std::string(1, static_cast<char>(c)))});
        // Without the value byte the body adds up to 685, so the search stops at c = 0x90: 685 +
        // 144 = 829 = 0x033D, whose low byte is '='.
        if (f[f.size() - 2] != '=' && f[f.size() - 1] != '=') continue;
        const Bytes m = MaskCommData(f.data(), static_cast<int>(f.size()));
        // The value is a single byte, so it stands directly before the two checksum bytes.
        EXPECT_EQ(m[f.size() - 3], '*');
        EXPECT_EQ(Bytes(m.end() - 2, m.end()), Bytes(f.end() - 2, f.end()));
        return;
    }
    GTEST_SKIP() << "no checksum with '=' among the candidates";
}

// ---------------------------------------------------------------- fuzz

// Random and mutated frames in exactly-sized buffers: under AddressSanitizer any
// read past the received length fails the test.
TEST(ComDataFuzz, ReadersAndDumpStayInBounds) {
    // The fixed seed gives the same frames in every run, so a failure can be repeated.
    std::mt19937 rng(20240601);
    const Bytes seed = Frame("RNETP", {Item("STATUS", "0-0"), Item("NAME", "\x83\x8d\x83\x4b"),
                                       Item("PW", "topsecret"), Item("IP", "192.168.0.1")});
    // Besides the names in the frame there are an N, which matches NAME by its first letter, an
    // empty key, and a key that the unchanged frame does not hold.
    const char16_t* keys[] = {u"STATUS", u"NAME", u"PW", u"N", u"IP", u"", u"ZZZZZZZZ"};
    for (int iter = 0; iter < 20000; ++iter) {
        Bytes f;
        // One frame in four is pure noise of 0 to 63 bytes. About a quarter of its bytes come from
        // the characters that structure a frame; evenly random bytes would seldom get past the
        // first check.
        if (iter % 4 == 0) {
            f.resize(rng() % 64);
            for (auto& b : f) b = static_cast<unsigned char>(rng() % 4 == 0 ? "=:Q7"[rng() % 4] : rng());
        } else {
            f = seed;
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < flips; ++k) f[rng() % f.size()] = static_cast<unsigned char>(rng());
            // Half of the changed frames are also cut, to a length from 0 up to the full size; the
            // + 1 makes the full size possible.
            if (rng() % 2) f.resize(rng() % (f.size() + 1));
        }
        auto exact = Exact(f, f.size());
        const int n = static_cast<int>(f.size());
        for (const char16_t* key : keys) {
            // Smaller than the 9 bytes of "topsecret", so the copy limit is put to use as well.
            unsigned char out[8];
            const int r = St_ComData_FindParam(exact.get(), n, key, out, sizeof out);
            ASSERT_LE(r, n);
            std::u16string s;
            int i = 0;
            std::uint32_t h = 0;
            St_ComData_GetStrParam(n, exact.get(), key, s);
            St_ComData_GetIntParam(n, exact.get(), key, i);
            St_ComData_GetHexParam(n, exact.get(), key, h);
        }
        const Bytes m = MaskCommData(exact.get(), n);
        ASSERT_EQ(m.size(), f.size());
        // STATUS is not a secret, so masking must not change how it reads, even in a damaged
        // frame.
        ASSERT_EQ(St_ComData_GetStatus(exact.get(), n), St_ComData_GetStatus(m.data(), n));
        // Whatever a reader would return for PW shows only as '*'; every other
        // item reads the same in the dump as in the frame.
        unsigned char a[64], b[64];
        const int v = St_ComData_FindParam(exact.get(), n, u"PW", a, sizeof a);
        if (v > 0) {
            ASSERT_EQ(St_ComData_FindParam(m.data(), n, u"PW", b, sizeof b), v);
            // FindParam returns the full length but fills at most 64 bytes, so the comparison must
            // stop there.
            for (int k = 0; k < std::min(v, 64); ++k) ASSERT_EQ(b[k], '*');
        }
        for (const char16_t* key : {u"STATUS", u"NAME", u"IP", u"N"}) {
            const int r = St_ComData_FindParam(exact.get(), n, key, a, sizeof a);
            // The result has to agree for absent items too: a -1 from the frame must be a -1 from
            // the dump.
            ASSERT_EQ(St_ComData_FindParam(m.data(), n, key, b, sizeof b), r);
            if (r > 0) {
                ASSERT_EQ(0, std::memcmp(a, b, static_cast<std::size_t>(std::min(r, 64))));
            }
        }
    }
}

}  // namespace
