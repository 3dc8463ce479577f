#pragma once
// Writes a whole file so that readers see either the old or the new content:
// a temporary file in the same folder, flushed, then renamed over the target.

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qubo::platform {

// Mode 0644 for ordinary files; 0600 for files that hold passwords (applied to
// the temporary file before any byte is written). Returns false and sets *error
// (when given) on failure; the target is then untouched. A symbolic link (or a
// chain of them, or one whose target is missing) is written through: the file
// it points at gets the data, with its temporary file beside it.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view data,
                     mode_t mode = 0644, std::string* error = nullptr);

// Removes the file a name stands for, through symbolic links as the writer
// writes through them. A missing file is no failure.
bool RemoveFile(const std::filesystem::path& path);

// Creates a file that does not exist yet, whole or not at all. False with
// errno EEXIST when the name is taken (that file is untouched). On a file
// system without hard links the file is created exclusively and then filled,
// and removed again when filling fails.
bool WriteNewFile(const std::filesystem::path& path, std::string_view data, mode_t mode = 0644,
                  std::string* error = nullptr);

// Reads a whole file. Returns false when it cannot be opened or read;
// *missing (when given) tells "no such file" apart from other failures.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out,
                   bool* missing = nullptr);

}  // namespace qubo::platform
