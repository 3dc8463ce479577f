/*
 * Holds the title and the refresh interval of the device's web page as two grid items, moving them
 * between the device parameters and the page's current values. The constructor builds the interval
 * choices once; LoadValues checks the read interval against them and DefineItems copies them into
 * the drop-down, so they must exist before either runs. ValidateEntry turns an entry into the form
 * that StoreValues later expects: text for the title, a number of seconds for the interval.
 */
#include "core/pages/SetBrowser.h"

#include <map>
#include <string>

#include "core/pages/SetGeneral.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/util/AnsiText.h"
#include "core/util/Validators.h"

namespace {

constexpr int kTitleMaxBytes = 64;
constexpr int32_t kDefaultInterval = 60;

// The format text with its "%d" replaced by the number.
std::u16string FormatNumber(uint32_t formatId, int number) {
    std::u16string text = LoadResString(formatId);
    const std::string n = std::to_string(number);
    // Only the first "%d" is replaced; a text without one comes back unchanged.
    if (const size_t at = text.find(u"%d"); at != std::u16string::npos)
        text.replace(at, 2, std::u16string(n.begin(), n.end()));
    return text;
}

}  // namespace

CSetBrowser::CSetBrowser() : CSettingsPageModel(GridPage(PAGE_BROWSER, IDS_CAPTION_BROWSER, 3952660, UNSENT_BROWSER, PageLeaveRule::Grid)) {
    InitIntervalOptions();
}

void CSetBrowser::InitIntervalOptions() {
    std::map<int32_t, std::u16string> choices;
    // Below 60 the number is shown as seconds, from 60 on as whole minutes: 30 stays 30, 900
    // becomes 15.
    for (int32_t seconds : {10, 30, 60, 120, 300, 600, 900, 1200, 1800, 3600})
        choices[seconds] = seconds < 60 ? FormatNumber(IDS_FMT_SECONDS, seconds) : FormatNumber(IDS_FMT_MINUTES, seconds / 60);
    m_intervalOptions.clear();
    for (const auto& [seconds, text] : choices) m_intervalOptions.push_back({text, seconds});
}

void CSetBrowser::LoadValues(const DeviceParams& edit, const DeviceParams&) {
    SetCurrent(kTitle, edit.WEBP.TITLE);
    int32_t interval = edit.WEBP.INT;
    // An interval that is not among the choices, such as 45, is replaced by 60 seconds.
    if (DropDownValueToListIndex(m_intervalOptions, interval) < 0) interval = kDefaultInterval;
    SetCurrent(kInterval, interval);
}

void CSetBrowser::StoreValues(DeviceParams& edit) const {
    const DeviceParams& recv = ReceivedOr(edit);
    const std::u16string& title = std::get<std::u16string>(*Current(kTitle));
    edit.WEBP.TITLE = title;
    // The device shows the description as a second title; a new title sets both.
    edit.WEBP.DESC = AsRead(kTitle, recv.WEBP.DESC, title);
    edit.WEBP.INT = AsRead(kInterval, recv.WEBP.INT, std::get<int32_t>(*Current(kInterval)));
}

void CSetBrowser::DefineItems() {
    AddItem(kTitle, PageItemKind::Text, IDS_WEB_TITLE, IDS_WEB_TITLE_DESC);
    AddItem(kInterval, PageItemKind::DropDown, IDS_WEB_INTERVAL, IDS_WEB_INTERVAL_DESC).m_options = m_intervalOptions;
}

uint32_t CSetBrowser::ValidateEntry(int id, const PageValue& entered, PageValue& stored) const {
    if (id == kTitle) {
        const std::u16string text = PageValueText(entered);
        // The limit counts ANSI bytes, not characters: 64 pass, 65 return the error's string id
        // and leave stored untouched.
        if (GetAnsiLength(text) > kTitleMaxBytes) return IDS_ERR_WEB_TITLE;
        stored = text;
        return 0;
    }
    if (id == kInterval) {
        int32_t seconds = 0;
        if (const auto* n = std::get_if<int32_t>(&entered))
            seconds = *n;
        else
            GetIntFromText(std::get<std::u16string>(entered), seconds);
        stored = seconds;
        return 0;
    }
    return CSettingsPageModel::ValidateEntry(id, entered, stored);
}
