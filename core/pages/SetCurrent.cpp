/*
 * Runs the settings page for sending current values: whether, how often, by mail or by FTP, and
 * under which file names. LoadValues turns the device parameters into page values and replaces
 * codes the lists lack. Edits then pass through ValidateEntry and OnValueStored, while UpdateItems
 * decides which rows are visible. CheckAndStore writes back only when the entries and the mail and
 * FTP group pass. The two file-name items exist twice, as pattern text in the page values and as a
 * list code in the item, and both have to stay in step.
 */
#include "core/pages/SetCurrent.h"

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/util/AnsiText.h"
#include "core/util/Validators.h"

namespace {

DropDownOptions OnOffOptions() { return {{LoadResString(IDS_ON), 1}, {LoadResString(IDS_OFF), 0}}; }

// Must hold the same minutes as IntervalOptions: LoadValues replaces a value missing here by 60,
// so a choice added only there would be lost on the next load.
bool IsInterval(int32_t minutes) {
    for (int32_t m : {1, 5, 10, 20, 30, 60, 120, 240, 360, 720, 1440})
        if (m == minutes) return true;
    return false;
}

// The pattern text of a list code: 1 and 4 name their pattern, any other "<name>".
std::u16string PatternOfCode(int32_t code) {
    return LoadResString(code == 1   ? IDS_FILE_NAME_NAME_TIME
                         : code == 4 ? IDS_FILE_NAME_TIME_NAME
                                     : IDS_FILE_NAME_NAME);
}

}  // namespace

// The codes 0, 1 and 4 must agree with CurrentFileNameCode and PatternOfCode, which translate
// between list code and pattern text.
DropDownOptions CurrentFileNameOptions() {
    return {{LoadResString(IDS_FILE_NAME_NAME), 0},
            {LoadResString(IDS_FILE_NAME_NAME_TIME), 1},
            {LoadResString(IDS_FILE_NAME_TIME_NAME), 4}};
}

int32_t CurrentFileNameCode(std::u16string_view pattern) {
    if (pattern == LoadResString(IDS_FILE_NAME_NAME_TIME)) return 1;
    if (pattern == LoadResString(IDS_FILE_NAME_TIME_NAME)) return 4;
    return 0;
}

CSetCurrent::CSetCurrent()
    : CMailFtpPage(GridPage(PAGE_CURRENT, IDS_CAPTION_CURRENT, 5263380, UNSENT_CURRENT, PageLeaveRule::CheckAndStore)) {}

DropDownOptions CSetCurrent::IntervalOptions() {
    DropDownOptions o;
    for (int32_t m : {1, 5, 10, 20, 30}) o.push_back({FormatArg(LoadResString(IDS_FMT_MINUTES), NumberText(m)), m});
    o.push_back({FormatArg(LoadResString(IDS_FMT_HOUR), u"1"), 60});
    // The code stays in minutes whatever the caption says: 4 hours gives 240, 24 hours gives 1440.
    // One hour is added apart because its caption has a format of its own.
    for (int32_t h : {2, 4, 6, 12, 24}) o.push_back({FormatArg(LoadResString(IDS_FMT_HOURS), NumberText(h)), h * 60});
    return o;
}

void CSetCurrent::LoadValues(const DeviceParams& edit, const DeviceParams& recv) {
    const auto& c = edit.CURP;
    // A switch that is neither 0 nor 1 is shown as 0; the parameters themselves are not changed
    // here.
    auto bit = [](int32_t v) { return v == 0 || v == 1 ? v : 0; };
    auto pattern = [](const std::u16string& p) {
        return p == LoadResString(IDS_FILE_NAME_NAME) || p == LoadResString(IDS_FILE_NAME_NAME_TIME) ||
                       p == LoadResString(IDS_FILE_NAME_TIME_NAME)
                   ? p
                   : LoadResString(IDS_FILE_NAME_NAME);
    };
    SetCurrent(kOn, bit(c.ENABLE));
    // An interval off the list, say 15, is shown as one hour.
    SetCurrent(kInterval, IsInterval(c.INT) ? c.INT : 60);
    SetCurrent(kSendType, bit(c.ROUTE));
    SetCurrent(kFtpFile, pattern(c.FNAME));
    SetCurrent(kFtpDest, c.DIR);
    SetCurrent(kMailAddr, c.TO1);
    SetCurrent(kMailSubject, c.SBJ);
    SetCurrent(kMailAttachOn, bit(c.BIND));
    SetCurrent(kMailAttach, pattern(c.ATTACH));
    LoadMailFtpValues(edit, recv);
}

void CSetCurrent::StoreValues(DeviceParams& edit) const {
    // Values out of the lists are shown corrected; untouched, they go back as read.
    const DeviceParams::CurpGroup& r = ReceivedOr(edit).CURP;
    // The received group gives AsRead the value to put back for a list item: an interval received
    // as 15 and shown as 60 goes back as 15 unless edited. DIR, TO1 and SBJ are loaded unchanged,
    // so they need no such step.
    auto& c = edit.CURP;
    c.ENABLE = AsRead(kOn, r.ENABLE, Int(kOn));
    c.INT = AsRead(kInterval, r.INT, Int(kInterval));
    c.ROUTE = AsRead(kSendType, r.ROUTE, Int(kSendType));
    c.FNAME = AsRead(kFtpFile, r.FNAME, Text(kFtpFile));
    c.DIR = Text(kFtpDest);
    c.TO1 = Text(kMailAddr);
    c.SBJ = Text(kMailSubject);
    c.BIND = AsRead(kMailAttachOn, r.BIND, Int(kMailAttachOn));
    c.ATTACH = AsRead(kMailAttach, r.ATTACH, Text(kMailAttach));
}

void CSetCurrent::DefineItems() {
    AddItem(kOn, PageItemKind::DropDown, IDS_CUR_SEND_ON, IDS_DESC_CUR_SEND_ON).m_options = OnOffOptions();
    AddItem(kInterval, PageItemKind::DropDown, IDS_CUR_INTERVAL, IDS_DESC_CUR_INTERVAL).m_options = IntervalOptions();
    // Mail is 0 and FTP is 1, the codes that UpdateItems and CheckAndStore test.
    AddItem(kSendType, PageItemKind::DropDown, IDS_SEND_METHOD, IDS_DESC_CUR_METHOD).m_options = {
        {LoadResString(IDS_MAIL), 0}, {LoadResString(IDS_FTP), 1}};
    AddItem(kFtpFile, PageItemKind::DropDown, IDS_FILE_NAME, IDS_DESC_CUR_FILE_NAME).m_options =
        CurrentFileNameOptions();
    AddItem(kFtpDest, PageItemKind::Text, IDS_FOLDER, IDS_DESC_CUR_FOLDER);
    AddItem(kMailAddr, PageItemKind::Text, IDS_TO, IDS_DESC_CUR_TO);
    AddItem(kMailSubject, PageItemKind::Text, IDS_SUBJECT, IDS_DESC_CUR_SUBJECT);
    AddItem(kMailAttachOn, PageItemKind::DropDown, IDS_ATTACH_ON, IDS_DESC_CUR_ATTACH_ON).m_options = OnOffOptions();
    AddItem(kMailAttach, PageItemKind::DropDown, IDS_ATTACH, IDS_DESC_CUR_ATTACH).m_options = CurrentFileNameOptions();
    LoadMailFtpFromDoc();
}

// The file-name lists select by code while the page values are text, so the codes are derived
// again first. With sending off only the switch stays visible among this page's rows; with FTP the
// file and folder rows join the interval and method, with mail the address, subject and attachment
// rows.
void CSetCurrent::UpdateItems() {
    Item(kFtpFile)->m_value = CurrentFileNameCode(Text(kFtpFile));
    Item(kMailAttach)->m_value = CurrentFileNameCode(Text(kMailAttach));
    const bool on = Int(kOn) == 1;
    const bool mail = Int(kSendType) == 0;
    for (const CPageItem& item : Items()) {
        bool visible = true;
        switch (item.m_nId) {
        case kOn: visible = true; break;
        case kInterval:
        case kSendType: visible = on; break;
        case kFtpFile:
        case kFtpDest: visible = on && !mail; break;
        case kMailAddr:
        case kMailSubject:
        case kMailAttachOn: visible = on && mail; break;
        case kMailAttach: visible = on && mail && Int(kMailAttachOn) == 1; break;
        default: break;
        }
        Item(item.m_nId)->m_bVisible = visible;
    }
}

// Returns 0 and fills stored when the entry is accepted, otherwise the string id of the error with
// stored left as it was. File-name entries arrive as a list code and are kept as pattern text.
uint32_t CSetCurrent::ValidateEntry(int id, const PageValue& entered, PageValue& stored) const {
    switch (id) {
    case kOn:
    case kSendType:
    case kMailAttachOn:
        stored = EnteredNumber(entered) == 0 ? 0 : 1;
        return 0;
    case kInterval:
        stored = EnteredNumber(entered);
        return 0;
    case kFtpFile:
    case kMailAttach:
        stored = PatternOfCode(EnteredNumber(entered));
        return 0;
    default:
        break;
    }
    // An entry that holds no text counts as an empty one.
    const std::u16string* text = std::get_if<std::u16string>(&entered);
    const std::u16string value = text ? *text : std::u16string();
    if (id == kFtpDest) {
        // The limit applies to the length GetAnsiLength reports, not to the number of UTF-16
        // units.
        if (GetAnsiLength(value) > 192) return IDS_ERR_CUR_FOLDER;
        if (!IsIdText(value)) return IDS_ERR_FOLDER_CHARS;
    } else if (GetAnsiLength(value) > 64) {
        return id == kMailAddr ? IDS_ERR_CUR_TO : IDS_ERR_CUR_SUBJECT;
    }
    stored = value;
    return 0;
}

void CSetCurrent::OnValueStored(int id) {
    switch (id) {
    case kOn:
    case kSendType:
    case kMailAttachOn:
        ShowValuesAgain({kFtpDest, kMailAddr, kMailSubject});
        break;
    case kFtpFile:
    case kMailAttach:
        // The stored value is pattern text by now, so the list's code has to be derived from it
        // again.
        Item(id)->m_value = CurrentFileNameCode(Text(id));
        break;
    default:
        break;
    }
}

// A rejected text entry ends the check at once. A missing mail address is only noted, and a
// finding of the mail and FTP group replaces that note and its text. A page that was not loaded
// reports success without writing, so its empty values cannot overwrite the document.
int CSetCurrent::CheckAndStore(std::u16string& text) {
    if (m_nLoaded == 0) return PAGE_STORED;
    for (int t : {kFtpDest, kMailAddr, kMailSubject})
        if (Mark(t) == -1) return PAGE_INVALID_ITEM;
    int result = PAGE_STORED;
    // The address is required only while sending by mail is on; with FTP chosen or sending off, an
    // empty one passes.
    if (Int(kOn) == 1 && Int(kSendType) == 0 && Text(kMailAddr).empty()) {
        text = LoadResString(IDS_NO_DESTINATION);
        result = PAGE_INCOMPLETE;
    }
    std::u16string groupText;
    if (const int r = CheckMailFtpControls(groupText); r != 0) {
        text = groupText;
        result = r;
    }
    // Both checks have run by now, and neither group is written if one of them failed.
    if (result != PAGE_STORED) return result;
    if (DeviceParams* edit = WorkingCopy()) StoreValues(*edit);
    StoreMailFtpToDoc();
    return PAGE_STORED;
}

int CSetCurrent::GetModifiedMask() const {
    return ModifiedMaskOf({{kOn, u"c_PGP_Current_On"},
                           {kInterval, u"c_PGP_Current_Intval"},
                           {kSendType, u"c_PGP_Current_SendType"},
                           {kFtpFile, u"c_PGP_Current_FtpFile"},
                           {kFtpDest, u"c_PGP_Current_FtpDest"},
                           {kMailAddr, u"c_PGP_Current_MailAddr"},
                           {kMailSubject, u"c_PGP_Current_MailSubje"},
                           {kMailAttachOn, u"c_PGP_Current_MailAtcOn"},
                           {kMailAttach, u"c_PGP_Current_MailAttach"}},
                          UNSENT_CURRENT);
}
