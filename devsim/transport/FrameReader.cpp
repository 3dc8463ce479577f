/*
 * Collects stream bytes in one buffer and cuts whole frames out of it. Each Next call yields at
 * most one frame, so a caller repeats it until it returns false.
 */
#include "devsim/transport/FrameReader.h"

namespace devsim {

void FrameReader::Feed(const unsigned char* data, std::size_t len) {
    buf_.insert(buf_.end(), data, data + len);
}

bool FrameReader::Next(std::vector<unsigned char>* frame) {
    std::size_t skip = 0;
    bool found = false;
    while (skip < buf_.size()) {
        const std::size_t left = buf_.size() - skip;
        const unsigned char* p = buf_.data() + skip;
        if (p[0] != 'Q' || (left >= 2 && p[1] != '7')) {
            ++skip;
            ++dropped_;
            continue;
        }
        if (left < 4) break;  // wait for the length field
        const std::size_t body = p[2] | (static_cast<std::size_t>(p[3]) << 8);
        if (body < kMinBody || body > kMaxBody) {
            ++skip;
            ++dropped_;
            continue;
        }
        // The 6 is marker, length field and checksum: L = 2 makes a frame of 8 bytes. The checksum
        // is handed on unverified.
        if (left < body + 6) break;  // wait for the rest
        frame->assign(p, p + body + 6);
        skip += body + 6;
        found = true;
        break;
    }
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(skip));
    return found;
}

}  // namespace devsim
