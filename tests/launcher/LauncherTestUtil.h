#pragma once
// Temporary folders and small recording scripts for the launcher tests.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace launcher_test {

class TempFolder {
public:
    explicit TempFolder(const std::string& inner = "") {
        std::string tmpl = (std::filesystem::temp_directory_path() / "launcher-XXXXXX").string();
        m_root = ::mkdtemp(tmpl.data());
        m_path = inner.empty() ? m_root : m_root / inner;
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_path;
};

inline void WriteFile(const std::filesystem::path& file, const std::string& text, bool executable = false) {
    std::ofstream(file, std::ios::binary) << text;
    std::filesystem::permissions(file,
                                 executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
}

// A script that writes its argument count and arguments, one a line, to
// RecordOf(file). It finds that file from its own path, so any path works.
inline std::filesystem::path RecordOf(const std::filesystem::path& file) {
    return file.string() + ".args";
}

inline void WriteRecorder(const std::filesystem::path& file) {
    WriteFile(file,
              "#!/bin/sh\n"
              "out=\"$0.args\"\n"
              "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\"\n"
              "mv \"$out.tmp\" \"$out\"\n",
              true);
}

// The record once it appears; empty after the time-out.
inline std::string WaitForRecord(const std::filesystem::path& record, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(record)) {
            std::ifstream in(record, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

}  // namespace launcher_test
