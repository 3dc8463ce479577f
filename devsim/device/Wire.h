#pragma once
// The simulator's own command-frame code. Deliberately separate from the
// application's codec: if one side misreads the format, the other catches it.
//
// Frame: "Q7", body length L (16-bit LE), body, checksum (16-bit LE byte sum
// of the body). Body: command name, ':', then items KEY '=' v (16-bit LE) and
// v value bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devsim::wire {

using Bytes = std::vector<unsigned char>;

struct Item {
    std::string key;
    std::string value;  // raw bytes (CP932 text or decimal digits)
};

struct Frame {
    std::string command;
    std::vector<Item> items;

    // First item whose key equals key exactly.
    const Item* Find(std::string_view key) const;
};

enum class ParseError { None, TooShort, BadMagic, BadLength, BadChecksum, NoColon, BadCommand, BadItem };

const char* ParseErrorName(ParseError e);

struct ParseResult {
    ParseError error = ParseError::None;
    Frame frame;
};

uint16_t Checksum(const unsigned char* data, std::size_t len);

// Builds a whole frame. Values longer than 65535 bytes are cut (they cannot be
// represented); a body beyond 65535 bytes is the caller's problem.
Bytes Build(std::string_view command, const std::vector<Item>& items);

// Reads one whole frame. The frame must be exactly L + 6 bytes.
ParseResult Parse(const Bytes& bytes);

// The decimal text of an int, without the locale.
std::string IntText(long long v);
// A whole decimal integer with an optional sign ('+' accepted), nothing else.
std::optional<long long> ParseInt(std::string_view s);
// A STATUS value: two decimal numbers joined by '-' ("2-9", "0-0").
bool IsStatusText(std::string_view s);

}  // namespace devsim::wire
