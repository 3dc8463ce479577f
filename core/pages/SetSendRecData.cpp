/*
 * Carries the sending schedule and the mail or FTP destination of the recorded data between the
 * SUCP settings and the grid items. Schedule and file-name items keep the device's own form as
 * their current value and a display form in m_value: LoadValues takes in the former, UpdateItems
 * and OnValueStored derive the latter, and ValidateEntry turns an entry back. EVT1 sits behind
 * both the interval and the first send time, told apart by its form alone. CheckAndStore settles
 * which of the two counts before StoreValues writes the settings, so that order must hold.
 */
#include "core/pages/SetSendRecData.h"

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/util/AnsiText.h"
#include "core/util/ScheduleCode.h"
#include "core/util/Validators.h"

namespace {

// An interval is marked by '#' as the third character; the size test comes first, so an empty or
// two-character code reads as no interval instead of being indexed past its end.
bool IsInterval(std::u16string_view code) { return code.size() > 2 && code[2] == u'#'; }

// The reverse of FileNameOptions: the number of the pattern whose text equals the stored one.
// Pattern 0 is not compared, since it and any unknown text both give 0.
int32_t FileNameCode(std::u16string_view text) {
    for (int32_t i = 1; i < 7; ++i)
        if (text == LoadResString(IDS_FILE_NAME_NAME + static_cast<uint32_t>(i))) return i;
    return 0;
}

}  // namespace

CSetSendRecData::CSetSendRecData()
    : CMailFtpPage(GridPage(PAGE_SENDRECDATA, IDS_CAPTION_SENDRECDATA, 7884820, UNSENT_SENDRECDATA,
                            PageLeaveRule::CheckAndStore)) {}

DropDownOptions CSetSendRecData::FileNameOptions() {
    DropDownOptions o;
    // The string ids must stay consecutive from IDS_FILE_NAME_NAME, and each option's value is its
    // offset, the number that FileNameCode returns and ValidateEntry takes.
    for (int32_t i = 0; i < 7; ++i) o.push_back({LoadResString(IDS_FILE_NAME_NAME + static_cast<uint32_t>(i)), i});
    return o;
}

MailFtpItemUi CSetSendRecData::ItemUi(int id) const {
    if (id == kSendInterval) return MailFtpItemUi::SendInterval;
    if (id >= kSendTime1 && id <= kSendTime8) return MailFtpItemUi::SendTime;
    return MailFtpItemUi::Plain;
}

bool CSetSendRecData::IsIntervalCode() const { return IsInterval(Text(kSendTime1)); }

void CSetSendRecData::SetClockReference() {
    if (!m_pDoc || (m_nTransport != kTransportUsb && m_nTransport != kTransportLan)) return;
    m_tmDevice = m_pDoc->GetDeviceClock(m_nTransport);
    m_tmReceived = (m_nTransport == kTransportUsb ? m_pDoc->m_usbEdit : m_pDoc->m_lanEdit).m_tRecv;
    if (m_pView) m_pView->OnGridChanged();
}

void CSetSendRecData::LoadValues(const DeviceParams& edit, const DeviceParams& recv) {
    const auto& s = edit.SUCP;
    SetCurrent(kOn, s.ENABLE);
    const std::u16string* evt[8] = {&s.EVT1, &s.EVT2, &s.EVT3, &s.EVT4, &s.EVT5, &s.EVT6, &s.EVT7, &s.EVT8};
    SetCurrent(kSendInterval, s.EVT1);
    for (int i = 0; i < 8; ++i) SetCurrent(kSendTime1 + i, *evt[i]);
    SetCurrent(kSendType, s.ROUTE);
    SetCurrent(kFtpFile, s.FNAME);
    SetCurrent(kFtpDest, s.DIR);
    SetCurrent(kMailAddr, s.TO1);
    SetCurrent(kMailSubject, s.SBJ);
    SetCurrent(kMailFile, s.ATTACH);
    // The choice between times and interval is not read from a field of its own but from the form
    // of EVT1: a '#' in third place gives 1, anything else, an empty code included, gives 0.
    SetCurrent(kTimeSetType, IsInterval(s.EVT1) ? 1 : 0);
    if (m_pDoc) {
        m_tmDevice = m_pDoc->GetDeviceClock(m_nTransport);
        m_tmReceived = edit.m_tRecv;
    }
    LoadMailFtpValues(edit, recv);
}

void CSetSendRecData::StoreValues(DeviceParams& edit) const {
    auto& s = edit.SUCP;
    s.ENABLE = Int(kOn);
    std::u16string* evt[8] = {&s.EVT1, &s.EVT2, &s.EVT3, &s.EVT4, &s.EVT5, &s.EVT6, &s.EVT7, &s.EVT8};
    // EVT1 is taken from kSendTime1 and the interval item is not read at all, so CheckAndStore
    // must first have copied an interval's code there.
    for (int i = 0; i < 8; ++i) *evt[i] = Text(kSendTime1 + i);
    s.ROUTE = Int(kSendType);
    s.FNAME = Text(kFtpFile);
    s.DIR = Text(kFtpDest);
    s.TO1 = Text(kMailAddr);
    s.SBJ = Text(kMailSubject);
    s.ATTACH = Text(kMailFile);
}

void CSetSendRecData::DefineItems() {
    AddItem(kOn, PageItemKind::DropDown, IDS_REC_SEND_ON, IDS_DESC_REC_SEND_ON).m_options = {
        {LoadResString(IDS_ON), 1}, {LoadResString(IDS_OFF), 0}};
    AddItem(kTimeSetType, PageItemKind::DropDown, IDS_SEND_TIME_TYPE, IDS_DESC_SEND_TIME_TYPE).m_options = {
        {LoadResString(IDS_BY_TIME), 0}, {LoadResString(IDS_BY_INTERVAL), 1}};
    AddItem(kSendInterval, PageItemKind::Text, IDS_REC_SEND_INTERVAL, IDS_DESC_REC_SEND_INTERVAL);
    for (int i = 0; i < 8; ++i)
        AddItem(kSendTime1 + i, PageItemKind::Text, IDS_SEND_TIME1 + static_cast<uint32_t>(i), IDS_DESC_SEND_TIME);
    AddItem(kSendType, PageItemKind::DropDown, IDS_REC_METHOD, IDS_DESC_REC_METHOD).m_options = {
        {LoadResString(IDS_MAIL), 0}, {LoadResString(IDS_FTP), 1}};
    AddItem(kFtpFile, PageItemKind::DropDown, IDS_REC_FILE_NAME, IDS_DESC_REC_FILE_NAME).m_options = FileNameOptions();
    AddItem(kFtpDest, PageItemKind::Text, IDS_REC_FOLDER, IDS_DESC_REC_FOLDER);
    AddItem(kMailAddr, PageItemKind::Text, IDS_REC_TO, IDS_DESC_REC_TO);
    AddItem(kMailSubject, PageItemKind::Text, IDS_REC_SUBJECT, IDS_DESC_REC_SUBJECT);
    AddItem(kMailFile, PageItemKind::DropDown, IDS_REC_ATTACH, IDS_DESC_REC_ATTACH).m_options = FileNameOptions();
    LoadMailFtpFromDoc();
}

void CSetSendRecData::UpdateItems() {
    // Schedule items show the display texts of their codes; EVT1 shows in
    // the interval item or in the first send time, by its form.
    const std::u16string evt1 = Text(kSendTime1);
    const bool interval = IsInterval(evt1);
    // The item that does not fit the form of EVT1 is blanked, so one code never shows as both a
    // time and an interval.
    Item(kSendInterval)->m_value = interval ? ScheduleCodeToText(evt1) : std::u16string();
    Item(kSendTime1)->m_value = interval ? std::u16string() : ScheduleCodeToText(evt1);
    for (int id = kSendTime1 + 1; id <= kSendTime8; ++id) Item(id)->m_value = ScheduleCodeToText(Text(id));
    Item(kFtpFile)->m_value = FileNameCode(Text(kFtpFile));
    Item(kMailFile)->m_value = FileNameCode(Text(kMailFile));

    const bool on = Int(kOn) == 1;
    const bool byInterval = Int(kTimeSetType) == 1;
    const bool mail = Int(kSendType) == 0;
    for (const CPageItem& item : Items()) {
        const int id = item.m_nId;
        // Items not named below follow the main switch alone, while kOn stays visible so that
        // sending can be turned on again. With sending on, by interval and by mail, the interval,
        // address, subject and attachment show, and the eight times and both FTP items are hidden.
        bool visible = on;
        if (id == kOn) visible = true;
        else if (id == kSendInterval) visible = on && byInterval;
        else if (id >= kSendTime1 && id <= kSendTime8) visible = on && !byInterval;
        else if (id == kFtpFile || id == kFtpDest) visible = on && !mail;
        else if (id == kMailAddr || id == kMailSubject || id == kMailFile) visible = on && mail;
        Item(id)->m_bVisible = visible;
    }
}

// Returns 0 with the value to keep in stored, or the string id of the error with stored left as it
// was.
uint32_t CSetSendRecData::ValidateEntry(int id, const PageValue& entered, PageValue& stored) const {
    const std::u16string* text = std::get_if<std::u16string>(&entered);
    const std::u16string value = text ? *text : std::u16string();
    switch (id) {
    case kOn:
    case kTimeSetType:
    case kSendType:
        stored = EnteredNumber(entered) == 0 ? 0 : 1;
        return 0;
    case kFtpFile:
    case kMailFile: {
        const int32_t n = EnteredNumber(entered);
        // The drop-down enters a number but the settings hold the pattern's text, so the text is
        // stored: 3 gives the string at IDS_FILE_NAME_NAME + 3, while 7 or a negative number falls
        // back to pattern 0.
        stored = LoadResString(IDS_FILE_NAME_NAME + static_cast<uint32_t>(n >= 1 && n <= 6 ? n : 0));
        return 0;
    }
    case kFtpDest:
        // The limit counts GetAnsiLength, not UTF-16 units: 192 passes and 193 is refused.
        if (GetAnsiLength(value) > 192) return IDS_ERR_REC_FOLDER;
        if (!IsIdText(value)) return IDS_ERR_FOLDER_CHARS;
        break;
    case kMailAddr:
        if (GetAnsiLength(value) > 64) return IDS_ERR_REC_TO;
        break;
    case kMailSubject:
        if (GetAnsiLength(value) > 64) return IDS_ERR_REC_SUBJECT;
        break;
    default:
        if (id == kSendInterval || (id >= kSendTime1 && id <= kSendTime8)) {
            // No schedule text is refused here; whether a usable time or interval is set is asked
            // in CheckAndStore.
            stored = ScheduleTextToCode(value);
            return 0;
        }
        break;
    }
    stored = value;
    return 0;
}

void CSetSendRecData::OnValueStored(int id) {
    switch (id) {
    case kOn:
    case kSendType:
    case kTimeSetType:
        ShowValuesAgain({kFtpDest, kMailAddr, kMailSubject});
        break;
    case kSendInterval:
    case kSendTime1: {
        // Both items stand for EVT1; each keeps its own mark.
        const int other = id == kSendInterval ? kSendTime1 : kSendInterval;
        // The code goes to the partner item too, so IsIntervalCode and StoreValues, which look at
        // kSendTime1, see an entry made in either.
        SetCurrent(other, Text(id));
        Item(id)->m_value = ScheduleCodeToText(Text(id));
        break;
    }
    case kFtpFile:
    case kMailFile:
        Item(id)->m_value = FileNameCode(Text(id));
        break;
    default:
        if (id > kSendTime1 && id <= kSendTime8) Item(id)->m_value = ScheduleCodeToText(Text(id));
        break;
    }
}

int CSetSendRecData::CheckAndStore(std::u16string& text) {
    if (m_nLoaded == 0) return PAGE_STORED;
    // A mark of -1 on one of the three free texts stops the store before any item or setting is
    // changed.
    if (Mark(kMailSubject) == -1 || Mark(kFtpDest) == -1 || Mark(kMailAddr) == -1) return PAGE_INVALID_ITEM;
    const bool byInterval = Int(kTimeSetType) == 1;
    int result = PAGE_STORED;
    std::u16string message;
    if (Int(kOn) == 1) {
        // A missing mail address is reported ahead of the schedule, which is then not examined.
        if (Int(kSendType) == 0 && Text(kMailAddr).empty()) {
            result = PAGE_INCOMPLETE;
            message = LoadResString(IDS_NO_DESTINATION);
        } else if (byInterval) {
            if (!IsIntervalCode()) {
                result = PAGE_INCOMPLETE;
                message = LoadResString(IDS_ERR_REC_INTERVAL);
            }
        } else {
            // An interval left from the other form is no send time.
            if (IsIntervalCode()) {
                SetCurrent(kSendTime1, std::u16string(kScheduleCodeUnset));
                SetCurrent(kSendInterval, std::u16string(kScheduleCodeUnset));
            }
            bool any = false;
            for (int id = kSendTime1; id <= kSendTime8; ++id) {
                const std::u16string code = Text(id);
                // One set time among the eight is enough. A code that is empty or starts with '0',
                // such as "000000", counts as unset.
                if (!code.empty() && code[0] != u'0') any = true;
            }
            if (!any) {
                result = PAGE_INCOMPLETE;
                message = LoadResString(IDS_ERR_SEND_TIME);
            }
        }
    }
    std::u16string groupText;
    // The server group is checked even when the schedule has already failed, and its result goes
    // out first; the schedule's message is then dropped.
    if (const int r = CheckMailFtpControls(groupText); r != 0) {
        text = groupText;
        return r;
    }
    if (result != PAGE_STORED) {
        text = message;
        return result;
    }
    // The form decides which item EVT1 comes from. A schedule still showing
    // the code as read goes back as that code, even one the pickers would
    // not make; an empty text is "000000" whatever it came from.
    auto itemCode = [this](int id) {
        // Starts from the display value, so what the item shows decides, not a code copied to it
        // from its partner.
        const auto* t = std::get_if<std::u16string>(&FindItem(id)->m_value);
        const std::u16string text = t ? *t : std::u16string();
        const std::u16string code = Text(id);
        return !text.empty() && text == ScheduleCodeToText(code) ? code : ScheduleTextToCode(text);
    };
    if (byInterval) {
        const std::u16string code = itemCode(kSendInterval);
        // Both items get the one code, as StoreValues writes EVT1 from kSendTime1 whichever form
        // is chosen.
        SetCurrent(kSendTime1, code);
        SetCurrent(kSendInterval, code);
        // The other times go empty with an interval the user set; as read, they stay as the device holds them.
        if (!Untouched(kTimeSetType) || !Untouched(kSendInterval))
            for (int id = kSendTime1 + 1; id <= kSendTime8; ++id) SetCurrent(id, std::u16string());
    } else {
        const std::u16string code = itemCode(kSendTime1);
        SetCurrent(kSendTime1, code);
        SetCurrent(kSendInterval, code);
    }
    // Reached only with both checks passed, so a refused page leaves SUCP unwritten. The server
    // group is stored apart from it, even when there is no working copy.
    if (DeviceParams* edit = WorkingCopy()) StoreValues(*edit);
    StoreMailFtpToDoc();
    return PAGE_STORED;
}

int CSetSendRecData::GetModifiedMask() const {
    return ModifiedMaskOf({{kOn, u"c_PGP_RecS_On"},
                           {kTimeSetType, u"c_PGP_RecS_TmSetType"},
                           {kSendInterval, u"c_PGP_RecS_SendIntval"},
                           {kSendTime1, u"c_PGP_RecS_SendTime1"},
                           {kSendTime1 + 1, u"c_PGP_RecS_SendTime2"},
                           {kSendTime1 + 2, u"c_PGP_RecS_SendTime3"},
                           {kSendTime1 + 3, u"c_PGP_RecS_SendTime4"},
                           {kSendTime1 + 4, u"c_PGP_RecS_SendTime5"},
                           {kSendTime1 + 5, u"c_PGP_RecS_SendTime6"},
                           {kSendTime1 + 6, u"c_PGP_RecS_SendTime7"},
                           {kSendTime8, u"c_PGP_RecS_SendTime8"},
                           {kSendType, u"c_PGP_RecS_SendType"},
                           {kFtpFile, u"c_PGP_RecS_FtpFile"},
                           {kFtpDest, u"c_PGP_RecS_FtpDest"},
                           {kMailAddr, u"c_PGP_RecS_MailAddr"},
                           {kMailSubject, u"c_PGP_RecS_MailSubje"},
                           {kMailFile, u"c_PGP_RecS_MailFile"}},
                          UNSENT_SENDRECDATA);
}
