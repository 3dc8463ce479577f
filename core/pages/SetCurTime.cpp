#include "core/pages/SetCurTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/comm/CommJob.h"
#include "core/comm/CommWait.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/store/SettingsExport.h"
#include "core/util/AnsiText.h"
#include "core/util/DateFormats.h"

namespace {

// DIFF has no item of its own; it follows the zone.
constexpr int kDiff = 1;

// The drop-down switches send "0" for off; anything else is on.
int SwitchOf(const PageValue& v) {
    if (const auto* n = std::get_if<int32_t>(&v)) return *n == 0 ? 0 : 1;
    return std::get<std::u16string>(v) == u"0" ? 0 : 1;
}

DropDownOptions OnOff() { return {{LoadResString(IDS_ON), 1}, {LoadResString(IDS_OFF), 0}}; }

std::u16string Ascii(const char* s) {
    std::u16string out;
    for (; *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

}  // namespace

CSetCurTime::CSetCurTime()
    : CSettingsPageModel(GridPage(PAGE_CLOCK, IDS_CAPTION_CURTIME, 1341460, UNSENT_CLOCK, PageLeaveRule::Grid)) {
    ReadTimeZones();
}

// ---- values ----

namespace {
std::u16string TextOf(const PageValue* v) {
    if (v)
        if (const auto* s = std::get_if<std::u16string>(v)) return *s;
    return {};
}
int32_t IntOf(const PageValue* v) {
    if (v)
        if (const auto* n = std::get_if<int32_t>(v)) return *n;
    return 0;
}
}  // namespace

std::u16string CSetCurTime::ZoneName() const { return TextOf(Current(ITEM_ZONE)); }
std::u16string CSetCurTime::DiffText() const { return TextOf(Current(kDiff)); }
std::u16string CSetCurTime::DstText() const { return TextOf(Current(ITEM_DST)); }
int32_t CSetCurTime::DateFormat() const { return IntOf(Current(ITEM_FORM)); }
int32_t CSetCurTime::AutoCorrect() const { return IntOf(Current(ITEM_SYNC)); }
std::u16string CSetCurTime::SntpServer() const { return TextOf(Current(ITEM_SNTP)); }

int CSetCurTime::DstSwitch() const {
    const std::u16string dst = DstText();
    return !dst.empty() && dst[0] == u'1' ? 1 : 0;
}

void CSetCurTime::LoadValues(const DeviceParams& edit, const DeviceParams&) {
    SetCurrent(ITEM_ZONE, edit.DTIM.ZONE);
    SetCurrent(ITEM_FORM, edit.DTIM.FORM);
    SetCurrent(kDiff, edit.DTIM.DIFF);
    SetCurrent(ITEM_DST, edit.DTIM.DST);
    SetCurrent(ITEM_SYNC, edit.DTIM.SYNC == 1 ? 1 : 0);
    SetCurrent(ITEM_SNTP, edit.NSRV.SNTP1);
}

void CSetCurTime::StoreValues(DeviceParams& edit) const {
    // DTIME belongs to the clock button alone.
    edit.DTIM.ZONE = ZoneName();
    edit.DTIM.FORM = DateFormat();
    edit.DTIM.DIFF = DiffText();
    edit.DTIM.DST = DstText();
    edit.DTIM.SYNC = AutoCorrect();
    edit.NSRV.SNTP1 = SntpServer();
}

// ---- grid ----

void CSetCurTime::DefineItems() {
    // A new grid sets the window's pickers to the device clock (also one made later).
    m_tPicker = m_pDoc ? m_pDoc->GetDeviceClock(m_nTransport) : 0;
    CPageItem& zone = AddItem(ITEM_ZONE, PageItemKind::DropDown, IDS_TIME_ZONE, IDS_DESC_ZONE);
    const auto& zones = m_zones.Zones();
    for (std::size_t i = 0; i < zones.size(); ++i) zone.m_options.push_back({zones[i].Display, static_cast<int32_t>(i)});
    // A name the PC does not know is shown as it is and can be chosen back.
    m_strUnlistedZone.clear();
    if (const std::u16string name = ZoneName(); !name.empty() && SelectTimeZone(name) < 0) {
        m_strUnlistedZone = name;
        zone.m_options.push_back({name, kUnlistedZone});
    }

    AddItem(ITEM_DST, PageItemKind::DropDown, IDS_DAYLIGHT_SAVING, IDS_DESC_DST).m_options = OnOff();
    CPageItem& form = AddItem(ITEM_FORM, PageItemKind::DropDown, IDS_DATE_FORMAT, IDS_DESC_FORMAT);
    for (int32_t i = 0; i < 6; ++i)
        form.m_options.push_back({LoadResString(IDS_DATE_SAMPLE_0 + static_cast<uint32_t>(i)), i});
    AddItem(ITEM_SYNC, PageItemKind::DropDown, IDS_AUTO_CORRECT, IDS_DESC_SYNC).m_options = OnOff();
    AddItem(ITEM_SNTP, PageItemKind::Text, IDS_SNTP_SERVER, IDS_DESC_SNTP);
}

void CSetCurTime::UpdateItems() {
    const int pos = SelectTimeZone(ZoneName());
    const int sw = DstSwitch();
    if (CPageItem* zone = Item(ITEM_ZONE)) zone->m_value = pos >= 0 ? pos : kUnlistedZone;
    if (CPageItem* dst = Item(ITEM_DST)) {
        dst->m_value = sw;
        if (pos >= 0) {
            dst->m_bVisible = m_zones.Selected().StandardDate.wMonth != 0;
            dst->m_nAvailability = 0;
        } else {
            // Rules of an unknown zone cannot be made: shown grey, as read.
            dst->m_bVisible = sw == 1;
            dst->m_nAvailability = -1;
        }
    }
    if (CPageItem* form = Item(ITEM_FORM)) form->m_value = DateFormat();
    if (CPageItem* sync = Item(ITEM_SYNC)) sync->m_value = AutoCorrect();
    if (CPageItem* sntp = Item(ITEM_SNTP)) sntp->m_bVisible = AutoCorrect() == 1;
}

uint32_t CSetCurTime::ValidateEntry(int id, const PageValue& entered, PageValue& stored) const {
    switch (id) {
    case ITEM_ZONE:
        if (const auto* n = std::get_if<int32_t>(&entered)) {
            const auto& zones = m_zones.Zones();
            if (*n >= 0 && static_cast<std::size_t>(*n) < zones.size())
                stored = zones[static_cast<std::size_t>(*n)].Display;
            else if (*n == kUnlistedZone && !m_strUnlistedZone.empty())
                stored = m_strUnlistedZone;
            else
                stored = ZoneName();
        } else {
            stored = entered;
        }
        return 0;
    case ITEM_DST:
    case ITEM_SYNC:
        stored = SwitchOf(entered);
        return 0;
    case ITEM_FORM:
        if (const auto* n = std::get_if<int32_t>(&entered); n && *n >= 0 && *n <= 5)
            stored = *n;
        else
            stored = DateFormat();
        return 0;
    case ITEM_SNTP: {
        const auto* s = std::get_if<std::u16string>(&entered);
        if (!s || GetAnsiLength(*s) >= 65) return IDS_SNTP_TOO_LONG;
        stored = *s;
        return 0;
    }
    default:
        stored = entered;
        return 0;
    }
}

void CSetCurTime::OnValueStored(int id) {
    switch (id) {
    case ITEM_ZONE: {
        const std::u16string name = ZoneName();
        if (!m_strUnlistedZone.empty() && name == m_strUnlistedZone) {
            // Back to the name the device holds: its texts as read.
            SetCurrent(kDiff, TextOf(Baseline(kDiff)));
            SetCurrent(ITEM_DST, TextOf(Baseline(ITEM_DST)));
        } else {
            const int sw = DstSwitch();
            SelectTimeZone(name);
            SetCurrent(kDiff, MakeDiffText(m_zones.Selected()));
            SetCurrent(ITEM_DST, MakeDstText(name, sw));
        }
        ShowValuesAgain({ITEM_SNTP});
        break;
    }
    case ITEM_DST: {
        // The item holds the switch; the page keeps and compares the rule text.
        const int sw = IntOf(Current(ITEM_DST));
        const std::u16string dst = MakeDstText(ZoneName(), sw);
        SetCurrent(ITEM_DST, dst);
        if (CPageItem* item = Item(ITEM_DST)) item->m_nChangeMark = dst == TextOf(Baseline(ITEM_DST)) ? 0 : 1;
        ShowValuesAgain({ITEM_SNTP});
        break;
    }
    case ITEM_FORM:
    case ITEM_SYNC:
        // The server shown again (or hidden) drops an entry left invalid.
        ShowValuesAgain({ITEM_SNTP});
        break;
    default:
        break;
    }
}

// ---- clock ----

bool CSetCurTime::UpdateClockText() {
    if (m_nLoaded == 0 || !m_pDoc) return false;
    m_tDevice = m_pDoc->GetDeviceClock(m_nTransport);
    return true;
}

std::u16string CSetCurTime::ClockText() const {
    if (m_nLoaded == 0 || m_tDevice == 0) return {};
    return FormatLocalTime(m_tDevice, DateFormat());
}

void CSetCurTime::ShowDeviceTime() {
    if (!UpdateClockText()) return;
    if (m_pClockView) m_pClockView->SetPickerTime(m_tPicker);
}

void CSetCurTime::TakeDeviceClock() {
    if (!UpdateClockText()) return;
    m_tPicker = m_tDevice;
    if (m_pClockView) m_pClockView->SetPickerTime(m_tDevice);
}

// ---- sending ----

void CSetCurTime::Info(uint32_t id) {
    const std::u16string text = LoadResString(id);
    if (ICurTimeSite* s = Site2())
        s->ShowInfoBox(text);
    else if (m_pSite)
        m_pSite->ShowMessageBox(text);
}

void CSetCurTime::Status(uint32_t id) {
    if (m_exchange) m_exchange->SetStatus(LoadResString(id));
}

void CSetCurTime::SetIdle(bool idle) {
    m_bSending = !idle;
    // From the first command to the last follow-up read; the status text goes with it.
    if (idle)
        m_exchange.reset();
    else if (!m_exchange)
        m_exchange.emplace(Comm(), ExchangeOptions().LockSheets(m_nTransport).Busy());
    if (m_pClockView) m_pClockView->EnableRadios(idle);
}

uint32_t CSetCurTime::BusyId() const { return m_nTransport == kTransportUsb ? IDS_USB_BUSY : IDS_LAN_BUSY; }

bool CSetCurTime::CheckBeforeSend() {
    // A button pressed before another exchange turned it off.
    if (ExchangeRunning()) return false;
    if (m_nLoaded == 0 || !m_pDoc) {
        Info(IDS_READ_FIRST);
        return false;
    }
    IDeviceExchanges* comm = Comm();
    if (!comm) return false;
    // Made on the LAN page too, as the recording and send-test pages do: the
    // connected USB device must be the one the USB settings were read from.
    if (comm->Target(kTransportUsb).usbSerial != m_pDoc->m_usbEdit.UINF.SER) {
        if (m_pSite) m_pSite->ShowMessageBox(LoadResString(IDS_OTHER_DEVICE));
        return false;
    }
    return true;
}

int CSetCurTime::OnBnClickedSendTime(const ClockChoice& choice) {
    if (!CheckBeforeSend()) return 0;
    IDeviceExchanges* comm = Comm();
    std::u16string dtime;
    if (choice.pcTime) {
        dtime = FormatTimeCompact(static_cast<int64_t>(std::time(nullptr)));
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", choice.year, choice.month, choice.day, choice.hour,
                      choice.minute, choice.second);
        dtime = Ascii(buf);
    }
    SetIdle(false);
    const DeviceTarget target = PageTarget(*comm);
    if (!target.Known()) {
        Info(IDS_READ_FIRST);
        SetIdle(true);
        return 0;
    }
    Status(BusyId());
    int ok = 0;
    if (comm->WriteClock(target, dtime) == 1) {
        // A refused read-back is told as a refused clock read is, and no
        // success follows it; the clock goes on from the time set.
        ok = comm->ReadClock(target, true);
        TakeDeviceClock();
    }
    if (ok) Info(IDS_COMM_DONE);
    SetIdle(true);
    return ok;
}

void CSetCurTime::OnBnClickedSendSettings() {
    if (!CheckBeforeSend()) return;
    if (!OnKillActive()) return;
    SetIdle(false);
    Status(BusyId());
    if (SendTimeSettings() == 1) {
        // Pages stay disabled until the follow-up has read the clock three times.
        if (m_pClockView) m_pClockView->ShowWaitBox(LoadResString(BusyId()));
        Status(BusyId());
        WriteSettingsTextFile(*m_pDoc);
    } else {
        SetIdle(true);
    }
}

int CSetCurTime::SendTimeSettings() {
    if (m_pClockView) m_pClockView->StopFollowUpTimer();
    IDeviceExchanges* comm = Comm();
    if (!comm || !m_pDoc) return 0;
    ICurTimeSite* site = Site2();
    auto hide = [site] {
        if (site) site->HideProgress();
    };
    const DeviceTarget target = PageTarget(*comm);
    if (!target.Known()) {
        Info(IDS_READ_FIRST);
        return 0;
    }
    if (site) site->ShowProgress(LoadResString(BusyId()));
    int count = 0;
    for (const std::u16string_view cmd : {u"WDTIM", u"WNSRV"}) {
        // The LAN device needs a moment between two connections.
        if (target.IsLan() && cmd == u"WNSRV") PumpFor(std::chrono::milliseconds(500));
        const int r = comm->SendDocData(target, cmd);
        if (r < 0) {
            hide();
            return 0;
        }
        if (r > 0) ++count;
    }
    if (count == 0) {
        hide();
        return 0;
    }
    const bool restarted = comm->RestartAndWait(target.transport);
    comm->StoreAddressEntry(target.transport, 0);
    // The restart wait hides the progress box only when the device restarted.
    hide();
    if (site) site->ReloadDspList(m_nTransport, 2);
    // What was sent is the device's now.
    CommitBaseline();
    ClearModified();
    // A refused restart was told of by its error: no follow-up and no success.
    if (!restarted) return 0;
    m_nFollowUp = 0;
    if (m_pClockView) m_pClockView->StartFollowUpTimer(1000);
    return 1;
}

void CSetCurTime::CommitDeviceBaseline() {
    if (!m_pDoc || (m_nTransport != kTransportUsb && m_nTransport != kTransportLan)) return;
    const DeviceParams& device = m_nTransport == kTransportUsb ? m_pDoc->m_usbRecv : m_pDoc->m_lanRecv;
    DeviceParams edited = device;
    StoreValues(edited);
    LoadValues(device, device);
    CommitBaseline();
    LoadValues(edited, edited);
    // A send of the other pages leaves this page's edits, an invalid one too, to its own send.
    ClearModified(true);
}

void CSetCurTime::OnFollowUpTick() {
    if (m_pClockView) m_pClockView->StopFollowUpTimer();
    SetIdle(false);
    if (IDeviceExchanges* comm = Comm()) {
        const DeviceTarget target = PageTarget(*comm);
        if (target.Known()) comm->ReadClock(target);
    }
    Status(BusyId());
    TakeDeviceClock();
    ++m_nFollowUp;
    if (m_nFollowUp < 3) {
        if (m_pClockView) m_pClockView->StartFollowUpTimer(1000);
        return;
    }
    SetIdle(true);
    if (m_pClockView) m_pClockView->DestroyWaitBox();
    Info(IDS_COMM_DONE);
}
