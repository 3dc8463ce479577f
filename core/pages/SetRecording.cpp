/*
 * Starts and stops recording and sends the channels' adjustment to the device. LoadValues copies
 * the working copy into fields, and UpdateControls derives the controls from them. A button
 * handler passes CheckBeforeCommand, turns the buttons off, sends one frame through Exchange and
 * turns them on again. After an accepted start or adjustment the new values go to the working
 * copy, the settings text file and the display list. The device clock must have been read first,
 * since a clock of 0 blocks every command.
 */
#include "core/pages/SetRecording.h"

#include <ctime>

#include "core/comm/CommJob.h"
#include "core/pages/AdjustFormula.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/proto/ComData.h"
#include "core/store/SettingsExport.h"
#include "core/util/DateFormats.h"

namespace {

constexpr int kCommandFrame = 128;
constexpr int kStopFrame = 64;
constexpr int kWriteReply = 64;
// The pair A = 1000, B = 0 in the form SendAdjustment splits at the comma. OnBnClickedSendAdjust
// takes the same numbers as a channel without adjustment.
constexpr char16_t kNeutral[] = u"1000,0";

std::u16string Number(long long v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

// The list is built on the first call and kept, so its texts stay as loaded then. Minutes are held
// as seconds, 5 minutes as 300. m_nIntervalSel is an index into this list, so its order matters to
// UpdateControls and OnBnClickedStartRec.
const std::vector<RecIntervalEntry>& RecordingIntervals() {
    static const std::vector<RecIntervalEntry> list = [] {
        std::vector<RecIntervalEntry> v;
        for (int s : {1, 2, 5, 10, 15, 20, 30})
            v.push_back({s, FillPlaceholders(LoadResString(IDS_FMT_SECONDS), {Number(s)})});
        for (int m : {1, 2, 5, 10, 15, 20, 30, 60})
            v.push_back({m * 60, FillPlaceholders(LoadResString(IDS_FMT_MINUTES), {Number(m)})});
        return v;
    }();
    return list;
}

CSetRecording::CSetRecording()
    : CSettingsPageModel(PageTraits{PAGE_RECORDING, IDS_CAPTION_RECORDING, 1351700, 0, PageLeaveRule::Framework, false, false}) {}

void CSetRecording::Changed() {
    if (m_pView) m_pView->OnGridChanged();
}

// The host is preferred because it takes the icon; the site's box gets the text alone, and with
// neither the message is dropped.
void CSetRecording::Message(uint32_t id, MessageIcon icon) {
    const std::u16string text = LoadResString(id);
    if (m_pHost)
        m_pHost->ShowMessage(text, icon);
    else if (m_pSite)
        m_pSite->ShowMessageBox(text);
}

void CSetRecording::LoadValues(const DeviceParams& edit, const DeviceParams&) {
    m_nInterval = edit.m_nRecInterval;
    m_nStartMethod = edit.m_nRecMethod;
    m_nMode = edit.m_nRecMode;
    m_nUnit = edit.DISP.TEMP;
    m_nMonitor = edit.m_nRecMonitor;
    m_nA1 = edit.ADJP.A1;
    m_nB1 = edit.ADJP.B1;
    m_nA2 = edit.ADJP.A2;
    m_nB2 = edit.ADJP.B2;
    m_nVariant = edit.m_nVariant;
    m_cModel = edit.m_cModel;
    // The view shows the new values at once after a read.
    UpdateControls();
}

void CSetRecording::OnInitDialog() {
    CSettingsPageModel::OnInitDialog();
    // Values loaded while m_nShown was 0 did not reach the controls, because UpdateControls
    // returns early then.
    UpdateControls();
}

// Channel 0 counts as temperature on every model; the second channel is a percentage on models A2
// and B2 only.
bool CSetRecording::IsTemperatureChannel(int ch) const {
    return ch == 0 || (m_cModel != kModelA2 && m_cModel != kModelB2);
}

// The unit comes from m_nUnit, not from the m_bFahrenheit choice, so the label changes only once a
// start command has carried the new unit to the device.
std::u16string CSetRecording::BeforeLabel(int ch) const {
    const uint32_t unit = !IsTemperatureChannel(ch) ? IDS_PERCENT
                          : m_nUnit == 1           ? IDS_DEG_F
                                                   : IDS_DEG_C;
    return FillPlaceholders(LoadResString(IDS_ADJ_BEFORE), {LoadResString(unit)});
}

std::u16string CSetRecording::AfterLabel(int ch) const {
    const uint32_t unit = !IsTemperatureChannel(ch) ? IDS_PERCENT
                          : m_nUnit == 1           ? IDS_DEG_F
                                                   : IDS_DEG_C;
    return FillPlaceholders(LoadResString(IDS_ADJ_AFTER), {LoadResString(unit)});
}

void CSetRecording::UpdateControls() {
    if (m_nShown == 0) return;
    // An interval the list lacks shows as 10 seconds.
    const auto& list = RecordingIntervals();
    // The index of 10 seconds is noted in passing and the search goes on until an exact match
    // replaces it. An interval of 300 ends at index 9; 45 matches nothing and leaves index 3.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].seconds == 10) m_nIntervalSel = static_cast<int>(i);
        if (list[i].seconds == m_nInterval) {
            m_nIntervalSel = static_cast<int>(i);
            break;
        }
    }
    m_bReserved = m_nStartMethod == 2;
    // The pickers offer the next full ten minutes after the device's time.
    m_tDeviceClock = m_pDoc ? m_pDoc->GetDeviceClock(m_nTransport) : 0;
    // A clock of 1000 gives 1000 - 400 + 600 = 1200. A clock already on a full ten minutes still
    // moves on, so 1200 gives 1800.
    const std::time_t next = static_cast<std::time_t>(m_tDeviceClock - m_tDeviceClock % 600 + 600);
    std::tm tm{};
    if (localtime_r(&next, &tm)) {
        // The tm structure counts years from 1900 and months from 0; OnBnClickedStartRec reverses
        // both shifts.
        m_nPickYear = tm.tm_year + 1900;
        m_nPickMonth = tm.tm_mon + 1;
        m_nPickDay = tm.tm_mday;
        m_nPickHour = tm.tm_hour;
        m_nPickMinute = tm.tm_min;
        m_nPickSecond = tm.tm_sec;
    }
    m_bFahrenheit = m_nUnit == 1;
    // Each refresh drops the check marks and readings typed for the adjustment.
    for (AdjustChannelControls& c : m_adjust) c = AdjustChannelControls{};
    Changed();
}

void CSetRecording::ShowDeviceClock() {
    m_tDeviceClock = m_pDoc ? m_pDoc->GetDeviceClock(m_nTransport) : 0;
    // With no clock the text shown last stays, but m_tDeviceClock is already 0 and
    // CheckBeforeCommand refuses commands.
    if (m_tDeviceClock != 0) {
        const DeviceParams* edit = WorkingCopy();
        m_strDeviceClock = FormatLocalTime(m_tDeviceClock, edit ? edit->DTIM.FORM : 0);
    }
    Changed();
}

void CSetRecording::OnTimer(int id) {
    if (id == IDT_DEVICE_CLOCK) ShowDeviceClock();
}

void CSetRecording::ShowHiddenControls() {
    m_bHiddenShown = true;
    Changed();
}

void CSetRecording::OnBnClickedStartNow() {
    m_bReserved = false;
    Changed();
}

void CSetRecording::OnBnClickedStartReserved() {
    m_bReserved = true;
    Changed();
}

// Calls come in pairs around a command: false creates the object in m_exchange, true destroys it.
// Every path after false must reach true, or the buttons stay off. A repeated false keeps the
// object already there.
void CSetRecording::EnableRecButtons(bool enable) {
    m_bButtonsEnabled = enable;
    // While the page's command runs no other exchange may start on the link.
    if (enable)
        m_exchange.reset();
    else if (!m_exchange)
        m_exchange.emplace(m_pSite ? m_pSite->ViewComm() : nullptr,
                           ExchangeOptions().Busy());
    Changed();
}

// Tells the user the reason itself, except when an exchange is running, so callers simply return
// on false.
bool CSetRecording::CheckBeforeCommand() {
    // A button pressed before another exchange turned it off.
    if (ExchangeRunning()) return false;
    if (m_tDeviceClock == 0) {
        Message(IDS_READ_FIRST, MessageIcon::Information);
        return false;
    }
    // The same on the LAN page: the USB device must be the one read over USB.
    const IDeviceExchanges* comm = m_pSite ? m_pSite->ViewComm() : nullptr;
    const uint32_t connected = comm ? comm->Target(kTransportUsb).usbSerial : 0;
    if (!m_pDoc || connected != m_pDoc->m_usbEdit.UINF.SER) {
        Message(IDS_OTHER_DEVICE, MessageIcon::Warning);
        return false;
    }
    return true;
}

// Sends one finished frame and returns the link's result; callers treat only a result above 0 as
// success. The reply bytes are not passed on. A missing link or a frame length of 0 or less ends
// with COMM_PENDING before anything is sent.
int CSetRecording::Exchange(const unsigned char* frame, int length, int capacity) {
    IDeviceExchanges* comm = m_pSite ? m_pSite->ViewComm() : nullptr;
    if (!comm || length <= 0) return COMM_PENDING;
    std::vector<unsigned char> reply(static_cast<std::size_t>(capacity), 0);
    const DeviceTarget target = PageTarget(*comm);
    if (!target.Known()) {
        Message(IDS_READ_FIRST, MessageIcon::Information);
        return COMM_PENDING;
    }
    // Only the USB side shows the progress box.
    if (!target.IsLan() && m_pHost) m_pHost->ShowProgress(LoadResString(IDS_USB_BUSY));
    const int r = comm->Exchange(target, length, frame, reply.data(), capacity, true);
    // Uses the same condition as ShowProgress and runs before the result is looked at, so the box
    // also closes after a failed exchange.
    if (!target.IsLan() && m_pHost) m_pHost->HideProgress();
    return r;
}

// The parameters come from the fields, so the caller sets them first. Each call takes the length
// so far in n and returns the new one, which is why the order of calls is the order in the frame.
// Returns 1 or 0, unlike SendStopRecording, which passes on the result of Exchange.
int CSetRecording::SendStartRecording() {
    unsigned char buf[kCommandFrame] = {};
    int n = St_ComData_BeginCmd(u"EISET", buf, sizeof buf);
    n = St_ComData_AddIntParam(u"ACT", 0, buf, sizeof buf, n);
    n = St_ComData_AddIntParam(u"INT", m_nInterval, buf, sizeof buf, n);
    n = St_ComData_AddIntParam(u"METHOD", m_nStartMethod, buf, sizeof buf, n);
    n = St_ComData_AddIntParam(u"WAIT", m_nWait, buf, sizeof buf, n);
    n = St_ComData_AddIntParam(u"MODE", m_nMode, buf, sizeof buf, n);
    n = St_ComData_AddIntParam(u"DISP", m_nUnit, buf, sizeof buf, n);
    n = St_ComData_AddIntParam(u"MON", m_nMonitor, buf, sizeof buf, n);
    n = St_ComData_EndCmd(buf, sizeof buf, n);
    if (Exchange(buf, n, kWriteReply) <= 0) return 0;
    Message(IDS_COMM_DONE, MessageIcon::Information);
    return 1;
}

int CSetRecording::SendStopRecording() {
    unsigned char buf[kStopFrame] = {};
    int n = St_ComData_BeginCmd(u"EIRSP", buf, sizeof buf);
    n = St_ComData_AddIntParam(u"MODE", 1, buf, sizeof buf, n);
    n = St_ComData_EndCmd(buf, sizeof buf, n);
    const int r = Exchange(buf, n, kWriteReply);
    if (r > 0) Message(IDS_COMM_DONE, MessageIcon::Information);
    return r;
}

void CSetRecording::OnBnClickedStartRec() {
    if (!CheckBeforeCommand()) return;
    // SendStartRecording reads the fields, so they are overwritten before the device has agreed;
    // these copies allow them to be put back.
    const int32_t oldInterval = m_nInterval, oldMethod = m_nStartMethod, oldWait = m_nWait, oldUnit = m_nUnit;
    int32_t method = 1;
    int64_t wait = 0;
    if (m_bReserved) {
        std::tm tm{};
        tm.tm_year = m_nPickYear - 1900;
        tm.tm_mon = m_nPickMonth - 1;
        tm.tm_mday = m_nPickDay;
        tm.tm_hour = m_nPickHour;
        tm.tm_min = m_nPickMinute;
        tm.tm_sec = m_nPickSecond;
        tm.tm_isdst = -1;  // the system decides daylight saving
        // The wait runs from the device clock as last read, not from the computer's time. With the
        // clock at 1200 and a picked time of 1800 it is 600 seconds; a picked time equal to the
        // clock gives 0 and is accepted.
        wait = static_cast<int64_t>(std::mktime(&tm)) - m_tDeviceClock;
        if (wait < 0) {
            Message(IDS_RESERVED_PAST, MessageIcon::Warning);
            return;
        }
        method = 2;
    }
    const auto& list = RecordingIntervals();
    m_nStartMethod = method;
    m_nWait = static_cast<int32_t>(wait);
    // A selection outside the list leaves the interval as it was loaded.
    if (m_nIntervalSel >= 0 && m_nIntervalSel < static_cast<int>(list.size()))
        m_nInterval = list[static_cast<std::size_t>(m_nIntervalSel)].seconds;
    // The Fahrenheit choice counts only while the unit control is visible; otherwise 0, Celsius,
    // is sent.
    m_nUnit = m_bFahrenheit && UnitVisible() ? 1 : 0;

    EnableRecButtons(false);
    const int ok = SendStartRecording();
    EnableRecButtons(true);
    if (ok != 1) {
        // The device did not take them: the adjustment keeps working in the device's unit.
        m_nInterval = oldInterval;
        m_nStartMethod = oldMethod;
        m_nWait = oldWait;
        m_nUnit = oldUnit;
        return;
    }
    // Reached only after the device accepted the command, so the working copy never holds refused
    // values. It is updated before the file is written and the other pages reload.
    if (DeviceParams* edit = WorkingCopy()) {
        edit->m_nRecInterval = m_nInterval;
        edit->m_nRecMethod = m_nStartMethod;
        edit->m_nRecMode = m_nMode;
        edit->DISP.TEMP = m_nUnit;
        edit->m_nRecMonitor = m_nMonitor;
    }
    if (m_pDoc) WriteSettingsTextFile(*m_pDoc);
    Changed();  // the adjustment labels follow the unit
    if (m_pHost) {
        m_pHost->ReloadAlarmPage(m_nTransport);
        m_pHost->ReloadDspList(m_nTransport, 0);
    }
}

void CSetRecording::OnBnClickedStopRec() {
    if (!CheckBeforeCommand()) return;
    EnableRecButtons(false);
    // The result is not needed here: stopping changes no setting, so nothing is stored or
    // reloaded.
    SendStopRecording();
    EnableRecButtons(true);
}

// ---- adjustment ----

void CSetRecording::AdjustChecked(int ch) {
    AdjustChannelControls& c = m_adjust.at(static_cast<std::size_t>(ch));
    // Checking a channel without a point count selects one point; an earlier choice of two is
    // kept.
    if (c.checked && c.points != 2) c.points = 1;
    Changed();
}

// Every checked channel must have its readings, and at least one channel must be checked. With one
// point the second pair is ignored; a point count other than 1 or 2 counts as incomplete.
int CSetRecording::IsAdjustInputComplete() const {
    bool any = false;
    for (const AdjustChannelControls& c : m_adjust) {
        if (!c.checked) continue;
        any = true;
        const bool point1 = !c.before1.empty() && !c.after1.empty();
        if (c.points == 1 && point1) continue;
        if (c.points == 2 && point1 && !c.before2.empty() && !c.after2.empty()) continue;
        return 0;
    }
    return any ? 1 : 0;
}

// Produces two texts: formula for the question to the user and value, an "A,B" pair, for the
// device. The present coefficients go into the calculation with the new readings. On false the
// user has been told and the outputs must not be used.
bool CSetRecording::MakeChannelAdjust(int ch, std::u16string& formula, std::u16string& value) {
    const AdjustChannelControls& c = m_adjust.at(static_cast<std::size_t>(ch));
    // Relies on the second channel's message id following the first one's directly.
    const uint32_t bad = IDS_ADJ_BAD_CH1 + static_cast<uint32_t>(ch);
    const bool two = c.points == 2;
    // In one-point mode empty texts stand in for the second pair, so leftovers in those boxes
    // cannot fail the check.
    if (!CheckAdjustValues(c.before1, c.after1, two ? c.before2 : u"", two ? c.after2 : u"")) {
        Message(bad, MessageIcon::Warning);
        return false;
    }
    const int32_t a = ch == 0 ? m_nA1 : m_nA2;
    const int32_t b = ch == 0 ? m_nB1 : m_nB2;
    const bool fahrenheit = IsTemperatureChannel(ch) && m_nUnit == 1;
    const double p1 = AdjustTextValue(c.before1), q1 = AdjustTextValue(c.after1);
    uint32_t limit = 0;
    if (two) {
        const double p2 = AdjustTextValue(c.before2), q2 = AdjustTextValue(c.after2);
        // No slope through two readings at the same point.
        if (p2 == p1) {
            limit = IDS_ADJ_SLOPE_RANGE;
        } else {
            formula = FormatTwoPointFormula(a, b, p1, q1, p2, q2, fahrenheit);
            value = FormatTwoPointValue(a, b, p1, q1, p2, q2, fahrenheit);
        }
    } else {
        formula = FormatOnePointFormula(a, b, p1, q1, fahrenheit);
        value = FormatOnePointValue(a, b, p1, q1, fahrenheit);
    }
    // Skipped when the two points coincide, because value was not computed then.
    if (limit == 0) limit = CheckAdjustLimits(value);
    if (limit != 0) {
        const std::u16string text = LoadResString(bad) + u"\n\n" + LoadResString(limit);
        if (m_pHost)
            m_pHost->ShowMessage(text, MessageIcon::Warning);
        else if (m_pSite)
            m_pSite->ShowMessageBox(text);
        return false;
    }
    return true;
}

// A channel whose value equals the IDS_ADJ_NONE text is left out of the frame. The other values
// are split at the comma: "1000,0" for channel 1 sends A1 as 1000 and B1 as 0.
int CSetRecording::SendAdjustment(std::u16string_view ch1Value, std::u16string_view ch2Value) {
    const std::u16string none = LoadResString(IDS_ADJ_NONE);
    unsigned char buf[kCommandFrame] = {};
    int n = St_ComData_BeginCmd(u"WADJP", buf, sizeof buf);
    const std::u16string_view values[2] = {ch1Value, ch2Value};
    const char16_t* keys[2][2] = {{u"A1", u"B1"}, {u"A2", u"B2"}};
    for (int ch = 0; ch < 2; ++ch) {
        const std::u16string_view v = values[ch];
        if (v == none) continue;
        const auto comma = v.find(u',');
        n = St_ComData_AddStrParam(keys[ch][0], v.substr(0, comma), buf, sizeof buf, n);
        n = St_ComData_AddStrParam(keys[ch][1], comma == std::u16string_view::npos ? u"" : v.substr(comma + 1), buf,
                                   sizeof buf, n);
    }
    n = St_ComData_EndCmd(buf, sizeof buf, n);
    const int r = Exchange(buf, n, kWriteReply);
    if (r > 0) Message(IDS_COMM_DONE, MessageIcon::Information);
    return r;
}

// The coefficient fields must already hold the accepted values, as this copies them into the
// working copy before the display list reloads and the file is written.
void CSetRecording::AdjustStored() {
    if (DeviceParams* edit = WorkingCopy()) {
        edit->ADJP.A1 = m_nA1;
        edit->ADJP.B1 = m_nB1;
        edit->ADJP.A2 = m_nA2;
        edit->ADJP.B2 = m_nB2;
    }
    if (m_pHost) m_pHost->ReloadDspList(m_nTransport, 0);
    if (m_pDoc) WriteSettingsTextFile(*m_pDoc);
}

void CSetRecording::OnBnClickedSendAdjust() {
    if (!CheckBeforeCommand()) return;
    if (!IsAdjustInputComplete()) {
        Message(IDS_ADJ_INCOMPLETE, MessageIcon::Information);
        return;
    }
    const std::u16string none = LoadResString(IDS_ADJ_NONE);
    std::u16string formula[2] = {none, none};
    std::u16string value[2] = {kNeutral, kNeutral};
    // Both channels are worked out before the question is asked, so a bad reading in either one
    // stops the whole command.
    for (int ch = 0; ch < 2; ++ch)
        if (m_adjust[static_cast<std::size_t>(ch)].checked && !MakeChannelAdjust(ch, formula[ch], value[ch])) return;

    // Chooses the wording for an adjustment on top of an existing one. A checked channel 1 with A1
    // = 1000 and B1 = 5 counts; an unchecked channel does not, whatever its coefficients.
    const bool added = (m_adjust[0].checked && (m_nA1 != 1000 || m_nB1 != 0)) ||
                       (m_adjust[1].checked && (m_nA2 != 1000 || m_nB2 != 0));
    const std::u16string question =
        FillPlaceholders(LoadResString(added ? IDS_ADJ_CONFIRM_ADDED : IDS_ADJ_CONFIRM), {formula[0], formula[1]});
    // Without someone to ask nothing is sent.
    if (!m_pHost || !m_pHost->AskYesNo(question)) return;

    // An unchecked channel still has the neutral pair here, which would be sent as a reset; the
    // marker makes SendAdjustment skip it.
    for (int ch = 0; ch < 2; ++ch)
        if (formula[ch] == none) value[ch] = none;
    EnableRecButtons(false);
    const int r = SendAdjustment(value[0], value[1]);
    EnableRecButtons(true);
    if (r <= 0) return;
    // The fields are set from the same texts that were sent, and only after the device took them.
    ParseAdjustValue(value[0], m_nA1, m_nB1);
    ParseAdjustValue(value[1], m_nA2, m_nB2);
    AdjustStored();
}

void CSetRecording::OnBnClickedResetAdjust() {
    if (!CheckBeforeCommand()) return;
    if (!m_pHost || !m_pHost->AskYesNo(LoadResString(IDS_ADJ_RESET_ASK))) return;
    EnableRecButtons(false);
    // Both channels are reset whatever their check boxes say, as neither value is the skip marker.
    const int r = SendAdjustment(kNeutral, kNeutral);
    EnableRecButtons(true);
    if (r <= 0) return;
    // Must stay equal to the pair in kNeutral, which the device has just received.
    m_nA1 = m_nA2 = 1000;
    m_nB1 = m_nB2 = 0;
    AdjustStored();
}
