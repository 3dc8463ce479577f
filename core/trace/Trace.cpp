/*
 * Packs trace texts into fixed-size records and sends each as one datagram. A frame dump first
 * passes through the masking, then becomes hex lines and character lines, and every one of these
 * goes out through SendTraceLine, which adds the time. The enabled flag is tested there and also
 * at the start of the dump, so that a disabled trace does not copy or format the frame.
 */
#include "core/trace/Trace.h"

#include <chrono>
#include <string>

#include "platform/TraceSocket.h"

std::atomic<int> g_bTraceEnabled{0};

namespace {

// Stores the low byte first and stops at the shorter of text and units; the rest of the field
// keeps the zeros it was created with.
void PutUnits(unsigned char* at, std::u16string_view text, std::size_t units) {
    for (std::size_t i = 0; i < units && i < text.size(); ++i) {
        at[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
        at[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
    }
}

// The first max units, without leaving half a surrogate pair at the end.
std::u16string_view Head(std::u16string_view text, std::size_t max) {
    if (text.size() <= max) return text;
    std::size_t n = max;
    // A high surrogate in the last kept place has lost its partner to the cut, so one unit fewer
    // is returned.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    return text.substr(0, n);
}

constexpr std::string_view kSecretKeys[] = {"PW", "AUTHPW", "POPPW", "FTPPW", "WEP", "PSK"};

// Compares only the start of the name, which is why AUTHPW, POPPW and FTPPW need entries beside
// PW. Case matters.
bool IsSecretName(const unsigned char* name, std::size_t len) {
    std::string_view n(reinterpret_cast<const char*>(name), len);
    for (std::string_view k : kSecretKeys)
        if (n.starts_with(k)) return true;
    return false;
}

void Line(const std::string& ascii, int& last) {
    last = SendTraceLine(std::u16string(ascii.begin(), ascii.end()));
}

}  // namespace

TraceRecord MakeTraceRecord(std::int64_t time, std::u16string_view source, std::u16string_view text) {
    TraceRecord r{};
    const auto t = static_cast<std::uint64_t>(time);
    for (int i = 0; i < 8; ++i) r[i] = static_cast<unsigned char>(t >> (8 * i));
    // The last unit of each field stays zero: the texts are zero-terminated.
    PutUnits(r.data() + 8, Head(source, TRACE_SOURCE_UNITS - 1), TRACE_SOURCE_UNITS - 1);
    // The text field starts at 8 + 128 = 136 and its 160 bytes end at 296, the record size.
    PutUnits(r.data() + 8 + 2 * TRACE_SOURCE_UNITS, Head(text, TRACE_TEXT_USED), TRACE_TEXT_USED);
    return r;
}

int SendTraceLine(std::u16string_view text, std::u16string_view source) {
    if (!g_bTraceEnabled.load(std::memory_order_acquire)) return 1;
    const auto now = std::chrono::system_clock::now();
    const std::int64_t secs =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const TraceRecord r = MakeTraceRecord(secs, source, text);
    return qubo::platform::SendTraceDatagram(r.data(), r.size()) ? 1 : 0;
}

std::vector<unsigned char> MaskCommData(const unsigned char* data, int count) {
    if (!data || count <= 0) return {};
    std::vector<unsigned char> out(data, data + count);
    const std::size_t n = out.size();
    if (n <= 4) return out;
    auto maskFrom = [&](std::size_t from) {
        for (std::size_t i = from; i < n; ++i) out[i] = '*';
    };
    // Bytes 2 and 3 hold the body length, low byte first: 0x10 0x00 puts the end of the body at 4
    // + 16 = 20.
    const std::size_t bodyEnd = 4 + (out[2] | (static_cast<std::size_t>(out[3]) << 8));
    std::size_t item = 4;
    while (item < n && out[item] != ':') ++item;
    if (item == n) {
        maskFrom(4);
        return out;
    }
    ++item;
    while (item < n) {
        // Has to come before the search for '=', which would otherwise take the checksum for a
        // broken item and mask it.
        if (item == bodyEnd && n - item == 2) break;  // the checksum
        std::size_t at = item;
        while (at < n && out[at] != '=') ++at;
        // Also true when no '=' was found; otherwise it ensures that both length bytes can be
        // read.
        if (n - at < 3) {
            maskFrom(item);
            break;
        }
        const std::size_t v = out[at + 1] | (static_cast<std::size_t>(out[at + 2]) << 8);
        // The test above guarantees n - at >= 3, so this subtraction cannot wrap.
        if (n - at - 3 < v) {
            maskFrom(item);
            break;
        }
        if (IsSecretName(&out[item], at - item))
            for (std::size_t i = at + 3; i < at + 3 + v; ++i) out[i] = '*';
        // With an item at 10, '=' at 12 and a length of 8, the value fills 15 to 22 and the next
        // item starts at 23.
        item = at + 3 + v;
    }
    return out;
}

int LogCommData(const unsigned char* data, int count) {
    if (!g_bTraceEnabled.load(std::memory_order_acquire)) return 1;
    const std::vector<unsigned char> bytes = MaskCommData(data, count);
    static constexpr char kHex[] = "0123456789abcdef";
    int last = 1;
    Line("=========== Communication Start ==========", last);
    std::string line;
    std::size_t inLine = 0;
    for (unsigned char b : bytes) {
        line += kHex[b >> 4];
        line += kHex[b & 0xF];
        line += ' ';
        if (++inLine == 16) {
            Line(line, last);
            line.clear();
            inLine = 0;
        }
    }
    // Sends the remainder; when the byte count is a multiple of 16 this line is empty.
    Line(line, last);
    Line("------------------------------------------", last);
    line.clear();
    inLine = 0;
    for (unsigned char b : bytes) {
        line += (b >= 0x21 && b <= 0x7A) ? static_cast<char>(b) : '.';
        if (++inLine == 16) {
            Line(line, last);
            line.clear();
            inLine = 0;
        }
    }
    Line(line, last);
    Line(" ", last);
    return last;
}
