/*
 * Makes nested exchanges share one idle flag by counting their holders, and tells the view what
 * each scope switches on and off.
 */
#include "core/comm/DeviceExchanges.h"

#include <utility>

#include "core/comm/CommJob.h"

namespace {
// Busy holders on the user-interface thread; the flag goes back to 1 with the last.
int g_nBusyHolders = 0;
}  // namespace

bool ExchangeRunning() { return g_nBusyHolders > 0 || g_bCommIdle.load() == 0; }

ExchangeScope::ExchangeScope(IDeviceExchanges* view, ExchangeOptions options)
    : m_pView(view), m_options(std::move(options)) {
    if (m_options.busy && g_nBusyHolders++ == 0) g_bCommIdle = 0;
    if (m_pView) m_pView->BeginExchange(m_options);
}

ExchangeScope::~ExchangeScope() {
    // The flag is back before the view is told, so EndExchange already sees the idle state.
    if (m_options.busy && --g_nBusyHolders == 0) g_bCommIdle = 1;
    if (m_pView) m_pView->EndExchange(m_options);
}

void ExchangeScope::SetStatus(std::u16string text) {
    if (!m_pView) return;
    // Carries the text alone, so changing it leaves locks and sheets as they are.
    ExchangeOptions status;
    if (!m_options.status.empty()) {
        status.status = m_options.status;
        m_pView->EndExchange(status);
    }
    m_options.status = status.status = std::move(text);
    m_pView->BeginExchange(status);
}
