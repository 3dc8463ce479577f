#include "core/comm/ViewComm.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/comm/CommWait.h"
#include "core/comm/CommWorkers.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/proto/ComData.h"
#include "core/proto/ReplyParser.h"
#include "core/store/AddressListUpdate.h"
#include "core/store/SettingsExport.h"
#include "core/trace/Trace.h"
#include "core/util/ErrorMessages.h"

namespace {

constexpr int kRequestBuffer = 64;
constexpr int kWriteReply = 64;
constexpr int kClockReply = 512;
constexpr int kInfoReply = 1024;
constexpr int kRecordReply = 128;
constexpr int kRecordData = 64;
constexpr int kCompleteRead = 13;

std::u16string Num(long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::u16string(buf, r.ptr);
}

std::u16string Str(uint32_t id) { return LoadResString(id); }

// A request of one command with text items, in a zeroed 64-byte buffer.
struct Request {
    unsigned char buf[kRequestBuffer] = {};
    int length = 0;
};

Request MakeRequest(std::u16string_view cmd, std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> items = {}) {
    Request r;
    int n = St_ComData_BeginCmd(cmd, r.buf, kRequestBuffer);
    for (const auto& [key, value] : items) n = St_ComData_AddStrParam(key, value, r.buf, kRequestBuffer, n);
    r.length = St_ComData_EndCmd(r.buf, kRequestBuffer, n);
    return r;
}

Request MakeRecordInfoRequest() {
    Request r;
    int n = St_ComData_BeginCmd(u"EISUC", r.buf, kRequestBuffer);
    n = St_ComData_AddIntParam(u"MODE", 0, r.buf, kRequestBuffer, n);
    n = St_ComData_AddIntParam(u"RANGE", 100, r.buf, kRequestBuffer, n);
    r.length = St_ComData_EndCmd(r.buf, kRequestBuffer, n);
    return r;
}

// The two values a read of all settings takes from the record information.
void TakeRecordInfo(DeviceParams& edit, const unsigned char* data) {
    edit.m_nRecInterval = data[20] | (data[21] << 8);
    edit.m_byCh2Unit = data[32];
}

}  // namespace

CQuboViewComm::CQuboViewComm(ICommHost& host, CQuboDocData& doc) : m_host(host), m_doc(doc) {}

// ---- running exchanges ----

void CQuboViewComm::BeginExchange(int transport) {
    int& n = m_nExchanges[transport == kTransportLan ? 1 : 0];
    if (n++ == 0) m_host.LockSettingsSheets(transport, true);
}

void CQuboViewComm::EndExchange(int transport) {
    int& n = m_nExchanges[transport == kTransportLan ? 1 : 0];
    if (n > 0 && --n == 0) m_host.LockSettingsSheets(transport, false);
}

// ---- waits ----

void CQuboViewComm::ShowErrorCode(int code, uint32_t titleId, bool trace) {
    std::u16string text;
    if (!GetErrorMessage(code, text)) text = Str(titleId) + u"(" + Num(code) + u")";
    if (trace) SendTraceLine(text);
    m_host.ShowMessage(text, MessageIcon::Error);
}

int CQuboViewComm::WaitDone(int transport, CommJob& job, CommWorker worker, std::atomic<int>& result,
                            bool errorBox, uint32_t titleId, bool trace) {
    ExchangeScope running(*this, transport);
    const int r = RunCommJob(job, result, worker);
    if (errorBox && r < 0) ShowErrorCode(r, titleId, trace);
    return r;
}

int CQuboViewComm::UsbWaitDone(CommJob& job, CommWorker worker) {
    return WaitDone(kTransportUsb, job, worker, g_nUsbCommResult, true, IDS_USB_ERROR, true);
}
int CQuboViewComm::LanWaitDone(CommJob& job, CommWorker worker) {
    return WaitDone(kTransportLan, job, worker, g_nLanCommResult, true, IDS_LAN_ERROR, false);
}
int CQuboViewComm::UsbPumpUntilDone(CommJob& job, CommWorker worker) {
    return WaitDone(kTransportUsb, job, worker, g_nUsbCommResult, false, IDS_USB_ERROR, false);
}
int CQuboViewComm::LanPumpUntilDone(CommJob& job, CommWorker worker) {
    return WaitDone(kTransportLan, job, worker, g_nLanCommResult, false, IDS_LAN_ERROR, false);
}

void CQuboViewComm::PrepareUsbJob(CommJob&) { g_dwUsbSerial.store(m_dwUsbSerial); }

void CQuboViewComm::SetLanTargetOf(CommJob& job, std::u16string_view address, int32_t port,
                                   std::u16string_view password) {
    job.m_strLanAddress = address;
    job.m_nLanPort = port;
    job.m_strLanPassword = password;
}

void CQuboViewComm::TakePair(int transport, CommJob& job) {
    ParamsPair p = m_doc.Pair(transport);
    job.m_recv = p.recv;
    job.m_edit = p.edit;
}

void CQuboViewComm::CopyPair(int transport, CommJob& job) {
    ParamsPair p = m_doc.Pair(transport);
    p.recv = job.m_recv;
    p.edit = job.m_edit;
}

void CQuboViewComm::WriteExport() { WriteSettingsTextFile(m_doc); }

// ---- connection ----

int CQuboViewComm::CheckUsbConnection(int lock) {
    if (lock == 1) {
        g_bCommIdle = 0;
        m_host.EnablePages(false, false);
        m_host.SetStatusText(Str(IDS_USB_BUSY));
    }
    CommJob job;
    int r = RunCommJob(job, g_nUsbCommResult, Sb_UsbComm_Thread_CheckDevice);
    if (r == COMM_MANY_DEVICES) {
        m_host.ShowMessage(Str(IDS_MANY_DEVICES), MessageIcon::Warning);
        // Ends when a device arrives or is removed, or when the shut-down gives up.
        PumpUntil([] { return g_nUsbCommResult.load(std::memory_order_acquire) != COMM_MANY_DEVICES; });
        r = g_nUsbCommResult.load(std::memory_order_acquire);
    } else if (r == 1) {
        const uint32_t found = job.m_dwFoundSerial;
        if (IsOtherUsbDevice(m_dwUsbSerial, found)) {
            if (m_host.AskYesNo(Str(IDS_DEVICE_CHANGED))) {
                bool go = true;
                if (HasUnsentSettings(kTransportUsb) != 0)
                    go = m_host.AskYesNo(u"(" + Str(IDS_USB_SETTINGS) + u")\n" + Str(IDS_UNSENT_CONTINUE));
                if (go) m_host.StartTimer(IDT_USB_READ, 1000);
            }
        }
        m_dwUsbSerial = found;
    }
    if (lock == 1) {
        g_bCommIdle = 1;
        m_host.EnablePages(true, false);
    }
    m_host.SetStatusText(u"");
    return r;
}

bool CQuboViewComm::IsOtherUsbDevice(uint32_t before, uint32_t found) const {
    return before != 0 && before != found && found != m_doc.m_usbEdit.UINF.SER;
}

// ---- page coordination ----

int CQuboViewComm::HasUnsentSettings(int transport) {
    return m_host.Pages(transport).GetUnsentMask(transport == kTransportUsb ? m_nUsbPageCode : m_nLanPageCode);
}

void CQuboViewComm::ClearModifiedPages(int transport) { m_host.Pages(transport).ClearModified(); }

void CQuboViewComm::CommitPages(int transport) { m_host.Pages(transport).CommitBaseline(); }

bool CQuboViewComm::CheckPagesBeforeSend(int transport) {
    ICommPages& pages = m_host.Pages(transport);
    for (int page : {PAGE_DEVICE, PAGE_NETWORK, PAGE_BROWSER}) {
        if (!pages.IsShown(page) || (page == PAGE_DEVICE && !pages.IsLoaded(page))) continue;
        if (!pages.CheckLeave(page)) return false;
    }
    const int shown = transport == kTransportUsb ? m_nUsbPageCode : m_nLanPageCode;
    static constexpr std::pair<int, uint32_t> mailPages[] = {{PAGE_CURRENT, IDS_CAPTION_CURRENT},
                                                             {PAGE_ALARM, IDS_CAPTION_ALARM},
                                                             {PAGE_SENDRECDATA, IDS_CAPTION_SENDRECDATA}};
    for (const auto& [page, titleId] : mailPages) {
        if (!pages.IsShown(page)) continue;
        std::u16string text;
        const int code = pages.CheckAndStore(page, text);
        if (code >= 0) {
            if (shown == page) pages.CopyMailFtpToSiblings(page);
            continue;
        }
        const std::u16string title = Str(titleId);
        if (code == -1)
            m_host.ShowMessage(Str(IDS_INVALID_INPUT) + u"(" + title + u")", MessageIcon::Warning);
        else if (code == -8)
            m_host.ShowMessage(u"[" + title + u"]\n" + text, MessageIcon::Warning);
        else if (code == -5 || code == -6)
            m_host.ShowMessage(text, MessageIcon::Warning);
        return false;
    }
    return true;
}

// ---- reading all settings ----

void CQuboViewComm::UsbRcvAll() {
    ExchangeScope running(*this, kTransportUsb);
    // The read goes into the job's copy; the document takes it only when the
    // whole read succeeded, so a broken read never mixes two devices' values.
    CommJob job;
    TakePair(kTransportUsb, job);
    ResetWorkingParams(job.Pair());
    PrepareUsbJob(job);

    g_bCommIdle = 0;
    m_host.EnablePages(false, true);
    m_host.EnableBasicSheet(kTransportUsb, false);
    m_host.SetStatusText(Str(IDS_USB_BUSY));
    m_host.ShowProgress(Str(IDS_USB_BUSY));

    const int r = UsbWaitDone(job, Sb_UsbComm_Thread_RcvAll);
    if (job.m_bAdjError) ShowErrorCode(COMM_SENSOR_ERROR, IDS_USB_ERROR, false);
    if (r >= kCompleteRead) {
        unsigned char data[kRecordData] = {};
        if (UsbReadRecordInfo(data) == 1) {
            TakeRecordInfo(job.m_edit, data);
            CopyPair(kTransportUsb, job);
            m_host.Pages(kTransportUsb).ReloadFromDoc();
        }
    }

    m_host.HideProgress();
    g_bCommIdle = 1;
    m_host.EnablePages(true, true);
    m_host.EnableBasicSheet(kTransportUsb, true);
    WriteExport();
    m_host.SetStatusText(u"");
}

void CQuboViewComm::StartUsbRcvAll() {
    m_host.Pages(kTransportUsb).EmptyGrids();
    UsbRcvAll();
}

int CQuboViewComm::LanRcvAll(std::u16string_view address, int32_t port, std::u16string_view password,
                             uint32_t* serial, std::u16string* name, char16_t* model) {
    ExchangeScope running(*this, kTransportLan);
    CommJob job;
    SetLanTargetOf(job, address, port, password);
    TakePair(kTransportLan, job);
    ResetWorkingParams(job.Pair());

    g_bCommIdle = 0;
    m_host.EnablePages(false, true);
    m_strLanAddress.clear();
    m_nLanPort = 0;
    m_host.EnableBasicSheet(kTransportLan, false);
    m_host.SetStatusText(Str(IDS_LAN_BUSY));
    m_host.ShowProgress(Str(IDS_LAN_BUSY));

    int ok = 0;
    const int r = LanWaitDone(job, Sb_NetComm_Thread_RcvAll);
    if (job.m_bAdjError) ShowErrorCode(COMM_SENSOR_ERROR, IDS_LAN_ERROR, false);
    if (r >= kCompleteRead) {
        // The device may still be busy after the read: five quiet tries, the sixth shows its error.
        for (int attempt = 1; attempt <= 6; ++attempt) {
            unsigned char data[kRecordData] = {};
            if (LanReadRecordInfo(job.m_strLanAddress, job.m_nLanPort, job.m_strLanPassword, data, attempt == 6) == 1) {
                TakeRecordInfo(job.m_edit, data);
                ok = 1;
                break;
            }
            PumpFor(std::chrono::seconds(1));
        }
    }
    if (ok) {
        CopyPair(kTransportLan, job);
        m_host.Pages(kTransportLan).ReloadFromDoc();
        if (serial) *serial = m_doc.m_lanEdit.UINF.SER;
        if (name) *name = m_doc.m_lanEdit.UINF.NAME;
        if (model) *model = m_doc.m_lanEdit.m_cModel;
        m_strLanAddress = job.m_strLanAddress;
        m_nLanPort = job.m_nLanPort;
        m_strLanPassword = job.m_strLanPassword;
    }

    m_host.HideProgress();
    g_bCommIdle = 1;
    m_host.EnablePages(true, true);
    m_host.EnableBasicSheet(kTransportLan, true);
    WriteExport();
    m_host.SetStatusText(u"");
    return ok;
}

// ---- sending settings ----

void CQuboViewComm::OnSendSettings() {
    // Held from the page checks to the end of the reboot wait.
    ExchangeScope running(*this, m_nTransport);
    g_bCommIdle = 0;
    m_host.EnablePages(false, true);
    if (m_nTransport == kTransportUsb) {
        m_host.SetStatusText(Str(IDS_USB_BUSY));
        UsbSendBaseParam();
    } else {
        m_host.SetStatusText(Str(IDS_LAN_BUSY));
        LanSendBaseParam();
    }
    g_bCommIdle = 1;
    m_host.EnablePages(true, true);
    m_host.SetStatusText(u"");
}

void CQuboViewComm::UsbSendBaseParam() {
    if (g_dwUsbSerial.load() == 0 || !m_host.Pages(kTransportUsb).IsLoaded(PAGE_DEVICE)) {
        m_host.ShowMessage(Str(IDS_READ_FIRST), MessageIcon::Information);
        return;
    }
    if (!CheckPagesBeforeSend(kTransportUsb)) return;
    m_host.ShowProgress(Str(IDS_USB_BUSY));

    unsigned char info[kInfoReply] = {};
    const int n = UsbReadDeviceInfo(info);
    if (n < 0) {
        m_host.HideProgress();
        return;
    }
    // The settings of one device are never sent to another.
    uint32_t ser = 0;
    St_ComData_GetHexParam(n, info, u"SER", ser);
    if (ser != m_doc.m_usbEdit.UINF.SER) {
        m_host.HideProgress();
        m_host.ShowMessage(Str(IDS_OTHER_DEVICE), MessageIcon::Warning);
        return;
    }
    const int bDhcp = m_doc.m_usbRecv.NETP.DHCP == 0 && m_doc.m_usbEdit.NETP.DHCP == 1 ? 1 : 0;

    CommJob job;
    TakePair(kTransportUsb, job);
    PrepareUsbJob(job);
    SendTraceLine(u"[Sb_UsbComm_Thread_SendBaseParam] Start");
    const int r = UsbWaitDone(job, Sb_UsbComm_Thread_SendBaseParam);
    // What was sent and read back is the device's now, whatever the outcome.
    CopyPair(kTransportUsb, job);
    if (r > 0) {
        UsbRestartAndWait();
        UsbStoreAddressEntry(bDhcp);
        m_host.Pages(kTransportUsb).ReloadDspList(3);
        m_host.Pages(kTransportUsb).RefreshTestSelection();
        CommitPages(kTransportUsb);
        m_host.ShowMessage(Str(IDS_COMM_DONE), MessageIcon::Information);
    }
    ClearModifiedPages(kTransportUsb);
    WriteExport();
    m_host.HideProgress();
}

void CQuboViewComm::LanSendBaseParam() {
    if ((m_strLanAddress.empty() && m_nLanPort == 0) || !m_host.Pages(kTransportLan).IsLoaded(PAGE_DEVICE)) {
        m_host.ShowMessage(Str(IDS_READ_FIRST), MessageIcon::Information);
        return;
    }
    if (!CheckPagesBeforeSend(kTransportLan)) return;
    m_host.ShowProgress(Str(IDS_LAN_BUSY));

    CommJob job;
    SetLanTargetOf(job, m_strLanAddress, m_nLanPort, m_strLanPassword);
    TakePair(kTransportLan, job);
    const int r = LanWaitDone(job, Sb_NetComm_Thread_SendBaseParam);
    CopyPair(kTransportLan, job);
    if (r > 0) {
        LanRestartAndWait();
        LanStoreAddressEntry();
        m_host.Pages(kTransportLan).ReloadDspList(3);
        m_host.Pages(kTransportLan).RefreshTestSelection();
        CommitPages(kTransportLan);
        m_host.ShowMessage(Str(IDS_COMM_DONE), MessageIcon::Information);
    }
    ClearModifiedPages(kTransportLan);
    WriteExport();
    m_host.HideProgress();
}

void CQuboViewComm::UsbRestartAndWait() {
    ExchangeScope running(*this, kTransportUsb);
    bool ready = false;
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
        CDevStatus status;
        ready = UsbReadStatus(status, true) == 1 && status.State() == 3;
    }
    if (!ready) return;
    UsbRestartDevice();
    m_dwUsbSerial = 0;  // found again once it is back
    m_host.HideProgress();
    UsbWaitReboot();
}

void CQuboViewComm::LanRestartAndWait() {
    ExchangeScope running(*this, kTransportLan);
    bool ready = false;
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
        CDevStatus status;
        ready = LanReadStatus(m_strLanAddress, m_nLanPort, m_strLanPassword, status, false) == 1 && status.State() == 3;
    }
    if (!ready) return;
    LanRestartDevice(m_strLanAddress, m_nLanPort, m_strLanPassword);
    // The device keeps answering for a moment after the command.
    const std::time_t sent = std::time(nullptr);
    PumpUntil([sent] { return std::time(nullptr) > sent + 3; });
    m_host.HideProgress();
    LanWaitReboot(m_strLanAddress, m_nLanPort, m_strLanPassword);
}

void CQuboViewComm::TellIfAddressListNotUpdated(int storeResult) {
    if (storeResult == ADDRLIST_NOT_UPDATED) m_host.ShowMessage(AddressListNotUpdatedMessage(), MessageIcon::Warning);
}

void CQuboViewComm::UsbStoreAddressEntry(int bDhcp) {
    bool appended = false;
    TellIfAddressListNotUpdated(MergeAddressEntry(bDhcp, MakeUsbAddressEntry(m_doc.m_usbEdit), &appended));
    if (appended) m_host.SetSearchPending();
    m_host.RefreshAddressLists();
}

void CQuboViewComm::LanStoreAddressEntry() {
    bool appended = false;
    TellIfAddressListNotUpdated(
        MergeAddressEntry(0, MakeLanAddressEntry(m_doc.m_lanEdit, m_strLanAddress, m_nLanPort), &appended));
    if (appended) m_host.SetSearchPending();
    m_host.RefreshAddressLists();
}

// ---- single exchanges ----

int CQuboViewComm::UsbExchange(int length, const unsigned char* request, unsigned char* reply, int capacity,
                               bool errorBoxes, int* replyLength) {
    CommJob job;
    if (length > 0) job.m_sendBytes.assign(request, request + length);
    job.m_nSendLength = length;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(capacity > 0 ? capacity : 0), 0);
    job.m_nRecvCapacity = capacity;
    job.m_pRecvBuffer = buffer.data();
    job.m_nWait = 0;
    PrepareUsbJob(job);
    const int r = errorBoxes ? UsbWaitDone(job, Sb_UsbComm_Thread_SendData)
                             : UsbPumpUntilDone(job, Sb_UsbComm_Thread_SendData);
    if (r > 0) {
        std::memcpy(reply, buffer.data(), static_cast<std::size_t>(job.m_nRecvLength));
        if (replyLength) *replyLength = job.m_nRecvLength;
    }
    return r;
}

int CQuboViewComm::LanExchange(int length, const unsigned char* request, unsigned char* reply, int capacity,
                               std::u16string_view address, int32_t port, std::u16string_view password,
                               bool errorBoxes, int* replyLength) {
    CommJob job;
    if (length > 0) job.m_sendBytes.assign(request, request + length);
    job.m_nSendLength = length;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(capacity > 0 ? capacity : 0), 0);
    job.m_nRecvCapacity = capacity;
    job.m_pRecvBuffer = buffer.data();
    job.m_nWait = 0;
    SetLanTargetOf(job, address, port, password);
    const int r = errorBoxes ? LanWaitDone(job, Sb_NetComm_Thread_SendData)
                             : LanPumpUntilDone(job, Sb_NetComm_Thread_SendData);
    if (r > 0) {
        std::memcpy(reply, buffer.data(), static_cast<std::size_t>(job.m_nRecvLength));
        if (replyLength) *replyLength = job.m_nRecvLength;
    }
    return r;
}

int CQuboViewComm::UsbWriteClock(std::u16string_view dtime) {
    m_doc.m_usbEdit.DTIM.DTIME = dtime;
    Request q = MakeRequest(u"WDTIM", {{u"DTIME", dtime}});
    unsigned char reply[kWriteReply] = {};
    return UsbExchange(q.length, q.buf, reply, kWriteReply, true) > 0 ? 1 : 0;
}

int CQuboViewComm::LanWriteClock(std::u16string_view dtime, std::u16string_view address, int32_t port,
                                 std::u16string_view password) {
    m_doc.m_lanEdit.DTIM.DTIME = dtime;
    Request q = MakeRequest(u"WDTIM", {{u"DTIME", dtime}});
    unsigned char reply[kWriteReply] = {};
    return LanExchange(q.length, q.buf, reply, kWriteReply, address, port, password, true) > 0 ? 1 : 0;
}

int CQuboViewComm::UsbReadClock() {
    Request q = MakeRequest(u"RDTIM");
    unsigned char reply[kClockReply] = {};
    int n = 0;
    if (UsbExchange(q.length, q.buf, reply, kClockReply, false, &n) <= 0) return 0;
    ParseReply(n, m_doc.UsbPair(), u"RDTIM", reply);
    if (m_host.Pages(kTransportUsb).IsShown(PAGE_SENDRECDATA)) m_host.Pages(kTransportUsb).SetClockReference();
    return 1;
}

int CQuboViewComm::LanReadClock(std::u16string_view address, int32_t port, std::u16string_view password) {
    Request q = MakeRequest(u"RDTIM");
    unsigned char reply[kClockReply] = {};
    int n = 0;
    if (LanExchange(q.length, q.buf, reply, kClockReply, address, port, password, false, &n) <= 0) return 0;
    ParseReply(n, m_doc.LanPair(), u"RDTIM", reply);
    if (m_host.Pages(kTransportLan).IsShown(PAGE_SENDRECDATA)) m_host.Pages(kTransportLan).SetClockReference();
    return 1;
}

int CQuboViewComm::UsbReadDeviceInfo(unsigned char* buffer) {
    SendTraceLine(u"[RUINF] Start");
    Request q = MakeRequest(u"RUINF");
    int n = 0;
    return UsbExchange(q.length, q.buf, buffer, kInfoReply, true, &n) > 0 ? n : -1;
}

int CQuboViewComm::UsbReadStatus(CDevStatus& status, bool errorBoxes) {
    SendTraceLine(u"[EBSTS] Start");
    Request q = MakeRequest(u"EBSTS");
    std::vector<unsigned char> reply(kInfoReply, 0);
    int n = 0;
    if (UsbExchange(q.length, q.buf, reply.data(), kInfoReply, errorBoxes, &n) <= 0) return 0;
    status.FillFromReply(reply.data(), n);
    return 1;
}

int CQuboViewComm::LanReadStatus(std::u16string_view address, int32_t port, std::u16string_view password,
                                 CDevStatus& status, bool errorBoxes) {
    SendTraceLine(u"[EBSTS] Start");
    Request q = MakeRequest(u"EBSTS");
    std::vector<unsigned char> reply(kInfoReply, 0);
    int n = 0;
    if (LanExchange(q.length, q.buf, reply.data(), kInfoReply, address, port, password, errorBoxes, &n) <= 0) return 0;
    status.FillFromReply(reply.data(), n);
    return 1;
}

int CQuboViewComm::UsbFactoryReset() {
    Request q = MakeRequest(u"EINIT", {{u"MODE", u"FACTORY"}});
    unsigned char reply[kWriteReply] = {};
    return UsbExchange(q.length, q.buf, reply, kWriteReply, true) > 0 ? 1 : 0;
}

int CQuboViewComm::UsbRestartDevice() {
    Request q = MakeRequest(u"EINIT", {{u"MODE", u"RESTART"}});
    unsigned char reply[kWriteReply] = {};
    return UsbExchange(q.length, q.buf, reply, kWriteReply, true) > 0 ? 1 : 0;
}

int CQuboViewComm::LanRestartDevice(std::u16string_view address, int32_t port, std::u16string_view password) {
    Request q = MakeRequest(u"EINIT", {{u"MODE", u"RESTART"}});
    unsigned char reply[kWriteReply] = {};
    return LanExchange(q.length, q.buf, reply, kWriteReply, address, port, password, true) > 0 ? 1 : 0;
}

int CQuboViewComm::UsbReadRecordInfo(unsigned char* buffer) {
    Request q = MakeRecordInfoRequest();
    unsigned char reply[kRecordReply] = {};
    if (UsbExchange(q.length, q.buf, reply, kRecordReply, true) <= 0) return 0;
    St_ComData_FindParam(reply, kRecordReply, u"DATA", buffer, kRecordData);
    return 1;
}

int CQuboViewComm::LanReadRecordInfo(std::u16string_view address, int32_t port, std::u16string_view password,
                                     unsigned char* buffer, bool errorBoxes) {
    Request q = MakeRecordInfoRequest();
    unsigned char reply[kRecordReply] = {};
    if (LanExchange(q.length, q.buf, reply, kRecordReply, address, port, password, errorBoxes) <= 0) return 0;
    St_ComData_FindParam(reply, kRecordReply, u"DATA", buffer, kRecordData);
    return 1;
}

void CQuboViewComm::UsbWaitReboot() {
    m_host.ShowWaitBox(Str(IDS_WAIT_REBOOT));
    const auto cancelled = [this] { return !m_host.IsWaitBoxVisible(); };
    for (;;) {
        PumpUiEvents();
        if (cancelled()) {
            m_host.DestroyWaitBox();
            m_host.StartTimer(IDT_USB_POLL, 1000);
            return;
        }
        CheckUsbConnection(0);
        if (m_dwUsbSerial != 0) {
            for (;;) {
                CDevStatus status;
                if (UsbReadStatus(status, false) == 1) {
                    m_host.DestroyWaitBox();
                    return;
                }
                if (PumpFor(std::chrono::seconds(1), cancelled)) break;
            }
            m_host.DestroyWaitBox();
            m_host.StartTimer(IDT_USB_POLL, 1000);
            return;
        }
        PumpFor(std::chrono::milliseconds(100), cancelled);
    }
}

void CQuboViewComm::LanWaitReboot(std::u16string_view address, int32_t port, std::u16string_view password) {
    m_host.ShowWaitBox(Str(IDS_WAIT_REBOOT));
    const auto cancelled = [this] { return !m_host.IsWaitBoxVisible(); };
    for (;;) {
        if (cancelled()) {
            m_host.DestroyWaitBox();
            return;
        }
        SendTraceLine(u"<Wait Reboot addr=" + std::u16string(address) + u" port=" + Num(port) + u" pass=****>");
        CDevStatus status;
        if (LanReadStatus(address, port, password, status, false) == 1 && status.State() == 1) {
            m_host.DestroyWaitBox();
            return;
        }
        PumpFor(std::chrono::milliseconds(500), cancelled);
    }
}

int CQuboViewComm::GetLanTarget(std::u16string& address, int32_t& port, std::u16string& password) const {
    if (m_strLanAddress.empty() || m_nLanPort == 0) return 0;
    address = m_strLanAddress;
    port = m_nLanPort;
    password = m_strLanPassword;
    return 1;
}

int CQuboViewComm::UsbSendDocData(std::u16string_view wcmd) {
    CommJob job;
    TakePair(kTransportUsb, job);
    job.m_strCommand = wcmd;
    PrepareUsbJob(job);
    const int r = UsbWaitDone(job, Sb_UsbComm_Thread_SendDocData);
    CopyPair(kTransportUsb, job);
    return r;
}

int CQuboViewComm::LanSendDocData(std::u16string_view wcmd, std::u16string_view address, int32_t port,
                                  std::u16string_view password) {
    CommJob job;
    TakePair(kTransportLan, job);
    job.m_strCommand = wcmd;
    SetLanTargetOf(job, address, port, password);
    const int r = LanWaitDone(job, Sb_NetComm_Thread_SendDocData);
    CopyPair(kTransportLan, job);
    return r;
}
