#pragma once
// The one place where text crosses between UTF-16 (the program's texts) and
// CP932 (the bytes on the wire, in the settings export and in the event-log export).
//
// Rule for characters that CP932 cannot hold: each such UTF-16 code point (a
// surrogate pair counts as one) becomes the single byte '?' (0x3F), as the
// Windows conversion with its default character does. The single bytes 0x80,
// 0xA0 and 0xFD to 0xFF are U+0080 and U+F8F0 to U+F8F3 both ways, as in the
// Windows code page, so a device text holding them goes back unchanged.
// Decoding turns a byte sequence that is not CP932 (a lone trail byte, a lead
// byte at the end, an undefined pair) into U+FFFD, one per offending byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace qubo::cp932 {

std::string Encode(std::u16string_view text);
std::u16string Decode(std::string_view bytes);

// Bytes of the CP932 form of the text (a double-byte character counts 2).
std::size_t ByteLength(std::u16string_view text);

// The longest leading part of the text whose CP932 form has at most maxBytes
// bytes; never splits a character (nor a surrogate pair).
std::u16string CutToBytes(std::u16string_view text, std::size_t maxBytes);

// The longest leading part of CP932 bytes of at most maxBytes that does not
// end inside a double-byte character.
std::string_view CutBytes(std::string_view bytes, std::size_t maxBytes);

// The first character of the text that CP932 cannot hold (both units of a
// surrogate pair); empty when it can hold them all.
std::u16string FirstUnencodable(std::u16string_view text);

// True for the first byte of a CP932 double-byte character.
constexpr bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// UTF-8 helpers for the UI, the string table and file names.
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);

}  // namespace qubo::cp932
