// Frame reassembly on both sides under random pieces, random bytes and cut
// streams. Bounded in count; the seed is fixed so a failure repeats.

#include "devsim/transport/FrameReader.h"
#include "vexacomm/FrameAssembler.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<unsigned char>;
using vexacomm::FrameAssembler;

// Builds Q, 7, the body length with the low byte first, the body and two closing bytes, so a frame
// is body + 6 bytes long. The closing bytes are random too, hence the frames suit only readers
// that do not check them. maxBody must not be below kMinBody.
Bytes RandomFrame(std::mt19937& rng, std::size_t maxBody) {
    std::uniform_int_distribution<std::size_t> len(FrameAssembler::kMinBody, maxBody);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::size_t body = len(rng);
    Bytes f = {'Q', '7', static_cast<unsigned char>(body & 0xFF), static_cast<unsigned char>(body >> 8)};
    for (std::size_t i = 0; i < body + 2; ++i) f.push_back(static_cast<unsigned char>(byte(rng)));
    return f;
}

// Feeds the stream in random pieces and takes everything Take hands out.
struct Outcome {
    std::vector<Bytes> frames;
    int bad = 0;
    int tooLong = 0;
};

// Bytes still waiting when the stream ends are not reported, so a caller sees a frame cut off at
// the end only as a missing one. The checks inside hold for any input, which lets the noise test
// use this without expected frames.
Outcome Reassemble(const Bytes& stream, std::size_t capacity, std::mt19937& rng, std::size_t maxPiece) {
    FrameAssembler fa;
    Outcome out;
    Bytes buf(capacity);
    std::uniform_int_distribution<std::size_t> piece(1, maxPiece);
    for (std::size_t off = 0; off < stream.size();) {
        // The last piece is shortened to what is left of the stream.
        const std::size_t n = std::min(piece(rng), stream.size() - off);
        fa.Feed(stream.data() + off, n);
        off += n;
        // One piece can complete several frames, so Take is called until it asks for more.
        for (;;) {
            const int r = fa.Take(buf.data(), capacity);
            if (r == FrameAssembler::kNeedMore) break;
            if (r == FrameAssembler::kBad) {
                ++out.bad;
                EXPECT_EQ(fa.Pending(), 0u) << "a bad start drops what is pending";
                continue;
            }
            if (r == FrameAssembler::kTooLong) {
                ++out.tooLong;
                // Nothing is stored for such a frame, but complete ones may already wait behind
                // it.
                continue;
            }
            // Whatever comes out is shaped like a frame and fits.
            EXPECT_GE(r, static_cast<int>(FrameAssembler::kMinBody + 6));
            EXPECT_LE(static_cast<std::size_t>(r), capacity);
            EXPECT_EQ(buf[0], 'Q');
            EXPECT_EQ(buf[1], '7');
            // The length field must agree with the returned size: 44 and 1 mean a body of 300 and
            // a result of 306.
            EXPECT_EQ(static_cast<std::size_t>(buf[2] | (buf[3] << 8)) + 6, static_cast<std::size_t>(r));
            out.frames.emplace_back(buf.begin(), buf.begin() + r);
        }
    }
    return out;
}

TEST(FrameAssemblerFuzz, FramesInRandomPiecesComeOutWhole) {
    std::mt19937 rng(20240611);
    // Single bytes split each header at every place, while 4096 can bring several frames at once.
    for (std::size_t maxPiece : {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{4096}}) {
        std::vector<Bytes> frames;
        Bytes stream;
        for (int i = 0; i < 150; ++i) {
            // Every tenth frame may have a body of up to 3000 bytes. Both limits exceed 255, so
            // the high byte of the length is used as well.
            frames.push_back(RandomFrame(rng, i % 10 == 0 ? 3000 : 300));
            stream.insert(stream.end(), frames.back().begin(), frames.back().end());
        }
        // 65535 + 6, the longest frame a 16-bit length can describe, so kTooLong cannot occur.
        const Outcome out = Reassemble(stream, 65541, rng, maxPiece);
        EXPECT_EQ(out.bad, 0);
        EXPECT_EQ(out.tooLong, 0);
        // Compares content and order, so a lost, doubled or shifted frame fails.
        EXPECT_EQ(out.frames, frames) << "pieces up to " << maxPiece;
    }
}

TEST(FrameAssemblerFuzz, OverLongFramesAreSkippedWithoutLosingStep) {
    std::mt19937 rng(7);
    constexpr std::size_t kCapacity = 256;
    std::vector<Bytes> fitting;
    int overLong = 0;
    Bytes stream;
    for (int i = 0; i < 300; ++i) {
        Bytes f = RandomFrame(rng, 600);
        // A frame of exactly 256 bytes still fits. The whole frame counts against the capacity,
        // not just the body.
        if (f.size() > kCapacity)
            ++overLong;
        else
            fitting.push_back(f);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // Without a single over-long frame the test would prove nothing.
    ASSERT_GT(overLong, 0);
    const Outcome out = Reassemble(stream, kCapacity, rng, 97);
    EXPECT_EQ(out.bad, 0);
    EXPECT_EQ(out.tooLong, overLong);
    // The frames behind a skipped one must come out intact, which needs the skip to cover exactly
    // its length.
    EXPECT_EQ(out.frames, fitting);
}

TEST(FrameAssemblerFuzz, EveryCutOfAFrameWaitsForMore) {
    std::mt19937 rng(3);
    const Bytes f = RandomFrame(rng, 120);
    Bytes buf(1024);
    // Starts at 0, where nothing has arrived yet, and ends one byte short of the frame. Each cut
    // gets a new assembler so that no state carries over.
    for (std::size_t cut = 0; cut < f.size(); ++cut) {
        FrameAssembler fa;
        fa.Feed(f.data(), cut);
        EXPECT_EQ(fa.Take(buf.data(), buf.size()), FrameAssembler::kNeedMore) << "cut at " << cut;
        // The refused Take must have kept the first part, since only the rest is fed now.
        fa.Feed(f.data() + cut, f.size() - cut);
        ASSERT_EQ(fa.Take(buf.data(), buf.size()), static_cast<int>(f.size()));
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(f.size())), f);
        EXPECT_EQ(fa.Pending(), 0u);
    }
}

// There are no expected frames here. The checks within Reassemble judge each result, and the test
// must come to an end without a crash.
TEST(FrameAssemblerFuzz, RandomAndMutatedStreamsNeverMisbehave) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 400; ++round) {
        Bytes stream;
        if (round % 2 == 0) {
            // Pure noise, biased towards the magic so that headers do occur.
            std::uniform_int_distribution<std::size_t> len(1, 700);
            for (std::size_t i = len(rng); i > 0; --i) {
                const int b = byte(rng);
                // Q and 7 each take 40 of 256 values, about one byte in six, so the pair turns up
                // around once in 41 positions instead of once in 65536.
                stream.push_back(b < 40 ? 'Q' : b < 80 ? '7' : static_cast<unsigned char>(b));
            }
        } else {
            for (int i = 0; i < 5; ++i) {
                Bytes f = RandomFrame(rng, 200);
                stream.insert(stream.end(), f.begin(), f.end());
            }
            // Only odd rounds come here, so there are 2 or 4 flips. The mask is 1 to 255 and never
            // 0, so each flip changes the byte it hits, be it in the magic, a length or a body.
            for (int flips = 1 + round % 4; flips > 0; --flips)
                stream[std::uniform_int_distribution<std::size_t>(0, stream.size() - 1)(rng)] ^=
                    static_cast<unsigned char>(1 + byte(rng) % 255);
            stream.resize(std::uniform_int_distribution<std::size_t>(1, stream.size())(rng));  // cut anywhere
        }
        // Capacities run from 1 to 600 and so include ones too small for any frame; pieces are at
        // most 1 to 50 bytes.
        Reassemble(stream, 1 + static_cast<std::size_t>(round * 7 % 600), rng, 1 + round % 50);
    }
}

// ---- the simulator's reading of requests ----

TEST(DevsimFrameReaderFuzz, FramesBetweenGarbageAreFound) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Bytes> frames;
    Bytes stream;
    for (int i = 0; i < 200; ++i) {
        // Garbage without a 'Q' cannot hide a frame start.
        for (int k = byte(rng) % 20; k > 0; --k) {
            unsigned char b = static_cast<unsigned char>(byte(rng));
            // A stray Q could pair with a following 7 and make the reader wait for a false frame.
            stream.push_back(b == 'Q' ? 'q' : b);
        }
        frames.push_back(RandomFrame(rng, 1000));
        stream.insert(stream.end(), frames.back().begin(), frames.back().end());
    }
    devsim::FrameReader reader;
    std::vector<Bytes> got;
    Bytes f;
    std::uniform_int_distribution<std::size_t> piece(1, 300);
    for (std::size_t off = 0; off < stream.size();) {
        const std::size_t n = std::min(piece(rng), stream.size() - off);
        reader.Feed(stream.data() + off, n);
        off += n;
        while (reader.Next(&f)) got.push_back(f);
    }
    // The garbage must vanish without costing a frame or changing the order.
    EXPECT_EQ(got, frames);
}

TEST(DevsimFrameReaderFuzz, HugeLengthsAndNoiseAreDropped) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> byte(0, 255);
    // One reader serves all rounds, so what one round leaves waiting is completed by the noise of
    // the next.
    devsim::FrameReader reader;
    Bytes f;
    for (int round = 0; round < 300; ++round) {
        Bytes noise;
        // Between 1 and 766 bytes of noise.
        for (int k = 1 + byte(rng) * 3; k > 0; --k) {
            const int b = byte(rng);
            noise.push_back(b < 50 ? 'Q' : b < 100 ? '7' : static_cast<unsigned char>(b));
        }
        if (round % 3 == 0) noise.insert(noise.end(), {'Q', '7', 0xFF, 0xFF});  // absurd length
        reader.Feed(noise.data(), noise.size());
        while (reader.Next(&f)) {
            ASSERT_GE(f.size(), devsim::FrameReader::kMinBody + 6);
            EXPECT_EQ(f[0], 'Q');
            EXPECT_EQ(f[1], '7');
            const std::size_t body = f[2] | (f[3] << 8);
            // The reader has an upper limit of its own for the body, below what the length field
            // could state.
            EXPECT_LE(body, devsim::FrameReader::kMaxBody);
            EXPECT_EQ(body + 6, f.size());
        }
        // Only a plausible header is ever kept waiting.
        EXPECT_LT(reader.Pending(), devsim::FrameReader::kMaxBody + 6);
    }
    // A fresh reader finds a request right behind an absurd length field.
    reader = devsim::FrameReader();
    // A body of 6 bytes, and behind it their sum with the low byte first: R, U, I, N, F and the
    // colon add up to 446, or 0x01BE.
    const Bytes req = {'Q', '7', 6, 0, 'R', 'U', 'I', 'N', 'F', ':', 0xBE, 0x01};
    Bytes huge = {'Q', '7', 0xFF, 0xFF};
    huge.insert(huge.end(), req.begin(), req.end());
    reader.Feed(huge.data(), huge.size());
    ASSERT_TRUE(reader.Next(&f));
    EXPECT_EQ(f, req);
    // Just the four bytes of the false header are given up. Had the reader believed its length, it
    // would have swallowed the request or waited for 65535 bytes.
    EXPECT_EQ(reader.Dropped(), 4u);
}

}  // namespace
