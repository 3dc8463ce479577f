/*
 * Checks the text helpers and the data folder lookup: CP932 byte lengths and bounded copies, the
 * browser address, the folder below the user's documents and the cut of typed text at a field's
 * limit. The bounds are counted in different units, bytes for the CP932 copy and UTF-16 units for
 * typing, and in both a character must not be cut in half. The folder test changes environment
 * variables and relies on EnvGuard to put them back.
 */
#include "platform/Paths.h"
#include "core/util/AnsiText.h"
#include "core/util/BrowserUrl.h"
#include "core/util/Folders.h"
#include "core/util/TypingLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(AnsiText, LengthCountsCp932Bytes) {
    EXPECT_EQ(GetAnsiLength(u""), 0);
    EXPECT_EQ(GetAnsiLength(u"abc"), 3);
    // Two double-byte characters and one single byte: 2 + 2 + 1.
    EXPECT_EQ(GetAnsiLength(u"ソ表a"), 5);
    EXPECT_EQ(GetAnsiLength(u"ｱｲ"), 2);  // half-width katakana are single bytes
}

// The size leaves room for one byte more than is copied: "abc" with size 3 gives "ab". That last
// byte is not written, so a caller who needs a terminator must set it.
TEST(AnsiText, CopyNeverPassesTheBoundNorSplitsACharacter) {
    struct Case {
        std::u16string_view text;
        std::size_t size;
        std::string bytes;
    };
    const Case cases[] = {
        {u"abc", 10, "abc"},
        {u"abc", 4, "abc"},
        {u"abc", 3, "ab"},
        {u"abc", 1, ""},
        {u"abc", 0, ""},
        {u"aソ", 4, "a\x83\x5c"},
        {u"aソ", 3, "a"},  // the double-byte character does not fit in 2 bytes
        {u"ソ表", 4, "\x83\x5c"},
        {u"", 5, ""},
    };
    for (const auto& c : cases) {
        char buf[16];
        // The fill lets the loop below see a write past the returned length, a terminating zero
        // included.
        std::memset(buf, 0x7E, sizeof buf);
        std::size_t n = CopyAnsiBytes(c.text, c.size, buf);
        EXPECT_EQ(std::string(buf, n), c.bytes) << c.size;
        // With size 0 nothing may be copied, and n < 0 could not be asked of an unsigned value, so
        // the bound becomes 1.
        EXPECT_LT(n, c.size == 0 ? 1 : c.size);
        for (std::size_t i = n; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0x7E) << "byte " << i << " written";
    }
}

TEST(AnsiText, CharToString) {
    EXPECT_EQ(CharToString('A'), u"A");
    EXPECT_EQ(CharToString('\\'), u"\\");
    EXPECT_EQ(CharToString('~'), u"~");
    // 0xB1 is a half-width katakana, a whole character in one CP932 byte.
    EXPECT_EQ(CharToString(static_cast<char>(0xB1)), u"ｱ");
    EXPECT_EQ(CharToString(static_cast<char>(0x83)), u"\uFFFD");  // a lead byte alone
}

TEST(BrowserUrl, PrefixAndLowerCase) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"192.168.0.5", u"http://192.168.0.5"},
        {u"192.168.0.5:8080", u"http://192.168.0.5:8080"},
        {u"Logger.Example.LAN:81", u"http://logger.example.lan:81"},
        {u"HTTP://Host:8080/Index", u"http://host:8080/index"},
        {u"http://host", u"http://host"},
        {u"HTTPS://Host", u"https://host"},
        {u"", u"http://"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MakeBrowserUrl(in), out);
}

namespace {

// Remembers one environment variable and restores it at the end of the scope, also when an ASSERT
// leaves the test early.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    // Empty when the variable was not set, which differs from being set to an empty string. The
    // text is copied because setenv may invalidate what getenv returned.
    std::optional<std::string> old_;
};

}  // namespace

TEST(DataFolder, DocumentsCompanyProduct) {
    // Both guards must stand before the first setenv, or they would save the test's values.
    EnvGuard home("HOME"), config("XDG_CONFIG_HOME");
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("qubo-util-" + std::to_string(getpid()));
    fs::create_directories(root / "config");
    setenv("HOME", root.c_str(), 1);
    // An empty configuration folder, so that the user's own settings there do not affect the
    // result.
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

    EXPECT_EQ(GetDataFolderPath(u"Qubo for Windows"), root / "Documents" / "Norvane Corp" / "Qubo for Windows");
    // Nothing but the documents folder is created here; start-up makes the rest.
    EXPECT_FALSE(fs::exists(root / "Documents" / "Norvane Corp"));

    // No documents folder to be had: no folder, never the program's own.
    setenv("HOME", "/proc/qubo-no-such-home", 1);
    // Folders cannot be created under /proc, so the documents folder cannot be made and both
    // functions return an empty path.
    EXPECT_EQ(GetDataFolderPath(u"Qubo for Windows"), fs::path());
    EXPECT_EQ(GetDataFilePath("AddrList.dat"), fs::path());
    fs::remove_all(root);
}

// The room is limit minus lengthNow, and zero when the text is already longer: 60 of 64 leaves 4
// units of a paste. With 62 of 64 only "a" is kept, as the second free unit would hold half of the
// surrogate pair.
TEST(TypingLimit, TypedTextIsCutToTheRoomLeft) {
    struct Case {
        std::u16string_view typed;
        std::size_t lengthNow;
        std::size_t limit;
        std::u16string_view kept;
    };
    const Case cases[] = {
        {u"abc", 0, 5, u"abc"},
        {u"abc", 2, 5, u"abc"},        // exactly full afterwards
        {u"abcdefg", 60, 64, u"abcd"},  // a paste, cut
        {u"7", 5, 5, u""},             // full
        {u"y", 69, 64, u""},           // over the limit by the page's own text
        {u"", 70, 64, u""},
        {u"a\U0001F600", 62, 64, u"a"},  // a surrogate pair is not split
        {u"a\U0001F600", 61, 64, u"a\U0001F600"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitTypedText(c.typed, c.lengthNow, c.limit), c.kept)
            << c.typed.size() << " into " << c.lengthNow << " of " << c.limit;
}
