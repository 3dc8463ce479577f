#include "core/store/SettingsExport.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "core/model/ParamFields.h"
#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "core/util/DateFormats.h"
#include "core/util/Folders.h"

namespace {

constexpr const char* kSettingsFileName = "QuboSettings.txt";

class CSettingsText {
public:
    // One line: the key text and the value, ended by CR LF.
    void Line(std::u16string_view text) {
        m_out += qubo::cp932::Encode(text);
        m_out += "\r\n";
    }
    void Str(std::u16string_view key, std::u16string_view value) {
        std::u16string line(key);
        line += u'=';
        // Like "%s": a text ends at its first NUL; CR and LF become blanks.
        for (char16_t c : value) {
            if (c == 0) break;
            line += (c == u'\r' || c == u'\n') ? u' ' : c;
        }
        Line(line);
    }
    void Int(std::u16string_view key, std::int64_t value) { Number(key, value, 10, 0); }
    void Hex(std::u16string_view key, std::uint32_t value, int width) { Number(key, value, 16, width); }
    void Time(std::int64_t t) {
        std::u16string text = u"[";
        int y, mo, d, h, mi, s;
        if (SplitLocalTime(t, y, mo, d, h, mi, s)) {
            Digits(text, y, 4);
            text += u'/';
            Digits(text, mo, 2);
            text += u'/';
            Digits(text, d, 2);
            text += u' ';
            Digits(text, h, 2);
            text += u':';
            Digits(text, mi, 2);
            text += u':';
            Digits(text, s, 2);
        }
        text += u"]\r\n";
        Line(text);
    }
    std::string Take() { return std::move(m_out); }

private:
    static void Digits(std::u16string& out, std::int64_t value, int width, int base = 10) {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, base);
        (void)ec;
        std::string_view digits(buf, static_cast<std::size_t>(end - buf));
        bool negative = !digits.empty() && digits[0] == '-';
        if (negative) {
            out += u'-';
            digits.remove_prefix(1);
        }
        for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad) out += u'0';
        for (char c : digits) out += static_cast<char16_t>(base == 16 && c >= 'a' ? c - 'a' + 'A' : c);
    }
    void Number(std::u16string_view key, std::int64_t value, int base, int width) {
        std::u16string line(key);
        line += u'=';
        Digits(line, value, width, base);
        Line(line);
    }

    std::string m_out;
};

// Lines of the export that no protocol field of their own backs, at their
// place among the fields' lines; R is what was read, W the working copy.
struct ExtraLine {
    int rank;
    void (*write)(CSettingsText&, const DeviceParams& R, const DeviceParams& W);
};

constexpr ExtraLine kExtraLines[] = {
    // Recording has no as-received copy of its own.
    {84, [](CSettingsText& t, const DeviceParams&, const DeviceParams& W) {
         t.Int(u"RecIntval", W.m_nRecInterval);
     }},
    // The same text again: no field of its own.
    {92, [](CSettingsText& t, const DeviceParams& R, const DeviceParams&) {
         t.Str(u"ZeluSerial", R.UINF.LOG);
     }},
    {94, [](CSettingsText& t, const DeviceParams&, const DeviceParams& W) {
         t.Hex(u"Ch2Unit", W.m_byCh2Unit, 2);
     }},
};
constexpr int kLastRank = 94;

// Every line from 1 to the last has exactly one source.
constexpr bool RanksCoverEveryLineOnce()
{
    std::array<int, kLastRank + 1> uses{};
    bool inRange = true;
    auto use = [&](int rank) {
        if (rank < 0 || rank > kLastRank)
            inRange = false;
        else
            ++uses[static_cast<std::size_t>(rank)];
    };
    ForEachParamGroup([&](const auto& g) {
        for (const auto& f : g.fields)
            if (f.exportRank != 0)
                use(f.exportRank);
    });
    for (const auto& x : kExtraLines)
        use(x.rank);
    for (int rank = 1; rank <= kLastRank; ++rank)
        if (uses[static_cast<std::size_t>(rank)] != 1)
            return false;
    return inRange;
}
static_assert(RanksCoverEveryLineOnce());

template <class G>
void ExportField(CSettingsText& t, const ParamField<G>& f, const G& g)
{
    switch (f.kind) {
    case FieldKind::Text:
        t.Str(f.exportLabel, g.*f.text);
        break;
    case FieldKind::Int:
        t.Int(f.exportLabel, g.*f.num);
        break;
    case FieldKind::Hex:
        t.Hex(f.exportLabel, g.*f.hex, 8);
        break;
    }
}

// The key lines of one transport, in their fixed order; passwords and keys
// have no line.
void WriteBlock(CSettingsText& t, const DeviceParams& R, const DeviceParams& W) {
    for (int rank = 1; rank <= kLastRank; ++rank) {
        ForEachParamGroup([&](const auto& g) {
            for (const auto& f : g.fields)
                if (f.exportRank == rank)
                    ExportField(t, f, (f.exportWorking ? W : R).*g.member);
        });
        for (const auto& x : kExtraLines)
            if (x.rank == rank)
                x.write(t, R, W);
    }
}

}  // namespace

std::string BuildSettingsText(const CQuboDocData& doc) {
    CSettingsText t;
    t.Line(u"================== USB ==================");
    t.Time(doc.m_usbEdit.m_tRecv);
    WriteBlock(t, doc.m_usbRecv, doc.m_usbEdit);
    t.Line(u"\r\n================== NET ==================");
    t.Time(doc.m_lanEdit.m_tRecv);
    WriteBlock(t, doc.m_lanRecv, doc.m_lanEdit);
    return t.Take();
}

std::filesystem::path GetSettingsTextPath() {
    return GetDataFilePath(kSettingsFileName);
}

bool WriteSettingsTextTo(const CQuboDocData& doc, const std::filesystem::path& file) {
    return qubo::platform::WriteFileAtomic(file, BuildSettingsText(doc), 0644);
}

void WriteSettingsTextFile(const CQuboDocData& doc) {
    // Nobody is told: the callers go on as after a successful export.
    WriteSettingsTextTo(doc, GetSettingsTextPath());
}
