#pragma once
// The settings overview page: every setting of the transport's working copy
// as read-only text in eleven groups, in the wording of the editing pages,
// without the rows that do not apply. Passwords, keys and the group
// settings are never shown.

#include <cstdint>
#include <string>
#include <vector>

#include "core/pages/PageCaptions.h"
#include "core/pages/SettingsPage.h"

// "001122aabbcc" -> "00-11-22-aabbcc" ...: a hyphen at 2, 5, 8, 11 and 14 of
// the growing text (at the end when the text is shorter).
std::u16string InsertMacSeparator(std::u16string mac);

class CSetDspList : public CSettingsPageModel {
public:
    // Parts of LoadFromDoc.
    static constexpr int kAllButClock = 1;
    static constexpr int kClock = 2;

    // One group of rows; rows are items whose id is their caption's string id.
    struct Group {
        uint32_t captionId;
        std::vector<int> rows;
    };

    CSetDspList();

    // The groups in grid order.
    static const std::vector<Group>& Groups();

    // Converts the parts of the working copy into display texts (the record
    // group, the model and the Ch.2 unit on every call).
    using CSettingsPageModel::LoadFromDoc;
    void LoadFromDoc(int mask);

    // The display text of a row ("" for none).
    std::u16string RowText(int id) const;

    void ReloadDspList(int parts) override;

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams& recv) override;
    void DefineItems() override;
    void UpdateItems() override;

private:
    void LoadMain(const DeviceParams& p);
    void LoadClock(const DeviceParams& p);
    void LoadRecord(const DeviceParams& p);
    void Text(int id, std::u16string value) { SetCurrent(id, std::move(value)); }

    int m_nMask = kAllButClock | kClock;
    // What the visibility and the row names depend on beyond the texts.
    char16_t m_cModel = 0;
    int32_t m_nVariant = 0;
    uint8_t m_byCh2Unit = 0;
    int32_t m_nTempUnit = 0;
    int32_t m_nAdj[4] = {1000, 0, 1000, 0};
    std::u16string m_strEvt1;
    std::u16string m_strCh1Unit, m_strCh2Unit;  // limit units, set while the alarm is on
};
