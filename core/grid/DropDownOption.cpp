/*
 * Maps option values to texts and back by scanning from the front, so the first match wins where a
 * value or text repeats. List indexes count positions in the deduplicated texts, not in the
 * options.
 */
#include "core/grid/DropDownOption.h"

#include <algorithm>

std::u16string DropDownValueToText(const DropDownOptions& options, std::int32_t value) {
    for (const DropDownOption& o : options)
        if (o.value == value) return o.text;
    return {};
}

bool DropDownTextToValue(const DropDownOptions& options, std::u16string_view text, std::int32_t& value) {
    for (const DropDownOption& o : options) {
        if (o.text == text) {
            value = o.value;
            return true;
        }
    }
    return false;
}

std::vector<std::u16string> DropDownListTexts(const DropDownOptions& options) {
    std::vector<std::u16string> texts;
    for (const DropDownOption& o : options)
        if (std::find(texts.begin(), texts.end(), o.text) == texts.end()) texts.push_back(o.text);
    return texts;
}

int DropDownValueToListIndex(const DropDownOptions& options, std::int32_t value) {
    for (const DropDownOption& o : options) {
        if (o.value != value) continue;
        // With texts A, B, A, C for values 0 to 3, the list is A, B, C: value 2 gives index 0 and
        // value 3 gives index 2.
        const std::vector<std::u16string> texts = DropDownListTexts(options);
        return static_cast<int>(std::find(texts.begin(), texts.end(), o.text) - texts.begin());
    }
    return -1;
}
