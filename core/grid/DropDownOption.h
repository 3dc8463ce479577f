#pragma once
// One choice of a drop-down grid item and the rules that map between the
// item's integer value and the texts it shows. The pages build the lists.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DropDownOption {
    std::u16string text;
    std::int32_t value = 0;
    bool operator==(const DropDownOption&) const = default;
};

using DropDownOptions = std::vector<DropDownOption>;

// Text of the first option with the value; "" when no option has it.
std::u16string DropDownValueToText(const DropDownOptions& options, std::int32_t value);

// Value of the first option whose text equals the text exactly (case
// matters). False, value untouched, when none does.
bool DropDownTextToValue(const DropDownOptions& options, std::u16string_view text, std::int32_t& value);

// The texts the list offers: option order, each text once.
std::vector<std::u16string> DropDownListTexts(const DropDownOptions& options);

// Index into DropDownListTexts of the value's text; -1 when the value has no option.
int DropDownValueToListIndex(const DropDownOptions& options, std::int32_t value);
