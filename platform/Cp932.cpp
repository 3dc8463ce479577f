/*
 * Converts text between UTF-16 and CP932 through iconv, and between UTF-16 and UTF-8 by hand.
 * Encode and Decode call Converter::Run in a loop: Run stops at input it cannot convert, the
 * caller writes a substitute, moves past it and goes on. The functions that measure or cut UTF-16
 * text go through Encode, so their byte counts agree with what it produces. Converters are kept
 * per thread, so threads share no iconv handle.
 */
#include "platform/Cp932.h"

#include <cerrno>
#include <iconv.h>
#include <optional>
#include <stdexcept>

namespace qubo::cp932 {
namespace {

// iconv handles are not thread-safe, so each thread keeps its own pair.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // Throwing here means the destructor does not run, so iconv_close never gets the invalid
        // handle. The exception reaches whoever first needs the converter on that thread.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    }
    ~Converter() { iconv_close(cd_); }
    // A copy would close the same handle a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one chunk; returns false when the input holds a sequence that
    // cannot be converted (the caller then steps over it). inPos and out advance.
    bool Run(const char* in, std::size_t inLen, std::size_t& inPos, std::string& out) {
        // Puts the handle back in its initial state, as the previous Run may have stopped at an
        // error.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inPos < inLen) {
            char buf[256];
            char* src = const_cast<char*>(in + inPos);
            std::size_t srcLeft = inLen - inPos;
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst);
            // iconv moves src and srcLeft even when it fails, so inPos ends at the start of the
            // sequence that was refused. The output made before it has already been appended.
            inPos = inLen - srcLeft;
            if (r == static_cast<std::size_t>(-1)) {
                // Only the 256-byte buffer is full; the next round carries on from inPos.
                if (errno == E2BIG) continue;
                return false;  // EILSEQ or EINVAL
            }
        }
        // Flush any shift state (none for these encodings, but harmless).
        char buf[16];
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, dst);
        return true;
    }

private:
    iconv_t cd_;
};

Converter& Utf16ToCp932() {
    // Built on a thread's first call and kept until that thread ends. Naming the byte order
    // explicitly keeps a byte order mark out of the conversion.
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}
Converter& Cp932ToUtf16() {
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}

std::string ToUtf16LeBytes(std::u16string_view text) {
    std::string b;
    b.reserve(text.size() * 2);
    for (char16_t c : text) {
        b.push_back(static_cast<char>(c & 0xFF));
        b.push_back(static_cast<char>(c >> 8));
    }
    return b;
}

std::u16string FromUtf16LeBytes(std::string_view b) {
    std::u16string s;
    s.reserve(b.size() / 2);
    // Stops before an odd last byte. The casts to unsigned char keep bytes from 0x80 up from being
    // sign-extended into the other half of the unit.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        s.push_back(static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                          (static_cast<unsigned char>(b[i + 1]) << 8)));
    return s;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The single bytes that iconv's CP932 leaves undefined and the Windows code
// page maps to characters of their own; a device text may hold them, and it
// must go back to the device as it came.
constexpr struct {
    unsigned char byte;
    char16_t unit;
} kWindowsSingleBytes[] = {{0x80, u'\u0080'}, {0xA0, u'\uF8F0'}, {0xFD, u'\uF8F1'}, {0xFE, u'\uF8F2'}, {0xFF, u'\uF8F3'}};

std::optional<char16_t> WindowsSingleByteToUnit(unsigned char b) {
    for (const auto& m : kWindowsSingleBytes)
        if (m.byte == b) return m.unit;
    return std::nullopt;
}

std::optional<char> UnitToWindowsSingleByte(char16_t c) {
    for (const auto& m : kWindowsSingleBytes)
        if (m.unit == c) return static_cast<char>(m.byte);
    return std::nullopt;
}

// Length in UTF-16 units of the code point starting at text[i].
std::size_t UnitsAt(std::u16string_view text, std::size_t i) {
    // Requires i < text.size(). A surrogate without its partner counts as one unit, so a caller
    // stepping by this length always advances.
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) return 2;
    return 1;
}

}  // namespace

// Each failed Run leaves pos at the refused code point, which is replaced and stepped over. With
// "A", U+1F600, "B" (8 bytes), the first Run writes A and stops at pos 2; the pair moves pos to 6
// and adds '?'; the next Run writes B, giving "A?B".
std::string Encode(std::u16string_view text) {
    const std::string in = ToUtf16LeBytes(text);
    std::string out;
    out.reserve(text.size() * 2);
    std::size_t pos = 0;
    while (!Utf16ToCp932().Run(in.data(), in.size(), pos, out)) {
        // Step over one code point that iconv cannot hold.
        std::size_t unit = pos / 2;
        std::size_t n = unit < text.size() ? UnitsAt(text, unit) : 1;
        // The single-byte table is asked before '?' is used, so units that came from such device
        // bytes turn back into them.
        const std::optional<char> single = unit < text.size() ? UnitToWindowsSingleByte(text[unit]) : std::nullopt;
        pos += 2 * n;
        if (pos > in.size()) pos = in.size();
        out.push_back(single.value_or('?'));
    }
    return out;
}

std::u16string FirstUnencodable(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::u16string_view one = text.substr(i, UnitsAt(text, i));
        // A result of "?" marks a replaced character, except for a real question mark, which has
        // to be ruled out first.
        if (one != u"?" && Encode(one) == "?") return std::u16string(one);
        i += one.size();
    }
    return {};
}

std::u16string Decode(std::string_view bytes) {
    std::u16string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Tested only at a character boundary. The same value as a trail byte, as in 0x83 0x80, is
        // passed over together with its lead byte below.
        if (const auto unit = WindowsSingleByteToUnit(static_cast<unsigned char>(bytes[i]))) {
            out.push_back(*unit);
            ++i;
            continue;
        }
        // Decode character by character boundaries we can see, so that a bad
        // byte costs only itself.
        std::size_t start = i;
        while (i < bytes.size()) {
            unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (WindowsSingleByteToUnit(b)) break;
            if (IsLeadByte(b)) {
                // A lead byte with nothing after it stays out of the part given to iconv, which
                // would refuse it as incomplete.
                if (i + 1 >= bytes.size()) break;
                i += 2;
            } else {
                ++i;
            }
        }
        std::string chunk;
        std::size_t pos = 0;
        std::string_view part = bytes.substr(start, i - start);
        if (Cp932ToUtf16().Run(part.data(), part.size(), pos, chunk)) {
            out += FromUtf16LeBytes(chunk);
            // The scan stops at the end, at a Windows single byte or at a lone last lead byte. No
            // single byte of the table is in the lead range, so this test picks out the last case,
            // and it also guarantees progress when the part was empty.
            if (i < bytes.size() && IsLeadByte(static_cast<unsigned char>(bytes[i]))) {  // at the very end
                out.push_back(u'\uFFFD');
                ++i;
            }
            continue;
        }
        out += FromUtf16LeBytes(chunk);
        // Replace the offending byte and restart after it.
        out.push_back(u'\uFFFD');
        // Goes back from the scanned end to just past the bad byte, since a wrong pair may hide a
        // good character. For 0x41 0x81 0x20, iconv stops at pos 1, i becomes 2, and the result is
        // "A", U+FFFD and a space.
        i = start + pos + 1;
    }
    return out;
}

std::size_t ByteLength(std::u16string_view text) { return Encode(text).size(); }

// Adds up the encoded size of one code point at a time; a character CP932 cannot hold counts as
// its one-byte replacement. Three double-byte characters with maxBytes 3 give just the first, as
// the second would bring the total to 4.
std::u16string CutToBytes(std::u16string_view text, std::size_t maxBytes) {
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = UnitsAt(text, i);
        std::size_t len = Encode(text.substr(i, n)).size();
        if (used + len > maxBytes) break;
        used += len;
        i += n;
    }
    return std::u16string(text.substr(0, i));
}

// Returns a view into the caller's bytes, which must outlive it. The walk starts at the front
// because trail bytes can have lead byte values, so a look at the cut position alone cannot tell
// whether it splits a pair.
std::string_view CutBytes(std::string_view bytes, std::size_t maxBytes) {
    if (bytes.size() <= maxBytes) return bytes;
    std::size_t i = 0;
    while (i < maxBytes) {
        std::size_t n = IsLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + n > maxBytes) break;
        i += n;
    }
    return bytes.substr(0, i);
}

std::u16string FromUtf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    // Gives up one byte only, so decoding resumes at the next one: 0xE3 0x41 0x42 yields U+FFFD,
    // "A", "B".
    auto bad = [&] { out.push_back(u'\uFFFD'); ++i; };
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        std::size_t n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else { bad(); continue; }
        // Keeps the loop below from reading past the end of a truncated sequence.
        if (i + n > utf8.size()) { bad(); continue; }
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            unsigned char t = static_cast<unsigned char>(utf8[i + k]);
            if ((t & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (t & 0x3F);
        }
        if (!ok) { bad(); continue; }
        i += n;
        // Splits a code point above the 16-bit range into a pair: U+1F600 leaves 0xF600, whose
        // upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    // One unit needs at most 3 bytes, and a pair takes 4 for its two units, so this is enough for
    // the whole result.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is used up here, in addition to the loop's own step.
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            // A lone surrogate has no valid UTF-8 form, so the replacement character is written
            // instead.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three-byte form: U+3042 becomes 0xE3 0x81 0x82.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace qubo::cp932
