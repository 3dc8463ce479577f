/*
 * Shows the send-test page: radios to choose a test, run and abort buttons, a result text and a
 * list of settings. Clicks go straight to handlers of the page model, which holds the chosen test,
 * the result and the rows. Sync brings the controls up to the model's state after construction, on
 * grid notifications and when actions are enabled or disabled. The list stores no texts of its own
 * but reads the model's rows while it draws, so it must be given the new row count after the rows
 * change.
 */
#include "pages/SetTestWnd.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "pages/PageWndFactory.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "ui/WxText.h"

CTestListCtrl::CTestListCtrl(wxWindow* parent, CSetTest& model)
    : wxListCtrl(parent, 1102, wxDefaultPosition, wxSize(400, 220), wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
      m_model(model) {
    // The two attributes live as long as the list, which hands out pointers to them for its rows.
    m_red.SetTextColour(wxColour(255, 0, 0));
    m_black.SetTextColour(*wxBLACK);
}

// The range check matters because the list may ask for a row after the model's rows have shrunk
// and before Sync has set the new count. Column 0 is the label, and other columns give the value.
wxString CTestListCtrl::OnGetItemText(long item, long column) const {
    if (item < 0 || static_cast<size_t>(item) >= m_model.m_rows.size()) return {};
    const TestListRow& row = m_model.m_rows[static_cast<size_t>(item)];
    return ToWxString(column == 0 ? row.label : row.value);
}

// wx does not take over the returned attribute, so a pointer to a member will do. The members are
// mutable because this method is const and the return type is not.
wxItemAttr* CTestListCtrl::OnGetItemAttr(long item) const {
    if (item < 0 || static_cast<size_t>(item) >= m_model.m_rows.size()) return nullptr;
    return m_model.m_rows[static_cast<size_t>(item)].valid == 0 ? &m_red : &m_black;
}

CSetTestWnd::CSetTestWnd(wxWindow* parent, CSetTest& model) : CCommandPageWnd(parent, model), m_test(model) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The radio texts end in a space, as on the template.
    const uint32_t texts[5] = {IDS_LBL_TEST_CURRENT, IDS_LBL_TEST_ALARM, IDS_LBL_TEST_RECDATA, IDS_LBL_TEST_OUTPUT_ON,
                               IDS_LBL_TEST_OUTPUT_OFF};
    auto* radios = new wxBoxSizer(wxVERTICAL);
    // GTK keeps one radio of a group checked: this hidden one stands for "no
    // test chosen", so that none of the five looks chosen then.
    m_pNoTest = new wxRadioButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pNoTest->Hide();
    for (int i = 0; i < 5; ++i) {
        // Without wxRB_GROUP these radios join the hidden one's group. The index gives both id and
        // kind: i = 0 is id 1096 and kind 1, i = 4 is id 1100 and kind 5.
        m_radios[static_cast<size_t>(i)] = new wxRadioButton(this, 1096 + i, ResText(texts[i]));
        radios->Add(m_radios[static_cast<size_t>(i)], 0, wxBOTTOM, 4);
        m_radios[static_cast<size_t>(i)]->Bind(wxEVT_RADIOBUTTON,
                                               [this, i](wxCommandEvent&) { m_test.OnBnClickedKind(i + 1); });
    }
    m_pRun = new wxButton(this, IDC_RUN_TEST, ResText(IDS_BTN_RUN_TEST));
    m_pAbort = new wxButton(this, IDC_ABORT_TEST, ResText(IDS_BTN_ABORT_TEST));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pRun, 0, wxRIGHT, 8);
    buttons->Add(m_pAbort);
    m_pResult = new wxStaticText(this, 1104, wxString(), wxDefaultPosition, wxSize(300, 60));
    // The handler bound below does not skip its event, which keeps wx from opening the address in
    // a browser.
    auto* link = new wxHyperlinkCtrl(this, 1139, ResText(IDS_LBL_ERROR_CODES), "about:blank");
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(radios, 0, wxBOTTOM, 8);
    left->Add(buttons, 0, wxBOTTOM, 8);
    left->Add(new wxStaticText(this, wxID_ANY, ResText(IDS_LBL_TEST_RESULT)), 0, wxBOTTOM, 2);
    left->Add(m_pResult, 0, wxEXPAND | wxBOTTOM, 8);
    left->Add(link, 0);

    m_pList = new CTestListCtrl(this, m_test);
    // The widths come from the list's size at creation and are set once; Sync does not adjust
    // them.
    const auto [w0, w1] = CSetTest::ListColumnWidths(m_pList->GetClientSize().GetWidth());
    m_pList->AppendColumn(ToWxString(LoadResString(IDS_COLUMN_ITEM)), wxLIST_FORMAT_LEFT, w0);
    m_pList->AppendColumn(ToWxString(LoadResString(IDS_COLUMN_VALUE)), wxLIST_FORMAT_LEFT, w1);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 0, wxRIGHT, 12);
    body->Add(m_pList, 1, wxEXPAND);
    auto* help = new wxButton(this, IDC_HELP, ResText(IDS_BTN_HELP));
    top->Add(body, 1, wxEXPAND | wxBOTTOM, 6);
    top->Add(help, 0);
    SetPageSizer(top);

    m_pRun->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_test.OnBnClickedRunTest(); });
    m_pAbort->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_test.OnBnClickedAbort(); });
    // The error-code table is a help topic, not an address.
    link->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) { m_test.OnSysLinkErrorCodes(); });
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_test.OnBnClickedHelp(); });

    // The host is set before OnInitDialog so that the model can already use it there. All controls
    // exist by now, so a Sync called from within finds them.
    m_test.SetCommandHost(this);
    m_test.OnInitDialog();
    Sync();
}

void CSetTestWnd::Sync() {
    if (!m_pList) return;  // still in the frame's constructor
    const int kind = m_test.GetSelectedTestKind();
    // A kind outside 1 to 5 means no test is chosen and selects the hidden radio; kind 3 selects
    // m_radios[2].
    wxRadioButton* chosen = kind >= 1 && kind <= 5 ? m_radios[static_cast<size_t>(kind - 1)] : m_pNoTest;
    // Checking one unchecks the others; unchecking alone does nothing on GTK.
    if (!chosen->GetValue()) chosen->SetValue(true);
    for (wxRadioButton* r : m_radios) r->Enable(m_test.m_bControlsEnabled);
    // Running needs an idle view as well as the model's consent. Abort depends on the model alone,
    // so it can stay usable while other actions are disabled.
    m_pRun->Enable(m_bIdle && m_test.m_bControlsEnabled);
    m_pAbort->Enable(m_test.m_bAbortEnabled);
    // GTK shows a bare line feed; the device's texts break with CR LF.
    wxString result = ToWxString(m_test.m_strResult);
    result.Replace("\r\n", "\n");
    if (m_pResult->GetLabel() != result) m_pResult->SetLabel(result);
    // The count goes first so that no row beyond the end is asked for. The refresh is needed
    // because changed texts under an unchanged count would not be redrawn by themselves.
    m_pList->SetItemCount(static_cast<long>(m_test.m_rows.size()));
    m_pList->Refresh();
    Layout();
}

// Remembered for later calls of Sync, which combine it with the model's flag.
void CSetTestWnd::EnableActions(bool enable) {
    m_bIdle = enable;
    Sync();
}

// A model that is not a CSetTest gets the plain frame.
CSettingsPageWnd* CreateSetTestWnd(wxWindow* parent, CSettingsPageModel& model) {
    if (auto* test = dynamic_cast<CSetTest*>(&model)) return new CSetTestWnd(parent, *test);
    return new CSettingsPageWnd(parent, model);
}
