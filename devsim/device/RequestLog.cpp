/*
 * Formats request frames as single text lines and stores such lines in memory and, once a file is
 * open, on disk too. The two halves meet only in the string: the formatter holds no state, while
 * the log guards its list and file handle with one mutex.
 */
#include "devsim/device/RequestLog.h"

#include "devsim/device/Escape.h"
#include "devsim/device/Model.h"
#include "devsim/device/Wire.h"

#include <cerrno>
#include <cstring>

namespace devsim {

std::string FormatRequestLine(uint32_t serial, Transport via, const std::vector<unsigned char>& request) {
    std::string line = SerialHex(serial);
    line += via == Transport::Usb ? " usb " : " lan ";
    const auto parsed = wire::Parse(request);
    if (parsed.error != wire::ParseError::None) {
        // The whole frame is escaped into the line, so a rejected request can be rebuilt from the
        // log.
        line += "! ERROR=";
        line += wire::ParseErrorName(parsed.error);
        line += " RAW=";
        line += EscapeBytes(std::string_view(reinterpret_cast<const char*>(request.data()), request.size()));
        return line;
    }
    line += parsed.frame.command;
    for (const auto& it : parsed.frame.items) {
        line += ' ';
        line += it.key;
        line += '=';
        line += EscapeBytes(it.value);
    }
    return line;
}

bool RequestLog::OpenFile(const std::filesystem::path& path, std::string* err) {
    std::lock_guard lock(mu_);
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        if (err) *err = path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

RequestLog::~RequestLog() {
    if (file_) std::fclose(file_);
}

void RequestLog::Write(const std::string& line) {
    std::lock_guard lock(mu_);
    lines_.push_back(line);
    if (file_) {
        std::fputs(line.c_str(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }
}

std::vector<std::string> RequestLog::Lines() const {
    std::lock_guard lock(mu_);
    // Returns a copy made under the lock, so later writes do not disturb the caller.
    return lines_;
}

}  // namespace devsim
