#pragma once
// The main view's timer state machine without its window: wait until the
// window is visible, poll the USB connection until one device is found and
// read it, check again after a device change, and keep the program open at
// shut-down until the running work has ended. The wx view is its host.

#include <atomic>
#include <cstdint>

#include "core/comm/ViewComm.h"
#include "core/lan/LanSearch.h"

// View timers of its own (the exchanges start IDT_USB_POLL, IDT_DEVICE_CHANGE
// and IDT_USB_READ).
inline constexpr int IDT_WAIT_VISIBLE = 0x7000;
inline constexpr int IDT_CLOSE_WAIT = 0x7003;

enum ViewState : int32_t {
    VIEW_CREATED = 0,
    VIEW_INITIALISED = 1,
    VIEW_VISIBLE = 2,
    VIEW_CLOSING = 3,
};

// What the view's window offers beyond the exchanges' host.
class IViewHost : public ICommHost {
public:
    virtual void KillTimer(int id) = 0;
    virtual bool IsViewVisible() = 0;
    // Makes the LAN tab the shown one.
    virtual void ShowLanTab() = 0;
    // Asks the main frame to close, after the current handler has returned;
    // its close handler asks ConfirmClose again.
    virtual void PostClose() = 0;
    // Another box of the program is up (a message box, a dialog, a picker, a
    // wait box): the frame must not go from under its loop, and the closing
    // box must not cover it.
    virtual bool BoxShown() { return false; }
};

class CQuboViewLogic : public CQuboViewComm {
public:
    CQuboViewLogic(IViewHost& host, CQuboDocData& doc);

    int32_t m_nViewState = VIEW_CREATED;

    // The initial update's state: the saved tab, no device, no LAN target,
    // and the wait for the window to become visible.
    void InitialUpdate(int savedTab);

    // One of the view's timers has fired.
    void OnTimer(int id);

    // A device of the family arrived or was removed.
    void OnDeviceChange();

    // 1 when the main frame may close now; 0 keeps it open (the user said No,
    // or work still runs and the close-wait timer closes the frame later).
    int ConfirmClose();

    // Menu commands. Each refuses while another exchange runs (a LAN search
    // may run: it does not touch the USB link), and reads the USB device
    // attached when it is given.
    void OnGetSettingsUsb();
    void OnFactoryReset();

    // True while an exchange, a device wait, a LAN search or a handler of the
    // view that waits for one is on the way; the frame must not go meanwhile.
    bool IsBusy() const { return BusyBeyond(0); }

    // Held while a handler of the view runs (timers, menu commands): a close
    // that comes from a nested wait is put off until the handler has returned.
    class HandlerScope {
    public:
        explicit HandlerScope(CQuboViewLogic& v) : m_v(v) { ++m_v.m_nHandlerDepth; }
        ~HandlerScope() { --m_v.m_nHandlerDepth; }
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        CQuboViewLogic& m_v;
    };

    CQuboDocData& Doc() { return m_doc; }
    // The view's window, for what the pages ask of it beyond the exchanges.
    IViewHost& Host() { return m_view; }

private:
    bool BusyBeyond(int ownDepth, bool searchCounts = true) const;
    // No exchange, no connection check and no other handler below this one;
    // without searchCounts a LAN search may run.
    bool CanStartExchange(bool searchCounts = true) const;
    bool IsClosing() const override { return m_bCloseWaiting || m_nViewState == VIEW_CLOSING; }
    // `waited`: set when the check waited on several devices.
    int RunConnectionCheck(int lock, bool* waited = nullptr);
    // The connection check before a read from the menu; false when it asked
    // about another device and leaves the read to that answer.
    bool CheckBeforeMenuRead();
    void KeepOpen();

    IViewHost& m_view;
    int m_nHandlerDepth = 0;
    bool m_bChecking = false;
    bool m_bCloseWaiting = false;
    // The close wait shows its box.
    bool m_bClosingShown = false;
};
