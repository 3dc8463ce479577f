// Random and truncated replies: the parser must neither crash nor read past
// the length it is given (each reply sits in a heap block of exactly that
// size, so AddressSanitizer sees any overrun).

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FrameTestCodec.h"
#include "core/model/DeviceParams.h"
#include "core/proto/ReplyParser.h"

using namespace rwtest;

namespace {

const std::u16string kCommands[] = {
    u"RUINF", u"RNSRV", u"RNETP", u"RWLAN", u"RDTIM", u"RENCD", u"RCURP", u"RWARP",
    u"RSUCP", u"RGRPP", u"RWEBP", u"RBLOC", u"RADJP", u"RDISP", u"EBSTS",
};

const char* const kKeys[] = {
    "NAME", "DESC", "DESCF", "CH", "CH1", "SER", "FTPSV", "FTPPT", "SMTPPT", "IP", "DNS2", "PW",
    "SSID", "DTIME", "FORM", "ZONE", "SYNC", "MAIL", "FTP", "ATTACH", "FNAME", "INT", "EVT1",
    "HI1", "A1", "MAC", "TEMP", "STATUS", "",
};

// The W group whose fields a read command copies, or empty.
std::u16string WriteGroupOf(const std::u16string& r)
{
    if (r == u"RADJP" || r == u"EBSTS")
        return {};
    return u"W" + r.substr(1);
}

void ParseExact(const std::vector<unsigned char>& bytes, std::size_t length, const std::u16string& cmd,
                DeviceParams& recv, DeviceParams& edit)
{
    // new[] of exactly length bytes (at least one, so the pointer is valid).
    std::unique_ptr<unsigned char[]> exact(new unsigned char[length ? length : 1]);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), exact.get());
    ParseReply(static_cast<int>(length), {recv, edit}, cmd, exact.get());
}

// A reply of plausible items whose length fields are sometimes wrong.
std::vector<unsigned char> PlausibleReply(std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<unsigned char> out = {'Q', '7', 0, 0, 'R', 'X', 'X', 'X', 'X', ':'};
    const int items = rng() % 12;
    for (int i = 0; i < items; ++i) {
        const std::string key = kKeys[rng() % std::size(kKeys)];
        out.insert(out.end(), key.begin(), key.end());
        out.push_back('=');
        const int v = rng() % 40;
        const int claimed = rng() % 8 == 0 ? byte(rng) | (byte(rng) << 8) : v;
        out.push_back(static_cast<unsigned char>(claimed & 0xFF));
        out.push_back(static_cast<unsigned char>(claimed >> 8));
        for (int k = 0; k < v; ++k) {
            // mostly digits, hex and CP932 lead bytes, sometimes '=' and ':'
            static const unsigned char pool[] = {'0', '1', '9', '-', 'a', 'F', ' ', '=', ':', 0x00,
                                                 0x82, 0xA0, 0xE0, 0xFC, 0x81, '*', 'B', '.'};
            out.push_back(pool[rng() % sizeof pool]);
        }
    }
    return out;
}

TEST(ReplyParserFuzz, RandomAndTruncatedRepliesStayInBounds)
{
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> byte(0, 255);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<unsigned char> bytes;
        if (round % 3 == 0) {
            bytes.resize(rng() % 200);
            for (auto& b : bytes)
                b = static_cast<unsigned char>(byte(rng));
        } else {
            bytes = PlausibleReply(rng);
        }
        const auto& cmd = kCommands[rng() % std::size(kCommands)];
        DeviceParams recv, edit;
        edit.m_nVariant = rng() % 6;
        // The whole reply and a random cut of it.
        for (std::size_t len : {bytes.size(), bytes.empty() ? 0 : rng() % bytes.size()}) {
            ParseExact(bytes, len, cmd, recv, edit);
            ++parsed;
            const auto group = WriteGroupOf(cmd);
            if (!group.empty()) {
                ASSERT_EQ(IsGroupChanged({recv, edit}, group), 0) << "copies disagree after a parse";
            }
        }
    }
    EXPECT_EQ(parsed, 6000);
}

// A well-formed reply cut at every length: each prefix parses safely, and the
// full reply yields its values.
TEST(ReplyParserFuzz, EveryPrefixOfAValidReply)
{
    const auto reply = EncodeFrame(
        "RNSRV", {{"STATUS", "0-0"}, {"FTPSV", "ftp.example.jp"}, {"FTPPT", "21"},
                  {"SMTPSV", Bytes(u"メール.example.jp")}, {"DESCF", Bytes(u"送信者")},
                  {"FROM", "a@b.c"}, {"SNTP1", "ntp"}, {"HTTPPT", "80"}});
    for (std::size_t len = 0; len <= reply.size(); ++len) {
        DeviceParams recv, edit;
        ParseExact(reply, len, u"RNSRV", recv, edit);
        ASSERT_EQ(IsGroupChanged({recv, edit}, u"WNSRV"), 0);
        if (len == reply.size()) {
            EXPECT_EQ(edit.NSRV.SMTPSV, u"メール.example.jp");
            EXPECT_EQ(edit.NSRV.DESCF, u"送信者");
            EXPECT_EQ(edit.NSRV.HTTPPT, 80);
        }
        // A value is only taken whole: a cut item is not there at all.
        if (len < reply.size() - 2) {
            EXPECT_EQ(edit.NSRV.HTTPPT, 0) << len;
        }
    }
}

}  // namespace
