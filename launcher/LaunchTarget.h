#pragma once
// What a click on a launcher button starts. No wxWidgets here; the dialog
// only carries out the request.
//
//   web address (http, https)     -> the default browser
//   file without an extension     -> run it when it is executable (our programs
//                                    lost their ".exe"); an argument vector, no shell
//   any other file (.pdf, .chm..) -> "xdg-open <path>", the desktop's viewer
//   anything missing or else      -> nothing, silently

#include <cstddef>
#include <string>
#include <vector>

struct LaunchRequest {
    enum class Kind { kNothing, kRun, kBrowser };
    Kind kind = Kind::kNothing;
    std::vector<std::string> argv;  // kRun
    std::string url;                // kBrowser
};

LaunchRequest ResolveLaunchTarget(const std::string& target);

// The argument vector that opens a document with the desktop's viewer.
std::vector<std::string> BuildOpenCommand(const std::string& path);

// Index of the item for a command id; -1 when the id is outside the button
// range or has no item.
int ItemIndexFromCommand(int commandId, std::size_t itemCount);

// Starts argv[0] (looked up in PATH when it holds no '/') with the vector as
// its arguments; does not wait. False when it could not be started.
bool SpawnDetached(const std::vector<std::string>& argv);
