#pragma once
// Validators and parsers behind every edited settings value, rounding, and
// small decoders of device values. A validator returns 1 for a valid text and
// 0 for an invalid one; it never changes the caller's text. Any character
// outside a validator's set makes the text invalid.

#include <cstdint>
#include <string>
#include <string_view>

// Digits, '+' and '-' anywhere. The value is the leading part (optional sign,
// then digits), clamped to the int32 range; "12-3" gives 12, "" gives 0.
// On 0 the out-value is not written.
int GetIntFromText(std::u16string_view text, std::int32_t& value);

// Hexadecimal digits of either case; "" gives 0. A value that does not fit in
// 32 bits is invalid. On 0 the out-value is not written.
int GetHexFromText(std::u16string_view text, std::uint32_t& value);

// Digits, one '+' or '-' as the first character, at most one '.'; not a sign
// alone, not ending in '.'. "" is valid.
int IsDecimalText(std::u16string_view text);

int IsHexText(std::u16string_view text);    // digits, a-f, A-F; "" valid
int IsAlnumText(std::u16string_view text);  // digits, A-Z, a-z; "" valid
int IsIdText(std::u16string_view text);     // digits, A-Z, a-z, '-', '/', '_'; "" valid

// Dotted quad of four decimal numbers 0..255 (leading zeros allowed); "" invalid.
int IsIpAddressText(std::u16string_view text);

// Any character except \ / : ; , * ? " < > | &, tested on the CP932 bytes so
// that the second byte of a double-byte character is never taken for one.
// A character that CP932 cannot hold becomes '?' and so is refused. "" valid.
int IsFileNameText(std::u16string_view text);

// Digits, '+', '-', '.' anywhere; the leading number is read, cut to one
// decimal toward zero and moved 1e-8 away from zero (12.39 -> 12.3 + 1e-8,
// -0.05 -> -1e-8). "" and texts without a number are invalid.
int GetOneDecimalFromText(std::u16string_view text, double& value);

// Rounds |value| half up to `digits` significant places of its "%f" text (the
// leading 0 of a magnitude below 1 counts), writes the text (1.5 at 4 ->
// "1.500", 0 at 4 -> "0.000") and returns its value. digits outside 1..9 or a
// value that is not finite: returns 0.0 and leaves text untouched. An integer
// part longer than `digits` keeps its place with zeros (123.4 at 2 -> "120").
double RoundToDigits(int digits, std::u16string& text, double value);

// '8' Qubo-A1, '9' Qubo-B1, ':' Qubo-A2, ';' Qubo-B2; anything else "".
std::u16string GetModelName(char16_t model);

// Bits 0x10 and 0x20 of the alarm channel flags: neither 0, 0x10 1, 0x20 2, both 3.
int GetAlarmOutputIndex(int flags);

// 0 when the address text stands for a DHCP device ("DHCP(0123ABCD)", or the
// marker alone), 1 otherwise.
int CheckDhcpText(std::u16string_view text);
