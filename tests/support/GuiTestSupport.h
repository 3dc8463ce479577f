#pragma once
// What every GUI suite shares: its main (linked from qubo_gui_test_support),
// the event pump and screenshots as PNG.

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

class wxApp;
class wxWindow;
struct _GtkWidget;

namespace qubotest {

// How the shared main starts a suite. A suite that needs other settings
// defines GuiTestMainOptions() and changes them there.
struct GuiTestOptions {
    // The application object; empty for a plain wxApp.
    std::function<wxApp*()> makeApp;
    // False where the tests start the application themselves.
    bool callOnInit = true;
    // A network namespace of its own with only loopback up, entered before
    // any thread exists: the LAN side searches as soon as it exists.
    bool privateNetwork = true;
    // TZ for the whole run; nullptr keeps the caller's.
    const char* timeZone = nullptr;
    // The longest a modal dialog may stay open in any test (see ModalLimit).
    std::chrono::milliseconds modalLimit{30000};
    // The longest a test may run (see TestTimeLimit).
    std::chrono::seconds testLimit{240};
};
void GuiTestMainOptions(GuiTestOptions& options);

// True when the process left the network namespace it started in.
bool InPrivateNetwork();

// Handles what is pending once: queued events, native events, idle time.
void PumpOnce();
// While one is held, a modal dialog still open when the limit runs out fails
// the running test and is closed, so that a wait on it ends. The shared main
// holds one for the whole run; a test may hold a shorter one for a span.
class ModalLimit {
public:
    explicit ModalLimit(std::chrono::milliseconds limit);
    ~ModalLimit();
    ModalLimit(const ModalLimit&) = delete;
    ModalLimit& operator=(const ModalLimit&) = delete;

private:
    std::chrono::milliseconds m_previous{0};
};

// While one is held, every modal dialog and message box must name an owner
// that outlives it, or the running test fails: a top-level window (not a
// page or control inside one) that is no transient box (wxWS_EX_TRANSIENT,
// the progress and search boxes), owned in turn by such windows up to one
// without owner, and still there when the box closes. The shared main holds one.
class OwnerCheck {
public:
    OwnerCheck();
    ~OwnerCheck();
    OwnerCheck(const OwnerCheck&) = delete;
    OwnerCheck& operator=(const OwnerCheck&) = delete;

private:
    struct Watch;
    Watch* m_pWatch;
};

// While one is held, a test that runs past the limit ends the suite with a
// line naming it: a wait that nothing bounds then ends well before ctest's
// time-out. The shared main holds one.
class TestTimeLimit {
public:
    explicit TestTimeLimit(std::chrono::seconds limit);
    ~TestTimeLimit();
    TestTimeLimit(const TestTimeLimit&) = delete;
    TestTimeLimit& operator=(const TestTimeLimit&) = delete;

private:
    struct State;
    State* m_pState;  // a listener of the test run's while held
    std::thread m_watch;
};

// Keeps the events flowing for the span.
void Pump(std::chrono::milliseconds span = std::chrono::milliseconds(150));
// Keeps the events flowing until done() holds or the limit is up; done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The header window of a generic report list (its child at the top), or null.
wxWindow* ListHeader(wxWindow* list);

// The first control inside w that takes the keyboard, or null.
wxWindow* FirstFocusable(wxWindow* w);

// The mouse, as a user moves it: pressed at from, moved to `to` in a few
// steps, released; both points in window's client coordinates.
void DragMouse(wxWindow* window, const wxPoint& from, const wxPoint& to);

// The screen point at the middle of a toolkit widget, where the user clicks it.
wxPoint WidgetCentre(_GtkWidget* widget);

// The pointer moved to the middle of the window and the mouse wheel turned
// there, down for notches > 0, up for notches < 0, as the user's hand does.
bool TurnMouseWheel(wxWindow* window, int notches);

// The part of the screen the X server shows now, read over a connection of
// its own (the toolkit's screen DC may hand back an old picture and stops
// later repaints under Xvfb). Clipped to the screen; not IsOk() when it
// cannot be read.
wxImage GrabScreen(const wxRect& area);
// That part of the screen as a PNG file.
bool SaveScreenPng(const wxRect& area, const std::string& file);
// The window raised and drawn, then its place on the screen as a PNG file.
bool SaveWindowPng(wxWindow* window, const std::string& file);

}  // namespace qubotest
