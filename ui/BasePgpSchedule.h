#pragma once
// The send-time and send-interval items of recorded-data sending: the value
// is the schedule's display text, set only through the picker that the
// item's button opens.

#include "core/grid/ScheduleItem.h"
#include "ui/BasePGCtrl.h"

#include <cstdint>
#include <memory>

class CDlgPgpPicker;

class CBasePgpSchedule : public wxPGProperty, public CBasePgpMark {
public:
    ~CBasePgpSchedule() override;
    wxPGProperty* GetProperty() override { return this; }

    wxString ValueToString(wxVariant& value, int argFlags = 0) const override;
    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    const wxPGEditor* DoGetEditorClass() const override;
    bool OnEvent(wxPropertyGrid* pg, wxWindow* primary, wxEvent& event) override;
    wxPGCellRenderer* GetCellRenderer(int column) const override { return PgCellRenderer(this, column); }

    // Opens the picker under the button; OK sets the value (without a
    // property-changed notification: the page reads its items).
    virtual void OnClickButton() = 0;

protected:
    CBasePgpSchedule(const wxString& name, const wxString& description);
    bool GreysName() const override { return false; }
    // Right edge and one below the bottom of the button, in screen pixels.
    wxPoint PickerAnchor() const;
    // Runs the picker placed under the button. The other windows stay live
    // meanwhile and may rebuild the grid: an item freed that way ends its
    // picker as cancelled, and wxID_CANCEL tells the caller to touch nothing.
    int RunPicker(CDlgPgpPicker& picker);
    // Sets the text the picker chose; OnPicked follows when it changed.
    void TakePickedText(const wxString& text);
    virtual void OnPicked() {}

private:
    std::shared_ptr<int> m_life = std::make_shared<int>(0);  // expires with the item
    CDlgPgpPicker* m_pPicker = nullptr;  // open on this item
    bool* m_pGone = nullptr;             // set when the item is freed under it
};

class CBasePgpDLTime : public CBasePgpSchedule {
public:
    CBasePgpDLTime(const wxString& name, const wxString& description);

    int m_nEnabled = 0;
    int m_nDay = 0;
    int m_nHour = 0;
    int m_nMinute = 0;

    void OnClickButton() override;
};

class CBasePgpDLItval : public CBasePgpSchedule {
public:
    CBasePgpDLItval(const wxString& name, const wxString& description);

    int m_nEnabled = 0;
    int m_nHours = 1;
    int m_nMinute = 0;
    std::int64_t m_tmDevice = 0;         // the device clock as last received
    std::int64_t m_tmPcAtReception = 0;  // the PC time of that reception

    void SetDeviceClock(std::int64_t device, std::int64_t pcAtReception) {
        m_tmDevice = device;
        m_tmPcAtReception = pcAtReception;
    }

    void OnClickButton() override;
};

class CBasePgpDLTime_DlTm : public CBasePgpDLTime {
public:
    using CBasePgpDLTime::CBasePgpDLTime;
};

class CBasePgpDLTime_DlItv : public CBasePgpDLItval {
public:
    using CBasePgpDLItval::CBasePgpDLItval;
};
