/*
 * Reads and writes the settings of several devices as one text file. Loading first sorts the whole
 * file into common and per-serial maps and touches the devices only after the last line has
 * parsed. Saving builds the full text in memory, writes it to a temporary file and renames that
 * over the target, so a failed write leaves the old file in place.
 */
#include "devsim/device/SettingsFile.h"

#include "devsim/device/Escape.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

namespace devsim {

bool LoadSettingsFile(const std::filesystem::path& path, const std::vector<Device*>& devices, std::string* err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (err) *err = path.string() + ": cannot open";
        return false;
    }
    SettingsMap common;
    std::map<uint32_t, SettingsMap> own;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto fail = [&](const std::string& why) {
            if (err) *err = path.string() + ":" + std::to_string(n) + ": " + why;
            return false;
        };
        const auto space = line.find(' ');
        // The '=' is looked for after the space, and the first one ends the key, so a value may
        // itself contain '='.
        const auto eq = line.find('=', space == std::string::npos ? 0 : space);
        if (space == std::string::npos || eq == std::string::npos) return fail("expected <serial|*> GROUP.KEY=value");
        const std::string who = line.substr(0, space);
        const std::string key = line.substr(space + 1, eq - space - 1);
        const auto value = UnescapeBytes(std::string_view(line).substr(eq + 1));
        if (!value) return fail("bad escape");
        if (who == "*") {
            common[key] = *value;
        } else if (const auto s = ParseSerialHex(who)) {
            own[*s][key] = *value;
        } else {
            return fail("bad serial " + who);
        }
    }
    for (Device* d : devices) {
        SettingsMap values = common;
        // A device's own values win over "*" values wherever the lines stand in the file. Serials
        // that match no given device are ignored.
        for (const auto& [k, v] : own[d->Serial()]) values[k] = v;
        std::string why;
        if (!d->LoadSettings(values, &why)) {
            if (err) *err = path.string() + ": " + d->SerialText() + ": " + why;
            return false;
        }
    }
    return true;
}

bool SaveSettingsFile(const std::filesystem::path& path, const std::vector<Device*>& devices, std::string* err) {
    std::string text = "# qubo-devsim settings: <serial|*> GROUP.KEY=value\n";
    for (Device* d : devices)
        for (const auto& [k, v] : d->Settings()) text += d->SerialText() + " " + k + "=" + EscapeBytes(v, true) + "\n";
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        if (err) *err = tmp.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first in the test so that it happens even after a short write. It also
    // flushes the buffer, so a full disk may show up only here.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(tmp.c_str());
        if (err) *err = tmp.string() + ": write failed";
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        if (err) *err = path.string() + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace devsim
