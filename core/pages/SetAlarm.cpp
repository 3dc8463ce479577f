/*
 * Runs the alarm page: turns the device's alarm parameters into grid items, checks what is typed
 * and writes it back. Each limit lives in several forms that must stay in step: the edited number
 * under kLimitIds, the number to be sent under kStoredHi1 onwards, the typed text, a set flag and
 * a check box. LoadValues fills them, ValidateEntry and OnValueStored follow each entry, and
 * UpdateItems refreshes captions, marks and visibility. CheckAndStore moves the edited limits into
 * the stored ones before StoreValues writes them. A limit of 0 means not set.
 */
#include "core/pages/SetAlarm.h"

#include <charconv>
#include <tuple>

#include "core/grid/LimitItem.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/util/AnsiText.h"
#include "core/util/Validators.h"

namespace {

constexpr int kUnitTemperature = 13;
constexpr int kUnitWhole = 0xD0;
constexpr int kUnitOneDecimal = 0xD1;

std::u16string OneDecimal(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    return std::u16string(buf, r.ptr);
}

// The same nine values that JudgementTimeOptions offers, in seconds. The two lists have to change
// together, as LoadValues turns any other time into 60.
bool IsJudgementTime(int32_t s) {
    for (int32_t t : {30, 60, 120, 300, 600, 900, 1200, 1800, 3600})
        if (t == s) return true;
    return false;
}

// One order serves all the per-limit arrays: for index i the channel is i / 2, the other limit of
// that channel is i ^ 1 and the stored value is kStoredHi1 + i. Index 2 is the high limit of
// channel 2 and its partner 3 the low one.
constexpr int kLimitIds[4] = {CSetAlarm::kCh1Hi, CSetAlarm::kCh1Lo, CSetAlarm::kCh2Hi, CSetAlarm::kCh2Lo};
constexpr uint32_t kLimitCaptions[4] = {IDS_CH1_HIGH, IDS_CH1_LOW, IDS_CH2_HIGH, IDS_CH2_LOW};
constexpr uint32_t kLimitMessages[4] = {IDS_ERR_CH1_HIGH, IDS_ERR_CH1_LOW, IDS_ERR_CH2_HIGH, IDS_ERR_CH2_LOW};

}  // namespace

CSetAlarm::CSetAlarm()
    : CMailFtpPage(GridPage(PAGE_ALARM, IDS_CAPTION_ALARM, 0x645014, UNSENT_ALARM, PageLeaveRule::CheckAndStore)) {}

DropDownOptions CSetAlarm::JudgementTimeOptions() {
    DropDownOptions o{{FormatArg(LoadResString(IDS_FMT_SECONDS), u"30"), 30}};
    for (int32_t m : {1, 2, 5, 10, 15, 20, 30, 60})
        o.push_back({FormatArg(LoadResString(IDS_FMT_MINUTES), NumberText(m)), m * 60});
    return o;
}

// This range test, repeated in the methods below, needs the four limit ids to be consecutive.
MailFtpItemUi CSetAlarm::ItemUi(int id) const {
    return id >= kCh1Hi && id <= kCh2Lo ? MailFtpItemUi::Limit : MailFtpItemUi::Plain;
}

int CSetAlarm::ItemCheck(int id) const { return id >= kCh1Hi && id <= kCh2Lo ? m_nLimitCheck[Index(id)] : 0; }

void CSetAlarm::SetItemCheck(int id, int check) {
    if (id >= kCh1Hi && id <= kCh2Lo) m_nLimitCheck[Index(id)] = check;
}

// Hands out the address of the page's own set flag, so the caller writes it directly and must not
// keep the pointer beyond the page.
int* CSetAlarm::ItemOutsideFlag(int id) {
    return id >= kCh1Hi && id <= kCh2Lo ? &m_nLimitSet[Index(id)] : nullptr;
}

bool CSetAlarm::ShowsOwnEntry(int id) const { return id >= kCh1Hi && id <= kCh2Lo; }

bool CSetAlarm::SameUnitBothChannels() const { return m_cModel == kModelA1 || m_cModel == kModelB1; }

// Channel index 0 is always a temperature. Index 1 is one on the models where both channels share
// the unit, and otherwise takes the unit code loaded with the parameters.
int CSetAlarm::UnitCode(int channel) const {
    return channel == 0 || SameUnitBothChannels() ? kUnitTemperature : m_byCh2Unit;
}

void CSetAlarm::LoadValues(const DeviceParams& edit, const DeviceParams& recv) {
    const auto& w = edit.WARP;
    SetCurrent(kEnable, w.ENABLE);
    SetCurrent(kRoute, w.ROUTE);
    // Folds two fields into one list value: the route while enabled, -1 otherwise.
    SetCurrent(kMode, w.ENABLE == 1 ? w.ROUTE : -1);
    SetCurrent(kRecip1, w.TO1);
    SetCurrent(kRecip2, w.TO2);
    SetCurrent(kRecip3, w.TO3);
    SetCurrent(kRecip4, w.TO4);
    SetCurrent(kSubject, w.SBJ);
    SetCurrent(kComment, w.BODY);
    // Bits 1 and 2 stand for the low and high limit of channel 1, bits 4 and 8 for those of
    // channel 2, as StoreValues writes them. A channel counts as on when either of its bits is
    // set.
    SetCurrent(kCh1On, (w.CHEN & 3) != 0 ? 1 : 0);
    SetCurrent(kCh2On, (w.CHEN & 12) != 0 ? 1 : 0);
    SetCurrent(kSensor, GetAlarmOutputIndex(w.CHEN));
    SetCurrent(kCh1Time, IsJudgementTime(w.TM1) ? w.TM1 : 60);
    SetCurrent(kCh2Time, IsJudgementTime(w.TM2) ? w.TM2 : 60);
    const int32_t stored[4] = {w.HI1, w.LO1, w.HI2, w.LO2};
    // Each limit is loaded twice: StoreValues sends the stored number, the user edits the other,
    // and CheckAndStore brings them together.
    for (size_t i = 0; i < 4; ++i) {
        SetCurrent(kStoredHi1 + static_cast<int>(i), stored[i]);
        SetCurrent(kLimitIds[i], stored[i]);
        m_nLimitSet[i] = stored[i] != 0 ? 1 : 0;
        m_nLimitCheck[i] = m_nLimitSet[i];
        m_strLimitText[i].clear();
    }
    m_cModel = edit.m_cModel;
    m_byCh2Unit = edit.m_byCh2Unit;
    LoadMailFtpValues(edit, recv);
    // Must follow LoadMailFtpValues, which sets m_nVariant; variant 5 always shows Celsius.
    m_strUnit = LoadResString(m_nVariant != 5 && edit.DISP.TEMP == 1 ? IDS_DEG_F : IDS_DEG_C);
}

void CSetAlarm::StoreValues(DeviceParams& edit) const {
    auto& w = edit.WARP;
    w.ENABLE = Int(kEnable);
    w.ROUTE = Int(kRoute);
    w.HI1 = Int(kStoredHi1);
    w.LO1 = Int(kStoredLo1);
    w.HI2 = Int(kStoredHi2);
    w.LO2 = Int(kStoredLo2);
    const int32_t sensor = Int(kSensor);
    // The limit bits say which limits are non-zero, so the limits have to be filled in first. Both
    // limits of channel 1 plus sensor 1 give 1 + 2 + 16 = 19.
    w.CHEN = (w.LO1 ? 1 : 0) | (w.HI1 ? 2 : 0) | (w.LO2 ? 4 : 0) | (w.HI2 ? 8 : 0) | ((sensor & 1) ? 16 : 0) |
             ((sensor & 2) ? 32 : 0);
    w.TM1 = Int(kCh1Time);
    w.TM2 = Int(kCh2Time);
    // The page shows the switches, limits and times in a form of its own and
    // stores them by its rules once the user changes one; untouched, they go back as read.
    const bool untouched = Untouched(kEnable) && Untouched(kRoute) && Untouched(kCh1On) && Untouched(kCh2On) &&
                           Untouched(kSensor) && Untouched(kCh1Time) && Untouched(kCh2Time) && Untouched(kCh1Hi) &&
                           Untouched(kCh1Lo) && Untouched(kCh2Hi) && Untouched(kCh2Lo);
    // Without this, storing an unedited page would alter values: a received time of 45 is loaded
    // as 60 and would go back as 60.
    if (untouched) {
        const DeviceParams::WarpGroup& r = ReceivedOr(edit).WARP;
        std::tie(w.ENABLE, w.ROUTE, w.CHEN, w.HI1, w.LO1, w.HI2, w.LO2, w.TM1, w.TM2) =
            std::tie(r.ENABLE, r.ROUTE, r.CHEN, r.HI1, r.LO1, r.HI2, r.LO2, r.TM1, r.TM2);
    }
    w.TO1 = Text(kRecip1);
    w.TO2 = Text(kRecip2);
    w.TO3 = Text(kRecip3);
    w.TO4 = Text(kRecip4);
    w.SBJ = Text(kSubject);
    w.BODY = Text(kComment);
}

void CSetAlarm::DefineItems() {
    const DropDownOptions onOff{{LoadResString(IDS_ON), 1}, {LoadResString(IDS_OFF), 0}};
    AddItem(kMode, PageItemKind::DropDown, IDS_ALARM_MODE, IDS_DESC_ALARM_MODE).m_options = {
        {LoadResString(IDS_OFF), -1},
        {LoadResString(IDS_ALARM_MAIL_AND_OUTPUT), 0},
        {LoadResString(IDS_ALARM_OUTPUT_ONLY), 2}};
    for (int id = kRecip1; id <= kRecip4; ++id)
        AddItem(id, PageItemKind::Text, IDS_ALARM_TO1 + static_cast<uint32_t>(id - kRecip1), IDS_DESC_ALARM_TO);
    AddItem(kSubject, PageItemKind::Text, IDS_ALARM_SUBJECT, IDS_DESC_ALARM_SUBJECT);
    AddItem(kComment, PageItemKind::Text, IDS_ALARM_BODY, IDS_DESC_ALARM_BODY);
    AddItem(kCh1On, PageItemKind::DropDown, IDS_CH1_ALARM, IDS_DESC_CH_ALARM).m_options = onOff;
    AddItem(kCh1Hi, PageItemKind::Text, IDS_CH1_HIGH, IDS_DESC_HIGH);
    AddItem(kCh1Lo, PageItemKind::Text, IDS_CH1_LOW, IDS_DESC_LOW);
    AddItem(kCh1Time, PageItemKind::DropDown, IDS_CH1_JUDGE_TIME, IDS_DESC_JUDGE_TIME).m_options =
        JudgementTimeOptions();
    AddItem(kCh2On, PageItemKind::DropDown, IDS_CH2_ALARM, IDS_DESC_CH_ALARM).m_options = onOff;
    AddItem(kCh2Hi, PageItemKind::Text, IDS_CH2_HIGH, IDS_DESC_HIGH);
    AddItem(kCh2Lo, PageItemKind::Text, IDS_CH2_LOW, IDS_DESC_LOW);
    AddItem(kCh2Time, PageItemKind::DropDown, IDS_CH2_JUDGE_TIME, IDS_DESC_JUDGE_TIME).m_options =
        JudgementTimeOptions();
    AddItem(kSensor, PageItemKind::DropDown, IDS_SENSOR_ALARM, IDS_DESC_SENSOR_ALARM).m_options = {
        {LoadResString(IDS_OFF), 0},
        {LoadResString(IDS_SENSOR_CH1), 1},
        {LoadResString(IDS_SENSOR_CH2), 2},
        {LoadResString(IDS_SENSOR_BOTH), 3}};
    // The unit is left blank for now; UpdateItems fills it into the same captions.
    for (size_t i = 0; i < 4; ++i) Item(kLimitIds[i])->m_strCaption = FormatArg(LoadResString(kLimitCaptions[i]), u"");
    LoadMailFtpFromDoc();
}

// Limits are tenths offset by 1000: 1250 is 25.0, or 77.0 in Fahrenheit. In the last case the
// integer division drops the tenths, so 1505 shows 50.
std::u16string CSetAlarm::LimitValueText(int channel, int32_t limit) const {
    double v = (limit - 1000) / 10.0;
    v += v >= 0 ? 1e-8 : -1e-8;
    if (channel == 0 || SameUnitBothChannels())
        return OneDecimal(m_strUnit == LoadResString(IDS_DEG_C) ? v : v * 9 / 5 + 32);
    if (m_byCh2Unit == kUnitOneDecimal) return OneDecimal(v);
    return NumberText((limit - 1000) / 10);
}

void CSetAlarm::UpdateItems() {
    const bool enable = Int(kEnable) == 1;
    const int32_t route = Int(kRoute);
    Item(kMode)->m_value = enable ? route : -1;
    const std::u16string hint = LimitHintText();
    for (size_t i = 0; i < 4; ++i) {
        const int channel = static_cast<int>(i / 2);
        CPageItem& item = *Item(kLimitIds[i]);
        const bool temperature = channel == 0 || SameUnitBothChannels();
        item.m_strCaption = FormatArg(LoadResString(kLimitCaptions[i]),
                                      temperature ? (m_strUnit == LoadResString(IDS_DEG_C) ? LoadResString(IDS_DEG_C)
                                                                                           : LoadResString(IDS_DEG_F))
                                                  : LoadResString(IDS_PERCENT));
        const int32_t edited = Int(kLimitIds[i]);
        const int32_t partner = Int(kLimitIds[i ^ 1]);
        if (edited != 0) {
            m_strLimitText[i] = LimitValueText(channel, edited);
            const PageValue* base = Baseline(kLimitIds[i]);
            item.m_nChangeMark = base && *base == PageValue(edited) ? 0 : 1;
            m_nLimitCheck[i] = m_nLimitSet[i];
        } else if (partner == 0) {
            // Neither limit of the channel is set: the hint takes the place of the value, the box
            // is ticked and the item is marked invalid, which makes CheckAndStore refuse an
            // enabled channel until a limit is entered.
            m_strLimitText[i] = hint;
            m_nLimitCheck[i] = 1;
            item.m_nChangeMark = -1;
        } else {
            const int chOn = Int(channel == 0 ? kCh1On : kCh2On);
            // Only the partner is set. A hint left over from the state with neither set keeps its
            // invalid mark, but the box follows the set flag again, and an unticked limit does not
            // block storing.
            if (enable && chOn == 1 && m_strLimitText[i] == hint) item.m_nChangeMark = -1;
            m_nLimitCheck[i] = m_nLimitSet[i];
        }
        item.m_value = m_strLimitText[i];
    }
    // Visibility follows the mode; a route other than 0 and 2 leaves it as it is.
    if (!enable) {
        for (const CPageItem& it : Items()) Item(it.m_nId)->m_bVisible = it.m_nId == kMode;
        return;
    }
    if (route != 0 && route != 2) return;
    for (const CPageItem& it : Items()) {
        const int id = it.m_nId;
        bool visible = true;
        if (id >= kRecip1 && id <= kComment) visible = route == 0;
        else if (id == kCh1Hi || id == kCh1Lo || id == kCh1Time) visible = Int(kCh1On) != 0;
        else if (id == kCh2Hi || id == kCh2Lo || id == kCh2Time) visible = Int(kCh2On) != 0;
        Item(id)->m_bVisible = visible;
    }
}

// Returns the limit in stored form or kParseFailed. It may rewrite the text as well: in whole
// units "50.7" becomes "50".
int32_t CSetAlarm::ParseAlarmLimit(std::u16string& text, int unitCode) const {
    if (!IsDecimalText(text)) return kParseFailed;
    if (unitCode == kUnitWhole) {
        // Whole numbers only: the leading integer stands for the entry.
        int32_t n = 0;
        size_t i = 0;
        const bool negative = !text.empty() && text[0] == u'-';
        if (negative || (!text.empty() && text[0] == u'+')) i = 1;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n < 100000000; ++i) n = n * 10 + (text[i] - u'0');
        text = NumberText(negative ? -n : n);
    }
    double v = 0;
    if (!GetOneDecimalFromText(text, v)) return kParseFailed;
    // Stored limits are in Celsius, so 77 Fahrenheit becomes 25.0 and then 1250. The cast
    // truncates, so 0.5 is added on the side of each sign to round to the nearest tenth: -5.04
    // gives 950.
    if (unitCode == kUnitTemperature && m_strUnit == LoadResString(IDS_DEG_F)) v = (v - 32) * 5 / 9;
    const int32_t stored = v >= 0 ? 1000 + static_cast<int32_t>(v * 10 + 0.5) : 1000 - static_cast<int32_t>(0.5 - v * 10);
    // As shown values the ranges are 0.0 to 100.0, -60.0 to 155.0 where both channels share the
    // unit, and -40.0 to 110.0 for other temperatures. None of them contains a stored 0, which
    // leaves 0 free to mean not set.
    int32_t lo = 1000, hi = 2000;
    if (SameUnitBothChannels()) {
        lo = 400;
        hi = 2550;
    } else if (unitCode == kUnitTemperature) {
        lo = 600;
        hi = 2100;
    }
    return stored >= lo && stored <= hi ? stored : kParseFailed;
}

// Returns 0 to accept or the string id of the message. Although const, it leaves the typed text
// and m_bEmptiedInvalid behind for OnValueStored. A refused limit keeps its text, and stored is
// not written.
uint32_t CSetAlarm::ValidateEntry(int id, const PageValue& entered, PageValue& stored) const {
    const std::u16string* entry = std::get_if<std::u16string>(&entered);
    std::u16string text = entry ? *entry : std::u16string();
    if (id >= kCh1Hi && id <= kCh2Lo) {
        const size_t i = Index(id);
        m_strLimitText[i] = text;
        if (text.empty()) {
            // Emptied: not set, but an entry marked invalid stays so.
            const CPageItem* item = FindItem(id);
            m_bEmptiedInvalid = item && item->m_nChangeMark == -1;
            stored = 0;
            return 0;
        }
        m_bEmptiedInvalid = false;
        const int32_t v = ParseAlarmLimit(text, UnitCode(static_cast<int>(i / 2)));
        if (v == kParseFailed) return kLimitMessages[i];
        m_strLimitText[i] = text;
        stored = v;
        return 0;
    }
    if (id >= kRecip1 && id <= kComment) {
        // The message ids run in the order of the items from first recipient to comment, so one
        // offset finds the right message.
        if (GetAnsiLength(text) > 64) return IDS_ERR_ALARM_TO1 + static_cast<uint32_t>(id - kRecip1);
        stored = text;
        return 0;
    }
    if (id == kCh1On || id == kCh2On) {
        stored = EnteredNumber(entered) == 0 ? 0 : 1;
        return 0;
    }
    stored = EnteredNumber(entered);
    return 0;
}

// A channel switched off: limits left empty count as not set, and the flags
// follow the boxes.
void CSetAlarm::ChannelOff(int channel) {
    // Channel 0 covers limits 0 and 1, channel 1 limits 2 and 3. A limit that has text keeps its
    // number while the channel is off.
    for (size_t i = static_cast<size_t>(channel) * 2; i < static_cast<size_t>(channel) * 2 + 2; ++i) {
        if (m_strLimitText[i].empty()) SetCurrent(kLimitIds[i], 0);
        m_nLimitSet[i] = m_nLimitCheck[i];
    }
}

void CSetAlarm::OnValueStored(int id) {
    if (id >= kCh1Hi && id <= kCh2Lo) {
        const size_t i = Index(id);
        Item(id)->m_value = m_strLimitText[i];
        if (m_strLimitText[i].empty() && m_bEmptiedInvalid) Item(id)->m_nChangeMark = -1;
        m_nLimitSet[i] = m_nLimitCheck[i];
        return;
    }
    if (id == kMode) {
        const int32_t mode = Int(kMode);
        if (mode == 0 || mode == 2) {
            SetCurrent(kEnable, 1);
            SetCurrent(kRoute, mode);
        } else {
            // The route keeps its last value while the alarm is off.
            SetCurrent(kEnable, 0);
            // Limits left invalid, now hidden, must not hold the page.
            for (size_t i = 0; i < 4; ++i) {
                Remark(kLimitIds[i]);
                if (m_strLimitText[i].empty()) SetCurrent(kLimitIds[i], 0);
            }
        }
        for (size_t i = 0; i < 4; ++i) m_nLimitSet[i] = m_nLimitCheck[i];
        // The mark comes from the two values the mode stands for, not from kMode itself. Both need
        // a current value and a baseline by now, as the pointers are not tested.
        const bool changed = !(*Current(kEnable) == *Baseline(kEnable)) || !(*Current(kRoute) == *Baseline(kRoute));
        Item(kMode)->m_nChangeMark = changed ? 1 : 0;
        ShowValuesAgain({kRecip1, kRecip2, kRecip3, kRecip4, kSubject, kComment});
        return;
    }
    if (id == kCh1On || id == kCh2On) {
        if (Int(id) == 0) ChannelOff(id == kCh1On ? 0 : 1);
        ShowValuesAgain({kRecip1, kRecip2, kRecip3, kRecip4, kSubject, kComment});
    }
}

// Nothing reaches the working copy unless every stage passes: the item marks, then the destination
// and the server group, then the way the limits fit together. A page that is not loaded counts as
// stored.
int CSetAlarm::CheckAndStore(std::u16string& text) {
    if (m_nLoaded == 0) return PAGE_STORED;
    ReadViewControls();
    const bool enable = Int(kEnable) == 1;
    const int chOn[2] = {Int(kCh1On), Int(kCh2On)};
    int result = PAGE_STORED;
    for (int id = kRecip1; id <= kComment; ++id)
        if (Mark(id) == -1) result = PAGE_INVALID_ITEM;
    // An invalid limit counts only where it would be sent: alarm enabled, channel on and box
    // ticked.
    for (size_t i = 0; i < 4; ++i)
        if (chOn[i / 2] == 1 && Mark(kLimitIds[i]) == -1 && m_nLimitCheck[i] && enable) result = PAGE_INVALID_ITEM;
    if (result == PAGE_STORED) {
        // Route 0 includes mail, so it needs at least one recipient. The server group is checked
        // afterwards, and its failure replaces this message and code.
        if (enable && Int(kRoute) == 0 && Text(kRecip1).empty() && Text(kRecip2).empty() && Text(kRecip3).empty() &&
            Text(kRecip4).empty()) {
            text = LoadResString(IDS_NO_DESTINATION);
            result = PAGE_INCOMPLETE;
        }
        std::u16string groupText;
        if (const int r = CheckMailFtpControls(groupText); r != 0) {
            text = groupText;
            result = r;
        }
    }
    // Limits that are each valid but do not fit together.
    int verdict = 0;
    if (enable) {
        const bool wide = SameUnitBothChannels();
        for (int ch = 0; ch < 2; ++ch) {
            if (chOn[ch] != 1) continue;
            const size_t hi = static_cast<size_t>(ch) * 2, lo = hi + 1;
            const int32_t defHi = wide ? (ch == 0 ? 2550 : 2100) : (ch == 0 ? 2100 : 2000);
            const int32_t defLo = wide ? 400 : (ch == 0 ? 600 : 1000);
            const int32_t minV = wide ? 400 : (ch == 0 ? 600 : 1000);
            const int32_t maxV = wide ? 2550 : (ch == 0 ? 2100 : 2000);
            // An unticked limit takes part with its default, which lies inside the range; a ticked
            // one left at 0 falls below minV. Two ticked limits of 1300 differ by 0 and give -3,
            // unless the range test replaces that verdict.
            const int32_t up = m_nLimitCheck[hi] ? Int(kLimitIds[hi]) : defHi;
            const int32_t down = m_nLimitCheck[lo] ? Int(kLimitIds[lo]) : defLo;
            if (m_nLimitCheck[hi] && m_nLimitCheck[lo] && up - down <= 0) verdict = -3;
            if (up < minV || up > maxV || down < minV || down > maxV) verdict = ch == 0 ? -1 : -2;
        }
    }
    // An earlier failure keeps its own code; the message is posted only when the limits are the
    // sole obstacle.
    if (verdict != 0) {
        if (result != PAGE_STORED) return result;
        PostShowMessage(verdict == -1   ? IDS_ERR_CH1_ALARM
                                     : verdict == -2 ? IDS_ERR_CH2_ALARM
                                                     : IDS_ERR_ALARM_RANGE);
        return PAGE_REFUSED;
    }
    if (result != PAGE_STORED) return result;

    // Cleared first, so that a disabled alarm, a channel that is off or an unticked box sends 0.
    // The edited limits of a channel that is off stay on the page, while unticked ones of an
    // active channel are zeroed.
    for (int s = kStoredHi1; s <= kStoredLo2; ++s) SetCurrent(s, 0);
    if (enable)
        for (size_t i = 0; i < 4; ++i) {
            if (chOn[i / 2] != 1) continue;
            if (m_nLimitCheck[i]) {
                SetCurrent(kStoredHi1 + static_cast<int>(i), Int(kLimitIds[i]));
            } else {
                SetCurrent(kLimitIds[i], 0);
            }
        }
    // Takes a leftover hint or refused text off limits that are not set.
    for (size_t i = 0; i < 4; ++i)
        if (Int(kLimitIds[i]) == 0) {
            m_strLimitText[i].clear();
            Item(kLimitIds[i])->m_value = std::u16string();
        }
    if (DeviceParams* edit = WorkingCopy()) StoreValues(*edit);
    StoreMailFtpToDoc();
    if (m_pView) m_pView->OnGridChanged();
    return PAGE_STORED;
}

void CSetAlarm::CommitBaseline() {
    CMailFtpPage::CommitBaseline();
    for (size_t i = 0; i < 4; ++i) {
        const int32_t limit = Int(kLimitIds[i]);
        if (limit == 0) continue;
        // The typed text gives way to the regular form of the number: a temperature entered as
        // "25" becomes "25.0".
        m_strLimitText[i] = LimitValueText(static_cast<int>(i / 2), limit);
        if (CPageItem* item = Item(kLimitIds[i])) item->m_value = m_strLimitText[i];
    }
}

// The limits are missing from the list below and count as one entry, reported only with the alarm
// enabled, the channel on and at least one of its limits non-zero. A marked item from the list
// replaces that name in the trace, but the bit is set either way.
int CSetAlarm::GetModifiedMask() const {
    std::u16string pending;
    if (Int(kEnable) == 1)
        for (size_t ch = 0; ch < 2; ++ch) {
            const int hi = kLimitIds[ch * 2], lo = kLimitIds[ch * 2 + 1];
            if (Int(ch == 0 ? kCh1On : kCh2On) == 1 && (Int(hi) != 0 || Int(lo) != 0) &&
                (Mark(hi) != 0 || Mark(lo) != 0))
                pending = u"AlarmValue not IDLE";
        }
    return ModifiedMaskOf({{kMode, u"c_PGP_Alarm_On"},
                           {kRecip1, u"c_PGP_Alarm_Recip1"},
                           {kRecip2, u"c_PGP_Alarm_Recip2"},
                           {kRecip3, u"c_PGP_Alarm_Recip3"},
                           {kRecip4, u"c_PGP_Alarm_Recip4"},
                           {kSubject, u"c_PGP_Alarm_Subject"},
                           {kComment, u"c_PGP_Alarm_Comment"},
                           {kCh1On, u"c_PGP_Alarm_Ch1On"},
                           {kCh1Time, u"c_PGP_Alarm_Ch1JdgTime"},
                           {kCh2On, u"c_PGP_Alarm_Ch2On"},
                           {kCh2Time, u"c_PGP_Alarm_Ch2JdgTime"},
                           {kSensor, u"c_PGP_Alarm_Sensor"}},
                          UNSENT_ALARM, pending);
}
