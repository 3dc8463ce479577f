/*
 * Decides which settings page a transport shows as its function pages come and go, and stores the
 * basic-settings pages when they are left. CommitBasicPages remembers the page code in m_nLastPage
 * and OnFunctionPageShown puts it back. The last two functions are helpers that keep several lists
 * on one selection and one top row.
 */
#include "core/pages/PageTree.h"

#include "core/pages/SetRecording.h"

void CFunctionPagesLogic::OnFunctionPageShown(int func, bool chordHeld) {
    // A page shown again without being activated keeps the buttons it had.
    ShowIdleState(m_site);
    // This is a reference, so assigning to code changes the site's page code itself.
    int32_t& code = m_site.PageCode(m_pages.Transport());
    switch (func) {
    case FUNC_BASE:
        if (m_nLastPage >= 0) code = m_nLastPage;
        break;
    case FUNC_TIME:
        code = PAGE_CLOCK;
        break;
    case FUNC_REC:
        code = PAGE_RECORDING;
        if (chordHeld)
            if (auto* rec = dynamic_cast<CSetRecording*>(&m_pages.Page(PAGE_RECORDING))) rec->ShowHiddenControls();
        break;
    case FUNC_TEST:
        code = PAGE_TEST;
        break;
    default:
        break;
    }
}

void CFunctionPagesLogic::CommitBasicPages() {
    // Each page's own leave check: it stores valid values and shows its message otherwise.
    if (m_pages.IsLoaded(PAGE_DEVICE)) m_pages.Page(PAGE_DEVICE).OnKillActive();
    for (int page : {PAGE_NETWORK, PAGE_BROWSER})
        if (m_pages.IsLoaded(page) && m_pages.IsShown(page)) m_pages.Page(page).OnKillActive();
    const int32_t shown = m_site.PageCode(m_pages.Transport());
    for (int page : {PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA}) {
        if (!m_pages.IsShown(page) || !m_pages.IsLoaded(page)) continue;
        std::u16string text;
        // Result and message are ignored: leaving goes on even if a page refuses to store.
        m_pages.CheckAndStore(page, text);
        // Only the page on display hands its server group on; copying from each page in turn would
        // let an older group overwrite the one just edited.
        if (shown == page) m_pages.CopyMailFtpToSiblings(page);
    }
    m_nLastPage = shown;
}

bool CFunctionPagesLogic::OnFunctionPageLeave(int func) {
    if (func == FUNC_BASE) {
        if (m_site.ViewState() != kViewClosing) CommitBasicPages();
        return true;
    }
    if (func == FUNC_TEST && m_pages.IsLoaded(PAGE_TEST) && m_pages.Page(PAGE_TEST).IsBusy()) return false;
    return true;
}

void OnTransportTabActivated(IPageSite& site, int transport) {
    ShowIdleState(site);
    if (site.ViewState() != kViewVisible) return;
    site.SetTransport(transport);
    site.SaveTab(transport);
}

int AdoptedSelection(const std::vector<int>& selections) {
    for (int s : selections)
        if (s >= 0) return s;
    return -1;
}

std::vector<int> ShareTopRow(int topRow, std::vector<int>& storedTopRows) {
    std::vector<int> rows;
    rows.reserve(storedTopRows.size());
    for (int& stored : storedTopRows) {
        // With topRow 6, stored rows 0 and 4 give steps of 6 and 2, and both then become 6.
        rows.push_back(topRow - stored);
        stored = topRow;
    }
    return rows;
}
