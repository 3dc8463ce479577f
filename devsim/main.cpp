// qubo-devsim: simulated devices of the family for tests and the demo run.
// Usage: see devsim/README.md or --help.

#include "devsim/device/Control.h"
#include "devsim/device/Device.h"
#include "devsim/device/RequestLog.h"
#include "devsim/device/SettingsFile.h"
#include "devsim/transport/TcpTransport.h"
#include "devsim/transport/UsbTransport.h"
#include "devsim/udp/UdpResponder.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace devsim;

// The last line is a heading: --help prints Control::Usage() directly after this text.
const char* kUsage =
    "usage: qubo-devsim [options]\n"
    "  --usb MODEL[:SERIAL]                 a device on a pseudo-terminal (MODEL: A1 B1 A2 B2)\n"
    "  --lan MODEL[:SERIAL]@PORT[:PASSWORD] a device on loopback TCP (PORT 0: any free port)\n"
    "  --ports-dir DIR    folder of the USB entries (default: $QUBO_USB_PORTS_DIR)\n"
    "  --vid HEX --pid HEX  USB ids of the entries (default 1209 and 0001)\n"
    "  --bind ADDR        TCP listen address (default 127.0.0.1)\n"
    "  --log FILE         append the request log to FILE\n"
    "  --settings FILE    load settings from FILE\n"
    "  --save             write the settings back to the --settings FILE when they change\n"
    "  --restart-ms N     how long a device is away after EINIT MODE=RESTART (default 3000)\n"
    "  --udp ADDR         answer LAN searches on UDP 62501 as ADDR (private network namespaces only)\n"
    "  --no-control       ignore stdin and run until SIGINT or SIGTERM (default: end of stdin ends the run)\n"
    "The same SERIAL in --usb and --lan is one device on both transports.\n"
    "Control commands on stdin, one a line; each is answered \"ok ...\" or \"error ...\":\n";

// One --usb or --lan option as parsed. Serial 0 stands for "not given", which is why
// ParseDeviceArg refuses an explicit 0.
struct DeviceArg {
    bool lan = false;
    Model model = Model::A1;
    uint32_t serial = 0;
    uint16_t port = 0;
    std::string password;
};

// The limit lets main narrow the result to uint16_t without loss. The input is hex without a
// prefix, so "1209" means 0x1209.
std::optional<uint32_t> ParseHex16(const std::string& s) {
    auto v = ParseSerialHex(s);
    if (!v || *v > 0xFFFF) return std::nullopt;
    return v;
}

// MODEL[:SERIAL] for USB; MODEL[:SERIAL]@PORT[:PASSWORD] for LAN.
std::optional<DeviceArg> ParseDeviceArg(const std::string& text, bool lan, std::string* err) {
    DeviceArg s;
    s.lan = lan;
    std::string head = text;
    if (lan) {
        // The first '@' ends the model part and the first ':' after it ends the port, so a
        // password may contain both characters. "A1:50700001@0:x:y" gives port 0 and the password
        // "x:y".
        const auto at = text.find('@');
        if (at == std::string::npos) return *err = "expected MODEL[:SERIAL]@PORT[:PASSWORD]", std::nullopt;
        head = text.substr(0, at);
        const std::string tail = text.substr(at + 1);
        const auto colon = tail.find(':');
        // With no colon, substr(0, npos) takes the whole tail as the port. ParseInt yields a long
        // long, so the range is tested before the cast.
        const auto port = wire::ParseInt(tail.substr(0, colon));
        if (!port || *port < 0 || *port > 0xFFFF) return *err = "bad port in " + text, std::nullopt;
        s.port = static_cast<uint16_t>(*port);
        if (colon != std::string::npos) s.password = tail.substr(colon + 1);
    }
    const auto colon = head.find(':');
    const auto model = ModelFromName(head.substr(0, colon));
    if (!model) return *err = "unknown model in " + text, std::nullopt;
    s.model = *model;
    if (colon != std::string::npos) {
        const auto serial = ParseSerialHex(head.substr(colon + 1));
        if (!serial || *serial == 0) return *err = "bad serial in " + text, std::nullopt;
        // The model is encoded in the serial, and the two must agree: 50700001 carries '8', so it
        // is accepted for A1 and refused for B1, whose code is '9'.
        if (ModelCodeOfSerial(*serial) != ModelCode(*model))
            return *err = "serial " + head.substr(colon + 1) + " is not a " + ModelName(*model), std::nullopt;
        s.serial = *serial;
    }
    return s;
}

// Flushed line by line, because stdout is normally fully buffered on a pipe and a program waiting
// for an answer would not see it.
void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Three fixed bytes followed by the low 24 bits of the serial, high byte first: 0x50700001 ends in
// 70 00 01. The top eight bits of the serial take no part.
std::array<uint8_t, 6> MacOf(uint32_t serial) {
    return {0x00, 0x1D, 0xA8, static_cast<uint8_t>(serial >> 16), static_cast<uint8_t>(serial >> 8),
            static_cast<uint8_t>(serial)};
}

}  // namespace

// Exit status 2 means a bad command line, 1 a log, settings file or transport that could not be
// opened or started, and 0 a normal end. Setup runs in a fixed order: options, signal mask, log,
// devices, settings, transports, and finally the control loop.
int main(int argc, char** argv) {
    std::vector<DeviceArg> deviceArgs;
    std::string portsDir = std::getenv("QUBO_USB_PORTS_DIR") ? std::getenv("QUBO_USB_PORTS_DIR") : "";
    uint16_t vid = 0x1209, pid = 0x0001;
    std::string bind = "127.0.0.1";
    std::string logPath, settingsPath, udpAddress;
    bool save = false;
    bool readControl = true;
    int restartMs = 3000;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the loop's own index, so the value is not read again as an option. Whatever
        // follows is taken, even if it starts with "--".
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "qubo-devsim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        std::string err;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(Control::Usage(), stdout);
            return 0;
        } else if (a == "--usb" || a == "--lan") {
            auto s = ParseDeviceArg(value(), a == "--lan", &err);
            if (!s) {
                std::fprintf(stderr, "qubo-devsim: %s\n", err.c_str());
                return 2;
            }
            deviceArgs.push_back(*s);
        } else if (a == "--ports-dir") {
            portsDir = value();
        } else if (a == "--vid" || a == "--pid") {
            const auto v = ParseHex16(value());
            if (!v) {
                std::fprintf(stderr, "qubo-devsim: bad %s\n", a.c_str());
                return 2;
            }
            (a == "--vid" ? vid : pid) = static_cast<uint16_t>(*v);
        } else if (a == "--bind") {
            bind = value();
        } else if (a == "--log") {
            logPath = value();
        } else if (a == "--settings") {
            settingsPath = value();
        } else if (a == "--save") {
            save = true;
        } else if (a == "--restart-ms") {
            const auto v = wire::ParseInt(value());
            // The upper bound is one hour in milliseconds and keeps the cast to int lossless.
            if (!v || *v < 0 || *v > 3600000) {
                std::fprintf(stderr, "qubo-devsim: bad --restart-ms\n");
                return 2;
            }
            restartMs = static_cast<int>(*v);
        } else if (a == "--no-control") {
            readControl = false;
        } else if (a == "--udp") {
            udpAddress = value();
        } else {
            std::fprintf(stderr, "qubo-devsim: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (deviceArgs.empty()) {
        std::fprintf(stderr, "qubo-devsim: no device (--usb or --lan)\n");
        return 2;
    }
    // The settings file is also the target of the save, so there would be nowhere to write.
    if (save && settingsPath.empty()) {
        std::fprintf(stderr, "qubo-devsim: --save needs --settings\n");
        return 2;
    }

    // Writing to a pipe or socket whose reader has gone then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    sigaddset(&sigs, SIGHUP);
    // Blocked before any thread starts, so every thread inherits the mask.
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
    // Blocked signals become readable on this descriptor, so the control loop can wait for them
    // and for stdin in one poll.
    const int sigFd = signalfd(-1, &sigs, SFD_CLOEXEC);

    auto requestLog = std::make_shared<RequestLog>();
    if (!logPath.empty()) {
        std::string err;
        if (!requestLog->OpenFile(logPath, &err)) {
            std::fprintf(stderr, "qubo-devsim: %s\n", err.c_str());
            return 1;
        }
    }

    // Devices first (one per serial), then their transports.
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<Device*> ordered;
    // Returns the existing device when the serial was given before, and otherwise creates one.
    // Options without a serial never match, so each of them gets a device of its own. The devices
    // are held by unique_ptr, so the raw pointers handed out stay valid while the vector grows.
    auto deviceFor = [&](const DeviceArg& s) -> Device* {
        for (auto& d : devices)
            if (s.serial && d->Serial() == s.serial) return d.get();
        // The LAN password of a serial given on both transports comes from its --lan.
        std::string password = s.password;
        // Searches all options because --usb may come first and create the device before its --lan
        // is reached. If several --lan options of one serial carry a password, the last one wins.
        for (const auto& o : deviceArgs)
            if (s.serial && o.serial == s.serial && o.lan && !o.password.empty()) password = o.password;
        devices.push_back(std::make_unique<Device>(s.model, s.serial, password));
        ordered.push_back(devices.back().get());
        return devices.back().get();
    };
    // Runs parallel to deviceArgs: entry i is the device of option i, and a device on both
    // transports appears twice.
    std::vector<Device*> argDevice;
    for (const auto& s : deviceArgs) {
        Device* d = deviceFor(s);
        if (d->GetModel() != s.model) {
            std::fprintf(stderr, "qubo-devsim: %s given twice with different models\n", d->SerialText().c_str());
            return 2;
        }
        argDevice.push_back(d);
    }
    std::mutex saveMu;
    for (Device* d : ordered) {
        d->SetRequestLog(requestLog);
        d->SetRestartMs(restartMs);
    }
    // With --save a missing file is accepted, as on a first run that is going to create it.
    // Without --save the load is tried anyway and reports the missing file as an error.
    if (!settingsPath.empty() && (!save || std::filesystem::exists(settingsPath))) {
        std::string err;
        if (!LoadSettingsFile(settingsPath, ordered, &err)) {
            std::fprintf(stderr, "qubo-devsim: %s\n", err.c_str());
            return 1;
        }
    }

    Control control;
    // Declared after the devices, so these are destroyed first, while the devices they were built
    // on still exist.
    std::vector<std::unique_ptr<UsbTransport>> usb;
    std::vector<std::unique_ptr<TcpTransport>> tcp;
    std::unique_ptr<UdpResponder> udp;
    if (!udpAddress.empty()) udp = std::make_unique<UdpResponder>();
    std::vector<std::string> ready;

    // A device given on both transports passes through here once for each, and its USB and LAN
    // hooks are added in separate calls.
    for (std::size_t i = 0; i < deviceArgs.size(); ++i) {
        const DeviceArg& s = deviceArgs[i];
        Device* d = argDevice[i];
        control.Add(d);
        std::string err;
        if (!s.lan) {
            if (portsDir.empty()) {
                std::fprintf(stderr, "qubo-devsim: --usb needs --ports-dir or QUBO_USB_PORTS_DIR\n");
                return 2;
            }
            usb.push_back(std::make_unique<UsbTransport>(*d, portsDir, vid, pid, d->Serial()));
            UsbTransport* t = usb.back().get();
            if (!t->Start(&err)) {
                std::fprintf(stderr, "qubo-devsim: usb %s: %s\n", d->SerialText().c_str(), err.c_str());
                return 1;
            }
            ControlHooks h;
            // The hooks copy the raw transport pointer, not a reference into the vector, which may
            // move its elements as more are added.
            h.detach = [t](std::string*) {
                t->Stop();
                return true;
            };
            h.attach = [t](std::string* e) { return t->Start(e); };
            control.Add(d, h);
            ready.push_back("ready usb " + d->SerialText() + " " + t->EntryPath().string());
        } else {
            TcpOptions o;
            o.bindAddress = bind;
            o.port = s.port;
            // Read from the device after the settings were loaded, rather than from the option.
            o.password = d->LanPassword();
            tcp.push_back(std::make_unique<TcpTransport>(*d, o));
            TcpTransport* t = tcp.back().get();
            if (!t->Start(&err)) {
                std::fprintf(stderr, "qubo-devsim: lan %s: %s\n", d->SerialText().c_str(), err.c_str());
                return 1;
            }
            // A new LAN password takes effect when the device starts again.
            d->OnPasswordApplied([t](const std::string& pw) { t->SetPassword(pw); });
            // With port 0 the system picks the port, so the real number is known only after Start.
            // Storing it makes the setting agree with the socket.
            d->Set("NSRV.SOCPT", wire::IntText(t->Port()));
            ControlHooks h;
            h.refuse = [t](bool on) { t->SetRefusing(on); };
            h.rejectLogin = [t](bool on) { t->SetRejectLogin(on); };
            control.Add(d, h);
            ready.push_back("ready lan " + d->SerialText() + " " + bind + ":" + wire::IntText(t->Port()));
            if (udp) {
                UdpDevice u;
                u.serial = d->Serial();
                u.mac = MacOf(d->Serial());
                u.ip = udpAddress;
                u.port = t->Port();
                // Copied once at startup, after the settings file has been applied.
                u.name = d->Get("UINF.NAME").value_or("");
                u.description = d->Get("UINF.DESC").value_or("");
                udp->AddDevice(u);
            }
        }
    }
    // Started after the loop, when each LAN device has been added with its actual port.
    if (udp) {
        std::string err;
        if (!udp->Start(&err)) {
            std::fprintf(stderr, "qubo-devsim: udp: %s\n", err.c_str());
            return 1;
        }
        ready.push_back("ready udp " + udpAddress + ":62501");
    }
    // Registered after setup, so the SOCPT change above does not reach this callback. Each save
    // writes the settings of all devices, and the mutex keeps two saves from using the same
    // temporary file at once.
    if (save) {
        for (Device* d : ordered)
            d->OnSettingsChanged([&saveMu, &ordered, settingsPath] {
                std::lock_guard lock(saveMu);
                std::string err;
                if (!SaveSettingsFile(settingsPath, ordered, &err))
                    std::fprintf(stderr, "qubo-devsim: %s\n", err.c_str());
            });
    }
    // The ready lines are held back until everything has started, so a failed start prints none of
    // them. A caller can wait for "ready all".
    for (const auto& r : ready) Say(r);
    Say("ready all");

    // Control loop: stdin lines until "quit", end of input or a signal.
    std::string pending;
    bool done = false;
    while (!done && !control.QuitRequested()) {
        // Without control, stdin is left alone (-1 is skipped by poll).
        pollfd fds[2] = {{readControl ? STDIN_FILENO : -1, POLLIN, 0}, {sigFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Tested before stdin, so a signal ends the run even when commands are waiting.
        if (sigFd >= 0 && (fds[1].revents & POLLIN)) break;
        // A hang-up or error has to reach the read below, which then ends the loop; skipping it
        // here would make poll return at once, again and again.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        // End of input and a read error both end the run. A last command without a newline is not
        // executed.
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        // One read may bring several commands: "a\nb\nc" runs a and b and leaves c pending.
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            Say(control.Execute(line));
            // Commands that arrived after the quitting one are dropped, though its own answer has
            // already been printed.
            if (control.QuitRequested()) {
                done = true;
                break;
            }
        }
    }

    // The transports stop before the final save, so that it comes after their last requests.
    if (udp) udp->Stop();
    for (auto& t : tcp) t->Stop();
    for (auto& t : usb) t->Stop();
    if (save) {
        // Saves once more even if no change was reported. A failure here is printed but leaves the
        // exit status at 0.
        std::lock_guard lock(saveMu);
        std::string err;
        if (!SaveSettingsFile(settingsPath, ordered, &err)) std::fprintf(stderr, "qubo-devsim: %s\n", err.c_str());
    }
    if (sigFd >= 0) close(sigFd);
    return 0;
}
