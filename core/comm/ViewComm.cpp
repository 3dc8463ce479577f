#include "core/comm/ViewComm.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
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

// A read of all settings: nothing else starts, no page takes input.
ExchangeOptions ReadAllOptions(int transport, std::u16string status) {
    return ExchangeOptions()
        .LockSheets(transport)
        .Busy()
        .BasicSheetOff(transport)
        .WithStatus(std::move(status));
}

// The two values a read of all settings takes from the record information.
void TakeRecordInfo(DeviceParams& edit, const unsigned char* data) {
    edit.m_nRecInterval = data[20] | (data[21] << 8);
    edit.m_byCh2Unit = data[32];
}

}  // namespace

CQuboViewComm::CQuboViewComm(ICommHost& host, CQuboDocData& doc) : m_host(host), m_doc(doc) {}

// ---- running exchanges ----

namespace {
int SideOf(int transport) { return transport == kTransportLan ? 1 : 0; }
}  // namespace

void CQuboViewComm::BeginExchange(const ExchangeOptions& o) {
    if (o.lockTransport >= 0 && m_nSheetLocks[SideOf(o.lockTransport)]++ == 0)
        m_host.LockSettingsSheets(o.lockTransport, true);
    if (o.busy) ShowIdleState();
    if (o.basicSheet >= 0 && m_nBasicSheetOff[SideOf(o.basicSheet)]++ == 0)
        m_host.EnableBasicSheet(o.basicSheet, false);
    if (!o.status.empty()) {
        m_statusTexts.push_back(o.status);
        m_host.SetStatusText(o.status);
    }
}

void CQuboViewComm::EndExchange(const ExchangeOptions& o) {
    if (o.busy) ShowIdleState();
    if (int& n = m_nBasicSheetOff[SideOf(o.basicSheet)]; o.basicSheet >= 0 && n > 0 && --n == 0)
        m_host.EnableBasicSheet(o.basicSheet, true);
    if (!o.status.empty() && !m_statusTexts.empty()) {
        m_statusTexts.pop_back();
        m_host.SetStatusText(m_statusTexts.empty() ? std::u16string() : m_statusTexts.back());
    }
    if (int& n = m_nSheetLocks[SideOf(o.lockTransport)]; o.lockTransport >= 0 && n > 0 && --n == 0)
        m_host.LockSettingsSheets(o.lockTransport, false);
}

void CQuboViewComm::ShowIdleState() {
    // One state for the buttons of every page, shown or not, of both sides:
    // while anything holds the link, nothing the user presses may start another exchange.
    m_host.EnablePages(g_bCommIdle.load() == 1, true);
}

// ---- targets and waits ----

DeviceTarget CQuboViewComm::Target(int transport) const {
    if (transport != kTransportLan) return DeviceTarget::Usb(m_dwUsbSerial);
    // The LAN device read last; none while the address or the port is missing.
    if (m_strLanAddress.empty() || m_nLanPort == 0) return DeviceTarget::Lan(u"", 0, u"");
    return DeviceTarget::Lan(m_strLanAddress, m_nLanPort, m_strLanPassword);
}

void CQuboViewComm::SetLanTarget(const DeviceTarget& target) {
    m_strLanAddress = target.address;
    m_nLanPort = target.port;
    m_strLanPassword = target.password;
}

void CQuboViewComm::ForgetLanTarget() {
    m_strLanAddress.clear();
    m_nLanPort = 0;
}

void CQuboViewComm::ShowErrorCode(int code, uint32_t titleId, bool trace) {
    std::u16string text;
    if (!GetErrorMessage(code, text)) text = Str(titleId) + u"(" + Num(code) + u")";
    if (trace) SendTraceLine(text);
    m_host.ShowMessage(text, MessageIcon::Error);
}

int CQuboViewComm::RunJob(int transport, CommJob& job, CommWorker worker, bool errorBox) {
    const bool lan = transport == kTransportLan;
    ExchangeScope running(this, ExchangeOptions().LockSheets(transport));
    const int r = RunCommJob(job, lan ? g_nLanCommResult : g_nUsbCommResult, worker);
    // Only the USB side traces its error.
    if (errorBox && r < 0) ShowErrorCode(r, lan ? IDS_LAN_ERROR : IDS_USB_ERROR, !lan);
    return r;
}

void CQuboViewComm::SetTargetOf(CommJob& job, const DeviceTarget& target) {
    if (!target.IsLan()) {
        g_dwUsbSerial.store(target.usbSerial);
        return;
    }
    job.m_strLanAddress = target.address;
    job.m_nLanPort = target.port;
    job.m_strLanPassword = target.password;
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

int CQuboViewComm::CheckUsbConnection(int lock, const UsbCheckWait& wait) {
    std::optional<ExchangeScope> busy;
    if (lock == 1)
        busy.emplace(this, ExchangeOptions().Busy().WithStatus(Str(IDS_USB_BUSY)));
    // A device change from here on, even while the check counts or its box is
    // open, ends a wait on several devices.
    const int changes = m_nDeviceChanges;
    CommJob job;
    int r = RunCommJob(job, g_nUsbCommResult, Sb_UsbComm_Thread_CheckDevice);
    if (r == COMM_MANY_DEVICES) {
        if (wait.waited) *wait.waited = true;
        if (wait.tell) m_host.ShowMessage(Str(IDS_MANY_DEVICES), MessageIcon::Warning);
        // Ends when a device arrives or is removed, or when the shut-down gives
        // up; not on the shared result, which another USB exchange may write meanwhile.
        PumpUntil([this, changes, &wait] { return m_nDeviceChanges != changes || (wait.stop && wait.stop()); });
        // Stopped by its caller: no wait is left standing for the others to see.
        int many = COMM_MANY_DEVICES;
        g_nUsbCommResult.compare_exchange_strong(many, COMM_NO_DEVICE, std::memory_order_acq_rel);
        r = COMM_NO_DEVICE;
    } else if (r == 1) {
        const uint32_t found = job.m_dwFoundSerial;
        if (IsOtherUsbDevice(m_dwUsbSerial, found) && m_host.AskYesNo(Str(IDS_DEVICE_CHANGED)) &&
            MayDropUnsent(kTransportUsb, IDS_UNSENT_CONTINUE))
            m_host.StartTimer(IDT_USB_READ, 1000);
        m_dwUsbSerial = found;
    }
    // Unheld, the status text is cleared all the same (the reboot wait's checks).
    if (!busy) m_host.SetStatusText(u"");
    return r;
}

void CQuboViewComm::EndSeveralDevicesWait() {
    ++m_nDeviceChanges;
    int many = COMM_MANY_DEVICES;
    g_nUsbCommResult.compare_exchange_strong(many, COMM_NO_DEVICE, std::memory_order_acq_rel);
}

bool CQuboViewComm::IsOtherUsbDevice(uint32_t before, uint32_t found) const {
    // None found since a restart: the pages still hold the device read before.
    if (before == 0 && m_host.Pages(kTransportUsb).IsLoaded(PAGE_DEVICE)) before = m_doc.m_usbEdit.UINF.SER;
    return before != 0 && before != found && found != m_doc.m_usbEdit.UINF.SER;
}

// ---- page coordination ----

int CQuboViewComm::HasUnsentSettings(int transport) {
    ICommPages& pages = m_host.Pages(transport);
    // Typed text counts as soon as it is typed, not only once its item is left.
    if (!pages.TakeOpenEdits()) return UNSENT_INVALID_EDIT;
    return pages.GetUnsentMask(transport == kTransportUsb ? m_nUsbPageCode : m_nLanPageCode);
}

bool CQuboViewComm::MayDropUnsent(int transport, uint32_t questionId) {
    const int unsent = HasUnsentSettings(transport);
    if (unsent == 0) return true;
    if (unsent == UNSENT_INVALID_EDIT) return false;
    const uint32_t side = transport == kTransportUsb ? IDS_USB_SETTINGS : IDS_LAN_SETTINGS;
    return m_host.AskYesNo(u"(" + Str(side) + u")\n" + Str(questionId));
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

int CQuboViewComm::RcvAll(const DeviceTarget& target, uint32_t* serial, std::u16string* name, char16_t* model) {
    const int transport = target.transport;
    const bool usb = !target.IsLan();
    const std::u16string busy = Str(usb ? IDS_USB_BUSY : IDS_LAN_BUSY);
    ExchangeScope running(this, ReadAllOptions(transport, busy));
    // The read goes into the job's copy; the document takes it only when the
    // whole read succeeded, so a broken read never mixes two devices' values.
    CommJob job;
    TakePair(transport, job);
    ResetWorkingParams(job.Pair());
    SetTargetOf(job, target);
    // The LAN device read last is the target again only once this read succeeds.
    if (!usb) ForgetLanTarget();
    m_host.ShowProgress(busy);

    int ok = 0;
    const int r = RunJob(transport, job, usb ? Sb_UsbComm_Thread_RcvAll : Sb_NetComm_Thread_RcvAll, true);
    if (job.m_bAdjError) ShowErrorCode(COMM_SENSOR_ERROR, usb ? IDS_USB_ERROR : IDS_LAN_ERROR, false);
    if (r >= kCompleteRead) {
        // Over the LAN the device may still be busy after the read: five quiet
        // tries a second apart, the sixth shows its error. USB tries once.
        const int tries = usb ? 1 : 6;
        const DeviceTarget read =
            usb ? Target(kTransportUsb) : DeviceTarget::Lan(job.m_strLanAddress, job.m_nLanPort, job.m_strLanPassword);
        for (int attempt = 1; attempt <= tries; ++attempt) {
            unsigned char data[kRecordData] = {};
            if (ReadRecordInfo(read, data, attempt == tries) == 1) {
                TakeRecordInfo(job.m_edit, data);
                ok = 1;
                break;
            }
            if (!usb) PumpFor(std::chrono::seconds(1));
        }
    }
    if (ok) {
        CopyPair(transport, job);
        m_host.Pages(transport).ReloadFromDoc();
        const DeviceParams& params = usb ? m_doc.m_usbEdit : m_doc.m_lanEdit;
        if (serial) *serial = params.UINF.SER;
        if (name) *name = params.UINF.NAME;
        if (model) *model = params.m_cModel;
        if (!usb) SetLanTarget(DeviceTarget::Lan(job.m_strLanAddress, job.m_nLanPort, job.m_strLanPassword));
    }

    m_host.HideProgress();
    WriteExport();
    return ok;
}

void CQuboViewComm::StartUsbRcvAll() {
    m_host.Pages(kTransportUsb).EmptyGrids();
    UsbRcvAll();
}

// ---- sending settings ----

void CQuboViewComm::OnSendSettings() {
    // A button pressed before another exchange turned it off.
    if (ExchangeRunning()) return;
    // Held from the page checks to the end of the reboot wait.
    const bool usb = m_nTransport == kTransportUsb;
    ExchangeScope running(this, ExchangeOptions()
                                    .LockSheets(m_nTransport)
                                    .Busy()
                                    .WithStatus(Str(usb ? IDS_USB_BUSY : IDS_LAN_BUSY)));
    SendBaseParam(m_nTransport);
}

void CQuboViewComm::SendBaseParam(int transport) {
    const bool usb = transport == kTransportUsb;
    // Unlike Target(), a LAN address without a port counts here.
    const DeviceTarget target =
        usb ? Target(kTransportUsb) : DeviceTarget::Lan(m_strLanAddress, m_nLanPort, m_strLanPassword);
    const bool none = usb ? g_dwUsbSerial.load() == 0 : target.address.empty() && target.port == 0;
    if (none || !m_host.Pages(transport).IsLoaded(PAGE_DEVICE)) {
        m_host.ShowMessage(Str(IDS_READ_FIRST), MessageIcon::Information);
        return;
    }
    if (!CheckPagesBeforeSend(transport)) return;
    m_host.ShowProgress(Str(usb ? IDS_USB_BUSY : IDS_LAN_BUSY));

    int bDhcp = 0;
    if (usb) {
        // The settings of one device are never sent to another.
        unsigned char info[kInfoReply] = {};
        const int n = ReadDeviceInfo(target, info);
        uint32_t ser = 0;
        if (n >= 0) St_ComData_GetHexParam(n, info, u"SER", ser);
        if (n < 0 || ser != m_doc.m_usbEdit.UINF.SER) {
            m_host.HideProgress();
            if (n >= 0) m_host.ShowMessage(Str(IDS_OTHER_DEVICE), MessageIcon::Warning);
            return;
        }
        bDhcp = m_doc.m_usbRecv.NETP.DHCP == 0 && m_doc.m_usbEdit.NETP.DHCP == 1 ? 1 : 0;
    }

    CommJob job;
    TakePair(transport, job);
    SetTargetOf(job, target);
    if (usb) SendTraceLine(u"[Sb_UsbComm_Thread_SendBaseParam] Start");
    const int r = RunJob(transport, job, usb ? Sb_UsbComm_Thread_SendBaseParam : Sb_NetComm_Thread_SendBaseParam, true);
    // What was sent and read back is the device's now, whatever the outcome.
    CopyPair(transport, job);
    if (r > 0) {
        // A refused restart was told of by its error; no success follows it.
        const bool restarted = RestartAndWait(transport);
        StoreAddressEntry(transport, bDhcp);
        m_host.Pages(transport).ReloadDspList(3);
        m_host.Pages(transport).RefreshTestSelection();
        CommitPages(transport);
        if (restarted) m_host.ShowMessage(Str(IDS_COMM_DONE), MessageIcon::Information);
    } else if (r == 0) {
        // Every group already held what the pages hold: they are the device's values now.
        CommitPages(transport);
    }
    ClearModifiedPages(transport);
    WriteExport();
    m_host.HideProgress();
}

bool CQuboViewComm::RestartAndWait(int transport) {
    const bool usb = transport == kTransportUsb;
    ExchangeScope running(this, ExchangeOptions().LockSheets(transport));
    const DeviceTarget target =
        usb ? Target(kTransportUsb) : DeviceTarget::Lan(m_strLanAddress, m_nLanPort, m_strLanPassword);
    bool ready = false;
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
        CDevStatus status;
        // Only the USB side shows why the device is not ready.
        ready = ReadStatus(target, status, usb) == 1 && status.State() == 3;
    }
    if (!ready) return true;
    // Refused: the device goes on as it is, nothing to wait for.
    if (RestartDevice(target) != 1) return false;
    if (usb) {
        m_dwUsbSerial = 0;  // found again once it is back
    } else {
        // The device keeps answering for a moment after the command.
        const std::time_t sent = std::time(nullptr);
        PumpUntil([sent] { return std::time(nullptr) > sent + 3; });
    }
    m_host.HideProgress();
    WaitReboot(usb ? Target(kTransportUsb) : target);
    return true;
}

void CQuboViewComm::TellAddressListSave(int storeResult) {
    const std::u16string message = AddressListSaveMessage(storeResult);
    if (!message.empty())
        m_host.ShowMessage(message, storeResult == ADDRLIST_NOT_UPDATED ? MessageIcon::Warning : MessageIcon::Information);
}

void CQuboViewComm::StoreAddressEntry(int transport, int bDhcp) {
    bool appended = false;
    const int stored = transport == kTransportUsb
                           ? MergeAddressEntry(bDhcp, MakeUsbAddressEntry(m_doc.m_usbEdit), &appended)
                           : MergeAddressEntry(0, MakeLanAddressEntry(m_doc.m_lanEdit, m_strLanAddress, m_nLanPort),
                                               &appended);
    TellAddressListSave(stored);
    if (appended) m_host.SetSearchPending();
    m_host.RefreshAddressLists();
}

// ---- single exchanges ----

int CQuboViewComm::Exchange(const DeviceTarget& target, int length, const unsigned char* request,
                            unsigned char* reply, int capacity, bool errorBoxes, int* replyLength) {
    CommJob job;
    if (length > 0) job.m_sendBytes.assign(request, request + length);
    job.m_nSendLength = length;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(capacity > 0 ? capacity : 0), 0);
    job.m_nRecvCapacity = capacity;
    job.m_pRecvBuffer = buffer.data();
    job.m_nWait = 0;
    SetTargetOf(job, target);
    const int r = RunJob(target.transport, job, target.IsLan() ? Sb_NetComm_Thread_SendData : Sb_UsbComm_Thread_SendData,
                         errorBoxes);
    if (r > 0) {
        std::memcpy(reply, buffer.data(), static_cast<std::size_t>(job.m_nRecvLength));
        if (replyLength) *replyLength = job.m_nRecvLength;
    }
    return r;
}

int CQuboViewComm::SendRequest(const DeviceTarget& target, std::u16string_view cmd, std::u16string_view key,
                               std::u16string_view value) {
    Request q = MakeRequest(cmd, {{key, value}});
    unsigned char reply[kWriteReply] = {};
    return Exchange(target, q.length, q.buf, reply, kWriteReply, true) > 0 ? 1 : 0;
}

int CQuboViewComm::WriteClock(const DeviceTarget& target, std::u16string_view dtime) {
    // A refused time is not the device's clock: the clock checks and the
    // reserved start go on from the one read last. A taken one runs from the
    // moment it went out, read back or not.
    const int64_t sent = static_cast<int64_t>(std::time(nullptr));
    const int r = SendRequest(target, u"WDTIM", u"DTIME", dtime);
    if (r == 1) SetDeviceClock(m_doc.Pair(target.transport).edit, dtime, sent);
    return r;
}

int CQuboViewComm::ReadClock(const DeviceTarget& target, bool errorBoxes) {
    Request q = MakeRequest(u"RDTIM");
    unsigned char reply[kClockReply] = {};
    int n = 0;
    if (Exchange(target, q.length, q.buf, reply, kClockReply, errorBoxes, &n) <= 0) return 0;
    ParseReply(n, m_doc.Pair(target.transport), u"RDTIM", reply);
    ICommPages& pages = m_host.Pages(target.transport);
    if (pages.IsShown(PAGE_SENDRECDATA)) pages.SetClockReference();
    return 1;
}

int CQuboViewComm::ReadDeviceInfo(const DeviceTarget& target, unsigned char* buffer) {
    SendTraceLine(u"[RUINF] Start");
    Request q = MakeRequest(u"RUINF");
    int n = 0;
    return Exchange(target, q.length, q.buf, buffer, kInfoReply, true, &n) > 0 ? n : -1;
}

int CQuboViewComm::ReadStatus(const DeviceTarget& target, CDevStatus& status, bool errorBoxes) {
    SendTraceLine(u"[EBSTS] Start");
    Request q = MakeRequest(u"EBSTS");
    std::vector<unsigned char> reply(kInfoReply, 0);
    int n = 0;
    if (Exchange(target, q.length, q.buf, reply.data(), kInfoReply, errorBoxes, &n) <= 0) return 0;
    status.FillFromReply(reply.data(), n);
    return 1;
}

int CQuboViewComm::FactoryReset(const DeviceTarget& target) { return SendRequest(target, u"EINIT", u"MODE", u"FACTORY"); }

int CQuboViewComm::RestartDevice(const DeviceTarget& target) { return SendRequest(target, u"EINIT", u"MODE", u"RESTART"); }

int CQuboViewComm::ReadRecordInfo(const DeviceTarget& target, unsigned char* buffer, bool errorBoxes) {
    Request q = MakeRecordInfoRequest();
    unsigned char reply[kRecordReply] = {};
    if (Exchange(target, q.length, q.buf, reply, kRecordReply, errorBoxes) <= 0) return 0;
    St_ComData_FindParam(reply, kRecordReply, u"DATA", buffer, kRecordData);
    return 1;
}

void CQuboViewComm::WaitReboot(const DeviceTarget& target) {
    m_host.ShowWaitBox(Str(IDS_WAIT_REBOOT));
    const auto cancelled = [this] { return !m_host.IsWaitBoxVisible(); };
    if (target.IsLan()) {
        // The device answers its status again with state 1.
        for (;;) {
            if (cancelled()) {
                m_host.DestroyWaitBox();
                return;
            }
            SendTraceLine(u"<Wait Reboot addr=" + target.address + u" port=" + Num(target.port) + u" pass=****>");
            CDevStatus status;
            if (ReadStatus(target, status, false) == 1 && status.State() == 1) {
                m_host.DestroyWaitBox();
                return;
            }
            PumpFor(std::chrono::milliseconds(500), cancelled);
        }
    }
    // Over USB the device is found again first, then it answers its status;
    // the poll looks after it when the wait ends otherwise. Several devices
    // are told of once; the box's button also ends their wait.
    bool toldMany = false;
    for (;;) {
        PumpUiEvents();
        if (cancelled()) {
            m_host.DestroyWaitBox();
            m_host.StartTimer(IDT_USB_POLL, 1000);
            return;
        }
        CheckUsbConnection(0, UsbCheckWait{cancelled, !toldMany, &toldMany});
        if (m_dwUsbSerial != 0) {
            for (;;) {
                CDevStatus status;
                if (ReadStatus(Target(kTransportUsb), status, false) == 1) {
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

int CQuboViewComm::SendDocData(const DeviceTarget& target, std::u16string_view wcmd) {
    CommJob job;
    TakePair(target.transport, job);
    job.m_strCommand = wcmd;
    SetTargetOf(job, target);
    const int r = RunJob(target.transport, job,
                         target.IsLan() ? Sb_NetComm_Thread_SendDocData : Sb_UsbComm_Thread_SendDocData, true);
    CopyPair(target.transport, job);
    return r;
}
