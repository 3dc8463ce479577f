#pragma once
// The base of the three pages that carry the e-mail/FTP server group: each
// keeps its own current and baseline group and the state of the group's
// controls, and copies the group to its two siblings of the same transport.

#include <array>
#include <cstdint>
#include <string>

#include "core/pages/MailFtpSettings.h"
#include "core/pages/SettingsPage.h"

class CMailFtpPage;
class CSettingsPageSet;

// The window of such a page: its widgets are read into the model before a
// check and shown again after the model changed them.
class IMailFtpPageView {
public:
    virtual ~IMailFtpPageView() = default;
    // Widgets -> model: the group's controls and the check boxes of the grid's limit items.
    virtual void ReadControls(CMailFtpPage& page) = 0;
    // Model -> widgets: the group's controls.
    virtual void ShowControls(const CMailFtpPage& page) = 0;
    // Focus to the control with its whole text selected.
    virtual void FocusControl(int id) = 0;
};

// How the window shows a grid item beyond the plain kinds.
enum class MailFtpItemUi { Plain, SendTime, SendInterval, Limit };

class CMailFtpPage : public CSettingsPageModel {
public:
    using CSettingsPageModel::CSettingsPageModel;

    void SetPageView(IMailFtpPageView* view) { m_pPageView = view; }
    // The two other pages of the transport, in the order the group is copied into them.
    void SetSiblings(CMailFtpPage* first, CMailFtpPage* second) { m_pSiblings = {first, second}; }

    // ---- the group ----
    void LoadMailFtpFromDoc() override;
    void SetMailFtpDefaults();
    void ShowMailFtp();
    // Reads the controls into the group and validates it: 0, -5 or -6 with
    // the message of the last failure (the text is untouched on 0).
    int CheckMailFtpControls(std::u16string& text);
    void CheckMailFtpControls() override;
    void StoreMailFtpToDoc() override;
    void CopyMailFtpToSiblings() override;
    int GetMailFtpModifiedMask() const;
    void OnCbnSelchangeSmtpAuth();
    // The current values become the baselines; the group's baselines come
    // from the as-received copy.
    void CommitBaseline() override;

    const MailFtpSettings& MailFtp() const { return m_mailFtp; }
    const MailFtpSettings& MailFtpBaseline() const { return m_mailFtpBase; }
    MailFtpControls& Controls() { return m_controls; }
    const MailFtpControls& Controls() const { return m_controls; }
    int32_t Variant() const { return m_nVariant; }

    // ---- what the window asks of the grid ----
    virtual MailFtpItemUi ItemUi(int /*id*/) const { return MailFtpItemUi::Plain; }
    // The check box of a limit item (the alarm page).
    virtual int ItemCheck(int /*id*/) const { return 0; }
    virtual void SetItemCheck(int /*id*/, int /*check*/) {}
    // The flag a limit item writes when its selection leaves; null elsewhere.
    virtual int* ItemOutsideFlag(int /*id*/) { return nullptr; }

protected:
    // The group's current and baseline values with the page's own load.
    void LoadMailFtpValues(const DeviceParams& edit, const DeviceParams& recv);
    // Widgets -> model before a check.
    void ReadViewControls();
    // The trace of the page's last marked item and the group's mask.
    int ModifiedMaskOf(std::initializer_list<std::pair<int, const char16_t*>> items, int bit,
                       std::u16string pending = {}) const;
    std::u16string SetErrorFocus(int id, uint32_t stringId);
    // A page value as number or text (0 and "" when it has none).
    int32_t Int(int id) const;
    std::u16string Text(int id) const;
    int Mark(int id) const;
    // A drop-down's entry: its number, or the leading number of a text.
    static int32_t EnteredNumber(const PageValue& entered);

    int32_t m_nVariant = 0;

private:
    MailFtpSettings m_mailFtp;
    MailFtpSettings m_mailFtpBase;
    MailFtpControls m_controls;
    IMailFtpPageView* m_pPageView = nullptr;
    std::array<CMailFtpPage*, 2> m_pSiblings{nullptr, nullptr};
};

// Ties the current-value, alarm and recorded-data pages of a set to each other.
void LinkMailFtpPages(CSettingsPageSet& set);

// A number typed into a port edit: digits only, empty reads 0, 0..65535.
bool ReadPortText(std::u16string_view text, int32_t& port);
