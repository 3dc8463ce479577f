#pragma once
// What the exchange tests and the read-all benchmark run against: simulated
// devices in this process (a pseudo-terminal announced in a private ports
// folder, or a loopback TCP listener), a host that records what the view
// would show, pages that store scripted edits, and a document.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/comm/CommJob.h"
#include "core/comm/CommWait.h"
#include "core/comm/ViewComm.h"
#include "devsim/device/Device.h"
#include "devsim/transport/TcpTransport.h"
#include "devsim/transport/UsbTransport.h"
#include "core/model/Document.h"
#include "core/store/AddressList.h"
#include "core/store/SettingsExport.h"

namespace commtest {

// A private folder; with env, also named in that environment variable.
class TempFolder {
public:
    explicit TempFolder(const char* env = nullptr) {
        std::string t = (std::filesystem::temp_directory_path() / "qubo-comm-XXXXXX").string();
        path_ = mkdtemp(t.data());
        if (env) setenv(env, path_.c_str(), 1);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The run's own settings folder and address list under `home`, the document
// the workers write into, and no exchange on the way.
inline void EnterTestHome(const std::filesystem::path& home, CQuboDocData& doc) {
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    std::filesystem::create_directories(GetSettingsTextPath().parent_path());
    SetAddressListFile(home / "AddrList.dat");
    g_pDocData = &doc;
    g_bCommIdle = 1;
    g_dwUsbSerial = 0;
}
inline void LeaveTestHome() {
    g_pDocData = nullptr;
    SetAddressListFile({});
}

// One simulated device on USB (pseudo-terminal) or the LAN (loopback TCP).
class SimDevice {
public:
    SimDevice(devsim::Model model, bool lan, const std::filesystem::path& portsDir, std::string password = "qubo")
        : device_(model, 0, password), lan_(lan), portsDir_(portsDir) {
        device_.SetRestartMs(300);
        if (lan) {
            devsim::TcpOptions o;
            o.password = password;
            tcp_ = std::make_unique<devsim::TcpTransport>(device_, o);
            device_.OnPasswordApplied([this](const std::string& pw) { tcp_->SetPassword(pw); });
        }
    }
    ~SimDevice() { Stop(); }

    bool Start() {
        std::string err;
        if (lan_) return tcp_->Start(&err);
        usb_ = std::make_unique<devsim::UsbTransport>(device_, portsDir_, 0x1209, 0x0001, device_.Serial());
        return usb_->Start(&err);
    }
    void Stop() {
        if (usb_) usb_->Stop();
        if (tcp_) tcp_->Stop();
    }

    devsim::Device& Dev() { return device_; }
    uint32_t Serial() const { return device_.Serial(); }
    int Port() const { return tcp_ ? tcp_->Port() : 0; }

    // The command names the device received, in order.
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        for (const auto& line : device_.Requests()) {
            std::istringstream in(line);
            std::string serial, via, cmd;
            in >> serial >> via >> cmd;
            out.push_back(cmd);
        }
        return out;
    }
    std::vector<std::string> Lines() const { return device_.Requests(); }
    void ClearLog() { device_.ClearRequests(); }

private:
    devsim::Device device_;
    bool lan_;
    std::filesystem::path portsDir_;
    std::unique_ptr<devsim::UsbTransport> usb_;
    std::unique_ptr<devsim::TcpTransport> tcp_;
};

// The pages of one transport: flags, scripted edits stored by CheckAndStore.
class FakePages : public ICommPages {
public:
    std::set<int> shown;
    std::set<int> loaded;
    int unsentMask = 0;
    std::function<void()> store;                 // what CheckAndStore puts into the document
    std::map<int, std::pair<int, std::u16string>> checkResults;  // page -> code, text
    int reloads = 0, emptied = 0, cleared = 0, committed = 0, dspReloads = 0, testRefreshes = 0, clockRefs = 0;
    std::vector<int> copiedMail;

    bool IsShown(int page) override { return shown.count(page) != 0; }
    bool IsLoaded(int page) override { return loaded.count(page) != 0; }
    int GetUnsentMask(int) override { return unsentMask; }
    bool TakeOpenEdits() override { return true; }
    bool CheckLeave(int) override { return true; }
    int CheckAndStore(int page, std::u16string& text) override {
        if (auto it = checkResults.find(page); it != checkResults.end()) {
            text = it->second.second;
            return it->second.first;
        }
        if (store && page == PAGE_CURRENT) store();
        return 0;
    }
    void CopyMailFtpToSiblings(int page) override { copiedMail.push_back(page); }
    void ReloadFromDoc() override {
        ++reloads;
        for (int p = 0; p <= 9; ++p) loaded.insert(p);
    }
    void EmptyGrids() override {
        ++emptied;
        loaded.clear();
    }
    void ClearModified() override { ++cleared; }
    void CommitBaseline() override { ++committed; }
    void ReloadDspList(int) override { ++dspReloads; }
    void RefreshTestSelection() override { ++testRefreshes; }
    void SetClockReference() override { ++clockRefs; }
};

struct Message {
    std::u16string text;
    MessageIcon icon;
};

// Records what the window would show; answers questions from a script.
class FakeHost : public ICommHost {
public:
    FakePages usb, lan;
    std::vector<Message> messages;
    std::vector<std::u16string> questions;
    std::deque<bool> answers;  // empty: Yes
    std::vector<std::pair<int, int>> timers;
    std::vector<std::u16string> progress;
    int progressHides = 0;
    bool waitBoxVisible = false;
    int waitBoxShown = 0, waitBoxDestroyed = 0;
    int refreshes = 0, searchPending = 0;
    std::function<void()> onPump;  // run on every pass of a wait
    std::atomic<long> pumps{0};

    FakeHost() {
        usb.shown = {PAGE_DEVICE, PAGE_CURRENT};
        lan.shown = {PAGE_DEVICE, PAGE_CURRENT};
        SetUiPump([this] {
            ++pumps;
            if (onPump) onPump();
        });
    }
    ~FakeHost() override { SetUiPump({}); }

    void ShowMessage(std::u16string_view text, MessageIcon icon) override { messages.push_back({std::u16string(text), icon}); }
    bool AskYesNo(std::u16string_view text) override {
        questions.emplace_back(text);
        if (answers.empty()) return true;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowProgress(std::u16string_view text) override { progress.emplace_back(text); }
    void HideProgress() override { ++progressHides; }
    void SetStatusText(std::u16string_view) override {}
    void EnablePages(bool, bool) override {}
    void EnableBasicSheet(int, bool) override {}
    void LockSettingsSheets(int, bool) override {}
    void StartTimer(int id, int ms) override { timers.emplace_back(id, ms); }
    void ShowWaitBox(std::u16string_view) override {
        waitBoxVisible = true;
        ++waitBoxShown;
    }
    bool IsWaitBoxVisible() override { return waitBoxVisible; }
    void DestroyWaitBox() override {
        waitBoxVisible = false;
        ++waitBoxDestroyed;
    }
    void RefreshAddressLists() override { ++refreshes; }
    void SetSearchPending() override { ++searchPending; }
    ICommPages& Pages(int transport) override { return transport == kTransportUsb ? static_cast<ICommPages&>(usb) : lan; }
};

}  // namespace commtest
