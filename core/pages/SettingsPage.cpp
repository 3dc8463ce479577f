/*
 * Moves a page's settings between the document, a map of current and baseline values, and the grid
 * items the view draws. LoadFromDoc fills the map from the transport's working copy and makes
 * those values the baselines; BuildGrid makes the items and UpdateGrid copies current values into
 * them. An accepted edit changes only the map and its item, and reaches the working copy when the
 * page is left or checked. While m_nLoaded is 0, building, updating and storing do nothing and the
 * page can be left freely, so the flag must be set before BuildGrid.
 */
#include "core/pages/SettingsPage.h"

#include <utility>

#include "core/comm/CommJob.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"

std::u16string InvalidInputMessage(std::u16string_view caption) {
    return LoadResString(IDS_INVALID_INPUT) + u"(" + std::u16string(caption) + u")";
}

std::u16string PageValueText(const PageValue& value) {
    if (const auto* s = std::get_if<std::u16string>(&value)) return *s;
    // The number's text is only ASCII digits and a minus sign, so each char widens directly to
    // UTF-16: -5 gives u"-5".
    const std::string n = std::to_string(std::get<int32_t>(value));
    return std::u16string(n.begin(), n.end());
}

CSettingsPageModel::CSettingsPageModel(const PageTraits& traits) : m_traits(traits) {}

CSettingsPageModel::~CSettingsPageModel() = default;

std::u16string CSettingsPageModel::Caption() const { return LoadResString(m_traits.captionId); }

const PageValue* CSettingsPageModel::Current(int id) const {
    auto it = m_settings.find(id);
    return it == m_settings.end() ? nullptr : &it->second.current;
}

const PageValue* CSettingsPageModel::Baseline(int id) const {
    auto it = m_settings.find(id);
    return it == m_settings.end() ? nullptr : &it->second.baseline;
}

const CPageItem* CSettingsPageModel::FindItem(int id) const {
    for (const CPageItem& item : m_items)
        if (item.m_nId == id) return &item;
    return nullptr;
}

// The pointer goes stale once m_items grows or is rebuilt, so look the item up again after calling
// anything that may do that.
CPageItem* CSettingsPageModel::Item(int id) { return const_cast<CPageItem*>(FindItem(id)); }

// A setting stored for the first time gets a default baseline, the int32 0. Until CommitBaseline
// runs, any text in it, even an empty one, therefore counts as changed.
void CSettingsPageModel::SetCurrent(int id, PageValue value) { m_settings[id].current = std::move(value); }

// The reference holds only until the next AddItem, which may reallocate the vector; finish setting
// up one item before adding another.
CPageItem& CSettingsPageModel::AddItem(int id, PageItemKind kind, uint32_t captionId, uint32_t descriptionId) {
    CPageItem item;
    item.m_nId = id;
    item.m_kind = kind;
    item.m_strCaption = LoadResString(captionId);
    item.m_strDescription = LoadResString(descriptionId);
    m_items.push_back(std::move(item));
    return m_items.back();
}

DeviceParams* CSettingsPageModel::WorkingCopy() const {
    if (!m_pDoc) return nullptr;
    if (m_nTransport == kTransportUsb) return &m_pDoc->m_usbEdit;
    if (m_nTransport == kTransportLan) return &m_pDoc->m_lanEdit;
    return nullptr;
}

const DeviceParams* CSettingsPageModel::ReceivedCopy() const {
    if (!m_pDoc) return nullptr;
    if (m_nTransport == kTransportUsb) return &m_pDoc->m_usbRecv;
    if (m_nTransport == kTransportLan) return &m_pDoc->m_lanRecv;
    return nullptr;
}

void CSettingsPageModel::LoadValues(const DeviceParams&, const DeviceParams&) {}

void CSettingsPageModel::StoreValues(DeviceParams&) const {}

uint32_t CSettingsPageModel::ValidateEntry(int, const PageValue& entered, PageValue& stored) const {
    stored = entered;
    return 0;
}

// A non-null working copy proves that there is a document and that the transport is USB or LAN, so
// the choice of received copy needs no further check. The items are not touched: BuildGrid or
// UpdateGrid must follow for the new values to show.
void CSettingsPageModel::LoadFromDoc() {
    DeviceParams* edit = WorkingCopy();
    if (!edit) return;
    const DeviceParams& recv = m_nTransport == kTransportUsb ? m_pDoc->m_usbRecv : m_pDoc->m_lanRecv;
    LoadValues(*edit, recv);
    CommitBaseline();
}

int CSettingsPageModel::BuildGrid() {
    if (m_nLoaded == 0) return 0;
    m_items.clear();
    DefineItems();
    for (CPageItem& item : m_items) item.m_nChangeMark = 0;
    // Raised before UpdateGrid because that already calls OnGridChanged, ahead of OnGridBuilt: the
    // view can tell from the count that the items it knew are gone.
    ++m_nBuildCount;
    UpdateGrid();
    if (m_pView) m_pView->OnGridBuilt();
    return 1;
}

// Overwrites a rejected entry with the last valid value but leaves its -1 mark in place;
// ShowValuesAgain clears such marks first.
void CSettingsPageModel::UpdateGrid() {
    if (m_nLoaded == 0) return;
    for (CPageItem& item : m_items)
        if (const PageValue* v = Current(item.m_nId)) item.m_value = *v;
    UpdateItems();
    if (m_pView) m_pView->OnGridChanged();
}

std::u16string CharNotHeldMessage(std::u16string_view caption, std::u16string_view character) {
    std::u16string text = LoadResString(IDS_ERR_CHAR_NOT_HELD);
    const size_t first = text.find(u"%s");
    const size_t second = first == std::u16string::npos ? first : text.find(u"%s", first + 2);
    if (second == std::u16string::npos) return text;
    // The later placeholder is filled first so the offset of the earlier one stays right, and so a
    // "%s" inside the caption is never taken for a placeholder. A text with fewer than two
    // placeholders is returned as it is.
    text.replace(second, 2, character);
    text.replace(first, 2, caption);
    return text;
}

int CSettingsPageModel::OnPropertyChanged(int id, const PageValue& entered) {
    CPageItem* item = Item(id);
    if (!item) return 0;
    PageValue stored;
    const uint32_t msg = ValidateEntry(id, entered, stored);
    // A text goes to the device in its code page: a character it cannot hold
    // would arrive as "?", so it is refused here.
    const auto* text = std::get_if<std::u16string>(&stored);
    // Checks the value to be kept, not the one typed, since ValidateEntry may have altered it.
    // Numbers and entries already refused skip the check.
    const std::u16string notHeld = msg == 0 && text ? qubo::cp932::FirstUnencodable(*text) : std::u16string();
    if (msg != 0 || !notHeld.empty()) {
        // The current value keeps its last valid value; the item keeps the entry.
        item->m_value = entered;
        item->m_nChangeMark = -1;
        if (msg != 0)
            PostShowMessage(msg);
        else
            PostShowText(CharNotHeldMessage(item->m_strCaption, notHeld));
        return item->m_nChangeMark;
    }
    // The baseline stays put, so typing the old value back clears the mark: with baseline 10, an
    // edit to 20 gives 1 and an edit back to 10 gives 0.
    m_settings[id].current = stored;
    item->m_value = stored;
    item->m_nChangeMark = MarkAgainstBaseline(id);
    OnValueStored(id);
    // The page may have re-marked the item, or rebuilt its items, while storing.
    const CPageItem* now = FindItem(id);
    return now ? now->m_nChangeMark : 0;
}

int CSettingsPageModel::MarkAgainstBaseline(int id) const {
    auto it = m_settings.find(id);
    // The variant compares type as well as content: the number 5 and the text "5" count as
    // different. A setting never stored counts as unchanged.
    return it == m_settings.end() || it->second.current == it->second.baseline ? 0 : 1;
}

void CSettingsPageModel::Remark(int id) {
    CPageItem* item = Item(id);
    if (!item) return;
    item->m_nChangeMark = MarkAgainstBaseline(id);
    if (const PageValue* cur = Current(id)) item->m_value = *cur;
}

void CSettingsPageModel::ShowValuesAgain(std::initializer_list<int> texts) {
    for (int id : texts) Remark(id);
    UpdateGrid();
}

// With baseline and current value 10 and a refused "abc", the default call shows 10 again with
// mark 0, while keepInvalid leaves "abc" at -1.
void CSettingsPageModel::ClearModified(bool keepInvalid) {
    for (CPageItem& item : m_items) {
        if (item.m_nChangeMark == -1 && keepInvalid) continue;
        // An entry still invalid after the send was not sent: the item shows what was.
        if (item.m_nChangeMark == -1 && !ShowsOwnEntry(item.m_nId))
            if (const PageValue* v = Current(item.m_nId)) item.m_value = *v;
        item.m_nChangeMark = MarkAgainstBaseline(item.m_nId);
    }
    if (m_pView) m_pView->OnGridChanged();
}

// An invalid entry counts as a change too, even though the current value behind it may equal the
// baseline.
bool CSettingsPageModel::IsUnchanged() const {
    for (const CPageItem& item : m_items)
        if (item.m_nChangeMark != 0) return false;
    return true;
}

int CSettingsPageModel::GetModifiedMask() const { return IsUnchanged() ? 0 : m_traits.unsentBit; }

void CSettingsPageModel::CommitBaseline() {
    for (auto& [id, s] : m_settings) s.baseline = s.current;
}

bool CSettingsPageModel::HasInvalidItem() const {
    for (const CPageItem& item : m_items)
        if (item.m_bValidated && item.m_nChangeMark == -1) return true;
    return false;
}

int CSettingsPageModel::CheckAndStore(std::u16string& text) {
    // A page that holds nothing read from the device has nothing to store.
    if (m_nLoaded == 0) return PAGE_STORED;
    if (HasInvalidItem()) return PAGE_INVALID_ITEM;
    // Any code but PAGE_STORED returns before StoreValues, so the working copy is not written from
    // a page that failed its check.
    if (const int r = CheckPage(text); r != PAGE_STORED) return r;
    if (DeviceParams* edit = WorkingCopy()) StoreValues(*edit);
    return PAGE_STORED;
}

// The values and baselines in the map survive; only the items go. The flag is cleared before the
// view is told, so a BuildGrid or UpdateGrid called from there does nothing.
void CSettingsPageModel::EmptyGrid() {
    m_items.clear();
    ++m_nBuildCount;
    m_nLoaded = 0;
    if (m_pView) m_pView->OnGridBuilt();
}

void ShowIdleState(IPageSite& site) { site.EnablePages(!ExchangeRunning(), true); }

void CSettingsPageModel::OnInitDialog() {
    if (m_traits.gridPage && m_traits.pageCode != PAGE_DEVICE) BuildGrid();
    if (m_traits.pageCode == PAGE_CLOCK || !m_traits.writesCodeOnActivate) m_nShown = 1;
}

void CSettingsPageModel::OnSetActive() {
    if (m_traits.writesCodeOnActivate) {
        if (m_pSite && (m_nTransport == kTransportUsb || m_nTransport == kTransportLan))
            m_pSite->PageCode(m_nTransport) = m_traits.pageCode;
        if (m_traits.leaveRule == PageLeaveRule::CheckAndStore) LoadMailFtpFromDoc();
        m_nShown = 1;
    }
    // The overview page has no action buttons.
    if (m_pSite && m_traits.pageCode != PAGE_DSPLIST) ShowIdleState(*m_pSite);
}

bool CSettingsPageModel::OnKillActive() {
    if (m_nLoaded == 0) return true;
    switch (m_traits.leaveRule) {
    case PageLeaveRule::Framework:
        return true;
    case PageLeaveRule::Grid:
        if (HasInvalidItem()) {
            if (m_pSite) m_pSite->ShowMessageBox(InvalidInputMessage(Caption()));
            return false;
        }
        // Storing does not move the baselines, so changes not yet sent keep their marks after the
        // page is left.
        if (DeviceParams* edit = WorkingCopy()) StoreValues(*edit);
        return true;
    case PageLeaveRule::CheckAndStore: {
        std::u16string text;
        switch (CheckAndStore(text)) {
        case PAGE_STORED:
            CopyMailFtpToSiblings();
            return true;
        case PAGE_INVALID_ITEM:
            if (m_pSite) m_pSite->ShowMessageBox(InvalidInputMessage(Caption()));
            return false;
        case PAGE_MAIL_INVALID:
        case PAGE_FTP_INVALID:
            if (m_pSite) m_pSite->ShowMessageBox(text);
            return false;
        case PAGE_REFUSED:
            return false;
        // CheckAndStore returned this code before storing anything, yet the page may be left, so
        // the e-mail and FTP group is stored here before it is copied to the siblings.
        case PAGE_INCOMPLETE:
            StoreMailFtpToDoc();
            CopyMailFtpToSiblings();
            return true;
        default:
            return true;
        }
    }
    }
    return true;
}

void CSettingsPageModel::OnBnClickedSendSettings() {
    if (m_pSite) m_pSite->SendSettings();
}

DeviceTarget CSettingsPageModel::PageTarget(const IDeviceExchanges& comm) const {
    return comm.Target(m_nTransport == kTransportUsb ? kTransportUsb : kTransportLan);
}

void CSettingsPageModel::OnBnClickedHelp() {
    if (m_pSite && m_traits.helpContextId != 0) m_pSite->ShowHelpTopic(m_traits.helpContextId);
}

void CSettingsPageModel::OnBnClickedOperationGuide() {
    if (m_pSite) m_pSite->ShowOperationGuide();
}

void CSettingsPageModel::PostShowMessage(uint32_t id) const {
    // Counted even without a site, because TakeOpenEdit reads the count to learn of a refusal. The
    // counter is mutable so that the const ValidateEntry can post as well.
    ++m_nPostedMessages;
    if (m_pSite) m_pSite->PostShowMessage(id);
}

void CSettingsPageModel::PostShowText(std::u16string text) const {
    ++m_nPostedMessages;
    if (m_pSite) m_pSite->PostShowText(std::move(text));
}

// An entry that is put back has no -1 mark, but its message raises the count, say from 3 to 4, and
// the result is false. With no changed editor open the result is true, even if another item is
// invalid.
bool CSettingsPageModel::TakeOpenEdit() {
    // Some refused entries are put back rather than marked: their message tells.
    const int posted = m_nPostedMessages;
    const std::optional<int> id = m_pView ? m_pView->CommitOpenEdit() : std::nullopt;
    const CPageItem* item = id ? FindItem(*id) : nullptr;
    return m_nPostedMessages == posted && (!item || item->m_nChangeMark != -1);
}
