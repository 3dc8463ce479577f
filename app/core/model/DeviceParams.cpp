/*
 * Tells which groups of an edited settings record differ from the record received, and works out a
 * device's present clock from its last reading. IsGroupChanged finds a command name in a table and
 * runs that group's comparison on the pair. DeviceClockAt parses and checks the stored time text
 * before adding the time gone by. Nothing is kept between calls; results depend on the arguments
 * and, for the clock, on the system's time zone.
 */
#include "model/DeviceParams.h"

#include <ctime>

void ResetWorkingParams(ParamsPair pair)
{
    // Saved first because the assignment below replaces the whole record; m_byCh2Unit is the one
    // value that outlives the reset, and pair.recv is not touched.
    const uint8_t ch2Unit = pair.edit.m_byCh2Unit;
    pair.edit = DeviceParams{};
    pair.edit.m_byCh2Unit = ch2Unit;
}

namespace {

// The device may store the zone name cut to its byte limit; a working name
// that begins with the stored one is therefore not a change.
bool ZoneChanged(const std::u16string& edit, const std::u16string& recv)
{
    // With "Tokyo St" received, "Tokyo Standard" counts as unchanged but the shorter "Tokyo" as
    // changed. An empty received name matches any edit.
    return edit.compare(0, recv.size(), recv) != 0;
}

bool UinfChanged(const DeviceParams& e, const DeviceParams& r)
{
    return e.UINF.NAME != r.UINF.NAME || e.UINF.DESC != r.UINF.DESC ||
           e.UINF.CH1 != r.UINF.CH1 || e.UINF.CH2 != r.UINF.CH2;
}

bool NsrvChanged(const DeviceParams& e, const DeviceParams& r)
{
    const auto& a = e.NSRV;
    const auto& b = r.NSRV;
    return a.FTPSV != b.FTPSV || a.FTPID != b.FTPID || a.FTPPW != b.FTPPW ||
           a.FTPPT != b.FTPPT || a.PASV != b.PASV || a.SMTPSV != b.SMTPSV ||
           a.SMTPPT != b.SMTPPT || a.AUTHEN != b.AUTHEN || a.AUTHID != b.AUTHID ||
           a.AUTHPW != b.AUTHPW || a.BEFORE != b.BEFORE || a.POPSV != b.POPSV ||
           a.POPID != b.POPID || a.POPPW != b.POPPW || a.DESCF != b.DESCF ||
           a.FROM != b.FROM || a.SNTP1 != b.SNTP1 || a.SOCPT != b.SOCPT ||
           a.HTTPPT != b.HTTPPT;
}

bool NetpChanged(const DeviceParams& e, const DeviceParams& r)
{
    const auto& a = e.NETP;
    const auto& b = r.NETP;
    return a.IP != b.IP || a.MASK != b.MASK || a.GW != b.GW || a.DNS1 != b.DNS1 ||
           a.DNS2 != b.DNS2 || a.DHCP != b.DHCP || a.PW != b.PW;
}

bool WlanChanged(const DeviceParams& e, const DeviceParams& r)
{
    const auto& a = e.WLAN;
    const auto& b = r.WLAN;
    return a.CH != b.CH || a.SSID != b.SSID || a.SEC != b.SEC || a.WEP != b.WEP ||
           a.PSK != b.PSK;
}

bool DtimChanged(const DeviceParams& e, const DeviceParams& r)
{
    // SNTP1 belongs to NSRV but is compared here too, so editing it marks both WNSRV and WDTIM as
    // changed.
    const auto& a = e.DTIM;
    const auto& b = r.DTIM;
    return a.FORM != b.FORM || ZoneChanged(a.ZONE, b.ZONE) || a.DIFF != b.DIFF ||
           a.DST != b.DST || a.SYNC != b.SYNC || e.NSRV.SNTP1 != r.NSRV.SNTP1;
}

bool EncdChanged(const DeviceParams& e, const DeviceParams& r)
{
    return e.ENCD.MAIL != r.ENCD.MAIL || e.ENCD.FTP != r.ENCD.FTP;
}

bool CurpChanged(const DeviceParams& e, const DeviceParams& r)
{
    const auto& a = e.CURP;
    const auto& b = r.CURP;
    return a.ENABLE != b.ENABLE || a.ROUTE != b.ROUTE || a.INT != b.INT || a.SBJ != b.SBJ ||
           a.TO1 != b.TO1 || a.ATTACH != b.ATTACH || a.DIR != b.DIR || a.FNAME != b.FNAME ||
           a.BIND != b.BIND;
}

bool WarpChanged(const DeviceParams& e, const DeviceParams& r)
{
    const auto& a = e.WARP;
    const auto& b = r.WARP;
    return a.ENABLE != b.ENABLE || a.ROUTE != b.ROUTE || a.SBJ != b.SBJ || a.BODY != b.BODY ||
           a.TO1 != b.TO1 || a.TO2 != b.TO2 || a.TO3 != b.TO3 || a.TO4 != b.TO4 ||
           a.CHEN != b.CHEN || a.HI1 != b.HI1 || a.LO1 != b.LO1 || a.TM1 != b.TM1 ||
           a.HI2 != b.HI2 || a.LO2 != b.LO2 || a.TM2 != b.TM2;
}

bool SucpChanged(const DeviceParams& e, const DeviceParams& r)
{
    const auto& a = e.SUCP;
    const auto& b = r.SUCP;
    return a.ENABLE != b.ENABLE || a.ROUTE != b.ROUTE || a.EVT1 != b.EVT1 ||
           a.EVT2 != b.EVT2 || a.EVT3 != b.EVT3 || a.EVT4 != b.EVT4 || a.EVT5 != b.EVT5 ||
           a.EVT6 != b.EVT6 || a.EVT7 != b.EVT7 || a.EVT8 != b.EVT8 || a.SBJ != b.SBJ ||
           a.TO1 != b.TO1 || a.ATTACH != b.ATTACH || a.DIR != b.DIR || a.FNAME != b.FNAME;
}

bool GrppChanged(const DeviceParams& e, const DeviceParams& r)
{
    return e.GRPP.NAME != r.GRPP.NAME || e.GRPP.NUM != r.GRPP.NUM || e.GRPP.SER != r.GRPP.SER;
}

bool WebpChanged(const DeviceParams& e, const DeviceParams& r)
{
    return e.WEBP.TITLE != r.WEBP.TITLE || e.WEBP.DESC != r.WEBP.DESC ||
           e.WEBP.INT != r.WEBP.INT;
}

bool BlocChanged(const DeviceParams& e, const DeviceParams& r)
{
    return e.BLOC != r.BLOC;
}

bool DispChanged(const DeviceParams& e, const DeviceParams& r)
{
    return e.DISP != r.DISP;
}

struct GroupCheck {
    std::u16string_view name;
    bool (*changed)(const DeviceParams&, const DeviceParams&);
};

// A group without a row here is reported as unchanged, so a new group needs both its comparison
// and its row.
constexpr GroupCheck kGroupChecks[] = {
    {u"WUINF", UinfChanged}, {u"WNSRV", NsrvChanged}, {u"WNETP", NetpChanged},
    {u"WWLAN", WlanChanged}, {u"WDTIM", DtimChanged}, {u"WENCD", EncdChanged},
    {u"WCURP", CurpChanged}, {u"WWARP", WarpChanged}, {u"WSUCP", SucpChanged},
    {u"WGRPP", GrppChanged}, {u"WWEBP", WebpChanged}, {u"WBLOC", BlocChanged},
    {u"WDISP", DispChanged},
};

// "dd" at pos as a number, or -1 when a character is not a digit.
int Digits(std::u16string_view s, std::size_t pos, std::size_t count)
{
    // The caller must make sure that pos + count lies within the text, as nothing is checked here.
    // "08" gives 0, then 8; a valid number is never negative, which leaves -1 free for the
    // failure.
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return -1;
        v = v * 10 + (s[i] - u'0');
    }
    return v;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // By this rule 2024 and 2000 are leap years and 1900 is not. The month must already be 1 to
    // 12, since it indexes the table.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

int IsGroupChanged(const ParamsPair& pair, std::u16string_view wcmd)
{
    for (const auto& g : kGroupChecks) {
        if (g.name == wcmd)
            return g.changed(pair.edit, pair.recv) ? 1 : 0;
    }
    // An unknown command gives the same 0 as an unchanged group.
    return 0;
}

// Returns 0 when the stored time is malformed, out of range or cannot be converted.
int64_t DeviceClockAt(const DeviceParams& edit, int64_t now)
{
    const std::u16string_view t = edit.DTIM.DTIME;
    // The fixed length, four year digits and five pairs, keeps each Digits call below inside the
    // text.
    if (t.size() != 14)
        return 0;
    const int year = Digits(t, 0, 4);
    const int month = Digits(t, 4, 2);
    const int day = Digits(t, 6, 2);
    const int hour = Digits(t, 8, 2);
    const int minute = Digits(t, 10, 2);
    const int second = Digits(t, 12, 2);
    // A -1 from Digits fails the lower limits, so bad characters need no test of their own. The
    // month is tested before DaysInMonth uses it; 20230229 is refused because that February has 28
    // days.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return 0;

    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // the system decides daylight saving
    const std::time_t local = std::mktime(&tm);
    if (local == static_cast<std::time_t>(-1))
        return 0;
    // Adding the seconds since m_tRecv keeps the device's own offset: a clock reading 1000 at
    // m_tRecv 1100 gives 1060 when now is 1160.
    return static_cast<int64_t>(local) + (now - edit.m_tRecv);
}
