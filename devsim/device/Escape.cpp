/*
 * Turns any bytes into printable text and back again, with the doubled backslash keeping a literal
 * one apart from the start of an escape.
 */
#include "devsim/device/Escape.h"

namespace devsim {

std::string EscapeBytes(std::string_view raw, bool keepSpace) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(raw.size());
    for (char ch : raw) {
        // Where char is signed, bytes from 0x80 up are negative and would give a wrong index into
        // hex.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if ((c > 0x20 && c < 0x7F) || (keepSpace && c == ' ')) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> UnescapeBytes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            // Bytes outside an escape are taken as they are, printable or not.
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) return std::nullopt;
        if (text[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        // Both hex digits must be there, so a text ending in \x4 is refused.
        if (text[i + 1] != 'x' || i + 3 >= text.size()) return std::nullopt;
        const int hi = HexDigit(text[i + 2]);
        const int lo = HexDigit(text[i + 3]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    return out;
}

}  // namespace devsim
