#pragma once
// One table per parameter group: each protocol key once, with its field, its
// conversion, whether the W command sends (and the change check compares) it,
// and its line in the settings export. The reply parser, the write builder,
// the change check and the export all walk these tables.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/model/DeviceParams.h"

// How a field differs between memory and the wire.
enum class FieldConv : uint8_t {
    None,
    DateFormat,  // index in memory, template text on the wire; absent reads as 0
    SyncFlag,    // 1/0 in memory, 2/0 on the wire, any non-zero read as 1
    FileName,    // display text in memory, template plus the group's extension on the wire;
                 // the device's own value is kept beside it (ParamField::asRead)
    ZoneCut,     // cut to the device's byte limit; a stored cut name is no change
};

enum class FieldKind : uint8_t { Text, Int, Hex };

// What a group does beyond its plain fields.
enum class GroupHook : uint8_t {
    None,
    Serial,     // model and variant taken from the serial after a read
    Clock,      // reception time set after a read; the time server counts as a change too
    Encodings,  // the values read are mapped by the variant
};

template <class G>
struct ParamField {
    std::u16string_view key;
    FieldKind kind = FieldKind::Text;
    std::u16string G::*text = nullptr;
    int32_t G::*num = nullptr;
    uint32_t G::*hex = nullptr;
    FieldConv conv = FieldConv::None;
    bool sent = true;            // written by the W command and compared for it
    int exportRank = 0;          // line of the settings export, 0 for none
    std::u16string_view exportLabel = {};
    bool exportWorking = false;  // exported from the working copy
    std::u16string G::*asRead = nullptr;  // the value as the device gave it, where memory holds another form

    constexpr ParamField With(FieldConv c) const { auto f = *this; f.conv = c; return f; }
    constexpr ParamField AsFileName(std::u16string G::*read) const
    {
        auto f = With(FieldConv::FileName);
        f.asRead = read;
        return f;
    }
    constexpr ParamField ReadOnly() const { auto f = *this; f.sent = false; return f; }
    constexpr ParamField Export(int rank, std::u16string_view label) const
    {
        auto f = *this;
        f.exportRank = rank;
        f.exportLabel = label;
        return f;
    }
    constexpr ParamField FromWorking() const { auto f = *this; f.exportWorking = true; return f; }
};

template <class G>
constexpr ParamField<G> Text(std::u16string_view key, std::u16string G::*m)
{
    ParamField<G> f{key};
    f.text = m;
    return f;
}
template <class G>
constexpr ParamField<G> Int(std::u16string_view key, int32_t G::*m)
{
    ParamField<G> f{key, FieldKind::Int};
    f.num = m;
    return f;
}
template <class G>
constexpr ParamField<G> Hex(std::u16string_view key, uint32_t G::*m)
{
    ParamField<G> f{key, FieldKind::Hex};
    f.hex = m;
    return f;
}

template <class G>
struct ParamGroup {
    G DeviceParams::*member;
    std::u16string_view read;   // the read command (EBSTS for the MAC)
    std::u16string_view write;  // the W command, empty for none
    std::span<const ParamField<G>> fields;  // in the order the keys are read
    std::span<const uint8_t> writeOrder = {};  // field indices when the W order differs
    bool keepsRecv = true;  // a read copies the group into the as-received copy
    std::u16string_view fileExt = {};
    GroupHook hook = GroupHook::None;
};

namespace param_fields {

using P = DeviceParams;
using Uinf = P::UinfGroup;
using Netp = P::NetpGroup;
using Webp = P::WebpGroup;
using Bloc = P::BlocGroup;
using Disp = P::DispGroup;
using Grpp = P::GrppGroup;
using Nsrv = P::NsrvGroup;
using Wlan = P::WlanGroup;
using Dtim = P::DtimGroup;
using Curp = P::CurpGroup;
using Warp = P::WarpGroup;
using Sucp = P::SucpGroup;
using Encd = P::EncdGroup;
using Adjp = P::AdjpGroup;
using Ebsts = P::EbstsGroup;

inline constexpr ParamField<Uinf> kUinf[] = {
    Text(u"NAME", &Uinf::NAME).Export(1, u"DevName"),
    Text(u"DESC", &Uinf::DESC).Export(2, u"Explan"),
    Text(u"CH1", &Uinf::CH1).Export(3, u"Ch1Name"),
    Text(u"CH2", &Uinf::CH2).Export(4, u"Ch2Name"),
    Text(u"FWV", &Uinf::FWV).ReadOnly().Export(89, u"FirmVer"),
    Text(u"NETV", &Uinf::NETV).ReadOnly().Export(90, u"NetVer"),
    Text(u"LOG", &Uinf::LOG).ReadOnly().Export(91, u"ZeluVer"),
    Hex(u"SER", &Uinf::SER).ReadOnly().Export(93, u"Serial"),
};

inline constexpr ParamField<Nsrv> kNsrv[] = {
    Text(u"FTPSV", &Nsrv::FTPSV).Export(79, u"FtpSrv"),
    Text(u"FTPID", &Nsrv::FTPID).Export(80, u"FtpID"),
    Text(u"FTPPW", &Nsrv::FTPPW),
    Int(u"FTPPT", &Nsrv::FTPPT).Export(81, u"FtpPort"),
    Int(u"PASV", &Nsrv::PASV).Export(83, u"Pasv"),
    Text(u"SMTPSV", &Nsrv::SMTPSV).Export(69, u"SmtpSrv"),
    Int(u"SMTPPT", &Nsrv::SMTPPT).Export(70, u"SmtpPort"),
    Int(u"AUTHEN", &Nsrv::AUTHEN).Export(74, u"SmtpAuth"),
    Text(u"AUTHID", &Nsrv::AUTHID).Export(75, u"SmtpAuID"),
    Text(u"AUTHPW", &Nsrv::AUTHPW),
    Int(u"BEFORE", &Nsrv::BEFORE).Export(76, u"PbstAuth"),
    Text(u"POPSV", &Nsrv::POPSV).Export(77, u"PopSrv"),
    Text(u"POPID", &Nsrv::POPID).Export(78, u"PbstID"),
    Text(u"POPPW", &Nsrv::POPPW),
    Text(u"DESCF", &Nsrv::DESCF).Export(71, u"SenderNm"),
    Text(u"FROM", &Nsrv::FROM).Export(72, u"Sender"),
    Text(u"SNTP1", &Nsrv::SNTP1).Export(28, u"SNTPSrv"),
    Int(u"SOCPT", &Nsrv::SOCPT).Export(17, u"AppPort"),
    Int(u"HTTPPT", &Nsrv::HTTPPT).Export(18, u"HttpPort"),
};
// The sender address goes out before the sender name.
inline constexpr uint8_t kNsrvWriteOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                              10, 11, 12, 13, 15, 14, 16, 17, 18};

inline constexpr ParamField<Netp> kNetp[] = {
    Text(u"IP", &Netp::IP).Export(12, u"IpAddr"),
    Text(u"MASK", &Netp::MASK).Export(13, u"NetMask"),
    Text(u"GW", &Netp::GW).Export(14, u"Gateway"),
    Text(u"DNS1", &Netp::DNS1).Export(15, u"DNS1"),
    Text(u"DNS2", &Netp::DNS2).Export(16, u"DNS2"),
    Int(u"DHCP", &Netp::DHCP).Export(11, u"DHCP"),
    Text(u"PW", &Netp::PW),
};

inline constexpr ParamField<Wlan> kWlan[] = {
    Int(u"CH", &Wlan::CH).Export(19, u"WLanCh"),
    Text(u"SSID", &Wlan::SSID).Export(20, u"WLanSSID"),
    Int(u"SEC", &Wlan::SEC).Export(21, u"WLanSecu"),
    Text(u"WEP", &Wlan::WEP),
    Text(u"PSK", &Wlan::PSK),
};

inline constexpr ParamField<Dtim> kDtim[] = {
    Text(u"DTIME", &Dtim::DTIME).ReadOnly().Export(22, u"Time"),
    Int(u"FORM", &Dtim::FORM).With(FieldConv::DateFormat).Export(25, u"TimeFormat"),
    Text(u"DIFF", &Dtim::DIFF).Export(26, u"TimeDiff"),
    Text(u"DST", &Dtim::DST).Export(24, u"DayLight"),
    Text(u"ZONE", &Dtim::ZONE).With(FieldConv::ZoneCut).Export(23, u"TimeZone"),
    Text(u"BIAS", &Dtim::BIAS).ReadOnly().Export(29, u"Bias"),
    Int(u"SYNC", &Dtim::SYNC).With(FieldConv::SyncFlag).Export(27, u"SNTP"),
};
// The zone settings go out rule first; the clock itself has its own exchange.
inline constexpr uint8_t kDtimWriteOrder[] = {3, 1, 2, 4, 6};

inline constexpr ParamField<Encd> kEncd[] = {
    Int(u"MAIL", &Encd::MAIL).Export(73, u"Encode"),
    Int(u"FTP", &Encd::FTP).Export(82, u"Encode"),
};

inline constexpr ParamField<Curp> kCurp[] = {
    Int(u"ENABLE", &Curp::ENABLE).Export(30, u"CurrentOn"),
    Int(u"ROUTE", &Curp::ROUTE).Export(32, u"SendType"),
    Int(u"INT", &Curp::INT).Export(31, u"Intval"),
    Text(u"SBJ", &Curp::SBJ).Export(36, u"MailSubje"),
    Text(u"TO1", &Curp::TO1).Export(35, u"MailAddr"),
    Text(u"ATTACH", &Curp::ATTACH).AsFileName(&Curp::m_strAttachRead).Export(38, u"MailAttach"),
    Text(u"DIR", &Curp::DIR).Export(34, u"FtpDest"),
    Text(u"FNAME", &Curp::FNAME).AsFileName(&Curp::m_strFnameRead).Export(33, u"FtpFile"),
    Int(u"BIND", &Curp::BIND).Export(37, u"MailAtcOn"),
};

inline constexpr ParamField<Warp> kWarp[] = {
    Int(u"ENABLE", &Warp::ENABLE).Export(39, u"AlarmOn"),
    Int(u"ROUTE", &Warp::ROUTE).Export(40, u"Route"),
    Text(u"SBJ", &Warp::SBJ).Export(52, u"Subject"),
    Text(u"BODY", &Warp::BODY).Export(53, u"Comment"),
    Text(u"TO1", &Warp::TO1).Export(48, u"Recip1"),
    Text(u"TO2", &Warp::TO2).Export(49, u"Recip2"),
    Text(u"TO3", &Warp::TO3).Export(50, u"Recip3"),
    Text(u"TO4", &Warp::TO4).Export(51, u"Recip4"),
    Int(u"CHEN", &Warp::CHEN).Export(41, u"Switch"),
    Int(u"HI1", &Warp::HI1).Export(42, u"Ch1Upper"),
    Int(u"LO1", &Warp::LO1).Export(43, u"Ch1Lower"),
    Int(u"TM1", &Warp::TM1).Export(46, u"Ch1JdgTime"),
    Int(u"HI2", &Warp::HI2).Export(44, u"Ch2Upper"),
    Int(u"LO2", &Warp::LO2).Export(45, u"Ch2Lower"),
    Int(u"TM2", &Warp::TM2).Export(47, u"Ch2JdgTime"),
};

// The export uses the same labels as for the current values, on purpose.
inline constexpr ParamField<Sucp> kSucp[] = {
    Int(u"ENABLE", &Sucp::ENABLE).Export(54, u"RecSOn"),
    Int(u"ROUTE", &Sucp::ROUTE).Export(63, u"SendType"),
    Text(u"EVT1", &Sucp::EVT1).Export(55, u"SendTime1"),
    Text(u"EVT2", &Sucp::EVT2).Export(56, u"SendTime2"),
    Text(u"EVT3", &Sucp::EVT3).Export(57, u"SendTime3"),
    Text(u"EVT4", &Sucp::EVT4).Export(58, u"SendTime4"),
    Text(u"EVT5", &Sucp::EVT5).Export(59, u"SendTime5"),
    Text(u"EVT6", &Sucp::EVT6).Export(60, u"SendTime6"),
    Text(u"EVT7", &Sucp::EVT7).Export(61, u"SendTime7"),
    Text(u"EVT8", &Sucp::EVT8).Export(62, u"SendTime8"),
    Text(u"SBJ", &Sucp::SBJ).Export(67, u"MailSubje"),
    Text(u"TO1", &Sucp::TO1).Export(66, u"MailAddr"),
    Text(u"ATTACH", &Sucp::ATTACH).AsFileName(&Sucp::m_strAttachRead).Export(68, u"MailFile"),
    Text(u"DIR", &Sucp::DIR).Export(65, u"FtpDest"),
    Text(u"FNAME", &Sucp::FNAME).AsFileName(&Sucp::m_strFnameRead).Export(64, u"FtpFile"),
};

inline constexpr ParamField<Grpp> kGrpp[] = {
    Text(u"NAME", &Grpp::NAME),
    Int(u"NUM", &Grpp::NUM),
    Int(u"SER", &Grpp::SER),
};

inline constexpr ParamField<Webp> kWebp[] = {
    Text(u"TITLE", &Webp::TITLE).Export(5, u"BrTitle"),
    Text(u"DESC", &Webp::DESC).Export(6, u"GrTitle"),
    Int(u"INT", &Webp::INT).Export(7, u"GrIntval"),
};

inline constexpr ParamField<Bloc> kBloc[] = {
    Int(u"POW", &Bloc::POW).Export(8, u"LockPow"),
    Int(u"REC", &Bloc::REC),
    Int(u"INT", &Bloc::INT),
    Int(u"DISP", &Bloc::DISP),
};

inline constexpr ParamField<Disp> kDisp[] = {
    Int(u"TEMP", &Disp::TEMP).Export(9, u"DspUnit").FromWorking(),
    Int(u"MODE", &Disp::MODE).Export(10, u"Lcd"),
};

// No as-received copy of their own: exported from the working copy.
inline constexpr ParamField<Adjp> kAdjp[] = {
    Int(u"A1", &Adjp::A1).ReadOnly().Export(85, u"Ch1Grad").FromWorking(),
    Int(u"B1", &Adjp::B1).ReadOnly().Export(86, u"Ch1Itcpt").FromWorking(),
    Int(u"A2", &Adjp::A2).ReadOnly().Export(87, u"Ch2Grad").FromWorking(),
    Int(u"B2", &Adjp::B2).ReadOnly().Export(88, u"Ch2Itcpt").FromWorking(),
};

inline constexpr ParamField<Ebsts> kEbsts[] = {
    Text(u"MAC", &Ebsts::MAC).ReadOnly(),
};

}  // namespace param_fields

// Calls f with every group's descriptor, in the order the commands are matched.
template <class F>
constexpr void ForEachParamGroup(F&& f)
{
    namespace t = param_fields;
    using P = DeviceParams;
    f(ParamGroup<t::Uinf>{&P::UINF, u"RUINF", u"WUINF", t::kUinf, {}, true, {}, GroupHook::Serial});
    f(ParamGroup<t::Nsrv>{&P::NSRV, u"RNSRV", u"WNSRV", t::kNsrv, t::kNsrvWriteOrder});
    f(ParamGroup<t::Netp>{&P::NETP, u"RNETP", u"WNETP", t::kNetp});
    f(ParamGroup<t::Wlan>{&P::WLAN, u"RWLAN", u"WWLAN", t::kWlan});
    f(ParamGroup<t::Dtim>{&P::DTIM, u"RDTIM", u"WDTIM", t::kDtim, t::kDtimWriteOrder, true, {},
                          GroupHook::Clock});
    f(ParamGroup<t::Encd>{&P::ENCD, u"RENCD", u"WENCD", t::kEncd, {}, true, {},
                          GroupHook::Encodings});
    f(ParamGroup<t::Curp>{&P::CURP, u"RCURP", u"WCURP", t::kCurp, {}, true, u"xml"});
    f(ParamGroup<t::Warp>{&P::WARP, u"RWARP", u"WWARP", t::kWarp});
    f(ParamGroup<t::Sucp>{&P::SUCP, u"RSUCP", u"WSUCP", t::kSucp, {}, true, u"trz"});
    f(ParamGroup<t::Grpp>{&P::GRPP, u"RGRPP", u"WGRPP", t::kGrpp});
    f(ParamGroup<t::Webp>{&P::WEBP, u"RWEBP", u"WWEBP", t::kWebp});
    f(ParamGroup<t::Bloc>{&P::BLOC, u"RBLOC", u"WBLOC", t::kBloc});
    f(ParamGroup<t::Adjp>{&P::ADJP, u"RADJP", {}, t::kAdjp, {}, false});
    f(ParamGroup<t::Disp>{&P::DISP, u"RDISP", u"WDISP", t::kDisp});
    f(ParamGroup<t::Ebsts>{&P::EBSTS, u"EBSTS", {}, t::kEbsts, {}, false});
}

// Calls f(field) for the fields the W command sends, in their wire order.
template <class G, class F>
constexpr void ForEachSentField(const ParamGroup<G>& g, F&& f)
{
    if (g.writeOrder.empty()) {
        for (const auto& field : g.fields)
            if (field.sent)
                f(field);
        return;
    }
    for (uint8_t i : g.writeOrder)
        f(g.fields[i]);
}
