/*
 * Runs the device search of the dialog and turns the replies into sorted list rows. OnSearch asks
 * the library three times, CollectResults keeps one result per address and port, and MakeRows
 * filters, formats and sorts them. BusyScope holds g_bSearching meanwhile, which turns away
 * searches of the device lists. The results stay in m_results, so MakeRows can serve a changed
 * filter or sort order without a new search. The sort column is shared by the whole program, while
 * the direction belongs to the dialog object.
 */
#include "core/lan/OpeSearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/comm/CommWait.h"
#include "platform/Cp932.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "udpsearch/NvUdpSearch.h"
#include "core/util/BrowserUrl.h"

int g_nSearchSortColumn = 0;

namespace {

constexpr int kSearchRuns = 3;
constexpr auto kSearchPause = std::chrono::milliseconds(500);

// Widens byte by byte, which is right for ASCII only; names and descriptions go through the CP932
// decoder instead.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string UpperHex(uint32_t value) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text;
    // The body runs at least once, so 0 gives "0". There is no padding: 0x00700001 becomes
    // "700001".
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// Only a to z are folded; other characters compare by their code unit.
char16_t FoldCase(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text begins with the other, the shorter comes first: "CAM" before "cam2".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Clears the busy state however the search ends.
struct BusyScope {
    COpeSearchLogic& logic;
    IOpeSearchWindow& window;
    BusyScope(COpeSearchLogic& l, IOpeSearchWindow& w) : logic(l), window(w) {
        logic.m_bBusy = 1;
        g_bSearching = 1;
        window.SetBusyCursor(true);
    }
    // Runs after the list is filled, since the scope lasts to the end of OnSearch, and on an
    // exception too. Logic and window are held by reference and must outlive it.
    ~BusyScope() {
        window.SetBusyCursor(false);
        g_bSearching = 0;
        logic.m_bBusy = 0;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

SearchResult MakeSearchResult(const SearchReply& reply) {
    SearchResult r;
    r.address = FormatReplyAddress(reply.address);
    r.port = reply.port;
    r.serial = ParseSerialText(Ascii(reply.serial));
    r.model = ModelFromSerial(r.serial);
    r.name = qubo::cp932::Decode(reply.name);
    r.description = qubo::cp932::Decode(reply.description);
    return r;
}

int CompareSearchRows(const SearchRow& a, const SearchRow& b, int column) {
    // An unknown column makes all rows equal, and the stable sort then keeps their order.
    if (column < 0 || column >= SEARCH_COL_COUNT) return 0;
    if (column == SEARCH_COL_SERIAL) {
        // Compared as numbers because the texts have no leading zeros: "A" is 10 and comes before
        // "10", which is 16, though as text it would come after.
        const uint32_t x = ParseSerialText(a.columns[0]), y = ParseSerialText(b.columns[0]);
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    return CompareNoCase(a.columns[column], b.columns[column]);
}

void SortSearchRows(std::vector<SearchRow>& rows, int column, int direction) {
    std::stable_sort(rows.begin(), rows.end(), [&](const SearchRow& a, const SearchRow& b) {
        const int c = CompareSearchRows(a, b, column);
        // Descending turns the test round instead of reversing the list, so equal rows keep their
        // order in both directions. Both tests are strict, as the sort requires.
        return direction == 0 ? c < 0 : c > 0;
    });
}

void COpeSearchLogic::CollectResults(const std::vector<SearchReply>& replies) {
    m_results.clear();
    for (const SearchReply& reply : replies) {
        SearchResult r = MakeSearchResult(reply);
        // The first reply from an address and port wins; later ones are dropped even if their name
        // or serial differs.
        const bool known = std::any_of(m_results.begin(), m_results.end(), [&](const SearchResult& k) {
            return k.address == r.address && k.port == r.port;
        });
        if (!known) m_results.push_back(std::move(r));
    }
}

std::vector<SearchRow> COpeSearchLogic::MakeRows() const {
    std::vector<SearchRow> rows;
    for (const SearchResult& r : m_results) {
        // Serial 0x00780000 gives model 60, just outside 56 to 59, so its row is hidden while the
        // filter is on.
        if (m_nSearchDsp == 1 && !IsFamilyModel(r.model)) continue;
        SearchRow row;
        row.columns[SEARCH_COL_SERIAL] = UpperHex(r.serial);
        row.columns[SEARCH_COL_NAME] = r.name;
        row.columns[SEARCH_COL_ADDRESS] = r.address;
        row.columns[SEARCH_COL_PORT] = Ascii(std::to_string(r.port));
        row.columns[SEARCH_COL_DESCRIPTION] = r.description;
        rows.push_back(std::move(row));
    }
    SortSearchRows(rows, g_nSearchSortColumn, m_nSortDirection);
    return rows;
}

SearchRow COpeSearchLogic::NoResultRow() {
    SearchRow row;
    row.columns[0] = LoadResString(IDS_NO_RESULT);
    return row;
}

void COpeSearchLogic::OnColumnClick(int column) {
    g_nSearchSortColumn = column;
    // The direction flips on each click, also when another column is chosen. Only the order is
    // stored here; the rows follow at the next MakeRows.
    m_nSortDirection = m_nSortDirection == 0 ? 1 : 0;
}

std::u16string COpeSearchLogic::GetBrowserUrl(std::u16string_view addressText) {
    // The "no result" row has no address: nothing to open.
    if (addressText.empty()) return {};
    return MakeBrowserUrl(addressText);
}

// Waits without a time limit of its own until the library call returns. The worker uses the locals
// by reference, so it is joined before they go out of scope.
int DoSearchPumping(void* parent) {
    std::atomic<int> result{0};
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        result.store(NvUdpSearch_DoSearch(parent, LAN_SEARCH_DEVICE_PORT, LAN_SEARCH_TIMEOUT_SEC));
        ended.store(true, std::memory_order_release);
    });
    PumpUntil([&] { return ended.load(std::memory_order_acquire); });
    worker.join();
    return result.load();
}

bool COpeSearchLogic::OnSearch(IOpeSearchWindow& window) {
    // The library is not reentrant: neither a search of this dialog nor one
    // of a device list may be running.
    if (m_bBusy == 1 || g_bSearching.load() == 1) return false;
    window.ClearList();
    // Set before the first pumping, so a search command that arrives among the pumped events is
    // refused by the test above.
    BusyScope busy(*this, window);
    // A search that finds nothing must not show the rows of the one before.
    m_results.clear();
    NvUdpSearch_CloseSearch();
    for (int run = 0; run < kSearchRuns; ++run) {
        const int n = DoSearchPumping(window.SearchParent());
        // A run with replies replaces the results of the run before, and a run without any leaves
        // them. Runs with 5, 0 and 3 replies end with at most three results.
        if (n > 0) CollectResults(GetSearchReplies(n));
        PumpFor(kSearchPause);
    }
    if (m_results.empty())
        window.FillList({NoResultRow()});
    else
        window.FillList(MakeRows());
    return true;
}
