#pragma once
// The typing limit of an edit: what the user types, pastes or drops in is cut
// to the room left under the limit, while text the program puts in is not
// limited (the page's own checks judge it).

#include <cstddef>
#include <string_view>

// The part of `typed` that fits into an edit that holds `lengthNow` UTF-16
// units under a limit of `limit`: all of it, its beginning, or nothing when
// the edit is full or already over the limit. A surrogate pair is never split.
std::u16string_view FitTypedText(std::u16string_view typed, std::size_t lengthNow, std::size_t limit);
