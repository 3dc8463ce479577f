#pragma once
// Settings of several devices in one text file, one setting a line:
//
//   # comment
//   <serial|*> GROUP.KEY=value
//
// "*" lines apply to every device, then the lines of its own serial. Values
// use the escaping of Escape.h with spaces kept as they are.

#include "devsim/device/Device.h"

#include <filesystem>
#include <string>
#include <vector>

namespace devsim {

bool LoadSettingsFile(const std::filesystem::path& path, const std::vector<Device*>& devices, std::string* err);
// Written to a temporary file beside it and renamed over it.
bool SaveSettingsFile(const std::filesystem::path& path, const std::vector<Device*>& devices, std::string* err);

}  // namespace devsim
