#pragma once
// The exchanges of the main view without its window: reading all settings,
// sending the changed groups, the connection check, the single exchanges and
// the reboot waits, each written once for both transports and sent to a
// DeviceTarget. The wx view derives from CQuboViewComm and is its host; the
// window reaches it through the two interfaces below, the pages and the event
// log through IDeviceExchanges, always on the user-interface thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/comm/CommJob.h"
#include "core/comm/DeviceExchanges.h"
#include "core/comm/DevStatus.h"
#include "core/model/Document.h"

// Settings-page codes, as the view keeps them per transport.
enum SettingsPageCode {
    PAGE_DEVICE = 0,
    PAGE_NETWORK = 1,
    PAGE_BROWSER = 2,
    PAGE_CURRENT = 3,
    PAGE_ALARM = 4,
    PAGE_SENDRECDATA = 5,
    PAGE_RECORDING = 6,
    PAGE_CLOCK = 7,
    PAGE_TEST = 8,
    PAGE_DSPLIST = 9,
};

// View timers that the exchanges start (the view handles them).
inline constexpr int IDT_USB_POLL = 0x7001;
inline constexpr int IDT_DEVICE_CHANGE = 0x7004;
inline constexpr int IDT_USB_READ = 0x7005;

// HasUnsentSettings: the text of an open editor was invalid.
inline constexpr int UNSENT_INVALID_EDIT = -1;

// The settings pages of one transport.
class ICommPages {
public:
    virtual ~ICommPages() = default;
    virtual bool IsShown(int page) = 0;
    virtual bool IsLoaded(int page) = 0;
    // The mask of unsent settings (1 device ... 0x100 clock page); the page shown
    // first brings its e-mail/FTP group up to date.
    virtual int GetUnsentMask(int shownPage) = 0;
    // The pages take in the text of an open editor, as leaving its item would;
    // false when it was invalid (its message is posted).
    virtual bool TakeOpenEdits() = 0;
    // The leave check of the device, network and Web Viewer pages; false: refused
    // (the page has shown its message).
    virtual bool CheckLeave(int page) = 0;
    // CheckAndStore of the current-value, alarm and recorded-data pages: 0 or
    // more stored into the document's working copy; negative with a text.
    virtual int CheckAndStore(int page, std::u16string& text) = 0;
    virtual void CopyMailFtpToSiblings(int page) = 0;
    // After a complete read: every page loads from the document and is loaded.
    virtual void ReloadFromDoc() = 0;
    // Before a read from the menu: the shown pages that hold the device's values
    // in a grid are emptied and not loaded; the overview keeps its grid.
    virtual void EmptyGrids() = 0;
    virtual void ClearModified() = 0;
    virtual void CommitBaseline() = 0;
    virtual void ReloadDspList(int parts) = 0;
    virtual void RefreshTestSelection() = 0;
    // The recorded-data sending page's clock reference, when it is shown.
    virtual void SetClockReference() = 0;
};

enum class MessageIcon { Error, Information, Warning };

// What the window offers. Every call comes from the user-interface thread.
class ICommHost {
public:
    virtual ~ICommHost() = default;
    // A message box with an OK button.
    virtual void ShowMessage(std::u16string_view text, MessageIcon icon) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(std::u16string_view text) = 0;
    virtual void ShowProgress(std::u16string_view text) = 0;
    virtual void HideProgress() = 0;
    virtual void SetStatusText(std::u16string_view text) = 0;
    // The pages' action buttons, of the USB side and, with bothSides, the LAN side.
    virtual void EnablePages(bool enable, bool bothSides) = 0;
    // The basic-settings sheet of a transport.
    virtual void EnableBasicSheet(int transport, bool enable) = 0;
    // Every settings sheet of a transport: locked, it takes no input.
    virtual void LockSettingsSheets(int transport, bool lock) = 0;
    virtual void StartTimer(int id, int ms) = 0;
    // The reboot wait's own box with its cancel button, which hides it.
    virtual void ShowWaitBox(std::u16string_view text) = 0;
    virtual bool IsWaitBoxVisible() = 0;
    virtual void DestroyWaitBox() = 0;
    // The four LAN device lists show the address-list file again.
    virtual void RefreshAddressLists() = 0;
    // A device was appended to the address list: the LAN list searches once more.
    virtual void SetSearchPending() = 0;
    virtual ICommPages& Pages(int transport) = 0;
};

class CQuboViewComm : public IDeviceExchanges {
public:
    CQuboViewComm(ICommHost& host, CQuboDocData& doc);
    ~CQuboViewComm() override = default;
    CQuboViewComm(const CQuboViewComm&) = delete;
    CQuboViewComm& operator=(const CQuboViewComm&) = delete;

    // ---- the view's state ----
    int32_t m_nUsbPageCode = 0;
    int32_t m_nLanPageCode = 0;
    int32_t m_nTransport = 0;

    // ---- targets ----
    DeviceTarget Target(int transport) const override;
    // Another USB device than the one the last check found (0: none).
    void SetUsbSerial(uint32_t serial) { m_dwUsbSerial = serial; }
    // The LAN device the exchanges go to from now on.
    void SetLanTarget(const DeviceTarget& target);
    // The LAN device read last is gone (its password stays for the next read).
    void ForgetLanTarget();

    // ---- running exchanges (ExchangeScope) ----
    void BeginExchange(const ExchangeOptions& options) override;
    void EndExchange(const ExchangeOptions& options) override;
    // The pages' action buttons, of both sides, as the idle flag says.
    void ShowIdleState();

    // ---- connection ----
    // How a check meets several devices: `stop` may end the wait as a device
    // change does, `tell` shows the message first, `waited` is set when it waited.
    struct UsbCheckWait {
        std::function<bool()> stop;
        bool tell = true;
        bool* waited = nullptr;
    };
    // Finds the one USB device of the family; asks about a changed device.
    // Returns the check's result (-1 none, 1 found); after a wait on several
    // devices -1, which says nothing of the devices attached now.
    int CheckUsbConnection(int lock, const UsbCheckWait& wait);
    int CheckUsbConnection(int lock) { return CheckUsbConnection(lock, UsbCheckWait{}); }
    // True when a check that found `found` after `before` asks about a changed
    // device: another one than before (none: than the device the loaded pages
    // were read from) and than the one the pages hold.
    bool IsOtherUsbDevice(uint32_t before, uint32_t found) const;
    // A device of the family arrived or was removed, or the shut-down gives up:
    // a check that waits on several devices ends.
    void EndSeveralDevicesWait();

    // The program is closing or waits to: no exchange starts any more.
    virtual bool IsClosing() const { return false; }

    // ---- page coordination ----
    int HasUnsentSettings(int transport) override;
    // Before a road that would drop the transport's unsent settings: true when
    // it may go on (nothing unsent, or Yes to "(side)\n" and the question);
    // false after an invalid open edit (its message comes) or No.
    bool MayDropUnsent(int transport, uint32_t questionId);
    void ClearModifiedPages(int transport);
    void CommitPages(int transport);

    // ---- reading all settings and sending settings ----
    // Reads every group from the target's device into the pages: 1 when they
    // were reloaded; the device's serial, name and model out. A LAN device read
    // so becomes the LAN target.
    int RcvAll(const DeviceTarget& target, uint32_t* serial = nullptr, std::u16string* name = nullptr,
               char16_t* model = nullptr);
    void UsbRcvAll() { RcvAll(Target(kTransportUsb)); }
    void StartUsbRcvAll();
    int LanRcvAll(std::u16string_view address, int32_t port, std::u16string_view password, uint32_t* serial = nullptr,
                  std::u16string* name = nullptr, char16_t* model = nullptr) {
        return RcvAll(DeviceTarget::Lan(address, port, password), serial, name, model);
    }
    void OnSendSettings();
    // The changed groups to the transport's current device, its restart and the address list.
    void SendBaseParam(int transport);
    // Restarts the transport's current device once it is ready and waits until
    // it is back; false when the device refused the restart (its error was shown).
    bool RestartAndWait(int transport) override;
    // The transport's current device into the address list (bDhcp: USB only, DHCP just turned on).
    void StoreAddressEntry(int transport, int bDhcp) override;

    // ---- single exchanges ----
    int Exchange(const DeviceTarget& target, int length, const unsigned char* request, unsigned char* reply,
                 int capacity, bool errorBoxes, int* replyLength = nullptr) override;
    int WriteClock(const DeviceTarget& target, std::u16string_view dtime) override;
    int ReadClock(const DeviceTarget& target, bool errorBoxes = false) override;
    // The RUINF reply into the caller's 1024-byte buffer: its length, or -1.
    int ReadDeviceInfo(const DeviceTarget& target, unsigned char* buffer);
    int ReadStatus(const DeviceTarget& target, CDevStatus& status, bool errorBoxes) override;
    int FactoryReset(const DeviceTarget& target);
    int RestartDevice(const DeviceTarget& target);
    // The reply's DATA (64 bytes at most) into the caller's zeroed 64-byte buffer.
    int ReadRecordInfo(const DeviceTarget& target, unsigned char* buffer, bool errorBoxes);
    void WaitReboot(const DeviceTarget& target);
    int SendDocData(const DeviceTarget& target, std::u16string_view wcmd) override;

protected:
    // A list file that cannot be read is left alone, one that read only as raw
    // records is kept beside the list: the user hears of either.
    void TellAddressListSave(int storeResult);

    ICommHost& m_host;
    CQuboDocData& m_doc;
    std::u16string m_strLanAddress;  // the LAN target: the device read last
    int32_t m_nLanPort = 0;
    std::u16string m_strLanPassword;
    uint32_t m_dwUsbSerial = 0;      // the one USB device the last check found

private:
    // Runs the job's worker on the transport and waits for its result; with
    // errorBox a negative result is shown (and traced over USB).
    int RunJob(int transport, CommJob& job, CommWorker worker, bool errorBox);
    void ShowErrorCode(int code, uint32_t titleId, bool trace);
    // The job goes to the target: the USB serial that the workers open, or the LAN address.
    static void SetTargetOf(CommJob& job, const DeviceTarget& target);
    // A command with one text item and its short reply, with error boxes: 1 when taken.
    int SendRequest(const DeviceTarget& target, std::u16string_view cmd, std::u16string_view key,
                    std::u16string_view value);
    void TakePair(int transport, CommJob& job);
    void CopyPair(int transport, CommJob& job);
    bool CheckPagesBeforeSend(int transport);
    void WriteExport();

    // Holders of the running exchanges: per transport of the sheet lock and of
    // the basic sheet, and the status texts they set.
    int m_nSheetLocks[2] = {0, 0};
    int m_nBasicSheetOff[2] = {0, 0};
    int m_nDeviceChanges = 0;  // EndSeveralDevicesWait calls
    std::vector<std::u16string> m_statusTexts;
};
