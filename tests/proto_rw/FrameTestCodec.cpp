/*
 * Splits a received byte block into a name and keyed items, and builds such a block from them, so
 * that tests can compare both directions. The two share one layout: 'Q', '7', a two-byte body
 * length, the body, and a two-byte sum of the body bytes, low byte first in both numbers. Inside
 * the body the name ends at ':' and each item is key, '=', two-byte length, value.
 */
#include "FrameTestCodec.h"

#include "platform/Cp932.h"

namespace rwtest {

std::optional<Frame> DecodeFrame(const unsigned char* p, int length)
{
    // Six bytes are the head and the checksum around an empty body; testing the length first also
    // keeps p unread when length is 0.
    if (length < 6 || p[0] != 'Q' || p[1] != '7')
        return std::nullopt;
    const int body = p[2] | (p[3] << 8);
    if (body + 6 != length)
        return std::nullopt;
    unsigned sum = 0;
    for (int i = 4; i < 4 + body; ++i)
        sum += p[i];
    if ((p[4 + body] | (p[5 + body] << 8)) != static_cast<int>(sum & 0xFFFF))
        return std::nullopt;

    Frame f;
    int i = 4;
    const int end = 4 + body;
    while (i < end && p[i] != ':')
        f.name += static_cast<char>(p[i++]);
    if (i == end)
        return std::nullopt;
    ++i;
    while (i < end) {
        Item it;
        while (i < end && p[i] != '=')
            it.key += static_cast<char>(p[i++]);
        // Needs '=' and both length bytes; a key that ran to the end without '=' leaves 0 bytes
        // and is refused here too.
        if (end - i < 3)
            return std::nullopt;
        const int v = p[i + 1] | (p[i + 2] << 8);
        i += 3;
        // The length, not a delimiter, ends a value, so a value may hold '=' or ':' itself.
        if (end - i < v)
            return std::nullopt;
        it.value.assign(reinterpret_cast<const char*>(p + i), static_cast<std::size_t>(v));
        i += v;
        f.items.push_back(std::move(it));
    }
    return f;
}

std::vector<unsigned char> EncodeFrame(const std::string& name, const std::vector<Item>& items)
{
    std::vector<unsigned char> body(name.begin(), name.end());
    body.push_back(':');
    for (const auto& it : items) {
        body.insert(body.end(), it.key.begin(), it.key.end());
        body.push_back('=');
        body.push_back(static_cast<unsigned char>(it.value.size() & 0xFF));
        body.push_back(static_cast<unsigned char>(it.value.size() >> 8));
        body.insert(body.end(), it.value.begin(), it.value.end());
    }
    unsigned sum = 0;
    for (unsigned char c : body)
        sum += c;
    // Sized once: growing from the 4-byte head trips a false -Warray-bounds in GCC 12 at -O2.
    std::vector<unsigned char> out;
    out.reserve(4 + body.size() + 2);
    out.assign({'Q', '7', static_cast<unsigned char>(body.size() & 0xFF), static_cast<unsigned char>(body.size() >> 8)});
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(static_cast<unsigned char>(sum & 0xFF));
    out.push_back(static_cast<unsigned char>((sum >> 8) & 0xFF));
    return out;
}

std::vector<std::string> Keys(const Frame& f)
{
    std::vector<std::string> keys;
    for (const auto& it : f.items)
        keys.push_back(it.key);
    return keys;
}

std::optional<std::string> Value(const Frame& f, const std::string& key)
{
    for (const auto& it : f.items)
        if (it.key == key)
            return it.value;
    return std::nullopt;
}

std::string Bytes(std::u16string_view text) { return qubo::cp932::Encode(text); }
std::u16string Text(std::string_view bytes) { return qubo::cp932::Decode(bytes); }

}  // namespace rwtest
