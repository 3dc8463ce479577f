#pragma once
// Hand-made reply frames and log records for the event-log tests, written
// from the frame layout directly so that neither codec checks itself.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace logtest {

using Bytes = std::vector<unsigned char>;

// One record: length byte, kind, two unused bytes, time (LE), text bytes.
inline std::string Record(int kind, uint32_t time, const std::string& text, int lengthByte = -1) {
    std::string r(8, '\0');
    r[0] = static_cast<char>(lengthByte >= 0 ? lengthByte : static_cast<int>(8 + text.size()));
    r[1] = static_cast<char>(kind);
    for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<char>((time >> (8 * i)) & 0xFF);
    return r + text;
}

// "Q7", L, command ':', items (key '=' v value), checksum of the body.
inline Bytes Frame(const std::string& command, const std::vector<std::pair<std::string, std::string>>& items) {
    std::string body = command + ":";
    for (const auto& [k, v] : items) {
        body += k + "=";
        body += static_cast<char>(v.size() & 0xFF);
        body += static_cast<char>((v.size() >> 8) & 0xFF);
        body += v;
    }
    Bytes f = {'Q', '7', static_cast<unsigned char>(body.size() & 0xFF), static_cast<unsigned char>(body.size() >> 8)};
    unsigned sum = 0;
    for (unsigned char c : body) {
        f.push_back(c);
        sum += c;
    }
    f.push_back(static_cast<unsigned char>(sum & 0xFF));
    f.push_back(static_cast<unsigned char>((sum >> 8) & 0xFF));
    return f;
}

// The device's layout: DATA first, STATUS last.
inline Bytes LogReply(const std::string& data) { return Frame("ELOGS", {{"DATA", data}, {"STATUS", "0-0"}}); }

}  // namespace logtest
