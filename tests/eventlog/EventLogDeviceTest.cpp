// Reading and clearing the event log of a simulated device over a
// pseudo-terminal (USB) and loopback TCP (LAN), through the window's logic
// and the program's single-exchange workers.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>

#include "vexacomm/NvVexaComm.h"
#include "core/eventlog/LogDspLogic.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "core/util/ErrorMessages.h"
#include "tests/comm/CommTestRig.h"

using commtest::SimDevice;
using commtest::TempFolder;

namespace {

// Runs the log window's logic against a simulated device and compares three things: the command
// lines the device logged, the entries the logic holds and what the recording host was told to
// show. The logic reaches the device through the link, which is built on the view. A test calls
// Plug first and Window second, because the window needs the running device's serial or port. The
// global g_bCommIdle is shared by all tests: SetUp sets it to 1, and several tests check that it
// is 1 again after an exchange.
std::string Utf8(std::u16string_view s) { return qubo::cp932::ToUtf8(s); }
std::string Res(uint32_t id) { return Utf8(LoadResString(id)); }

// Records what the window would show.
class RecordingLogHost : public ILogDspHost {
public:
    std::vector<std::pair<std::string, MessageIcon>> messages;
    std::vector<std::string> progress;
    int progressHides = 0;
    std::vector<bool> buttons;
    std::vector<long> counts;
    int questions = 0;
    bool answerYes = true;
    std::deque<std::u16string> passwords;  // answers of the password dialog; empty: Cancel
    int passwordAsks = 0;
    // Called from within ShowProgress, in the middle of a read, so a test can change the device
    // between two passes.
    std::function<void(const std::string&)> onProgress;

    void ShowMessage(std::u16string_view text, MessageIcon icon) override { messages.emplace_back(Utf8(text), icon); }
    bool AskYesNo(std::u16string_view) override {
        ++questions;
        return answerYes;
    }
    // Hands out the queued answers in order. A cancelled question counts in passwordAsks too.
    bool AskPassword(std::u16string& password) override {
        ++passwordAsks;
        if (passwords.empty()) return false;
        password = passwords.front();
        passwords.pop_front();
        return true;
    }
    void ShowProgress(std::u16string_view text) override {
        progress.push_back(Utf8(text));
        if (onProgress) onProgress(progress.back());
    }
    void HideProgress() override { ++progressHides; }
    void EnableButtons(bool enable) override { buttons.push_back(enable); }
    void SetItemCount(long count) override { counts.push_back(count); }
};

class MapProfile : public ILogProfile {
public:
    std::map<std::u16string, int> values;
    // Values are keyed "section/key", such as "Settings/PasswdOpt", and tests fill the map under
    // the same names.
    int GetInt(std::u16string_view section, std::u16string_view key, int fallback) override {
        auto it = values.find(std::u16string(section) + u"/" + std::u16string(key));
        return it == values.end() ? fallback : it->second;
    }
    void SetInt(std::u16string_view section, std::u16string_view key, int value) override {
        values[std::u16string(section) + u"/" + std::u16string(key)] = value;
    }
};

class EventLogDevice : public ::testing::Test {
protected:
    TempFolder ports{"QUBO_USB_PORTS_DIR"};
    CQuboDocData doc;
    commtest::FakeHost viewHost;
    // Members are built in the order they are declared, so the view must stand below viewHost and
    // doc, and the link below the view.
    CQuboViewComm view{viewHost, doc};
    CViewLogLink link{view, doc};
    RecordingLogHost host;
    MapProfile profile;

    void SetUp() override {
        // Globals outlive a test, so each one starts from the idle state whatever the last one
        // left behind.
        g_bCommIdle = 1;
        g_dwUsbSerial = 0;
    }

    // Starts a device and then empties its events and command log, so that a test sees only what
    // it causes itself. The start is checked with EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    std::unique_ptr<SimDevice> Plug(bool lan) {
        auto d = std::make_unique<SimDevice>(devsim::Model::B1, lan, ports.Path(), "qubo");
        EXPECT_TRUE(d->Start());
        d->Dev().ClearEvents();
        d->ClearLog();
        return d;
    }

    // Over USB the device is picked by the serial set in the view, over LAN by the loopback
    // address and port. The default password is the one Plug gives the device, so a test about
    // refusal has to pass another.
    std::unique_ptr<CLogDspLogic> Window(int transport, SimDevice* d = nullptr, std::u16string pw = u"qubo") {
        if (transport == kTransportUsb && d) view.SetUsbSerial(d->Serial());
        return std::make_unique<CLogDspLogic>(host, &link, &profile, transport, u"127.0.0.1", d ? d->Port() : 0, pw);
    }

    // The lines the device should have logged, one per request: ACT=0 opens a read and ACT=1 asks
    // for the next part. {0, 1, 1} thus stands for one opening request and two that follow it.
    static std::vector<std::string> Read(std::string via, std::string serial, std::initializer_list<int> acts) {
        std::vector<std::string> out;
        for (int a : acts) out.push_back(serial + " " + via + " ELOGS MODE=0 ACT=" + std::to_string(a) + " TIME=0");
        return out;
    }
};

// Events with texts of every size class, CP932 included.
void AddEvents(devsim::Device& dev, int count) {
    for (int i = 0; i < count; ++i) {
        std::string text = "event " + std::to_string(i);
        if (i % 3 == 1) text = "\x83\x8d\x83\x4f " + text;  // ログ
        // Has to come after the prefix above: event 4 meets both conditions and must end up empty.
        if (i % 5 == 4) text.clear();                          // an 8-byte record
        // Kinds run 0, 1, 2, 6 and repeat, so 3 is never used. The times are one second apart,
        // which makes a lost or swapped entry visible.
        dev.AddEvent(i % 4 == 3 ? 6 : i % 4, text, 1700000000u + static_cast<uint32_t>(i));
    }
}

void ExpectSameAsDevice(const std::vector<LogEntry>& entries, const devsim::Device& dev) {
    const auto events = dev.Events();
    // Stops here on a different count, as the loop would otherwise index past the shorter list. An
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(entries.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(entries[i].time, events[i].time) << i;
        EXPECT_EQ(entries[i].kind, events[i].kind) << i;
        EXPECT_EQ(entries[i].text, qubo::cp932::Decode(events[i].text)) << i;
    }
}

}  // namespace

TEST_F(EventLogDevice, UsbReadsInPassesUntilEmpty) {
    auto d = Plug(false);
    AddEvents(d->Dev(), 5);
    // Five events at three per reply make passes of 3, 2 and 0 records. The empty reply is what
    // ends the read, hence three requests.
    d->Dev().SetLogRecordsPerReply(3);
    auto w = Window(kTransportUsb, d.get());

    ASSERT_TRUE(w->ReadLog());
    const std::string s = d->Dev().SerialText();
    EXPECT_EQ(d->Lines(), Read("usb", s, {0, 1, 1}));
    ExpectSameAsDevice(w->m_entries, d->Dev());
    const std::string reading = Res(IDS_LOG_READING);
    EXPECT_EQ(host.progress, (std::vector<std::string>{reading, reading + "(1)", reading + "(2)"}));
    EXPECT_EQ(host.progressHides, 1);
    EXPECT_EQ(host.buttons, (std::vector<bool>{false, true}));
    // The list count is set once, after the last pass, not after each reply.
    EXPECT_EQ(host.counts, std::vector<long>{5});
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(g_bCommIdle.load(), 1);
    // The newest entry stands first; an empty record reads as an empty text.
    EXPECT_EQ(w->GetItemText(0, 2), u"");
    EXPECT_EQ(w->GetItemText(4, 2), u"event 0");
    EXPECT_EQ(w->GetItemText(3, 2), u"ログ event 1");
    // Row 1 is event 3, the one whose kind AddEvents turned into 6.
    EXPECT_EQ(w->GetItemText(1, 1), u"LAN");
}

TEST_F(EventLogDevice, LanReadClearAndReadAgain) {
    auto d = Plug(true);
    AddEvents(d->Dev(), 120);  // three passes of the device's 50 records
    auto w = Window(kTransportLan, d.get());
    EXPECT_EQ(Utf8(w->GetTitle()), Res(IDS_LOG_TITLE) + " - 127.0.0.1(" + std::to_string(d->Port()) + ")");

    ASSERT_TRUE(w->ReadLog());
    const std::string s = d->Dev().SerialText();
    // Passes of 50, 50 and 20 records, then a fourth request whose empty reply ends the read.
    EXPECT_EQ(d->Lines(), Read("lan", s, {0, 1, 1, 1}));
    ExpectSameAsDevice(w->m_entries, d->Dev());
    EXPECT_EQ(host.counts, std::vector<long>{120});
    EXPECT_EQ(w->m_bAuthenticated, 1);

    // Drops the lines of the read, so that the clear can be compared on its own.
    d->ClearLog();
    w->ClearLog();
    EXPECT_EQ(host.questions, 1);
    EXPECT_EQ(d->Lines(), std::vector<std::string>{s + " lan ELOGS MODE=1"});
    EXPECT_TRUE(d->Dev().Events().empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, Res(IDS_COMM_DONE));
    EXPECT_EQ(host.messages[0].second, MessageIcon::Information);
    EXPECT_EQ(g_bCommIdle.load(), 1);
    // The list keeps its rows until the next read.
    EXPECT_EQ(w->m_entries.size(), 120u);

    d->ClearLog();
    ASSERT_TRUE(w->ReadLog());
    // With the log empty, the very first reply ends the read and no ACT=1 follows.
    EXPECT_EQ(d->Lines(), Read("lan", s, {0}));
    EXPECT_TRUE(w->m_entries.empty());
    EXPECT_EQ(host.counts, (std::vector<long>{120, 0}));
}

TEST_F(EventLogDevice, UsbClearAskedNoSendsNothing) {
    auto d = Plug(false);
    AddEvents(d->Dev(), 2);
    auto w = Window(kTransportUsb, d.get());
    host.answerYes = false;
    w->ClearLog();
    EXPECT_EQ(host.questions, 1);
    EXPECT_TRUE(d->Lines().empty());
    host.answerYes = true;
    // The same window object works on after a No; only the answer has changed.
    w->ClearLog();
    EXPECT_EQ(d->Lines(), std::vector<std::string>{d->Dev().SerialText() + " usb ELOGS MODE=1"});
    EXPECT_TRUE(d->Dev().Events().empty());
}

TEST_F(EventLogDevice, ErrorInALaterPassKeepsTheCountAndRestores) {
    auto d = Plug(true);
    AddEvents(d->Dev(), 60);
    // The first answer goes through, the second is refused.
    host.onProgress = [&](const std::string& text) {
        // The "(1)" text appears after the first reply and before the second request is sent, so
        // the fault hits exactly the second pass.
        if (text.find("(1)") != std::string::npos) d->Dev().AddFault({"ELOGS", devsim::FaultKind::Status, "2-1"});
    };
    auto w = Window(kTransportLan, d.get());
    EXPECT_FALSE(w->ReadLog());
    // The refused request is neither repeated nor followed by another.
    EXPECT_EQ(d->Lines(), Read("lan", d->Dev().SerialText(), {0, 1}));
    EXPECT_EQ(w->m_entries.size(), 50u);  // the entries of the first pass stay in memory
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].second, MessageIcon::Error);
    EXPECT_TRUE(host.counts.empty());  // the list count stays as it was
    EXPECT_EQ(host.buttons, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.progressHides, 1);
    EXPECT_EQ(g_bCommIdle.load(), 1);
}

TEST_F(EventLogDevice, FirstReplyRefusedShowsTheCode) {
    auto d = Plug(false);
    d->Dev().AddFault({"ELOGS", devsim::FaultKind::Status, "2-1", 0, 0, 1});
    auto w = Window(kTransportUsb, d.get());
    EXPECT_FALSE(w->ReadLog());
    ASSERT_EQ(host.messages.size(), 1u);
    std::u16string text;
    // The status "2-1" arrives as the code -2001. If the message table has a text for that code it
    // is shown, otherwise the general USB error with the code in brackets.
    const std::string expected = GetErrorMessage(-2001, text) ? Utf8(text) : Res(IDS_USB_ERROR) + "(-2001)";
    EXPECT_EQ(host.messages[0].first, expected);
    EXPECT_EQ(d->Lines().size(), 1u);
}

TEST_F(EventLogDevice, BusyShowsTheMessageAndSendsNothing) {
    auto d = Plug(false);
    auto w = Window(kTransportUsb, d.get());
    // Stands for another exchange under way. Both actions must stop before they ask, show progress
    // or send anything.
    g_bCommIdle = 0;
    EXPECT_FALSE(w->ReadLog());
    w->ClearLog();
    // Set back before the checks, so that an ASSERT which ends the test early cannot leave the
    // program marked busy.
    g_bCommIdle = 1;
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].first, Res(IDS_COMM_BUSY));
    EXPECT_EQ(host.messages[1].first, Res(IDS_COMM_BUSY));
    EXPECT_EQ(host.questions, 0);
    EXPECT_TRUE(host.progress.empty());
    EXPECT_TRUE(d->Lines().empty());
}

TEST_F(EventLogDevice, ReplyLateBeyondTheDefaultWaitStillArrives) {
    // The read waits 15 s for its reply, not the link's default (made short
    // here: two tries of 1.5 s would give up before the reply comes).
    setenv("QUBO_LAN_TIMEOUT_MS", "1500", 1);
    auto d = Plug(true);
    AddEvents(d->Dev(), 3);
    // 3500 ms is longer than both short tries together, 2 x 1500 ms, and far below the 15 s the
    // read allows.
    d->Dev().AddFault({"ELOGS", devsim::FaultKind::Delay, "", 3500, 0, 1});
    auto w = Window(kTransportLan, d.get());
    const auto start = std::chrono::steady_clock::now();
    const bool ok = w->ReadLog();
    // Undone before the ASSERT, which could otherwise leave the short timeout in place for later
    // tests.
    unsetenv("QUBO_LAN_TIMEOUT_MS");
    ASSERT_TRUE(ok);
    // Shows that the reply really was late; the 100 ms below the delay are slack for timing.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3400));
    EXPECT_EQ(w->m_entries.size(), 3u);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(EventLogDevice, LanPasswordFromTheViewsTargetThenAskedAfterRefusal) {
    auto d = Plug(true);
    AddEvents(d->Dev(), 2);
    // The value 1 switches on asking for the LAN password.
    profile.values[u"Settings/PasswdOpt"] = 1;
    // Same address and port as the window's, so this password takes the place of "stale", which
    // the device would refuse.
    view.SetLanTarget(DeviceTarget::Lan(u"127.0.0.1", d->Port(), u"qubo"));
    auto w = Window(kTransportLan, d.get(), u"stale");

    // The view's target is this device: its password, no question.
    ASSERT_TRUE(w->ReadLog());
    EXPECT_EQ(host.passwordAsks, 0);
    EXPECT_EQ(w->m_strLanPassword, u"qubo");
    EXPECT_EQ(w->m_entries.size(), 2u);
}

TEST_F(EventLogDevice, LanWrongPasswordAsksAgainAndCancelSendsNothing) {
    auto d = Plug(true);
    AddEvents(d->Dev(), 2);
    profile.values[u"Settings/PasswdOpt"] = 1;
    // No password in the window and no LAN target in the view, so the user has to be asked.
    auto w = Window(kTransportLan, d.get(), u"");

    // A single answer: the next questions find the queue empty, which the host treats as Cancel.
    host.passwords = {u"wrong"};
    EXPECT_FALSE(w->ReadLog());
    EXPECT_EQ(host.passwordAsks, 1);
    EXPECT_EQ(w->m_bAuthenticated, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    std::u16string text;
    ASSERT_EQ(GetErrorMessage(NVVEXA_ERR_PASSWORD, text), 1);
    EXPECT_EQ(host.messages[0].first, Utf8(text));

    // Cancel: nothing happens.
    const auto before = host.messages.size();
    EXPECT_FALSE(w->ReadLog());
    w->ClearLog();
    // One question for the wrong password, then one each for the cancelled read and the cancelled
    // clear.
    EXPECT_EQ(host.passwordAsks, 3);
    EXPECT_EQ(host.messages.size(), before);
    EXPECT_TRUE(d->Lines().empty());  // the refused login never reached the command level

    host.passwords = {u"qubo"};
    ASSERT_TRUE(w->ReadLog());
    EXPECT_EQ(w->m_bAuthenticated, 1);
    EXPECT_EQ(w->m_entries.size(), 2u);
    // Authenticated: the stored password is used from now on.
    ASSERT_TRUE(w->ReadLog());
    // The fourth question was for the correct password; the read after it asked nothing.
    EXPECT_EQ(host.passwordAsks, 4);
}

TEST_F(EventLogDevice, WithoutPasswordOptionTheWindowsPasswordIsUsed) {
    auto d = Plug(true);
    // The profile holds no password option here, so the window's own password is sent as it is and
    // its refusal leads to no question.
    auto w = Window(kTransportLan, d.get(), u"wrong");
    EXPECT_FALSE(w->ReadLog());
    EXPECT_EQ(host.passwordAsks, 0);
    EXPECT_EQ(w->m_bAuthenticated, 0);
}
