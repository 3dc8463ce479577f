#pragma once
// The page tree without its windows: which settings-page code a transport
// shows as its function pages come and go, what leaving a function page does
// to the settings pages, the transport tabs, and the four LAN lists that keep
// one selection and one top row.

#include <cstdint>
#include <vector>

#include "core/pages/SettingsPages.h"

// Both held down as the recording function page is shown, these two letter
// keys bring out the recording page's hidden controls.
inline constexpr char kHiddenControlsKeys[2] = {'T', 'U'};

// Whether Alt pressed inside the settings page of a code puts the keyboard on
// the menu bar; the clock page leaves Alt to its controls.
inline bool AltGoesToMenuBar(int pageCode) { return pageCode != PAGE_CLOCK; }

// The function pages of a transport, in tab order.
enum FunctionPage { FUNC_BASE = 0, FUNC_TIME = 1, FUNC_REC = 2, FUNC_TEST = 3, FUNC_COUNT = 4 };

class CFunctionPagesLogic {
public:
    CFunctionPagesLogic(CSettingsPageSet& pages, IPageSite& site) : m_pages(pages), m_site(site) {}

    // The code shown in the basic-settings sheet when that function page was last left.
    int32_t m_nLastPage = 0;

    // A function page became visible: the time, recording and send-test pages
    // stand for their one settings page; the basic-settings page brings back
    // the settings page it showed when it was left. `chordHeld`: both keys of
    // kHiddenControlsKeys are down.
    void OnFunctionPageShown(int func, bool chordHeld = false);

    // A function page is being left; false keeps it in front.
    bool OnFunctionPageLeave(int func);

private:
    void CommitBasicPages();

    CSettingsPageSet& m_pages;
    IPageSite& m_site;
};

// The transport tab that became active; the choice counts only while the view is visible.
void OnTransportTabActivated(IPageSite& site, int transport);

// The row that the LAN lists take when one of them is made: the first
// selection among `selections` (one per list in the order basic, time,
// recording, send test; -1 for none or no list); -1 when none has one.
int AdoptedSelection(const std::vector<int>& selections);

// One list's top row against the others': the rows by which each of the
// other lists must scroll so that it shows `topRow` at the top; the stored
// top rows all become `topRow`.
std::vector<int> ShareTopRow(int topRow, std::vector<int>& storedTopRows);
