#pragma once
// What a click on a launcher button starts. No wxWidgets here; the dialog
// only carries out the request.
//
//   web address (http, https)     -> the default browser
//   file without an extension     -> run it when it is executable (our programs
//                                    lost their ".exe"); an argument vector, no shell
//   any other file (.pdf, .chm..) -> "xdg-open <path>", the desktop's viewer;
//                                    when it has no program for the file, the
//                                    user is offered a choice of program
//   anything missing or else      -> nothing, silently

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct LaunchRequest {
    enum class Kind { kNothing, kRun, kBrowser };
    Kind kind = Kind::kNothing;
    std::vector<std::string> argv;  // kRun
    std::string url;                // kBrowser
    std::string document;           // kRun through the viewer: the document
};

LaunchRequest ResolveLaunchTarget(const std::string& target);

// The argument vector that opens a document with the desktop's viewer.
std::vector<std::string> BuildOpenCommand(const std::string& path);

// Index of the item for a command id; -1 when the id is outside the button
// range or has no item.
int ItemIndexFromCommand(int commandId, std::size_t itemCount);

// Starts argv[0] (looked up in PATH when it holds no '/') with the vector as
// its arguments; does not wait. False when it could not be started. `onExit`,
// when given, gets the exit code (-1 after a signal) on the thread that reaps
// the program.
bool SpawnDetached(const std::vector<std::string>& argv, std::function<void(int exitCode)> onExit = {});

// xdg-open's exit codes: no way to open the file was found; the program for it failed.
inline constexpr int kViewerNoProgram = 3;
inline constexpr int kViewerFailed = 4;
// Whether the user is offered a choice of program for a document after the
// viewer ended: it found no program, or it failed (desktops that hand the
// file on report a missing program so) while the desktop has no program for
// the document's type (asked only then). Other failures are passed over.
bool OfferProgramChoice(int viewerExitCode, const std::function<bool()>& typeHasProgram);
