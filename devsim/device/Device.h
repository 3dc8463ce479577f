#pragma once
// One simulated device: its settings, recording state, event log, status and
// the faults a test asks for. It answers whole request frames for whichever
// transport carries them (FrameHandler); tests may also drive it in-process.

#include "devsim/FrameHandler.h"
#include "devsim/device/Model.h"
#include "devsim/device/RequestLog.h"
#include "devsim/device/Wire.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

enum class FaultKind {
    Status,       // answer STATUS only, with the given X-Y; the command is not carried out
    Delay,        // answer normally after ms milliseconds
    Silent,       // answer nothing; the command is not carried out
    Truncate,     // answer the first half of the normal reply
    BadChecksum,  // answer the normal reply with a wrong checksum
    Oversize,     // answer the normal reply padded (item PAD) to size bytes
};

struct Fault {
    std::string command = "*";  // a command name, or "*" for every command
    FaultKind kind = FaultKind::Status;
    std::string status = "2-7";  // Status
    int ms = 0;                  // Delay
    std::size_t size = 60000;    // Oversize: total frame bytes
    int count = -1;              // answers it still spoils; -1 = for ever
};

struct LogEvent {
    uint32_t time = 0;  // the device's local clock as seconds since 1970
    int kind = 0;       // 0 system, 1 command, 6 LAN
    std::string text;   // CP932 bytes
};

class Device : public FrameHandler {
public:
    // serial 0: made from the model and a running index.
    explicit Device(Model model, uint32_t serial = 0, std::string lanPassword = {});
    ~Device() override;

    Response Handle(const std::vector<unsigned char>& request, Transport via) override;

    Model GetModel() const { return model_; }
    uint32_t Serial() const { return serial_; }
    std::string SerialText() const { return SerialHex(serial_); }

    // Settings by "GROUP.KEY" (also "REC.*"). Set refuses unknown keys.
    std::optional<std::string> Get(std::string_view groupKey) const;
    bool Set(std::string_view groupKey, std::string value);
    SettingsMap Settings() const;
    // Takes stored settings as at power-on: the LAN password follows NETP.PW.
    // Refuses (and changes nothing) when a key is unknown.
    bool LoadSettings(const SettingsMap& values, std::string* err);
    // Factory settings (the LAN password given at construction included).
    void RestoreDefaults();
    // The password the LAN login uses: NETP.PW as of the last start.
    std::string LanPassword() const;

    // Faults, consumed in the order they were added.
    void AddFault(Fault f);
    void ClearFaults();
    std::vector<Fault> Faults() const;

    // EBSTS items forced to scripted values: each answer takes the next value,
    // the last one stays. An empty list gives the item back to the device.
    void SetStatusOverride(const std::string& key, std::vector<std::string> values);
    void ClearStatusOverrides();
    // The items of an EBSTS answer as the device would send them now.
    std::vector<wire::Item> StatusItems(Transport via);

    // The STATUS answers of the send-test polls (ETLAN ACT=1), one per poll
    // after each start; once used up, polls answer "0-0" (test complete).
    void SetSendTestScript(std::vector<std::string> statuses);

    // Event log.
    void AddEvent(int kind, std::string text, uint32_t time = 0);  // time 0: now
    std::vector<LogEvent> Events() const;
    void ClearEvents();
    void SetLogRecordsPerReply(int n);

    // How long the device is away after EINIT MODE=RESTART.
    void SetRestartMs(int ms);
    int RestartMs() const;

    // The device clock as DTIME text (14 digits); settable.
    std::string ClockText() const;
    bool SetClockText(std::string_view dtime);

    bool Recording() const;
    int SwitchOutput() const;

    // Request lines of this device (see RequestLog.h), and an optional shared sink.
    std::vector<std::string> Requests() const;
    void ClearRequests();
    void SetRequestLog(std::shared_ptr<RequestLog> log);

    // Called without the device's lock held.
    // After a restart or a factory reset, with the LAN password now in force.
    void OnPasswordApplied(std::function<void(const std::string&)> f);
    // After the settings changed through a command.
    void OnSettingsChanged(std::function<void()> f);

private:
    struct Reply {
        std::string status = "0-0";
        std::vector<wire::Item> items;
        int goAwayMs = 0;
        bool settingsChanged = false;
        bool passwordApplied = false;
    };

    Reply Execute(const wire::Frame& f, Transport via);
    Reply ReadGroup(const GroupDef& g);
    Reply WriteGroup(const GroupDef& g, const wire::Frame& f);
    Reply Ebsts(const wire::Frame& f, Transport via);
    Reply Einit(const wire::Frame& f);
    Reply Eisuc(const wire::Frame& f);
    Reply Elogs(const wire::Frame& f);
    Reply Eiset(const wire::Frame& f);
    Reply Eirsp(const wire::Frame& f);
    Reply Etlan(const wire::Frame& f);

    std::vector<wire::Item> StatusItemsLocked(Transport via) const;
    std::optional<Fault> TakeFault(std::string_view command, bool delay);
    std::string Value(const std::string& groupKey) const;
    long long IntValue(const std::string& groupKey, long long fallback = 0) const;
    int64_t NowLocal() const;
    void AddEventLocked(int kind, std::string text, uint32_t time);
    void LogRequest(const std::string& line);

    const Model model_;
    const uint32_t serial_;
    const std::string factoryPassword_;

    mutable std::mutex mu_;
    SettingsMap settings_;
    std::string lanPassword_;
    int64_t clockDelta_ = 0;  // device local clock minus the system's UTC clock
    bool pending_ = false;    // settings written since the last start
    int swout_ = 0;
    std::vector<Fault> faults_;
    std::map<std::string, std::deque<std::string>> statusOverrides_;
    std::vector<std::string> sendTestScript_;
    std::size_t sendTestPos_ = 0;
    std::vector<LogEvent> events_;
    std::size_t logCursor_ = 0;
    int logPerReply_ = 50;
    int restartMs_ = 3000;
    std::vector<std::string> requests_;
    std::shared_ptr<RequestLog> sink_;
    std::function<void(const std::string&)> onPassword_;
    std::function<void()> onSettings_;
};

}  // namespace devsim
