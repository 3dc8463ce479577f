/*
 * Page model for two web settings, a title text and an interval picked from a fixed list, built on
 * the shared load, validate and store steps of CSettingsPageModel.
 */
#pragma once
// The Web Viewer page.

#include "core/grid/DropDownOption.h"
#include "core/pages/PageCaptions.h"
#include "core/pages/SettingsPage.h"

class CSetBrowser : public CSettingsPageModel {
public:
    enum ItemId { kTitle = 1, kInterval };

    CSetBrowser();

    // The interval choices in ascending order of seconds.
    const DropDownOptions& IntervalOptions() const { return m_intervalOptions; }

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams& recv) override;
    void StoreValues(DeviceParams& edit) const override;
    void DefineItems() override;
    uint32_t ValidateEntry(int id, const PageValue& entered, PageValue& stored) const override;

private:
    void InitIntervalOptions();

    // Filled in the constructor; each option's value is in seconds, whatever unit its text shows.
    DropDownOptions m_intervalOptions;
};
