/*
 * Owns the page models of one transport and runs whole-set operations by looping over them or
 * picking one by its code. The constructor attaches each page to the same site and document, then
 * links the mail/FTP pages. ReloadFromDoc fills the pages, GetUnsentMask asks them for changes,
 * and CommitBaseline and ClearModified settle them. The page flags m_nShown and m_nLoaded decide
 * which pages take part; m_nLoaded is set here only by ReloadFromDoc.
 */
#include "core/pages/SettingsPages.h"

#include <utility>

#include "core/pages/MailFtpPage.h"

namespace {
// The position in this list is the page code, so another order would make Page(code) return the
// wrong class. A missing entry would be a null pointer, which the constructor dereferences.
std::array<std::unique_ptr<CSettingsPageModel>, CSettingsPageSet::kPageCount> MakePages() {
    return {std::make_unique<CSetGeneral>(),   std::make_unique<CSetNetwork>(),   std::make_unique<CSetBrowser>(),
            std::make_unique<CSetCurrent>(),   std::make_unique<CSetAlarm>(),     std::make_unique<CSetSendRecData>(),
            std::make_unique<CSetRecording>(), std::make_unique<CSetCurTime>(),   std::make_unique<CSetTest>(),
            std::make_unique<CSetDspList>()};
}
}  // namespace

CSettingsPageSet::CSettingsPageSet(int transport, IPageSite* site, CQuboDocData* doc)
    : CSettingsPageSet(transport, site, doc, MakePages()) {}

CSettingsPageSet::CSettingsPageSet(int transport, IPageSite* site, CQuboDocData* doc,
                                   std::array<std::unique_ptr<CSettingsPageModel>, kPageCount> pages)
    : m_nTransport(transport), m_pages(std::move(pages)) {
    // Every entry must be non-null, also in an array handed in by a test. The transport is set
    // first, so a page already has it when Attach runs.
    for (auto& p : m_pages) {
        p->m_nTransport = transport;
        p->Attach(site, doc);
    }
    // The three pages that carry the e-mail/FTP group keep it equal.
    LinkMailFtpPages(*this);
}

bool CSettingsPageSet::IsShown(int page) { return Page(page).m_nShown != 0; }

bool CSettingsPageSet::IsLoaded(int page) { return Page(page).m_nLoaded != 0; }

int CSettingsPageSet::GetUnsentMask(int shownPage) {
    if ((shownPage == PAGE_CURRENT || shownPage == PAGE_ALARM || shownPage == PAGE_SENDRECDATA) &&
        IsShown(shownPage)) {
        // Brings the siblings level with the visible page first, because the mask below reads all
        // three of them.
        Page(shownPage).CheckMailFtpControls();
        Page(shownPage).CopyMailFtpToSiblings();
    }
    int mask = 0;
    // This page counts once it is loaded; the others must be shown as well.
    if (IsLoaded(PAGE_DEVICE) && !Page(PAGE_DEVICE).IsUnchanged()) mask |= UNSENT_DEVICE;
    for (int page : {PAGE_NETWORK, PAGE_BROWSER, PAGE_CLOCK})
        if (IsShown(page) && IsLoaded(page) && !Page(page).IsUnchanged()) mask |= Page(page).Traits().unsentBit;
    for (int page : {PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA})
        if (IsShown(page) && IsLoaded(page)) mask |= Page(page).GetModifiedMask();
    return mask;
}

bool CSettingsPageSet::TakeOpenEdits() {
    // Stops at the first shown page that refuses, so the pages behind it are not asked.
    for (auto& p : m_pages)
        if (p->m_nShown && !p->TakeOpenEdit()) return false;
    return true;
}

bool CSettingsPageSet::CheckLeave(int page) { return Page(page).OnKillActive(); }

int CSettingsPageSet::CheckAndStore(int page, std::u16string& text) { return Page(page).CheckAndStore(text); }

void CSettingsPageSet::CopyMailFtpToSiblings(int page) { Page(page).CopyMailFtpToSiblings(); }

void CSettingsPageSet::ReloadFromDoc() {
    // Every page has its values before any grid is built from them.
    for (auto& p : m_pages) {
        p->LoadFromDoc();
        p->m_nLoaded = 1;
    }
    for (auto& p : m_pages)
        if (p->m_nShown && p->Traits().gridPage) p->BuildGrid();
    // The send-test list and results belonged to the settings read before.
    Page(PAGE_TEST).RefreshTestSelection();
}

void CSettingsPageSet::EmptyGrids() {
    // The pages that show the device's values in a grid; the overview keeps its grid.
    for (int code : {PAGE_DEVICE, PAGE_NETWORK, PAGE_BROWSER, PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA, PAGE_CLOCK})
        if (IsShown(code)) Page(code).EmptyGrid();
}

void CSettingsPageSet::ClearModified() {
    for (int code = 0; code < kPageCount; ++code) {
        CSettingsPageModel& p = Page(code);
        // The clock page keeps its modified state here, as its edits wait for their own send.
        if (code == PAGE_CLOCK) continue;
        if (code == PAGE_DEVICE ? p.m_nLoaded != 0 : p.m_nShown != 0) p.ClearModified();
    }
}

void CSettingsPageSet::CommitBaseline() {
    for (int code = 0; code < kPageCount; ++code) {
        CSettingsPageModel& p = Page(code);
        // A page at the clock's code that is not a CSetCurTime gives a null cast and takes the
        // ordinary CommitBaseline.
        if (code == PAGE_DEVICE ? p.m_nLoaded != 0 : p.m_nShown != 0) {
            // The clock page's edits go with its own send: its baselines are what the device holds.
            if (auto* clock = code == PAGE_CLOCK ? dynamic_cast<CSetCurTime*>(&p) : nullptr)
                clock->CommitDeviceBaseline();
            else
                p.CommitBaseline();
        }
    }
}
