// A bounded random run of the reply decoder. Each reply lies in a heap block of
// exactly the received length, so AddressSanitizer reports any read past it.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "core/eventlog/EventLog.h"
#include "tests/eventlog/LogTestUtil.h"

using namespace logtest;

namespace {

std::string RandomRecords(std::mt19937& rng, std::size_t maxBytes) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string data;
    while (data.size() < maxBytes && byte(rng) < 240) {
        const int textLength = byte(rng) % 40;
        std::string text;
        for (int i = 0; i < textLength; ++i) text += static_cast<char>(byte(rng));
        // Mostly honest length bytes; now and then a lie in either direction.
        int lengthByte = -1;
        if (byte(rng) < 40) lengthByte = byte(rng);
        data += Record(byte(rng) % 8, static_cast<uint32_t>(rng()), text, lengthByte);
    }
    if (data.size() > maxBytes) data.resize(maxBytes);
    return data;
}

Bytes RandomReply(std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 9);
    switch (pick(rng)) {
    case 0: {  // noise
        Bytes b(static_cast<std::size_t>(rng() % 300));
        for (auto& c : b) c = static_cast<unsigned char>(rng());
        return b;
    }
    case 1:
        return Frame("ELOGS", {{"STATUS", "0-0"}, {"DATA", RandomRecords(rng, 2000)}});
    default: {
        Bytes b = LogReply(RandomRecords(rng, 3000));
        // Flip a few bytes anywhere, length fields included.
        const int flips = static_cast<int>(rng() % 4);
        for (int i = 0; i < flips && !b.empty(); ++i) b[rng() % b.size()] = static_cast<unsigned char>(rng());
        return b;
    }
    }
}

}  // namespace

TEST(EventLogFuzz, DecoderStaysWithinTheReceivedBytes) {
    std::mt19937 rng(20240611);
    std::size_t totalEntries = 0;
    for (int round = 0; round < 20000; ++round) {
        const Bytes reply = RandomReply(rng);
        // Received length: all of it, or cut anywhere.
        std::size_t length = reply.size();
        if (length && rng() % 3 == 0) length = rng() % length;
        auto block = std::make_unique<unsigned char[]>(length ? length : 1);
        std::copy(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(length), block.get());

        const int n = GetLogDataLength(block.get(), static_cast<int>(length));
        std::vector<LogEntry> entries;
        const int added = ParseLogData(block.get(), static_cast<int>(length), entries);
        ASSERT_EQ(added, static_cast<int>(entries.size()));
        if (n <= 0) {
            ASSERT_EQ(added, 0);
            continue;
        }
        ASSERT_LT(static_cast<std::size_t>(n), length);  // the value lies within what was received
        ASSERT_LE(added * 8, n);
        for (const LogEntry& e : entries) {
            ASSERT_LE(e.text.size(), 255u - 8u);
            ASSERT_EQ(e.text.find(u'\0'), std::u16string::npos);
            ASSERT_GE(e.kind, 0);
            ASSERT_LE(e.kind, 255);
        }
        // Every row and the export of what was read.
        for (long item = -1; item <= static_cast<long>(entries.size()); ++item)
            for (int column = 0; column < 3; ++column) (void)GetLogItemText(entries, item, column, round % 7);
        const std::string exported = BuildLogExport(entries, 0);
        ASSERT_EQ(entries.empty(), exported.empty());
        totalEntries += entries.size();
    }
    // The run did decode records, not only reject noise.
    EXPECT_GT(totalEntries, 20000u);
}
