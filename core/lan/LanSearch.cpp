/*
 * Searches the network on a worker thread while the user-interface thread pumps events, then folds
 * the replies into the address list. SearchLanDevices starts the worker and polls g_nSearchResult;
 * when replies come in time, MergeSearchResults reads them out of the library, turns each into a
 * FoundDevice and updates the page's entries in place. The library's replies stay readable until
 * NvUdpSearch_CloseSearch, so the merge has to come before that call. g_bSearching covers the
 * whole run, joining and closing included.
 */
#include "core/lan/LanSearch.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "core/comm/CommWait.h"
#include "platform/Cp932.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "udpsearch/NvUdpSearch.h"
#include "core/util/Validators.h"

std::atomic<int> g_bSearching{0};
std::atomic<int> g_nSearchResult{0};

namespace {

// The length is bounded by size, so a field filled to its last byte without a terminator still
// ends there.
std::string TextUpToZero(const char* buffer, std::size_t size) {
    return std::string(buffer, strnlen(buffer, size));
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Zero replies and errors both become -1, because 0 in g_nSearchResult means that the search is
// still running.
void SearchThreadProc(void* parent) {
    const int n = NvUdpSearch_DoSearch(parent, LAN_SEARCH_DEVICE_PORT, LAN_SEARCH_TIMEOUT_SEC);
    g_nSearchResult.store(n > 0 ? n : -1, std::memory_order_release);
}

// The steady clock keeps a change of the system time from stretching or cutting the wait.
int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool GetSearchReply(unsigned index, SearchReply& reply) {
    // Each text one terminator's room bigger than its field.
    uint8_t address[4] = {};
    uint16_t port = 0;
    char serial[16] = {};
    char name[36] = {};
    char description[68] = {};
    if (NvUdpSearch_GetSearchInfo(index, address, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &port, serial,
                                  name, description) != 1)
        return false;
    // The caller's reply is written only from here on, so a refused index leaves it untouched.
    std::memcpy(reply.address.data(), address, sizeof address);
    reply.port = port;
    reply.serial = TextUpToZero(serial, 8);
    reply.name = TextUpToZero(name, 32);
    reply.description = TextUpToZero(description, 64);
    return true;
}

std::vector<SearchReply> GetSearchReplies(int count) {
    std::vector<SearchReply> replies;
    for (int i = 0; i < count; ++i) {
        SearchReply reply;
        // A refused index is skipped, so the result can be shorter than count.
        if (GetSearchReply(static_cast<unsigned>(i), reply)) replies.push_back(std::move(reply));
    }
    return replies;
}

std::u16string FormatReplyAddress(const std::array<uint8_t, 4>& address) {
    std::u16string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i) text += u'.';
        const std::string part = std::to_string(address[i]);
        text.append(part.begin(), part.end());
    }
    return text;
}

uint32_t ParseSerialText(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    // The prefix is skipped only when a hex digit follows it. "0x1F" gives 31, while "0xG" gives
    // 0: the zero is read as a digit and the x ends the number.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0) break;
        // Beyond eight digits the top ones are shifted out: "123456789" gives 0x23456789.
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return value;
}

FoundDevice MakeFoundDevice(const SearchReply& reply) {
    FoundDevice d;
    d.serial = ParseSerialText(qubo::cp932::Decode(reply.serial));
    d.address = FormatReplyAddress(reply.address);
    d.port = reply.port;
    d.name = qubo::cp932::Decode(reply.name);
    return d;
}

bool MergeFoundDevice(std::vector<AddressListEntry>& entries, const FoundDevice& device) {
    bool changed = false;
    // Serial 0 is "none stored": matching by it would move every entry typed by hand.
    if (device.serial != 0) {
        // There is no break after a match, so entries that share the serial are all updated.
        for (AddressListEntry& e : entries) {
            if (e.dwSerial != device.serial) continue;
            const std::u16string address = e.GetAddress();
            if (!IsIpAddressText(address) && CheckDhcpText(address) != 0) continue;  // a host name stays
            // Each value is compared before it is set, because the returned flag decides whether
            // the file is written.
            if (address != device.address) {
                e.SetAddress(device.address);
                changed = true;
            }
            if (e.nPort != device.port) {
                e.nPort = device.port;
                changed = true;
            }
            if (e.GetName() != device.name) {
                e.SetName(device.name);
                changed = true;
            }
        }
    }
    // An entry that already has a serial is passed over here, so another device that took over its
    // address cannot replace its identity.
    for (AddressListEntry& e : entries) {
        if (e.dwSerial != 0 || e.nPort != device.port || e.GetAddress() != device.address) continue;
        e.dwSerial = device.serial;
        e.SetName(device.name);
        // The model sits in bits 17 to 23 of the serial: 0x00700000 >> 17 is 56.
        e.wModel = static_cast<uint16_t>(ModelFromSerial(device.serial));
        changed = true;
    }
    return changed;
}

bool MergeFoundDevices(std::vector<AddressListEntry>& entries, const std::vector<FoundDevice>& devices) {
    bool changed = false;
    // The call stands left of the || so that it runs for each device; the other way round, the
    // first change would skip the remaining devices.
    for (const FoundDevice& d : devices) changed = MergeFoundDevice(entries, d) || changed;
    return changed;
}

void MergeSearchResults(ILanSearchPage& page, int n) {
    std::vector<FoundDevice> devices;
    for (const SearchReply& reply : GetSearchReplies(n)) devices.push_back(MakeFoundDevice(reply));
    // Storing comes before the refresh below, which reads the file again and would otherwise bring
    // back the old entries.
    if (MergeFoundDevices(page.SearchEntries(), devices)) page.StoreList();
    // The row is taken before the refresh refills the lists; a negative value means that nothing
    // was selected.
    const int row = page.GetSelectedRow();
    page.RefreshAddressLists();
    if (row >= 0) page.SelectRow(row);
}

LanSearchOutcome SearchLanDevices(ILanSearchPage& page) {
    // Events pumped below may come back here; the running search is not repeated.
    if (g_bSearching.load() == 1) return LanSearchOutcome::Dropped;
    g_bSearching = 1;
    // Cleared before the worker starts, so that the wait below cannot take the count of an earlier
    // search for its own.
    g_nSearchResult.store(0, std::memory_order_release);
    std::atomic<bool> ended{false};
    // The parent is fetched on this thread while the lambda is made, so the worker does not call
    // the page. It holds ended by reference, which is why the join must come before this function
    // returns.
    std::thread worker([&ended, parent = page.SearchParent()] {
        SearchThreadProc(parent);
        ended.store(true, std::memory_order_release);
    });
    const int64_t start = NowSeconds();
    const std::u16string searching = LoadResString(IDS_SEARCHING_NETWORK);

    LanSearchOutcome outcome = LanSearchOutcome::TimedOut;
    PumpUntil([&] {
        page.SetStatusText(searching);
        const int n = g_nSearchResult.load(std::memory_order_acquire);
        if (n > 0) {
            MergeSearchResults(page, n);
            outcome = LanSearchOutcome::Merged;
            return true;
        }
        if (n < 0) {
            outcome = LanSearchOutcome::NoReply;
            return true;
        }
        // Whole seconds are compared with a strict >, so with a limit of 3 the difference has to
        // reach 4. A start at 10.9 counts as 10 and gives up at 14.0, after 3.1 seconds; a start
        // at 10.0 waits the full 4.
        return NowSeconds() - start > LAN_SEARCH_WAIT_SEC;
    });

    // The library's call may outlast the wait; its replies live until it has returned.
    PumpUntil([&] { return ended.load(std::memory_order_acquire); });
    worker.join();

    NvUdpSearch_CloseSearch();
    // Reset only after the library is closed, so a search started from now on does not meet the
    // replies of this one.
    g_bSearching = 0;
    page.SetStatusText(u"");
    return outcome;
}
