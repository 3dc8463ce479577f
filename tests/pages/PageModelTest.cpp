// The settings page frame without a window: marks, leaving, check-and-store,
// the unsent-changes mask and the page codes of the function pages.

#include <gtest/gtest.h>

#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "tests/pages/TestPages.h"

namespace pagetest {
namespace {

std::string U8(const std::u16string& s) { return qubo::cp932::ToUtf8(s); }

// Holds a USB set of test pages over a document whose edit and received records are equal. The set
// takes the addresses of site and doc, so both are declared before it and outlive it.
class PageTest : public ::testing::Test {
protected:
    FakeSite site;
    CQuboDocData doc;
    std::unique_ptr<CSettingsPageSet> usb = MakeTestSet(0, &site, &doc);

    void SetUp() override {
        // Both values pass TestPage's checks (1 to 8 characters, 10 to 3600), so a freshly loaded
        // page has no invalid item. Later tests enter Qubo1 or 60 again to get back to the loaded
        // state.
        doc.m_usbEdit.UINF.NAME = u"Qubo1";
        doc.m_usbEdit.WEBP.INT = 60;
        doc.m_usbRecv = doc.m_usbEdit;
    }
    TestPage& Page(int code) { return At(*usb, code); }
    // A complete read, with the page's window made and activated.
    TestPage& ReadAndShow(int code) {
        // Activation has to come before the reload: the reload builds items just for pages already
        // shown, and without items Mark would dereference a null FindItem result.
        Page(code).OnSetActive();
        usb->ReloadFromDoc();
        return Page(code);
    }
    int Mark(int code, int id) { return Page(code).FindItem(id)->m_nChangeMark; }
};

TEST_F(PageTest, InvalidEntryThenOldValueGivesMarkZeroAndAnotherValidValueMarkOne) {
    TestPage& p = ReadAndShow(PAGE_DEVICE);
    ASSERT_EQ(p.Items().size(), 2u);
    EXPECT_EQ(Mark(PAGE_DEVICE, kName), 0);

    // Twelve characters against a limit of eight: ValidateEntry returns kBadName, the edit yields
    // -1 and the id is posted through the site.
    EXPECT_EQ(p.OnPropertyChanged(kName, std::u16string(u"far too long")), -1);
    EXPECT_EQ(site.posted, std::vector<uint32_t>{kBadName});
    // The current value keeps its last valid value; the item shows the entry.
    EXPECT_EQ(std::get<std::u16string>(*p.Current(kName)), u"Qubo1");
    EXPECT_EQ(std::get<std::u16string>(p.FindItem(kName)->m_value), u"far too long");

    // The mark compares with the loaded baseline, not with the previous entry, so typing Qubo1
    // again gives 0 even straight after an invalid entry.
    EXPECT_EQ(p.OnPropertyChanged(kName, std::u16string(u"Qubo1")), 0);
    EXPECT_EQ(p.OnPropertyChanged(kName, std::u16string(u"Qubo2")), 1);
    EXPECT_EQ(std::get<std::u16string>(*p.Current(kName)), u"Qubo2");
    // Numbers compare as numbers; a text in a number item is invalid.
    EXPECT_EQ(p.OnPropertyChanged(kInterval, std::u16string(u"6O")), -1);
    // 60 is the loaded interval and gives 0; 61 lies in range but differs from it and gives 1.
    EXPECT_EQ(p.OnPropertyChanged(kInterval, int32_t{60}), 0);
    EXPECT_EQ(p.OnPropertyChanged(kInterval, int32_t{61}), 1);
    // Two invalid edits post two messages.
    p.OnPropertyChanged(kName, std::u16string());
    p.OnPropertyChanged(kName, std::u16string());
    // One message for each invalid edit, in order: the long name, the text in the interval, then
    // the two empty names. The valid edits in between post nothing.
    EXPECT_EQ(site.posted, (std::vector<uint32_t>{kBadName, kBadInterval, kBadName, kBadName}));
}

TEST_F(PageTest, PageNeverLoadedBuildsNothingLeavesFreelyAndStoresNothing) {
    // No ReloadFromDoc has run here, so activation and dialog creation alone must leave the pages
    // without items.
    for (int code : {PAGE_DEVICE, PAGE_NETWORK, PAGE_CURRENT, PAGE_ALARM}) {
        TestPage& p = Page(code);
        p.OnSetActive();
        p.OnInitDialog();
        EXPECT_EQ(p.BuildGrid(), 0);
        EXPECT_TRUE(p.Items().empty());
        EXPECT_TRUE(p.OnKillActive()) << code;
        std::u16string text;
        // PAGE_STORED here means that nothing stands in the way, not that something was written:
        // the stored counter stays at 0.
        EXPECT_EQ(p.CheckAndStore(text), PAGE_STORED);
        EXPECT_EQ(p.stored, 0) << code;
    }
    EXPECT_EQ(doc.m_usbEdit.UINF.NAME, u"Qubo1");
    EXPECT_TRUE(site.boxes.empty());
}

TEST_F(PageTest, LeavingIsRefusedWhileAnItemIsInvalidWithCaptionInTheMessage) {
    TestPage& p = ReadAndShow(PAGE_DEVICE);
    // A valid edit first, then an invalid one. The page's last valid value is now Lab, so the
    // document still holding Qubo1 proves that a refused leave does not store that value either.
    p.OnPropertyChanged(kName, std::u16string(u"Lab"));
    p.OnPropertyChanged(kName, std::u16string());
    EXPECT_FALSE(p.OnKillActive());
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_EQ(U8(site.boxes[0]), "誤った入力があります。(本体設定)");
    EXPECT_EQ(doc.m_usbEdit.UINF.NAME, u"Qubo1");  // nothing stored

    p.OnPropertyChanged(kName, std::u16string(u"Lab"));
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(doc.m_usbEdit.UINF.NAME, u"Lab");
    EXPECT_EQ(site.boxes.size(), 1u);
}

TEST_F(PageTest, UnvalidatedInvalidItemDoesNotHoldThePage) {
    // An item the page does not validate on leaving.
    class Page2 : public TestPage {
    public:
        using TestPage::TestPage;

    protected:
        // The base call must come first, because it adds the item that Item(kName) then looks up.
        void DefineItems() override {
            TestPage::DefineItems();
            Item(kName)->m_bValidated = false;
        }
    } p(RealTraits(PAGE_NETWORK));
    // This page belongs to no set, so the test takes the set's steps itself. The transport must be
    // set before LoadFromDoc, which loads nothing for a foreign transport, and m_nLoaded before
    // BuildGrid, which builds nothing on an unloaded page.
    p.m_nTransport = 0;
    p.Attach(&site, &doc);
    p.LoadFromDoc();
    p.m_nLoaded = 1;
    p.BuildGrid();
    p.OnPropertyChanged(kName, std::u16string());
    EXPECT_TRUE(p.OnKillActive());
}

// One result of the page check and what leaving must then do: whether the page lets go, which box
// appears, and how often each group hook and StoreValues ran.
struct LeaveCase {
    int code;
    bool leaves;
    const char* box;  // "" none
    int mailStored, mailCopied, stored;
};

TEST_F(PageTest, CheckAndStoreCodesOnLeavingTheEmailFtpPages) {
    // PAGE_INCOMPLETE lets the user leave and stores and copies the e-mail/FTP group, but
    // StoreValues is not run. With -3 the page is left too, yet nothing is stored or copied.
    const LeaveCase cases[] = {
        {PAGE_STORED, true, "", 0, 1, 1},
        {PAGE_INVALID_ITEM, false, "誤った入力があります。(警報設定)", 0, 0, 0},
        {PAGE_MAIL_INVALID, false, "check text", 0, 0, 0},
        {PAGE_FTP_INVALID, false, "check text", 0, 0, 0},
        {PAGE_REFUSED, false, "", 0, 0, 0},
        {PAGE_INCOMPLETE, true, "", 1, 1, 0},
        {-3, true, "", 0, 0, 0},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.code);
        site.boxes.clear();
        // A new set for each case, since the counters and marks of the previous one would carry
        // over.
        usb = MakeTestSet(0, &site, &doc);
        TestPage& p = ReadAndShow(PAGE_ALARM);
        p.checkText = u"check text";
        // This code has to come from the item itself: 1 is below the minimum of 10, while
        // checkCode stays at PAGE_STORED. The other codes are returned by CheckPage.
        if (c.code == PAGE_INVALID_ITEM)
            p.OnPropertyChanged(kInterval, int32_t{1});
        else
            p.checkCode = c.code;
        EXPECT_EQ(p.OnKillActive(), c.leaves);
        EXPECT_EQ(site.boxes.empty() ? std::string() : U8(site.boxes[0]), c.box);
        EXPECT_EQ(p.mailStored, c.mailStored);
        EXPECT_EQ(p.mailCopied, c.mailCopied);
        EXPECT_EQ(p.stored, c.stored);
        std::u16string text;
        // Called after the counters are compared, so that whatever this call stores does not count
        // in them.
        EXPECT_EQ(p.CheckAndStore(text), c.code);
    }
}

TEST_F(PageTest, ActivationWritesThePageCodeSetsShownAndAppliesTheIdleFlag) {
    Page(PAGE_ALARM).OnSetActive();
    EXPECT_EQ(site.codes[0], PAGE_ALARM);
    EXPECT_EQ(Page(PAGE_ALARM).m_nShown, 1);
    EXPECT_EQ(Page(PAGE_ALARM).mailLoaded, 1);
    EXPECT_EQ(site.enables, 1);
    // The recording and send-test pages write no code; they are shown once made.
    Page(PAGE_RECORDING).OnSetActive();
    EXPECT_EQ(site.codes[0], PAGE_ALARM);
    EXPECT_EQ(Page(PAGE_RECORDING).m_nShown, 0);
    Page(PAGE_RECORDING).OnInitDialog();
    EXPECT_EQ(Page(PAGE_RECORDING).m_nShown, 1);
    // The overview page touches no buttons; the LAN set writes the LAN code.
    Page(PAGE_DSPLIST).OnSetActive();
    // One call from the alarm page and one from the recording page; the overview page adds none.
    EXPECT_EQ(site.enables, 2);
    auto lan = MakeTestSet(1, &site, &doc);
    lan->Page(PAGE_BROWSER).OnSetActive();
    // FakeSite keeps index 0 for USB and index 1 for the other transport. The USB code still reads
    // PAGE_DSPLIST, so the overview page does write its code although it leaves the buttons alone.
    EXPECT_EQ(site.codes[1], PAGE_BROWSER);
    EXPECT_EQ(site.codes[0], PAGE_DSPLIST);
}

TEST_F(PageTest, ButtonsReachTheViewWithThePagesHelpContext) {
    Page(PAGE_NETWORK).OnBnClickedSendSettings();
    Page(PAGE_NETWORK).OnBnClickedHelp();
    Page(PAGE_ALARM).OnBnClickedHelp();
    Page(PAGE_DSPLIST).OnBnClickedHelp();
    Page(PAGE_ALARM).OnBnClickedOperationGuide();
    EXPECT_EQ(site.sends, 1);
    // Help was clicked on three pages but two topics arrive: one of the pages opens none.
    EXPECT_EQ(site.helps, (std::vector<uint32_t>{2641940, 6574100}));
    EXPECT_EQ(site.guides, 1);
}

TEST_F(PageTest, UnsentMaskGathersTheBitsOfMarkedPagesByTheirFlags) {
    // Shown before the reload, so these four get their items from it. The current page is never
    // edited and must add no bit.
    for (int code : {PAGE_NETWORK, PAGE_CLOCK, PAGE_ALARM, PAGE_CURRENT}) Page(code).OnSetActive();
    usb->ReloadFromDoc();
    // The device page was never shown: it counts when loaded, but has no items yet.
    EXPECT_EQ(usb->GetUnsentMask(PAGE_NETWORK), 0);
    // The reload is already over, so the device page's items have to be built by hand.
    Page(PAGE_DEVICE).OnSetActive();
    Page(PAGE_DEVICE).BuildGrid();

    Page(PAGE_DEVICE).OnPropertyChanged(kName, std::u16string(u"A"));
    Page(PAGE_NETWORK).OnPropertyChanged(kInterval, int32_t{5});  // invalid counts too
    Page(PAGE_CLOCK).OnPropertyChanged(kInterval, int32_t{20});
    Page(PAGE_ALARM).OnPropertyChanged(kName, std::u16string(u"B"));
    // The Web Viewer page is not shown: its marks are not asked.
    Page(PAGE_BROWSER).BuildGrid();
    Page(PAGE_BROWSER).OnPropertyChanged(kName, std::u16string(u"C"));

    // The argument is the page on display. It does not limit which pages are gathered: four pages
    // give their bits while the network page is passed.
    EXPECT_EQ(usb->GetUnsentMask(PAGE_NETWORK), UNSENT_DEVICE | UNSENT_NETWORK | UNSENT_CLOCK | UNSENT_ALARM);
    // The alarm page was activated but is not the page passed in, so its group hook has not run.
    EXPECT_EQ(Page(PAGE_ALARM).mailChecked, 0);
    // The shown e-mail/FTP page brings its group up to date first.
    usb->GetUnsentMask(PAGE_ALARM);
    EXPECT_EQ(Page(PAGE_ALARM).mailChecked, 1);
    EXPECT_EQ(Page(PAGE_ALARM).mailCopied, 1);
    usb->GetUnsentMask(PAGE_SENDRECDATA);  // not shown
    EXPECT_EQ(Page(PAGE_ALARM).mailChecked, 1);

    // An edit back to the baseline clears the bit.
    Page(PAGE_ALARM).OnPropertyChanged(kName, std::u16string(u"Qubo1"));
    // Qubo1 is the loaded name, so the alarm page's mark falls to 0 and its bit goes, while the
    // other three stay.
    EXPECT_EQ(usb->GetUnsentMask(PAGE_NETWORK), UNSENT_DEVICE | UNSENT_NETWORK | UNSENT_CLOCK);
}

TEST_F(PageTest, FailedSendKeepsUnsentMarksAndCompleteSendClearsThem) {
    TestPage& p = ReadAndShow(PAGE_NETWORK);
    p.OnPropertyChanged(kName, std::u16string(u"New"));
    // Equal to the loaded interval: a second item that was touched but not changed, to set beside
    // the changed name.
    p.OnPropertyChanged(kInterval, int32_t{60});
    // A send that failed: no commit, then the marks again.
    usb->ClearModified();
    EXPECT_EQ(Mark(PAGE_NETWORK, kName), 1);
    EXPECT_EQ(Mark(PAGE_NETWORK, kInterval), 0);
    EXPECT_EQ(usb->GetUnsentMask(PAGE_DEVICE), UNSENT_NETWORK);
    // A complete send: the baselines first.
    usb->CommitBaseline();
    usb->ClearModified();
    EXPECT_EQ(Mark(PAGE_NETWORK, kName), 0);
    EXPECT_EQ(usb->GetUnsentMask(PAGE_DEVICE), 0);
    // The sent value is the new reference.
    p.OnPropertyChanged(kName, std::u16string(u"Qubo1"));
    EXPECT_EQ(Mark(PAGE_NETWORK, kName), 1);
}

TEST_F(PageTest, CommitAndClearFollowTheFlagsTheViewTests) {
    // Device page loaded but never shown: committed; others only when shown.
    usb->ReloadFromDoc();
    Page(PAGE_NETWORK).BuildGrid();  // built but not shown
    Page(PAGE_NETWORK).OnPropertyChanged(kName, std::u16string(u"X"));
    usb->CommitBaseline();
    usb->ClearModified();
    // Loaded and built is not enough: the page was never activated, so commit and clear pass it by
    // and its mark stays.
    EXPECT_EQ(Mark(PAGE_NETWORK, kName), 1);

    Page(PAGE_CLOCK).OnSetActive();
    Page(PAGE_CLOCK).BuildGrid();
    Page(PAGE_CLOCK).OnPropertyChanged(kName, std::u16string(u"Y"));
    usb->CommitBaseline();
    // The clock page's marks are its own business after a send.
    usb->ClearModified();
    EXPECT_EQ(Mark(PAGE_CLOCK, kName), 1);
}

TEST_F(PageTest, ReloadLoadsEveryPageAndRebuildsOnlyTheShownOnes) {
    Page(PAGE_NETWORK).OnSetActive();
    usb->ReloadFromDoc();
    // Loading reaches pages that were never shown, but items are built just for the shown ones:
    // the browser page is loaded and still empty.
    for (int code = 0; code < CSettingsPageSet::kPageCount; ++code) EXPECT_TRUE(usb->IsLoaded(code));
    EXPECT_EQ(Page(PAGE_NETWORK).Items().size(), 2u);
    EXPECT_TRUE(Page(PAGE_BROWSER).Items().empty());
    EXPECT_EQ(std::get<std::u16string>(Page(PAGE_NETWORK).FindItem(kName)->m_value), u"Qubo1");

    // A second read replaces the values, the baselines and the marks.
    Page(PAGE_NETWORK).OnPropertyChanged(kName, std::u16string(u"Edit"));
    // Stands for a second read that brings another name. The user's Edit is dropped, and the mark
    // is 0 because the baseline is now Other as well.
    doc.m_usbEdit.UINF.NAME = u"Other";
    usb->ReloadFromDoc();
    EXPECT_EQ(std::get<std::u16string>(Page(PAGE_NETWORK).FindItem(kName)->m_value), u"Other");
    EXPECT_EQ(Mark(PAGE_NETWORK, kName), 0);

    // Only shown pages are emptied: the device page once its sheet showed it.
    Page(PAGE_DEVICE).OnSetActive();
    usb->EmptyGrids();
    // Emptying also takes back the loaded state of a shown page. The browser page was never shown
    // and therefore stays loaded.
    EXPECT_FALSE(usb->IsLoaded(PAGE_DEVICE));
    EXPECT_TRUE(Page(PAGE_NETWORK).Items().empty());
    EXPECT_TRUE(usb->IsLoaded(PAGE_BROWSER));
}

TEST_F(PageTest, PagesOfAnotherTransportLoadAndStoreNothing) {
    TestPage p(RealTraits(PAGE_DEVICE));
    // Neither 0 nor 1, the two transports the sets are made with: LoadFromDoc sets no value, so
    // Current returns null.
    p.m_nTransport = 2;
    p.Attach(&site, &doc);
    p.LoadFromDoc();
    EXPECT_EQ(p.Current(kName), nullptr);
}

// ---- function pages ----

class FunctionPageTest : public PageTest {
protected:
    // Built from the set that usb holds at construction, so tests on this fixture must keep that
    // set and not replace usb.
    CFunctionPagesLogic logic{*usb, site};
};

TEST_F(FunctionPageTest, PageCodesFollowTheFunctionPagesAndTheLastBasicPage) {
    // For show and leave, arg is a function page; for activate it is a page code. The code field
    // is what the USB page code must read after the step.
    struct Step {
        const char* what;
        int arg;
        int32_t code;
    };
    // Leaving the basic page remembers its current code and showing it again restores that: alarm
    // is activated, left, replaced by the clock code and then comes back. Before the first such
    // leave the basic page shows 0.
    const Step steps[] = {
        {"show", FUNC_BASE, 0},          {"show", FUNC_TIME, PAGE_CLOCK},  {"leave", FUNC_TIME, PAGE_CLOCK},
        {"show", FUNC_REC, PAGE_RECORDING}, {"show", FUNC_TEST, PAGE_TEST}, {"show", FUNC_BASE, 0},
        {"activate", PAGE_ALARM, PAGE_ALARM}, {"leave", FUNC_BASE, PAGE_ALARM}, {"show", FUNC_TIME, PAGE_CLOCK},
        {"show", FUNC_BASE, PAGE_ALARM},  {"activate", PAGE_NETWORK, PAGE_NETWORK}, {"show", FUNC_REC, PAGE_RECORDING},
        {"show", FUNC_BASE, PAGE_ALARM},  // never left on the network page
    };
    for (const Step& s : steps) {
        const std::string what = s.what;
        if (what == "show")
            logic.OnFunctionPageShown(s.arg);
        else if (what == "leave")
            EXPECT_TRUE(logic.OnFunctionPageLeave(s.arg));
        else
            Page(s.arg).OnSetActive();
        EXPECT_EQ(site.codes[0], s.code) << what << " " << s.arg;
        EXPECT_EQ(site.codes[1], 0);
    }
}

TEST_F(FunctionPageTest, LeavingTheBasicPageStoresTheLoadedPagesAndCopiesTheShownGroup) {
    // The alarm page is activated last, so its code is the current one. That makes it the page on
    // display, whose leave copies the group.
    for (int code : {PAGE_DEVICE, PAGE_CURRENT, PAGE_ALARM}) Page(code).OnSetActive();
    usb->ReloadFromDoc();
    Page(PAGE_DEVICE).OnPropertyChanged(kName, std::u16string(u"Stored"));
    EXPECT_TRUE(logic.OnFunctionPageLeave(FUNC_BASE));
    EXPECT_EQ(doc.m_usbEdit.UINF.NAME, u"Stored");
    EXPECT_EQ(Page(PAGE_NETWORK).stored, 0);  // not shown
    EXPECT_EQ(Page(PAGE_CURRENT).stored, 1);
    EXPECT_EQ(Page(PAGE_ALARM).stored, 1);
    EXPECT_EQ(Page(PAGE_ALARM).mailCopied, 1);  // the alarm page is the one shown
    EXPECT_EQ(Page(PAGE_CURRENT).mailCopied, 0);
    EXPECT_EQ(logic.m_nLastPage, PAGE_ALARM);
}

TEST_F(FunctionPageTest, LeavingTheBasicPageWhileClosingStoresNothing) {
    Page(PAGE_DEVICE).OnSetActive();
    Page(PAGE_NETWORK).OnSetActive();
    usb->ReloadFromDoc();
    Page(PAGE_DEVICE).OnPropertyChanged(kName, std::u16string(u"Lost"));
    // Closing does not hold the user back, but the step is cut short: no page is stored and the
    // last page is not remembered.
    site.viewState = kViewClosing;
    EXPECT_TRUE(logic.OnFunctionPageLeave(FUNC_BASE));
    EXPECT_EQ(doc.m_usbEdit.UINF.NAME, u"Qubo1");
    EXPECT_EQ(logic.m_nLastPage, 0);
}

TEST_F(FunctionPageTest, SendTestPageStaysWhileItsTestRunsOnceLoaded) {
    // A busy page holds the user just when it is also loaded, so the same flag lets the first
    // leave through and stops the one after the reload.
    Page(PAGE_TEST).busy = true;
    EXPECT_TRUE(logic.OnFunctionPageLeave(FUNC_TEST));  // not loaded
    usb->ReloadFromDoc();
    EXPECT_FALSE(logic.OnFunctionPageLeave(FUNC_TEST));
    Page(PAGE_TEST).busy = false;
    EXPECT_TRUE(logic.OnFunctionPageLeave(FUNC_TEST));
}

TEST_F(FunctionPageTest, TabChoiceCountsOnlyWhileTheViewIsVisible) {
    // The fake's transport and tab start at -1 and nothing may write them in these states, so the
    // loop needs no reset.
    for (int state : {0, 1, 3}) {
        site.viewState = state;
        OnTransportTabActivated(site, 1);
        EXPECT_EQ(site.transport, -1);
        EXPECT_EQ(site.tab, -1);
    }
    site.viewState = kViewVisible;
    OnTransportTabActivated(site, 1);
    EXPECT_EQ(site.transport, 1);
    EXPECT_EQ(site.tab, 1);
}

TEST(LanListsTest, SelectionAndTopRowAreShared) {
    // The first entry other than -1 wins: {-1, 2, 5, -1} gives 2. Row 0 is a real selection, so
    // {0, 2} gives 0.
    EXPECT_EQ(AdoptedSelection({-1, -1, -1, -1}), -1);
    EXPECT_EQ(AdoptedSelection({-1, 2, 5, -1}), 2);
    EXPECT_EQ(AdoptedSelection({0, 2}), 0);
    std::vector<int> stored = {0, 3, 7};
    // Returns how far each list must scroll to reach row 5 (5-0=5, 5-3=2, 5-7=-2) and writes 5
    // into every stored top row.
    EXPECT_EQ(ShareTopRow(5, stored), (std::vector<int>{5, 2, -2}));
    EXPECT_EQ(stored, (std::vector<int>{5, 5, 5}));
}

}  // namespace
}  // namespace pagetest
