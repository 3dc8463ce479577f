/*
 * Cuts typed text to the remaining room, dropping a high surrogate left last so no half pair
 * remains.
 */
#include "core/util/TypingLimit.h"

std::u16string_view FitTypedText(std::u16string_view typed, std::size_t lengthNow, std::size_t limit) {
    const std::size_t room = lengthNow < limit ? limit - lengthNow : 0;
    if (typed.size() <= room) return typed;
    std::size_t n = room;
    if (n > 0 && typed[n - 1] >= 0xD800 && typed[n - 1] <= 0xDBFF) --n;
    return typed.substr(0, n);
}
