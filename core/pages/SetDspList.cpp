/*
 * Shows the device settings as one read-only list of texts. Groups() fixes the rows and their
 * order; the constructor and DefineItems both walk it. LoadValues converts the parameters into
 * display texts, limited by m_nMask to the parts asked for, and keeps a few raw values (model,
 * variant, units, adjustments, first schedule code) in members. UpdateItems then decides
 * visibility and captions from those members and from the texts themselves, so it has to run after
 * a conversion and depends on both sides using the same string-table entries.
 */
#include "core/pages/SetDspList.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "core/pages/SetCurTime.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/util/DateFormats.h"
#include "core/util/ScheduleCode.h"

namespace {

// Group captions.
constexpr uint32_t G_DEVICE = IDS_CAPTION_GENERAL, G_NETWORK = IDS_CAPTION_NETWORK, G_BROWSER = IDS_CAPTION_BROWSER,
                   G_CLOCK = IDS_CAPTION_CURTIME, G_CURRENT = IDS_CAPTION_CURRENT, G_ALARM = IDS_CAPTION_ALARM,
                   G_SENDREC = IDS_CAPTION_SENDRECDATA, G_RECORD = IDS_CAPTION_RECORDING, G_MAIL = IDS_GROUP_MAIL,
                   G_FTP = IDS_GROUP_FTP, G_OTHER = IDS_GROUP_OTHER;

// Rows, by their caption's string id.
enum Row : int {
    // A row's number is at once its key in the page values, its item id and the string id of its
    // caption, so two rows cannot share a caption id.
    R_NAME = IDS_DEVICE_NAME,
    R_DESC = IDS_DEVICE_DESC,
    R_CH1 = IDS_CH1_NAME,
    R_CH2 = IDS_CH2_NAME,
    R_LOCK = IDS_BUTTON_LOCK,
    R_LCD = IDS_LCD_MODE,
    R_DHCP = IDS_DHCP,
    R_IP = IDS_IP,
    R_MASK = IDS_MASK,
    R_GW = IDS_GW,
    R_DNS1 = IDS_DNS1,
    R_DNS2 = IDS_DNS2,
    R_SOCPT = IDS_TCPPORT,
    R_HTTPPT = IDS_HTTPPORT,
    R_WCH = IDS_CHANNEL,
    R_SSID = IDS_SSID,
    R_SEC = IDS_SECURITY,
    R_TITLE = IDS_WEB_TITLE,
    R_WEBINT = IDS_WEB_INTERVAL,
    R_SMTPSV = IDS_SMTP_SERVER,
    R_SMTPPT = IDS_SMTP_PORT,
    R_FROM = IDS_FROM,
    R_MAILENC = IDS_MAIL_ENCODE,
    R_AUTH = IDS_SMTP_AUTH,
    R_AUTHID = IDS_AUTH_ID,
    R_BEFORE = IDS_POP_BEFORE,
    R_POPID = IDS_POP_ID,
    R_POPSV = IDS_POP_SERVER,
    R_DESCF = IDS_SENDER_NAME,
    R_FTPSV = IDS_FTP_SERVER,
    R_FTPID = IDS_FTP_ID,
    R_FTPPT = IDS_FTP_PORT,
    R_FTPENC = IDS_FTP_ENCODE,
    R_PASV = IDS_PASV,
    R_CUR_ON = IDS_CUR_SEND_ON,
    R_CUR_INT = IDS_CUR_INTERVAL,
    R_CUR_ROUTE = IDS_SEND_METHOD,
    R_CUR_FNAME = IDS_FILE_NAME,
    R_CUR_DIR = IDS_FOLDER,
    R_CUR_TO = IDS_TO,
    R_CUR_SBJ = IDS_SUBJECT,
    R_CUR_BIND = IDS_ATTACH_ON,
    R_CUR_ATTACH = IDS_ATTACH,
    R_ALM_ON = IDS_ALARM_MODE,
    // UpdateItems counts from R_ALM_TO1 up to R_ALM_TO4, so the string ids of the four addresses
    // must be consecutive.
    R_ALM_TO1 = IDS_ALARM_TO1,
    R_ALM_TO4 = IDS_ALARM_TO4,
    R_ALM_SBJ = IDS_ALARM_SUBJECT,
    R_ALM_BODY = IDS_ALARM_BODY,
    R_CH1_ON = IDS_CH1_ALARM,
    R_HI1 = IDS_CH1_HIGH,
    R_LO1 = IDS_CH1_LOW,
    R_TM1 = IDS_CH1_JUDGE_TIME,
    R_CH2_ON = IDS_CH2_ALARM,
    R_HI2 = IDS_CH2_HIGH,
    R_LO2 = IDS_CH2_LOW,
    R_TM2 = IDS_CH2_JUDGE_TIME,
    R_SENSOR = IDS_SENSOR_ALARM,
    R_SUC_ON = IDS_REC_SEND_ON,
    // LoadMain reaches the eight send times as R_SUC_EVT1 + i and UpdateItems loops up to
    // R_SUC_EVT8, so these string ids must be consecutive too.
    R_SUC_EVT1 = IDS_SEND_TIME1,
    R_SUC_EVT8 = IDS_SEND_TIME8,
    R_SUC_ROUTE = IDS_REC_METHOD,
    R_SUC_FNAME = IDS_REC_FILE_NAME,
    R_SUC_DIR = IDS_REC_FOLDER,
    R_SUC_TO = IDS_REC_TO,
    R_SUC_SBJ = IDS_REC_SUBJECT,
    R_SUC_ATTACH = IDS_REC_ATTACH,
    R_SUC_INTERVAL = IDS_REC_SEND_INTERVAL,
    R_ZONE = IDS_TIME_ZONE,
    R_DST = IDS_DAYLIGHT_SAVING,
    R_FORM = IDS_DATE_FORMAT,
    R_SYNC = IDS_AUTO_CORRECT,
    R_SNTP = IDS_SNTP_SERVER,
    R_RECINT = IDS_RECORD_INTERVAL,
    R_TEMP = IDS_TEMP_UNIT,
    R_ADJ1 = IDS_CH1_ADJUST,
    R_ADJ2 = IDS_CH2_ADJUST,
    R_FWV = IDS_VERSION,
    R_NETV = IDS_NET_MODULE,
    R_MAC = IDS_MAC_ADDRESS,
    R_SER = IDS_SERIAL_NUMBER,
    R_LOG = IDS_LOGGER_VERSION,
};

std::u16string S(uint32_t id) { return LoadResString(id); }
// Any value other than 0 reads as on.
std::u16string OnOff(int32_t v) { return S(v != 0 ? IDS_ON : IDS_OFF); }

// Widens byte by byte. The step through unsigned char keeps a byte above 0x7F from being
// sign-extended into a wrong UTF-16 unit.
std::u16string Ascii(const char* s) {
    std::u16string out;
    for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

std::u16string Num(long long v) { return Ascii(std::to_string(v).c_str()); }

// The string-table formats hold one %d or one %s; the value goes in its place.
std::u16string Replace(std::u16string fmt, std::u16string_view mark, std::u16string_view value) {
    // Only the first mark is replaced, and a format without the mark comes back unchanged.
    if (const auto pos = fmt.find(mark); pos != std::u16string::npos) fmt.replace(pos, mark.size(), value);
    return fmt;
}
std::u16string FormatNum(uint32_t id, long long v) { return Replace(S(id), u"%d", Num(v)); }
std::u16string FormatText(uint32_t id, std::u16string_view v) { return Replace(S(id), u"%s", v); }

std::u16string Fixed(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return Ascii(buf);
}

// Seconds as "%d sec." below a minute, else whole minutes.
std::u16string SecondsText(int32_t s) {
    // The division drops the rest: 45 gives 45 seconds, 90 gives 1 minute.
    return s < 60 ? FormatNum(IDS_FMT_SECONDS, s) : FormatNum(IDS_FMT_MINUTES, s / 60);
}

// Both numbers are stored in thousandths. 1000 and 0 give "1.000x+0.000", 1000 and -5 give
// "1.000x-0.005"; the plus is written by the format because printf adds only the minus by itself.
std::u16string AdjustText(int32_t a, int32_t b) {
    return Fixed("%.3fx", a / 1000.0) + Fixed(b < 0 ? "%.3f" : "+%.3f", b / 1000.0);
}

// For these models channel 2 measures temperature as well; for the others LoadMain treats it as
// humidity.
bool TemperatureOnly(char16_t model) { return model == kModelA1 || model == kModelB1; }

}  // namespace

// The positions count the separators already inserted, so they must be worked through in rising
// order: "abcdefghijkl" becomes "ab-cd-ef-gh-ij-kl". Each position is limited to the current
// length because insert throws when it lies beyond the end.
std::u16string InsertMacSeparator(std::u16string mac) {
    for (std::size_t pos : {2u, 5u, 8u, 11u, 14u}) mac.insert(pos < mac.size() ? pos : mac.size(), 1, u'-');
    return mac;
}

// The early empty texts matter because a conversion can leave rows out, such as the alarm limits
// while the alarm is off.
CSetDspList::CSetDspList()
    : CSettingsPageModel(GridPage(PAGE_DSPLIST, IDS_CAPTION_DSPLIST, 0, 0, PageLeaveRule::Framework)) {
    // Every row shows a text, empty until a conversion fills it.
    for (const Group& g : Groups())
        for (int id : g.rows) SetCurrent(id, std::u16string());
}

// The one list of rows, in the order DefineItems adds them. A row missing here gets neither a
// first value nor an item, even if a conversion fills its text. The list is built on the first
// call and shared afterwards.
const std::vector<CSetDspList::Group>& CSetDspList::Groups() {
    static const std::vector<Group> groups = {
        {G_DEVICE, {R_NAME, R_DESC, R_CH1, R_CH2, R_LCD, R_LOCK}},
        {G_NETWORK, {R_DHCP, R_IP, R_MASK, R_GW, R_DNS1, R_DNS2, R_SOCPT, R_HTTPPT, R_WCH, R_SSID, R_SEC}},
        {G_BROWSER, {R_TITLE, R_WEBINT}},
        {G_MAIL, {R_SMTPSV, R_SMTPPT, R_DESCF, R_FROM, R_MAILENC, R_AUTH, R_AUTHID, R_BEFORE, R_POPSV, R_POPID}},
        {G_FTP, {R_FTPSV, R_FTPID, R_FTPPT, R_FTPENC, R_PASV}},
        {G_CURRENT,
         {R_CUR_ON, R_CUR_INT, R_CUR_ROUTE, R_CUR_FNAME, R_CUR_DIR, R_CUR_TO, R_CUR_SBJ, R_CUR_BIND, R_CUR_ATTACH}},
        {G_ALARM,
         {R_ALM_ON, IDS_ALARM_TO1, IDS_ALARM_TO2, IDS_ALARM_TO3, IDS_ALARM_TO4, R_ALM_SBJ, R_ALM_BODY, R_CH1_ON, R_HI1,
          R_LO1, R_TM1, R_CH2_ON, R_HI2, R_LO2, R_TM2, R_SENSOR}},
        {G_SENDREC,
         {R_SUC_ON, R_SUC_INTERVAL, IDS_SEND_TIME1, IDS_SEND_TIME2, IDS_SEND_TIME3, IDS_SEND_TIME4, IDS_SEND_TIME5,
          IDS_SEND_TIME6, IDS_SEND_TIME7, IDS_SEND_TIME8, R_SUC_ROUTE, R_SUC_FNAME, R_SUC_DIR, R_SUC_TO, R_SUC_SBJ,
          R_SUC_ATTACH}},
        {G_CLOCK, {R_ZONE, R_DST, R_FORM, R_SYNC, R_SNTP}},
        {G_RECORD, {R_RECINT, R_TEMP, R_ADJ1, R_ADJ2}},
        {G_OTHER, {R_FWV, R_NETV, R_LOG, R_SER, R_MAC}},
    };
    return groups;
}

// Returns a copy, empty when the row has no value or the value is not a text, so UpdateItems can
// compare without checking.
std::u16string CSetDspList::RowText(int id) const {
    if (const PageValue* v = Current(id))
        if (const auto* s = std::get_if<std::u16string>(v)) return *s;
    return {};
}

// LoadValues has a fixed signature, so the mask travels in a member. It is set back to both parts
// afterwards; otherwise a later plain load would convert only the parts of this call.
void CSetDspList::LoadFromDoc(int mask) {
    m_nMask = mask;
    LoadFromDoc();
    m_nMask = kAllButClock | kClock;
}

void CSetDspList::ReloadDspList(int parts) {
    LoadFromDoc(parts);
    // The texts are converted even while the page is hidden; only the grid is left alone then.
    if (m_nShown) BuildGrid();
}

void CSetDspList::LoadValues(const DeviceParams& p, const DeviceParams&) {
    if (m_nMask & kAllButClock) LoadMain(p);
    if (m_nMask & kClock) LoadClock(p);
    // The recording rows belong to neither mask part and are converted on each load.
    LoadRecord(p);
}

void CSetDspList::LoadMain(const DeviceParams& p) {
    // Kept for UpdateItems, which chooses the wireless, encoding and adjustment rows by them
    // without seeing the parameters.
    m_cModel = p.m_cModel;
    m_nVariant = p.m_nVariant;

    Text(R_NAME, p.UINF.NAME);
    Text(R_DESC, p.UINF.DESC);
    Text(R_CH1, p.UINF.CH1);
    Text(R_CH2, p.UINF.CH2);
    // An unknown mode blanks the row, so no text of an earlier conversion stays behind.
    switch (p.DISP.MODE) {
    case 3: Text(R_LCD, S(IDS_LCD_ALTERNATE)); break;
    case 1: Text(R_LCD, S(IDS_LCD_CH1)); break;
    case 2: Text(R_LCD, S(IDS_LCD_CH2)); break;
    default: Text(R_LCD, {}); break;
    }
    Text(R_LOCK, OnOff(p.BLOC.POW));

    Text(R_DHCP, OnOff(p.NETP.DHCP));
    Text(R_IP, p.NETP.IP);
    Text(R_MASK, p.NETP.MASK);
    Text(R_GW, p.NETP.GW);
    Text(R_DNS1, p.NETP.DNS1);
    Text(R_DNS2, p.NETP.DNS2);
    Text(R_SOCPT, Num(p.NSRV.SOCPT));
    Text(R_HTTPPT, Num(p.NSRV.HTTPPT));
    // Channel 0 stands for automatic choice and is shown in words.
    if (p.WLAN.CH == 0)
        Text(R_WCH, S(IDS_CHANNEL_AUTO));
    else
        Text(R_WCH, Num(p.WLAN.CH));
    Text(R_SSID, p.WLAN.SSID);
    switch (p.WLAN.SEC) {
    case 1: Text(R_SEC, S(IDS_SEC_WEP64)); break;
    case 2: Text(R_SEC, S(IDS_SEC_WEP128)); break;
    case 3: Text(R_SEC, S(IDS_SEC_WPA_TKIP)); break;
    case 4: Text(R_SEC, S(IDS_SEC_WPA2_AES)); break;
    // Any code other than 1 to 4 is shown as no security.
    default: Text(R_SEC, S(IDS_SEC_NONE)); break;
    }

    Text(R_TITLE, p.WEBP.TITLE);
    Text(R_WEBINT, SecondsText(p.WEBP.INT));

    Text(R_SMTPSV, p.NSRV.SMTPSV);
    Text(R_SMTPPT, Num(p.NSRV.SMTPPT));
    Text(R_DESCF, p.NSRV.DESCF);
    Text(R_FROM, p.NSRV.FROM);
    Text(R_AUTH, OnOff(p.NSRV.AUTHEN));
    Text(R_AUTHID, p.NSRV.AUTHID);
    Text(R_BEFORE, OnOff(p.NSRV.BEFORE));
    Text(R_POPSV, p.NSRV.POPSV);
    Text(R_POPID, p.NSRV.POPID);
    Text(R_FTPSV, p.NSRV.FTPSV);
    Text(R_FTPID, p.NSRV.FTPID);
    Text(R_FTPPT, Num(p.NSRV.FTPPT));
    Text(R_PASV, OnOff(p.NSRV.PASV));
    // Only variant 5 offers a choice of encodings; otherwise the texts stay.
    if (p.m_nVariant == 5) {
        // A code outside those tested writes nothing, so the row keeps its previous text.
        if (p.ENCD.MAIL == 0) Text(R_MAILENC, S(IDS_ENC_ISO2022JP));
        if (p.ENCD.MAIL == 1) Text(R_MAILENC, S(IDS_ENC_UTF8));
        if (p.ENCD.FTP == 0) Text(R_FTPENC, S(IDS_ENC_NONE));
        if (p.ENCD.FTP == 1) Text(R_FTPENC, S(IDS_ENC_UTF8));
        if (p.ENCD.FTP == 2) Text(R_FTPENC, S(IDS_ENC_EUCJP));
    }

    Text(R_CUR_ON, OnOff(p.CURP.ENABLE));
    // Minutes below 60 are shown as such, from there on as whole hours: 30 gives 30 minutes, 60
    // the singular hour form, 720 gives 12 hours.
    const int32_t ci = p.CURP.INT;
    Text(R_CUR_INT, ci < 60    ? FormatNum(IDS_FMT_MINUTES, ci)
                    : ci == 60 ? FormatNum(IDS_FMT_HOUR, 1)
                               : FormatNum(IDS_FMT_HOURS, ci / 60));
    Text(R_CUR_ROUTE, S(p.CURP.ROUTE == 0 ? IDS_MAIL : IDS_FTP));
    Text(R_CUR_FNAME, p.CURP.FNAME);
    Text(R_CUR_DIR, p.CURP.DIR);
    Text(R_CUR_TO, p.CURP.TO1);
    Text(R_CUR_SBJ, p.CURP.SBJ);
    Text(R_CUR_BIND, OnOff(p.CURP.BIND));
    Text(R_CUR_ATTACH, p.CURP.ATTACH);

    const auto& w = p.WARP;
    // Two fields make three states: ENABLE 0 is off whatever ROUTE says, otherwise ROUTE 0 means
    // mail and output and any other value output only. UpdateItems compares with the same texts to
    // recognise them.
    Text(R_ALM_ON, w.ENABLE == 0 ? S(IDS_OFF) : S(w.ROUTE == 0 ? IDS_ALARM_MAIL_AND_OUTPUT : IDS_ALARM_OUTPUT_ONLY));
    Text(IDS_ALARM_TO1, w.TO1);
    Text(IDS_ALARM_TO2, w.TO2);
    Text(IDS_ALARM_TO3, w.TO3);
    Text(IDS_ALARM_TO4, w.TO4);
    Text(R_ALM_SBJ, w.SBJ);
    Text(R_ALM_BODY, w.BODY);
    // CHEN packs several switches: bits 0 and 1 belong to channel 1, bits 2 and 3 to channel 2,
    // and bits 4 and 5 are the sensor alarms. For 0x16 both channels are on, and the sensor alarm
    // is on for channel 1 only.
    Text(R_CH1_ON, OnOff(w.CHEN & 0x3));
    Text(R_CH2_ON, OnOff(w.CHEN & 0xC));
    Text(R_TM1, SecondsText(w.TM1));
    Text(R_TM2, SecondsText(w.TM2));
    const bool s1 = (w.CHEN & 0x10) != 0, s2 = (w.CHEN & 0x20) != 0;
    Text(R_SENSOR, s1 && s2 ? S(IDS_SENSOR_BOTH) : s1 ? S(IDS_SENSOR_CH1) : s2 ? S(IDS_SENSOR_CH2) : S(IDS_OFF));
    // With the alarm off, the limits and units keep whatever they held; UpdateItems hides those
    // rows and leaves their captions alone.
    if (w.ENABLE != 0) {
        const bool fahrenheit = p.m_nVariant != 5 && p.DISP.TEMP == 1;
        auto temperature = [&](int32_t r) -> std::u16string {
            // A raw 0 means that no limit is set and gives an empty text. A limit of zero degrees
            // is stored as 1000, so the two stay distinct.
            if (r == 0) return {};
            // Raw limits are tenths of a degree Celsius offset by 1000: 1250 is 25.0, or 77.0
            // after the conversion to Fahrenheit, and 995 is -0.5.
            double v = (r - 1000) / 10.0;
            // Zero takes the positive side, so a raw 1000 prints as "0.0" and not as "-0.0" in
            // Celsius.
            v += v >= 0 ? 1e-8 : -1e-8;
            return Fixed("%.1f", fahrenheit ? v * 9 / 5 + 32 : v);
        };
        const std::u16string tempUnit = S(fahrenheit ? IDS_DEG_F : IDS_DEG_C);
        m_strCh1Unit = tempUnit;
        Text(R_HI1, temperature(w.HI1));
        Text(R_LO1, temperature(w.LO1));
        if (TemperatureOnly(p.m_cModel)) {
            m_strCh2Unit = tempUnit;
            Text(R_HI2, temperature(w.HI2));
            Text(R_LO2, temperature(w.LO2));
        } else {
            // Humidity: one decimal only when the channel records tenths.
            auto humidity = [&](int32_t r) -> std::u16string {
                if (r == 0) return {};
                // Takes the unit from the parameters, since LoadRecord sets the member of the same
                // name only after LoadMain. The integer division drops the tenth: a raw 1555 gives
                // 55 here and 55.5 below.
                if (p.m_byCh2Unit != 0xD1) return Num((r - 1000) / 10);
                double v = (r - 1000) / 10.0;
                v += v >= 0 ? 1e-8 : -1e-8;
                return Fixed("%.1f", v);
            };
            m_strCh2Unit = S(IDS_PERCENT);
            Text(R_HI2, humidity(w.HI2));
            Text(R_LO2, humidity(w.LO2));
        }
    }

    const auto& s = p.SUCP;
    // The raw code is kept because the converted text no longer serves to tell an interval from a
    // fixed time; UpdateItems looks at its third character.
    m_strEvt1 = s.EVT1;
    Text(R_SUC_ON, OnOff(s.ENABLE));
    // The interval and the first send time come from the same code. Both rows are filled, and
    // UpdateItems shows at most one of them.
    Text(R_SUC_INTERVAL, ScheduleCodeToText(s.EVT1));
    const std::u16string* evt[8] = {&s.EVT1, &s.EVT2, &s.EVT3, &s.EVT4, &s.EVT5, &s.EVT6, &s.EVT7, &s.EVT8};
    for (int i = 0; i < 8; ++i) Text(R_SUC_EVT1 + i, ScheduleCodeToText(*evt[i]));
    Text(R_SUC_ROUTE, S(s.ROUTE == 0 ? IDS_MAIL : IDS_FTP));
    Text(R_SUC_FNAME, s.FNAME);
    Text(R_SUC_DIR, s.DIR);
    Text(R_SUC_TO, s.TO1);
    Text(R_SUC_SBJ, s.SBJ);
    Text(R_SUC_ATTACH, s.ATTACH);

    Text(R_FWV, p.UINF.FWV);
    Text(R_NETV, p.UINF.NETV);
    Text(R_LOG, p.UINF.LOG);
    char ser[16];
    // Eight hexadecimal digits with leading zeros, so 0x1A2B is shown as 00001A2B; with the
    // closing zero this fits the buffer.
    std::snprintf(ser, sizeof ser, "%08X", static_cast<unsigned>(p.UINF.SER));
    Text(R_SER, Ascii(ser));
    std::u16string mac = InsertMacSeparator(p.EBSTS.MAC);
    // Only the letters a to z are raised; digits and the separators just inserted pass unchanged.
    for (char16_t& c : mac)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    Text(R_MAC, mac);
}

// Covers exactly the rows of the clock group, so a reload with only the clock part leaves the
// other groups alone, apart from the recording rows.
void CSetDspList::LoadClock(const DeviceParams& p) {
    Text(R_ZONE, p.DTIM.ZONE);
    // The switch is the first character of the DST text; the empty test must come first, and an
    // empty text reads as off.
    Text(R_DST, S(!p.DTIM.DST.empty() && p.DTIM.DST[0] == u'1' ? IDS_ON : IDS_OFF));
    Text(R_FORM, GetDateFormatSample(p.DTIM.FORM));
    Text(R_SYNC, OnOff(p.DTIM.SYNC));
    Text(R_SNTP, p.NSRV.SNTP1);
}

// Stores the raw values beside the texts, because the texts no longer give UpdateItems the plain
// numbers. The adjustments lie in pairs, factor then offset, channel 1 before channel 2.
void CSetDspList::LoadRecord(const DeviceParams& p) {
    m_byCh2Unit = p.m_byCh2Unit;
    m_nTempUnit = p.DISP.TEMP;
    Text(R_RECINT, SecondsText(p.m_nRecInterval));
    Text(R_TEMP, S(p.DISP.TEMP == 1 ? IDS_DEG_F : IDS_DEG_C));
    m_nAdj[0] = p.ADJP.A1;
    m_nAdj[1] = p.ADJP.B1;
    m_nAdj[2] = p.ADJP.A2;
    m_nAdj[3] = p.ADJP.B2;
    Text(R_ADJ1, AdjustText(p.ADJP.A1, p.ADJP.B1));
    Text(R_ADJ2, AdjustText(p.ADJP.A2, p.ADJP.B2));
}

void CSetDspList::DefineItems() {
    for (const Group& g : Groups())
        for (int id : g.rows) {
            // Every row holds its display text, numbers included: nothing is edited.
            CPageItem& item = AddItem(id, PageItemKind::Text, static_cast<uint32_t>(id), 0);
            // Names with a unit are completed by UpdateItems.
            item.m_strCaption = Replace(item.m_strCaption, u"%s", u"");
            item.m_bValidated = false;
        }
}

// Works on the converted texts, not on the parameters. Conditions written as "not off" count a
// still empty row as enabled, while those written as "is on" count it as disabled.
void CSetDspList::UpdateItems() {
    const std::u16string on = S(IDS_ON), off = S(IDS_OFF), mail = S(IDS_MAIL);
    // Tolerates an id that has no item, so it can be called before the items are defined.
    auto show = [this](int id, bool visible) {
        if (CPageItem* item = Item(id)) item->m_bVisible = visible;
    };
    auto is = [this](int id, const std::u16string& text) { return RowText(id) == text; };

    // Network.
    for (int id : {R_IP, R_MASK, R_GW, R_DNS1, R_DNS2}) show(id, !is(R_DHCP, on));
    // The wireless rows depend on the model alone, not on whether an SSID is set.
    for (int id : {R_WCH, R_SSID, R_SEC}) show(id, IsWirelessModel(m_cModel));

    // E-mail and FTP.
    const bool noEncoding = m_nVariant == 3 || m_nVariant == 4;
    // These two variants hide both encoding rows; for the others the rows stay visible even where
    // LoadMain wrote no text.
    show(R_MAILENC, !noEncoding);
    show(R_FTPENC, !noEncoding);
    show(R_AUTHID, is(R_AUTH, on));
    show(R_POPSV, is(R_BEFORE, on));
    show(R_POPID, is(R_BEFORE, on));

    // Current-value sending.
    {
        const bool enabled = !is(R_CUR_ON, off);
        const bool byMail = is(R_CUR_ROUTE, mail);
        show(R_CUR_INT, enabled);
        show(R_CUR_ROUTE, enabled);
        for (int id : {R_CUR_TO, R_CUR_SBJ, R_CUR_BIND}) show(id, enabled && byMail);
        // The attachment name needs all three: sending on, mail as the method and the attachment
        // switched on.
        show(R_CUR_ATTACH, enabled && byMail && is(R_CUR_BIND, on));
        for (int id : {R_CUR_FNAME, R_CUR_DIR}) show(id, enabled && !byMail);
    }

    // Alarm.
    {
        const bool enabled = !is(R_ALM_ON, off);
        // Mail rows appear only for the combined mail and output state; with output only, the
        // channel and sensor rows remain.
        const bool byMail = is(R_ALM_ON, S(IDS_ALARM_MAIL_AND_OUTPUT));
        for (int id = R_ALM_TO1; id <= R_ALM_TO4; ++id) show(id, enabled && byMail);
        show(R_ALM_SBJ, enabled && byMail);
        show(R_ALM_BODY, enabled && byMail);
        for (int id : {R_CH1_ON, R_CH2_ON, R_SENSOR}) show(id, enabled);
        // A channel's limits and judging time need both the alarm as a whole and that channel's
        // own switch.
        const bool ch1 = enabled && !is(R_CH1_ON, off), ch2 = enabled && !is(R_CH2_ON, off);
        for (int id : {R_HI1, R_LO1, R_TM1}) show(id, ch1);
        for (int id : {R_HI2, R_LO2, R_TM2}) show(id, ch2);
        if (enabled) {
            // The caption is built again from the string table each time, because DefineItems has
            // already removed the %s from the item's copy. This way a change of unit replaces the
            // old one.
            for (int id : {R_HI1, R_LO1})
                if (CPageItem* item = Item(id)) item->m_strCaption = FormatText(static_cast<uint32_t>(id), m_strCh1Unit);
            for (int id : {R_HI2, R_LO2})
                if (CPageItem* item = Item(id)) item->m_strCaption = FormatText(static_cast<uint32_t>(id), m_strCh2Unit);
        }
    }

    // Recorded-data sending.
    {
        const bool enabled = !is(R_SUC_ON, off);
        // A "#" as the third character marks an interval code. The length test comes first, so a
        // shorter or empty code counts as fixed times and shows the eight time rows.
        const bool byInterval = m_strEvt1.size() > 2 && m_strEvt1[2] == u'#';
        const bool byMail = is(R_SUC_ROUTE, mail);
        show(R_SUC_INTERVAL, enabled && byInterval);
        for (int id = R_SUC_EVT1; id <= R_SUC_EVT8; ++id) show(id, enabled && !byInterval);
        show(R_SUC_ROUTE, enabled);
        for (int id : {R_SUC_TO, R_SUC_SBJ, R_SUC_ATTACH}) show(id, enabled && byMail);
        for (int id : {R_SUC_FNAME, R_SUC_DIR}) show(id, enabled && !byMail);
    }

    // Clock: the switch only for a zone the PC knows with daylight-saving dates.
    {
        // A temporary clock page, used only for its zone table and attached to no site or view.
        CSetCurTime lookup;
        const bool found = lookup.SelectTimeZone(RowText(R_ZONE)) >= 0;
        // The table's selection is read only after a successful lookup, which the order of the &&
        // guarantees. A month of 0 in StandardDate is how Windows marks a zone without daylight
        // saving.
        show(R_DST, found && lookup.Zones().Selected().StandardDate.wMonth != 0);
        show(R_SNTP, is(R_SYNC, on));
    }

    // Recording.
    show(R_ADJ1, !(m_nAdj[0] == IDS_APP_TITLE && m_nAdj[1] == 0));
    show(R_ADJ2, !(m_nAdj[2] == IDS_APP_TITLE && m_nAdj[3] == 0));
    const bool fahrenheit = m_nTempUnit == 1;
    // Starts from the string table on each run, so the suffix is not appended twice and disappears
    // when the unit goes back to Celsius.
    auto adjName = [&](int id, bool converted) {
        if (CPageItem* item = Item(id))
            item->m_strCaption = converted ? S(static_cast<uint32_t>(id)) + u"(" + S(IDS_CONVERTED) + u")"
                                           : S(static_cast<uint32_t>(id));
    };
    adjName(R_ADJ1, fahrenheit);
    // Channel 2 gets the suffix only where it measures temperature; a humidity adjustment has
    // nothing to convert.
    adjName(R_ADJ2, fahrenheit && TemperatureOnly(m_cModel));
}
