#pragma once
// Messages of the negative result codes that have one: the communication
// library's errors and device STATUS X-Y turned into -(X*1000+Y).

#include <array>
#include <cstdint>
#include <string>

struct ErrorMessageRow {
    std::int32_t code;
    std::uint32_t stringId;
};

// Searched first to last; codes are unique.
extern const std::array<ErrorMessageRow, 55> ErrorMessageTable;

// Sets text to the message of the code and returns 1; returns 0 and leaves
// text as it was when the code has no message.
int GetErrorMessage(std::int32_t code, std::u16string& text);
