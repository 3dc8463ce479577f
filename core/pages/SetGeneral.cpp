/*
 * Carries the device page's settings between the working copy and the page's items. LoadValues
 * fills the current values, DefineItems builds the rows, ValidateEntry turns an entry into a value
 * to store or a message id, and StoreValues writes the current values back. They all meet in the
 * current values kept under the item ids. The type must agree on each side: text for names,
 * description and password, int32_t for the two lists.
 */
#include "core/pages/SetGeneral.h"

#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/util/AnsiText.h"
#include "core/util/Validators.h"

namespace {

// These limits are compared with GetAnsiLength, so they count bytes of the ANSI form, not UTF-16
// units.
constexpr int kNameBytes = 32, kDescBytes = 64, kChNameBytes = 32, kPwMinBytes = 6, kPwMaxBytes = 64;

// A value that holds a number yields the shared empty string, where std::get would throw.
const std::u16string& Text(const PageValue& v) {
    static const std::u16string empty;
    const auto* s = std::get_if<std::u16string>(&v);
    return s ? *s : empty;
}

}  // namespace

CSetGeneral::CSetGeneral() : CSettingsPageModel(GridPage(PAGE_DEVICE, IDS_CAPTION_GENERAL, 1331220, UNSENT_DEVICE, PageLeaveRule::Grid)) {}

void CSetGeneral::LoadValues(const DeviceParams& edit, const DeviceParams&) {
    SetCurrent(kName, edit.UINF.NAME);
    SetCurrent(kDesc, edit.UINF.DESC);
    SetCurrent(kCh1, edit.UINF.CH1);
    SetCurrent(kCh2, edit.UINF.CH2);
    SetCurrent(kPassword, edit.NETP.PW);
    const int32_t mode = edit.DISP.MODE;
    // A mode outside 1 to 3 becomes 3, the alternating display: 0 or 7 loads as 3, 2 stays 2.
    // StoreValues writes back the adjusted number.
    SetCurrent(kLcd, mode >= 1 && mode <= 3 ? mode : 3);
    // POW alone stands for the lock here, while storing sets all four fields from it.
    SetCurrent(kLock, edit.BLOC.POW);
}

void CSetGeneral::StoreValues(DeviceParams& edit) const {
    edit.UINF.NAME = Text(*Current(kName));
    edit.UINF.DESC = Text(*Current(kDesc));
    edit.UINF.CH1 = Text(*Current(kCh1));
    edit.UINF.CH2 = Text(*Current(kCh2));
    edit.NETP.PW = Text(*Current(kPassword));
    edit.DISP.MODE = std::get<int32_t>(*Current(kLcd));
    // One switch on the page locks every button of the device.
    const int32_t lock = std::get<int32_t>(*Current(kLock));
    edit.BLOC.POW = lock;
    edit.BLOC.REC = lock;
    edit.BLOC.INT = lock;
    edit.BLOC.DISP = lock;
}

void CSetGeneral::DefineItems() {
    AddItem(kName, PageItemKind::Text, IDS_DEVICE_NAME, IDS_NAME_DESC);
    AddItem(kDesc, PageItemKind::Text, IDS_DEVICE_DESC, IDS_DESC_DESC);
    AddItem(kCh1, PageItemKind::Text, IDS_CH1_NAME, IDS_CH_DESC);
    AddItem(kCh2, PageItemKind::Text, IDS_CH2_NAME, IDS_CH_DESC);
    CPageItem& pw = AddItem(kPassword, PageItemKind::Password, IDS_LAN_PASSWORD, IDS_PASSWORD_DESC);
    // The password cannot be changed over the link it protects.
    if (m_nTransport == kTransportLan) pw.m_nAvailability = -1;
    CPageItem& lcd = AddItem(kLcd, PageItemKind::DropDown, IDS_LCD_MODE, IDS_LCD_DESC);
    lcd.m_options = {{LoadResString(IDS_LCD_ALTERNATE), 3}, {LoadResString(IDS_LCD_CH1), 1}, {LoadResString(IDS_LCD_CH2), 2}};
    CPageItem& lock = AddItem(kLock, PageItemKind::DropDown, IDS_BUTTON_LOCK, IDS_LOCK_DESC);
    lock.m_options = {{u"ON", 1}, {u"OFF", 0}};
}

// The result 0 means accepted, so stored has to be filled; it gets the value already held, and the
// message is posted here instead of being returned.
uint32_t CSetGeneral::RestoreWithMessage(int id, uint32_t msg, PageValue& stored) const {
    PostShowMessage(msg);
    stored = *Current(id);
    return 0;
}

// Returns 0 with stored filled, or a message id with stored left alone.
uint32_t CSetGeneral::ValidateEntry(int id, const PageValue& entered, PageValue& stored) const {
    const std::u16string text = PageValueText(entered);
    const int bytes = GetAnsiLength(text);
    switch (id) {
    case kName:
        // An empty name is never stored: the device needs one.
        if (text.empty()) return RestoreWithMessage(id, IDS_ERR_NAME, stored);
        // Length is tested before characters, so a name failing both reports its length.
        if (bytes > kNameBytes) return IDS_ERR_NAME;
        if (!IsFileNameText(text)) return IDS_ERR_NAME_CHARS;
        break;
    case kDesc:
        if (bytes > kDescBytes) return IDS_ERR_DESC;
        break;
    case kCh1:
    case kCh2:
        if (text.empty()) return RestoreWithMessage(id, IDS_ERR_CHNAME, stored);
        if (bytes > kChNameBytes) return IDS_ERR_CHNAME;
        break;
    case kPassword:
        // The masked edit opens empty: leaving it empty keeps the password.
        if (text.empty()) {
            stored = *Current(id);
            return 0;
        }
        // Both ends are allowed: 6 and 64 bytes pass, 5 and 65 do not.
        if (bytes < kPwMinBytes || bytes > kPwMaxBytes) return IDS_ERR_PW_LENGTH;
        if (!IsAlnumText(text)) return IDS_ERR_PW_CHARS;
        break;
    case kLcd:
        // The entry is compared as the option's number in text form; whatever is not 1 or 2 falls
        // to 3, which keeps the stored mode in range.
        stored = text == u"1" ? 1 : text == u"2" ? 2 : 3;
        return 0;
    case kLock:
        stored = text == u"0" ? 0 : 1;
        return 0;
    default:
        return CSettingsPageModel::ValidateEntry(id, entered, stored);
    }
    stored = text;
    return 0;
}
