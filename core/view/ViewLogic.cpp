#include "core/view/ViewLogic.h"

#include "core/comm/CommJob.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/store/AddressListUpdate.h"

namespace {

constexpr int kPollMs = 1000;
constexpr int kVisibleMs = 100;
constexpr int kCloseWaitMs = 500;
constexpr int kDeviceChangeMs = 1000;

}  // namespace

CQuboViewLogic::CQuboViewLogic(IViewHost& host, CQuboDocData& doc) : CQuboViewComm(host, doc), m_view(host) {}

void CQuboViewLogic::InitialUpdate(int savedTab) {
    m_nViewState = VIEW_INITIALISED;
    m_nUsbPageCode = 0;
    m_nLanPageCode = 0;
    m_nTransport = savedTab == kTransportLan ? kTransportLan : kTransportUsb;
    m_dwUsbSerial = 0;
    m_strLanAddress.clear();
    m_nLanPort = 0;
    m_strLanPassword.clear();
    m_view.StartTimer(IDT_WAIT_VISIBLE, kVisibleMs);
}

bool CQuboViewLogic::BusyBeyond(int ownDepth, bool searchCounts) const {
    const int usb = g_nUsbCommResult.load(std::memory_order_acquire);
    const int lan = g_nLanCommResult.load(std::memory_order_acquire);
    // Between two exchanges of one sequence no result is pending, but the idle
    // flag is still 0; and a handler that waited must return before the frame goes.
    return usb == COMM_PENDING || lan == COMM_PENDING || usb == COMM_MANY_DEVICES ||
           (searchCounts && g_bSearching.load() == 1) || g_bCommIdle.load() == 0 || m_bChecking ||
           m_nHandlerDepth > ownDepth;
}

bool CQuboViewLogic::CanStartExchange(bool searchCounts) const {
    // The calling timer handler is the one level of depth allowed.
    return !m_bCloseWaiting && m_nViewState != VIEW_CLOSING && !BusyBeyond(1, searchCounts);
}

int CQuboViewLogic::RunConnectionCheck(int lock, bool* waited) {
    m_bChecking = true;
    const int r = CheckUsbConnection(lock, UsbCheckWait{{}, true, waited});
    m_bChecking = false;
    return r;
}

void CQuboViewLogic::OnTimer(int id) {
    m_view.KillTimer(id);
    HandlerScope scope(*this);
    switch (id) {
    case IDT_WAIT_VISIBLE:
        if (!m_view.IsViewVisible()) {
            m_view.StartTimer(IDT_WAIT_VISIBLE, kVisibleMs);
            break;
        }
        m_view.StartTimer(IDT_USB_POLL, kPollMs);
        m_nViewState = VIEW_VISIBLE;
        if (m_nTransport == kTransportLan) m_view.ShowLanTab();
        break;

    case IDT_USB_POLL: {
        if (m_nViewState == VIEW_CLOSING) break;
        // Another exchange on the way (a LAN read, a menu command): look again later.
        if (!CanStartExchange()) {
            if (!m_bCloseWaiting) m_view.StartTimer(IDT_USB_POLL, kPollMs);
            break;
        }
        const uint32_t before = m_dwUsbSerial;
        RunConnectionCheck(0);
        if (m_dwUsbSerial != 0) {
            // After a cancelled reboot wait the pages hold a device: the check
            // asked about another one (its answer decides), and unsent settings
            // are asked about before the same one is read again.
            if (!m_bCloseWaiting && !IsOtherUsbDevice(before, m_dwUsbSerial) &&
                MayDropUnsent(kTransportUsb, IDS_UNSENT_CONTINUE))
                UsbRcvAll();
        } else if (!m_bCloseWaiting) {
            m_view.StartTimer(IDT_USB_POLL, kPollMs);
        }
        break;
    }

    case IDT_CLOSE_WAIT: {
        // Give up a wait on several devices.
        EndSeveralDevicesWait();
        m_view.StartTimer(IDT_CLOSE_WAIT, kCloseWaitMs);
        // The user answers another box first: the closing box stays off it.
        if (m_view.BoxShown()) {
            if (m_bClosingShown) m_view.HideProgress();
            m_bClosingShown = false;
            break;
        }
        m_view.ShowProgress(u"");
        m_view.ShowProgress(LoadResString(IDS_CLOSING));
        m_bClosingShown = true;
        if (BusyBeyond(1)) break;
        m_view.KillTimer(IDT_CLOSE_WAIT);
        m_view.HideProgress();
        m_bClosingShown = false;
        m_view.PostClose();
        break;
    }

    case IDT_DEVICE_CHANGE:
        // Before the first complete read the poll looks after the connection.
        if (!m_view.Pages(kTransportUsb).IsLoaded(PAGE_DEVICE)) break;
        if (m_bCloseWaiting || m_nViewState == VIEW_CLOSING) break;
        if (!CanStartExchange()) {
            m_view.StartTimer(IDT_DEVICE_CHANGE, kDeviceChangeMs);
            break;
        }
        // None found since a cancelled reboot wait: the poll looks for it and asks.
        if (m_dwUsbSerial == 0) break;
        RunConnectionCheck(1);
        break;

    case IDT_USB_READ:
        if (m_dwUsbSerial == 0 || m_bCloseWaiting || m_nViewState == VIEW_CLOSING) break;
        if (CanStartExchange())
            StartUsbRcvAll();
        else
            m_view.StartTimer(IDT_USB_READ, kPollMs);
        break;

    default:
        break;
    }
}

void CQuboViewLogic::OnDeviceChange() {
    m_view.KillTimer(IDT_DEVICE_CHANGE);
    m_view.StartTimer(IDT_DEVICE_CHANGE, kDeviceChangeMs);
    // Only a wait on several devices ends here; a running exchange keeps its
    // result and its wait, and the check above runs once it is over.
    EndSeveralDevicesWait();
}

int CQuboViewLogic::ConfirmClose() {
    // The LAN side matters once a LAN device was read.
    if (!MayDropUnsent(kTransportUsb, IDS_UNSENT_EXIT) ||
        (!m_strLanAddress.empty() && !MayDropUnsent(kTransportLan, IDS_UNSENT_EXIT))) {
        KeepOpen();
        return 0;
    }
    // Every close comes here (the window manager, the menu, the close wait's
    // own); none deletes the window under the loop of a box that is up.
    if (!IsBusy() && !m_view.BoxShown()) {
        m_nViewState = VIEW_CLOSING;
        m_bCloseWaiting = false;
        return 1;
    }
    m_bCloseWaiting = true;
    m_view.StartTimer(IDT_CLOSE_WAIT, kCloseWaitMs);
    m_view.KillTimer(IDT_USB_POLL);
    return 0;
}

void CQuboViewLogic::KeepOpen() {
    // A put-off close stopped the poll; the user keeps the program, so it goes on.
    if (m_bCloseWaiting && m_nViewState == VIEW_VISIBLE && m_dwUsbSerial == 0)
        m_view.StartTimer(IDT_USB_POLL, kPollMs);
    m_bCloseWaiting = false;
}

void CQuboViewLogic::OnGetSettingsUsb() {
    HandlerScope scope(*this);
    // A LAN search does not touch the USB link.
    if (!CanStartExchange(false)) return;
    if (!CheckBeforeMenuRead()) return;
    if (MayDropUnsent(kTransportUsb, IDS_UNSENT_CONTINUE)) StartUsbRcvAll();
}

void CQuboViewLogic::OnFactoryReset() {
    HandlerScope scope(*this);
    if (!CanStartExchange(false)) return;
    if (!m_view.AskYesNo(LoadResString(IDS_FACTORY_RESET_ASK))) return;
    int reset = 0;
    {
        // Nothing else may start on the link while the device resets.
        ExchangeScope busy(this, ExchangeOptions().Busy());
        reset = FactoryReset(Target(kTransportUsb));
    }
    if (reset != 1) return;
    TellAddressListSave(RemoveAddressEntry(m_dwUsbSerial));
    m_view.RefreshAddressLists();
    if (CheckBeforeMenuRead()) StartUsbRcvAll();
}

bool CQuboViewLogic::CheckBeforeMenuRead() {
    // The poll found its device once; since then another may have been
    // attached, even after a read that failed. Another device gets the
    // check's question, whose answer decides whether it is read.
    const uint32_t before = m_dwUsbSerial;
    for (;;) {
        bool waited = false;
        const int r = RunConnectionCheck(1, &waited);
        // A close asked for meanwhile ends the command, as it ends the poll.
        if (m_bCloseWaiting || m_nViewState == VIEW_CLOSING) return false;
        if (!waited) return !(r == 1 && IsOtherUsbDevice(before, m_dwUsbSerial));
        // A wait on several devices ended with a device change: the device attached now decides.
    }
}
