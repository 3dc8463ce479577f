#pragma once
// The request log: one line per request a device received, for tests to read.
//
//   <serial> <usb|lan> <COMMAND> KEY=value KEY=value ...
//   <serial> <usb|lan> ! ERROR=<reason> RAW=<whole frame>
//
// serial: 8 lower-case hex digits. Values are escaped (Escape.h): printable
// ASCII as it is, '\' as "\\", every other byte (space included) as \xHH.
// Items keep their order; the second form is a frame the device could not read.

#include "devsim/FrameHandler.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

std::string FormatRequestLine(uint32_t serial, Transport via, const std::vector<unsigned char>& request);

class RequestLog {
public:
    RequestLog() = default;
    // Lines are also appended to this file, each flushed as it is written.
    bool OpenFile(const std::filesystem::path& path, std::string* err);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    void Write(const std::string& line);
    std::vector<std::string> Lines() const;

private:
    mutable std::mutex mu_;
    std::vector<std::string> lines_;
    std::FILE* file_ = nullptr;
};

}  // namespace devsim
