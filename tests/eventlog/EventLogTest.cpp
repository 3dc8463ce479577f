// The ELOGS requests, the decoding of read replies, the row texts, the export
// bytes and the layout values, without a device or a display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/eventlog/EventLog.h"
#include "core/eventlog/LogDspLogic.h"
#include "platform/AtomicFile.h"
#include "tests/eventlog/LogTestUtil.h"

using namespace logtest;

namespace {

// Compares request frames, decoded records, row texts, export bytes and layout values with fixed
// expectations. Request runs a builder on a prefilled buffer and returns just the frame, which is
// held against a Golden string. The decoding cases are a table: DecodeCases builds the replies,
// and one parameterized test passes each through GetLogDataLength and ParseLogData with the same
// received length. The layout test puts a map in place of the stored settings.
Bytes Request(int (*build)(unsigned char*, int)) {
    unsigned char buf[kLogRequestBuffer];
    // Filled with a value other than zero, so that the check below proves the builder itself
    // clears the rest of the buffer.
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    const int n = build(buf, kLogRequestBuffer);
    EXPECT_GT(n, 0);
    // Zero-filled behind the frame.
    for (int i = std::max(n, 0); i < kLogRequestBuffer; ++i) EXPECT_EQ(buf[i], 0) << i;
    // EXPECT does not end the function, so after a failed build the negative result is raised to 0
    // and an empty frame is returned.
    return Bytes(buf, buf + std::max(n, 0));
}

// Takes a std::string because the frames contain zero bytes. Callers must pass the length as well,
// or the text would end at the first zero.
Bytes Golden(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST(EventLogRequest, ReadAndClearFrames) {
    // The body has 0x1d = 29 bytes, and six more for magic, length and sum make 35. The literals
    // are split because a \x escape takes in every hex digit that follows it, and both the E of
    // ELOGS and the value 0 are hex digits.
    EXPECT_EQ(Request([](unsigned char* b, int c) { return BuildLogReadRequest(0, b, c); }),
              Golden(std::string("Q7\x1d\x00" "ELOGS:MODE=\x01\x00" "0ACT=\x01\x00" "0TIME=\x01\x00" "0\x2a\x06", 35)));
    // ACT going from '0' to '1' raises the sum by one, from 0x062A to 0x062B.
    EXPECT_EQ(Request([](unsigned char* b, int c) { return BuildLogReadRequest(1, b, c); }),
              Golden(std::string("Q7\x1d\x00" "ELOGS:MODE=\x01\x00" "0ACT=\x01\x00" "1TIME=\x01\x00" "0\x2b\x06", 35)));
    EXPECT_EQ(Request(BuildLogClearRequest), Golden(std::string("Q7\x0e\x00" "ELOGS:MODE=\x01\x00" "1\x48\x03", 20)));
}

TEST(EventLogRequest, TooSmallBufferFails) {
    unsigned char buf[20] = {};
    // The frame needs 35 bytes; the builder must report failure rather than leave a cut frame.
    EXPECT_LT(BuildLogReadRequest(0, buf, sizeof buf), 0);
}

struct DecodeCase {
    // Also used as the gtest case name, so it must be unique and made of letters and digits only.
    const char* name;
    Bytes reply;
    int received;  // -1: the whole reply
    // 0 for a DATA item that is empty, -1 where no whole DATA item lies within the received bytes.
    int dataLength;
    std::vector<LogEntry> expected;
};

class EventLogDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(EventLogDecode, Records) {
    const DecodeCase& c = GetParam();
    const int length = c.received < 0 ? static_cast<int>(c.reply.size()) : c.received;
    EXPECT_EQ(GetLogDataLength(c.reply.data(), length), c.dataLength);
    // An entry already in the list shows that decoding appends, leaves earlier entries alone and
    // does not count them in its result.
    std::vector<LogEntry> entries = {{7, 0, u"kept"}};
    const int added = ParseLogData(c.reply.data(), length, entries);
    ASSERT_EQ(added, static_cast<int>(c.expected.size()));
    // Has to hold before the loop below indexes the entries.
    ASSERT_EQ(entries.size(), c.expected.size() + 1);
    EXPECT_EQ(entries[0], (LogEntry{7, 0, u"kept"}));
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(entries[i + 1], c.expected[i]) << i;
}

namespace {

// A record is 8 bytes plus its text, so these take 16, 12 and 8 bytes, 36 in all. The last one has
// no text.
const std::string kThree = Record(0, 0x01020304, "Power ON") + Record(6, 0xFFFFFFFF, "\x93\x64\x8c\xb9") +
                           Record(1, 5, "");

std::vector<DecodeCase> DecodeCases() {
    const std::vector<LogEntry> three = {{0x01020304, 0, u"Power ON"}, {0xFFFFFFFF, 6, u"電源"}, {5, 1, u""}};
    Bytes forged = LogReply(kThree);
    // The low byte of the field: 4 bytes of magic and length, 6 for "ELOGS:" and 5 for "DATA="
    // come before it.
    forged[15] = 0xFF;  // DATA's length field claims 65535 bytes
    forged[16] = 0xFF;
    // Decoding keeps the records before a bad one and stops there. In ShortLengthByteStops the
    // records take 9, 10 and 9 bytes, 28 in all; the second claims 7, less than its own 8-byte
    // header, so the place of the third is unknown and only the first is read. A length byte of 0
    // would never move forward, and one of 40 with 12 bytes left would run past the data.
    return {
        // The device's layout: an 8-byte record last is still read.
        {"DataFirst", LogReply(kThree), -1, static_cast<int>(kThree.size()), three},
        {"StatusFirst", Frame("ELOGS", {{"STATUS", "0-0"}, {"DATA", kThree}}), -1, static_cast<int>(kThree.size()),
         three},
        {"Empty", LogReply(""), -1, 0, {}},
        {"NoData", Frame("ELOGS", {{"STATUS", "0-0"}}), -1, -1, {}},
        {"KindWithoutName", LogReply(Record(3, 60, "x")), -1, 9, {{60, 3, u"x"}}},
        {"TextEndsAtZero", LogReply(Record(1, 1, std::string("ab\0cd", 5))), -1, 13, {{1, 1, u"ab"}}},
        {"ShortLengthByteStops", LogReply(Record(0, 1, "a") + Record(0, 2, "bb", 7) + Record(0, 3, "c")), -1, 28,
         {{1, 0, u"a"}}},
        {"ZeroLengthByteStops", LogReply(Record(0, 1, "a") + std::string(16, '\0')), -1, 25, {{1, 0, u"a"}}},
        {"RecordPastDataStops", LogReply(Record(0, 1, "a") + Record(0, 2, "bbbb", 40)), -1, 21, {{1, 0, u"a"}}},
        {"HeaderCutByDataEnd", LogReply(Record(0, 1, "a") + std::string("\x0a\x00\x00", 3)), -1, 12, {{1, 0, u"a"}}},
        // The value reaches past the received bytes: no item, nothing read.
        {"ReplyCutShort", LogReply(kThree), 30, -1, {}},
        {"LengthFieldBeyondReply", forged, -1, -1, {}},
        {"TooShortForAFrame", LogReply(kThree), 4, -1, {}},
        {"BigValueOfShortRecords", LogReply(std::string(40000, '\x05')), -1, 40000, {}},
    };
}

}  // namespace

// The lambda names each test after its row, so a failure shows the case and not just an index.
INSTANTIATE_TEST_SUITE_P(Cases, EventLogDecode, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventLogDecode, ManyPassesAppendInArrivalOrder) {
    std::vector<LogEntry> entries;
    const Bytes first = LogReply(Record(0, 1, "a") + Record(0, 2, "b"));
    EXPECT_EQ(ParseLogData(first.data(), static_cast<int>(first.size()), entries), 2);
    const Bytes second = LogReply(Record(6, 3, "c"));
    // The result counts the records of this reply alone, not the three now in the list.
    EXPECT_EQ(ParseLogData(second.data(), static_cast<int>(second.size()), entries), 1);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, u"a");
    EXPECT_EQ(entries[2].text, u"c");
}

TEST(EventLogRows, NewestFirstWithKindNames) {
    const std::vector<LogEntry> entries = {
        {1330563900, 0, u"first"}, {1330563901, 1, u"second"}, {1330563902, 6, u"third"}, {1330563903, 3, u"odd"}};
    // Index 3 is "Mon-DD-YYYY"; the device's seconds are shown without a zone.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    // Row 0 is the last entry. Its kind 3 has no name, so that cell is empty, as are rows -1 and 4
    // and column 3, which lie outside the table.
    struct Cell {
        long item;
        int column;
        std::u16string text;
    } cells[] = {
        {0, 0, u"Mar-01-2012 01:05:03"}, {0, 1, u""},       {0, 2, u"odd"},
        {1, 0, u"Mar-01-2012 01:05:02"}, {1, 1, u"LAN"},    {1, 2, u"third"},
        {2, 1, u"Command"},              {3, 1, u"System"}, {3, 2, u"first"},
        {4, 0, u""},                     {-1, 2, u""},      {0, 3, u""},
    };
    for (const Cell& c : cells)
        EXPECT_EQ(GetLogItemText(entries, c.item, c.column, 3), c.text) << c.item << "," << c.column;
    EXPECT_EQ(GetLogItemText(entries, 3, 0, 0), u"2012-03-01 01:05:00");
}

TEST(EventLogExport, GoldenBytes) {
    // The export keeps the stored order, oldest first, unlike the rows. Kind 9 has no name and
    // becomes "---", an empty text still leaves the blank after the kind, and the euro sign, which
    // CP932 lacks, becomes '?'. The largest time lands in 2106, so seconds are taken as unsigned.
    const std::vector<LogEntry> entries = {
        {1330563900, 0, u"電源ON"}, {0, 1, u"WNETP ログ①～\\"}, {4294967295u, 6, u""}, {60, 9, u"€ sign"}};
    const std::string expected =
        "2012-03-01 01:05:00 SYS \x93\x64\x8c\xb9ON\r\n"
        "1970-01-01 00:00:00 CMD WNETP \x83\x8d\x83\x4f\x87\x40\x81\x60\\\r\n"
        "2106-02-07 06:28:15 LAN \r\n"
        "1970-01-01 00:01:00 --- ? sign\r\n";
    EXPECT_EQ(BuildLogExport(entries, 0), expected);
    EXPECT_EQ(BuildLogExport({}, 0), "");

    // The process id keeps test runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("qubo-elog-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "log.txt";
    // The file exists before the export, so reading back exactly the expected bytes shows that its
    // content is replaced and not added to.
    qubo::platform::WriteFileAtomic(file, "old content that is longer than the new one\r\n");
    ASSERT_TRUE(WriteLogExport(file, entries, 0));
    std::string back;
    ASSERT_TRUE(qubo::platform::ReadWholeFile(file, back));
    EXPECT_EQ(back, expected);
    // A folder that does not exist: false, nothing written.
    EXPECT_FALSE(WriteLogExport(dir / "missing" / "log.txt", entries, 0));
    std::filesystem::remove_all(dir);
}

namespace {

class MapProfile : public ILogProfile {
public:
    std::map<std::u16string, int> values;
    // A key that was never stored gives the caller's fallback, which is how the layout defaults
    // come about.
    int GetInt(std::u16string_view section, std::u16string_view key, int fallback) override {
        auto it = values.find(std::u16string(section) + u"/" + std::u16string(key));
        return it == values.end() ? fallback : it->second;
    }
    void SetInt(std::u16string_view section, std::u16string_view key, int value) override {
        values[std::u16string(section) + u"/" + std::u16string(key)] = value;
    }
};

}  // namespace

TEST(EventLogLayout, DefaultsNamesAndRoundTrip) {
    MapProfile p;
    LogLayout l = LoadLogLayout(p);
    EXPECT_EQ(l.width, 600);
    EXPECT_EQ(l.height, 600);
    EXPECT_EQ(l.columns[0], 150);
    EXPECT_EQ(l.columns[1], 90);
    EXPECT_EQ(l.columns[2], 300);
    SaveLogLayout(p, {701, 502, {11, 22, 33}});
    const std::map<std::u16string, int> expected = {{u"Settings/LogWinWidth", 701}, {u"Settings/LogWinHeight", 502},
                                                    {u"Settings/LogColumn1", 11},   {u"Settings/LogColumn2", 22},
                                                    {u"Settings/LogColumn3", 33}};
    // Compares the whole map, so an extra or misspelt key fails as well. The key names count the
    // columns from 1, the array from 0.
    EXPECT_EQ(p.values, expected);
    l = LoadLogLayout(p);
    EXPECT_EQ(l.width, 701);
    EXPECT_EQ(l.columns[2], 33);

    EXPECT_FALSE(IsLogPasswordAsked(p));
    p.values[u"Settings/PasswdOpt"] = 2;
    // Only the value 1 turns the question on; a missing entry or any other number, such as 2,
    // leaves it off.
    EXPECT_FALSE(IsLogPasswordAsked(p));
    p.values[u"Settings/PasswdOpt"] = 1;
    EXPECT_TRUE(IsLogPasswordAsked(p));
}
