#pragma once
// The traits of a grid page.

#include <cstdint>

#include "core/pages/SettingsPage.h"
#include "platform/StringIds.h"

constexpr PageTraits GridPage(int code, uint32_t caption, uint32_t help, int bit, PageLeaveRule rule) {
    return {code, caption, help, bit, rule, true, true};
}
