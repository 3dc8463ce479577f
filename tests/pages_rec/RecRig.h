/*
 * Joins the view's exchange logic to a simulated device and to hosts that just record, so a test
 * can call a page's handlers and then look at the requests sent, the boxes shown and the document.
 * A test calls Plug first, which starts the device and fills the document by a read, and then
 * Attach, which loads a page from that document. The page reaches the view through Site, and
 * boxes, questions and timers go to CmdHost once the test hands it over with SetCommandHost. Plug
 * empties the device log at its end, so Requests starts with what follows the read.
 */
#pragma once
// The recording and send-test pages against a simulated device: the view's
// exchange logic with a recording host, a page site that hands the pages that
// logic, and a host for the pages' own boxes, questions and timers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/pages/SetRecording.h"
#include "core/pages/SetTest.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "core/store/SettingsExport.h"
#include "tests/comm/CommTestRig.h"
#include "tests/pages/TestPages.h"

namespace rectest {

inline std::string U8(const std::u16string& s) { return qubo::cp932::ToUtf8(s); }
inline std::string Res(uint32_t id) { return U8(LoadResString(id)); }

class Site : public pagetest::FakeSite {
public:
    // Null until SetUp points it at the fixture's view; the site does not own it.
    CQuboViewComm* comm = nullptr;
    CQuboViewComm* ViewComm() override { return comm; }
};

class CmdHost : public IPageCommandHost {
public:
    struct Box {
        std::string text;
        MessageIcon icon;
    };
    std::vector<Box> boxes;
    std::vector<std::string> questions;
    std::deque<bool> answers;  // empty: Yes
    std::vector<std::string> progress;
    int progressHides = 0;
    std::vector<int> alarmReloads, dspReloads;
    std::vector<std::pair<int, int>> timersStarted;
    std::vector<int> timersStopped;

    void ShowMessage(std::u16string_view text, MessageIcon icon) override { boxes.push_back({U8(std::u16string(text)), icon}); }
    // Answers are used up front first. With {false} queued, the first question gets No and a
    // second one would get Yes, so a test that wants No must queue it before the handler runs.
    bool AskYesNo(std::u16string_view text) override {
        questions.push_back(U8(std::u16string(text)));
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowProgress(std::u16string_view text) override { progress.push_back(U8(std::u16string(text))); }
    void HideProgress() override { ++progressHides; }
    void ReloadAlarmPage(int transport) override { alarmReloads.push_back(transport); }
    // Both arguments go into one number: transport 1 with parts 2 is kept as 102. They can be told
    // apart as long as parts stays below 100.
    void ReloadDspList(int transport, int parts) override { dspReloads.push_back(transport * 100 + parts); }
    // The start is noted but nothing ever fires; a test calls the page's OnTimer itself.
    void StartTimer(int id, int ms) override { timersStarted.emplace_back(id, ms); }
    void StopTimer(int id) override { timersStopped.push_back(id); }
};

class RecRig : public ::testing::Test {
protected:
    commtest::TempFolder ports{"QUBO_USB_PORTS_DIR"};
    commtest::TempFolder home{"HOME"};
    CQuboDocData doc;
    commtest::FakeHost host;
    // Members are built in the order of declaration, and view takes host and doc, so both have to
    // stand above it.
    CQuboViewComm view{host, doc};
    Site site;
    CmdHost cmd;
    std::unique_ptr<commtest::SimDevice> dev;

    void SetUp() override {
        // A fixed zone gives the same local times on every machine. tzset makes the C library take
        // up the new value, which localtime_r alone need not do.
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        commtest::EnterTestHome(home.Path(), doc);
        site.comm = &view;
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the device ends while its ports
        // folder still exists.
        dev.reset();
        commtest::LeaveTestHome();
    }

    // A device with the given settings, read over its transport.
    void Plug(devsim::Model model, bool lan, const std::vector<std::pair<std::string, std::string>>& settings = {},
              const std::string& clock = "20240105095730") {
        dev = std::make_unique<commtest::SimDevice>(model, lan, ports.Path());
        // Settings go in before the device starts and is read, so the document gets them from the
        // read. A failed ASSERT here leaves Plug alone; the calling test goes on.
        for (const auto& [k, v] : settings) ASSERT_TRUE(dev->Dev().Set(k, v)) << k;
        ASSERT_TRUE(dev->Dev().SetClockText(clock));
        ASSERT_TRUE(dev->Start());
        if (lan) {
            ASSERT_EQ(view.LanRcvAll(u"127.0.0.1", dev->Port(), u"qubo"), 1);
        } else {
            ASSERT_EQ(view.CheckUsbConnection(0), 1);
            view.UsbRcvAll();
        }
        // The result of UsbRcvAll is not looked at, so a message from the view is what gives a
        // failed read away. The text after << is evaluated on failure alone, so front() never
        // meets an empty list.
        ASSERT_TRUE(host.messages.empty()) << U8(host.messages.front().text);
        dev->ClearLog();
    }

    // The page of a transport as the sheet makes it and the view loads it.
    void Attach(CSettingsPageModel& page, int transport) {
        // The transport is set before the page is attached and loaded. m_nLoaded comes last and
        // marks the page as read; the send test refuses to run while it is 0.
        page.m_nTransport = transport;
        page.Attach(&site, &doc);
        page.OnInitDialog();
        page.LoadFromDoc();
        page.m_nLoaded = 1;
    }

    // The requests the device received, without serial and transport.
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const auto& line : dev->Lines()) {
            std::istringstream in(line);
            std::string serial, via, rest;
            in >> serial >> via;
            std::getline(in, rest);
            // The rest still begins with the blank after the second word, which substr(1) drops: "
            // EIRSP MODE=1" becomes "EIRSP MODE=1". A line of two words leaves nothing, and
            // substr(1) on an empty string would throw.
            out.push_back(rest.empty() ? rest : rest.substr(1));
        }
        return out;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : cmd.boxes) out.push_back(b.text);
        return out;
    }
    // Errors of an exchange are shown by the view through its own host, apart from the page's
    // boxes in BoxTexts, so a test can tell which side spoke.
    std::vector<std::string> ViewMessages() const {
        std::vector<std::string> out;
        for (const auto& m : host.messages) out.push_back(U8(m.text));
        return out;
    }
};

}  // namespace rectest
