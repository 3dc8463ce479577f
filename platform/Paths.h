#pragma once
// Where things live on this system: the program folder, the user's documents
// folder, the per-user configuration and runtime folders.

#include <filesystem>
#include <optional>

namespace qubo::platform {

// Folder of the running executable (from /proc/self/exe), without a trailing slash.
// Empty when the program's own path cannot be read: then nothing counts as lying
// beside the program.
std::filesystem::path ProgramFolder();

// The file of that name in the program folder; empty when the folder is unknown,
// so that a bare name is never looked up in the current folder.
std::filesystem::path ProgramFile(const std::filesystem::path& name);

// $HOME, else the home folder of the user's entry in the password database (a
// service may start the program without HOME). None when neither gives an
// absolute path: then the program has nowhere of its own to write.
std::optional<std::filesystem::path> HomeFolder();

// The XDG documents folder: XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs,
// else $HOME/Documents. Created when missing. Empty when it cannot be had.
std::optional<std::filesystem::path> DocumentsFolder();

// $XDG_CONFIG_HOME, else <home>/.config; none without a home folder.
std::optional<std::filesystem::path> ConfigFolder();

// $XDG_RUNTIME_DIR when set and usable, else /tmp.
std::filesystem::path RuntimeFolder();

}  // namespace qubo::platform
