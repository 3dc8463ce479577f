#pragma once
// The LAN search of the device list pages and the merge of its replies into
// the address list. The search library is not reentrant and keeps its
// replies until it is closed, so one search runs at a time (g_bSearching),
// on a worker thread, and the replies are read and released on the
// user-interface thread only after that thread has ended.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/AddressList.h"

// 1 while a LAN search runs (the device lists' or the search dialog's); the
// menus refuse and the shut-down waits meanwhile.
extern std::atomic<int> g_bSearching;

// 0 while the worker runs; then the number of replies, or -1 for none or an
// error. Written once by the worker.
extern std::atomic<int> g_nSearchResult;

inline constexpr int LAN_SEARCH_DEVICE_PORT = 62501;
inline constexpr unsigned LAN_SEARCH_TIMEOUT_SEC = 2;
// The user-interface wait gives up merging after this many whole seconds.
inline constexpr int LAN_SEARCH_WAIT_SEC = 3;

// One reply as the library hands it out, texts cut at their terminator.
struct SearchReply {
    std::array<uint8_t, 4> address{};
    uint16_t port = 0;
    std::string serial;       // up to 8 characters
    std::string name;         // up to 32 ANSI bytes
    std::string description;  // up to 64 ANSI bytes
};

// Reply number index of the finished search; false when the library does
// not hand it out.
bool GetSearchReply(unsigned index, SearchReply& reply);
// Replies 0..count-1 that the library hands out, in order.
std::vector<SearchReply> GetSearchReplies(int count);

// "%d.%d.%d.%d", first byte first.
std::u16string FormatReplyAddress(const std::array<uint8_t, 4>& address);
// The serial text read as "%x": leading blanks, an optional 0x, then the hex
// digits up to the first other character; 0 when there are none.
uint32_t ParseSerialText(std::u16string_view text);
constexpr uint32_t ModelFromSerial(uint32_t serial) { return (serial >> 17) & 0x7F; }

// What the merge takes from one reply.
struct FoundDevice {
    uint32_t serial = 0;
    std::u16string address;
    int32_t port = 0;
    std::u16string name;
};
FoundDevice MakeFoundDevice(const SearchReply& reply);

// Brings the entries up to date with one device that answered; true when an
// entry changed. By serial: an entry with a dotted address or the DHCP marker
// takes the device's address, port and name (a host name is kept as typed).
// By address: an entry typed by address and port, without serial, learns the
// serial, name and model.
bool MergeFoundDevice(std::vector<AddressListEntry>& entries, const FoundDevice& device);
bool MergeFoundDevices(std::vector<AddressListEntry>& entries, const std::vector<FoundDevice>& devices);

// The device list page as the search sees it; every call comes from the
// user-interface thread.
class ILanSearchPage {
public:
    virtual ~ILanSearchPage() = default;
    virtual std::vector<AddressListEntry>& SearchEntries() = 0;
    // Writes the page's entries to the address-list file.
    virtual void StoreList() = 0;
    virtual int GetSelectedRow() = 0;
    virtual void SelectRow(int row) = 0;
    // The four LAN lists read the file again.
    virtual void RefreshAddressLists() = 0;
    virtual void SetStatusText(std::u16string_view text) = 0;
    // Handed to the library, which only checks it for null.
    virtual void* SearchParent() = 0;
};

enum class LanSearchOutcome {
    Dropped,   // another search was running
    Merged,    // replies came and were merged
    NoReply,   // none, or a library error
    TimedOut,  // no result in time; nothing merged
};

// One search of a page: the worker searches while the user-interface thread
// pumps its events; the replies are merged (and the lists refreshed) when
// they come in time.
LanSearchOutcome SearchLanDevices(ILanSearchPage& page);

// Merges the replies of the finished search (n of them) into the page's
// entries, stores them when something changed, refreshes the lists and
// selects the row that was selected.
void MergeSearchResults(ILanSearchPage& page, int n);
