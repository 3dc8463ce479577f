/*
 * Measures, copies and decodes text as CP932 bytes by calling the platform codec.
 */
#include "core/util/AnsiText.h"

#include "platform/Cp932.h"

#include <cstring>

namespace cp932 = qubo::cp932;

int GetAnsiLength(std::u16string_view text) {
    return static_cast<int>(cp932::ByteLength(text));
}

std::size_t CopyAnsiBytes(std::u16string_view text, std::size_t size, char* destination) {
    if (size == 0 || destination == nullptr) return 0;
    const std::string bytes = cp932::Encode(text);
    // Cuts the encoded bytes, not the text: a size of 8 leaves room for at most 7 bytes.
    const std::string_view cut = cp932::CutBytes(bytes, size - 1);
    std::memcpy(destination, cut.data(), cut.size());
    return cut.size();
}

std::u16string CharToString(char c) {
    return cp932::Decode(std::string_view(&c, 1));
}
