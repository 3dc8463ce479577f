/*
 * Builds the frame that sends one changed group of settings to the device. BuildWriteCommand looks
 * the command up in a table, stops with 0 if the group is unchanged, and otherwise begins the
 * frame, lets the builder of that group append its items from the working copy, and ends the
 * frame. The Writer carries the running length through all of this, so begin, items and end must
 * keep their order. The USB and LAN entry points differ only in the pair of copies they pass.
 */
#include "proto/WriteBuilder.h"

#include <string>

#include "model/Document.h"
#include "platform/Cp932.h"
#include "proto/ComData.h"
#include "util/DateFormats.h"

namespace {

// Appends items to one frame; a refused item makes every later step a no-op
// and the final length negative.
struct Writer {
    // Borrowed from the caller; the Writer neither grows nor frees it.
    unsigned char* buf;
    int capacity;
    // Length of the frame so far. Each append takes it and returns the new one, so a result that
    // is not stored back would lose the item.
    int n;

    void Str(std::u16string_view key, std::u16string_view value)
    {
        n = St_ComData_AddStrParam(key, value, buf, capacity, n);
    }
    void Int(std::u16string_view key, int32_t value)
    {
        n = St_ComData_AddIntParam(key, value, buf, capacity, n);
    }
    // Display text of a file-name pattern back to its template plus extension.
    void FileName(std::u16string_view key, std::u16string_view text, std::u16string_view ext)
    {
        // The reverse of what ParseCurp and ParseSucp do on reading. With a template T and the
        // extension xml the item is T.xml; the dot is added even when the template is empty.
        std::u16string value = FileNameTextToTemplate(text);
        value += u'.';
        value += ext;
        Str(key, value);
    }
};

// Only these four texts are written; the versions, the log text and the serial number that
// ParseUinf also reads are not sent back.
void BuildUinf(Writer& w, const DeviceParams& p)
{
    w.Str(u"NAME", p.UINF.NAME);
    w.Str(u"DESC", p.UINF.DESC);
    w.Str(u"CH1", p.UINF.CH1);
    w.Str(u"CH2", p.UINF.CH2);
}

// DESCF and FROM go out in the opposite order to the one they are read in.
void BuildNsrv(Writer& w, const DeviceParams& p)
{
    const auto& s = p.NSRV;
    w.Str(u"FTPSV", s.FTPSV);
    w.Str(u"FTPID", s.FTPID);
    w.Str(u"FTPPW", s.FTPPW);
    w.Int(u"FTPPT", s.FTPPT);
    w.Int(u"PASV", s.PASV);
    w.Str(u"SMTPSV", s.SMTPSV);
    w.Int(u"SMTPPT", s.SMTPPT);
    w.Int(u"AUTHEN", s.AUTHEN);
    w.Str(u"AUTHID", s.AUTHID);
    w.Str(u"AUTHPW", s.AUTHPW);
    w.Int(u"BEFORE", s.BEFORE);
    w.Str(u"POPSV", s.POPSV);
    w.Str(u"POPID", s.POPID);
    w.Str(u"POPPW", s.POPPW);
    w.Str(u"FROM", s.FROM);
    w.Str(u"DESCF", s.DESCF);
    w.Str(u"SNTP1", s.SNTP1);
    w.Int(u"SOCPT", s.SOCPT);
    w.Int(u"HTTPPT", s.HTTPPT);
}

void BuildNetp(Writer& w, const DeviceParams& p)
{
    const auto& s = p.NETP;
    w.Str(u"IP", s.IP);
    w.Str(u"MASK", s.MASK);
    w.Str(u"GW", s.GW);
    w.Str(u"DNS1", s.DNS1);
    w.Str(u"DNS2", s.DNS2);
    w.Int(u"DHCP", s.DHCP);
    w.Str(u"PW", s.PW);
}

void BuildWlan(Writer& w, const DeviceParams& p)
{
    const auto& s = p.WLAN;
    w.Int(u"CH", s.CH);
    w.Str(u"SSID", s.SSID);
    w.Int(u"SEC", s.SEC);
    w.Str(u"WEP", s.WEP);
    w.Str(u"PSK", s.PSK);
}

// The zone settings only; the clock itself is set by its own WDTIM exchange.
void BuildDtim(Writer& w, const DeviceParams& p)
{
    // DTIME and BIAS are read by ParseDtim but have no item here.
    const auto& s = p.DTIM;
    w.Str(u"DST", s.DST);
    // The document holds an index while the frame carries the template text, the reverse of
    // GetDateFormatIndex in ParseDtim.
    w.Str(u"FORM", GetDateFormatTemplate(s.FORM));
    w.Str(u"DIFF", s.DIFF);
    // Cut on a character boundary so the device never holds half a character.
    const std::u16string zone = qubo::cp932::CutToBytes(s.ZONE, kZoneMaxBytes);
    // Appended without a Writer method, so n has to be passed and stored back by hand. In CP932 a
    // Japanese character usually takes two bytes; one that straddles the limit has already been
    // dropped whole.
    w.n = St_ComData_AddStrParamMax(kZoneMaxBytes, u"ZONE", zone, w.buf, w.capacity, w.n);
    // The document keeps 0 or 1 but the device uses 2 for on: a received 2 is held as 1 and goes
    // out as 2 again.
    w.Int(u"SYNC", s.SYNC != 0 ? 2 : 0);
}

// The values go out as held, with no look at the variant; ParseEncd does that fitting on reading.
void BuildEncd(Writer& w, const DeviceParams& p)
{
    w.Int(u"MAIL", p.ENCD.MAIL);
    w.Int(u"FTP", p.ENCD.FTP);
}

void BuildCurp(Writer& w, const DeviceParams& p)
{
    const auto& s = p.CURP;
    w.Int(u"ENABLE", s.ENABLE);
    w.Int(u"ROUTE", s.ROUTE);
    w.Int(u"INT", s.INT);
    w.Str(u"SBJ", s.SBJ);
    w.Str(u"TO1", s.TO1);
    // The field holds display text, so it must go through FileName and not Str. Current values use
    // the extension xml, recorded data trz.
    w.FileName(u"ATTACH", s.ATTACH, u"xml");
    w.Str(u"DIR", s.DIR);
    w.FileName(u"FNAME", s.FNAME, u"xml");
    w.Int(u"BIND", s.BIND);
}

void BuildWarp(Writer& w, const DeviceParams& p)
{
    const auto& s = p.WARP;
    w.Int(u"ENABLE", s.ENABLE);
    w.Int(u"ROUTE", s.ROUTE);
    w.Str(u"SBJ", s.SBJ);
    w.Str(u"BODY", s.BODY);
    w.Str(u"TO1", s.TO1);
    w.Str(u"TO2", s.TO2);
    w.Str(u"TO3", s.TO3);
    w.Str(u"TO4", s.TO4);
    w.Int(u"CHEN", s.CHEN);
    w.Int(u"HI1", s.HI1);
    w.Int(u"LO1", s.LO1);
    w.Int(u"TM1", s.TM1);
    w.Int(u"HI2", s.HI2);
    w.Int(u"LO2", s.LO2);
    w.Int(u"TM2", s.TM2);
}

void BuildSucp(Writer& w, const DeviceParams& p)
{
    const auto& s = p.SUCP;
    w.Int(u"ENABLE", s.ENABLE);
    w.Int(u"ROUTE", s.ROUTE);
    w.Str(u"EVT1", s.EVT1);
    w.Str(u"EVT2", s.EVT2);
    w.Str(u"EVT3", s.EVT3);
    w.Str(u"EVT4", s.EVT4);
    w.Str(u"EVT5", s.EVT5);
    w.Str(u"EVT6", s.EVT6);
    w.Str(u"EVT7", s.EVT7);
    w.Str(u"EVT8", s.EVT8);
    w.Str(u"SBJ", s.SBJ);
    w.Str(u"TO1", s.TO1);
    // The counterpart of the conversion in ParseSucp, with trz as the extension for both file
    // names.
    w.FileName(u"ATTACH", s.ATTACH, u"trz");
    w.Str(u"DIR", s.DIR);
    w.FileName(u"FNAME", s.FNAME, u"trz");
}

void BuildGrpp(Writer& w, const DeviceParams& p)
{
    w.Str(u"NAME", p.GRPP.NAME);
    w.Int(u"NUM", p.GRPP.NUM);
    w.Int(u"SER", p.GRPP.SER);
}

void BuildWebp(Writer& w, const DeviceParams& p)
{
    w.Str(u"TITLE", p.WEBP.TITLE);
    w.Str(u"DESC", p.WEBP.DESC);
    w.Int(u"INT", p.WEBP.INT);
}

void BuildBloc(Writer& w, const DeviceParams& p)
{
    w.Int(u"POW", p.BLOC.POW);
    w.Int(u"REC", p.BLOC.REC);
    w.Int(u"INT", p.BLOC.INT);
    w.Int(u"DISP", p.BLOC.DISP);
}

void BuildDisp(Writer& w, const DeviceParams& p)
{
    w.Int(u"TEMP", p.DISP.TEMP);
    w.Int(u"MODE", p.DISP.MODE);
}

// The builder gets the settings as const and passes its result on only through the Writer.
struct WriteKind {
    std::u16string_view command;
    void (*build)(Writer&, const DeviceParams&);
};

// The adjustment and the MAC, which ParseReply can read, have no row, so nothing here writes them
// to the device.
constexpr WriteKind kWrites[] = {
    {u"WUINF", BuildUinf}, {u"WNSRV", BuildNsrv}, {u"WNETP", BuildNetp},
    {u"WWLAN", BuildWlan}, {u"WDTIM", BuildDtim}, {u"WENCD", BuildEncd},
    {u"WCURP", BuildCurp}, {u"WWARP", BuildWarp}, {u"WSUCP", BuildSucp},
    {u"WGRPP", BuildGrpp}, {u"WWEBP", BuildWebp}, {u"WBLOC", BuildBloc},
    {u"WDISP", BuildDisp},
};

}  // namespace

// Returns the length of the finished frame, or 0 when there is nothing to send. An unknown command
// and an unchanged group both give 0, so the caller cannot tell them apart.
int BuildWriteCommand(const ParamsPair& pair, std::u16string_view wcmd, unsigned char* buf,
                      int capacity)
{
    for (const auto& k : kWrites) {
        if (k.command != wcmd)
            continue;
        // Asked before the frame is begun, so an unchanged group leaves the buffer untouched.
        if (!IsGroupChanged(pair, wcmd))
            return 0;
        Writer w{buf, capacity, St_ComData_BeginCmd(wcmd, buf, capacity)};
        // The working copy is what is sent; the received one serves only for the comparison above.
        k.build(w, pair.edit);
        return St_ComData_EndCmd(buf, capacity, w.n);
    }
    return 0;
}

// Without a document the result is 0, the same as for nothing to send.
int BuildUsbWriteCommand(std::u16string_view wcmd, unsigned char* buf, int capacity)
{
    return g_pDocData ? BuildWriteCommand(g_pDocData->UsbPair(), wcmd, buf, capacity) : 0;
}

// Same rule as for USB, but with the LAN pair, so edits made for one transport are not sent over
// the other.
int BuildLanWriteCommand(std::u16string_view wcmd, unsigned char* buf, int capacity)
{
    return g_pDocData ? BuildWriteCommand(g_pDocData->LanPair(), wcmd, buf, capacity) : 0;
}
