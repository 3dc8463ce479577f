/*
 * Builds command frames in a caller's buffer, looks up items in replies and runs the exchange
 * between the two. Builders pass an offset along: BeginCmd starts the frame, the Add functions
 * append, and EndCmd fills in the length and checksum, which are known only then. The typed
 * readers share FindValue, which copies a value out through St_ComData_FindParam.
 * St_ComData_SendRcv sends a finished frame, waits for the reply and judges it by its STATUS;
 * after a failure the link is closed and the caller must not go on using it.
 */
#include "core/proto/ComData.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/Cp932.h"
#include "core/trace/Trace.h"
#include "vexacomm/NvVexaComm.h"

namespace {

// The largest number the two-byte length fields can hold; it limits an item's value and also the
// whole frame body.
constexpr int kMaxValueBytes = 0xFFFF;

// Appends bytes at offset when they fit; the shared guard of every builder.
int Put(unsigned char* buf, int capacity, int offset, const void* bytes, std::size_t count) {
    // A negative offset is an earlier step's error code and passes through unchanged.
    if (offset < 0) return offset;
    if (!buf || capacity < 0 || offset > capacity) return COMDATA_ERR_TOO_LONG;
    // The offset is at most the capacity by now, so the difference is not negative and the cast
    // cannot wrap.
    if (count > static_cast<std::size_t>(capacity - offset)) return COMDATA_ERR_TOO_LONG;
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (count) std::memcpy(buf + offset, bytes, count);
    return offset + static_cast<int>(count);
}

// Writes key, '=', a two-byte length and the value. Key PORT with value 80 takes 4 + 3 + 2 = 9
// bytes, so offset 20 becomes 29.
int PutItem(std::string_view key, std::string_view value, unsigned char* buf, int capacity,
            int offset) {
    if (offset < 0) return offset;
    if (value.size() > static_cast<std::size_t>(kMaxValueBytes)) return COMDATA_ERR_TOO_LONG;
    // Check the whole item first so that a refused item leaves no partial bytes.
    if (!buf || capacity < 0 || offset > capacity ||
        key.size() + 3 + value.size() > static_cast<std::size_t>(capacity - offset))
        return COMDATA_ERR_TOO_LONG;
    // Low byte first: a value of 300 bytes (0x012C) gets the length bytes 2C 01.
    const unsigned char head[3] = {'=', static_cast<unsigned char>(value.size() & 0xFF),
                                   static_cast<unsigned char>(value.size() >> 8)};
    offset = Put(buf, capacity, offset, key.data(), key.size());
    offset = Put(buf, capacity, offset, head, sizeof head);
    return Put(buf, capacity, offset, value.data(), value.size());
}

void PutU16(unsigned char* at, unsigned v) {
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// Widens character by character, which is right for ASCII text only.
void Trace(std::string_view ascii) {
    SendTraceLine(std::u16string(ascii.begin(), ascii.end()));
}

void TraceCode(std::string_view what, int code) {
    char num[16];
    auto r = std::to_chars(num, num + sizeof num, code);
    std::string line = "St_ComData_SendRcv() ";
    line += what;
    line += '=';
    line.append(num, r.ptr);
    Trace(line);
}

bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Value bytes of the item up to the first zero byte; false when absent or empty.
bool FindValue(const unsigned char* reply, int length, std::u16string_view key, std::string& value) {
    if (!reply || length <= 0) return false;
    // As large as the whole reply, so no value is cut short and the resize below can only shrink
    // it.
    std::string scratch(static_cast<std::size_t>(length), '\0');
    int v = St_ComData_FindParam(reply, length, key, reinterpret_cast<unsigned char*>(scratch.data()),
                                 length);
    if (v <= 0) return false;
    scratch.resize(static_cast<std::size_t>(v));
    if (auto z = scratch.find('\0'); z != std::string::npos) scratch.resize(z);
    value = std::move(scratch);
    return true;
}

// "%d" as the C library reads it: blanks, a sign, digits. False when no digits
// or the number does not fit an int. pos moves behind what was read.
bool ScanDecimal(std::string_view s, std::size_t& pos, long long& out) {
    std::size_t i = pos;
    while (i < s.size() && IsBlank(static_cast<unsigned char>(s[i]))) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    std::size_t first = i;
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Checked before each further digit, so v stays far below the long long limit. The final
        // range test needs the sign: -2147483648 passes, 2147483648 does not.
        if (v > std::numeric_limits<int>::max()) return false;
        v = v * 10 + (s[i] - '0');
    }
    if (i == first) return false;
    v = neg ? -v : v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = v;
    // Only a successful read moves pos and sets out.
    pos = i;
    return true;
}

}  // namespace

// ---- builders ----

int St_ComData_BeginCmd(std::u16string_view command, unsigned char* buf, int capacity) {
    // The two zero bytes hold the place of L until St_ComData_EndCmd overwrites them.
    static constexpr unsigned char head[4] = {'Q', '7', 0, 0};
    int n = Put(buf, capacity, 0, head, sizeof head);
    n = St_ComData_AddText(command, buf, capacity, n);
    return Put(buf, capacity, n, ":", 1);
}

int St_ComData_MakeCmd(std::u16string_view command, unsigned char* buf, int capacity) {
    return St_ComData_EndCmd(buf, capacity, St_ComData_BeginCmd(command, buf, capacity));
}

int St_ComData_AddText(std::u16string_view text, unsigned char* buf, int capacity, int offset) {
    if (offset < 0) return offset;
    std::string bytes = qubo::cp932::Encode(text);
    return Put(buf, capacity, offset, bytes.data(), bytes.size());
}

int St_ComData_AddStrParam(std::u16string_view key, std::u16string_view value, unsigned char* buf,
                           int capacity, int offset) {
    if (offset < 0) return offset;
    return PutItem(qubo::cp932::Encode(key), qubo::cp932::Encode(value), buf, capacity, offset);
}

int St_ComData_AddStrParamMax(int maxBytes, std::u16string_view key, std::u16string_view value,
                              unsigned char* buf, int capacity, int offset) {
    if (offset < 0) return offset;
    // Encoded before cutting, because the limit counts CP932 bytes and not UTF-16 units. A
    // negative maxBytes counts as 0 and gives an item with an empty value.
    std::string bytes = qubo::cp932::Encode(value);
    // Cut on a character boundary: half a character would reach the device as a broken text.
    std::string_view cut = qubo::cp932::CutBytes(bytes, maxBytes < 0 ? 0 : static_cast<std::size_t>(maxBytes));
    return PutItem(qubo::cp932::Encode(key), cut, buf, capacity, offset);
}

int St_ComData_AddIntParam(std::u16string_view key, std::int32_t value, unsigned char* buf,
                           int capacity, int offset) {
    if (offset < 0) return offset;
    // The longest 32-bit number, -2147483648, has 11 characters, so to_chars cannot run out of
    // room.
    char num[16];
    auto r = std::to_chars(num, num + sizeof num, value);
    return PutItem(qubo::cp932::Encode(key), std::string_view(num, static_cast<std::size_t>(r.ptr - num)),
                   buf, capacity, offset);
}

std::uint16_t St_ComData_CheckSum(const unsigned char* data, int count) {
    // Unsigned wraparound does no harm, since only the low 16 bits are kept.
    unsigned sum = 0;
    for (int i = 0; data && i < count; ++i) sum += data[i];
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

int St_ComData_EndCmd(unsigned char* buf, int capacity, int end) {
    if (end < 0) return end;
    // The end must lie behind the four header bytes, leave two bytes for the checksum, and give a
    // body that fits L.
    if (!buf || end < 4 || capacity < 0 || end > capacity || capacity - end < 2 ||
        end - 4 > kMaxValueBytes)
        return COMDATA_ERR_TOO_LONG;
    // For the command ABC without items, end is 8 and the body "ABC:" has 4 bytes. Their sum is 65
    // + 66 + 67 + 58 = 256, stored as 00 01, and the frame length is 10.
    const int body = end - 4;
    PutU16(buf + 2, static_cast<unsigned>(body));
    PutU16(buf + end, St_ComData_CheckSum(buf + 4, body));
    return end + 2;
}

// ---- readers ----

int St_ComData_FindParam(const unsigned char* reply, int length, std::u16string_view key,
                         unsigned char* out, int outCapacity) {
    if (!reply || length <= 4) return -1;
    const std::string k = qubo::cp932::Encode(key);
    const std::size_t n = static_cast<std::size_t>(length);
    // The search starts behind the header, because a length byte may itself equal ':'.
    const unsigned char* colon = static_cast<const unsigned char*>(std::memchr(reply + 4, ':', n - 4));
    if (!colon) return -1;
    std::size_t item = static_cast<std::size_t>(colon - reply) + 1;
    while (item < n) {
        const void* eq = std::memchr(reply + item, '=', n - item);
        if (!eq) return -1;
        const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char*>(eq) - reply);
        // The walk goes by the received length, so it also looks at the checksum behind the last
        // item. A '=' found there has fewer than 3 bytes left and ends the search here.
        if (n - at < 3) return -1;
        const std::size_t v = reply[at + 1] | (static_cast<std::size_t>(reply[at + 2]) << 8);
        // An item that claims more bytes than were received ends the search before anything is
        // copied.
        if (n - at - 3 < v) return -1;
        const std::size_t nameLen = at - item;
        // Only the beginning of the name is compared: key NAME also matches an item NAME2 if that
        // comes first.
        if (nameLen >= k.size() && std::memcmp(reply + item, k.data(), k.size()) == 0) {
            std::size_t copy = outCapacity > 0 ? std::min(v, static_cast<std::size_t>(outCapacity)) : 0;
            if (copy && out) std::memcpy(out, reply + at + 3, copy);
            // The full length is returned even when less was copied, so a caller can notice a
            // value larger than its buffer.
            return static_cast<int>(v);
        }
        // Jumping by the length keeps '=' or ':' inside a value from being taken for the start of
        // an item.
        item = at + 3 + v;
    }
    return -1;
}

int St_ComData_GetStrParam(int length, const unsigned char* reply, std::u16string_view key,
                           std::u16string& out) {
    std::string value;
    if (!FindValue(reply, length, key, value)) return -1;
    out = qubo::cp932::Decode(value);
    return 0;
}

int St_ComData_GetIntParam(int length, const unsigned char* reply, std::u16string_view key, int& out) {
    std::string value;
    if (!FindValue(reply, length, key, value)) return -1;
    // As atoi: blanks, a sign, digits up to the first other character; no digits is 0.
    std::size_t i = 0;
    while (i < value.size() && IsBlank(static_cast<unsigned char>(value[i]))) ++i;
    bool neg = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) neg = value[i++] == '-';
    long long v = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        v = v * 10 + (value[i] - '0');
        // Capped one above the int maximum, so that a minus sign can still reach the int minimum.
        // 99999999999 becomes 2147483647, and with a minus sign -2147483648.
        if (v > 1LL + std::numeric_limits<int>::max()) v = 1LL + std::numeric_limits<int>::max();
    }
    v = neg ? -v : v;
    if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
    out = static_cast<int>(v);
    return 0;
}

int St_ComData_GetHexParam(int length, const unsigned char* reply, std::u16string_view key,
                           std::uint32_t& out) {
    std::string value;
    if (!FindValue(reply, length, key, value)) return -1;
    // "%x": blanks, a sign, an optional 0x, hex digits; nothing readable leaves out alone.
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::size_t i = 0;
    while (i < value.size() && IsBlank(static_cast<unsigned char>(value[i]))) ++i;
    bool neg = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) neg = value[i++] == '-';
    // The prefix is skipped only when a hex digit follows; otherwise its 0 is read as the number
    // and the x ends it.
    if (i + 2 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X') &&
        hex(value[i + 2]) >= 0)
        i += 2;
    std::size_t first = i;
    std::uint64_t v = 0;
    for (; i < value.size() && hex(value[i]) >= 0; ++i) {
        v = v * 16 + static_cast<unsigned>(hex(value[i]));
        if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull + 1;  // saturates below
    }
    // Still reports success, so a caller must give out a value beforehand.
    if (i == first) return 0;
    std::uint32_t r = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    // A minus sign negates modulo 2^32: -1 gives 0xFFFFFFFF.
    out = neg ? static_cast<std::uint32_t>(0u - r) : r;
    return 0;
}

int St_ComData_GetStatus(const unsigned char* reply, int length) {
    std::string value;
    if (!FindValue(reply, length, u"STATUS", value)) return COMDATA_ERR_STATUS;
    // "%d-%d"
    std::size_t pos = 0;
    long long x = 0, y = 0;
    if (!ScanDecimal(value, pos, x)) return COMDATA_ERR_STATUS;
    if (pos >= value.size() || value[pos] != '-') return COMDATA_ERR_STATUS;
    ++pos;
    if (!ScanDecimal(value, pos, y)) return COMDATA_ERR_STATUS;
    // Y alone decides success, whatever X is.
    if (y == 0) return 0;
    // 3-12 gives 3 * 1000 + 12 = 3012. The sum is formed in long long, so a large X cannot
    // overflow before the range test, and 1--1000 comes out as 0 and is refused.
    const long long s = x * 1000 + y;
    // A combination of 0 would read as success although Y says the device refused.
    if (s == 0 || s > std::numeric_limits<int>::max() || s < std::numeric_limits<int>::min())
        return COMDATA_ERR_STATUS;
    return static_cast<int>(s);
}

// ---- exchange ----

namespace {

// The shared way out for a failed send or receive: it traces the code, closes the link and hands
// the code back for the caller to return.
int Fail(std::string_view what, int code, std::uint32_t link) {
    TraceCode(what, code);
    NvVexa_CloseComm(link);
    Trace("<USB Close>");
    return code;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

}  // namespace

int St_ComData_SendRcv(int sendLength, const unsigned char* request, std::uint32_t link,
                       int replyCapacity, unsigned char* reply, int wait) {
    // A builder's failure arrives here as a negative length: nothing is sent.
    if (sendLength < 0) return Fail("SendErr", sendLength, link);

    int sent = 0;
    // At most two tries, 50 ms apart; each one is logged, also when it fails.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt) Pause();
        sent = NvVexa_SendComm(link, request, sendLength);
        LogCommData(request, sendLength);
        if (sent == 0) break;
    }
    if (sent != 0) return Fail("SendErr", sent, link);

    int got = 0;
    // Only the receive is repeated, not the request, so the device is not sent the same command
    // twice because of a late reply.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt) Pause();
        got = NvVexa_RecvComm(link, reply, replyCapacity, wait);
        // A bad reply did arrive: a second wait could only run out and hide what went wrong.
        if (got > 0 || got == NVVEXA_ERR_BAD_DATA) break;
    }
    if (got <= 0) return Fail("RecvErr", got, link);
    // A length beyond the buffer cannot be trusted; never read past the capacity.
    if (got > replyCapacity) return Fail("RecvErr", NVVEXA_ERR_BAD_DATA, link);

    LogCommData(reply, got);

    const int s = St_ComData_GetStatus(reply, got);
    // Success is the one way out that leaves the link open for the next command.
    if (s == 0) return got;
    TraceCode("StatusErr", s);
    NvVexa_CloseComm(link);
    Trace("<USB Close>");
    // Device errors turn negative so they cannot be mistaken for a reply length: STATUS 3-12
    // returns -3012. A negative s, whether an unusable STATUS or a negative combination, becomes
    // the one common code.
    return s > 0 ? -s : COMDATA_ERR_STATUS;
}
