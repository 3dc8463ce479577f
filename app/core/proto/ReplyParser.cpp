/*
 * Turns one reply of the device into fields of the settings document. ParseReply finds the command
 * in a table and runs the parser of that group, which reads its keys through a Reader into the
 * working copy and, except for the adjustment and the MAC, then copies the group to the
 * as-received copy. Order matters between replies: RUINF sets the variant that RENCD is read by,
 * so it has to be parsed first. ParseUsbReply is the way in for the USB pair of the global
 * document.
 */
#include "proto/ReplyParser.h"

#include <ctime>
#include <string>

#include "model/Document.h"
#include "proto/ComData.h"
#include "util/DateFormats.h"

namespace {

// One reply being read; the getters leave the field alone when the key is
// absent or empty.
struct Reader {
    int length;
    // Borrowed from the caller, so the buffer must outlive the Reader; null goes together with
    // length 0.
    const unsigned char* reply;

    void Str(std::u16string_view key, std::u16string& field) const
    {
        St_ComData_GetStrParam(length, reply, key, field);
    }
    void Int(std::u16string_view key, int32_t& field) const
    {
        // Reads into a copy and stores it only on result 0, so a failed read cannot disturb the
        // field.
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

// Besides the texts, this derives model and variant from the serial number. They go to the working
// copy only and are worked out on each RUINF, from the earlier SER if the reply carried none.
void ParseUinf(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    r.Str(u"NAME", e.UINF.NAME);
    r.Str(u"DESC", e.UINF.DESC);
    r.Str(u"CH1", e.UINF.CH1);
    r.Str(u"CH2", e.UINF.CH2);
    r.Str(u"FWV", e.UINF.FWV);
    r.Str(u"NETV", e.UINF.NETV);
    r.Str(u"LOG", e.UINF.LOG);
    St_ComData_GetHexParam(r.length, r.reply, u"SER", e.UINF.SER);
    a.UINF = e.UINF;

    // Bits 17 to 23 are the model character and the top four bits the variant: SER 0xE0820000
    // gives 0x41, the letter A, and variant 14.
    e.m_cModel = static_cast<char16_t>((e.UINF.SER >> 17) & 0x7F);
    const int variant = static_cast<int>(e.UINF.SER >> 28);
    // 14 is folded into 5 here, so the switch in ParseEncd needs no case for it.
    e.m_nVariant = variant == 14 ? 5 : variant;
}

void ParseNsrv(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    auto& n = e.NSRV;
    r.Str(u"FTPSV", n.FTPSV);
    r.Str(u"FTPID", n.FTPID);
    r.Str(u"FTPPW", n.FTPPW);
    r.Int(u"FTPPT", n.FTPPT);
    r.Int(u"PASV", n.PASV);
    r.Str(u"SMTPSV", n.SMTPSV);
    r.Int(u"SMTPPT", n.SMTPPT);
    r.Int(u"AUTHEN", n.AUTHEN);
    r.Str(u"AUTHID", n.AUTHID);
    r.Str(u"AUTHPW", n.AUTHPW);
    r.Int(u"BEFORE", n.BEFORE);
    r.Str(u"POPSV", n.POPSV);
    r.Str(u"POPID", n.POPID);
    r.Str(u"POPPW", n.POPPW);
    r.Str(u"DESCF", n.DESCF);
    r.Str(u"FROM", n.FROM);
    r.Str(u"SNTP1", n.SNTP1);
    r.Int(u"SOCPT", n.SOCPT);
    r.Int(u"HTTPPT", n.HTTPPT);
    // The group is copied whole, so afterwards both copies agree even in fields the reply had no
    // key for.
    a.NSRV = n;
}

void ParseNetp(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    auto& n = e.NETP;
    r.Str(u"IP", n.IP);
    r.Str(u"MASK", n.MASK);
    r.Str(u"GW", n.GW);
    r.Str(u"DNS1", n.DNS1);
    r.Str(u"DNS2", n.DNS2);
    r.Int(u"DHCP", n.DHCP);
    r.Str(u"PW", n.PW);
    a.NETP = n;
}

void ParseWlan(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    auto& w = e.WLAN;
    r.Int(u"CH", w.CH);
    r.Str(u"SSID", w.SSID);
    r.Int(u"SEC", w.SEC);
    r.Str(u"WEP", w.WEP);
    r.Str(u"PSK", w.PSK);
    a.WLAN = w;
}

void ParseDtim(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    auto& d = e.DTIM;
    r.Str(u"DTIME", d.DTIME);
    // An absent FORM, or a text of no template, is index 0.
    d.FORM = GetDateFormatIndex(r.Text(u"FORM"));
    r.Str(u"DIFF", d.DIFF);
    r.Str(u"DST", d.DST);
    r.Str(u"ZONE", d.ZONE);
    r.Str(u"BIAS", d.BIAS);
    // Read aside, so that SYNC is brought to 0 or 1 only when the key was there; otherwise the old
    // value stays. BuildDtim turns 1 back into 2.
    int sync = 0;
    if (St_ComData_GetIntParam(r.length, r.reply, u"SYNC", sync) == 0)
        d.SYNC = sync != 0 ? 1 : 0;  // the device says 2 for on
    a.DTIM = d;
    // The computer's own clock at arrival, not the device's DTIME. It is set in the working copy
    // only, which is where the settings export takes it from.
    e.m_tRecv = static_cast<int64_t>(std::time(nullptr));
}

void ParseEncd(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    // The variant decides which encodings the device offers.
    int mail = 0;
    int ftp = 0;
    // The flags keep an absent key apart from a value of 0: without its key, variants 4 and 5
    // leave the field as it was.
    const bool hasMail = St_ComData_GetIntParam(r.length, r.reply, u"MAIL", mail) == 0;
    const bool hasFtp = St_ComData_GetIntParam(r.length, r.reply, u"FTP", ftp) == 0;
    switch (e.m_nVariant) {
    // This variant gets 0 for both, whatever the reply says.
    case 3:
        e.ENCD.MAIL = 0;
        e.ENCD.FTP = 0;
        break;
    // Two choices each: a reply of FTP 2 is stored as 1 here.
    case 4:
        if (hasMail)
            e.ENCD.MAIL = mail != 0 ? 1 : 0;
        if (hasFtp)
            e.ENCD.FTP = ftp != 0 ? 1 : 0;
        break;
    // Mail has two choices as above, FTP three: 0 and 1 stay, anything else becomes 2, so a reply
    // of 7 is stored as 2.
    case 5:
        if (hasMail)
            e.ENCD.MAIL = mail != 0 ? 1 : 0;
        if (hasFtp)
            e.ENCD.FTP = ftp == 0 ? 0 : ftp == 1 ? 1 : 2;
        break;
    default:
        break;
    }
    a.ENCD = e.ENCD;
}

void ParseCurp(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    auto& c = e.CURP;
    r.Int(u"ENABLE", c.ENABLE);
    r.Int(u"ROUTE", c.ROUTE);
    r.Int(u"INT", c.INT);
    r.Str(u"SBJ", c.SBJ);
    r.Str(u"TO1", c.TO1);
    // Assigned in any case: without the key the conversion of an empty text replaces the old
    // value, unlike the fields read by Str. The field holds display text, which BuildCurp turns
    // back into a template.
    c.ATTACH = FileNameTemplateToText(r.Text(u"ATTACH"));
    r.Str(u"DIR", c.DIR);
    c.FNAME = FileNameTemplateToText(r.Text(u"FNAME"));
    r.Int(u"BIND", c.BIND);
    a.CURP = c;
}

void ParseWarp(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    auto& w = e.WARP;
    r.Int(u"ENABLE", w.ENABLE);
    r.Int(u"ROUTE", w.ROUTE);
    r.Str(u"SBJ", w.SBJ);
    r.Str(u"BODY", w.BODY);
    r.Str(u"TO1", w.TO1);
    r.Str(u"TO2", w.TO2);
    r.Str(u"TO3", w.TO3);
    r.Str(u"TO4", w.TO4);
    r.Int(u"CHEN", w.CHEN);
    r.Int(u"HI1", w.HI1);
    r.Int(u"LO1", w.LO1);
    r.Int(u"TM1", w.TM1);
    r.Int(u"HI2", w.HI2);
    r.Int(u"LO2", w.LO2);
    r.Int(u"TM2", w.TM2);
    a.WARP = w;
}

void ParseSucp(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    auto& s = e.SUCP;
    r.Int(u"ENABLE", s.ENABLE);
    r.Int(u"ROUTE", s.ROUTE);
    r.Str(u"EVT1", s.EVT1);
    r.Str(u"EVT2", s.EVT2);
    r.Str(u"EVT3", s.EVT3);
    r.Str(u"EVT4", s.EVT4);
    r.Str(u"EVT5", s.EVT5);
    r.Str(u"EVT6", s.EVT6);
    r.Str(u"EVT7", s.EVT7);
    r.Str(u"EVT8", s.EVT8);
    r.Str(u"SBJ", s.SBJ);
    r.Str(u"TO1", s.TO1);
    // Converted as in ParseCurp, and likewise replaced even when the key is absent.
    s.ATTACH = FileNameTemplateToText(r.Text(u"ATTACH"));
    r.Str(u"DIR", s.DIR);
    s.FNAME = FileNameTemplateToText(r.Text(u"FNAME"));
    a.SUCP = s;
}

void ParseGrpp(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    r.Str(u"NAME", e.GRPP.NAME);
    r.Int(u"NUM", e.GRPP.NUM);
    r.Int(u"SER", e.GRPP.SER);
    a.GRPP = e.GRPP;
}

void ParseWebp(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    r.Str(u"TITLE", e.WEBP.TITLE);
    r.Str(u"DESC", e.WEBP.DESC);
    r.Int(u"INT", e.WEBP.INT);
    a.WEBP = e.WEBP;
}

void ParseBloc(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    r.Int(u"POW", e.BLOC.POW);
    r.Int(u"REC", e.BLOC.REC);
    r.Int(u"INT", e.BLOC.INT);
    r.Int(u"DISP", e.BLOC.DISP);
    a.BLOC = e.BLOC;
}

void ParseDisp(const Reader& r, DeviceParams& e, DeviceParams& a)
{
    r.Int(u"TEMP", e.DISP.TEMP);
    r.Int(u"MODE", e.DISP.MODE);
    a.DISP = e.DISP;
}

// The adjustment and the MAC stay in the working copy only.
void ParseAdjp(const Reader& r, DeviceParams& e, DeviceParams&)
{
    r.Int(u"A1", e.ADJP.A1);
    r.Int(u"B1", e.ADJP.B1);
    r.Int(u"A2", e.ADJP.A2);
    r.Int(u"B2", e.ADJP.B2);
}

void ParseBsts(const Reader& r, DeviceParams& e, DeviceParams&)
{
    r.Str(u"MAC", e.EBSTS.MAC);
}

// Ties a command to its parser, which takes the working copy first and the as-received copy
// second; swapping them would still compile.
struct ReplyKind {
    std::u16string_view command;
    void (*parse)(const Reader&, DeviceParams&, DeviceParams&);
};

// A reply whose command has no row here is ignored, so a new group needs both a parser and a row.
constexpr ReplyKind kReplies[] = {
    {u"RUINF", ParseUinf}, {u"RNSRV", ParseNsrv}, {u"RNETP", ParseNetp},
    {u"RWLAN", ParseWlan}, {u"RDTIM", ParseDtim}, {u"RENCD", ParseEncd},
    {u"RCURP", ParseCurp}, {u"RWARP", ParseWarp}, {u"RSUCP", ParseSucp},
    {u"RGRPP", ParseGrpp}, {u"RWEBP", ParseWebp}, {u"RBLOC", ParseBloc},
    {u"RADJP", ParseAdjp}, {u"RDISP", ParseDisp}, {u"EBSTS", ParseBsts},
};

}  // namespace

// The command must match a row exactly. An unknown one changes nothing, and the caller is not
// told.
void ParseReply(int length, ParamsPair pair, std::u16string_view command,
                const unsigned char* reply)
{
    // Without bytes there is nothing to read; the conversions that set a
    // field in any case still run, as for a reply without the key.
    const Reader r{reply ? length : 0, reply};
    for (const auto& k : kReplies) {
        if (k.command == command) {
            k.parse(r, pair.edit, pair.recv);
            return;
        }
    }
}

// Does nothing while there is no document. The length comes last here but first in ParseReply.
void ParseUsbReply(std::u16string_view command, const unsigned char* reply, int length)
{
    if (g_pDocData)
        ParseReply(length, g_pDocData->UsbPair(), command, reply);
}
