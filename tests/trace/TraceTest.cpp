// The trace as the log monitor receives it: records read from a real datagram
// socket bound where the monitor binds it.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/TraceSocket.h"
#include "core/trace/Trace.h"

namespace fs = std::filesystem;

namespace {

// One datagram from the socket. raw holds its bytes at whatever length it came; time, source and
// text are decoded only from a datagram of TRACE_RECORD_SIZE and otherwise stay zero or empty.
struct Received {
    std::int64_t time = 0;
    std::u16string source;
    std::u16string text;
    std::vector<unsigned char> raw;
};

// Decodes a fixed-width field of little-endian 16-bit units, up to the first zero or the field's
// end. The bytes E5 65 give 0x65E5. Joining single bytes makes the result independent of the
// host's byte order and of alignment.
std::u16string Units(const unsigned char* p, std::size_t units) {
    std::u16string s;
    for (std::size_t i = 0; i < units; ++i) {
        char16_t c = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (!c) break;
        s += c;
    }
    return s;
}

// Widens char by char, which is right for ASCII only; other text needs a u"" literal.
std::u16string U(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A monitor: binds the socket in a private runtime folder and reads records.
class TraceTest : public ::testing::Test {
protected:
    // Points XDG_RUNTIME_DIR at a fresh folder, so the sender meets the test's own socket and not
    // that of a monitor running on the machine. Nothing is bound yet: a test that wants a monitor
    // calls Bind.
    void SetUp() override {
        char tmpl[] = "/tmp/trace-test-XXXXXX";
        // mkdtemp writes the final name into its argument, so this has to be a writable array.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // Copied before setenv, which may invalidate the string that getenv returned.
        if (old) oldRuntime_ = old;
        hadRuntime_ = old != nullptr;
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        g_bTraceEnabled = 1;
    }
    // Undoes SetUp for the next test, which runs in the same process and shares the environment
    // and the trace switch.
    void TearDown() override {
        g_bTraceEnabled = 0;
        if (fd_ >= 0) close(fd_);
        if (hadRuntime_)
            setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(dir_);
    }
    // Binds under the name the sender looks for. Kept out of SetUp so that tests can also run with
    // no monitor, or with something else at that path.
    void Bind() {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd_, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string p = (fs::path(dir_) / "Tracewell").string();
        // The path has 32 characters, 22 for the folder and 10 for "/Tracewell", so it fits
        // sun_path with its terminating zero.
        std::strcpy(a.sun_path, p.c_str());
        ASSERT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    // Every record queued so far (sends to a local socket are queued when they return).
    std::vector<Received> Drain() {
        std::vector<Received> out;
        for (;;) {
            unsigned char buf[1024];
            // MSG_DONTWAIT makes recv fail on an empty queue, which ends the loop instead of
            // blocking the test.
            ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0) break;
            Received r;
            r.raw.assign(buf, buf + n);
            if (n == static_cast<ssize_t>(TRACE_RECORD_SIZE)) {
                std::uint64_t t = 0;
                // Goes from the highest byte down, so buf[0] ends up lowest: the time is a
                // little-endian 64-bit number.
                for (int i = 7; i >= 0; --i) t = (t << 8) | buf[i];
                r.time = static_cast<std::int64_t>(t);
                // The source field starts after the 8 bytes of time; its 64 units take 128 bytes,
                // so the text starts at 136, and its 80 units end at 296.
                r.source = Units(buf + 8, 64);
                r.text = Units(buf + 136, 80);
            }
            out.push_back(std::move(r));
        }
        return out;
    }
    // Empties the queue, so a second call returns only what was sent in between.
    std::vector<std::u16string> Texts() {
        std::vector<std::u16string> t;
        for (const Received& r : Drain()) t.push_back(r.text);
        return t;
    }

    std::string dir_;
    std::string oldRuntime_;
    // Tells a variable that was not set from one set to an empty string; the two are restored
    // differently.
    bool hadRuntime_ = false;
    int fd_ = -1;
};

// Checks one record twice: decoded into its fields, and byte by byte at fixed offsets, so that a
// mistake shared by sender and decoder still shows.
TEST_F(TraceTest, RecordLayout) {
    Bind();
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    ASSERT_EQ(SendTraceLine(u"[RUINF] Start"), 1);
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    const Received& r = got[0];
    ASSERT_EQ(r.raw.size(), 296u);
    EXPECT_GE(r.time, before);
    // The record counts whole seconds; the margin allows for a slow machine.
    EXPECT_LE(r.time, before + 5);
    EXPECT_EQ(r.source, u"QuboSetUty");
    EXPECT_EQ(r.text, u"[RUINF] Start");
    // Little-endian units and zero padding throughout.
    EXPECT_EQ(r.raw[8], 'Q');
    EXPECT_EQ(r.raw[9], 0);
    EXPECT_EQ(r.raw[136], '[');
    EXPECT_EQ(r.raw[137], 0);
    // "QuboSetUty" has 10 units, so padding starts at 8 + 20 = 28; the 13 units of the text end at
    // 136 + 26 = 162.
    for (std::size_t i = 8 + 2 * 10; i < 136; ++i) ASSERT_EQ(r.raw[i], 0) << i;
    for (std::size_t i = 136 + 2 * 13; i < 296; ++i) ASSERT_EQ(r.raw[i], 0) << i;
}

// The text field has room for 80 units, but a line is cut at 76. The four lines cover one over the
// limit, one exactly at it, one with a pair across it and one of non-ASCII text.
TEST_F(TraceTest, TextIsCutTo76Units) {
    Bind();
    const std::u16string hundred(100, u'x');
    const std::u16string exact(76, u'y');
    // A surrogate pair straddling the limit is left out whole.
    const std::u16string pair = std::u16string(75, u'z') + u"\U0001F600";
    const std::u16string japanese = u"通信成功";
    for (const auto* t : {&hundred, &exact, &pair, &japanese}) ASSERT_EQ(SendTraceLine(*t), 1);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], std::u16string(76, u'x'));
    EXPECT_EQ(texts[1], exact);
    EXPECT_EQ(texts[2], std::u16string(75, u'z'));
    EXPECT_EQ(texts[3], japanese);
}

// A dump is a header, the hex lines, a rule, the character lines and a line with one blank. Both
// kinds hold 16 bytes to a line.
TEST_F(TraceTest, FrameDumpLines) {
    Bind();
    struct Case {
        std::vector<unsigned char> frame;
        std::vector<std::u16string> expect;
    };
    const std::vector<unsigned char> ruinf = {'Q', '7', 6, 0, 'R', 'U', 'I', 'N', 'F', ':', 0xBE, 0x01};
    const std::vector<unsigned char> sixteen = {'Q', '7', 10, 0, 'R', 'U', 'I', 'N', 'F', ':', 'A', '=', 0, 0, 0x3c, 0x02};
    // A value of blank, '{', 'z', '!' and 0x80: only 0x21 to 0x7A show as themselves.
    const std::vector<unsigned char> mixed = {'Q', '7', 15, 0,   'R', 'U', 'I',  'N', 'F', ':', 'V',
                                              '=', 5,   0,  ' ', '{', 'z', '!', 0x80, 0x0c, 0x04};
    // The last line of each kind is sent even when nothing is left for it: 12 bytes give one line,
    // 16 give a full and an empty one, 21 give 16 and 5, and an empty frame gives one empty line.
    const Case cases[] = {
        {ruinf,
         {U("=========== Communication Start =========="), U("51 37 06 00 52 55 49 4e 46 3a be 01 "),
          U("------------------------------------------"), U("Q7..RUINF:.."), U(" ")}},
        {sixteen,
         {U("=========== Communication Start =========="),
          U("51 37 0a 00 52 55 49 4e 46 3a 41 3d 00 00 3c 02 "), U(""),
          U("------------------------------------------"), U("Q7..RUINF:A=..<."), U(""), U(" ")}},
        {mixed,
         {U("=========== Communication Start =========="),
          U("51 37 0f 00 52 55 49 4e 46 3a 56 3d 05 00 20 7b "), U("7a 21 80 0c 04 "),
          U("------------------------------------------"), U("Q7..RUINF:V=...."), U("z!..."), U(" ")}},
        {{},
         {U("=========== Communication Start =========="), U(""), U("------------------------------------------"),
          U(""), U(" ")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogCommData(c.frame.data(), static_cast<int>(c.frame.size())), 1);
        // Reading the lines also empties the queue, so the next case starts from nothing.
        EXPECT_EQ(Texts(), c.expect);
    }
}

// The secret is placed across a line break: 'a' is byte 16 of the frame, 'b' and 'c' open the
// second line, so masking has to hold over both.
TEST_F(TraceTest, DumpMasksPasswordInHexAndCharacterLines) {
    Bind();
    // WNETP with PW "abc": the hex and the characters of the value show as '*' (0x2a).
    std::vector<unsigned char> f = {'Q', '7', 0, 0, 'W', 'N', 'E', 'T', 'P', ':', 'P', 'W', '=', 3, 0, 'a', 'b', 'c'};
    // The length counts neither the 4 bytes before the item nor the checksum added below: 18 - 4 =
    // 14, the 0e in the expected hex.
    f[2] = static_cast<unsigned char>(f.size() - 4);
    unsigned sum = 0;
    for (std::size_t i = 4; i < f.size(); ++i) sum += f[i];
    // The checksum adds up the bytes after the length, low byte first: here 981 = 0x3D5, stored as
    // D5 03.
    f.push_back(static_cast<unsigned char>(sum & 0xFF));
    f.push_back(static_cast<unsigned char>(sum >> 8));
    const auto sent = f;
    LogCommData(f.data(), static_cast<int>(f.size()));
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[1], U("51 37 0e 00 57 4e 45 54 50 3a 50 57 3d 03 00 2a "));
    // Compares only the masked part, as the checksum bytes follow on the same line.
    EXPECT_EQ(texts[2].substr(0, 6), U("2a 2a "));
    EXPECT_EQ(texts[4], U("Q7..WNETP:PW=..*"));
    EXPECT_EQ(texts[5].substr(0, 2), U("**"));
    // Masking must not touch the caller's frame, only what is shown of it.
    EXPECT_EQ(f, sent);
    for (const auto& t : texts) EXPECT_EQ(t.find(u"abc"), std::u16string::npos);
}

// With tracing off both calls return 1, so a caller cannot take the switch for a lost line, which
// returns 0.
TEST_F(TraceTest, OffSendsNothing) {
    Bind();
    g_bTraceEnabled = 0;
    EXPECT_EQ(SendTraceLine(u"x"), 1);
    const unsigned char f[] = {'Q', '7'};
    EXPECT_EQ(LogCommData(f, 2), 1);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(TraceTest, AbsentMonitorDropsTheLine) {
    // Nothing bound: the line is dropped at once.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(SendTraceLine(u"nobody listens"), 0);
    const unsigned char f[] = {'Q', '7', 0, 0};
    EXPECT_EQ(LogCommData(f, 4), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

// The loop stops at the first dropped line; 2000 is just a bound for a queue that never fills.
// Since nobody reads, the next line must be dropped as well.
TEST_F(TraceTest, FullQueueDropsWithoutBlocking) {
    Bind();
    // A monitor that does not read: its queue fills, and the sender must not wait.
    const auto t0 = std::chrono::steady_clock::now();
    int dropped = 0;
    for (int i = 0; i < 2000 && dropped == 0; ++i)
        if (SendTraceLine(u"flood") == 0) ++dropped;
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(SendTraceLine(u"still full"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

// A frame of n bytes whose item is no secret, so its dump shows every byte.
std::vector<unsigned char> PlainFrame(std::size_t n) {
    std::vector<unsigned char> f = {'Q', '7', 0, 0, 'R', 'U', 'I', 'N', 'F', ':', 'V', '=', 0, 0};
    // What n leaves after the 14 bytes above and the 2 of the checksum, so n must be at least 16
    // or the subtraction wraps. For 1024 it is 1008 = 0x3F0, stored as F0 03.
    const std::size_t value = n - f.size() - 2;
    f[12] = static_cast<unsigned char>(value & 0xFF);
    f[13] = static_cast<unsigned char>(value >> 8);
    // Steps of 7 run through all 256 byte values before repeating, so a long value holds shown and
    // dotted characters alike.
    for (std::size_t i = 0; i < value; ++i) f.push_back(static_cast<unsigned char>(i * 7 + 3));
    // Taken before the checksum is added: for 1024 bytes, 1022 - 4 = 1018 = 0x3FA, stored as FA
    // 03.
    f[2] = static_cast<unsigned char>((f.size() - 4) & 0xFF);
    f[3] = static_cast<unsigned char>((f.size() - 4) >> 8);
    unsigned sum = 0;
    for (std::size_t i = 4; i < f.size(); ++i) sum += f[i];
    f.push_back(static_cast<unsigned char>(sum & 0xFF));
    f.push_back(static_cast<unsigned char>((sum >> 8) & 0xFF));
    return f;
}

// The lines a monitor shows for a frame, in order.
std::vector<std::u16string> DumpLines(const std::vector<unsigned char>& f) {
    // Builds the expected lines independently of the code under test. It does no masking, so it
    // suits only frames without a secret, such as those of PlainFrame.
    std::vector<std::u16string> lines = {U("=========== Communication Start ==========")};
    std::string hex, chars;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02x ", f[i]);
        hex += b;
        // Sends off a full line and leaves the buffer empty for the next one; after 16 or 32 bytes
        // the push behind the loop therefore adds an empty line.
        if (i % 16 == 15) lines.push_back(U(std::exchange(hex, "")));
    }
    lines.push_back(U(hex));
    lines.push_back(U("------------------------------------------"));
    for (std::size_t i = 0; i < f.size(); ++i) {
        chars += f[i] >= 0x21 && f[i] <= 0x7A ? static_cast<char>(f[i]) : '.';
        if (i % 16 == 15) lines.push_back(U(std::exchange(chars, "")));
    }
    lines.push_back(U(chars));
    lines.push_back(U(" "));
    return lines;
}

TEST_F(TraceTest, MonitorThatReadsPromptlyGetsEveryLineOfLargeDumps) {
    Bind();
    // The monitor reads on its own thread, each read with its own limit.
    const timeval limit{5, 0};
    // Without this limit a lost record would leave the monitor in recv for good, and the join
    // below would hang.
    ASSERT_EQ(setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
    const std::vector<unsigned char> frame = PlainFrame(1024);
    std::vector<std::u16string> expect = DumpLines(frame);
    ASSERT_EQ(expect.size(), 133u);  // 64 full lines of each kind, an empty one after each
    // A copy, because a vector must not be given its own range to insert. Three dumps make 3 * 133
    // = 399 lines.
    const std::vector<std::u16string> one = expect;
    for (int i = 0; i < 2; ++i) expect.insert(expect.end(), one.begin(), one.end());
    std::vector<std::u16string> got;
    std::thread monitor([&] {
        unsigned char buf[1024];
        while (got.size() < expect.size()) {
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n != static_cast<ssize_t>(TRACE_RECORD_SIZE)) break;  // time-out: a record is missing
            got.push_back(Units(buf + 136, 80));
        }
    });
    int results = 0;
    for (int i = 0; i < 3; ++i) results += LogCommData(frame.data(), static_cast<int>(frame.size()));
    // The monitor thread owns got until this join; only then may the test read it.
    monitor.join();
    EXPECT_EQ(results, 3);
    ASSERT_EQ(got.size(), expect.size());
    EXPECT_EQ(got, expect);
}

// Five dumps are 5 * 133 = 665 lines with nobody reading. A sum of 0 means that even the first
// dump lost a line, so the queue has to fill within its 133.
TEST_F(TraceTest, MonitorThatStoppedReadingStallsTheProgramOnlyBriefly) {
    Bind();
    const std::vector<unsigned char> frame = PlainFrame(1024);
    const auto t0 = std::chrono::steady_clock::now();
    int results = 0;
    for (int i = 0; i < 5; ++i) results += LogCommData(frame.data(), static_cast<int>(frame.size()));
    const auto stall = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(results, 0);
    // One record waits its short limit and the rest of the dumps do not wait;
    // waiting for each of the 600 or so dropped records would take a minute.
    EXPECT_LT(stall, std::chrono::seconds(2));
    // The lines that fitted before the queue was full are still delivered.
    EXPECT_FALSE(Drain().empty());
}

TEST_F(TraceTest, MonitorThatReadsSlowlyDoesNotSetTheProgramsPace) {
    Bind();
    // A monitor that takes 25 ms for every record, steadily: no single send
    // waits long enough to time out.
    const timeval limit{0, 100000};
    // Lets recv return every 100 ms on an empty queue, so the monitor sees stop and the join can
    // finish.
    ASSERT_EQ(setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> received{0};
    std::thread monitor([&] {
        unsigned char buf[1024];
        while (!stop.load()) {
            if (recv(fd_, buf, sizeof buf, 0) == static_cast<ssize_t>(TRACE_RECORD_SIZE)) ++received;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });
    const std::vector<unsigned char> frame = PlainFrame(1024);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) LogCommData(frame.data(), static_cast<int>(frame.size()));
    const auto took = std::chrono::steady_clock::now() - t0;
    stop = true;
    monitor.join();
    // 524 records at the monitor's pace would take 13 s; the waiting is
    // bounded to a small part of each second, the rest is dropped.
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_GT(received.load(), 0);
}

// The sender must refuse a socket whose owner is not the current user. Root may write to it
// whatever its mode, so only a check of the owner can give 0 here.
TEST_F(TraceTest, SocketOfAnotherUserIsNotUsed) {
    Bind();
    const std::string p = (fs::path(dir_) / "Tracewell").string();
    if (getuid() != 0) GTEST_SKIP() << "needs root to give the socket away";
    ASSERT_EQ(chown(p.c_str(), 12345, 12345), 0);
    EXPECT_EQ(SendTraceLine(u"private"), 0);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(TraceTest, RegularFileInPlaceOfTheSocketIsNotUsed) {
    const std::string p = (fs::path(dir_) / "Tracewell").string();
    { FILE* f = std::fopen(p.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    EXPECT_EQ(SendTraceLine(u"x"), 0);
    // A size of 0 shows that the line was not written into the file either.
    EXPECT_EQ(fs::file_size(p), 0u);
}

// Covers the path with the runtime folder set and the fallback in /tmp, where the user id keeps
// users apart. TearDown puts the variable back.
TEST_F(TraceTest, SocketPath) {
    EXPECT_EQ(qubo::platform::TraceSocketPath(), fs::path(dir_) / "Tracewell");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(qubo::platform::TraceSocketPath(), fs::path("/tmp/Tracewell-" + std::to_string(getuid())));
}

// Four threads send at once while a fifth reads to make room. Lines may still be dropped when the
// queue is full, so the test checks that what arrives is whole, not how many arrive.
TEST_F(TraceTest, ThreadsNeverMixRecords) {
    Bind();
    std::atomic<bool> done{false};
    std::vector<Received> got;
    std::thread reader([&] {
        while (!done.load()) {
            auto part = Drain();
            got.insert(got.end(), part.begin(), part.end());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([w] {
            // A line repeats one letter per thread, 70 'c' for w = 2, so text mixed from two
            // threads would show two letters.
            const std::u16string line = std::u16string(70, static_cast<char16_t>(u'a' + w));
            for (int i = 0; i < 200; ++i) SendTraceLine(line);
        });
    for (auto& t : writers) t.join();
    done = true;
    reader.join();
    // Collects what came in after the reader's last pass; the writers have ended, so nothing
    // follows.
    auto rest = Drain();
    got.insert(got.end(), rest.begin(), rest.end());
    ASSERT_FALSE(got.empty());
    for (const Received& r : got) {
        ASSERT_EQ(r.raw.size(), 296u);
        ASSERT_EQ(r.text.size(), 70u);
        ASSERT_EQ(r.text, std::u16string(70, r.text[0]));
        ASSERT_EQ(r.source, u"QuboSetUty");
    }
}

TEST(TraceRecord, Layout) {
    // Eight different bytes in the time make any swap visible: the lowest, 08, must come first.
    const TraceRecord r = MakeTraceRecord(0x0102030405060708LL, u"QuboSetUty", u"日");
    EXPECT_EQ(r[0], 0x08);
    EXPECT_EQ(r[7], 0x01);
    EXPECT_EQ(r[136], 0xE5);  // U+65E5, low byte first
    EXPECT_EQ(r[137], 0x65);
    // The source field stays zero-terminated even for a name of 64 units.
    const TraceRecord l = MakeTraceRecord(-1, std::u16string(70, u's'), u"");
    // -1 has all bits set, which shows that negative times keep their sign bits.
    EXPECT_EQ(l[0], 0xFF);
    // Of 70 letters 63 are kept, units 0 to 62; unit 63, the field's last, is the terminating
    // zero.
    EXPECT_EQ(l[8 + 2 * 62], 's');
    EXPECT_EQ(l[8 + 2 * 63], 0);
    EXPECT_EQ(l[8 + 2 * 63 + 1], 0);
}

}  // namespace
