#pragma once
// The data folder: documents folder / company folder / product folder; empty
// when there is no documents folder (never the program folder, which is not
// the user's to write). Start-up creates them.

#include <filesystem>
#include <string_view>

// Callers pass string 1001 as the product folder name.
std::filesystem::path GetDataFolderPath(std::u16string_view productFolder);

// A file of the data folder (product folder string 1001); empty when the
// documents folder cannot be had.
std::filesystem::path GetDataFilePath(std::string_view fileName);
