#pragma once
// The programs that lie beside the setting utility. Only the program folder is
// looked at: when it is unknown, nothing is started.

#include <filesystem>

bool IsExecutableFile(const std::filesystem::path& path);

// Starts "NvUpdateTool 1" from the program folder without waiting for it.
// False when it is not there or could not be started.
bool StartUpdateTool();
