/*
 * Checks and parses the texts of edited settings, rounds numbers for display and decodes a few
 * device values. Most checks first run AllOf over the whole text with a character set, and the
 * parsers then read only the characters that passed. The parsers report success separately from
 * the value, so a zero that was read differs from a refusal. The functions share no state; model
 * names and the DHCP marker come from the string table.
 */
#include "core/util/Validators.h"

#include "platform/Cp932.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) {
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool IsAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// True for an empty text, which is why the callers that refuse "" test for it themselves.
template <class Pred>
bool AllOf(std::u16string_view text, Pred pred) {
    for (char16_t c : text)
        if (!pred(c)) return false;
    return true;
}

// Expects a character that IsHexDigit accepted; anything else falls through to the upper-case
// branch and gives a meaningless number.
int HexValue(char16_t c) {
    if (IsDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return c - u'A' + 10;
}

// ASCII form of a text known to hold only ASCII characters.
std::string Narrow(std::u16string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char16_t c : text) s.push_back(static_cast<char>(c));
    return s;
}

}  // namespace

// The character check covers the whole text, but reading stops at the first non-digit after the
// sign: "+-5" is accepted and gives 0.
int GetIntFromText(std::u16string_view text, std::int32_t& value) {
    if (!AllOf(text, [](char16_t c) { return IsDigit(c) || c == u'+' || c == u'-'; })) return 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Accumulate as a negative number so that INT32_MIN itself is reachable.
    constexpr std::int64_t kLimit = -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min());
    // The magnitude may reach 2147483648, one above the int32 maximum, so that "-2147483648" is
    // read exactly. Without a minus sign the same magnitude is brought down to 2147483647 below.
    std::int64_t magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - u'0');
        if (magnitude > kLimit) magnitude = kLimit;  // saturate; stays far below int64 limits
    }
    std::int64_t v = negative ? -magnitude : magnitude;
    if (v > std::numeric_limits<std::int32_t>::max()) v = std::numeric_limits<std::int32_t>::max();
    value = static_cast<std::int32_t>(v);
    return 1;
}

int GetHexFromText(std::u16string_view text, std::uint32_t& value) {
    if (!AllOf(text, IsHexDigit)) return 0;
    std::uint64_t v = 0;
    for (char16_t c : text) {
        v = (v << 4) | static_cast<std::uint64_t>(HexValue(c));
        // Testing after each digit keeps v below 2^36 at its largest, so the shift never loses
        // bits however long the text is. Leading zeros do no harm: "000000001F" gives 31.
        if (v > std::numeric_limits<std::uint32_t>::max()) return 0;
    }
    value = static_cast<std::uint32_t>(v);
    return 1;
}

// Digits are not required before the point, so ".5" and "-.5" are valid, while "5." and "+" are
// not.
int IsDecimalText(std::u16string_view text) {
    if (text.empty()) return 1;
    int points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'+' || c == u'-') {
            if (i != 0) return 0;  // a sign only in front, so only one of them
        } else if (c == u'.') {
            if (++points > 1) return 0;
        } else if (!IsDigit(c)) {
            return 0;
        }
    }
    if (text.size() == 1 && (text[0] == u'+' || text[0] == u'-')) return 0;
    if (text.back() == u'.') return 0;
    return 1;
}

int IsHexText(std::u16string_view text) { return AllOf(text, IsHexDigit) ? 1 : 0; }

int IsAlnumText(std::u16string_view text) {
    return AllOf(text, [](char16_t c) { return IsDigit(c) || IsAlpha(c); }) ? 1 : 0;
}

int IsIdText(std::u16string_view text) {
    return AllOf(text, [](char16_t c) {
               return IsDigit(c) || IsAlpha(c) || c == u'-' || c == u'/' || c == u'_';
           })
               ? 1
               : 0;
}

int IsIpAddressText(std::u16string_view text) {
    if (text.empty() || !AllOf(text, [](char16_t c) { return IsDigit(c) || c == u'.'; })) return 0;
    int parts = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t dot = text.find(u'.', pos);
        std::u16string_view part = text.substr(pos, dot == std::u16string_view::npos ? text.npos : dot - pos);
        // Catches a leading dot, two dots in a row and a trailing dot, since each leaves an empty
        // part.
        if (part.empty()) return 0;
        std::uint32_t v = 0;
        for (char16_t c : part) {
            v = v * 10 + static_cast<std::uint32_t>(c - u'0');
            // Leaving as soon as the part exceeds 255 also keeps v from overflowing on a long run
            // of digits.
            if (v > 255) return 0;
        }
        ++parts;
        if (dot == std::u16string_view::npos) break;
        pos = dot + 1;
    }
    return parts == 4 ? 1 : 0;
}

int IsFileNameText(std::u16string_view text) {
    const std::string bytes = qubo::cp932::Encode(text);
    constexpr std::string_view kForbidden = "\\/:;,*?\"<>|&";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Lead bytes must be recognised before the search in kForbidden, otherwise a valid
        // double-byte character could be refused because of its second byte.
        if (qubo::cp932::IsLeadByte(b)) {
            ++i;  // the trail byte may equal '\\' or '|' and is part of the character
            continue;
        }
        if (kForbidden.find(static_cast<char>(b)) != std::string_view::npos) return 0;
    }
    return 1;
}

int GetOneDecimalFromText(std::u16string_view text, double& value) {
    if (!AllOf(text, [](char16_t c) { return IsDigit(c) || c == u'+' || c == u'-' || c == u'.'; })) return 0;
    // The leading number: optional sign, digits with at most one point, one digit at least.
    std::size_t i = 0;
    bool negative = false;
    // The sign is taken off here because std::from_chars does not accept a leading '+'; it is
    // applied again after the number is read.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::size_t start = i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            ++digits;
        } else if (text[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point passes the character check but holds no number.
    if (digits == 0) return 0;
    std::string number = Narrow(text.substr(start, i - start));
    double read = 0;
    auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), read, std::chars_format::fixed);
    if (ec != std::errc() || p != number.data() + number.size() || !std::isfinite(read)) return 0;
    if (negative) read = -read;
    // trunc cuts toward zero for both signs: 12.39 becomes 123.9, then 123, then 12.3.
    double result = std::trunc(read * 10.0) / 10.0;
    // The nudge follows the sign of the number read, so -0.05 gives -1e-8.
    value = read < 0 ? result - 1e-8 : result + 1e-8;
    return 1;
}

// Works on the decimal text rather than on the binary value, so the rounding agrees with the six
// printed decimals. The text is cut after the wanted digit, the next digit decides on rounding up,
// and the returned number is read back from the finished text, so both agree.
double RoundToDigits(int digits, std::u16string& text, double value) {
    if (digits < 1 || digits > 9 || !std::isfinite(value)) return 0.0;
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    std::string out;
    if (magnitude == 0) {
        out = "0.";
        out.append(static_cast<std::size_t>(digits - 1), '0');
    } else {
        char buf[400];  // the largest double in fixed notation with six decimals
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 6);
        if (ec != std::errc()) return 0.0;
        const std::string_view fixed(buf, static_cast<std::size_t>(end - buf));
        const std::size_t pointAt = fixed.find('.');
        // Keep the text through the n-th digit; note the digit after it.
        std::size_t cut = fixed.size();
        char next = '0';
        int seen = 0;
        // Counts digits without the point: 1.5 at 4 is "1.500000" and is cut to "1.500", with '0'
        // as the next digit. If the text has fewer digits than asked for, cut stays at its end and
        // nothing is rounded.
        for (std::size_t k = 0; k < fixed.size(); ++k) {
            if (fixed[k] == '.') continue;
            if (seen == digits) {
                next = fixed[k];
                break;
            }
            if (++seen == digits) cut = k + 1;
        }
        out.assign(fixed.substr(0, cut));
        // Carries from the right: a 9 turns into 0 and passes the carry on, the first other digit
        // takes it and ends the loop. Falling off the front means all digits were 9.
        if (next >= '5') {
            int k = static_cast<int>(out.size()) - 1;
            for (; k >= 0; --k) {
                if (out[k] == '.') continue;
                if (out[k] == '9') {
                    out[k] = '0';
                } else {
                    ++out[k];
                    break;
                }
            }
            if (k < 0) {
                // A new leading digit; the text still holds n digits (9.9995 -> 10.00).
                out.insert(out.begin(), '1');
                if (out.find('.') != std::string::npos) {
                    // The inserted 1 adds a digit, so the last one is dropped, and a point left at
                    // the end goes too: 99.96 at 3 runs "99.9", "00.0", "100.0", "100".
                    out.pop_back();
                    if (out.back() == '.') out.pop_back();
                }
            }
        }
        // An integer part longer than n keeps its places with zeros.
        if (pointAt != std::string_view::npos && cut < pointAt) out.append(pointAt - cut, '0');
    }
    // The sign is put back only now, so the carry above works on digits and the point alone, and
    // halves round away from zero for negative values.
    if (negative) out.insert(out.begin(), '-');
    double result = 0;
    std::from_chars(out.data(), out.data() + out.size(), result);
    text.assign(out.begin(), out.end());
    return result;
}

std::u16string GetModelName(char16_t model) {
    switch (model) {
        case u'8': return LoadResString(IDS_MODEL_A1);
        case u'9': return LoadResString(IDS_MODEL_B1);
        case u':': return LoadResString(IDS_MODEL_A2);
        case u';': return LoadResString(IDS_MODEL_B2);
        default: return {};
    }
}

// Other bits are ignored: 0x31 has both 0x10 and 0x20 set and gives 3.
int GetAlarmOutputIndex(int flags) {
    return ((flags & 0x10) ? 1 : 0) | ((flags & 0x20) ? 2 : 0);
}

// The marker may stand anywhere in the text. An empty marker string would be found in every text,
// so it is treated as no marker.
int CheckDhcpText(std::u16string_view text) {
    const std::u16string marker = LoadResString(IDS_DHCP);
    if (marker.empty()) return 1;
    const std::size_t at = text.find(marker);
    if (at == std::u16string_view::npos) return 1;
    // "DHCP(" then the serial: the digits begin 5 characters after the marker's start.
    const std::size_t from = at + 5;
    const std::u16string_view serial = from < text.size() ? text.substr(from, 8) : std::u16string_view();
    // A marker alone leaves an empty serial, which IsHexText accepts. With fewer than 8 digits the
    // closing parenthesis falls into the serial, and the text counts as an ordinary address.
    return IsHexText(serial) ? 0 : 1;
}
