#pragma once
// The address list of a LAN function page without its window: the rows and
// the marker of the device read last, the selection kept over a refill, the
// row commands (read, event log, web page), the password rule of a read, the
// column layout that the four lists share, and the searches the page runs.
// The list window and the view are reached through the two interfaces below,
// always on the user-interface thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lan/LanSearch.h"
#include "core/store/AddressList.h"
#include "platform/StringIds.h"

// The status text of the LAN device read last, " address (SERIAL)"; empty
// when none. Every LAN function page shows it when it becomes active.
extern std::u16string g_strLanStatus;

inline constexpr int LANLIST_COLUMN_COUNT = 6;
inline constexpr int IDT_LAN_SEARCH = 4096;          // the two searches at creation
inline constexpr int IDT_LAN_SEARCH_PENDING = 4097;  // the search after a send added a device

// The list's context-menu commands and its two menus.
enum LanListCommand : int {
    ID_NETLIST_GETSETTINGS = 32800,
    ID_NETLIST_GETLOG = 32802,
    ID_NETLIST_UPDATE = 32806,
    ID_NETLIST_MANAGE = 32808,
    ID_NETLIST_BROWSER = 32815,
};
inline constexpr int IDR_NETLIST_ROW = 325;    // one row selected
inline constexpr int IDR_NETLIST_EMPTY = 326;  // otherwise

// The heading ids of the six columns (column 0, the marker, has none).
inline constexpr std::array<uint32_t, LANLIST_COLUMN_COUNT> kLanListHeadings = {
    0, IDS_COL_SERIAL, IDS_COL_DEVICE_NAME, IDS_COL_MODEL, IDS_COL_ADDRESS, IDS_COL_PORT};
// Each column's width: its fraction of the list's client width, truncated.
std::array<int, LANLIST_COLUMN_COUNT> LanListColumnWidths(int clientWidth);

// One row: the image (0 the marker, 1 none) and the texts of columns 1 to 5.
struct LanListRow {
    int image = 1;
    std::array<std::u16string, LANLIST_COLUMN_COUNT> text;
    bool operator==(const LanListRow&) const = default;
};
LanListRow MakeLanListRow(const AddressListEntry& entry, int32_t connectedSerial, std::u16string_view connectedAddress);

// "%08X", or "--------" for serial 0.
std::u16string FormatSerialColumn(uint32_t serial);
// " %s (%08X)" of the address and the serial.
std::u16string FormatLanStatus(std::u16string_view address, uint32_t serial);
// The device's web page: "address:port" unless the web port is 0 or 80, made
// an http address.
std::u16string MakeLanDeviceUrl(std::u16string_view address, int webPort);

// A dragged column dropped at a new position of the display order. False
// (nothing changes) for one of the first `fixed` columns (the address list's
// marker) or a drop before them.
bool MoveColumnOrder(std::vector<int>& order, int column, int newPosition, int fixed = 1);

// The menu items, in order; 0 stands for a separator.
std::vector<int> LanContextMenuItems(int menu);

// What one page's list window does.
class ILanListWindow {
public:
    virtual ~ILanListWindow() = default;
    virtual bool HasListWindow() = 0;
    // Replaces all rows; selects and focuses `select` (-1: none).
    virtual void ShowRows(const std::vector<LanListRow>& rows, int select) = 0;
    virtual int SelectedRow() = 0;
    // Selects and focuses the row; -1 takes both from every row.
    virtual void SelectRow(int row) = 0;
    virtual void SetRowText(int row, int column, std::u16string_view text) = 0;
    virtual void SetStatusLine(std::u16string_view text) = 0;
    virtual int TopRow() = 0;
    // The height of row 0; 0 without rows.
    virtual int RowHeight() = 0;
    virtual bool IsPageVisible() = 0;
    virtual void ScrollPixels(int dy) = 0;
    virtual void SetColumnWidth(int column, int width) = 0;
    virtual std::vector<int> ColumnOrder() = 0;
    virtual void SetColumnOrder(const std::vector<int>& order) = 0;
    virtual void StartTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    virtual void ShowSearchBox(std::u16string_view text) = 0;
    virtual void DestroySearchBox() = 0;
    virtual void ShowMessage(std::u16string_view text) = 0;
    virtual bool AskYesNo(std::u16string_view text) = 0;
    // The password dialog; false for anything but OK.
    virtual bool AskPassword(std::u16string& password) = 0;
    // "PasswdOpt" of the profile.
    virtual int PasswdOpt() = 0;
    virtual void OpenLogWindow(std::u16string_view address, int32_t port, std::u16string_view password) = 0;
    virtual void OpenBrowser(std::u16string_view url) = 0;
    virtual void* SearchParent() = 0;
};

// What the view does for the lists.
class ILanListView {
public:
    virtual ~ILanListView() = default;
    // The LAN pages' unsent mask; negative when an open edit was invalid.
    virtual int HasUnsentLanSettings() = 0;
    // The program is closing or waits to: no read starts.
    virtual bool IsClosing() = 0;
    virtual int GetLanTarget(std::u16string& address, int32_t& port, std::u16string& password) = 0;
    // 1 on success with the device's serial, name and model; the view shows its own errors.
    virtual int LanRcvAll(std::u16string_view address, int32_t port, std::u16string_view password, uint32_t& serial,
                          std::u16string& name, char16_t& model) = 0;
    // The LAN settings pages that are shown forget what they showed.
    virtual void ResetLanSettingsPages() = 0;
    // The four lists read the file again (and the target is dropped when it left it).
    virtual void RefreshAddressLists() = 0;
    virtual void SetStatusText(std::u16string_view text) = 0;
    virtual void ManageAddressList() = 0;
};

class CLanListModel : public ILanSearchPage {
public:
    explicit CLanListModel(ILanListWindow& window, ILanListView* view = nullptr);

    std::vector<AddressListEntry> m_entries;  // the page's copy, file order
    std::vector<LanListRow> m_rows;           // the rows shown
    int32_t m_nConnectedSerial = -1;
    std::u16string m_strConnectedAddress;
    int32_t m_bCreated = 0;
    int32_t m_nSearchCount = 0;
    int32_t m_bSearchPending = 0;
    int32_t m_bSearchBox = 0;
    int32_t m_nTopIndex = 0;
    int32_t m_nColumnCount = 0;

    void SetView(ILanListView* view) { m_pView = view; }
    ILanListView* View() const { return m_pView; }
    // The four LAN lists in tab order, this one among them.
    void SetPeers(std::vector<CLanListModel*> peers) { m_peers = std::move(peers); }
    const std::vector<CLanListModel*>& Peers() const { return m_peers; }

    // After the window put in its columns: load the file and fill.
    void InsertColumns();
    void ReloadAddressList();
    void FillList();
    void StoreList() override;

    int GetSelectedDevice(std::u16string& address, int32_t& port, std::u16string& password);
    int GetSelectedIndex();
    std::u16string FindPassword(std::u16string_view address, int32_t port) const;
    int FindWebPort(std::u16string_view address, int32_t port) const;
    int IsInAddressList(std::u16string_view address, int32_t port) const;
    int UpdateEntryFromDevice(std::u16string_view address, int32_t port, std::u16string_view name, uint32_t serial,
                              char16_t model, int row);
    void ClearConnectedDevice();

    // ---- commands ----
    void OnNetListGetSettings();
    void OnNetListGetLog();
    void OnNetListUpdate() { SearchLanDevices(); }
    void OnNetListManage();
    void OnNetListBrowser();
    void OnCommand(int id);
    void ConnectSelected(int row, std::u16string_view address, int32_t port, std::u16string_view password);
    void OnDoubleClick(int row);
    // A click or right click: the clicked list's selection (or none) in all four.
    void ShareSelection();
    // The menu to open on a right click: 325, 326, or 0 while an exchange runs.
    int ContextMenuFor();

    // ---- the four lists in step ----
    void OnColumnWidthChanged(int column, int width);
    // False: refused, the header keeps its order.
    bool OnColumnDragged(int column, int newPosition);

    // ---- searches ----
    // The page is made: the progress box and the first search in 300 ms.
    void StartInitialSearches();
    // The LAN tab became active: the search after a send, in 500 ms.
    void OnLanTabActivated();
    void OnTimer(int id);
    LanSearchOutcome SearchLanDevices() { return ::SearchLanDevices(*this); }

    // ---- ILanSearchPage ----
    std::vector<AddressListEntry>& SearchEntries() override { return m_entries; }
    int GetSelectedRow() override { return m_window.SelectedRow(); }
    // The merge selects the row again: in all four lists, which keep one selection.
    void SelectRow(int row) override { SelectInAllLists(row); }
    void RefreshAddressLists() override;
    void SetStatusText(std::u16string_view text) override;
    void* SearchParent() override { return m_window.SearchParent(); }

    ILanListWindow& Window() { return m_window; }

private:
    // The four lists, or this one alone before they were linked.
    std::vector<CLanListModel*> Lists();
    void SelectInAllLists(int row);
    void SetAllStatusLines(std::u16string_view text);
    // The device marked (-1: none) in every list, the row being read selected in each.
    void MarkConnected(int32_t serial, std::u16string_view address, int row, int topRow, int rowHeight);

    ILanListWindow& m_window;
    ILanListView* m_pView;
    std::vector<CLanListModel*> m_peers;
};

// The view's refresh of the four lists: each reads the file, then each is filled.
void ReloadLanLists(const std::vector<CLanListModel*>& lists);
