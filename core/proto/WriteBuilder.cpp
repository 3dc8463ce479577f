#include "core/proto/WriteBuilder.h"

#include <string>

#include "core/model/Document.h"
#include "core/model/ParamFields.h"
#include "platform/Cp932.h"
#include "core/proto/ComData.h"
#include "core/util/DateFormats.h"

namespace {

// Appends items to one frame; a refused item makes every later step a no-op
// and the final length negative.
struct Writer {
    unsigned char* buf;
    int capacity;
    int n;

    void Str(std::u16string_view key, std::u16string_view value)
    {
        n = St_ComData_AddStrParam(key, value, buf, capacity, n);
    }
    void Int(std::u16string_view key, int32_t value)
    {
        n = St_ComData_AddIntParam(key, value, buf, capacity, n);
    }
    // Display text of a file-name pattern back to its template plus
    // extension; a pattern still as read goes back as the device gave it,
    // also one that no display text stands for.
    void FileName(std::u16string_view key, std::u16string_view text, std::u16string_view asRead,
                  std::u16string_view ext)
    {
        if (!asRead.empty() && text == FileNameTemplateToText(asRead)) {
            Str(key, asRead);
            return;
        }
        std::u16string value = FileNameTextToTemplate(text);
        value += u'.';
        value += ext;
        Str(key, value);
    }
    // Cut on a character boundary so the device never holds half a character.
    void Zone(std::u16string_view key, std::u16string_view text)
    {
        const std::u16string zone = qubo::cp932::CutToBytes(text, kZoneMaxBytes);
        n = St_ComData_AddStrParamMax(kZoneMaxBytes, key, zone, buf, capacity, n);
    }
};

template <class G>
void WriteField(Writer& w, const ParamGroup<G>& g, const ParamField<G>& f, const G& s)
{
    switch (f.conv) {
    case FieldConv::DateFormat:
        w.Str(f.key, GetDateFormatTemplate(s.*f.num));
        return;
    case FieldConv::SyncFlag:
        w.Int(f.key, s.*f.num != 0 ? 2 : 0);
        return;
    case FieldConv::FileName:
        w.FileName(f.key, s.*f.text, f.asRead ? std::u16string_view(s.*f.asRead) : std::u16string_view(), g.fileExt);
        return;
    case FieldConv::ZoneCut:
        w.Zone(f.key, s.*f.text);
        return;
    case FieldConv::None:
        break;
    }
    switch (f.kind) {
    case FieldKind::Text:
        w.Str(f.key, s.*f.text);
        break;
    case FieldKind::Int:
        w.Int(f.key, s.*f.num);
        break;
    case FieldKind::Hex:
        break;  // no group sends a hexadecimal field
    }
}

template <class G>
void WriteGroup(Writer& w, const ParamGroup<G>& g, const DeviceParams& p)
{
    ForEachSentField(g, [&](const ParamField<G>& f) { WriteField(w, g, f, p.*g.member); });
}

}  // namespace

int BuildWriteCommand(const ParamsPair& pair, std::u16string_view wcmd, unsigned char* buf,
                      int capacity)
{
    int result = 0;
    ForEachParamGroup([&](const auto& g) {
        if (g.write.empty() || g.write != wcmd || !IsGroupChanged(pair, wcmd))
            return;
        Writer w{buf, capacity, St_ComData_BeginCmd(wcmd, buf, capacity)};
        WriteGroup(w, g, pair.edit);
        result = St_ComData_EndCmd(buf, capacity, w.n);
    });
    return result;
}

int BuildUsbWriteCommand(std::u16string_view wcmd, unsigned char* buf, int capacity)
{
    return g_pDocData ? BuildWriteCommand(g_pDocData->UsbPair(), wcmd, buf, capacity) : 0;
}

int BuildLanWriteCommand(std::u16string_view wcmd, unsigned char* buf, int capacity)
{
    return g_pDocData ? BuildWriteCommand(g_pDocData->LanPair(), wcmd, buf, capacity) : 0;
}
