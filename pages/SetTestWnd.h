#pragma once
// The window of the send-test page: the five test radios, run and stop, the
// result text and the owner-data list of the settings the test uses.

#include <wx/hyperlink.h>
#include <wx/listctrl.h>

#include "pages/SetRecordingWnd.h"
#include "core/pages/SetTest.h"

inline constexpr int IDC_RUN_TEST = 1101;
inline constexpr int IDC_ABORT_TEST = 1103;

// The list asks the page for its texts; rows with a missing value are red.
class CTestListCtrl : public wxListCtrl {
public:
    CTestListCtrl(wxWindow* parent, CSetTest& model);
    wxString OnGetItemText(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    CSetTest& m_model;
    mutable wxItemAttr m_red;
    mutable wxItemAttr m_black;
};

class CSetTestWnd : public CCommandPageWnd {
public:
    CSetTestWnd(wxWindow* parent, CSetTest& model);
    ~CSetTestWnd() override { m_test.SetCommandHost(nullptr); }

    void EnableActions(bool enable) override;
    bool RunsOwnExchange() const override { return m_test.IsBusy(); }
    void OnGridBuilt() override { Sync(); }
    void OnGridChanged() override { Sync(); }

    CTestListCtrl* List() { return m_pList; }
    wxWindow* Control(int id) { return FindWindow(id); }

protected:
    void OnPageTimer(int id) override { m_test.OnTimer(id); }

private:
    void Sync();

    CSetTest& m_test;
    bool m_bIdle = true;
    std::array<wxRadioButton*, 5> m_radios{};
    wxRadioButton* m_pNoTest = nullptr;
    wxButton* m_pRun = nullptr;
    wxButton* m_pAbort = nullptr;
    wxStaticText* m_pResult = nullptr;
    CTestListCtrl* m_pList = nullptr;
};
