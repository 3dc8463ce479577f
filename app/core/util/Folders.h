#pragma once
// The data folder: documents folder / company folder / product folder, or the
// program folder when there is no documents folder. Start-up creates them.

#include <filesystem>
#include <string_view>

// Callers pass string 1001 as the product folder name.
std::filesystem::path GetDataFolderPath(std::u16string_view productFolder);
