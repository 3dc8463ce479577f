#pragma once
// The settings pages of one transport as the view sees them before the page
// tree stands: no page is shown, and the device page counts as loaded after
// a complete read, so that the re-check after a device change works.

#include "comm/ViewComm.h"

class CPageSetState : public ICommPages {
public:
    bool IsShown(int) override { return false; }
    bool IsLoaded(int page) override { return page == PAGE_DEVICE && m_bLoaded; }
    int GetUnsentMask(int) override { return 0; }
    bool CheckLeave(int) override { return true; }
    int CheckAndStore(int, std::u16string&) override { return 0; }
    void CopyMailFtpToSiblings(int) override {}
    void ReloadFromDoc() override { m_bLoaded = true; }
    void EmptyGrids() override { m_bLoaded = false; }
    void ClearModified() override {}
    void CommitBaseline() override {}
    void ReloadDspList(int) override {}
    void RefreshTestSelection() override {}
    void SetClockReference() override {}

private:
    bool m_bLoaded = false;
};
