/*
 * Exports the settings of both transports as a text of key=value lines. BuildSettingsText writes a
 * USB block and then a NET block, each with a heading, the time of receipt and the lines of
 * WriteBlock. CSettingsText collects them as CP932 bytes and gives the result away once at the
 * end, after which it goes to a file in the data folder. Most values come from the as-received
 * copy, so edits not yet sent mostly do not show.
 */
#include "store/SettingsExport.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "util/DateFormats.h"
#include "util/Folders.h"

namespace {

constexpr const char* kSettingsFileName = "QuboSettings.txt";

// Collects the output. Texts and numbers all pass through Line, which is the one place where
// encoding and line ends are added.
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
            // One blank for each character: a, CR, LF, b becomes a, two blanks, b. The value thus
            // stays on its own line.
            line += (c == u'\r' || c == u'\n') ? u' ' : c;
        }
        Line(line);
    }
    // Width 0 means no padding.
    void Int(std::u16string_view key, std::int64_t value) { Number(key, value, 10, 0); }
    // The unsigned value is widened to 64 bits, so a set top bit prints no minus: 0xE0820000 with
    // width 8 gives E0820000, and 5 with width 2 gives 05.
    void Hex(std::u16string_view key, std::uint32_t value, int width) { Number(key, value, 16, width); }
    // A time that cannot be split into its parts is written as an empty pair of brackets.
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
        // Line adds its own CR LF after this one, which leaves a blank line below the time.
        text += u"]\r\n";
        Line(text);
    }
    // Moves the text out, so it must be the last call on the object.
    std::string Take() { return std::move(m_out); }

private:
    // Pads to a least width and never cuts: 7 with width 2 gives 07, while 123 stays 123. The sign
    // does not count, so -5 with width 2 gives -05.
    static void Digits(std::u16string& out, std::int64_t value, int width, int base = 10) {
        // A 64-bit number needs at most 20 characters in base 10 and 17 in base 16, sign included,
        // so the conversion cannot run out of room and its error code can be ignored.
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, base);
        (void)ec;
        std::string_view digits(buf, static_cast<std::size_t>(end - buf));
        bool negative = !digits.empty() && digits[0] == '-';
        // The minus goes out first so that the zeros land between it and the digits.
        if (negative) {
            out += u'-';
            digits.remove_prefix(1);
        }
        for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad) out += u'0';
        // to_chars gives small hex letters; they are shifted to capitals, b to B for instance.
        for (char c : digits) out += static_cast<char16_t>(base == 16 && c >= 'a' ? c - 'a' + 'A' : c);
    }
    void Number(std::u16string_view key, std::int64_t value, int base, int width) {
        std::u16string line(key);
        line += u'=';
        Digits(line, value, width, base);
        Line(line);
    }

    // Already encoded bytes, not UTF-16, so anything added must go through Line.
    std::string m_out;
};

// The key lines of one transport: R is what was read, W the working copy.
void WriteBlock(CSettingsText& t, const DeviceParams& R, const DeviceParams& W) {
    t.Str(u"DevName", R.UINF.NAME);
    t.Str(u"Explan", R.UINF.DESC);
    t.Str(u"Ch1Name", R.UINF.CH1);
    t.Str(u"Ch2Name", R.UINF.CH2);
    t.Str(u"BrTitle", R.WEBP.TITLE);
    t.Str(u"GrTitle", R.WEBP.DESC);
    t.Int(u"GrIntval", R.WEBP.INT);
    t.Int(u"LockPow", R.BLOC.POW);
    // Taken from the working copy, unlike its neighbours, so a unit changed but not yet sent shows
    // here.
    t.Int(u"DspUnit", W.DISP.TEMP);
    t.Int(u"Lcd", R.DISP.MODE);
    t.Int(u"DHCP", R.NETP.DHCP);
    t.Str(u"IpAddr", R.NETP.IP);
    t.Str(u"NetMask", R.NETP.MASK);
    t.Str(u"Gateway", R.NETP.GW);
    t.Str(u"DNS1", R.NETP.DNS1);
    t.Str(u"DNS2", R.NETP.DNS2);
    t.Int(u"AppPort", R.NSRV.SOCPT);
    t.Int(u"HttpPort", R.NSRV.HTTPPT);
    t.Int(u"WLanCh", R.WLAN.CH);
    t.Str(u"WLanSSID", R.WLAN.SSID);
    // The WLAN keys WEP and PSK get no line of their own.
    t.Int(u"WLanSecu", R.WLAN.SEC);
    t.Str(u"Time", R.DTIM.DTIME);
    t.Str(u"TimeZone", R.DTIM.ZONE);
    t.Str(u"DayLight", R.DTIM.DST);
    // Written as the index that ParseDtim found, not as the format text.
    t.Int(u"TimeFormat", R.DTIM.FORM);
    t.Str(u"TimeDiff", R.DTIM.DIFF);
    t.Int(u"SNTP", R.DTIM.SYNC);
    t.Str(u"SNTPSrv", R.NSRV.SNTP1);
    t.Str(u"Bias", R.DTIM.BIAS);
    // Current values.
    t.Int(u"CurrentOn", R.CURP.ENABLE);
    t.Int(u"Intval", R.CURP.INT);
    t.Int(u"SendType", R.CURP.ROUTE);
    // The display text made on reading, not the template the device holds.
    t.Str(u"FtpFile", R.CURP.FNAME);
    t.Str(u"FtpDest", R.CURP.DIR);
    t.Str(u"MailAddr", R.CURP.TO1);
    t.Str(u"MailSubje", R.CURP.SBJ);
    t.Int(u"MailAtcOn", R.CURP.BIND);
    t.Str(u"MailAttach", R.CURP.ATTACH);
    // Alarm.
    t.Int(u"AlarmOn", R.WARP.ENABLE);
    t.Int(u"Route", R.WARP.ROUTE);
    t.Int(u"Switch", R.WARP.CHEN);
    t.Int(u"Ch1Upper", R.WARP.HI1);
    t.Int(u"Ch1Lower", R.WARP.LO1);
    t.Int(u"Ch2Upper", R.WARP.HI2);
    t.Int(u"Ch2Lower", R.WARP.LO2);
    t.Int(u"Ch1JdgTime", R.WARP.TM1);
    t.Int(u"Ch2JdgTime", R.WARP.TM2);
    t.Str(u"Recip1", R.WARP.TO1);
    t.Str(u"Recip2", R.WARP.TO2);
    t.Str(u"Recip3", R.WARP.TO3);
    t.Str(u"Recip4", R.WARP.TO4);
    t.Str(u"Subject", R.WARP.SBJ);
    t.Str(u"Comment", R.WARP.BODY);
    // Recorded-data sending: the same keys as the current values, on purpose.
    t.Int(u"RecSOn", R.SUCP.ENABLE);
    t.Str(u"SendTime1", R.SUCP.EVT1);
    t.Str(u"SendTime2", R.SUCP.EVT2);
    t.Str(u"SendTime3", R.SUCP.EVT3);
    t.Str(u"SendTime4", R.SUCP.EVT4);
    t.Str(u"SendTime5", R.SUCP.EVT5);
    t.Str(u"SendTime6", R.SUCP.EVT6);
    t.Str(u"SendTime7", R.SUCP.EVT7);
    t.Str(u"SendTime8", R.SUCP.EVT8);
    t.Int(u"SendType", R.SUCP.ROUTE);
    t.Str(u"FtpFile", R.SUCP.FNAME);
    t.Str(u"FtpDest", R.SUCP.DIR);
    t.Str(u"MailAddr", R.SUCP.TO1);
    t.Str(u"MailSubje", R.SUCP.SBJ);
    t.Str(u"MailFile", R.SUCP.ATTACH);
    // Servers; their passwords are left out.
    t.Str(u"SmtpSrv", R.NSRV.SMTPSV);
    t.Int(u"SmtpPort", R.NSRV.SMTPPT);
    t.Str(u"SenderNm", R.NSRV.DESCF);
    t.Str(u"Sender", R.NSRV.FROM);
    t.Int(u"Encode", R.ENCD.MAIL);
    t.Int(u"SmtpAuth", R.NSRV.AUTHEN);
    t.Str(u"SmtpAuID", R.NSRV.AUTHID);
    t.Int(u"PbstAuth", R.NSRV.BEFORE);
    t.Str(u"PopSrv", R.NSRV.POPSV);
    t.Str(u"PbstID", R.NSRV.POPID);
    t.Str(u"FtpSrv", R.NSRV.FTPSV);
    t.Str(u"FtpID", R.NSRV.FTPID);
    t.Int(u"FtpPort", R.NSRV.FTPPT);
    // The second Encode line of the block: the one further up is for mail, this one for FTP, and
    // only their order tells them apart.
    t.Int(u"Encode", R.ENCD.FTP);
    t.Int(u"Pasv", R.NSRV.PASV);
    // Recording and adjustment have no as-received copy of their own.
    t.Int(u"RecIntval", W.m_nRecInterval);
    t.Int(u"Ch1Grad", W.ADJP.A1);
    t.Int(u"Ch1Itcpt", W.ADJP.B1);
    t.Int(u"Ch2Grad", W.ADJP.A2);
    t.Int(u"Ch2Itcpt", W.ADJP.B2);
    t.Str(u"FirmVer", R.UINF.FWV);
    t.Str(u"NetVer", R.UINF.NETV);
    t.Str(u"ZeluVer", R.UINF.LOG);
    t.Str(u"ZeluSerial", R.UINF.LOG);  // the same text again: no field of its own
    t.Hex(u"Serial", R.UINF.SER, 8);
    t.Hex(u"Ch2Unit", W.m_byCh2Unit, 2);
}

}  // namespace

std::string BuildSettingsText(const CQuboDocData& doc) {
    CSettingsText t;
    t.Line(u"================== USB ==================");
    // The time sits in the working copy because ParseDtim stamps it only there.
    t.Time(doc.m_usbEdit.m_tRecv);
    WriteBlock(t, doc.m_usbRecv, doc.m_usbEdit);
    // The leading CR LF sets the second block off with a blank line.
    t.Line(u"\r\n================== NET ==================");
    t.Time(doc.m_lanEdit.m_tRecv);
    WriteBlock(t, doc.m_lanRecv, doc.m_lanEdit);
    return t.Take();
}

std::filesystem::path GetSettingsTextPath() {
    return GetDataFilePath(kSettingsFileName);
}

// Mode 0644 lets the owner write and everyone else only read. The result is passed on, so callers
// that must know about a failure use this function.
bool WriteSettingsTextTo(const CQuboDocData& doc, const std::filesystem::path& file) {
    return qubo::platform::WriteFileAtomic(file, BuildSettingsText(doc), 0644);
}

void WriteSettingsTextFile(const CQuboDocData& doc) {
    // Nobody is told: the callers go on as after a successful export.
    WriteSettingsTextTo(doc, GetSettingsTextPath());
}
