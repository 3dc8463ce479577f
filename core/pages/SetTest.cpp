/*
 * Lets the user pick one of five device tests, lists the settings a sending test relies on, and
 * runs the test. A sending test passes from OnBnClickedRunTest through WaitDeviceReady to
 * StartSendTest; after that a timer, set anew for each poll, drives PollSendTest until the test
 * ends, fails or is stopped. A contact test is one command followed by a status read.
 * m_nRunningKind names the test under way, m_nAbort carries the stop request, and m_results keeps
 * the last text per kind. Each path that calls EnableTestControls(false) must end in
 * EnableTestControls(true), or the page stays busy.
 */
#include "core/pages/SetTest.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include "core/comm/CommJob.h"
#include "core/comm/CommWait.h"
#include "core/pages/AdjustFormula.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/proto/ComData.h"
#include "core/util/ErrorMessages.h"

namespace {

constexpr uint32_t kErrorCodesHelp = 10270;

constexpr int kFrame = 128;
constexpr int kTestReply = 128;
constexpr int kContactReply = 512;
// Counts status reads, not pauses: the eleventh read that is not ready gives up, after ten pauses.
constexpr int kReadyTries = 11;
// The device is still busy on the LAN: the poll goes on.
constexpr int kDeviceLanBusy = -7001;
// Tells the caller that nothing was sent and a box has already said why, so StartSendTest adds no
// failure text.
constexpr int kNoTarget = -1001;

std::u16string Number(long long v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

// The leading decimal number of a status text; 0 when it holds none.
int Decimal(const std::u16string& text) {
    std::string s;
    // from_chars reads plain chars, so a character above 0x7F becomes '?', which ends the number.
    // "12V" gives 12; " 12" gives 0, as from_chars skips no leading space.
    for (char16_t c : text) s += c < 0x80 ? static_cast<char>(c) : '?';
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

std::u16string OnOff(bool on) { return LoadResString(on ? IDS_ON : IDS_OFF); }

}  // namespace

CSetTest::CSetTest()
    : CSettingsPageModel(PageTraits{PAGE_TEST, IDS_CAPTION_TEST, 1361940, 0, PageLeaveRule::Framework, false, false}) {}

std::pair<int, int> CSetTest::ListColumnWidths(int width) {
    // Fractions are cut before the fixed amounts come off: a width of 410 gives 143 - 1 = 142 and
    // 246 - 5 = 241, leaving 27 to neither column.
    return {static_cast<int>(std::trunc(0.35 * width)) - 1, static_cast<int>(std::trunc(0.6 * width)) - 5};
}

void CSetTest::Changed() {
    if (m_pView) m_pView->OnGridChanged();
}

void CSetTest::Message(uint32_t id, MessageIcon icon) {
    const std::u16string text = LoadResString(id);
    if (m_pHost)
        m_pHost->ShowMessage(text, icon);
    else if (m_pSite)
        m_pSite->ShowMessageBox(text);
}

void CSetTest::SaveResult(int kind, const std::u16string& text) {
    // Kinds 1 to 5 go to slots 0 to 4; a kind outside that range is ignored.
    if (kind >= 1 && kind <= 5) m_results[static_cast<std::size_t>(kind - 1)] = text;
}

// ---- selection and list ----

int CSetTest::GetSelectedTestKind() const { return m_nShown ? m_nSelectedKind : TEST_NONE; }

// Also forgets the results kept for every kind and the running kind, after which OnBnClickedAbort
// does nothing. Before the page is shown it leaves all as it is.
void CSetTest::ClearTestSelection() {
    if (!m_nShown) return;
    m_nSelectedKind = TEST_NONE;
    m_strResult.clear();
    m_rows.clear();
    for (auto& r : m_results) r.clear();
    m_nRunningKind = TEST_NONE;
    Changed();
}

void CSetTest::RefreshTestSelection() {
    // Read first, because ClearTestSelection resets it. Selecting the kind again rebuilds the rows
    // from the working copy, with the earlier results gone.
    const int kind = GetSelectedTestKind();
    ClearTestSelection();
    if (m_nShown && kind != TEST_NONE) OnBnClickedKind(kind);
}

void CSetTest::OnBnClickedKind(int kind) {
    m_nSelectedKind = kind;
    if (m_nLoaded) {
        if (kind >= TEST_CURRENT && kind <= TEST_RECDATA) {
            BuildList();
        } else if (kind == TEST_CONTACT_ON || kind == TEST_CONTACT_OFF) {
            // Contact tests list no settings, so the rows go and only the last result comes back.
            m_rows.clear();
            m_strResult = m_results[static_cast<std::size_t>(kind - 1)];
        }
    }
    Changed();
}

void CSetTest::AddRow(uint32_t labelId, std::u16string value) {
    m_rows.push_back({LoadResString(labelId), std::move(value), 1});
}

void CSetTest::AddMailServerRows(const DeviceParams& p) {
    AddRow(IDS_SMTP_SERVER, p.NSRV.SMTPSV);
    AddRow(IDS_SMTP_PORT, Number(p.NSRV.SMTPPT));
    AddRow(IDS_SENDER_NAME, p.NSRV.DESCF);
    AddRow(IDS_FROM, p.NSRV.FROM);
    AddRow(IDS_SMTP_AUTH, OnOff(p.NSRV.AUTHEN == 1));
    if (p.NSRV.AUTHEN == 1) AddRow(IDS_AUTH_ID, p.NSRV.AUTHID);
    AddRow(IDS_POP_BEFORE, OnOff(p.NSRV.BEFORE == 1));
    if (p.NSRV.BEFORE == 1) {
        AddRow(IDS_POP_SERVER, p.NSRV.POPSV);
        AddRow(IDS_POP_ID, p.NSRV.POPID);
    }
}

void CSetTest::AddFtpServerRows(const DeviceParams& p) {
    AddRow(IDS_FTP_SERVER, p.NSRV.FTPSV);
    AddRow(IDS_FTP_PORT, Number(p.NSRV.FTPPT));
    AddRow(IDS_FTP_ID, p.NSRV.FTPID);
    AddRow(IDS_PASV, OnOff(p.NSRV.PASV == 1));
}

void CSetTest::BuildList() {
    m_rows.clear();
    const DeviceParams* p = WorkingCopy();
    if (p) {
        switch (m_nSelectedKind) {
        case TEST_CURRENT:
            if (p->CURP.ROUTE != 0) {
                AddRow(IDS_SEND_METHOD, LoadResString(IDS_FTP));
                AddRow(IDS_FILE_NAME, p->CURP.FNAME);
                AddRow(IDS_FOLDER, p->CURP.DIR);
                AddFtpServerRows(*p);
            } else {
                AddRow(IDS_SEND_METHOD, LoadResString(IDS_MAIL));
                if (p->CURP.BIND == 1) AddRow(IDS_ATTACH, p->CURP.ATTACH);
                AddRow(IDS_TO, p->CURP.TO1);
                AddRow(IDS_SUBJECT, p->CURP.SBJ);
                AddMailServerRows(*p);
            }
            break;
        case TEST_ALARM:
            AddRow(IDS_ALARM_TO1, p->WARP.TO1);
            AddRow(IDS_ALARM_TO1 + 1, p->WARP.TO2);
            AddRow(IDS_ALARM_TO1 + 2, p->WARP.TO3);
            AddRow(IDS_ALARM_TO1 + 3, p->WARP.TO4);
            AddRow(IDS_ALARM_SUBJECT, p->WARP.SBJ);
            AddRow(IDS_ALARM_BODY, p->WARP.BODY);
            AddMailServerRows(*p);
            break;
        case TEST_RECDATA:
            if (p->SUCP.ROUTE != 0) {
                AddRow(IDS_REC_METHOD, LoadResString(IDS_FTP));
                AddRow(IDS_REC_FILE_NAME, p->SUCP.FNAME);
                AddRow(IDS_REC_FOLDER, p->SUCP.DIR);
                AddFtpServerRows(*p);
            } else {
                AddRow(IDS_REC_METHOD, LoadResString(IDS_MAIL));
                AddRow(IDS_ATTACH, p->SUCP.ATTACH);
                AddRow(IDS_REC_TO, p->SUCP.TO1);
                AddRow(IDS_REC_SUBJECT, p->SUCP.SBJ);
                AddMailServerRows(*p);
            }
            break;
        default:
            break;
        }
    }
    std::u16string unused;
    CheckTestRows(unused);  // marks the missing values
    // Needs a kind of 1 or above, as the index is the kind less one; OnBnClickedKind calls in here
    // only for the sending tests.
    m_strResult = m_results[static_cast<std::size_t>(m_nSelectedKind - 1)];
}

// Returns 1 when the listed rows suffice and 0 when a needed value is missing, marking the rows
// concerned. Marks are never set back here; a fresh BuildList does that. The text is at most
// cleared, so callers bring their own message.
int CSetTest::CheckTestRows(std::u16string& text) {
    // Rows carry their label text and no id, so the needed ones are matched by string. A row that
    // is not listed is not asked for, so a mail test passes without an FTP server.
    const std::u16string required[] = {LoadResString(IDS_TO), LoadResString(IDS_SMTP_SERVER), LoadResString(IDS_FROM),
                                       LoadResString(IDS_FTP_SERVER)};
    int result = 1;
    for (TestListRow& row : m_rows) {
        for (const auto& label : required) {
            if (row.label == label && row.value.empty()) {
                row.valid = 0;
                result = 0;
            }
        }
    }
    if (GetSelectedTestKind() == TEST_ALARM) {
        std::u16string to[4];
        for (int i = 0; i < 4; ++i) to[i] = LoadResString(IDS_ALARM_TO1 + static_cast<uint32_t>(i));
        // An alarm needs one address out of four: with only the third filled this check passes,
        // with none filled all four rows are marked.
        bool any = false;
        for (const TestListRow& row : m_rows)
            for (const auto& label : to)
                if (row.label == label && !row.value.empty()) any = true;
        if (!any) {
            for (TestListRow& row : m_rows)
                for (const auto& label : to)
                    if (row.label == label) row.valid = 0;
            result = 0;
        }
    }
    if (result == 1) text.clear();
    return result;
}

// ---- running ----

void CSetTest::EnableTestControls(bool enable) {
    // May be called with false twice in a row, as OnBnClickedRunTest and StartSendTest do: the
    // scope is made only when there is none, and true releases it.
    m_bControlsEnabled = enable;
    m_bAbortEnabled = !enable;
    // From the start of a test to its last poll; the page is busy by then, so
    // its stop button stays usable.
    if (enable)
        m_exchange.reset();
    else if (!m_exchange)
        m_exchange.emplace(m_pSite ? m_pSite->ViewComm() : nullptr, ExchangeOptions().LockSheets(m_nTransport).Busy());
    Changed();
}

int CSetTest::Exchange(const unsigned char* frame, int length, int capacity, bool errorBoxes) {
    IDeviceExchanges* comm = m_pSite ? m_pSite->ViewComm() : nullptr;
    // Without a view or a frame the answer is COMM_PENDING, which PollSendTest takes as still
    // running.
    if (!comm || length <= 0) return COMM_PENDING;
    std::vector<unsigned char> reply(static_cast<std::size_t>(capacity), 0);
    const DeviceTarget target = PageTarget(*comm);
    // The poll goes to whatever the view holds; the start and the switch need a target.
    if (!target.Known() && errorBoxes) {
        Message(IDS_READ_FIRST, MessageIcon::Information);
        return kNoTarget;
    }
    return comm->Exchange(target, length, frame, reply.data(), capacity, errorBoxes);
}

// 1 is the only result the callers take as success; no view or no target gives 0.
int CSetTest::ReadStatus(CDevStatus& status) {
    IDeviceExchanges* comm = m_pSite ? m_pSite->ViewComm() : nullptr;
    if (!comm) return 0;
    const DeviceTarget target = PageTarget(*comm);
    if (!target.Known()) {
        Message(IDS_READ_FIRST, MessageIcon::Information);
        return 0;
    }
    return comm->ReadStatus(target, status, true);

}

// The page's test state does not change until the checks on the device and on unsent settings have
// passed, so a refusal there leaves the last result on view.
void CSetTest::OnBnClickedRunTest() {
    // A button pressed before another exchange turned it off.
    if (ExchangeRunning()) return;
    if (m_nLoaded == 0) {
        Message(IDS_READ_FIRST, MessageIcon::Information);
        return;
    }
    IDeviceExchanges* comm = m_pSite ? m_pSite->ViewComm() : nullptr;
    // Checked on the LAN page too: the USB device must be the one read over USB.
    const uint32_t connected = comm ? comm->Target(kTransportUsb).usbSerial : 0;
    if (!m_pDoc || connected != m_pDoc->m_usbEdit.UINF.SER) {
        Message(IDS_OTHER_DEVICE, MessageIcon::Warning);
        return;
    }
    if (const int unsent = comm ? comm->HasUnsentSettings(m_nTransport) : 0; unsent < 0) {
        return;  // an invalid open edit has its message
    } else if (unsent != 0) {
        if (!m_pHost || !m_pHost->AskYesNo(LoadResString(IDS_UNSENT_TEST))) return;
    }
    // Fixed here for the whole run: MODE and the slot for the result follow this kind, even if
    // another one is selected meanwhile.
    m_nRunningKind = GetSelectedTestKind();
    m_strResult.clear();
    m_nAbort = 0;
    Changed();
    if (m_nRunningKind >= TEST_CURRENT && m_nRunningKind <= TEST_RECDATA) {
        SaveResult(m_nRunningKind, u"");
        std::u16string text;
        if (CheckTestRows(text) == 0) {
            Changed();  // the missing rows turn red
            if (m_pHost)
                m_pHost->ShowMessage(LoadResString(IDS_BAD_SETTINGS), MessageIcon::Warning);
            else if (m_pSite)
                m_pSite->ShowMessageBox(LoadResString(IDS_BAD_SETTINGS));
            return;
        }
        EnableTestControls(false);
        const int ready = WaitDeviceReady();
        // One test from the check to its last poll: between the two the page
        // stays busy, or the pages shown meanwhile would come back too early.
        if (ready == 1 && m_nAbort == 0)
            StartSendTest();
        else
            EnableTestControls(true);
        // A stop makes WaitDeviceReady return 0 without a final text, so it is set here.
        if (m_nAbort == 1) {
            m_strResult = LoadResString(IDS_TEST_STOPPED);
            Changed();
        }
    } else if (m_nRunningKind == TEST_CONTACT_ON || m_nRunningKind == TEST_CONTACT_OFF) {
        SaveResult(m_nRunningKind, u"");
        RunContactOutputTest();
    }
}

// Returns 1 once AC is not 0, DHCP is neither 2 nor 3 and State() is not 0. Returns 0 on a stop, a
// failed read, an AC of 0 or when the tries run out; AC is not waited for, the other two are.
int CSetTest::WaitDeviceReady() {
    m_strResult = LoadResString(IDS_COMM_BUSY);
    Changed();
    CDevStatus status;
    bool ok = ReadStatus(status) == 1;
    for (int tries = 0; ok;) {
        if (Decimal(status.AC) == 0) {
            Message(IDS_NO_AC, MessageIcon::Warning);
            ok = false;
            break;
        }
        const int dhcp = Decimal(status.DHCP);
        if (dhcp != 2 && dhcp != 3 && status.State() != 0) return 1;
        if (++tries >= kReadyTries) {
            Message(IDS_NO_LAN, MessageIcon::Warning);
            ok = false;
            break;
        }
        // The stop button is served meanwhile; a stop ends the wait at once.
        if (PumpFor(std::chrono::milliseconds(m_nStatusRetryMs), [this] { return m_nAbort != 0; })) return 0;
        ok = ReadStatus(status) == 1;
    }
    m_strResult = LoadResString(IDS_TEST_FAILED);
    Changed();
    return 0;
}

void CSetTest::StartSendTest() {
    unsigned char buf[kFrame] = {};
    int n = St_ComData_BeginCmd(u"ETLAN", buf, sizeof buf);
    // MODE is the kind less one, so kind 1 is sent as 0. ACT 0 starts the test; PollSendTest sends
    // the same command with ACT 1 to ask how it stands.
    n = St_ComData_AddIntParam(u"MODE", m_nRunningKind - 1, buf, sizeof buf, n);
    n = St_ComData_AddIntParam(u"ACT", 0, buf, sizeof buf, n);
    n = St_ComData_EndCmd(buf, sizeof buf, n);
    EnableTestControls(false);
    const int r = Exchange(buf, n, kTestReply, true);
    if (r > 0) {
        m_strResult = LoadResString(IDS_TEST_CHECKING);
        m_nPollCount = 0;
        Changed();
        if (m_pHost) m_pHost->StartTimer(IDT_SEND_TEST_POLL, kSendTestPollMs);
        return;
    }
    if (r != kNoTarget) m_strResult = LoadResString(IDS_TEST_FAILED);
    EnableTestControls(true);
}

// Returns 0 when the test is done, 1 while it still runs and -1 when it failed. The text of a
// running test is shown but not kept in m_results.
int CSetTest::PollSendTest() {
    unsigned char buf[kFrame] = {};
    int n = St_ComData_BeginCmd(u"ETLAN", buf, sizeof buf);
    n = St_ComData_AddIntParam(u"MODE", m_nRunningKind - 1, buf, sizeof buf, n);
    n = St_ComData_AddIntParam(u"ACT", 1, buf, sizeof buf, n);
    n = St_ComData_EndCmd(buf, sizeof buf, n);
    const int r = Exchange(buf, n, kTestReply, false);
    int result;
    if (r > 0) {
        m_strResult = LoadResString(IDS_TEST_DONE);
        result = 0;
    } else if ((r >= COMM_PENDING && r <= 0) || r == kDeviceLanBusy) {
        ++m_nPollCount;
        m_strResult = LoadResString(IDS_TEST_CHECKING) + u"(" + Number(m_nPollCount) + u")";
        Changed();
        return 1;
    } else {
        std::u16string message;
        if (GetErrorMessage(r, message))
            m_strResult = LoadResString(IDS_TEST_FAILED) + u"\r\n" + message + u"\r\ncode = " + Number(r);
        else
            m_strResult = LoadResString(IDS_TEST_FAILED) + u"\r\ncode = " + Number(r);
        result = -1;
    }
    if (m_nRunningKind <= TEST_RECDATA) SaveResult(m_nRunningKind, m_strResult);
    Changed();
    return result;
}

void CSetTest::OnTimer(int id) {
    if (id != IDT_SEND_TEST_POLL) return;
    // Stopped before the poll, so the timer cannot fire again while the exchange is under way; it
    // is started anew only when the test still runs.
    if (m_pHost) m_pHost->StopTimer(IDT_SEND_TEST_POLL);
    const int r = PollSendTest();
    // The order decides the final text: a failure ends here only without a stop request; with one,
    // the branch below replaces whatever PollSendTest wrote and kept, a finished test included.
    if (r == -1 && m_nAbort == 0) {
        EnableTestControls(true);
    } else if (m_nAbort == 1) {
        m_strResult = LoadResString(IDS_TEST_STOPPED);
        if (m_nRunningKind <= TEST_RECDATA) SaveResult(m_nRunningKind, m_strResult);
        EnableTestControls(true);
    } else if (r == 1) {
        if (m_pHost) m_pHost->StartTimer(IDT_SEND_TEST_POLL, kSendTestPollMs);
    } else {
        EnableTestControls(true);
    }
}

// Only leaves a request: WaitDeviceReady sees it during its pause, or OnTimer after its next poll.
// Nothing is sent to the device.
void CSetTest::OnBnClickedAbort() {
    if (m_bControlsEnabled || m_nRunningKind == TEST_NONE) return;
    m_nAbort = 1;
    m_strResult = LoadResString(IDS_TEST_STOPPING);
    Changed();
}

void CSetTest::OnSysLinkErrorCodes() {
    if (m_pSite) m_pSite->ShowHelpTopic(kErrorCodesHelp);
}

void CSetTest::RunContactOutputTest() {
    const int on = m_nRunningKind == TEST_CONTACT_ON ? 1 : 0;
    unsigned char buf[kFrame] = {};
    int n = St_ComData_BeginCmd(u"EBSTS", buf, sizeof buf);
    n = St_ComData_AddIntParam(u"SWOUT", on, buf, sizeof buf, n);
    n = St_ComData_EndCmd(buf, sizeof buf, n);
    EnableTestControls(false);
    // Has to follow EnableTestControls(false), which has just turned the stop button on.
    m_bAbortEnabled = false;  // this test cannot be stopped
    Changed();
    // A successful exchange is not yet the result: CheckContactOutput reads the state back and
    // turns the controls on again.
    if (Exchange(buf, n, kContactReply, true) > 0)
        CheckContactOutput(on);
    else
        EnableTestControls(true);
}

void CSetTest::CheckContactOutput(int expected) {
    CDevStatus status;
    std::u16string text;
    // With 1 sent, a SWOUT of "1" reads as done and "0" as failed. A status that cannot be read
    // leaves the text empty, and that is kept as the result.
    if (ReadStatus(status) == 1) text = LoadResString(Decimal(status.SWOUT) == expected ? IDS_TEST_DONE : IDS_TEST_FAILED);
    SaveResult(m_nRunningKind, text);
    m_strResult = text;
    EnableTestControls(true);
}
