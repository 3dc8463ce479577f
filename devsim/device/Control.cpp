/*
 * Turns one line of text into a call on a simulated device or on a transport hook, and the outcome
 * into an answer. Execute strips the line end, splits the words, answers the commands that need no
 * device, checks the name against a table, finds the device by serial and then enters the
 * command's branch. Add has to register a device before a command can reach it, and only its
 * pointer is kept, so the device must outlive its use here. Free text is cut from the raw line,
 * because the split words have lost their spacing.
 */
#include "devsim/device/Control.h"

#include "devsim/device/Escape.h"

#include <algorithm>
#include <iterator>


namespace devsim {

namespace {

// A run of blanks and tabs separates like a single one, so no word is empty; a blank line gives no
// words at all.
std::vector<std::string> Split(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The rest of the line after n words, as typed.
std::string_view Rest(std::string_view line, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t w = 0; w < n; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    // Further blanks belong to the text: with n = 3, "set 1 A.B  x" (two blanks before x) gives "
    // x". With nothing after the words the result is empty.
    if (i < line.size()) ++i;  // one separator
    return line.substr(std::min(i, line.size()));
}

std::vector<std::string> SplitComma(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto comma = s.find(',', start);
        // For the last part comma is npos, and the huge count that results makes substr run to the
        // end. Empty parts are kept: "1,,2" gives three, and an empty string gives one.
        out.push_back(s.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::optional<int> NonNegative(const std::string& s) {
    const auto v = wire::ParseInt(s);
    // The upper bound is the largest 32-bit int, so the cast below keeps the value: 2147483647
    // passes, 2147483648 does not.
    if (!v || *v < 0 || *v > 0x7FFFFFFF) return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<bool> OnOff(const std::string& s) {
    if (s == "on" || s == "1") return true;
    if (s == "off" || s == "0") return false;
    return std::nullopt;
}

}  // namespace

const char* Control::Usage() {
    return "fault SERIAL CMD|* status X-Y|delay MS|silent|truncate|badsum|oversize BYTES [COUNT]\n"
           "clear-faults SERIAL\n"
           "state SERIAL N[,N...]|auto\n"
           "status SERIAL KEY V[,V...]|auto\n"
           "etlan SERIAL [X-Y ...]\n"
           "set SERIAL GROUP.KEY VALUE\n"
           "get SERIAL GROUP.KEY\n"
           "event SERIAL KIND TEXT\n"
           "clear-log SERIAL\n"
           "log-chunk SERIAL N\n"
           "restart-ms SERIAL N\n"
           "clock SERIAL YYYYMMDDhhmmss\n"
           "detach SERIAL | attach SERIAL\n"
           "refuse SERIAL on|off | reject-login SERIAL on|off\n"
           "list | help | quit\n";
}

// Only the hooks set in the new call replace stored ones, so one call can bring detach and attach
// and a later one refuse and rejectLogin without losing the first pair.
void Control::Add(Device* device, const ControlHooks& hooks) {
    for (auto& e : entries_) {
        if (e.device != device) continue;
        if (hooks.detach) e.hooks.detach = hooks.detach;
        if (hooks.attach) e.hooks.attach = hooks.attach;
        if (hooks.refuse) e.hooks.refuse = hooks.refuse;
        if (hooks.rejectLogin) e.hooks.rejectLogin = hooks.rejectLogin;
        return;
    }
    entries_.push_back({device, hooks});
}

// Null when the text is no serial or no device has it. The result points into entries_, so it must
// not be kept across an Add, which may move the entries.
Control::Entry* Control::Find(std::string_view serial) {
    const auto s = ParseSerialHex(serial);
    if (!s) return nullptr;
    for (auto& e : entries_)
        if (e.device->Serial() == *s) return &e;
    return nullptr;
}

std::string Control::Execute(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    const auto w = Split(line);
    if (w.empty()) return "error empty command";
    const std::string& cmd = w[0];

    if (cmd == "quit") {
        // Only sets the flag; the caller has to look at QuitRequested after the answer.
        quit_ = true;
        return "ok";
    }
    if (cmd == "help") return "ok see --help";
    if (cmd == "list") {
        std::string out = "ok";
        for (const auto& e : entries_) out += " " + e.device->SerialText() + ":" + ModelName(e.device->GetModel());
        return out;
    }
    static const char* const kPerDevice[] = {"fault", "clear-faults", "state", "status", "etlan", "set", "get",
                                             "event", "clear-log", "log-chunk", "restart-ms", "clock", "detach",
                                             "attach", "refuse", "reject-login"};
    // Checked before the serial, so a mistyped command is reported as such and not as a missing
    // serial. A new device command needs its name in this table as well as a branch below.
    if (std::find(std::begin(kPerDevice), std::end(kPerDevice), cmd) == std::end(kPerDevice))
        return "error unknown command " + cmd;
    if (w.size() < 2) return "error missing serial";
    Entry* e = Find(w[1]);
    if (!e) return "error no device " + w[1];
    Device& d = *e->device;

    if (cmd == "fault") {
        if (w.size() < 4) return "error usage: fault SERIAL CMD|* KIND [ARG] [COUNT]";
        Fault f;
        f.command = w[2];
        // Index of the optional count; kinds that take an argument move it to 5. In "fault 1 *
        // delay 200 3" the count is w[5], in "fault 1 * silent 3" it is w[4].
        std::size_t next = 4;
        const std::string& kind = w[3];
        if (kind == "status") {
            if (w.size() < 5 || !wire::IsStatusText(w[4])) return "error status needs X-Y";
            f.kind = FaultKind::Status;
            f.status = w[4];
            next = 5;
        } else if (kind == "delay") {
            // The size is tested first, so w[4] is not touched when the argument is absent.
            const auto ms = w.size() >= 5 ? NonNegative(w[4]) : std::nullopt;
            if (!ms) return "error delay needs milliseconds";
            f.kind = FaultKind::Delay;
            f.ms = *ms;
            next = 5;
        } else if (kind == "oversize") {
            const auto size = w.size() >= 5 ? NonNegative(w[4]) : std::nullopt;
            if (!size) return "error oversize needs a byte count";
            f.kind = FaultKind::Oversize;
            f.size = static_cast<std::size_t>(*size);
            next = 5;
        } else if (kind == "silent") {
            f.kind = FaultKind::Silent;
        } else if (kind == "truncate") {
            f.kind = FaultKind::Truncate;
        } else if (kind == "badsum") {
            f.kind = FaultKind::BadChecksum;
        } else {
            return "error unknown fault " + kind;
        }
        if (w.size() > next + 1) return "error too many arguments";
        if (w.size() == next + 1) {
            const auto count = NonNegative(w[next]);
            // A count of 0 is refused; with no count given, f keeps the default of Fault.
            if (!count || *count == 0) return "error bad count " + w[next];
            f.count = *count;
        }
        // Reached only when the whole line has passed, so a bad one leaves the device's faults as
        // they were.
        d.AddFault(f);
        return "ok";
    }
    if (cmd == "clear-faults") {
        d.ClearFaults();
        return "ok";
    }
    if (cmd == "state" || cmd == "status") {
        const bool isState = cmd == "state";
        // state is status with the key fixed, so its values stand one word earlier: "state 1 3,4"
        // makes the same call as "status 1 STATE 3,4".
        const std::size_t at = isState ? 2 : 3;
        if (w.size() != at + 1) return isState ? "error usage: state SERIAL N[,N...]|auto" : "error usage: status SERIAL KEY V[,V...]|auto";
        const std::string key = isState ? "STATE" : w[2];
        // auto passes an empty list, which no typed value can produce, as SplitComma returns at
        // least one part.
        if (w[at] == "auto")
            d.SetStatusOverride(key, {});
        else
            d.SetStatusOverride(key, SplitComma(w[at]));
        return "ok";
    }
    if (cmd == "etlan") {
        // The words after the serial form the script; with none it is empty. They are all checked
        // before the device gets them, so one bad word changes nothing.
        std::vector<std::string> script(w.begin() + 2, w.end());
        for (const auto& s : script)
            if (!wire::IsStatusText(s)) return "error not a status: " + s;
        d.SetSendTestScript(std::move(script));
        return "ok";
    }
    if (cmd == "set") {
        // Three words are enough: without a value, Rest yields an empty text.
        if (w.size() < 3) return "error usage: set SERIAL GROUP.KEY VALUE";
        const auto value = UnescapeBytes(Rest(line, 3));
        if (!value) return "error bad escape in value";
        if (!d.Set(w[2], *value)) return "error cannot set " + w[2];
        return "ok";
    }
    if (cmd == "get") {
        if (w.size() != 3) return "error usage: get SERIAL GROUP.KEY";
        const auto v = d.Get(w[2]);
        if (!v) return "error no setting " + w[2];
        return "ok " + EscapeBytes(*v);
    }
    if (cmd == "event") {
        const auto kind = w.size() >= 3 ? NonNegative(w[2]) : std::nullopt;
        // The kind must lie within 0..255; the text may be absent and is then empty.
        if (!kind || *kind > 255) return "error usage: event SERIAL KIND TEXT";
        const auto text = UnescapeBytes(Rest(line, 3));
        if (!text) return "error bad escape in text";
        d.AddEvent(*kind, *text);
        return "ok";
    }
    if (cmd == "clear-log") {
        d.ClearEvents();
        return "ok";
    }
    if (cmd == "log-chunk" || cmd == "restart-ms") {
        const auto n = w.size() == 3 ? NonNegative(w[2]) : std::nullopt;
        if (!n) return "error usage: " + cmd + " SERIAL N";
        if (cmd == "log-chunk") {
            // Only log-chunk refuses 0; restart-ms accepts it.
            if (*n == 0) return "error log-chunk needs at least 1";
            d.SetLogRecordsPerReply(*n);
        } else {
            d.SetRestartMs(*n);
        }
        return "ok";
    }
    if (cmd == "clock") {
        // The word count is tested first, so SetClockText sees just a single argument; its refusal
        // gives the same usage answer.
        if (w.size() != 3 || !d.SetClockText(w[2])) return "error usage: clock SERIAL YYYYMMDDhhmmss";
        return "ok";
    }
    if (cmd == "detach" || cmd == "attach") {
        const auto& hook = cmd == "detach" ? e->hooks.detach : e->hooks.attach;
        // Calling an empty std::function would throw, so a device registered without this hook
        // gets an error answer instead.
        if (!hook) return "error no usb transport for " + w[1];
        std::string err;
        if (!hook(&err)) return "error " + err;
        return "ok";
    }
    if (cmd == "refuse" || cmd == "reject-login") {
        const auto on = w.size() == 3 ? OnOff(w[2]) : std::nullopt;
        // Tests whether a value was parsed, not which: "off" holds false and still passes.
        if (!on) return "error usage: " + cmd + " SERIAL on|off";
        const auto& hook = cmd == "refuse" ? e->hooks.refuse : e->hooks.rejectLogin;
        if (!hook) return "error no lan transport for " + w[1];
        hook(*on);
        return "ok";
    }
    return "error unknown command " + cmd;  // listed above but not handled
}

}  // namespace devsim
