#pragma once
// The ANSI (CP932) byte view of the program's texts: device texts are limited
// and sent in these bytes. A thin layer over the one codec in platform/.

#include <cstddef>
#include <string>
#include <string_view>

// Bytes of the text's CP932 form (a double-byte character counts 2).
int GetAnsiLength(std::u16string_view text);

// Writes the CP932 bytes of the text into destination, without a terminator.
// At most size - 1 bytes are written (nothing when size is 0); a longer text
// is cut there, on a character boundary, so the last byte is never half of a
// double-byte character. Returns the number of bytes written.
std::size_t CopyAnsiBytes(std::u16string_view text, std::size_t size, char* destination);

// The one-character text of a single CP932 byte (a lone lead byte gives U+FFFD).
std::u16string CharToString(char c);
