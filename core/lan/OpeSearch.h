#pragma once
// The device search dialog without its window: three searches on the
// user-interface thread, the replies kept as rows, the filter by model, the
// sort by column and the address handed to the browser.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/lan/LanSearch.h"

// One listed reply.
struct SearchResult {
    std::u16string address;  // "%d.%d.%d.%d"
    uint16_t port = 0;
    uint32_t serial = 0;
    uint32_t model = 0;  // (serial >> 17) & 0x7F
    std::u16string name;
    std::u16string description;
};

SearchResult MakeSearchResult(const SearchReply& reply);
// The four models of the family: '8', '9', ':', ';'.
constexpr bool IsFamilyModel(uint32_t model) { return model >= 56 && model <= 59; }

enum SearchColumn : int {
    SEARCH_COL_SERIAL = 0,
    SEARCH_COL_NAME = 1,
    SEARCH_COL_ADDRESS = 2,
    SEARCH_COL_PORT = 3,
    SEARCH_COL_DESCRIPTION = 4,
    SEARCH_COL_COUNT = 5,
};

// One row of the list: its five texts. The "no result" row has only column 0.
struct SearchRow {
    std::array<std::u16string, SEARCH_COL_COUNT> columns;
};

// The column sorted last; the dialog's comparison reads it.
extern int g_nSearchSortColumn;

// Column 0 compares the serials as hex numbers, the others the texts without
// regard to letter case. Negative, 0 or positive.
int CompareSearchRows(const SearchRow& a, const SearchRow& b, int column);
void SortSearchRows(std::vector<SearchRow>& rows, int column, int direction);

// The dialog's window as the search sees it.
class IOpeSearchWindow {
public:
    virtual ~IOpeSearchWindow() = default;
    virtual void ClearList() = 0;
    virtual void FillList(const std::vector<SearchRow>& rows) = 0;
    // The wait cursor over the dialog while busy, else the arrow.
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void* SearchParent() = 0;
};

class COpeSearchLogic {
public:
    int32_t m_nSortDirection = 0;  // 0 ascending, 1 descending
    int32_t m_bBusy = 0;
    int32_t m_nSearchDsp = 1;      // 1: only the family's models
    std::vector<SearchResult> m_results;

    // Searches three times 500 ms apart and fills the list. Returns false
    // (nothing done) while a search of this dialog or of a device list runs.
    bool OnSearch(IOpeSearchWindow& window);

    // Replaces the results with these replies, one per address and port.
    void CollectResults(const std::vector<SearchReply>& replies);

    // The rows to show: filtered, then sorted by g_nSearchSortColumn.
    std::vector<SearchRow> MakeRows() const;
    // The single row shown when no search found anything.
    static SearchRow NoResultRow();

    // A header click: that column, the other direction. Returns the sorted rows.
    void OnColumnClick(int column);

    // The filter box changed; the caller stores the value and refills.
    void SetSearchDsp(bool checked) { m_nSearchDsp = checked ? 1 : 0; }

    // The address to open for a row's address text; empty for no address.
    static std::u16string GetBrowserUrl(std::u16string_view addressText);
};

// One search call of the library on a short-lived thread while the
// user-interface thread pumps its events, so the window stays alive.
int DoSearchPumping(void* parent);
