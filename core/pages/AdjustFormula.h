#pragma once
// The channel correction y = aX + b as the device keeps it: slope and offset
// in thousandths. Works out a new correction from reference readings and the
// texts shown to the user and sent with WADJP. No window, no device.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Digits that RoundToDigits needs to keep the integer part of a magnitude:
// 2 below 100, 3 below 1000, 4 below 10000, 5 below 100000, else 0.
int GetIntegerDigits(double magnitude);

// R(v): RoundToDigits with 4 digits below 10, else 5; the text, and its value.
std::u16string AdjustRoundText(double v);
double AdjustRound(double v);

// v rounded to an integer text, sign kept ("-0" for -0.3); empty from 100000 on.
std::u16string AdjustIntegerText(double v);

// 1 when both required texts are decimal numbers and each optional text is
// empty or one.
int CheckAdjustValues(std::u16string_view required1, std::u16string_view required2,
                      std::u16string_view optional1, std::u16string_view optional2);

// A decimal text as checked above, read without the locale; 0 for "".
double AdjustTextValue(std::u16string_view text);

// "a,b" of a value text into a and b; false unless both are integers.
bool ParseAdjustValue(std::u16string_view value, int32_t& a, int32_t& b);

// Limits of a new correction: slope 1..2000, offset -30000..30000 thousandths.
// 0 when the value text is within them, else the id of the message: 3187 for
// the slope (also a text that holds no slope), 3188 for the offset.
uint32_t CheckAdjustLimits(std::u16string_view value);

// The first "%s" or "%d" of fmt takes the first argument, and so on.
std::u16string FillPlaceholders(std::u16string_view fmt, std::initializer_list<std::u16string_view> args);
