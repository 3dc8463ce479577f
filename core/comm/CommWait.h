#pragma once
// The one wait of the user-interface thread: dispatch pending events, sleep
// 10 ms, look again. The application hands in its event pump once (wx: a
// YieldFor of the user-input-free events); tests hand in their own.

#include <chrono>
#include <functional>

// Called on the user-interface thread before any wait; an empty pump only sleeps.
void SetUiPump(std::function<void()> pump);

// Dispatches pending events once.
void PumpUiEvents();

// Pump, sleep 10 ms, until done() holds; done is asked after each pass.
void PumpUntil(const std::function<bool()>& done);

// PumpUntil for a time, ended early when stop() holds (an empty stop never does).
// Returns true when stop() ended it.
bool PumpFor(std::chrono::milliseconds span, const std::function<bool()>& stop = {});
