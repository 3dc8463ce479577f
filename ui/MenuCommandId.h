#pragma once
// The program's menu command ids (32775, 32787, 57665 ...) lie above wx's
// limit for menu ids (0x7FFF): every menu, bar or popup, maps them here.

constexpr int MenuCommandId(int command) { return command & 0x7FFF; }
