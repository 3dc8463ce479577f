/*
 * Keeps a thread's events moving while it waits, by running one stored pump between short sleeps.
 * PumpFor adds a deadline and an early stop by folding both into the condition it gives PumpUntil.
 */
#include "core/comm/CommWait.h"

#include <thread>

namespace {

std::function<void()>& Pump() {
    static std::function<void()> pump;
    return pump;
}

constexpr auto kPass = std::chrono::milliseconds(10);

}  // namespace

void SetUiPump(std::function<void()> pump) { Pump() = std::move(pump); }

void PumpUiEvents() {
    if (Pump()) Pump()();
}

void PumpUntil(const std::function<bool()>& done) {
    // The condition is asked last, so even one that already holds costs a pass.
    do {
        PumpUiEvents();
        std::this_thread::sleep_for(kPass);
    } while (!done());
}

bool PumpFor(std::chrono::milliseconds span, const std::function<bool()>& stop) {
    const auto end = std::chrono::steady_clock::now() + span;
    bool stopped = false;
    PumpUntil([&] {
        // Asked before the clock: if both hold, the result is true.
        if (stop && stop()) {
            stopped = true;
            return true;
        }
        return std::chrono::steady_clock::now() >= end;
    });
    return stopped;
}
