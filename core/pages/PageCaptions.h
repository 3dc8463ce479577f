#pragma once
// String ids of the settings pages' captions, and the traits of a grid page.

#include <cstdint>

#include "core/pages/SettingsPage.h"

inline constexpr uint32_t IDS_CAPTION_GENERAL = 1400;
inline constexpr uint32_t IDS_CAPTION_NETWORK = 1401;
inline constexpr uint32_t IDS_CAPTION_BROWSER = 1402;
inline constexpr uint32_t IDS_CAPTION_CURTIME = 1403;
inline constexpr uint32_t IDS_CAPTION_CURRENT = 1404;
inline constexpr uint32_t IDS_CAPTION_ALARM = 1405;
inline constexpr uint32_t IDS_CAPTION_SENDRECDATA = 1406;
inline constexpr uint32_t IDS_CAPTION_RECORDING = 1407;
inline constexpr uint32_t IDS_CAPTION_TEST = 1408;
inline constexpr uint32_t IDS_CAPTION_DSPLIST = 1409;

constexpr PageTraits GridPage(int code, uint32_t caption, uint32_t help, int bit, PageLeaveRule rule) {
    return {code, caption, help, bit, rule, true, true};
}
