#pragma once
// The view's exchanges as the pages and the event log see them, and the one
// scope that every exchange, and every sequence of them, runs inside.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/comm/DevStatus.h"
#include "core/model/Document.h"

// What the user interface does while an exchange runs. Each holder names only
// what it switches; nested holders leave to the outermost what it switched.
struct ExchangeOptions {
    int lockTransport = -1;    // this transport's settings sheets take no input (-1: none), so no
                               // edit reaches the working copy that the job's copy then overwrites
    bool busy = false;         // g_bCommIdle is 0: no other exchange starts on the link, and the
                               // action buttons of every page of both sides are off
    int basicSheet = -1;       // this transport's basic-settings sheet is off (-1: none)
    std::u16string status;     // the status text meanwhile (empty: untouched); cleared after

    ExchangeOptions& LockSheets(int transport) {
        lockTransport = transport;
        return *this;
    }
    ExchangeOptions& Busy() {
        busy = true;
        return *this;
    }
    ExchangeOptions& BasicSheetOff(int transport) {
        basicSheet = transport;
        return *this;
    }
    ExchangeOptions& WithStatus(std::u16string text) {
        status = std::move(text);
        return *this;
    }
};

// The device an exchange goes to: over USB the one with that serial (the
// workers open it), over the LAN the one at that address and port.
struct DeviceTarget {
    int transport = kTransportUsb;
    uint32_t usbSerial = 0;
    std::u16string address;
    int32_t port = 0;
    std::u16string password;

    static DeviceTarget Usb(uint32_t serial) {
        DeviceTarget t;
        t.usbSerial = serial;
        return t;
    }
    static DeviceTarget Lan(std::u16string_view address, int32_t port, std::u16string_view password) {
        DeviceTarget t;
        t.transport = kTransportLan;
        t.address = address;
        t.port = port;
        t.password = password;
        return t;
    }
    bool IsLan() const { return transport == kTransportLan; }
    // A LAN target names a device only with its address and port.
    bool Known() const { return !IsLan() || (!address.empty() && port != 0); }
};

// What the pages and the event log reach of the view. Every call comes on the
// user-interface thread; an exchange's error boxes name the transport.
class IDeviceExchanges {
public:
    virtual ~IDeviceExchanges() = default;

    // Where the transport's exchanges go now: the USB device the last check
    // found, or the LAN device read last (not Known before a read).
    virtual DeviceTarget Target(int transport) const = 0;
    // The mask of the transport's unsent settings, once the text of an open
    // editor was taken in; UNSENT_INVALID_EDIT (-1) when that text was invalid.
    virtual int HasUnsentSettings(int transport) = 0;

    // One request and its reply (replyLength bytes, told when asked for) into
    // the caller's buffer; the result of the exchange.
    virtual int Exchange(const DeviceTarget& target, int length, const unsigned char* request, unsigned char* reply,
                         int capacity, bool errorBoxes, int* replyLength = nullptr) = 0;
    // WDTIM DTIME (kept in the working copy only when taken): 1 when taken.
    virtual int WriteClock(const DeviceTarget& target, std::u16string_view dtime) = 0;
    // RDTIM into the document, silent unless asked for error boxes: 1 when read.
    virtual int ReadClock(const DeviceTarget& target, bool errorBoxes = false) = 0;
    virtual int ReadStatus(const DeviceTarget& target, CDevStatus& status, bool errorBoxes) = 0;
    // One group sent and read back (the clock page's WDTIM and WNSRV): 1 sent,
    // 0 unchanged, or the error code (shown).
    virtual int SendDocData(const DeviceTarget& target, std::u16string_view wcmd) = 0;
    // False when the device refused the restart (its error was shown): no wait.
    virtual bool RestartAndWait(int transport) = 0;
    virtual void StoreAddressEntry(int transport, int bDhcp) = 0;

    // Used by ExchangeScope: the sheets, pages and status text that the options name.
    virtual void BeginExchange(const ExchangeOptions& options) = 0;
    virtual void EndExchange(const ExchangeOptions& options) = 0;
};

// An exchange holds the device side: a command of the user starts nothing.
bool ExchangeRunning();

// Holds what its options name for its lifetime. Without a view (null) only the
// idle flag follows it. A page whose exchanges span several handlers keeps
// one in a std::optional from its first command to its last.
class ExchangeScope {
public:
    ExchangeScope(IDeviceExchanges* view, ExchangeOptions options);
    ~ExchangeScope();
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;

    // The status text from now on, until the scope ends.
    void SetStatus(std::u16string text);

private:
    IDeviceExchanges* m_pView;
    ExchangeOptions m_options;
};
