#pragma once
// The view's exchanges as the pages and the event log see them, and the one
// scope that every exchange, and every sequence of them, runs inside.

#include <string>
#include <utility>

// What the user interface does while an exchange runs. Each holder names only
// what it switches; nested holders leave to the outermost what it switched.
struct ExchangeOptions {
    // Pages whose action buttons are off meanwhile.
    enum class Pages { Kept, UsbSide, BothSides };

    int lockTransport = -1;    // this transport's settings sheets take no input (-1: none), so no
                               // edit reaches the working copy that the job's copy then overwrites
    bool busy = false;         // g_bCommIdle is 0: no other exchange starts on the link
    Pages pages = Pages::Kept;
    int basicSheet = -1;       // this transport's basic-settings sheet is off (-1: none)
    std::u16string status;     // the status text meanwhile (empty: untouched); cleared after

    ExchangeOptions& LockSheets(int transport) {
        lockTransport = transport;
        return *this;
    }
    ExchangeOptions& Busy(Pages off = Pages::Kept) {
        busy = true;
        pages = off;
        return *this;
    }
    ExchangeOptions& BasicSheetOff(int transport) {
        basicSheet = transport;
        return *this;
    }
    ExchangeOptions& Status(std::u16string text) {
        status = std::move(text);
        return *this;
    }
};

class IDeviceExchanges {
public:
    virtual ~IDeviceExchanges() = default;

    // Used by ExchangeScope: the sheets, pages and status text that the options name.
    virtual void BeginExchange(const ExchangeOptions& options) = 0;
    virtual void EndExchange(const ExchangeOptions& options) = 0;
};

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
