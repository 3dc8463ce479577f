#pragma once
// A small frame decoder and reply encoder of the tests' own, written from the
// frame layout alone, so that the builder is checked against something other
// than the codec it uses.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rwtest {

struct Item {
    std::string key;
    std::string value;  // raw CP932 bytes
    bool operator==(const Item&) const = default;
};

struct Frame {
    std::string name;
    std::vector<Item> items;
};

// nullopt when the bytes are not one whole, well-formed frame (magic, length
// field, checksum, name, items that end exactly at the checksum).
std::optional<Frame> DecodeFrame(const unsigned char* data, int length);

// A frame of the name and items, with a correct length field and checksum.
std::vector<unsigned char> EncodeFrame(const std::string& name, const std::vector<Item>& items);

// The keys of the items, in order.
std::vector<std::string> Keys(const Frame& f);

// The value of the first item of that exact key, or nullopt.
std::optional<std::string> Value(const Frame& f, const std::string& key);

// UTF-16 text to CP932 bytes and back, through the platform codec.
std::string Bytes(std::u16string_view text);
std::u16string Text(std::string_view bytes);

}  // namespace rwtest
