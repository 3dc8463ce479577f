#pragma once
// The simulator's own reading of request frames ("Q7", 16-bit little-endian
// body length L, L body bytes, 2 checksum bytes). Bytes that cannot start a
// frame are dropped one at a time until the next "Q7", so garbage, truncated
// frames and absurd length fields only cost the bytes they occupy.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace devsim {

class FrameReader {
public:
    // Requests are built in 1 KiB buffers; anything far beyond is not a request.
    static constexpr std::size_t kMaxBody = 8192;
    // The shortest body: a one-letter name and its ':'.
    static constexpr std::size_t kMinBody = 2;

    void Feed(const unsigned char* data, std::size_t len);
    // Takes the next whole frame, if there is one.
    bool Next(std::vector<unsigned char>* frame);
    void Reset() { buf_.clear(); }
    std::size_t Pending() const { return buf_.size(); }
    std::size_t Dropped() const { return dropped_; }

private:
    std::vector<unsigned char> buf_;
    std::size_t dropped_ = 0;
};

}  // namespace devsim
