#pragma once
// Cuts whole reply frames out of a byte stream that arrives in pieces:
// "Q7", the 16-bit little-endian body length L, then L + 2 more bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexacomm {

class FrameAssembler {
public:
    // The shortest body: a one-letter name and its ':'.
    static constexpr std::size_t kMinBody = 2;

    enum : int { kNeedMore = 0, kBad = -1, kTooLong = -2 };

    void Feed(const unsigned char* data, std::size_t len);

    // > 0: a whole frame of that length was copied to out and taken off.
    // kNeedMore: no whole frame yet.
    // kBad: the bytes cannot start a frame (magic or length); everything pending is dropped.
    // kTooLong: a frame longer than capacity; it is skipped as its bytes arrive, so the
    // stream stays in step.
    int Take(unsigned char* out, std::size_t capacity);

    void Clear();
    std::size_t Pending() const { return buf_.size() - head_; }
    // Bytes of an over-long frame still to be skipped.
    std::size_t Skipping() const { return skip_; }

private:
    void Consume(std::size_t n);

    std::vector<unsigned char> buf_;
    std::size_t head_ = 0;
    std::size_t skip_ = 0;
};

}  // namespace vexacomm
