#pragma once
// "QuboSettings.txt": the settings of both transports as Key=value lines in
// CP932 with CR LF, rewritten after every exchange for other programs and for
// support. Passwords and keys are never written.

#include <filesystem>
#include <string>

#include "core/model/Document.h"

// The whole file: the USB block, then the LAN block. Line breaks inside device
// texts become blanks, so that a text cannot add lines of its own.
std::string BuildSettingsText(const CQuboDocData& doc);

// "QuboSettings.txt" in the data folder.
std::filesystem::path GetSettingsTextPath();

// Writes the file atomically; false when it cannot be written (the old file
// then stays).
bool WriteSettingsTextTo(const CQuboDocData& doc, const std::filesystem::path& file);

// The document's export: the data folder's file; a failure is ignored.
void WriteSettingsTextFile(const CQuboDocData& doc);
