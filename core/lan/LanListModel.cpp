/*
 * Runs the LAN device lists: it turns address-list entries into rows, carries out the menu
 * commands and keeps the peer lists alike. m_entries is the source, and FillList derives m_rows
 * from it, so a change to the entries shows fully only after a refill. A settings read goes
 * through ConnectSelected, which asks its questions, clears the old connection mark, reads the
 * device, updates and saves the entry, and then marks the device in every list. The selection is
 * carried across a refill by the text of the row, not by its index.
 */
#include "core/lan/LanListModel.h"

#include <algorithm>
#include <cstdio>

#include "core/comm/CommJob.h"
#include "core/lan/AddressListEdit.h"
#include "platform/StringTable.h"
#include "core/util/BrowserUrl.h"
#include "core/util/Validators.h"

// One text for all models. Not empty means that a LAN device was read, and ConnectSelected asks
// about unsent edits only then.
std::u16string g_strLanStatus;

namespace {

// The fractions add up to 0.97, which leaves a little of the client width free. Widths are cut to
// whole pixels: at 640 the columns get 19, 83, 230, 76, 147 and 64.
constexpr std::array<double, LANLIST_COLUMN_COUNT> kWidthFractions = {0.03, 0.13, 0.36, 0.12, 0.23, 0.10};

// Widens byte by byte, which is right for ASCII only; the callers pass formatted digits.
std::u16string Ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

std::u16string Decimal(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return Ascii(buf);
}

std::u16string Hex8(uint32_t serial) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", serial);
    return Ascii(buf);
}

bool Matches(const AddressListEntry& e, std::u16string_view address, int32_t port) {
    return e.nPort == port && e.GetAddress() == address;
}

}  // namespace

std::array<int, LANLIST_COLUMN_COUNT> LanListColumnWidths(int clientWidth) {
    std::array<int, LANLIST_COLUMN_COUNT> w{};
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<int>(clientWidth * kWidthFractions[i]);
    return w;
}

// Serial 0 stands for a device that was never read. FillList compares this text to recognise such
// rows.
std::u16string FormatSerialColumn(uint32_t serial) { return serial == 0 ? u"--------" : Hex8(serial); }

std::u16string FormatLanStatus(std::u16string_view address, uint32_t serial) {
    return u" " + std::u16string(address) + u" (" + Hex8(serial) + u")";
}

std::u16string MakeLanDeviceUrl(std::u16string_view address, int webPort) {
    std::u16string url(address);
    // 80 is the default port of HTTP, so it is left out of the address, and so is 0. Web port 8080
    // gives "address:8080".
    if (webPort != 0 && webPort != 80) url += u":" + Decimal(webPort);
    return MakeBrowserUrl(url);
}

LanListRow MakeLanListRow(const AddressListEntry& e, int32_t connectedSerial, std::u16string_view connectedAddress) {
    LanListRow row;
    const std::u16string address = e.GetAddress();
    // Image 0 marks the connected device, 1 the others. The address must match as well as the
    // serial, so entries at different addresses with the same serial are not both marked.
    row.image = static_cast<int32_t>(e.dwSerial) == connectedSerial && address == connectedAddress ? 0 : 1;
    row.text[1] = FormatSerialColumn(e.dwSerial);
    row.text[2] = e.dwSerial == 0 ? LoadResString(IDS_GET_SETTINGS_FIRST) : e.GetName();
    row.text[3] = GetModelName(static_cast<char16_t>(e.wModel));
    row.text[4] = address;
    row.text[5] = Decimal(e.nPort);
    return row;
}

bool MoveColumnOrder(std::vector<int>& order, int column, int newPosition, int fixed) {
    // The first `fixed` positions can neither be moved nor be a target.
    if (newPosition < fixed || newPosition >= static_cast<int>(order.size())) return false;
    auto it = std::find(order.begin(), order.end(), column);
    if (it == order.end() || it - order.begin() < fixed) return false;
    order.erase(it);
    // The position counts after the removal: column 1 moved to position 3 in 0 1 2 3 4 5 gives 0 2
    // 3 1 4 5. The last valid position appends.
    order.insert(order.begin() + newPosition, column);
    return true;
}

std::vector<int> LanContextMenuItems(int menu) {
    if (menu == IDR_NETLIST_ROW)
        return {ID_NETLIST_GETSETTINGS, ID_NETLIST_GETLOG, 0, ID_NETLIST_MANAGE, ID_NETLIST_UPDATE, ID_NETLIST_BROWSER};
    // The commands left out here all call GetSelectedDevice, which needs a selected row.
    return {ID_NETLIST_MANAGE, ID_NETLIST_UPDATE};
}

// ---- the model ----

CLanListModel::CLanListModel(ILanListWindow& window, ILanListView* view) : m_window(window), m_pView(view) {}

void CLanListModel::InsertColumns() {
    m_nColumnCount = LANLIST_COLUMN_COUNT;
    ReloadAddressList();
    FillList();
}

void CLanListModel::ReloadAddressList() {
    m_entries.clear();
    LoadAddressList(m_entries);
}

void CLanListModel::FillList() {
    // Without a list window m_rows stays as it was too, so the row count may differ from that of
    // m_entries.
    if (!m_window.HasListWindow()) return;
    const int sel = m_window.SelectedRow();
    const bool any = sel >= 0 && static_cast<std::size_t>(sel) < m_rows.size();
    // A copy, because m_rows is cleared before the old row is compared with the new ones.
    const LanListRow was = any ? m_rows[static_cast<std::size_t>(sel)] : LanListRow{};
    // The selected entry stays selected: by its serial text, or by its address
    // and port when it was never read (every such row shows the same text).
    // Only when it is gone does the first row with its serial text take over.
    const bool neverRead = any && was.text[1] == FormatSerialColumn(0);
    m_rows.clear();
    int sameEntry = -1, sameSerial = -1;
    for (const AddressListEntry& e : m_entries) {
        m_rows.push_back(MakeLanListRow(e, m_nConnectedSerial, m_strConnectedAddress));
        if (!any) continue;
        const LanListRow& row = m_rows.back();
        const int i = static_cast<int>(m_rows.size()) - 1;
        if (sameSerial < 0 && row.text[1] == was.text[1]) sameSerial = i;
        if (sameEntry < 0 && neverRead && row.text[4] == was.text[4] && row.text[5] == was.text[5]) sameEntry = i;
    }
    // Passes -1 when nothing was selected or no new row matches the old one.
    m_window.ShowRows(m_rows, sameEntry >= 0 ? sameEntry : sameSerial);
}

void CLanListModel::StoreList() {
    const std::u16string message = AddressListSaveMessage(SaveAddressList(m_entries));
    if (!message.empty()) m_window.ShowMessage(message);
}

int CLanListModel::GetSelectedIndex() { return m_bCreated ? m_window.SelectedRow() : -1; }

// Returns 0 and leaves the outputs alone when no valid row is selected. Address and port come from
// the row as shown; the password is not in the row and is looked up in m_entries by those two.
int CLanListModel::GetSelectedDevice(std::u16string& address, int32_t& port, std::u16string& password) {
    const int row = GetSelectedIndex();
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) return 0;
    const LanListRow& r = m_rows[static_cast<std::size_t>(row)];
    address = r.text[4];
    int32_t p = 0;
    GetIntFromText(r.text[5], p);
    port = p;
    password = FindPassword(address, port);
    return 1;
}

std::u16string CLanListModel::FindPassword(std::u16string_view address, int32_t port) const {
    for (const AddressListEntry& e : m_entries)
        if (Matches(e, address, port)) return e.GetPasswd();
    return {};
}

int CLanListModel::FindWebPort(std::u16string_view address, int32_t port) const {
    for (const AddressListEntry& e : m_entries)
        if (Matches(e, address, port)) return e.nHttpPort;
    // For an unlisted device 80 makes MakeLanDeviceUrl build the address without a port.
    return 80;
}

int CLanListModel::IsInAddressList(std::u16string_view address, int32_t port) const {
    for (const AddressListEntry& e : m_entries)
        if (Matches(e, address, port)) return 1;
    return 0;
}

// Finds the entry by address and port; the row says only which cells to refresh. The result is 1
// when a field changed and 0 when all were equal or the entry is not listed, so the caller saves
// only when there is something new.
int CLanListModel::UpdateEntryFromDevice(std::u16string_view address, int32_t port, std::u16string_view name,
                                         uint32_t serial, char16_t model, int row) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const AddressListEntry& e) { return Matches(e, address, port); });
    if (it == m_entries.end()) return 0;
    // With no valid row the entry is still updated, just without touching a cell.
    const bool rowShown = row >= 0 && static_cast<std::size_t>(row) < m_rows.size();
    auto setText = [&](int column, const std::u16string& text) {
        if (!rowShown) return;
        m_rows[static_cast<std::size_t>(row)].text[static_cast<std::size_t>(column)] = text;
        m_window.SetRowText(row, column, text);
    };
    int changed = 0;
    if (it->GetName() != name) {
        it->SetName(name);
        setText(2, it->GetName());
        changed = 1;
    }
    if (it->dwSerial != serial) {
        it->dwSerial = serial;
        // The name cell is not touched here, so a first read that brings no new name leaves its
        // prompt in place until the next FillList.
        setText(1, FormatSerialColumn(serial));
        changed = 1;
    }
    if (it->wModel != model) {
        it->wModel = model;
        setText(3, GetModelName(model));
        changed = 1;
    }
    return changed;
}

// Clears the mark and the status line of this list alone, but also the status text that all models
// share. After that, ConnectSelected no longer asks about unsent settings.
void CLanListModel::ClearConnectedDevice() {
    if (!m_bCreated) return;
    m_nConnectedSerial = -1;
    m_strConnectedAddress.clear();
    FillList();
    m_window.SetStatusLine(u"");
    g_strLanStatus.clear();
}

// ---- commands ----

void CLanListModel::OnNetListGetSettings() {
    std::u16string address, password;
    int32_t port = 0;
    if (GetSelectedDevice(address, port, password) != 1) {
        m_window.ShowMessage(LoadResString(IDS_SELECT_DEVICE));
        return;
    }
    ConnectSelected(GetSelectedIndex(), address, port, password);
}

void CLanListModel::OnNetListGetLog() {
    std::u16string address, password;
    int32_t port = 0;
    if (GetSelectedDevice(address, port, password) != 1) {
        m_window.ShowMessage(LoadResString(IDS_SELECT_DEVICE));
        return;
    }
    if (CheckDhcpText(address) == 0) {
        m_window.ShowMessage(LoadResString(IDS_DHCP_NOT_FOUND));
        return;
    }
    m_window.OpenLogWindow(address, port, password);
}

void CLanListModel::OnNetListManage() {
    if (m_pView) m_pView->ManageAddressList();
}

void CLanListModel::OnNetListBrowser() {
    std::u16string address, password;
    int32_t port = 0;
    if (GetSelectedDevice(address, port, password) != 1) {
        m_window.ShowMessage(LoadResString(IDS_SELECT_DEVICE));
        return;
    }
    if (CheckDhcpText(address) == 0) {
        m_window.ShowMessage(LoadResString(IDS_DHCP_NOT_FOUND));
        return;
    }
    m_window.OpenBrowser(MakeLanDeviceUrl(address, FindWebPort(address, port)));
}

void CLanListModel::OnCommand(int id) {
    switch (id) {
    case ID_NETLIST_GETSETTINGS: OnNetListGetSettings(); break;
    case ID_NETLIST_GETLOG: OnNetListGetLog(); break;
    case ID_NETLIST_UPDATE: OnNetListUpdate(); break;
    case ID_NETLIST_MANAGE: OnNetListManage(); break;
    case ID_NETLIST_BROWSER: OnNetListBrowser(); break;
    default: break;
    }
}

std::vector<CLanListModel*> CLanListModel::Lists() {
    // Without peers a model works on itself alone. When peers are set they are used as they stand,
    // so this model must be among them to be updated with the rest.
    return m_peers.empty() ? std::vector<CLanListModel*>{this} : m_peers;
}

void CLanListModel::SelectInAllLists(int row) {
    for (CLanListModel* p : Lists())
        if (p->m_window.HasListWindow()) p->m_window.SelectRow(row);
}

void CLanListModel::SetAllStatusLines(std::u16string_view text) {
    for (CLanListModel* p : Lists()) p->m_window.SetStatusLine(text);
}

// The order matters: FillList may choose another row and resets the scroll position, so the
// selection and then the scrolling come after all refills. Serial -1 with an empty address removes
// the mark.
void CLanListModel::MarkConnected(int32_t serial, std::u16string_view address, int row, int topRow, int rowHeight) {
    for (CLanListModel* p : Lists()) {
        p->m_nConnectedSerial = serial;
        p->m_strConnectedAddress = address;
        p->FillList();
    }
    // The lists other than this one still show the old serial text, which a
    // row further up may show too: the row being read stays the selected one
    // everywhere.
    if (row >= 0 && static_cast<std::size_t>(row) < m_rows.size()) SelectInAllLists(row);
    // The refill put every list at its top; the one in view shows the same top row again.
    for (CLanListModel* p : Lists()) {
        if (!p->m_window.IsPageVisible()) continue;
        p->m_nTopIndex = 0;
        // Counted from the top the refill went to: top row 5 at a row height of 18 scrolls 90
        // pixels.
        if (topRow > 0 && rowHeight > 0) p->m_window.ScrollPixels(topRow * rowHeight);
    }
}

// All questions and checks come before ResetLanSettingsPages, so a read the user cancels leaves
// the pages, the connection mark and the status as they were. From there on the old connection is
// gone, whether or not the new read succeeds.
void CLanListModel::ConnectSelected(int row, std::u16string_view address, int32_t port,
                                    std::u16string_view password) {
    if (!m_pView || m_pView->IsClosing()) return;
    // Unsent LAN edits matter only once a LAN device was read; an invalid
    // open edit has its message and stops the read all the same.
    const int unsent = m_pView->HasUnsentLanSettings();
    if (unsent < 0) return;
    if (unsent != 0 && !g_strLanStatus.empty()) {
        const std::u16string q =
            u"(" + LoadResString(IDS_LAN_SETTINGS) + u")\n" + LoadResString(IDS_UNSENT_CONTINUE);
        if (!m_window.AskYesNo(q)) return;
    }
    if (CheckDhcpText(address) == 0) {
        m_window.ShowMessage(LoadResString(IDS_DHCP_NOT_FOUND));
        return;
    }
    std::u16string pw(password);
    {
        std::u16string tAddress, tPassword;
        int32_t tPort = 0;
        const bool hasTarget = m_pView->GetLanTarget(tAddress, tPort, tPassword) == 1;
        // The password passed in is the stored one and is used unless the PasswdOpt setting is 1.
        switch (ChooseLanPassword(m_window.PasswdOpt(), hasTarget, tAddress, tPort, address, port)) {
        case LanPasswordSource::Stored:
            break;
        case LanPasswordSource::Target:
            pw = tPassword;
            break;
        case LanPasswordSource::Ask:
            // The dialog starts empty and not with the stored password. What is typed serves this
            // read and is not written to the entry.
            pw.clear();
            if (!m_window.AskPassword(pw)) return;
            break;
        }
    }
    m_pView->ResetLanSettingsPages();

    // Taken before the first refill, which loses the scroll position. Both MarkConnected calls use
    // the same values.
    const int top = m_window.TopRow();
    const int h = m_window.RowHeight();
    // Every LAN page names the same device, whichever page the read came from.
    g_strLanStatus.clear();
    SetAllStatusLines(g_strLanStatus);
    MarkConnected(-1, u"", row, top, h);

    uint32_t serial = 0;
    std::u16string name;
    char16_t model = 0;
    // On failure no list is marked and the status stays empty, as cleared above.
    if (m_pView->LanRcvAll(address, port, pw, serial, name, model) != 1) return;

    // The file is written only when the device reported something new. The peers fill their rows
    // from their own m_entries, so they need the copy before MarkConnected runs.
    if (UpdateEntryFromDevice(address, port, name, serial, model, row) == 1) {
        StoreList();
        // The other lists show the file's state too, or they would not mark the device.
        for (CLanListModel* p : m_peers)
            if (p != this) p->m_entries = m_entries;
    }
    g_strLanStatus = FormatLanStatus(address, serial);
    SetAllStatusLines(g_strLanStatus);
    // The serial is kept signed for the mark; MakeLanListRow casts the entry's serial the same
    // way, so large serials still match.
    MarkConnected(static_cast<int32_t>(serial), address, row, top, h);
}

void CLanListModel::OnDoubleClick(int row) {
    // Ignored unless g_bCommIdle is 1, which keeps a double click from starting a read during
    // another communication.
    if (g_bCommIdle.load() != 1 || m_window.SelectedRow() < 0) return;
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) return;
    const LanListRow& r = m_rows[static_cast<std::size_t>(row)];
    int32_t port = 0;
    GetIntFromText(r.text[5], port);
    // Must be a copy: ConnectSelected takes a view and refills m_rows, which would leave a view of
    // the row's own text dangling.
    const std::u16string address = r.text[4];
    ConnectSelected(row, address, port, FindPassword(address, port));
}

// Goes over m_peers directly, since this list already has the selection. A row of -1 is passed on
// as well.
void CLanListModel::ShareSelection() {
    const int row = m_window.SelectedRow();
    for (CLanListModel* p : m_peers)
        if (p != this && p->m_window.HasListWindow()) p->m_window.SelectRow(row);
}

int CLanListModel::ContextMenuFor() {
    // Returns 0, no menu id, unless g_bCommIdle is 1.
    if (g_bCommIdle.load() != 1) return 0;
    return m_window.SelectedRow() >= 0 ? IDR_NETLIST_ROW : IDR_NETLIST_EMPTY;
}

// ---- the four lists in step ----

void CLanListModel::OnColumnWidthChanged(int column, int width) {
    // The header keeps widths as 16-bit values.
    const int w = static_cast<int16_t>(width & 0xFFFF);
    for (CLanListModel* p : Lists())
        p->m_window.SetColumnWidth(column, w);
}

bool CLanListModel::OnColumnDragged(int column, int newPosition) {
    std::vector<int> order = m_window.ColumnOrder();
    // m_nColumnCount is set by InsertColumns; until then the constant stands in, so that the order
    // is not cut to nothing.
    order.resize(static_cast<std::size_t>(m_nColumnCount > 0 ? m_nColumnCount : LANLIST_COLUMN_COUNT));
    // A refused move returns before any list is given a new order.
    if (!MoveColumnOrder(order, column, newPosition)) return false;
    for (CLanListModel* p : Lists())
        p->m_window.SetColumnOrder(order);
    return true;
}

// ---- searches ----

void CLanListModel::StartInitialSearches() {
    // The count starts at 1 and OnTimer stops above 2, so two searches run: the first tick raises
    // it to 2 and starts the timer again, the second raises it to 3 and removes the box.
    m_nSearchCount = 1;
    m_window.ShowSearchBox(LoadResString(IDS_SEARCHING_NETWORK));
    m_bSearchBox = 1;
    m_window.StartTimer(IDT_LAN_SEARCH, 300);
}

void CLanListModel::OnLanTabActivated() {
    if (!m_bSearchPending) return;
    // Cleared first, so that coming back to the tab does not start the pending search again.
    m_bSearchPending = 0;
    m_window.StartTimer(IDT_LAN_SEARCH_PENDING, 500);
}

void CLanListModel::OnTimer(int id) {
    if (id == IDT_LAN_SEARCH) {
        // Stopping the timer before the search makes it fire once per start; a second search comes
        // only from the StartTimer below.
        m_window.KillTimer(id);
        SearchLanDevices();
        ++m_nSearchCount;
        if (m_nSearchCount > 2) {
            if (m_bSearchBox) m_window.DestroySearchBox();
            m_bSearchBox = 0;
        } else {
            m_window.StartTimer(IDT_LAN_SEARCH, 30);
        }
    } else if (id == IDT_LAN_SEARCH_PENDING) {
        m_window.KillTimer(id);
        SearchLanDevices();
    }
}

// With a view the refresh is left to it; without one only the lists known to this model are
// reloaded.
void CLanListModel::RefreshAddressLists() {
    if (m_pView) {
        m_pView->RefreshAddressLists();
        return;
    }
    ReloadLanLists(Lists());
}

void CLanListModel::SetStatusText(std::u16string_view text) {
    if (m_pView) m_pView->SetStatusText(text);
}

void ReloadLanLists(const std::vector<CLanListModel*>& lists) {
    // Two passes: all models have their new entries before the first one refills its rows.
    for (CLanListModel* p : lists) p->ReloadAddressList();
    for (CLanListModel* p : lists) p->FillList();
}
