/*
 * Keeps the rules for editing the LAN address list apart from any window. LoadLists fills a
 * working list and a loaded copy, the editing methods change the working list alone, and StoreOnOk
 * compares the two to decide whether to write. Address and port together identify an entry, and
 * adding or changing one refuses a pair that is already listed. Those methods do not check the
 * input otherwise, so CheckAddressInput has to run before them.
 */
#include "core/lan/AddressListEdit.h"

#include <algorithm>

#include "platform/Cp932.h"
#include "core/util/AnsiText.h"

namespace {

constexpr int kMaxAddressBytes = 190;
constexpr int kMaxPasswordBytes = 64;

}  // namespace

int32_t ParseLeadingDecimal(std::u16string_view text) {
    int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') break;
        // Clamping at each digit keeps the 64-bit value from overflowing however long the text is.
        // "80abc" gives 80, "abc" gives 0.
        value = std::min<int64_t>(value * 10 + (c - u'0'), INT32_MAX);
    }
    return static_cast<int32_t>(value);
}

bool IsLanPasswordText(std::u16string_view password) {
    const std::string bytes = qubo::cp932::Encode(password);
    // Equal counts rule out characters that take two bytes in the code page.
    if (bytes.size() > static_cast<std::size_t>(kMaxPasswordBytes) || bytes.size() != password.size()) return false;
    // A character the code page cannot hold becomes '?', which would silently
    // change the password the link sends.
    return qubo::cp932::Decode(bytes) == password;
}

uint32_t CheckAddressInput(std::u16string_view address, std::u16string_view portText, std::u16string_view password,
                           int32_t& port) {
    if (address.empty()) return IDS_INPUT_WRONG;
    if (GetAnsiLength(address) > kMaxAddressBytes) return IDS_ADDRESS_TOO_LONG;
    const int32_t value = ParseLeadingDecimal(portText);
    // Catches both ends of ParseLeadingDecimal: 0 for a text without leading digits, and the
    // clamped maximum for a very long number.
    if (value < 1 || value > 65535) return IDS_INPUT_WRONG;
    if (!IsLanPasswordText(password)) return IDS_PASSWORD_RULE;
    // Written last, so the caller's port keeps its value when a check fails.
    port = value;
    return 0;
}

std::u16string DefaultPortText(std::u16string_view portText) {
    if (!portText.empty()) return std::u16string(portText);
    const std::string text = std::to_string(DEFAULT_LAN_PORT);
    return std::u16string(text.begin(), text.end());
}

CRegiListLogic::CRegiListLogic(std::u16string currentAddress, int32_t currentPort)
    : m_strCurAddress(std::move(currentAddress)), m_nCurPort(currentPort) {}

void CRegiListLogic::LoadLists() {
    m_list.clear();
    m_loaded.clear();
    // With a result other than 1, any entry in m_list counts as a change in IsUnchanged. If both
    // lists are empty, OK writes nothing.
    if (LoadAddressList(m_list) == 1) m_loaded = m_list;
}

int CRegiListLogic::FindEntry(std::u16string_view address, int32_t port) const {
    // The address text is compared exactly, so two spellings of one host count as different
    // entries.
    for (std::size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].nPort == port && m_list[i].GetAddress() == address) return static_cast<int>(i);
    return -1;
}

std::u16string CRegiListLogic::GetEntryPassword(std::u16string_view address, int32_t port) const {
    const int i = FindEntry(address, port);
    return i < 0 ? std::u16string() : m_list[static_cast<std::size_t>(i)].GetPasswd();
}

int CRegiListLogic::AddEntry(std::u16string_view address, int32_t port, std::u16string_view password) {
    if (FindEntry(address, port) >= 0) return -1;
    AddressListEntry e;
    e.SetAddress(address);
    e.nPort = port;
    e.SetPasswd(password);
    m_list.push_back(e);
    return static_cast<int>(m_list.size() - 1);
}

ChangeResult CRegiListLogic::ChangeEntry(int row, std::u16string_view address, int32_t port,
                                         std::u16string_view password) {
    // A row outside the list, negative ones included, makes at() throw std::out_of_range.
    AddressListEntry& e = m_list.at(static_cast<std::size_t>(row));
    const int found = FindEntry(address, port);
    if (found == -1) {
        // Serial, model, name and web port stay with the entry.
        e.SetAddress(address);
        e.SetPasswd(password);
        e.nPort = port;
        return ChangeResult::Rewritten;
    }
    if (found == row) {
        e.SetPasswd(password);
        return ChangeResult::PasswordOnly;
    }
    return ChangeResult::Duplicate;
}

void CRegiListLogic::DeleteRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Goes from the highest row down, so an erase does not shift the rows still to be removed: {3,
    // 1, 3} erases 3, then 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it >= 0 && static_cast<std::size_t>(*it) < m_list.size()) m_list.erase(m_list.begin() + *it);
}

bool CRegiListLogic::MoveEntry(int source, int target) {
    const auto count = static_cast<int>(m_list.size());
    if (source < 0 || source >= count || target >= count) return false;
    if (source == target || (target < 0 && source == count - 1)) return false;
    // By row, not by address text: two rows may share an address (other ports).
    const int end = target < 0 ? count : target;
    const AddressListEntry moving = m_list[static_cast<std::size_t>(source)];
    m_list.erase(m_list.begin() + source);
    // Erasing the source moves the rows after it up by one. Of four rows, moving 0 before 2
    // inserts at 1, moving 0 to the end inserts at 3, and moving 3 before 1 inserts at 1.
    m_list.insert(m_list.begin() + (end > source ? end - 1 : end), moving);
    return true;
}

bool CRegiListLogic::IsUnchanged() const {
    if (m_list.size() != m_loaded.size()) return false;
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        const AddressListEntry& a = m_list[i];
        const AddressListEntry& b = m_loaded[i];
        // Serial, model, name and web port are left out, as no method of this class edits them in
        // an existing entry.
        if (a.GetAddress() != b.GetAddress() || a.nPort != b.nPort || a.GetPasswd() != b.GetPasswd()) return false;
    }
    return true;
}

StoreResult CRegiListLogic::StoreOnOk() {
    if (IsUnchanged()) return StoreResult::Unchanged;
    switch (SaveAddressList(m_list)) {
    case 1: return StoreResult::Saved;
    case ADDRLIST_ORIGINAL_KEPT: return StoreResult::SavedOriginalKept;
    case ADDRLIST_NOT_UPDATED: return StoreResult::NotUpdated;
    default: return StoreResult::Failed;
    }
}

LanPasswordSource ChooseLanPassword(int passwdOpt, bool hasTarget, std::u16string_view targetAddress,
                                    int32_t targetPort, std::u16string_view address, int32_t port) {
    if (passwdOpt != 1) return LanPasswordSource::Stored;
    // The password of the last device is reused only when both address and port match; another
    // port on the same address asks again.
    if (hasTarget && targetAddress == address && targetPort == port) return LanPasswordSource::Target;
    return LanPasswordSource::Ask;
}
