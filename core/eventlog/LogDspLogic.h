#pragma once
// The event-log window without its widgets: the profile values of its layout,
// the LAN password step, reading the log with repeated ELOGS exchanges,
// clearing it, and the rows and export of what was read. The wx window is its
// host; the main view is reached through ILogViewLink.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/comm/ViewComm.h"
#include "core/eventlog/EventLog.h"

// ---- profile ----

// The application's profile, by section and value name (a wxConfigBase in the
// program, a temporary file in the tests).
class ILogProfile {
public:
    virtual ~ILogProfile() = default;
    virtual int GetInt(std::u16string_view section, std::u16string_view key, int fallback) = 0;
    virtual void SetInt(std::u16string_view section, std::u16string_view key, int value) = 0;
};

struct LogLayout {
    int width = 600;
    int height = 600;
    int columns[3] = {150, 90, 300};
};

// "LogWinWidth", "LogWinHeight", "LogColumn1".."LogColumn3" of "Settings";
// defaults for the values the profile does not hold.
LogLayout LoadLogLayout(ILogProfile& profile, const LogLayout& defaults = LogLayout{});
void SaveLogLayout(ILogProfile& profile, const LogLayout& layout);
// "PasswdOpt" is 1: the LAN password is asked for.
bool IsLogPasswordAsked(ILogProfile& profile);

// ---- the main view, as the window sees it ----

class ILogViewLink {
public:
    virtual ~ILogViewLink() = default;
    // The view's exchanges, whose pages and status text follow the window's.
    virtual IDeviceExchanges* Exchanges() = 0;
    // The DTIM FORM index of the transport's working copy.
    virtual int GetDateFormat(int transport) = 0;
};

// The link to the program's view: its exchange state and the document.
class CViewLogLink : public ILogViewLink {
public:
    CViewLogLink(CQuboViewComm& view, CQuboDocData& doc);
    IDeviceExchanges* Exchanges() override { return &m_view; }
    int GetDateFormat(int transport) override;

private:
    CQuboViewComm& m_view;
    CQuboDocData& m_doc;
};

// ---- the window ----

class ILogDspHost {
public:
    virtual ~ILogDspHost() = default;
    virtual void ShowMessage(std::u16string_view text, MessageIcon icon) = 0;
    virtual bool AskYesNo(std::u16string_view text) = 0;
    // The password dialog: true for OK with the entered text in password.
    virtual bool AskPassword(std::u16string& password) = 0;
    // Opens the progress box with the text, or changes the text of the open one.
    virtual void ShowProgress(std::u16string_view text) = 0;
    virtual void HideProgress() = 0;
    // Clear, get, close and export buttons.
    virtual void EnableButtons(bool enable) = 0;
    // The list's item count.
    virtual void SetItemCount(long count) = 0;
};

class CLogDspLogic {
public:
    CLogDspLogic(ILogDspHost& host, ILogViewLink* view, ILogProfile* profile, int transport,
                 std::u16string_view address, int32_t port, std::u16string_view password);
    CLogDspLogic(const CLogDspLogic&) = delete;
    CLogDspLogic& operator=(const CLogDspLogic&) = delete;

    int32_t m_nTransport = kTransportUsb;
    std::u16string m_strLanAddress;
    int32_t m_nLanPort = 0;
    std::u16string m_strLanPassword;
    int32_t m_bAuthenticated = 0;  // a LAN exchange got past the password check
    std::vector<LogEntry> m_entries;

    // "ログ画面", or "ログ画面 - address(port)" for the LAN.
    std::u16string GetTitle() const;

    // Reads the whole log; true when it ended without an error.
    bool ReadLog();
    // Asks, then clears the log on the device.
    void ClearLog();
    // One exchange through the transport's single-exchange worker: the reply
    // length (> 0) with the reply in the caller's buffer, or the failure code.
    int SendRecv(const unsigned char* request, int length, unsigned char* reply, int capacity);

    // Text of list row item and column (the newest entry first).
    std::u16string GetItemText(long item, int column) const;
    int GetDateFormat() const;
    // The entries into the file, oldest first. A file that cannot be written
    // is named in a message; false then.
    bool Export(const std::filesystem::path& path);

private:
    bool TakePassword();
    IDeviceExchanges* View() const { return m_pView ? m_pView->Exchanges() : nullptr; }
    // While the window reads or clears: nothing else starts, the pages are off.
    ExchangeOptions BusyOptions() const;
    // The passes of a read, under the progress box; false after an error.
    bool ReadEntries(long long& total);
    void ShowError(int code);

    ILogDspHost& m_host;
    ILogViewLink* m_pView;
    ILogProfile* m_pProfile;
};
