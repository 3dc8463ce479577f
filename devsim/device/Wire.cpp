/*
 * Encodes and decodes the command frames and the small number formats carried in their values.
 * Build and Parse mirror each other: both take the checksum over the body alone, without the four
 * head bytes, and both rely on length-prefixed values, so a value may hold any byte, even ':' or
 * '='. Parse checks the frame from the outside in and stops at the first error.
 */
#include "devsim/device/Wire.h"

#include <algorithm>
#include <charconv>

namespace devsim::wire {

const Item* Frame::Find(std::string_view key) const {
    for (const auto& it : items)
        if (it.key == key) return &it;
    return nullptr;
}

const char* ParseErrorName(ParseError e) {
    switch (e) {
    case ParseError::None: return "none";
    case ParseError::TooShort: return "short";
    case ParseError::BadMagic: return "magic";
    case ParseError::BadLength: return "length";
    case ParseError::BadChecksum: return "checksum";
    case ParseError::NoColon: return "colon";
    case ParseError::BadCommand: return "command";
    case ParseError::BadItem: return "item";
    }
    return "?";
}

// The sum may wrap at 32 bits on huge input without harm, since only its low 16 bits are kept.
uint16_t Checksum(const unsigned char* data, std::size_t len) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i < len; ++i) sum += data[i];
    return static_cast<uint16_t>(sum & 0xFFFF);
}

static void PutU16(Bytes& out, std::size_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Build("RUINF", {}) has the six-byte body "RUINF:", whose bytes add up to 446 = 0x01BE. The frame
// is therefore "Q7", 06 00, the body, then BE 01: twelve bytes.
Bytes Build(std::string_view command, const std::vector<Item>& items) {
    std::size_t size = 4 + command.size() + 1 + 2;
    for (const auto& it : items) size += it.key.size() + 3 + std::min<std::size_t>(it.value.size(), 0xFFFF);
    // Sized once: growing from the 4-byte head trips a false -Warray-bounds in GCC 12 at -O2.
    Bytes out;
    out.reserve(size);
    out.assign({'Q', '7', 0, 0});
    out.insert(out.end(), command.begin(), command.end());
    out.push_back(':');
    for (const auto& it : items) {
        out.insert(out.end(), it.key.begin(), it.key.end());
        out.push_back('=');
        const std::size_t v = it.value.size() > 0xFFFF ? 0xFFFF : it.value.size();
        PutU16(out, v);
        out.insert(out.end(), it.value.begin(), it.value.begin() + static_cast<std::ptrdiff_t>(v));
    }
    // The length is known only now, so it replaces the two zero bytes of the head. It must be
    // taken before the checksum is appended.
    const std::size_t body = out.size() - 4;
    out[2] = static_cast<unsigned char>(body & 0xFF);
    out[3] = static_cast<unsigned char>((body >> 8) & 0xFF);
    PutU16(out, Checksum(out.data() + 4, body));
    return out;
}

static bool IsKeyChar(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

ParseResult Parse(const Bytes& b) {
    ParseResult r;
    if (b.size() < 6) return r.error = ParseError::TooShort, r;
    if (b[0] != 'Q' || b[1] != '7') return r.error = ParseError::BadMagic, r;
    const std::size_t len = b[2] | (std::size_t{b[3]} << 8);
    // This equality is also what keeps the later reads in bounds: the checksum bytes at 4 + len
    // and 5 + len are the last two of the frame.
    if (len + 6 != b.size()) return r.error = ParseError::BadLength, r;
    const uint16_t want = static_cast<uint16_t>(b[4 + len] | (b[5 + len] << 8));
    if (Checksum(b.data() + 4, len) != want) return r.error = ParseError::BadChecksum, r;

    const std::size_t end = 4 + len;
    std::size_t p = 4;
    while (p < end && b[p] != ':') ++p;
    if (p == end) return r.error = ParseError::NoColon, r;
    if (p == 4) return r.error = ParseError::BadCommand, r;
    for (std::size_t i = 4; i < p; ++i)
        if (b[i] < 'A' || b[i] > 'Z') return r.error = ParseError::BadCommand, r;
    r.frame.command.assign(b.begin() + 4, b.begin() + static_cast<std::ptrdiff_t>(p));
    ++p;
    while (p < end) {
        const std::size_t keyStart = p;
        while (p < end && b[p] != '=') {
            if (!IsKeyChar(b[p])) return r.error = ParseError::BadItem, r;
            ++p;
        }
        // The key must not be empty, and '=' with its two length bytes must fit before the
        // checksum. An empty value at the very end passes, with p + 3 equal to end.
        if (p == end || p == keyStart || p + 3 > end) return r.error = ParseError::BadItem, r;
        const std::size_t v = b[p + 1] | (std::size_t{b[p + 2]} << 8);
        if (p + 3 + v > end) return r.error = ParseError::BadItem, r;
        Item it;
        it.key.assign(b.begin() + static_cast<std::ptrdiff_t>(keyStart), b.begin() + static_cast<std::ptrdiff_t>(p));
        it.value.assign(b.begin() + static_cast<std::ptrdiff_t>(p + 3),
                        b.begin() + static_cast<std::ptrdiff_t>(p + 3 + v));
        r.frame.items.push_back(std::move(it));
        p += 3 + v;
    }
    return r;
}

std::string IntText(long long v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// from_chars does not accept a leading '+', so it is removed by hand. The extra test then refuses
// "+-5", which would otherwise read as -5. Numbers beyond long long give nullopt.
std::optional<long long> ParseInt(std::string_view s) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    long long v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

bool IsStatusText(std::string_view s) {
    // The search starts at index 1 so that a leading minus belongs to the first number: "-1-9"
    // splits into "-1" and "9". Both parts are then non-empty, which front() in the lambda needs.
    const auto dash = s.find('-', 1);
    if (dash == std::string_view::npos || dash + 1 >= s.size()) return false;
    const auto digits = [](std::string_view d) {
        if (d.front() == '-') d.remove_prefix(1);
        if (d.empty()) return false;
        for (char c : d)
            if (c < '0' || c > '9') return false;
        return true;
    };
    return digits(s.substr(0, dash)) && digits(s.substr(dash + 1));
}

}  // namespace devsim::wire
