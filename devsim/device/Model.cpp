/*
 * Maps each device model to its name, code character and features, packs that code into 32-bit
 * serials, and supplies the table of parameter groups and the factory settings. The table and the
 * settings are tied by text alone: a key K of group G is stored in the settings as "G.K", so a
 * renamed key has to change in both places. The model steers the defaults through its feature
 * tests, which pick the second channel's limits and decide whether the wireless keys exist at all.
 */
#include "devsim/device/Model.h"


#include <charconv>

namespace devsim {

// The match is exact and case-sensitive: "A1" is found, while "a1", "A1 " and an empty name give
// nullopt. The strings have to stay equal to those of ModelName so that a name survives the round
// trip.
std::optional<Model> ModelFromName(std::string_view name) {
    if (name == "A1") return Model::A1;
    if (name == "B1") return Model::B1;
    if (name == "A2") return Model::A2;
    if (name == "B2") return Model::B2;
    return std::nullopt;
}

const char* ModelName(Model m) {
    switch (m) {
    case Model::A1: return "A1";
    case Model::B1: return "B1";
    case Model::A2: return "A2";
    case Model::B2: return "B2";
    }
    // Reached only for a value outside the enumerators. With no default label, compilers can warn
    // when a new model is missing from the switch.
    return "?";
}

// The four codes are consecutive ASCII characters, 0x38 to 0x3B, since ':' and ';' follow '9'.
// They must stay below 0x80, because ModelCodeOfSerial reads back seven bits.
char ModelCode(Model m) {
    switch (m) {
    case Model::A1: return '8';
    case Model::B1: return '9';
    case Model::A2: return ':';
    case Model::B2: return ';';
    }
    return 0;
}

bool IsWireless(Model m) { return m == Model::B1 || m == Model::B2; }
bool HasHumidity(Model m) { return m == Model::A2 || m == Model::B2; }

// An index above 0x1FFFF loses its upper bits instead of spilling into the model code, and a
// variant keeps its low four bits. For A1, index 1 and variant 5 the parts are 0x50000000, 0x38 <<
// 17 = 0x00700000 and 1, which gives 0x50700001. Bits 24..27 stay zero.
uint32_t MakeSerial(Model m, uint32_t index, unsigned variant) {
    return (uint32_t{variant & 0xF} << 28) | (uint32_t{static_cast<unsigned char>(ModelCode(m))} << 17) |
           (index & 0x1FFFF);
}

// The mask drops the variant above the code: 0x50700001 >> 17 is 0x2838, and its low seven bits
// are 0x38, the '8' of A1. A serial not made by MakeSerial may yield a character that belongs to
// no model.
char ModelCodeOfSerial(uint32_t serial) { return static_cast<char>((serial >> 17) & 0x7F); }

std::string SerialHex(uint32_t serial) {
    static const char* hex = "0123456789abcdef";
    std::string s(8, '0');
    // Fills the text from its last digit backwards, four bits at a time, so small serials keep
    // their leading zeros: 0x1f becomes "0000001f".
    for (int i = 7; i >= 0; --i, serial >>= 4) s[static_cast<std::size_t>(i)] = hex[serial & 0xF];
    return s;
}

// Takes one to eight hex digits in either case, so "1f" and "0000001F" give the same value. The
// length limit also means the number cannot exceed 32 bits. A "0x" prefix is refused, because
// parsing stops at the 'x'.
std::optional<uint32_t> ParseSerialHex(std::string_view text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    // Comparing the end pointer rejects trailing characters, which from_chars would otherwise
    // leave unread without an error.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

// Built on the first call and kept until the program ends, so references and pointers into it stay
// valid. The order of the keys matters, as it is the order of the reply.
const std::vector<GroupDef>& Groups() {
    constexpr auto T = KeyType::Text;
    constexpr auto I = KeyType::Int;
    static const std::vector<GroupDef> groups = {
        {"UINF",
         {{"NAME", T, true}, {"DESC", T, true}, {"CH1", T, true}, {"CH2", T, true}, {"FWV", T, false},
          {"NETV", T, false}, {"LOG", T, false}, {"SER", T, false}}},
        {"NSRV",
         {{"FTPSV", T, true}, {"FTPID", T, true}, {"FTPPW", T, true}, {"FTPPT", I, true}, {"PASV", I, true},
          {"SMTPSV", T, true}, {"SMTPPT", I, true}, {"AUTHEN", I, true}, {"AUTHID", T, true},
          {"AUTHPW", T, true}, {"BEFORE", I, true}, {"POPSV", T, true}, {"POPID", T, true},
          {"POPPW", T, true}, {"DESCF", T, true}, {"FROM", T, true}, {"SNTP1", T, true},
          {"SOCPT", I, true}, {"HTTPPT", I, true}}},
        {"NETP",
         {{"IP", T, true}, {"MASK", T, true}, {"GW", T, true}, {"DNS1", T, true}, {"DNS2", T, true},
          {"DHCP", I, true}, {"PW", T, true}}},
        {"WLAN", {{"CH", I, true}, {"SSID", T, true}, {"SEC", I, true}, {"WEP", T, true}, {"PSK", T, true}},
         true},
        {"DTIM",
         {{"DTIME", T, true}, {"FORM", T, true}, {"DIFF", T, true}, {"DST", T, true}, {"ZONE", T, true},
          {"BIAS", T, false}, {"SYNC", I, true}}},
        {"ENCD", {{"MAIL", I, true}, {"FTP", I, true}}},
        {"CURP",
         {{"ENABLE", I, true}, {"ROUTE", I, true}, {"INT", I, true}, {"SBJ", T, true}, {"TO1", T, true},
          {"ATTACH", T, true}, {"DIR", T, true}, {"FNAME", T, true}, {"BIND", I, true}}},
        {"WARP",
         {{"ENABLE", I, true}, {"ROUTE", I, true}, {"SBJ", T, true}, {"BODY", T, true}, {"TO1", T, true},
          {"TO2", T, true}, {"TO3", T, true}, {"TO4", T, true}, {"CHEN", I, true}, {"HI1", I, true},
          {"LO1", I, true}, {"TM1", I, true}, {"HI2", I, true}, {"LO2", I, true}, {"TM2", I, true}}},
        {"SUCP",
         {{"ENABLE", I, true}, {"ROUTE", I, true}, {"EVT1", T, true}, {"EVT2", T, true}, {"EVT3", T, true},
          {"EVT4", T, true}, {"EVT5", T, true}, {"EVT6", T, true}, {"EVT7", T, true}, {"EVT8", T, true},
          {"SBJ", T, true}, {"TO1", T, true}, {"ATTACH", T, true}, {"DIR", T, true}, {"FNAME", T, true}}},
        {"GRPP", {{"NAME", T, true}, {"NUM", I, true}, {"SER", I, true}}},
        {"WEBP", {{"TITLE", T, true}, {"DESC", T, true}, {"INT", I, true}}},
        {"BLOC", {{"POW", I, true}, {"REC", I, true}, {"INT", I, true}, {"DISP", I, true}}},
        {"ADJP", {{"A1", I, true}, {"B1", I, true}, {"A2", I, true}, {"B2", I, true}}},
        {"DISP", {{"TEMP", I, true}, {"MODE", I, true}}},
    };
    return groups;
}

// The comparison is by content, since a string_view is compared with the C string. The result
// points into the static table and must not be freed; an unknown group gives nullptr.
const GroupDef* FindGroup(std::string_view group) {
    for (const auto& g : Groups())
        if (group == g.group) return &g;
    return nullptr;
}

// The default name ends in the last four hex digits of the serial: A1 with 0x50700001 is named
// "Qubo-A1_0001".
SettingsMap DefaultSettings(Model m, uint32_t serial, const std::string& lanPassword) {
    const std::string model = ModelName(m);
    const bool humid = HasHumidity(m);
    // UINF.SER, DTIM.DTIME and DTIM.BIAS are in the group table but get no entry here, so a lookup
    // of them in this map must allow for absence. If a key were listed twice, the map would keep
    // the first value and silently drop the second.
    SettingsMap s = {
        {"UINF.NAME", "Qubo-" + model + "_" + SerialHex(serial).substr(4)},
        {"UINF.DESC", ""},
        {"UINF.CH1", "Ch.1"},
        {"UINF.CH2", "Ch.2"},
        {"UINF.FWV", "1.08"},
        {"UINF.NETV", "2.03"},
        {"UINF.LOG", "1.12"},
        {"NSRV.FTPSV", ""}, {"NSRV.FTPID", ""}, {"NSRV.FTPPW", ""}, {"NSRV.FTPPT", "21"},
        {"NSRV.PASV", "1"}, {"NSRV.SMTPSV", ""}, {"NSRV.SMTPPT", "25"}, {"NSRV.AUTHEN", "0"},
        {"NSRV.AUTHID", ""}, {"NSRV.AUTHPW", ""}, {"NSRV.BEFORE", "0"}, {"NSRV.POPSV", ""},
        {"NSRV.POPID", ""}, {"NSRV.POPPW", ""}, {"NSRV.DESCF", ""}, {"NSRV.FROM", ""},
        {"NSRV.SNTP1", "ntp.example.jp"}, {"NSRV.SOCPT", "62500"}, {"NSRV.HTTPPT", "80"},
        {"NETP.IP", "192.168.1.200"}, {"NETP.MASK", "255.255.255.0"}, {"NETP.GW", "192.168.1.1"},
        {"NETP.DNS1", "192.168.1.1"}, {"NETP.DNS2", ""}, {"NETP.DHCP", "0"}, {"NETP.PW", lanPassword},
        {"DTIM.FORM", "*Y-*m-*d *H:*i:*s"}, {"DTIM.DIFF", "+0900"},
        {"DTIM.DST", "00000+0000000000+000000+00"}, {"DTIM.ZONE", "(UTC+09:00) Osaka, Sapporo, Tokyo"},
        {"DTIM.SYNC", "0"},
        {"ENCD.MAIL", "0"}, {"ENCD.FTP", "0"},
        {"CURP.ENABLE", "0"}, {"CURP.ROUTE", "0"}, {"CURP.INT", "10"}, {"CURP.SBJ", ""}, {"CURP.TO1", ""},
        {"CURP.ATTACH", "*B.xml"}, {"CURP.DIR", ""}, {"CURP.FNAME", "*B.xml"}, {"CURP.BIND", "0"},
        {"WARP.ENABLE", "0"}, {"WARP.ROUTE", "0"}, {"WARP.SBJ", ""}, {"WARP.BODY", ""}, {"WARP.TO1", ""},
        {"WARP.TO2", ""}, {"WARP.TO3", ""}, {"WARP.TO4", ""}, {"WARP.CHEN", "0"},
        // Limits are value x 10 + 1000.
        {"WARP.HI1", "1300"}, {"WARP.LO1", "1000"}, {"WARP.TM1", "60"},
        {"WARP.HI2", humid ? "1800" : "1300"}, {"WARP.LO2", humid ? "1200" : "1000"}, {"WARP.TM2", "60"},
        {"SUCP.ENABLE", "0"}, {"SUCP.ROUTE", "0"},
        {"SUCP.EVT1", "000000"}, {"SUCP.EVT2", "000000"}, {"SUCP.EVT3", "000000"}, {"SUCP.EVT4", "000000"},
        {"SUCP.EVT5", "000000"}, {"SUCP.EVT6", "000000"}, {"SUCP.EVT7", "000000"}, {"SUCP.EVT8", "000000"},
        {"SUCP.SBJ", ""}, {"SUCP.TO1", ""}, {"SUCP.ATTACH", "*B.trz"}, {"SUCP.DIR", ""},
        {"SUCP.FNAME", "*B.trz"},
        {"GRPP.NAME", ""}, {"GRPP.NUM", "0"}, {"GRPP.SER", "0"},
        {"WEBP.TITLE", "Qubo-" + model}, {"WEBP.DESC", "Qubo-" + model}, {"WEBP.INT", "60"},
        {"BLOC.POW", "0"}, {"BLOC.REC", "0"}, {"BLOC.INT", "0"}, {"BLOC.DISP", "0"},
        {"ADJP.A1", "1000"}, {"ADJP.B1", "0"}, {"ADJP.A2", "1000"}, {"ADJP.B2", "0"},
        {"DISP.TEMP", "0"}, {"DISP.MODE", "3"},
        // Recording state: interval in seconds, start method, mode, monitor,
        // whether it records, and the Ch.2 unit code of the record information.
        {"REC.INT", "600"}, {"REC.METHOD", "1"}, {"REC.MODE", "0"}, {"REC.MON", "0"}, {"REC.ON", "0"},
        {"REC.START", "0"}, {"REC.CH2UNIT", humid ? "209" : "13"},
    };
    // Matches the wirelessOnly mark of the WLAN group: on the other models these keys are absent,
    // not empty.
    if (IsWireless(m)) {
        s["WLAN.CH"] = "1";
        s["WLAN.SSID"] = "";
        s["WLAN.SEC"] = "0";
        s["WLAN.WEP"] = "";
        s["WLAN.PSK"] = "";
    }
    return s;
}

}  // namespace devsim
