#include <wx/app.h>
#include <wx/evtloop.h>

#include <thread>

#include "tests/support/GuiTestSupport.h"

namespace qubotest {

void PumpOnce() {
    wxTheApp->ProcessPendingEvents();
    // YieldFor, unlike wxYield, may run inside a yield (a timer's step that pumps).
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    else
        wxYield();
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        PumpOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Pump(std::chrono::milliseconds span) {
    PumpUntil([] { return false; }, span);
}

}  // namespace qubotest
