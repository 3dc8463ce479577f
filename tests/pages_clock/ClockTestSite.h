/*
 * Stands in for the window side of the clock page, so tests can run the page without any user
 * interface. Calls from the page are written into public lists, counters and flags, which a test
 * reads afterwards. Nothing happens by itself: starting the timer only sets a flag, and the test
 * has to deliver the ticks.
 */
#pragma once
// A page site that also offers what the clock page needs of the view, and a
// clock window that records what the page asks of it.

#include <string>
#include <vector>

#include "core/pages/SetCurTime.h"
#include "platform/Cp932.h"
#include "tests/pages/TestPages.h"

namespace clocktest {

inline std::string U8(const std::u16string& s) { return qubo::cp932::ToUtf8(s); }

class ClockSite : public pagetest::FakeSite, public ICurTimeSite {
public:
    // Not owned. The test must set it before the page asks for it, as it is null until then.
    CQuboViewComm* comm = nullptr;
    std::vector<std::u16string> infos, progress;
    int progressHides = 0;
    std::vector<std::pair<int, int>> dspReloads;  // transport, parts
    std::function<void(int, int)> onReload;

    CQuboViewComm* ViewComm() override { return comm; }
    void ShowProgress(std::u16string_view t) override { progress.emplace_back(t); }
    void HideProgress() override { ++progressHides; }
    void ShowInfoBox(std::u16string_view t) override { infos.emplace_back(t); }
    void ReloadDspList(int transport, int parts) override {
        dspReloads.emplace_back(transport, parts);
        // Calling an empty std::function throws, so a reload without a handler is only recorded.
        if (onReload) onReload(transport, parts);
    }
};

class ClockView : public ICurTimeView {
public:
    std::vector<int> timerStarts;
    int timerStops = 0, waitBoxes = 0, waitBoxesDestroyed = 0;
    bool timerRunning = false, radiosEnabled = true;
    std::vector<int64_t> pickerTimes;

    void StartFollowUpTimer(int ms) override {
        timerStarts.push_back(ms);
        timerRunning = true;
    }
    void StopFollowUpTimer() override {
        ++timerStops;
        timerRunning = false;
    }
    void ShowWaitBox(std::u16string_view) override { ++waitBoxes; }
    void DestroyWaitBox() override { ++waitBoxesDestroyed; }
    void SetPickerTime(int64_t t) override { pickerTimes.push_back(t); }
    void EnableRadios(bool e) override { radiosEnabled = e; }
};

}  // namespace clocktest
