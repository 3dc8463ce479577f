#pragma once
// The ten settings pages of one transport and the set that holds them. Each
// page class owns its items and fields; the set answers the view's questions
// about them (which are shown and loaded, what is unsent, reload, commit).

#include <array>
#include <memory>

#include "core/comm/ViewComm.h"
#include "core/pages/SettingsPage.h"
#include "core/pages/SetGeneral.h"
#include "core/pages/SetNetwork.h"
#include "core/pages/SetBrowser.h"
#include "core/pages/SetCurrent.h"
#include "core/pages/SetAlarm.h"
#include "core/pages/SetSendRecData.h"
#include "core/pages/SetCurTime.h"
#include "core/pages/SetDspList.h"
#include "core/pages/SetRecording.h"
#include "core/pages/SetTest.h"


// The settings pages of one transport, indexed by their page code (the
// recording page at 6, the send-test page at 8).
class CSettingsPageSet : public ICommPages {
public:
    static constexpr int kPageCount = 10;

    // A set of the ten page classes.
    CSettingsPageSet(int transport, IPageSite* site, CQuboDocData* doc);
    // A set of the given pages (index = page code); tests put pages of their own in.
    CSettingsPageSet(int transport, IPageSite* site, CQuboDocData* doc,
                     std::array<std::unique_ptr<CSettingsPageModel>, kPageCount> pages);

    CSettingsPageModel& Page(int code) { return *m_pages.at(static_cast<size_t>(code)); }
    int Transport() const { return m_nTransport; }

    // ---- ICommPages ----
    bool IsShown(int page) override;
    bool IsLoaded(int page) override;
    int GetUnsentMask(int shownPage) override;
    bool TakeOpenEdits() override;
    bool CheckLeave(int page) override;
    int CheckAndStore(int page, std::u16string& text) override;
    void CopyMailFtpToSiblings(int page) override;
    void ReloadFromDoc() override;
    void EmptyGrids() override;
    void ClearModified() override;
    void CommitBaseline() override;
    void ReloadDspList(int parts) override { Page(PAGE_DSPLIST).ReloadDspList(parts); }
    void RefreshTestSelection() override { Page(PAGE_TEST).RefreshTestSelection(); }
    void SetClockReference() override { Page(PAGE_SENDRECDATA).SetClockReference(); }

private:
    int m_nTransport;
    std::array<std::unique_ptr<CSettingsPageModel>, kPageCount> m_pages;
};
