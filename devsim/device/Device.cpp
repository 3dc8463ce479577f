/*
 * Answers request frames the way the device would, working on a settings map, an event log and a
 * clock kept as an offset from the host's. Handle logs and parses a frame, draws scripted faults,
 * lets Execute pick the command's handler, and turns the Reply it returns into bytes. One mutex
 * guards the changing state: public methods take it, while the private handlers and helpers expect
 * it to be held already. The password in force is held apart from the NETP.PW setting, so a
 * written password can wait for a restart.
 */
#include "devsim/device/Device.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <ctime>

namespace devsim {

namespace {

// Shared by the devices of the process; atomic, so devices built on different threads draw
// different indexes.
std::atomic<uint32_t> g_nextIndex{1};

constexpr std::size_t kZoneMax = 64;          // the device keeps the zone name cut to 64 bytes
// The 8 is the record header Elogs puts before the text, which leaves 247 bytes of text.
constexpr std::size_t kLogTextMax = 255 - 8;  // a record's length is one byte
constexpr std::size_t kLogReplyMax = 40000;   // the reader's buffer is 40960 bytes

int64_t UtcNow() { return static_cast<int64_t>(std::time(nullptr)); }

// Seconds east of UTC for the host's zone at this moment, daylight saving included; a host at
// UTC+9 gives 32400.
int64_t LocalOffsetNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

// Pads on the left and never cuts: Digits(7, 2) is "07", and a value wider than width stays whole.
std::string Digits(int v, int width) {
    std::string s = wire::IntText(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

// 14 digits YYYYMMDDhhmmss of a clock value kept as seconds since 1970 (no zone applied).
std::string FormatClock(int64_t v) {
    const std::time_t t = static_cast<std::time_t>(v);
    std::tm tm{};
    // The value is already local time, so it is split as if it were UTC; localtime_r would add the
    // host's offset a second time.
    gmtime_r(&t, &tm);
    return Digits(tm.tm_year + 1900, 4) + Digits(tm.tm_mon + 1, 2) + Digits(tm.tm_mday, 2) +
           Digits(tm.tm_hour, 2) + Digits(tm.tm_min, 2) + Digits(tm.tm_sec, 2);
}

// The reverse of FormatClock: exactly 14 digits that name a real date and time, otherwise nullopt.
std::optional<int64_t> ParseClock(std::string_view s) {
    if (s.size() != 14 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // The result of ParseInt is dereferenced without a test, which relies on the digit check
    // above.
    auto num = [&](std::size_t pos, std::size_t len) { return static_cast<int>(*wire::ParseInt(s.substr(pos, len))); };
    std::tm tm{};
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(4, 2) - 1;
    tm.tm_mday = num(6, 2);
    tm.tm_hour = num(8, 2);
    tm.tm_min = num(10, 2);
    tm.tm_sec = num(12, 2);
    // timegm rewrites tm into a normal date, so the fields asked for are kept for comparison.
    // 20230231000000 comes back as 3 March, the month differs, and the text is refused.
    const std::tm want = tm;
    const std::time_t t = timegm(&tm);
    if (tm.tm_year != want.tm_year || tm.tm_mon != want.tm_mon || tm.tm_mday != want.tm_mday ||
        tm.tm_hour != want.tm_hour || tm.tm_min != want.tm_min || tm.tm_sec != want.tm_sec)
        return std::nullopt;  // 31 February and the like
    return static_cast<int64_t>(t);
}

// Windows-style bias in minutes (UTC = local + bias) from DIFF "+hhmm".
std::string BiasFromDiff(const std::string& diff) {
    if (diff.size() != 5 || (diff[0] != '+' && diff[0] != '-')) return "0";
    const auto hh = wire::ParseInt(diff.substr(1, 2));
    const auto mm = wire::ParseInt(diff.substr(3, 2));
    // Each half is parsed by itself, so a second sign, as in "+-530", has to be refused here.
    if (!hh || !mm || *hh < 0 || *mm < 0) return "0";
    const long long minutes = *hh * 60 + *mm;
    // The sign turns round because bias is what must be added to local time: "+0900" gives "-540"
    // and "-0330" gives "210".
    return wire::IntText(diff[0] == '+' ? -minutes : minutes);
}

// Writes the lowest byte first over bytes that must already exist in out; higher bytes of v are
// dropped. 600 (0x0258) in two bytes becomes 58 02.
void PutLe(std::string& out, std::size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The command name of a frame the device could not read, for its answer.
std::string GuessCommand(const std::vector<unsigned char>& b) {
    std::string name;
    // Reads capitals from byte 4 up to a colon. The colon must come by index 19, so a name has at
    // most 15 letters; any other byte, or no colon in reach, gives "ERROR".
    for (std::size_t i = 4; i < b.size() && i < 4 + 16; ++i) {
        if (b[i] == ':') return name.empty() ? "ERROR" : name;
        if (b[i] < 'A' || b[i] > 'Z') break;
        name += static_cast<char>(b[i]);
    }
    return "ERROR";
}

}  // namespace

// A serial given by the caller leaves the running index untouched; only serial 0 draws a number
// from it.
Device::Device(Model model, uint32_t serial, std::string lanPassword)
    : model_(model),
      serial_(serial ? serial : MakeSerial(model, g_nextIndex.fetch_add(1))),
      factoryPassword_(std::move(lanPassword)) {
    // lanPassword has been moved from by now, so the code below reads factoryPassword_ instead.
    settings_ = DefaultSettings(model_, serial_, factoryPassword_);
    lanPassword_ = factoryPassword_;
    // Must be set before the first events, whose time stamps use it. The offset is taken once, so
    // a later zone change on the host does not move the device clock.
    clockDelta_ = LocalOffsetNow();
    const auto now = static_cast<uint32_t>(UtcNow() + clockDelta_);
    events_.push_back({now, 0, "Power ON"});
    events_.push_back({now, 6, "LAN link up"});
}

Device::~Device() = default;

// ---- public state -------------------------------------------------------

std::optional<std::string> Device::Get(std::string_view groupKey) const {
    std::lock_guard lock(mu_);
    // These three keys are worked out on each read; whatever the map holds under them is passed
    // over.
    if (groupKey == "UINF.SER") return SerialHex(serial_);
    if (groupKey == "DTIM.DTIME") return FormatClock(NowLocal());
    if (groupKey == "DTIM.BIAS") return BiasFromDiff(Value("DTIM.DIFF"));
    auto it = settings_.find(std::string(groupKey));
    if (it == settings_.end()) return std::nullopt;
    return it->second;
}

// Stores the text without checking its type, and neither marks settings as pending nor calls the
// callbacks. A NETP.PW set here does not change the password in force until a restart command.
bool Device::Set(std::string_view groupKey, std::string value) {
    std::lock_guard lock(mu_);
    if (groupKey == "DTIM.DTIME") {
        auto v = ParseClock(value);
        if (!v) return false;
        // Only the distance to the host's UTC clock is kept, so the device clock goes on running
        // from the value just set.
        clockDelta_ = *v - UtcNow();
        return true;
    }
    auto it = settings_.find(std::string(groupKey));
    if (it == settings_.end()) return false;
    it->second = std::move(value);
    return true;
}

SettingsMap Device::Settings() const {
    std::lock_guard lock(mu_);
    return settings_;
}

bool Device::LoadSettings(const SettingsMap& values, std::string* err) {
    std::lock_guard lock(mu_);
    // Every key is checked before the first write; with a single loop, an unknown key could leave
    // the settings half loaded.
    for (const auto& [key, value] : values) {
        if (!settings_.count(key)) {
            if (err) *err = "unknown setting " + key;
            return false;
        }
    }
    // Keys that values does not name keep their present value.
    for (const auto& [key, value] : values) settings_[key] = value;
    lanPassword_ = Value("NETP.PW");
    return true;
}

void Device::RestoreDefaults() {
    std::lock_guard lock(mu_);
    // Read first, because the next assignment replaces the whole map.
    const std::string port = Value("NSRV.SOCPT");
    settings_ = DefaultSettings(model_, serial_, factoryPassword_);
    // The simulator keeps serving on the port it was started with.
    settings_["NSRV.SOCPT"] = port;
    pending_ = false;
    swout_ = 0;
}

std::string Device::LanPassword() const {
    std::lock_guard lock(mu_);
    return lanPassword_;
}

void Device::AddFault(Fault f) {
    std::lock_guard lock(mu_);
    // A count of 0 must stay out of the list: TakeFault removes a fault only when a positive count
    // falls to 0, so a 0 would act for ever, as -1 does.
    if (f.count != 0) faults_.push_back(std::move(f));
}

void Device::ClearFaults() {
    std::lock_guard lock(mu_);
    faults_.clear();
}

std::vector<Fault> Device::Faults() const {
    std::lock_guard lock(mu_);
    return faults_;
}

void Device::SetStatusOverride(const std::string& key, std::vector<std::string> values) {
    std::lock_guard lock(mu_);
    // Erasing on an empty list keeps every stored queue non-empty, which Ebsts relies on when it
    // calls front().
    if (values.empty())
        statusOverrides_.erase(key);
    else
        statusOverrides_[key] = std::deque<std::string>(values.begin(), values.end());
}

void Device::ClearStatusOverrides() {
    std::lock_guard lock(mu_);
    statusOverrides_.clear();
}

void Device::SetSendTestScript(std::vector<std::string> statuses) {
    std::lock_guard lock(mu_);
    sendTestScript_ = std::move(statuses);
    sendTestPos_ = 0;
}

void Device::AddEvent(int kind, std::string text, uint32_t time) {
    std::lock_guard lock(mu_);
    AddEventLocked(kind, std::move(text), time);
}

std::vector<LogEvent> Device::Events() const {
    std::lock_guard lock(mu_);
    return events_;
}

void Device::ClearEvents() {
    std::lock_guard lock(mu_);
    events_.clear();
    // The cursor must go back with the list, or later reads would skip new events until the log
    // had grown past the old position.
    logCursor_ = 0;
}

void Device::SetLogRecordsPerReply(int n) {
    std::lock_guard lock(mu_);
    // At least one record per reply; with 0 a reader could never get past the first event.
    logPerReply_ = std::max(1, n);
}

void Device::SetRestartMs(int ms) {
    std::lock_guard lock(mu_);
    restartMs_ = std::max(0, ms);
}

int Device::RestartMs() const {
    std::lock_guard lock(mu_);
    return restartMs_;
}

std::string Device::ClockText() const {
    std::lock_guard lock(mu_);
    return FormatClock(NowLocal());
}

// Takes no lock itself, because Set does and a std::mutex must not be locked twice by one thread.
bool Device::SetClockText(std::string_view dtime) { return Set("DTIM.DTIME", std::string(dtime)); }

bool Device::Recording() const {
    std::lock_guard lock(mu_);
    return IntValue("REC.ON") != 0;
}

int Device::SwitchOutput() const {
    std::lock_guard lock(mu_);
    return swout_;
}

std::vector<std::string> Device::Requests() const {
    std::lock_guard lock(mu_);
    return requests_;
}

void Device::ClearRequests() {
    std::lock_guard lock(mu_);
    requests_.clear();
}

void Device::SetRequestLog(std::shared_ptr<RequestLog> log) {
    std::lock_guard lock(mu_);
    sink_ = std::move(log);
}

void Device::OnPasswordApplied(std::function<void(const std::string&)> f) {
    std::lock_guard lock(mu_);
    onPassword_ = std::move(f);
}

void Device::OnSettingsChanged(std::function<void()> f) {
    std::lock_guard lock(mu_);
    onSettings_ = std::move(f);
}

// Scripted overrides are laid on only in Ebsts, so a call here uses up none of their values.
std::vector<wire::Item> Device::StatusItems(Transport via) {
    std::lock_guard lock(mu_);
    return StatusItemsLocked(via);
}

std::vector<wire::Item> Device::StatusItemsLocked(Transport via) const {
    std::vector<wire::Item> items;
    // The last three MAC bytes are the low 24 bits of the serial: 0x12345678 gives
    // 00:1D:A8:34:56:78.
    const uint32_t low = serial_ & 0xFFFFFF;
    static const char* hex = "0123456789ABCDEF";
    std::string mac = "00:1D:A8";
    for (int shift = 16; shift >= 0; shift -= 8) {
        const unsigned b = (low >> shift) & 0xFF;
        mac += ':';
        mac += hex[b >> 4];
        mac += hex[b & 0xF];
    }
    long long records = 0;
    long long start = 0;
    if (IntValue("REC.ON") != 0) {
        start = IntValue("REC.START");
        // Keeps a stored interval of 0 or less from reaching the division below.
        const long long interval = std::max(1LL, IntValue("REC.INT", 600));
        const long long elapsed = UtcNow() - start;
        // The first record falls on the start itself, hence the + 1: 1500 seconds at an interval
        // of 600 make 3 records (at 0, 600 and 1200). A start still ahead, from a WAIT, counts 0.
        records = elapsed >= 0 ? elapsed / interval + 1 : 0;
    }
    // STATE: bit 0 the LAN is up, bit 1 settings were written since the last start.
    const int state = 1 | (pending_ ? 2 : 0);
    items = {{"IP", Value("NETP.IP")},
             {"MASK", Value("NETP.MASK")},
             {"GW", Value("NETP.GW")},
             {"DNS1", Value("NETP.DNS1")},
             {"DNS2", Value("NETP.DNS2")},
             {"MAC", mac},
             {"DHCP", Value("NETP.DHCP")},
             {"PHY", "1"},
             {"STATE", wire::IntText(state)},
             {"USB", via == Transport::Usb ? "1" : "0"},
             {"RCNT", wire::IntText(records)},
             {"RUTC", wire::IntText(start)},
             {"AC", "1"},
             {"SWOUT", wire::IntText(swout_)}};
    return items;
}

// ---- the exchange -------------------------------------------------------

Response Device::Handle(const std::vector<unsigned char>& request, Transport via) {
    Response resp;
    Reply r;
    // Callbacks are copied under the lock and called after it is released, since one that calls
    // back into this device would otherwise deadlock.
    std::function<void(const std::string&)> onPassword;
    std::function<void()> onSettings;
    std::string password;
    {
        std::lock_guard lock(mu_);
        // Logged before parsing and before any fault, so unreadable and unanswered requests are
        // recorded too.
        LogRequest(FormatRequestLine(serial_, via, request));

        const auto parsed = wire::Parse(request);
        const bool ok = parsed.error == wire::ParseError::None;
        const std::string command = ok ? parsed.frame.command : GuessCommand(request);

        // A delay is drawn apart from the other kinds, so one request can use up one of each, for
        // example a late answer that also carries an error status.
        const auto delay = TakeFault(command, true);
        const auto fault = TakeFault(command, false);
        if (delay) resp.delayMs = delay->ms;
        if (fault && fault->kind == FaultKind::Silent) {
            resp.silent = true;
            return resp;
        }
        // A scripted status wins over a parse error, and Execute is not reached, so the device
        // state stays as it was.
        if (fault && fault->kind == FaultKind::Status) {
            r.status = fault->status;
        } else if (!ok) {
            r.status = parsed.error == wire::ParseError::BadChecksum ? "2-2" : "2-1";
        } else {
            r = Execute(parsed.frame, via);
        }

        std::vector<wire::Item> items = std::move(r.items);
        // STATUS goes last, after the items of the handler.
        items.push_back({"STATUS", r.status});
        resp.bytes = wire::Build(command, items);
        resp.goAwayMs = r.goAwayMs;

        // The length field cannot describe a body beyond 65535 bytes.
        const std::size_t padTo = fault ? std::min<std::size_t>(fault->size, 0xFFFF + 6) : 0;
        // A reply that already has the wanted size is sent unchanged.
        if (fault && fault->kind == FaultKind::Oversize && resp.bytes.size() < padTo) {
            // The pad item costs its key, '=' and two length bytes besides its value.
            const std::size_t overhead = 3 + 3;
            // For padTo 60000 and a reply of 1000 bytes the gap is 59000, less 6 for the item
            // itself, so 58994 zeros fill the frame exactly. A gap below 6 still adds an empty PAD
            // and ends a few bytes over.
            std::size_t want = padTo - resp.bytes.size();
            want = want > overhead ? want - overhead : 0;
            // Inserted before the last item so that STATUS stays at the end.
            items.insert(items.end() - 1, {"PAD", std::string(std::min<std::size_t>(want, 0xFFFF), '0')});
            resp.bytes = wire::Build(command, items);
        } else if (fault && fault->kind == FaultKind::Truncate) {
            // The command has been carried out by now; only its answer is cut.
            resp.bytes.resize(resp.bytes.size() / 2);
        } else if (fault && fault->kind == FaultKind::BadChecksum) {
            // XOR with a non-zero value always changes a byte, so the checksum is wrong whatever
            // it was before.
            resp.bytes[resp.bytes.size() - 2] ^= 0x5A;
            resp.bytes[resp.bytes.size() - 1] ^= 0xA5;
        }

        if (r.passwordApplied) {
            onPassword = onPassword_;
            password = lanPassword_;
        }
        if (r.settingsChanged) onSettings = onSettings_;
    }
    if (onPassword) onPassword(password);
    if (onSettings) onSettings();
    return resp;
}

Device::Reply Device::Execute(const wire::Frame& f, Transport via) {
    const std::string& c = f.command;
    // Group commands are a letter R or W and a four-letter group, so "WDTIM" writes DTIM. A group
    // that is not found, or that this model lacks, falls through to the named commands and ends as
    // "2-7".
    if (c.size() == 5 && (c[0] == 'R' || c[0] == 'W')) {
        const GroupDef* g = FindGroup(std::string_view(c).substr(1));
        if (g && !(g->wirelessOnly && !IsWireless(model_))) return c[0] == 'R' ? ReadGroup(*g) : WriteGroup(*g, f);
    }
    if (c == "EBSTS") return Ebsts(f, via);
    if (c == "EINIT") return Einit(f);
    if (c == "EISUC") return Eisuc(f);
    if (c == "ELOGS") return Elogs(f);
    if (c == "EISET") return Eiset(f);
    if (c == "EIRSP") return Eirsp(f);
    if (c == "ETLAN") return Etlan(f);
    Reply r;
    r.status = "2-7";
    return r;
}

// Answers the group's keys in table order; a key without a stored value is sent empty.
Device::Reply Device::ReadGroup(const GroupDef& g) {
    Reply r;
    const std::string prefix = std::string(g.group) + ".";
    for (const auto& k : g.keys) {
        const std::string name = prefix + k.key;
        std::string v;
        if (name == "UINF.SER") {
            v = SerialHex(serial_);
            std::transform(v.begin(), v.end(), v.begin(), [](char ch) { return static_cast<char>(std::toupper(ch)); });
        } else if (name == "DTIM.DTIME") {
            v = FormatClock(NowLocal());
        } else if (name == "DTIM.BIAS") {
            v = BiasFromDiff(Value("DTIM.DIFF"));
        } else {
            v = Value(name);
        }
        r.items.push_back({k.key, std::move(v)});
    }
    return r;
}

Device::Reply Device::WriteGroup(const GroupDef& g, const wire::Frame& f) {
    Reply r;
    const std::string prefix = std::string(g.group) + ".";
    // Checked items are gathered here and applied after the loop, so one bad item refuses the
    // whole frame and changes nothing.
    std::vector<std::pair<std::string, std::string>> accepted;
    std::optional<int64_t> clock;
    for (const auto& it : f.items) {
        const auto def = std::find_if(g.keys.begin(), g.keys.end(), [&](const KeyDef& k) { return it.key == k.key; });
        if (def == g.keys.end() || !def->writable) {
            r.status = "2-1";
            return r;
        }
        std::string value = it.value;
        if (def->type == KeyType::Int) {
            const auto n = wire::ParseInt(value);
            if (!n) {
                r.status = "2-1";
                return r;
            }
            // Stores the number as IntText writes it, whatever spelling the request used.
            value = wire::IntText(*n);
        }
        const std::string name = prefix + it.key;
        if (name == "DTIM.DTIME") {
            clock = ParseClock(value);
            if (!clock) {
                r.status = "2-1";
                return r;
            }
            // The clock is not stored in the map, so a frame that sets only the clock neither
            // becomes pending nor reports changed settings.
            continue;
        }
        if (name == "DTIM.ZONE" && value.size() > kZoneMax) value.resize(kZoneMax);
        accepted.emplace_back(name, std::move(value));
    }
    // Moves the clock before the events below are added, so they carry the new time.
    if (clock) clockDelta_ = *clock - UtcNow();
    for (auto& [name, value] : accepted) settings_[name] = std::move(value);
    // Settings take effect at the next start; the clock and the adjustment at once.
    if (!accepted.empty() && std::string_view(g.group) != "ADJP") pending_ = true;
    if (!accepted.empty()) {
        AddEventLocked(1, "W" + std::string(g.group), 0);
        r.settingsChanged = true;
    }
    if (clock) AddEventLocked(1, "Clock set", 0);
    return r;
}

Device::Reply Device::Ebsts(const wire::Frame& f, Transport via) {
    Reply r;
    for (const auto& it : f.items) {
        const auto v = wire::ParseInt(it.value);
        if (it.key != "SWOUT" || !v || (*v != 0 && *v != 1)) {
            r.status = "2-1";
            return r;
        }
        swout_ = static_cast<int>(*v);
        AddEventLocked(1, swout_ ? "Contact output ON" : "Contact output OFF", 0);
    }
    // Collected after the switch has been set, so the answer shows the new SWOUT.
    r.items = StatusItemsLocked(via);
    for (auto& [key, values] : statusOverrides_) {
        const std::string v = values.front();
        // The last value is never removed: a script of "1", "0" answers 1, 0, 0 and so on.
        if (values.size() > 1) values.pop_front();
        auto at = std::find_if(r.items.begin(), r.items.end(), [&](const wire::Item& i) { return i.key == key; });
        if (at != r.items.end())
            at->value = v;
        else
            r.items.push_back({key, v});
    }
    return r;
}

// RESTART keeps the settings and sends the device away for restartMs_. FACTORY replaces the
// settings but leaves goAwayMs at 0; neither touches the clock or earlier events.
Device::Reply Device::Einit(const wire::Frame& f) {
    Reply r;
    const auto* mode = f.Find("MODE");
    if (mode && mode->value == "RESTART") {
        pending_ = false;
        swout_ = 0;
        // A password written by command waits in the settings until this copy puts it in force.
        lanPassword_ = Value("NETP.PW");
        AddEventLocked(0, "Restart", 0);
        r.goAwayMs = restartMs_;
        r.passwordApplied = true;
    } else if (mode && mode->value == "FACTORY") {
        const std::string port = Value("NSRV.SOCPT");
        settings_ = DefaultSettings(model_, serial_, factoryPassword_);
        settings_["NSRV.SOCPT"] = port;
        pending_ = false;
        swout_ = 0;
        lanPassword_ = factoryPassword_;
        AddEventLocked(0, "Factory reset", 0);
        r.passwordApplied = true;
        r.settingsChanged = true;
    } else {
        r.status = "2-1";
    }
    return r;
}

Device::Reply Device::Eisuc(const wire::Frame& f) {
    Reply r;
    const auto* mode = f.Find("MODE");
    // ParseInt gives an optional, and an empty one is also unequal to 0, so an unreadable MODE is
    // refused as well.
    if (!mode || wire::ParseInt(mode->value) != 0) {
        r.status = "2-1";
        return r;
    }
    // Record information: 0..3 records, 4..7 start (UTC), 8 recording,
    // 20..21 interval in seconds, 32 the Ch.2 unit code.
    std::string data(64, '\0');
    const bool on = IntValue("REC.ON") != 0;
    long long records = 0;
    if (on) {
        const long long interval = std::max(1LL, IntValue("REC.INT", 600));
        const long long elapsed = UtcNow() - IntValue("REC.START");
        records = elapsed >= 0 ? elapsed / interval + 1 : 0;
    }
    PutLe(data, 0, static_cast<uint64_t>(records), 4);
    // REC.START keeps its old value after a stop, so 0 is sent explicitly while nothing is
    // recorded.
    PutLe(data, 4, static_cast<uint64_t>(on ? IntValue("REC.START") : 0), 4);
    data[8] = on ? 1 : 0;
    // Sent whether or not a recording runs; Eiset accepts at most 0xFFFF, which just fits the two
    // bytes.
    PutLe(data, 20, static_cast<uint64_t>(IntValue("REC.INT", 600)), 2);
    data[32] = static_cast<char>(IntValue("REC.CH2UNIT") & 0xFF);
    r.items.push_back({"DATA", std::move(data)});
    return r;
}

Device::Reply Device::Elogs(const wire::Frame& f) {
    Reply r;
    const auto* mode = f.Find("MODE");
    const auto m = wire::ParseInt(mode ? std::string_view(mode->value) : std::string_view());
    if (m == 1) {
        events_.clear();
        logCursor_ = 0;
        return r;
    }
    if (m != 0) {
        r.status = "2-1";
        return r;
    }
    const auto* act = f.Find("ACT");
    // A missing or zero ACT starts again at the oldest event; other values go on where the last
    // reply ended. With 120 short events and 50 per reply, the calls give 50, 50, 20 and then
    // empty DATA.
    if (!act || wire::ParseInt(act->value) == 0) logCursor_ = 0;
    std::string data;
    int taken = 0;
    while (logCursor_ < events_.size() && taken < logPerReply_) {
        const auto& e = events_[logCursor_];
        const std::string text = e.text.substr(0, kLogTextMax);
        // A record that no longer fits waits for the next call and is never split. One record has
        // at most 255 bytes, so an empty reply always has room for it.
        if (data.size() + 8 + text.size() > kLogReplyMax) break;
        std::string rec(8, '\0');
        // The length counts the header too: "Restart" has 7 letters and gives 15.
        rec[0] = static_cast<char>(8 + text.size());
        rec[1] = static_cast<char>(e.kind);
        PutLe(rec, 4, e.time, 4);
        data += rec + text;
        ++logCursor_;
        ++taken;
    }
    r.items.push_back({"DATA", std::move(data)});
    return r;
}

Device::Reply Device::Eiset(const wire::Frame& f) {
    Reply r;
    // These four may be left out and count as 0; ACT, INT and METHOD have no default and are
    // required below.
    std::map<std::string, long long> v = {{"WAIT", 0}, {"MODE", 0}, {"DISP", 0}, {"MON", 0}};
    for (const auto& it : f.items) {
        const auto n = wire::ParseInt(it.value);
        if (!n) {
            r.status = "2-1";
            return r;
        }
        v[it.key] = *n;
    }
    // The count tests must come first, because v["ACT"] would insert a missing key as 0 and a
    // request without ACT would then pass.
    if (!v.count("ACT") || !v.count("INT") || !v.count("METHOD") || v["ACT"] != 0 || v["INT"] <= 0 ||
        v["INT"] > 0xFFFF || (v["METHOD"] != 1 && v["METHOD"] != 2) || v["WAIT"] < 0 ||
        (v["DISP"] != 0 && v["DISP"] != 1)) {
        r.status = "2-1";
        return r;
    }
    settings_["REC.INT"] = wire::IntText(v["INT"]);
    settings_["REC.METHOD"] = wire::IntText(v["METHOD"]);
    settings_["REC.MODE"] = wire::IntText(v["MODE"]);
    settings_["REC.MON"] = wire::IntText(v["MON"]);
    settings_["REC.ON"] = "1";
    // Kept in UTC, so setting the device clock does not disturb the record count. WAIT=120 puts
    // the start two minutes ahead; a new start during a recording begins the count again.
    settings_["REC.START"] = wire::IntText(UtcNow() + v["WAIT"]);
    settings_["DISP.TEMP"] = wire::IntText(v["DISP"]);
    AddEventLocked(1, "Recording start", 0);
    r.settingsChanged = true;
    return r;
}

Device::Reply Device::Eirsp(const wire::Frame& f) {
    Reply r;
    const auto* mode = f.Find("MODE");
    if (!mode || wire::ParseInt(mode->value) != 1) {
        r.status = "2-1";
        return r;
    }
    // Only the flag is cleared, so interval, method and start stay readable. Stopping while
    // nothing is recorded succeeds as well.
    settings_["REC.ON"] = "0";
    AddEventLocked(1, "Recording stop", 0);
    r.settingsChanged = true;
    return r;
}

Device::Reply Device::Etlan(const wire::Frame& f) {
    Reply r;
    const auto* mode = f.Find("MODE");
    const auto* act = f.Find("ACT");
    const auto m = wire::ParseInt(mode ? std::string_view(mode->value) : std::string_view());
    const auto a = wire::ParseInt(act ? std::string_view(act->value) : std::string_view());
    // MODE is checked for polls too, and its range 0 to 2 is what keeps the index into names
    // valid.
    if (!m || *m < 0 || *m > 2 || !a || (*a != 0 && *a != 1)) {
        r.status = "2-1";
        return r;
    }
    if (*a == 0) {
        // Each start rewinds the script, so every test sees the same sequence of answers.
        sendTestPos_ = 0;
        static const char* names[] = {"Send test: current values", "Send test: alarm", "Send test: recorded data"};
        AddEventLocked(1, names[*m], 0);
        return r;
    }
    if (sendTestPos_ < sendTestScript_.size()) r.status = sendTestScript_[sendTestPos_++];
    return r;
}

// ---- helpers ------------------------------------------------------------

std::optional<Fault> Device::TakeFault(std::string_view command, bool delay) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if ((it->kind == FaultKind::Delay) != delay) continue;
        if (it->command != "*" && it->command != command) continue;
        // Copied first, because erase makes the iterator invalid; the return right after it keeps
        // the loop from going on with it.
        Fault f = *it;
        if (it->count > 0 && --it->count == 0) faults_.erase(it);
        return f;
    }
    return std::nullopt;
}

// An unknown key and an empty value look the same to the caller.
std::string Device::Value(const std::string& groupKey) const {
    auto it = settings_.find(groupKey);
    return it == settings_.end() ? std::string() : it->second;
}

long long Device::IntValue(const std::string& groupKey, long long fallback) const {
    return wire::ParseInt(Value(groupKey)).value_or(fallback);
}

int64_t Device::NowLocal() const { return UtcNow() + clockDelta_; }

void Device::AddEventLocked(int kind, std::string text, uint32_t time) {
    // A time of 0 stands for now, so no event can be stamped 0 on purpose.
    events_.push_back({time ? time : static_cast<uint32_t>(NowLocal()), kind, std::move(text)});
}

// Runs with the device's lock held, so its lines reach the shared sink in the order the requests
// were handled.
void Device::LogRequest(const std::string& line) {
    requests_.push_back(line);
    if (sink_) sink_->Write(line);
}

}  // namespace devsim
