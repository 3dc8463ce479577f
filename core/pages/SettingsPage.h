#pragma once
// What every settings page shares, without its window: the transport, the
// loaded and shown flags, the current and baseline values, the grid items with
// their change marks and availability, the rule for leaving the page, the
// check before a send and the unsent-changes bit. A page's own class adds its
// items, its validation and which fields of DeviceParams it loads and stores;
// one wx view maps any page onto a property grid.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/comm/ViewComm.h"
#include "core/grid/DropDownOption.h"
#include "core/model/Document.h"
#include "platform/StringIds.h"

// A setting's value in the form the document holds it: numbers as int32,
// texts as UTF-16. An edited number that is not a number arrives as text.
using PageValue = std::variant<int32_t, std::u16string>;

// An entry as text: a drop-down or number entry gives its number written out.
std::u16string PageValueText(const PageValue& value);

enum class PageItemKind { Int, Text, Password, DropDown };

struct CPageItem {
    int m_nId = 0;  // the setting the item shows
    PageItemKind m_kind = PageItemKind::Text;
    std::u16string m_strCaption;
    std::u16string m_strDescription;
    DropDownOptions m_options;
    PageValue m_value;         // what the item shows: the current value, or the rejected entry
    int m_nChangeMark = 0;     // 0 as read, 1 changed and not sent, -1 invalid
    int m_nAvailability = 0;   // -1 unavailable and not editable
    bool m_bVisible = true;
    bool m_bValidated = true;  // an invalid mark on it keeps the page from being left
};

// What a page needs of the view. Every call comes on the user-interface thread.
class IPageSite {
public:
    virtual ~IPageSite() = default;
    // The view's settings-page code of the transport (0 USB, 1 LAN).
    virtual int32_t& PageCode(int transport) = 0;
    // Posts the message of a string id to the view, which shows it after the
    // current handler (the grid finishes its edit first); an empty text shows nothing.
    virtual void PostShowMessage(uint32_t id) = 0;
    // A message box with an OK button, shown now.
    virtual void ShowMessageBox(std::u16string_view text) = 0;
    // A message of its own text, posted as PostShowMessage posts one of the table.
    virtual void PostShowText(std::u16string text) { ShowMessageBox(text); }
    // The action buttons of the shown pages follow `enable`.
    virtual void EnablePages(bool enable, bool bothSides) = 0;
    // The view's send command.
    virtual void SendSettings() = 0;
    virtual void ShowHelpTopic(uint32_t contextId) = 0;
    virtual void ShowOperationGuide() = 0;
    // The view's state (0 created, 1 initial update done, 2 visible, 3 closing).
    virtual int ViewState() = 0;
    // The view's transport and the profile value "Tab".
    virtual void SetTransport(int transport) = 0;
    virtual void SaveTab(int tab) = 0;
    // The view's exchanges (clock, status, single commands) for the pages
    // that send their own commands; null where there is no view.
    virtual IDeviceExchanges* ViewComm() { return nullptr; }
};

// The window that shows a page: told when the items were made anew and when
// values, marks or visibility changed without an edit of its own.
class IPageModelView {
public:
    virtual ~IPageModelView() = default;
    virtual void OnGridBuilt() = 0;
    virtual void OnGridChanged() = 0;
    // Hands the text typed into an open editor to the page, as leaving the
    // item would; the id of that item, none when no changed editor was open.
    virtual std::optional<int> CommitOpenEdit() { return std::nullopt; }
};

inline constexpr int kViewVisible = 2;
inline constexpr int kViewClosing = 3;

// How a page takes leave.
enum class PageLeaveRule {
    Framework,      // always leaves
    Grid,           // refuses while an item is invalid, else stores
    CheckAndStore,  // acts on the code of CheckAndStore
};

// Unsent-changes bits of the pages and of the e-mail and FTP groups.
inline constexpr int UNSENT_DEVICE = 0x1;
inline constexpr int UNSENT_NETWORK = 0x2;
inline constexpr int UNSENT_BROWSER = 0x4;
inline constexpr int UNSENT_CURRENT = 0x8;
inline constexpr int UNSENT_ALARM = 0x10;
inline constexpr int UNSENT_SENDRECDATA = 0x20;
inline constexpr int UNSENT_MAIL_GROUP = 0x40;
inline constexpr int UNSENT_FTP_GROUP = 0x80;
inline constexpr int UNSENT_CLOCK = 0x100;

// Codes of CheckAndStore.
inline constexpr int PAGE_STORED = 0;
inline constexpr int PAGE_INVALID_ITEM = -1;
inline constexpr int PAGE_MAIL_INVALID = -5;
inline constexpr int PAGE_FTP_INVALID = -6;
inline constexpr int PAGE_REFUSED = -7;
inline constexpr int PAGE_INCOMPLETE = -8;

// The action buttons of every page of both sides, shown or not, as the idle flag says.
void ShowIdleState(IPageSite& site);

// "誤った入力があります。(caption)"
std::u16string InvalidInputMessage(std::u16string_view caption);
// "<caption>に <character> は使用できません。": a character the device's code page cannot hold.
std::u16string CharNotHeldMessage(std::u16string_view caption, std::u16string_view character);

struct PageTraits {
    int pageCode;       // written into the view's code when activated; -1 none
    uint32_t captionId;
    uint32_t helpContextId;  // 0: no help button
    int unsentBit;
    PageLeaveRule leaveRule;
    bool writesCodeOnActivate;  // false on the recording and send-test pages
    bool gridPage;
};

class CSettingsPageModel {
public:
    explicit CSettingsPageModel(const PageTraits& traits);
    virtual ~CSettingsPageModel();
    CSettingsPageModel(const CSettingsPageModel&) = delete;
    CSettingsPageModel& operator=(const CSettingsPageModel&) = delete;

    // ---- flags ----
    int32_t m_nTransport = -1;  // 0 USB, 1 LAN; any other loads and stores nothing
    int32_t m_nLoaded = 0;      // set after a complete read; cleared only when the view empties the grids
    int32_t m_nShown = 0;       // the page's window exists

    void Attach(IPageSite* site, CQuboDocData* doc) { m_pSite = site; m_pDoc = doc; }
    void SetView(IPageModelView* view) { m_pView = view; }

    const PageTraits& Traits() const { return m_traits; }
    int PageCode() const { return m_traits.pageCode; }
    std::u16string Caption() const;

    // ---- values ----
    const PageValue* Current(int id) const;
    const PageValue* Baseline(int id) const;

    // ---- items ----
    const std::vector<CPageItem>& Items() const { return m_items; }
    const CPageItem* FindItem(int id) const;
    // Counts every BuildGrid that built items, so a view knows to rebuild.
    int BuildCount() const { return m_nBuildCount; }

    // ---- page operations ----
    // Current values from the working copy of the transport; they become the baselines.
    void LoadFromDoc();
    // Nothing unless loaded; new items in grid order with mark 0, then UpdateGrid. 0 when not loaded.
    int BuildGrid();
    // Nothing unless loaded; items show the current values and the items that
    // depend on other settings are shown or hidden.
    void UpdateGrid();
    // An edit of the item: validates the entry, stores it and sets the mark,
    // or marks the item invalid and posts the message. Returns the new mark.
    int OnPropertyChanged(int id, const PageValue& entered);
    // Every mark against the baseline again, invalid ones included: 0 where
    // the value is the baseline, 1 where it is not. After a complete send
    // (baselines committed first) every mark is 0; after a failed one the
    // unsent changes stay marked. With keepInvalid an invalid entry, which
    // the send did not carry, stays as typed and marked -1.
    void ClearModified(bool keepInvalid = false);
    bool IsUnchanged() const;
    // The page's bit when an item is marked (the e-mail/FTP pages add their group bits).
    virtual int GetModifiedMask() const;
    // The current values become the baselines (the e-mail/FTP pages add their group).
    virtual void CommitBaseline();
    // Validates the page; on success stores it into the working copy and returns 0.
    virtual int CheckAndStore(std::u16string& text);
    // Drops the items and the loaded flag (before a read from the menu).
    void EmptyGrid();

    // ---- window, activation and leaving ----
    // The page joined its sheet (its window may come later): the grid pages
    // but the device page build their grid; the clock, recording and
    // send-test pages count as shown.
    virtual void OnInitDialog();
    void OnSetActive();
    // False: the page stays (its message was shown).
    bool OnKillActive();

    // ---- buttons ----
    void OnBnClickedSendSettings();
    void OnBnClickedHelp();
    void OnBnClickedOperationGuide();

    // ---- the e-mail and FTP group (its pages fill these in) ----
    virtual void LoadMailFtpFromDoc() {}
    virtual void StoreMailFtpToDoc() {}
    virtual void CheckMailFtpControls() {}
    virtual void CopyMailFtpToSiblings() {}

    // Takes in the text of an open editor as leaving its item would; false
    // when the page refused it (marked invalid, or put back, with its message).
    bool TakeOpenEdit();

    // True while the page's action is running and it must stay in front.
    virtual bool IsBusy() const { return false; }

    // Requests the view passes on to the one page that has such content
    // (the overview, the send test, the recorded-data sending page); no-ops elsewhere.
    virtual void ReloadDspList(int /*parts*/) {}
    virtual void RefreshTestSelection() {}
    virtual void SetClockReference() {}

protected:
    // The page's settings from DeviceParams (SetCurrent for each).
    virtual void LoadValues(const DeviceParams& edit, const DeviceParams& recv);
    // The current values into the working copy.
    virtual void StoreValues(DeviceParams& edit) const;
    // The page's items in grid order (AddItem for each).
    virtual void DefineItems() {}
    // Shows or hides the items that depend on other settings.
    virtual void UpdateItems() {}
    // 0 when the entry is valid (`stored` gets the value to keep), else the
    // string id of the message.
    virtual uint32_t ValidateEntry(int id, const PageValue& entered, PageValue& stored) const;
    // Called after a valid edit was stored; a page whose layout depends on it calls UpdateGrid.
    virtual void OnValueStored(int /*id*/) {}
    // Page checks beyond the items (-5, -6, -7, -8 with their text); 0 when complete.
    virtual int CheckPage(std::u16string& /*text*/) { return PAGE_STORED; }
    // True where the page itself decides what the item shows (ClearModified
    // leaves its entry to the page).
    virtual bool ShowsOwnEntry(int /*id*/) const { return false; }
    // 0 when the setting's current value is its baseline, else 1.
    int MarkAgainstBaseline(int id) const;
    // The setting still holds the value it was loaded with: the user left it alone.
    bool Untouched(int id) const { return MarkAgainstBaseline(id) == 0; }
    // A value the page shows in a form of its own goes back as the device
    // gave it while the user leaves its setting alone.
    template <class T>
    T AsRead(int id, const T& received, const T& stored) const {
        return Untouched(id) ? received : stored;
    }
    // The item's mark against its value's baseline again; an invalid entry is
    // dropped and the item shows the last valid value.
    void Remark(int id);
    // UpdateGrid after a change that shows items again: the text items named
    // drop input left invalid first, so none shows an old value yet holds the
    // page. Items whose invalid mark the page keeps on purpose are not named.
    void ShowValuesAgain(std::initializer_list<int> texts);

    void SetCurrent(int id, PageValue value);
    CPageItem& AddItem(int id, PageItemKind kind, uint32_t captionId, uint32_t descriptionId);
    CPageItem* Item(int id);
    bool HasInvalidItem() const;
    DeviceParams* WorkingCopy() const;
    // The transport's settings as the device last gave them.
    const DeviceParams* ReceivedCopy() const;
    // The same for a store into `edit`; `edit` itself when there is none.
    const DeviceParams& ReceivedOr(const DeviceParams& edit) const {
        const DeviceParams* recv = ReceivedCopy();
        return recv ? *recv : edit;
    }
    // The view's device of the page's transport (the LAN one for any but USB).
    DeviceTarget PageTarget(const IDeviceExchanges& comm) const;
    // The site's PostShowMessage, counted: an entry that gets a message was refused.
    void PostShowMessage(uint32_t id) const;
    void PostShowText(std::u16string text) const;

    IPageSite* m_pSite = nullptr;
    CQuboDocData* m_pDoc = nullptr;
    IPageModelView* m_pView = nullptr;

private:
    struct Setting {
        PageValue current;
        PageValue baseline;
    };
    mutable int m_nPostedMessages = 0;
    PageTraits m_traits;
    std::map<int, Setting> m_settings;
    std::vector<CPageItem> m_items;
    int m_nBuildCount = 0;
};
