#pragma once
// What the simulated device knows about itself: its model, its serial, and
// the parameter groups with their keys in the order the device reports them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

enum class Model { A1, B1, A2, B2 };

std::optional<Model> ModelFromName(std::string_view name);  // "A1" .. "B2"
const char* ModelName(Model m);                             // "A1" .. "B2"
char ModelCode(Model m);                                    // '8' '9' ':' ';'
bool IsWireless(Model m);                                   // B1, B2
bool HasHumidity(Model m);                                  // A2, B2: Ch.2 measures humidity

// Serial layout: bits 28..31 variant, bits 17..23 model code.
uint32_t MakeSerial(Model m, uint32_t index, unsigned variant = 5);
char ModelCodeOfSerial(uint32_t serial);
std::string SerialHex(uint32_t serial);  // 8 lower-case hex digits
std::optional<uint32_t> ParseSerialHex(std::string_view text);

enum class KeyType { Text, Int };

struct KeyDef {
    const char* key;
    KeyType type;
    bool writable;  // accepted by the group's W command
};

struct GroupDef {
    const char* group;  // "UINF": commands "RUINF" and "WUINF"
    std::vector<KeyDef> keys;  // in reply order
    bool wirelessOnly = false;
};

// Every R/W parameter group, ADJP included (written with WADJP).
const std::vector<GroupDef>& Groups();
const GroupDef* FindGroup(std::string_view group);

// Settings are kept as "GROUP.KEY" -> raw value bytes. "REC.*" holds the
// recording state, which no R/W group carries.
using SettingsMap = std::map<std::string, std::string>;

// Factory settings that look like a device fresh out of the box.
SettingsMap DefaultSettings(Model m, uint32_t serial, const std::string& lanPassword);

}  // namespace devsim
