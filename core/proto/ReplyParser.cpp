#include "core/proto/ReplyParser.h"

#include <ctime>
#include <string>

#include "core/model/Document.h"
#include "core/model/ParamFields.h"
#include "core/proto/ComData.h"
#include "core/util/DateFormats.h"

namespace {

// One reply being read; the getters leave the field alone when the key is
// absent or empty.
struct Reader {
    int length;
    const unsigned char* reply;

    void Str(std::u16string_view key, std::u16string& field) const
    {
        St_ComData_GetStrParam(length, reply, key, field);
    }
    void Int(std::u16string_view key, int32_t& field) const
    {
        int v = field;
        if (St_ComData_GetIntParam(length, reply, key, v) == 0)
            field = v;
    }
    // The value text, empty when absent: for the fields that convert it.
    std::u16string Text(std::u16string_view key) const
    {
        std::u16string v;
        St_ComData_GetStrParam(length, reply, key, v);
        return v;
    }
};

// The model and the variant live in bits of the serial number.
void TakeSerial(DeviceParams& e)
{
    e.m_cModel = static_cast<char16_t>((e.UINF.SER >> 17) & 0x7F);
    const int variant = static_cast<int>(e.UINF.SER >> 28);
    e.m_nVariant = variant == 14 ? 5 : variant;
}

// The variant decides which encodings the device offers.
void ReadEncodings(const Reader& r, DeviceParams& e)
{
    const auto& [mailField, ftpField] = param_fields::kEncd;
    int mail = 0;
    int ftp = 0;
    const bool hasMail = St_ComData_GetIntParam(r.length, r.reply, mailField.key, mail) == 0;
    const bool hasFtp = St_ComData_GetIntParam(r.length, r.reply, ftpField.key, ftp) == 0;
    switch (e.m_nVariant) {
    case 3:
        e.ENCD.MAIL = 0;
        e.ENCD.FTP = 0;
        break;
    case 4:
        if (hasMail)
            e.ENCD.MAIL = mail != 0 ? 1 : 0;
        if (hasFtp)
            e.ENCD.FTP = ftp != 0 ? 1 : 0;
        break;
    case 5:
        if (hasMail)
            e.ENCD.MAIL = mail != 0 ? 1 : 0;
        if (hasFtp)
            e.ENCD.FTP = ftp == 0 ? 0 : ftp == 1 ? 1 : 2;
        break;
    default:
        break;
    }
}

template <class G>
void ReadField(const Reader& r, const ParamField<G>& f, G& g)
{
    switch (f.conv) {
    case FieldConv::DateFormat:
        // An absent FORM, or a text of no template, is index 0.
        g.*f.num = GetDateFormatIndex(r.Text(f.key));
        return;
    case FieldConv::FileName:
        g.*f.text = FileNameTemplateToText(r.Text(f.key));
        if (f.asRead) g.*f.asRead = r.Text(f.key);
        return;
    case FieldConv::SyncFlag: {
        int v = 0;
        if (St_ComData_GetIntParam(r.length, r.reply, f.key, v) == 0)
            g.*f.num = v != 0 ? 1 : 0;  // the device says 2 for on
        return;
    }
    case FieldConv::None:
    case FieldConv::ZoneCut:
        break;
    }
    switch (f.kind) {
    case FieldKind::Text:
        r.Str(f.key, g.*f.text);
        break;
    case FieldKind::Int:
        r.Int(f.key, g.*f.num);
        break;
    case FieldKind::Hex:
        St_ComData_GetHexParam(r.length, r.reply, f.key, g.*f.hex);
        break;
    }
}

template <class G>
void ReadGroup(const ParamGroup<G>& g, const Reader& r, DeviceParams& e, DeviceParams& a)
{
    if (g.hook == GroupHook::Encodings) {
        ReadEncodings(r, e);
    } else {
        for (const auto& f : g.fields)
            ReadField(r, f, e.*g.member);
    }
    if (g.keepsRecv)
        a.*g.member = e.*g.member;
    if (g.hook == GroupHook::Serial)
        TakeSerial(e);
    if (g.hook == GroupHook::Clock)
        e.m_tRecv = static_cast<int64_t>(std::time(nullptr));
}

}  // namespace

void ParseReply(int length, ParamsPair pair, std::u16string_view command,
                const unsigned char* reply)
{
    // Without bytes there is nothing to read; the conversions that set a
    // field in any case still run, as for a reply without the key.
    const Reader r{reply ? length : 0, reply};
    bool done = false;
    ForEachParamGroup([&](const auto& g) {
        if (!done && g.read == command) {
            ReadGroup(g, r, pair.edit, pair.recv);
            done = true;
        }
    });
}

void ParseUsbReply(std::u16string_view command, const unsigned char* reply, int length)
{
    if (g_pDocData)
        ParseReply(length, g_pDocData->UsbPair(), command, reply);
}
