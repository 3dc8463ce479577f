/*
 * Combines reference readings with the correction already held and yields two texts: a formula in
 * the unit on display, and an "a,b" value in thousandths whose offset is in degC. ParseAdjustValue
 * and CheckAdjustLimits take that value text apart again, so its comma and sign layout must match
 * what they read. AdjustTextValue reports no errors, so entered texts have to pass
 * CheckAdjustValues first.
 */
#include "core/pages/AdjustFormula.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/pages/SetRecording.h"
#include "core/util/Validators.h"
#include "platform/StringIds.h"

namespace {

std::string Ascii(std::u16string_view s) {
    std::string out;
    // Anything beyond ASCII becomes '?', a character at which number parsing stops.
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::u16string Wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

bool ReadInt(std::string_view s, int32_t& v) {
    // std::from_chars takes a leading minus but no plus, and Signed writes a plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed, so "12x" fails, though v already holds 12 by then.
    return ec == std::errc() && end == s.data() + s.size();
}

// "y=<slope>x<+offset>": the sign of a negative offset is its own.
std::u16string Formula(double slope, double offset) {
    return u"y=" + AdjustRoundText(slope) + u"x" + (offset < 0 ? u"" : u"+") + AdjustRoundText(offset);
}

// The text must come from the same v: when v is negative it already carries its own minus.
std::u16string Signed(const std::u16string& text, double v) { return (v < 0 ? u"" : u"+") + text; }

// These scale differences; absolute readings need the 32 degree shift as well.
constexpr double kToCelsius = 5.0 / 9.0;
constexpr double kToFahrenheit = 9.0 / 5.0;

}  // namespace

int GetIntegerDigits(double magnitude) {
    if (magnitude < 100) return 2;
    if (magnitude < 1000) return 3;
    if (magnitude < 10000) return 4;
    if (magnitude < 100000) return 5;
    return 0;
}

std::u16string AdjustRoundText(double v) {
    std::u16string text;
    RoundToDigits(std::fabs(v) < 10 ? 4 : 5, text, v);
    return text;
}

double AdjustRound(double v) {
    std::u16string text;
    return RoundToDigits(std::fabs(v) < 10 ? 4 : 5, text, v);
}

std::u16string AdjustIntegerText(double v) {
    const double m = std::fabs(v);
    std::u16string text;
    // Asking for just the integer digits makes the rounding fall on the units: 1055.56 gets 4
    // digits and becomes 1056.
    RoundToDigits(m < 10 ? 1 : GetIntegerDigits(m), text, v);
    if (const auto dot = text.find(u'.'); dot != std::u16string::npos) text.resize(dot);
    return text;
}

int CheckAdjustValues(std::u16string_view required1, std::u16string_view required2,
                      std::u16string_view optional1, std::u16string_view optional2) {
    // IsDecimalText takes "" as valid; a required value must be there.
    if (required1.empty() || required2.empty()) return 0;
    if (!IsDecimalText(required1) || !IsDecimalText(required2)) return 0;
    if (!IsDecimalText(optional1) || !IsDecimalText(optional2)) return 0;
    return 1;
}

double AdjustTextValue(std::u16string_view text) {
    std::string s = Ascii(text);
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

bool ParseAdjustValue(std::u16string_view value, int32_t& a, int32_t& b) {
    const std::string s = Ascii(value);
    const auto comma = s.find(',');
    if (comma == std::string::npos) return false;
    int32_t x = 0, y = 0;
    if (!ReadInt(std::string_view(s).substr(0, comma), x) || !ReadInt(std::string_view(s).substr(comma + 1), y))
        return false;
    // Assigned only after both halves parsed, so a failed call leaves the caller's a and b alone.
    a = x;
    b = y;
    return true;
}

uint32_t CheckAdjustLimits(std::u16string_view value) {
    const std::string s = Ascii(value);
    const auto comma = s.find(',');
    int32_t a = 0, b = 0;
    if (comma == std::string::npos || !ReadInt(std::string_view(s).substr(0, comma), a) || a < 1 || a > 2000)
        return IDS_ADJ_SLOPE_RANGE;
    if (!ReadInt(std::string_view(s).substr(comma + 1), b) || b < -30000 || b > 30000) return IDS_ADJ_OFFSET_RANGE;
    return 0;
}

std::u16string FillPlaceholders(std::u16string_view fmt, std::initializer_list<std::u16string_view> args) {
    std::u16string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        // Once the arguments run out, further placeholders are copied as they stand; inserted text
        // is not scanned again.
        if (fmt[i] == u'%' && i + 1 < fmt.size() && (fmt[i + 1] == u's' || fmt[i + 1] == u'd') && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

// ---- the page's formula and value texts ----

std::u16string CSetRecording::FormatOnePointFormula(int32_t a, int32_t b, double p, double q, bool fahrenheit) {
    const double offset = (q - p) + b / 1000.0 * (fahrenheit ? kToFahrenheit : 1.0);
    return Formula(a / 1000.0, offset);
}

std::u16string CSetRecording::FormatOnePointValue(int32_t a, int32_t b, double p, double q, bool fahrenheit) {
    // Readings p=70, q=71 in degF with a=1000, b=500 give 1000 * 1 * 5/9 + 500 = 1055.56, hence
    // "1000,+1056".
    const double offset = 1000.0 * (q - p) * (fahrenheit ? kToCelsius : 1.0) + b;
    return Wide(std::to_string(a)) + u"," + Signed(AdjustIntegerText(offset), offset);
}

std::u16string CSetRecording::FormatTwoPointFormula(int32_t a, int32_t b, double p1, double q1, double p2, double q2,
                                                    bool fahrenheit) {
    // p1 and p2 must differ, or the slope is not finite.
    const double s = (q2 - q1) / (p2 - p1);
    const double offset = q2 - p2 * s + b / 1000.0 * (fahrenheit ? kToFahrenheit : 1.0);
    return Formula(a / 1000.0 * AdjustRound(s), offset);
}

std::u16string CSetRecording::FormatTwoPointValue(int32_t a, int32_t b, double p1, double q1, double p2, double q2,
                                                  bool fahrenheit) {
    // The ratio is the same in either unit; the intercept is worked out in degC.
    const double s = (q2 - q1) / (p2 - p1);
    // Unlike a one-point difference, the intercept depends on where zero lies, so the readings are
    // shifted by 32 first.
    const double c2 = fahrenheit ? (p2 - 32) * kToCelsius : p2;
    const double d2 = fahrenheit ? (q2 - 32) * kToCelsius : q2;
    const double i = d2 - c2 * s;
    const double slope = a * AdjustRound(s);
    // For p 0 and 100, q 1 and 102 in degC, a=1000, b=200: s=1.01 and i=1, giving "1010,+1200".
    const double offset = 1000.0 * AdjustRound(i) + b;
    return AdjustIntegerText(slope) + u"," + Signed(AdjustIntegerText(offset), offset);
}
