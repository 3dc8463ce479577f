#pragma once
// The address-list management dialog and its small address dialog without
// their windows: the working list, the checks of an entered address, port
// and password, adding, changing, deleting and moving entries, and the
// choice of the LAN password.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/AddressList.h"
#include "platform/StringIds.h"

inline constexpr int32_t DEFAULT_LAN_PORT = 62500;

// The number at the start of a text of digits; 0 when there is none, and
// clamped so that a long run of digits stays out of the port range.
int32_t ParseLeadingDecimal(std::u16string_view text);

// A password the device link can use: at most 64 bytes, one byte a character.
bool IsLanPasswordText(std::u16string_view password);

// The address dialog's OK, in its order. 0 and the port when the input is
// good, else the id of the message to show.
uint32_t CheckAddressInput(std::u16string_view address, std::u16string_view portText,
                           std::u16string_view password, int32_t& port);

// What the address dialog shows for an empty port text.
std::u16string DefaultPortText(std::u16string_view portText);

enum class StoreResult {
    Unchanged,  // nothing to write
    Saved,      // written: the LAN lists are to read it again
    SavedOriginalKept,  // written as Saved, after the file it replaced was kept beside it
    Failed,     // could not be written: the edits are only in the dialog
    NotUpdated, // the file is not a proper list and is left as it was
};

enum class ChangeResult {
    Rewritten,     // address, port and password of the entry replaced
    PasswordOnly,  // same address and port as before: the password replaced
    Duplicate,     // another entry has them: 3301, ask again
};

class CRegiListLogic {
public:
    CRegiListLogic(std::u16string currentAddress, int32_t currentPort);

    std::vector<AddressListEntry> m_list;    // being edited, in list order
    std::vector<AddressListEntry> m_loaded;  // as the dialog opened
    std::u16string m_strCurAddress;
    int32_t m_nCurPort = 0;

    // Loads the file; the loaded copy stays empty when it cannot be read, so
    // that OK saves what the dialog shows.
    void LoadLists();

    // The first entry with exactly this address and port; -1 when none.
    int FindEntry(std::u16string_view address, int32_t port) const;
    std::u16string GetEntryPassword(std::u16string_view address, int32_t port) const;
    // The row to select at opening; -1 when the caller's entry is not listed.
    int InitialRow() const { return FindEntry(m_strCurAddress, m_nCurPort); }

    // Appends a new entry; -1 (nothing added) when the address and port are listed.
    int AddEntry(std::u16string_view address, int32_t port, std::u16string_view password);
    ChangeResult ChangeEntry(int row, std::u16string_view address, int32_t port, std::u16string_view password);
    // Removes the rows (any order, duplicates ignored).
    void DeleteRows(std::vector<int> rows);
    // A dragged row dropped before row target, or at the end when target is
    // -1. False when nothing moved (dropped onto itself, or the last row
    // below the last).
    bool MoveEntry(int source, int target);

    // Same count, and at every position the same address, port and password.
    bool IsUnchanged() const;
    // OK: saves the working list when it changed. A file that cannot be read
    // stays as it was (NotUpdated); one that read only as raw records is kept
    // beside the list (SavedOriginalKept). The dialog says so.
    StoreResult StoreOnOk();

    static bool CanChange(int selectedCount) { return selectedCount == 1; }
    static bool CanDelete(int selectedCount) { return selectedCount >= 1; }
};

// Where the password of a LAN read comes from.
enum class LanPasswordSource {
    Stored,  // "PasswdOpt" off: the entry's stored password
    Target,  // the device read last, same address and port: its password
    Ask,     // the password dialog asks
};
LanPasswordSource ChooseLanPassword(int passwdOpt, bool hasTarget, std::u16string_view targetAddress,
                                    int32_t targetPort, std::u16string_view address, int32_t port);
