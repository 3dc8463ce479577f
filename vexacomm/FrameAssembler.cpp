/*
 * Collects bytes through Feed and lets Take hand out one frame at a time. Taken bytes are only
 * stepped over by a head offset, and Consume reclaims their space later.
 */
#include "vexacomm/FrameAssembler.h"

#include <algorithm>
#include <cstring>

namespace vexacomm {

void FrameAssembler::Feed(const unsigned char* data, std::size_t len) {
    if (len == 0) return;
    buf_.insert(buf_.end(), data, data + len);
}

void FrameAssembler::Clear() {
    buf_.clear();
    head_ = 0;
    skip_ = 0;
}

void FrameAssembler::Consume(std::size_t n) {
    head_ += n;
    if (head_ == buf_.size()) {
        buf_.clear();
        head_ = 0;
    } else if (head_ > 4096 && head_ * 2 > buf_.size()) {
        // Moves the rest down only once more than half is used up, so fewer bytes are copied than
        // were taken.
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

int FrameAssembler::Take(unsigned char* out, std::size_t capacity) {
    if (skip_ > 0) {
        const std::size_t n = std::min(skip_, Pending());
        Consume(n);
        skip_ -= n;
        if (skip_ > 0) return kNeedMore;
    }
    const std::size_t have = Pending();
    const unsigned char* p = buf_.data() + head_;
    // Each byte is checked as soon as it is there; a wrong first byte fails without waiting for
    // four.
    if ((have >= 1 && p[0] != 'Q') || (have >= 2 && p[1] != '7')) {
        Clear();
        return kBad;
    }
    if (have < 4) return kNeedMore;
    const std::size_t body = p[2] | (static_cast<std::size_t>(p[3]) << 8);
    if (body < kMinBody) {
        Clear();
        return kBad;
    }
    // Length bytes 05 01 mean a body of 5 + 256 = 261 and a frame of 267.
    const std::size_t frame = body + 6;
    if (frame > capacity) {
        skip_ = frame;
        const std::size_t n = std::min(skip_, have);
        Consume(n);
        skip_ -= n;
        return kTooLong;
    }
    if (have < frame) return kNeedMore;
    std::memcpy(out, p, frame);
    Consume(frame);
    return static_cast<int>(frame);
}

}  // namespace vexacomm
