#pragma once
// The in-memory image of all settings of one device: one field per protocol
// key, grouped by command group, so that GROUP.KEY reads as p.GROUP.KEY
// (UINF.NAME -> p.UINF.NAME, NSRV.SMTPPT -> p.NSRV.SMTPPT).
// Texts are UTF-16, numbers signed 32-bit unless noted.

#include <cstdint>
#include <string>
#include <string_view>

struct DeviceParams {
    struct UinfGroup {
        std::u16string NAME;   // device name
        std::u16string DESC;   // device description
        std::u16string CH1;    // channel 1 name
        std::u16string CH2;    // channel 2 name
        std::u16string FWV;    // firmware version
        std::u16string NETV;   // network module version
        std::u16string LOG;    // logger unit version
        uint32_t SER = 0;      // serial number (hexadecimal on the wire)
        bool operator==(const UinfGroup&) const = default;
    };
    struct NetpGroup {
        std::u16string PW;     // LAN communication password
        int32_t DHCP = 0;      // 1 DHCP, 0 fixed address
        std::u16string IP;
        std::u16string MASK;
        std::u16string GW;
        std::u16string DNS1;
        std::u16string DNS2;
        bool operator==(const NetpGroup&) const = default;
    };
    struct WebpGroup {
        std::u16string TITLE;
        std::u16string DESC;   // the Web Viewer page keeps it equal to TITLE
        int32_t INT = 0;       // update interval in seconds
        bool operator==(const WebpGroup&) const = default;
    };
    struct BlocGroup {
        int32_t POW = 0;
        int32_t REC = 0;
        int32_t INT = 0;
        int32_t DISP = 0;
        bool operator==(const BlocGroup&) const = default;
    };
    struct DispGroup {
        int32_t TEMP = 0;      // 0 degC, 1 degF
        int32_t MODE = 0;      // 1 ch1, 2 ch2, 3 alternating
        bool operator==(const DispGroup&) const = default;
    };
    struct GrppGroup {
        std::u16string NAME;
        int32_t NUM = 0;
        int32_t SER = 0;       // decimal on the wire
        bool operator==(const GrppGroup&) const = default;
    };
    struct NsrvGroup {
        int32_t SOCPT = 0;     // command link port
        int32_t HTTPPT = 0;    // web server port
        std::u16string SNTP1;  // compared for WNSRV and WDTIM alike
        std::u16string SMTPSV;
        int32_t SMTPPT = 0;
        std::u16string DESCF;  // sender name
        std::u16string FROM;   // sender address
        int32_t AUTHEN = 0;
        std::u16string AUTHID;
        std::u16string AUTHPW;
        int32_t BEFORE = 0;    // POP before SMTP
        std::u16string POPSV;
        std::u16string POPID;
        std::u16string POPPW;
        std::u16string FTPSV;
        std::u16string FTPID;
        std::u16string FTPPW;
        int32_t FTPPT = 0;
        int32_t PASV = 0;
        bool operator==(const NsrvGroup&) const = default;
    };
    struct WlanGroup {
        int32_t CH = 0;
        std::u16string SSID;
        int32_t SEC = 0;
        std::u16string WEP;
        std::u16string PSK;
        bool operator==(const WlanGroup&) const = default;
    };
    struct DtimGroup {
        std::u16string DTIME;  // 14 digits YYYYMMDDhhmmss at the moment of the read
        std::u16string ZONE;   // time-zone display name
        std::u16string DST;    // daylight-saving rule text
        int32_t FORM = 0;      // date-format index 0..5; a template on the wire
        std::u16string DIFF;   // "+hhmm" offset from UTC
        int32_t SYNC = 0;      // 1 on, 0 off; 2 and 0 on the wire
        std::u16string BIAS;   // read and exported, never sent
        bool operator==(const DtimGroup&) const = default;
    };
    struct CurpGroup {
        int32_t ENABLE = 0;
        int32_t INT = 0;       // minutes
        int32_t ROUTE = 0;     // 0 e-mail, 1 FTP
        std::u16string FNAME;  // display text of the file-name pattern
        std::u16string DIR;
        std::u16string TO1;
        std::u16string SBJ;
        int32_t BIND = 0;
        std::u16string ATTACH; // display text of the file-name pattern
        std::u16string m_strFnameRead = {};   // FNAME and ATTACH as the device gave them
        std::u16string m_strAttachRead = {};
        bool operator==(const CurpGroup&) const = default;
    };
    struct WarpGroup {
        int32_t ENABLE = 0;
        int32_t ROUTE = 0;     // 0 e-mail and contact, 2 contact only
        int32_t CHEN = 0;
        int32_t HI1 = 0;       // limits as value * 10 + 1000
        int32_t LO1 = 0;
        int32_t HI2 = 0;
        int32_t LO2 = 0;
        int32_t TM1 = 0;       // judgement times in seconds
        int32_t TM2 = 0;
        std::u16string TO1;
        std::u16string TO2;
        std::u16string TO3;
        std::u16string TO4;
        std::u16string SBJ;
        std::u16string BODY;
        bool operator==(const WarpGroup&) const = default;
    };
    struct SucpGroup {
        int32_t ENABLE = 0;
        std::u16string EVT1;   // schedule codes
        std::u16string EVT2;
        std::u16string EVT3;
        std::u16string EVT4;
        std::u16string EVT5;
        std::u16string EVT6;
        std::u16string EVT7;
        std::u16string EVT8;
        int32_t ROUTE = 0;
        std::u16string FNAME;
        std::u16string DIR;
        std::u16string TO1;
        std::u16string SBJ;
        std::u16string ATTACH;
        std::u16string m_strFnameRead = {};   // FNAME and ATTACH as the device gave them
        std::u16string m_strAttachRead = {};
        bool operator==(const SucpGroup&) const = default;
    };
    struct EncdGroup {
        int32_t MAIL = 0;
        int32_t FTP = 0;
        bool operator==(const EncdGroup&) const = default;
    };
    struct AdjpGroup {
        int32_t A1 = 1000;     // slopes and intercepts in thousandths
        int32_t B1 = 0;
        int32_t A2 = 1000;
        int32_t B2 = 0;
        bool operator==(const AdjpGroup&) const = default;
    };
    struct EbstsGroup {
        std::u16string MAC;
        bool operator==(const EbstsGroup&) const = default;
    };

    UinfGroup UINF;
    NetpGroup NETP;
    WebpGroup WEBP;
    BlocGroup BLOC;
    DispGroup DISP;
    GrppGroup GRPP;
    NsrvGroup NSRV;
    WlanGroup WLAN;
    DtimGroup DTIM;
    CurpGroup CURP;
    WarpGroup WARP;
    SucpGroup SUCP;
    EncdGroup ENCD;
    AdjpGroup ADJP;
    EbstsGroup EBSTS;

    // Fields without a protocol key; meaningful in the working copy only.
    int32_t m_nRecInterval = 0;  // recording interval in seconds (EISET INT, EISUC)
    int32_t m_nRecMethod = 0;    // EISET METHOD
    int32_t m_nRecMode = 0;      // EISET MODE
    int32_t m_nRecMonitor = 0;   // EISET MON
    uint8_t m_byCh2Unit = 0;     // from the EISUC reply; survives a reset
    char16_t m_cModel = 0;       // bits 17..23 of UINF.SER: '8' A1, '9' B1, ':' A2, ';' B2
    int32_t m_nVariant = 0;      // bits 28..31 of UINF.SER, 14 stored as 5
    int64_t m_tRecv = 0;         // seconds since 1970 when RDTIM was last parsed

    bool operator==(const DeviceParams&) const = default;
};

// Model codes of the family.
inline constexpr char16_t kModelA1 = u'8';
inline constexpr char16_t kModelB1 = u'9';
inline constexpr char16_t kModelA2 = u':';
inline constexpr char16_t kModelB2 = u';';

// The wireless models carry the WLAN group.
constexpr bool IsWirelessModel(char16_t model) { return model == kModelB1 || model == kModelB2; }

// One transport's pair: what was last read, and what the pages edit.
struct ParamsPair {
    DeviceParams& recv;
    DeviceParams& edit;
};

// Every field of the working copy back to its reset value, except the
// Ch.2 unit code; the as-received copy is untouched.
void ResetWorkingParams(ParamsPair pair);

// 1 when the working copy differs from the as-received copy in a field that
// the named W command sends, else 0 (also for a name of no group).
int IsGroupChanged(const ParamsPair& pair, std::u16string_view wcmd);

// The device clock now: DTIM.DTIME taken as local time plus the seconds
// since the reception time. 0 when DTIME is not 14 digits of a valid time.
int64_t DeviceClockAt(const DeviceParams& edit, int64_t now);

// DTIME and the PC time at which the device held it go together: every clock
// and wait computed from them runs from that moment.
void SetDeviceClock(DeviceParams& edit, std::u16string_view dtime, int64_t at);
