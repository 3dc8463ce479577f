/*
 * Carries out one job's exchanges on a worker thread, with shared bodies for USB and LAN. Each
 * entry procedure that talks over a link builds a WorkerLink and hands it to a body, which opens
 * it, runs Read and Write steps on the job's pair and publishes to the global of that transport. A
 * failed exchange leaves the link closed, so a body must open it again before it sends more.
 * Publication comes after the last write to the job, because its release store makes those writes
 * visible to the waiting thread.
 */
#include "core/comm/CommWorkers.h"

#include "vexacomm/NvVexaComm.h"
#include "vexacomm/Settings.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "core/proto/ComData.h"
#include "core/proto/ReplyParser.h"
#include "core/proto/WriteBuilder.h"
#include "core/trace/Trace.h"
#include "core/util/AnsiText.h"

std::atomic<int> g_nUsbCommResult{0};
std::atomic<int> g_nLanCommResult{0};
std::atomic<int> g_bCommIdle{1};
std::atomic<uint32_t> g_dwUsbSerial{0};

namespace {

constexpr int kReadBuffer = 1024;
constexpr int kWriteReply = 64;
constexpr int kAnsiBuffer = 256;

std::u16string Num(long long v) {
    // Room enough for a 64-bit value: a sign and 19 digits.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::u16string(buf, r.ptr);
}

// Widens char by char, so only 7-bit text comes out right.
std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// An exchange that failed without a code (nothing received) must not pass
// for "nothing to send": it counts as a receive time-out.
int FailureCode(int r) { return r == 0 ? NVVEXA_ERR_TIMEOUT : r; }

// One worker's link: open, re-open, close, with the worker's trace lines.
class WorkerLink {
public:
    // USB on g_dwUsbSerial.
    explicit WorkerLink(const char* worker) : worker_(worker), lan_(false), id_(g_dwUsbSerial.load()) {}
    // LAN on the job's target.
    WorkerLink(const char* worker, const CommJob& job) : worker_(worker), lan_(true), port_(job.m_nLanPort) {
        address_ = job.m_strLanAddress;
        // The narrow copies last as long as the object, so a re-open uses the same target;
        // address_ stays wide for the trace lines.
        CopyAnsiBytes(job.m_strLanAddress, kAnsiBuffer, addr_.data());
        CopyAnsiBytes(job.m_strLanPassword, kAnsiBuffer, pass_.data());
    }
    // A copy would carry its own open flag, and both could close the same link. No destructor
    // closes it either: a body that ends well must call Close.
    WorkerLink(const WorkerLink&) = delete;
    WorkerLink& operator=(const WorkerLink&) = delete;

    // adj: the re-open after RADJP's sensor error, traced as such and without
    // clearing the USB buffer first.
    int Open(bool adj = false) {
        // Serial 0 means that no device was chosen. Only USB is tested, since a LAN link has no id
        // until its open succeeds.
        if (!lan_ && id_ == 0) return COMM_NO_SERIAL;
        int r;
        if (!lan_) {
            if (!adj) NvVexa_ClearCommBuf(id_, 0);
            r = NvVexa_OpenUSBComm(id_);
            SendTraceLine(adj ? u"<USB Open(Adj)>" : u"<USB Open>");
            if (r < 0) SendTraceLine(Ascii(worker_) + (adj ? u"() NvVexa_OpenUSBComm(Adj)=" : u"() NvVexa_OpenUSBComm=") + Num(r));
        } else {
            uint32_t link = 0;
            r = NvVexa_OpenLANComm(addr_.data(), static_cast<uint16_t>(port_), pass_.data(), nullptr, &link);
            // Taken only on success, so a failed open leaves the former id in place.
            if (r >= 0) id_ = link;
            // The password appears as fixed stars, so the trace shows neither its text nor its
            // length.
            SendTraceLine((adj ? u"<Connect addr(Adj)=" : u"<Connect addr=") + address_ + u" port=" + Num(port_) +
                          u" pass=****>");
            if (r < 0) SendTraceLine(Ascii(worker_) + (adj ? u"() NvVexa_OpenLANComm(Adj)=" : u"() NvVexa_OpenLANComm=") + Num(r));
        }
        open_ = r >= 0;
        return r;
    }

    void Close() {
        // Makes Close harmless after Lost or a failed open, so the bodies can call it without
        // asking.
        if (!open_) return;
        NvVexa_CloseComm(id_);
        SendTraceLine(lan_ ? u"<Disconnect>" : u"<USB Close>");
        open_ = false;
    }

    // A failed exchange has closed the link already.
    void Lost() { open_ = false; }
    bool IsOpen() const { return open_; }
    uint32_t Id() const { return id_; }
    bool Lan() const { return lan_; }

private:
    const char* worker_;
    bool lan_;
    uint32_t id_ = 0;
    int port_ = 0;
    std::u16string address_;
    std::array<char, kAnsiBuffer> addr_{};
    std::array<char, kAnsiBuffer> pass_{};
    bool open_ = false;
};

// Makes the request for one R command, exchanges it and parses the reply into the pair. The reply
// length is used up here: a reply of 200 bytes gives 0, while an exchange that returns 0 gives the
// time-out code, so callers need to test only for a negative value.
int ReadStep(std::u16string_view rcmd, ParamsPair pair, uint32_t link) {
    std::vector<unsigned char> req(kReadBuffer, 0);
    std::vector<unsigned char> rep(kReadBuffer, 0);
    const int n = St_ComData_MakeCmd(rcmd, req.data(), kReadBuffer);
    const int r = St_ComData_SendRcv(n, req.data(), link, kReadBuffer, rep.data(), 0);
    if (r <= 0) return FailureCode(r);
    ParseReply(r, pair, rcmd, rep.data());
    return 0;
}

int WriteStep(std::u16string_view wcmd, const ParamsPair& pair, uint32_t link) {
    std::vector<unsigned char> req(kReadBuffer, 0);
    unsigned char rep[kWriteReply] = {};
    const int n = BuildWriteCommand(pair, wcmd, req.data(), kReadBuffer);
    // No frame was built because the group is unchanged; the device is not contacted and the link
    // stays open.
    if (n == 0) return 0;
    const int r = St_ComData_SendRcv(n, req.data(), link, kWriteReply, rep, 0);
    if (r <= 0) return FailureCode(r);
    // The request's length, not the reply's, is returned: positive means sent, which keeps it
    // apart from 0 for unchanged. The reply's content is not parsed here.
    return n;
}

// The steps on a worker's link; a failure marks the link closed.
int Read(WorkerLink& link, std::u16string_view rcmd, ParamsPair pair) {
    const int r = ReadStep(rcmd, pair, link.Id());
    if (r < 0) link.Lost();
    return r;
}

int Write(WorkerLink& link, std::u16string_view wcmd, const ParamsPair& pair) {
    const int r = WriteStep(wcmd, pair, link.Id());
    if (r < 0) link.Lost();
    return r;
}

// Lets the shared bodies publish to the right global without knowing their transport.
std::atomic<int>& ResultOf(const WorkerLink& link) { return link.Lan() ? g_nLanCommResult : g_nUsbCommResult; }

// Reads the groups in a fixed order and stops at the first failure, with RADJP's sensor error as
// the one exception. What was parsed before a failure stays in the job's pair, but the published
// result is then the error code, not the count.
void RcvAll(CommJob& job, WorkerLink& link) {
    std::atomic<int>& result = ResultOf(link);
    if (int r = link.Open(); r < 0) return PublishCommResult(job, result, r);

    std::vector<std::u16string_view> cmds = {u"RUINF", u"RNSRV", u"RNETP"};
    int sent = 0;
    for (auto c : cmds) {
        if (int r = Read(link, c, job.Pair()); r < 0) return PublishCommResult(job, result, r);
        ++sent;
    }
    // The model code comes from RUINF's SER, just read.
    if (IsWirelessModel(job.m_edit.m_cModel)) {
        if (int r = Read(link, u"RWLAN", job.Pair()); r < 0) return PublishCommResult(job, result, r);
        ++sent;
    }
    static constexpr std::u16string_view rest[] = {u"RDTIM", u"RENCD", u"RCURP", u"RWARP", u"RSUCP",
                                                   u"RWEBP", u"RBLOC", u"RADJP", u"RDISP", u"EBSTS"};
    bool adjError = false;
    for (auto c : rest) {
        const int r = Read(link, c, job.Pair());
        // Counted before the result is looked at, so a RADJP that gave the sensor error counts
        // too: a model without RWLAN ends at 3 + 10 = 13 either way.
        ++sent;
        if (r == 0) continue;
        // The failed read has closed the link, so it must be opened again before RDISP and EBSTS
        // can follow. The same code from another command ends the job.
        if (c == u"RADJP" && r == COMM_SENSOR_ERROR) {
            if (int o = link.Open(true); o < 0) return PublishCommResult(job, result, o);
            adjError = true;
            continue;
        }
        return PublishCommResult(job, result, r);
    }
    link.Close();
    // Reached only when the whole sequence went through; if RADJP gives the sensor error and RDISP
    // then fails, the flag stays false and only RDISP's code is reported.
    job.m_bAdjError = adjError;
    PublishCommResult(job, result, sent);
}

// After a failed read-back the link is closed; open it again so that the
// groups that follow are not sent on a dead link. 0, or the open's code.
int KeepOpen(WorkerLink& link) { return link.IsOpen() ? 0 : std::min(0, link.Open()); }

// Goes through the groups in order, writes those that changed and reads each one back, so that the
// pair holds what the device reports. The published number counts writes, not read-backs.
void SendBaseParam(CommJob& job, WorkerLink& link) {
    std::atomic<int>& result = ResultOf(link);
    if (int r = link.Open(); r < 0) return PublishCommResult(job, result, r);

    static constexpr std::u16string_view groups[] = {u"UINF", u"NSRV", u"NETP", u"WLAN", u"DTIM", u"ENCD",
                                                     u"CURP", u"WARP", u"SUCP", u"WEBP", u"BLOC", u"DISP"};
    int n = 0;
    for (auto g : groups) {
        // Without a wireless model the group is passed over completely, neither written nor read.
        if (g == u"WLAN" && !IsWirelessModel(job.m_edit.m_cModel)) continue;
        // The group name gives both commands: NETP becomes WNETP for the write and RNETP for the
        // read-back.
        const std::u16string wcmd = u"W" + std::u16string(g);
        const std::u16string rcmd = u"R" + std::u16string(g);
        if (g == u"DTIM" && !link.Lan()) {
            // Over USB the clock is set by the clock page only; here it is just read.
            Read(link, rcmd, job.Pair());
            if (int o = KeepOpen(link); o < 0) return PublishCommResult(job, result, o);
            continue;
        }
        const int w = Write(link, wcmd, job.Pair());
        // A failed write ends the job. If two groups were sent before it, they stay sent, but the
        // code is published instead of 2.
        if (w < 0) return PublishCommResult(job, result, w);
        // An unchanged group is neither counted nor read back.
        if (w == 0) continue;
        ++n;
        Read(link, rcmd, job.Pair());  // its failure does not end the sequence
        if (int o = KeepOpen(link); o < 0) return PublishCommResult(job, result, o);
    }
    link.Close();
    PublishCommResult(job, result, n);
}

// Sends a request that the starter has already framed and hands back the raw reply. The reply is
// collected in a local buffer first, so the starter's buffer stays untouched when the exchange
// fails.
void SendData(CommJob& job, WorkerLink& link) {
    std::atomic<int>& result = ResultOf(link);
    // Tested before the capacity sizes the vector, where a negative value would turn into a huge
    // one, and before a link is opened.
    if (job.m_nRecvCapacity <= 0 || !job.m_pRecvBuffer) return PublishCommResult(job, result, NVVEXA_ERR_ARGUMENT);
    std::vector<unsigned char> rep(static_cast<std::size_t>(job.m_nRecvCapacity), 0);
    if (int r = link.Open(); r < 0) return PublishCommResult(job, result, r);
    const int r = St_ComData_SendRcv(job.m_nSendLength, job.m_sendBytes.data(), link.Id(), job.m_nRecvCapacity,
                                     rep.data(), job.m_nWait);
    if (r <= 0) {
        link.Lost();
        return PublishCommResult(job, result, FailureCode(r));
    }
    job.m_nRecvLength = r;
    link.Close();
    std::memcpy(job.m_pRecvBuffer, rep.data(), static_cast<std::size_t>(r));
    // 1 only says that a reply came; its length is in m_nRecvLength.
    PublishCommResult(job, result, 1);
}

void SendDocData(CommJob& job, WorkerLink& link) {
    std::atomic<int>& result = ResultOf(link);
    std::u16string rcmd = job.m_strCommand;
    // The read-back command differs only in its first letter: WDTIM gives RDTIM. The test keeps an
    // empty command from being indexed.
    if (!rcmd.empty()) rcmd[0] = u'R';
    if (int r = link.Open(); r < 0) return PublishCommResult(job, result, r);
    const int w = Write(link, job.m_strCommand, job.Pair());
    if (w < 0) return PublishCommResult(job, result, w);
    if (w > 0) Read(link, rcmd, job.Pair());  // its failure is ignored
    link.Close();
    // Write gives a frame length, so a frame of 40 bytes is published as 1 and an unchanged group
    // as 0.
    PublishCommResult(job, result, w > 0 ? 1 : 0);
}

}  // namespace

// These steps take a bare link id and have no WorkerLink to mark as lost. After a negative result
// the caller itself must treat the link as closed.
int UsbSendReadCommand(std::u16string_view rcmd, ParamsPair pair, uint32_t link) { return ReadStep(rcmd, pair, link); }
int LanSendReadCommand(std::u16string_view rcmd, ParamsPair pair, uint32_t link) { return ReadStep(rcmd, pair, link); }
int UsbSendWriteCommand(std::u16string_view wcmd, const ParamsPair& pair, uint32_t link) {
    return WriteStep(wcmd, pair, link);
}
int LanSendWriteCommand(std::u16string_view wcmd, const ParamsPair& pair, uint32_t link) {
    return WriteStep(wcmd, pair, link);
}

// Counts the devices first, then asks for serials only when there is exactly one. A negative count
// is reported as no device.
void Sb_UsbComm_Thread_CheckDevice(CommJob& job) {
    const int product = vexacomm::UsbIdsFromSettings().pid;
    unsigned char work[256] = {};
    const int count = NvVexa_GetConnectNum(work, sizeof work, product, 1);
    if (count <= 0) return PublishCommResult(job, g_nUsbCommResult, COMM_NO_DEVICE);
    if (count >= 2) return PublishCommResult(job, g_nUsbCommResult, COMM_MANY_DEVICES);
    // Zeroed, so entries that the call does not fill are passed over below. A list of 0, 5, 0
    // gives serial 5.
    std::array<uint32_t, 256> serials{};
    if (NvVexa_GetSerial(serials.data(), static_cast<int>(serials.size()), product, 1) < 1)
        return PublishCommResult(job, g_nUsbCommResult, COMM_NO_DEVICE);
    for (uint32_t s : serials) {
        if (s != 0) {
            job.m_dwFoundSerial = s;
            return PublishCommResult(job, g_nUsbCommResult, 1);
        }
    }
    PublishCommResult(job, g_nUsbCommResult, COMM_NO_DEVICE);
}

void Sb_UsbComm_Thread_RcvAll(CommJob& job) {
    // g_dwUsbSerial is read once, as the link is built; a later change does not move a running job
    // to another device.
    WorkerLink link("Sb_UsbComm_Thread_RcvAll");
    RcvAll(job, link);
}

void Sb_NetComm_Thread_RcvAll(CommJob& job) {
    WorkerLink link("Sb_NetComm_Thread_RcvAll", job);
    RcvAll(job, link);
}

void Sb_UsbComm_Thread_SendBaseParam(CommJob& job) {
    WorkerLink link("Sb_UsbComm_Thread_SendBaseParam");
    SendBaseParam(job, link);
}

void Sb_NetComm_Thread_SendBaseParam(CommJob& job) {
    WorkerLink link("Sb_NetComm_Thread_SendBaseParam", job);
    SendBaseParam(job, link);
}

void Sb_UsbComm_Thread_SendData(CommJob& job) {
    // The job must already hold the frame, its length, the reply buffer and its capacity.
    WorkerLink link("Sb_UsbComm_Thread_SendData");
    SendData(job, link);
}

void Sb_NetComm_Thread_SendData(CommJob& job) {
    WorkerLink link("Sb_NetComm_Thread_SendData", job);
    SendData(job, link);
}

void Sb_UsbComm_Thread_SendDocData(CommJob& job) {
    // m_strCommand must hold the W command before the job starts.
    WorkerLink link("Sb_UsbComm_Thread_SendDocData");
    SendDocData(job, link);
}

void Sb_NetComm_Thread_SendDocData(CommJob& job) {
    // The target comes from the job, so g_dwUsbSerial plays no part here.
    WorkerLink link("Sb_NetComm_Thread_SendDocData", job);
    SendDocData(job, link);
}
