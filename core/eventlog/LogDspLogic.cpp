/*
 * Does the work behind the event-log window: layout values, LAN password, device exchanges and the
 * rows and export of m_entries. ReadLog and ClearLog take the same path: they refuse while
 * communication is not idle, settle the password, open an ExchangeScope and go through SendRecv.
 * The password has to be settled first because SendRecv copies it into the job. SendRecv also sets
 * m_bAuthenticated, which spares later calls the password step.
 */
#include "core/eventlog/LogDspLogic.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "vexacomm/NvVexaComm.h"
#include "core/comm/CommWorkers.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "core/trace/Trace.h"
#include "core/util/ErrorMessages.h"

namespace {

constexpr std::u16string_view kSection = u"Settings";

std::u16string Num(long long v) {
    // The longest 64-bit value takes 20 characters with its sign. to_chars writes no terminator,
    // so r.ptr marks the end.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::u16string(buf, r.ptr);
}

std::u16string Str(uint32_t id) { return LoadResString(id); }

}  // namespace

// ---- profile ----

LogLayout LoadLogLayout(ILogProfile& profile, const LogLayout& defaults) {
    LogLayout l = defaults;
    l.width = profile.GetInt(kSection, u"LogWinWidth", l.width);
    l.height = profile.GetInt(kSection, u"LogWinHeight", l.height);
    l.columns[0] = profile.GetInt(kSection, u"LogColumn1", l.columns[0]);
    l.columns[1] = profile.GetInt(kSection, u"LogColumn2", l.columns[1]);
    l.columns[2] = profile.GetInt(kSection, u"LogColumn3", l.columns[2]);
    return l;
}

void SaveLogLayout(ILogProfile& profile, const LogLayout& layout) {
    profile.SetInt(kSection, u"LogColumn1", layout.columns[0]);
    profile.SetInt(kSection, u"LogColumn2", layout.columns[1]);
    profile.SetInt(kSection, u"LogColumn3", layout.columns[2]);
    profile.SetInt(kSection, u"LogWinWidth", layout.width);
    profile.SetInt(kSection, u"LogWinHeight", layout.height);
}

// A profile without the value gives 0, so the password is then not asked for.
bool IsLogPasswordAsked(ILogProfile& profile) { return profile.GetInt(kSection, u"PasswdOpt", 0) == 1; }

// ---- the program's view ----

CViewLogLink::CViewLogLink(CQuboViewComm& view, CQuboDocData& doc) : m_view(view), m_doc(doc) {}

// Looked up on each call, so a changed format applies to the next row text or export.
int CViewLogLink::GetDateFormat(int transport) { return m_doc.Pair(transport).edit.DTIM.FORM; }

// ---- the window ----

CLogDspLogic::CLogDspLogic(ILogDspHost& host, ILogViewLink* view, ILogProfile* profile, int transport,
                           std::u16string_view address, int32_t port, std::u16string_view password)
    : m_nTransport(transport),
      m_strLanAddress(address),
      m_nLanPort(port),
      m_strLanPassword(password),
      m_host(host),
      m_pView(view),
      m_pProfile(profile) {}

std::u16string CLogDspLogic::GetTitle() const {
    std::u16string title = Str(IDS_LOG_TITLE);
    if (m_nTransport == kTransportUsb) return title;
    return title + u" - " + m_strLanAddress + u"(" + Num(m_nLanPort) + u")";
}

// Returns false only when the password dialog is cancelled. USB, an earlier authenticated exchange
// and a profile that does not ask all go on with m_strLanPassword as it stands.
bool CLogDspLogic::TakePassword() {
    if (m_nTransport == kTransportUsb || m_bAuthenticated) return true;
    if (!m_pProfile || !IsLogPasswordAsked(*m_pProfile)) return true;
    if (const IDeviceExchanges* view = View()) {
        const DeviceTarget read = view->Target(kTransportLan);
        // When the view's LAN target is this same address and port, its password is taken over and
        // the user is not asked.
        if (read.Known() && read.address == m_strLanAddress && read.port == m_nLanPort) {
            m_strLanPassword = read.password;
            return true;
        }
    }
    // The dialog works on a copy, so cancelling leaves the stored password as it was.
    std::u16string entered = m_strLanPassword;
    if (!m_host.AskPassword(entered)) return false;
    m_strLanPassword = entered;
    return true;
}

ExchangeOptions CLogDspLogic::BusyOptions() const {
    return ExchangeOptions()
        .Busy()
        .WithStatus(Str(m_nTransport == kTransportUsb ? IDS_USB_BUSY : IDS_LAN_BUSY));
}

void CLogDspLogic::ShowError(int code) {
    std::u16string text;
    // A code without a message of its own gets the transport's general text with the number behind
    // it, such as "(-5)".
    if (!GetErrorMessage(code, text))
        text = Str(m_nTransport == kTransportUsb ? IDS_USB_ERROR : IDS_LAN_ERROR) + u"(" + Num(code) + u")";
    m_host.ShowMessage(text, MessageIcon::Error);
}

int CLogDspLogic::SendRecv(const unsigned char* request, int length, unsigned char* reply, int capacity) {
    CommJob job;
    // A build that failed hands over a negative length; the test keeps it from forming a backward
    // range.
    if (length > 0) job.m_sendBytes.assign(request, request + length);
    job.m_nSendLength = length;
    // The worker fills this local buffer, so the caller's reply stays untouched when the exchange
    // fails.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::max(capacity, 0)), 0);
    job.m_nRecvCapacity = capacity;
    job.m_pRecvBuffer = buffer.data();
    job.m_nWait = kLogRecvWait;
    int r = 0;
    if (m_nTransport == kTransportUsb) {
        // The USB serial goes through a global instead of the job, so it must be set before the
        // job runs; without a view it is 0.
        g_dwUsbSerial = View() ? View()->Target(kTransportUsb).usbSerial : 0;
        r = RunCommJob(job, g_nUsbCommResult, Sb_UsbComm_Thread_SendData);
    } else {
        job.m_strLanAddress = m_strLanAddress;
        job.m_nLanPort = m_nLanPort;
        job.m_strLanPassword = m_strLanPassword;
        r = RunCommJob(job, g_nLanCommResult, Sb_NetComm_Thread_SendData);
        if (r != NVVEXA_ERR_PASSWORD) m_bAuthenticated = 1;
    }
    if (r <= 0) return r;
    // r only tells success; the length comes from the job. The clamp keeps the copy inside both
    // buffers, which hold capacity bytes.
    const int n = std::clamp(job.m_nRecvLength, 0, capacity);
    std::memcpy(reply, buffer.data(), static_cast<std::size_t>(n));
    return n;
}

bool CLogDspLogic::ReadEntries(long long& total) {
    // Lives until the function returns, so the busy state spans all passes instead of ending
    // between two exchanges.
    ExchangeScope busy(View(), BusyOptions());
    const std::u16string reading = Str(IDS_LOG_READING);
    m_host.ShowProgress(reading);
    // Emptied once before the first pass, since ParseLogData appends. After an error the entries
    // of the earlier passes remain.
    m_entries.clear();

    std::vector<unsigned char> reply(kLogReadReply);
    bool ok = false;
    for (int pass = 0;; ++pass) {
        unsigned char request[kLogRequestBuffer];
        // ACT is 0 on the first pass and 1 on each later one: a log that comes in three replies
        // takes four requests, with ACT 0, 1, 1, 1.
        const int length = BuildLogReadRequest(pass == 0 ? 0 : 1, request, kLogRequestBuffer);
        // The buffer is reused, so bytes of the previous reply are wiped first.
        std::fill(reply.begin(), reply.end(), 0);
        const int r = SendRecv(request, length, reply.data(), kLogReadReply);
        if (r < 0) {
            ShowError(r);
            break;
        }
        // The way out without an error: a reply whose DATA is empty or missing ends the read.
        if (GetLogDataLength(reply.data(), r) <= 0) {
            ok = true;
            break;
        }
        ParseLogData(reply.data(), r, m_entries);
        // Counts whole received replies, not just their DATA values; the closing empty reply is
        // left out.
        total += r;
        m_host.ShowProgress(reading + u"(" + Num(pass + 1) + u")");
    }
    // Both breaks lead here, so the progress box closes after an error too.
    m_host.HideProgress();
    return ok;
}

bool CLogDspLogic::ReadLog() {
    if (g_bCommIdle.load() == 0) {
        m_host.ShowMessage(Str(IDS_COMM_BUSY), MessageIcon::Warning);
        return false;
    }
    if (!TakePassword()) return false;

    m_host.EnableButtons(false);
    long long total = 0;
    const bool ok = ReadEntries(total);
    m_host.EnableButtons(true);
    // The list is resized only after a full read, whereas the trace line below is also written for
    // a failed one, with what had arrived by then.
    if (ok) m_host.SetItemCount(static_cast<long>(m_entries.size()));
    SendTraceLine(u"LOG Number=" + Num(static_cast<long long>(m_entries.size())) + u" size=" + Num(total) + u" byte");
    return ok;
}

void CLogDspLogic::ClearLog() {
    if (g_bCommIdle.load() == 0) {
        m_host.ShowMessage(Str(IDS_COMM_BUSY), MessageIcon::Warning);
        return;
    }
    // Confirmation comes before the password, so a user who declines is not asked for one.
    if (!m_host.AskYesNo(Str(IDS_LOG_ASK_CLEAR))) return;
    if (!TakePassword()) return;

    // Only the device's log is addressed from here on: m_entries keeps its rows until the next
    // ReadLog.
    ExchangeScope busy(View(), BusyOptions());
    unsigned char request[kLogRequestBuffer];
    const int length = BuildLogClearRequest(request, kLogRequestBuffer);
    std::vector<unsigned char> reply(kLogClearReply, 0);
    const int r = SendRecv(request, length, reply.data(), kLogClearReply);
    if (r < 0)
        ShowError(r);
    else
        m_host.ShowMessage(Str(IDS_COMM_DONE), MessageIcon::Information);
}

// Without a view the format index is 0.
int CLogDspLogic::GetDateFormat() const { return m_pView ? m_pView->GetDateFormat(m_nTransport) : 0; }

std::u16string CLogDspLogic::GetItemText(long item, int column) const {
    return GetLogItemText(m_entries, item, column, GetDateFormat());
}

bool CLogDspLogic::Export(const std::filesystem::path& path) {
    if (WriteLogExport(path, m_entries, GetDateFormat())) return true;
    std::u16string text = Str(IDS_LOG_EXPORT_FAILED);
    // Only the first %s is replaced by the path; a text without one is shown as it is.
    if (const auto at = text.find(u"%s"); at != std::u16string::npos)
        text.replace(at, 2, qubo::cp932::FromUtf8(path.string()));
    m_host.ShowMessage(text, MessageIcon::Error);
    return false;
}
