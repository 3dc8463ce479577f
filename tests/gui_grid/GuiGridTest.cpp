// The grid items in a real window, driven by simulated mouse and keys.

#include "core/grid/ScheduleItem.h"
#include "ui/BasePGCtrl.h"
#include "ui/BasePgpDropDown.h"
#include "ui/BasePgpSchedule.h"
#include "ui/BasePgpValue.h"
#include "ui/DlgPgpPicker.h"
#include "ui/WxText.h"
#include "core/util/ScheduleCode.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/GuiTestSupport.h"

using namespace std::chrono_literals;

namespace {

using qubotest::Pump;

// Runs a step each time the timer fires while a picker is open (the picker
// runs its own loop, so the test acts from inside it).
class PickerDriver : public wxTimer {
public:
    // The step returns true to be called again on the next tick and false to stop the timer. It is
    // stored as a std::function, so whatever it captures by reference has to outlive the driver.
    explicit PickerDriver(std::function<bool(CDlgPgpPicker&)> step) : m_step(std::move(step)) {}
    // Ticks that come before a picker is open do nothing, so a test can start the timer first and
    // then make the call or click that opens the picker.
    void Notify() override {
        if (CDlgPgpPicker* picker = CDlgPgpPicker::GetActive()) {
            m_sawPicker = true;
            if (!m_step(*picker)) Stop();
        }
    }
    // Lets a test tell a picker that never opened from one that opened and closed again.
    bool SawPicker() const { return m_sawPicker; }

private:
    std::function<bool(CDlgPgpPicker&)> m_step;
    bool m_sawPicker = false;
};

// Each test gets a fresh frame and grid with seven items. Their order in the grid is the order of
// the Append loop, and the Tab tests depend on it: number, text, passwd, limit, drop, sendTime,
// sendInterval.
class GuiGrid : public testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(20, 20), wxSize(640, 420));
        grid = new CBasePGCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxPG_DEFAULT_STYLE | wxPG_SPLITTER_AUTO_CENTER);
        number = new CBasePgpInt(wxString::FromUTF8("整数"), 5, "integer");
        text = new CBasePgpStr_Str(wxString::FromUTF8("文字列"), "abc", "text");
        passwd = new CBasePgpStr_Passwd(wxString::FromUTF8("パスワード"), "secret1", "password");
        limit = new CBasePgpStr_Limit(wxString::FromUTF8("上限"), "limit");
        // The item writes its on/off state through this pointer into the fixture, so the test can
        // read what the surrounding page would see.
        limit->m_pnOutside = &limitOn;
        drop = new CBasePgpDropDown_Dd(wxString::FromUTF8("選択"), 1, "drop-down");
        // The list is awkward on purpose: "ON" stands for both 1 and 2, and "On" differs from it
        // only in case. The drop-down test relies on both.
        drop->SetOptions({{u"ON", 1}, {u"OFF", 0}, {u"ON", 2}, {u"On", 3}});
        sendTime = new CBasePgpDLTime_DlTm(wxString::FromUTF8("送信時刻1"), "send time");
        sendInterval = new CBasePgpDLTime_DlItv(wxString::FromUTF8("送信間隔"), "send interval");
        for (wxPGProperty* p : std::initializer_list<wxPGProperty*>{number, text, passwd, limit, drop, sendTime,
                                                                   sendInterval})
            grid->Append(p);
        limit->SetLimitText(u"100");
        // The password's edit text is copied while the change event is being handled, so the tests
        // check what a page would read at that moment and not what is left afterwards.
        grid->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& e) {
            ++changes;
            if (e.GetProperty() == passwd) passwdEditText = passwd->GetEditText();
        });
        frame->Show();
        frame->Raise();
        // The window must be shown and laid out before any test turns item rectangles into screen
        // positions or sends it clicks.
        Pump(300ms);
        grid->SetFocus();
        Pump();
    }
    // Destroying a top-level window is deferred to idle time, so events are pumped once more to
    // let it go before the next test makes its own. The grid deletes the items appended to it,
    // which is why none is deleted here.
    void TearDown() override {
        frame->Destroy();
        Pump(50ms);
    }

    // Gives the screen point dx pixels right of the splitter, at half the row's height. The
    // property rectangle is in the grid's unscrolled coordinates, so it goes through
    // CalcScrolledPosition before ClientToScreen; without that step a click in a scrolled grid
    // would hit another row.
    wxPoint ValuePoint(wxPGProperty* p, int dx = 60) const {
        const wxRect r = grid->GetPropertyRect(p, p);
        return grid->ClientToScreen(
            grid->CalcScrolledPosition(wxPoint(grid->GetSplitterPosition() + dx, r.y + r.height / 2)));
    }
    // The pause between move and click lets the grid handle the motion first. The second Pump lets
    // selection, editor opening and change events finish before the caller checks anything.
    void ClickAt(const wxPoint& screen) {
        sim.MouseMove(screen);
        Pump(60ms);
        sim.MouseClick();
        Pump();
    }
    void Tab() {
        sim.Char(WXK_TAB);
        Pump();
    }

    wxUIActionSimulator sim;
    wxFrame* frame = nullptr;
    CBasePGCtrl* grid = nullptr;
    CBasePgpInt* number = nullptr;
    CBasePgpStr_Str* text = nullptr;
    CBasePgpStr_Passwd* passwd = nullptr;
    CBasePgpStr_Limit* limit = nullptr;
    CBasePgpDropDown_Dd* drop = nullptr;
    CBasePgpDLTime_DlTm* sendTime = nullptr;
    CBasePgpDLTime_DlItv* sendInterval = nullptr;
    // Starts at -1, which is neither of the values the item writes (0 and 1), so a missing write
    // shows up.
    int limitOn = -1;
    int changes = 0;
    // Starts as a word and not as an empty string, so a test can tell "the handler saw an empty
    // text" from "the handler never ran".
    wxString passwdEditText = "unset";
};

TEST_F(GuiGrid, TabMovesOnAndPassesOverUnavailableAndHiddenItems) {
    text->m_nAvailability = -1;
    // Setting the availability only changes a field. Redraw comes after it in these tests so that
    // the grid item takes on the new state.
    text->Redraw();
    ClickAt(ValuePoint(number));
    ASSERT_EQ(grid->GetSelection(), number);
    ASSERT_NE(grid->GetEditorControl(), nullptr);

    Tab();  // the unavailable item is reached but opens no editor ...
    EXPECT_EQ(grid->GetSelection(), text);
    EXPECT_EQ(grid->GetEditorControl(), nullptr);
    Tab();  // ... and hands Tab on at once
    EXPECT_EQ(grid->GetSelection(), passwd);

    grid->HideProperty(drop);
    // Selecting limit puts the hidden drop-down next in line, so the following Tab has to step
    // over it to reach sendTime.
    grid->SelectProperty(limit, true);
    Pump();
    Tab();
    EXPECT_EQ(grid->GetSelection(), sendTime);  // the hidden drop-down is skipped
    Tab();
    EXPECT_EQ(grid->GetSelection(), sendInterval);
    Tab();
    EXPECT_EQ(grid->GetSelection(), number);  // wraps to the first item
}

TEST_F(GuiGrid, TabWithASingleVisibleItemStaysWithTheGrid) {
    for (wxPGProperty* p : std::initializer_list<wxPGProperty*>{text, passwd, limit, drop, sendTime, sendInterval})
        grid->HideProperty(p);
    ClickAt(ValuePoint(number));
    ASSERT_EQ(grid->GetSelection(), number);
    EXPECT_FALSE(number->OnActivateByTab());  // nothing else to go to: the grid's own handling
}

// Availability -1 affects three things checked here: the item can still be selected but gets no
// editor, it counts as disabled, and both its label (cell 0) and its value (cell 1) turn grey.
TEST_F(GuiGrid, UnavailableItemOpensNoEditorAndIsGrey) {
    number->m_nAvailability = -1;
    number->Redraw();
    ClickAt(ValuePoint(number));
    EXPECT_EQ(grid->GetSelection(), number);
    EXPECT_EQ(grid->GetEditorControl(), nullptr);
    EXPECT_FALSE(number->IsEnabled());
    EXPECT_EQ(number->GetCell(1).GetFgCol(), wxColour(192, 192, 192));
    EXPECT_EQ(number->GetCell(0).GetFgCol(), wxColour(192, 192, 192));

    number->m_nAvailability = 0;
    number->Redraw();
    // The selection moves to another item first, so that the click selects number afresh and has a
    // reason to open an editor.
    grid->SelectProperty(text);
    ClickAt(ValuePoint(number));
    EXPECT_NE(grid->GetEditorControl(), nullptr);
}

// The four marks give three looks: 0 is normal black, 1 is bold black, and -1 and 2 are both red.
TEST_F(GuiGrid, MarksDrawDistinctly) {
    number->m_nChangeMark = 0;
    text->m_nChangeMark = 1;
    passwd->m_nChangeMark = -1;
    drop->m_nChangeMark = 2;
    for (CBasePgpMark* item : std::initializer_list<CBasePgpMark*>{number, text, passwd, drop}) item->Redraw();
    Pump();
    EXPECT_EQ(number->GetCell(1).GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(number->GetCell(1).GetFgCol(), *wxBLACK);
    EXPECT_EQ(text->GetCell(1).GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(text->GetCell(1).GetFgCol(), *wxBLACK);
    EXPECT_EQ(passwd->GetCell(1).GetFgCol(), wxColour(255, 0, 0));
    EXPECT_EQ(drop->GetCell(1).GetFgCol(), wxColour(255, 0, 0));
}

// Pixels darker than `level` on the screen in a rectangle of the grid's
// client area: the ink of the text and lines drawn there.
int Ink(CBasePGCtrl* grid, const wxRect& client, int level = 128) {
    const wxImage shot = qubotest::GrabScreen(wxRect(grid->ClientToScreen(client.GetPosition()), client.GetSize()));
    // A failed grab gives -1 and not 0, so the checks for more than zero ink fail and do not pass
    // by accident.
    if (!shot.IsOk()) return -1;
    int ink = 0;
    const unsigned char* rgb = shot.GetData();
    // The three colour bytes are summed and compared with three times the level, which tests their
    // average without dividing. At level 128 the limit is 384, so a grey of 192 (sum 576) is not
    // ink; at level 224 the limit is 672 and the same grey counts.
    for (int i = 0; i < shot.GetWidth() * shot.GetHeight(); ++i, rgb += 3)
        if (rgb[0] + rgb[1] + rgb[2] < 3 * level) ++ink;
    return ink;
}

// The value cell of an item, in the grid's client coordinates.
wxRect ValueCell(CBasePGCtrl* grid, wxPGProperty* p) {
    wxRect r = grid->GetPropertyRect(p, p);
    r.SetPosition(grid->CalcScrolledPosition(r.GetPosition()));
    // The cell is trimmed by two pixels at the sides and one at top and bottom, so that the
    // splitter and the grid's own row lines are not counted as ink.
    const int left = grid->GetSplitterPosition() + 2;
    return wxRect(left, r.y + 1, grid->GetClientSize().x - left - 2, grid->GetRowHeight() - 2);
}

// A changed value is drawn heavier than the same value as read, whatever the
// kind of item that holds it.
TEST_F(GuiGrid, AChangedValueIsDrawnBoldByEveryItemKind) {
    // The schedule item has no value after SetUp, and an empty cell would have no ink to compare.
    // The other three kinds already show something.
    sendTime->SetValue(wxVariant(wxString::FromUTF8("日曜日 09:30")));
    const std::pair<const char*, wxPGProperty*> items[] = {
        {"integer", number}, {"text", text}, {"drop-down", drop}, {"schedule", sendTime}};
    // The selection is cleared and the pointer moved off the frame, so that no highlight, editor
    // or hover effect changes the pixels being counted.
    grid->ClearSelection();
    sim.MouseMove(frame->GetScreenPosition() - wxPoint(10, 10));
    for (const auto& [kind, p] : items) {
        SCOPED_TRACE(kind);
        CBasePgpMark* item = CBasePGCtrl::AsItem(p);
        int ink[2] = {0, 0};
        // The mark also serves as the index into ink: 0 holds the value as read, 1 the changed
        // one.
        for (int mark : {0, 1}) {
            item->m_nChangeMark = mark;
            item->Redraw();
            grid->Refresh();
            Pump(200ms);
            ink[mark] = Ink(grid, ValueCell(grid, p));
        }
        EXPECT_GT(ink[0], 0);
        // Bold must give more than a tenth extra ink, in integer arithmetic: with 200 dark pixels
        // as read, the changed value needs at least 221. The margin keeps small drawing
        // differences from passing as bold.
        EXPECT_GT(ink[1], ink[0] * 11 / 10) << "as read " << ink[0] << ", changed " << ink[1];
    }
    ASSERT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_grid_changed_items.png"));
}

TEST_F(GuiGrid, PasswordShowsMaskOpensEmptyAndLeavingEmptyEmptiesIt) {
    // "secret1" has seven characters and shows as seven asterisks. The item's string form is
    // masked as well, so the plain text has to be read from the value itself.
    EXPECT_EQ(passwd->GetDisplayedString(), "*******");
    EXPECT_EQ(passwd->GetValueAsString(), "*******");
    ClickAt(ValuePoint(passwd));
    ASSERT_EQ(grid->GetSelection(), passwd);
    wxTextCtrl* edit = grid->GetEditorTextCtrl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), "");
    EXPECT_TRUE(edit->HasFlag(wxTE_PASSWORD));
    // Clicking another item ends the edit. The untouched empty editor counts as an entered empty
    // password: the old value is replaced, exactly one change event is sent, and the handler sees
    // an empty edit text.
    ClickAt(ValuePoint(number));
    EXPECT_EQ(passwd->GetValue().GetString(), "");
    EXPECT_EQ(passwd->GetDisplayedString(), "");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(passwdEditText, "");
}

TEST_F(GuiGrid, PasswordTakesTheTypedText) {
    ClickAt(ValuePoint(passwd));
    ASSERT_NE(grid->GetEditorTextCtrl(), nullptr);
    sim.Text("newpw9");
    Pump();
    // The typed text can be read while the editor is still open. The item's value and the change
    // event are checked only after Tab has ended the edit.
    EXPECT_EQ(passwd->GetEditText(), "newpw9");
    Tab();
    EXPECT_EQ(passwd->GetValue().GetString(), "newpw9");
    EXPECT_EQ(passwdEditText, "newpw9");
    EXPECT_EQ(passwd->GetDisplayedString(), "******");
}

TEST_F(GuiGrid, LimitBoxClicksToggleAsDescribed) {
    ASSERT_EQ(limit->m_nCheck, 1);
    EXPECT_EQ(limit->GetValue().GetString(), "100");
    const wxRect box = limit->GetCheckRect();
    ASSERT_FALSE(box.IsEmpty());
    // The check rectangle is in the same unscrolled coordinates as a property rectangle, so it
    // needs the same two conversions as in ValuePoint.
    const wxPoint boxCentre = grid->ClientToScreen(grid->CalcScrolledPosition(
        wxPoint(box.x + box.width / 2, box.y + box.height / 2)));

    ClickAt(boxCentre);  // checked -> unchecked, no editor to type in
    EXPECT_EQ(limit->m_nCheck, 0);
    EXPECT_EQ(grid->GetSelection(), limit);
    wxTextCtrl* edit = grid->GetEditorTextCtrl();
    // Two outcomes are accepted for a cleared box: no text editor at all, or one that is both
    // hidden and read-only.
    EXPECT_TRUE(edit == nullptr || (!edit->IsEditable() && !edit->IsShown()));

    ClickAt(boxCentre);  // unchecked -> checked, the editor opens
    EXPECT_EQ(limit->m_nCheck, 1);
    edit = grid->GetEditorTextCtrl();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsEditable());
    EXPECT_TRUE(edit->IsShown());
    EXPECT_GE(edit->GetPosition().x, box.GetRight());  // clear of the box
    // The text comes through clearing and ticking the box unchanged; the box switches the limit on
    // and off without erasing it.
    EXPECT_EQ(limit->GetValue().GetString(), "100");

    ClickAt(ValuePoint(number));
    EXPECT_EQ(limitOn, 1);  // the page's flag follows the box when the selection leaves
    // Here number is selected, so this one click both selects the limit item and toggles its box.
    // The flag then goes from 1 to 0 when the selection leaves again.
    ClickAt(boxCentre);
    EXPECT_EQ(limit->m_nCheck, 0);
    ClickAt(ValuePoint(number));
    EXPECT_EQ(limitOn, 0);
}

// The box and the value stay on screen while the item is selected: with the
// box cleared (the editor hidden) and ticked again (the editor open beside it).
TEST_F(GuiGrid, LimitBoxAndValueStayDrawnWhileTheItemIsSelected) {
    grid->Refresh();
    Pump();
    const wxRect box = limit->GetCheckRect();
    ASSERT_FALSE(box.IsEmpty());
    // This rectangle is in client coordinates, which is what Ink expects. Only boxCentre, used for
    // clicking, is taken on to screen coordinates.
    const wxRect boxOnScreen(grid->CalcScrolledPosition(box.GetPosition()), box.GetSize());
    const wxPoint boxCentre = grid->ClientToScreen(
        wxPoint(boxOnScreen.x + boxOnScreen.width / 2, boxOnScreen.y + boxOnScreen.height / 2));
    wxRect textArea = ValueCell(grid, limit);
    // The text area starts to the right of the box, so the box and its tick do not count as ink of
    // the value.
    textArea.SetLeft(boxOnScreen.GetRight() + 2);
    constexpr int kLine = 224;  // the box is drawn in light grey
    // Both ink counts are taken before the first click, as the baseline for the unselected item.
    const int boxInk = Ink(grid, boxOnScreen, kLine);
    const int textInk = Ink(grid, textArea);
    ASSERT_GT(boxInk, 0);
    ASSERT_GT(textInk, 0);

    ClickAt(boxCentre);  // cleared: the value stays, beside an empty box
    ASSERT_EQ(limit->m_nCheck, 0);
    ASSERT_EQ(grid->GetSelection(), limit);
    // The pointer leaves the window before measuring, because it was just clicked on the very box
    // whose pixels are counted.
    sim.MouseMove(frame->GetScreenPosition() - wxPoint(10, 10));
    Pump(300ms);
    EXPECT_GT(Ink(grid, boxOnScreen, kLine), 0);  // its frame, without the tick
    // Half the baseline is enough: a selected row may be drawn in other colours, and the check is
    // only that the value has not vanished.
    EXPECT_GT(Ink(grid, textArea), textInk / 2);
    ASSERT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_grid_limit_cleared.png"));

    ClickAt(boxCentre);  // ticked: the editor opens right of the box
    ASSERT_EQ(limit->m_nCheck, 1);
    ASSERT_NE(grid->GetEditorTextCtrl(), nullptr);
    sim.MouseMove(frame->GetScreenPosition() - wxPoint(10, 10));
    Pump(300ms);
    EXPECT_GT(Ink(grid, boxOnScreen, kLine), boxInk / 2);
    ASSERT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_grid_limit_editing.png"));
}

TEST_F(GuiGrid, LimitHintIsClearedWhenEditingBeginsOutsideTheBox) {
    limit->SetLimitText(u"値を入力してください");
    EXPECT_EQ(limit->GetValue().GetString(), wxString::FromUTF8("値を入力してください"));
    // The offset of 120 lands in the text part and not on the box, so the click starts editing and
    // does not toggle. The hint must then be gone from both m_strText and the value.
    ClickAt(ValuePoint(limit, 120));
    EXPECT_EQ(limit->m_strText, u"");
    EXPECT_EQ(limit->GetValue().GetString(), "");

    limit->SetLimitText(u"");
    // An empty limit text also clears the check, whereas the "100" given in SetUp leaves it set.
    EXPECT_EQ(limit->m_nCheck, 0);
    EXPECT_EQ(limit->GetValue().GetString(), "");  // an empty text keeps the value
}

TEST_F(GuiGrid, DropDownShowsTheOptionTextAndChoosesTheFirstOfEqualTexts) {
    EXPECT_EQ(drop->GetDisplayedString(), "ON");
    EXPECT_EQ(drop->GetChoices().GetCount(), 3u);  // "ON" listed once
    // 42 matches none of the options, so the item shows an empty text and not the number.
    drop->SetValue(wxVariant(42L));
    EXPECT_EQ(drop->GetDisplayedString(), "");
    wxVariant v;
    // IntToValue takes a position in the visible list and yields the option's value: position 0 is
    // "ON", which gives 1.
    ASSERT_TRUE(drop->IntToValue(v, 0));
    EXPECT_EQ(v.GetLong(), 1);
    // Texts are matched with case: "On" gives 3, and "on" matches nothing and is refused.
    ASSERT_TRUE(drop->StringToValue(v, "On"));
    EXPECT_EQ(v.GetLong(), 3);
    EXPECT_FALSE(drop->StringToValue(v, "on"));

    // The value 2 belongs to the second "ON", which has no list entry of its own, so the opened
    // drop-down selects entry 0, the first "ON".
    drop->SetValue(wxVariant(2L));
    ClickAt(ValuePoint(drop));
    ASSERT_EQ(grid->GetSelection(), drop);
    EXPECT_EQ(drop->GetChoiceSelection(), 0);
}

TEST_F(GuiGrid, DisabledDropDownPassesTabOn) {
    grid->SelectProperty(drop, true);
    Pump();
    // The item is disabled after it was selected, through the grid's own Enable and not through
    // the availability field. Tab must still move on from it.
    drop->Enable(false);
    Pump();
    ASSERT_EQ(grid->GetSelection(), drop);
    Tab();
    EXPECT_EQ(grid->GetSelection(), sendTime);
}

TEST_F(GuiGrid, IntegerItemTakesAText) {
    // The integer item accepts a string variant and shows it as it is, next to ordinary numbers.
    number->SetValue(wxVariant(wxString("---")));
    EXPECT_EQ(number->GetDisplayedString(), "---");
    number->SetValue(wxVariant(12L));
    EXPECT_EQ(number->GetDisplayedString(), "12");
    wxVariant v = number->GetValue();
    EXPECT_TRUE(number->StringToValue(v, "-35"));
    EXPECT_EQ(v.GetLong(), -35);
    // Input that is not a whole number is not refused: "-35" becomes a long, while "12a" is kept
    // as a string in the same variant. Readers of the value have to check its type.
    EXPECT_TRUE(number->StringToValue(v, "12a"));
    EXPECT_EQ(v.GetString(), "12a");
}

// Collects GTK's critical warnings while held.
class GtkCriticals {
public:
    GtkCriticals() {
        // The fatal flag is included so that criticals GLib treats as fatal also reach this
        // handler. The object passes its own address as user data and must stay in place while
        // registered.
        m_id = g_log_set_handler("Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL),
                                 &GtkCriticals::Collect, this);
    }
    ~GtkCriticals() { g_log_remove_handler("Gtk", m_id); }
    // A copy would remove the same handler id a second time, and the handler would still point at
    // the first object.
    GtkCriticals(const GtkCriticals&) = delete;
    GtkCriticals& operator=(const GtkCriticals&) = delete;

    // The warnings from the given one on, a line each.
    std::string Since(size_t first) const {
        // Called with an earlier Count, it returns only what came later, and an empty string if
        // nothing did.
        std::string text;
        for (size_t i = first; i < m_messages.size(); ++i) text += m_messages[i] + "\n";
        return text;
    }
    size_t Count() const { return m_messages.size(); }

private:
    // GLib needs a plain function, so this is static and gets the object back from the user data.
    // A null message is stored as an empty entry and still counts.
    static void Collect(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        static_cast<GtkCriticals*>(self)->m_messages.emplace_back(message ? message : "");
    }
    guint m_id = 0;
    std::vector<std::string> m_messages;
};

TEST_F(GuiGrid, KeysThatScrollTheGridLeaveNoGtkCriticalAndTheEditorOnItsRow) {
    // Three rows in view: keys from an open editor select an item out of view,
    // and the grid scrolls while the editor it left waits hidden for idle time.
    frame->SetClientSize(frame->GetClientSize().x, 3 * grid->GetRowHeight() + 2);
    Pump();
    GtkCriticals criticals;
    ClickAt(ValuePoint(number));
    ASSERT_EQ(grid->GetSelection(), number);
    ASSERT_NE(grid->GetEditorControl(), nullptr);

    struct Case {
        int key;
        const char* name;
    };
    const Case cases[] = {{WXK_PAGEDOWN, "Page_Down"}, {WXK_PAGEDOWN, "Page_Down"}, {WXK_PAGEUP, "Page_Up"},
                          {WXK_DOWN, "Down"},          {WXK_DOWN, "Down"},          {WXK_LEFT, "Left"},
                          {WXK_UP, "Up"},              {WXK_LEFT, "Left"},          {WXK_LEFT, "Left"}};
    int scrollsToSelection = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int viewBefore = grid->GetViewStart().y;
        wxPGProperty* before = grid->GetSelection();
        // The count is taken before each key, so a warning is reported under the key that caused
        // it.
        const size_t warned = criticals.Count();
        sim.Char(c.key);
        Pump();
        EXPECT_EQ(criticals.Since(warned), "");
        wxPGProperty* selected = grid->GetSelection();
        ASSERT_NE(selected, nullptr);
        // A key that leaves the selection where it was has no newly placed editor to check.
        if (selected == before) continue;
        if (grid->GetViewStart().y != viewBefore) ++scrollsToSelection;
        wxWindow* editor = grid->GetEditorControl();
        if (!editor) continue;
        // The editor sits where the grid puts a fresh one for the row.
        const wxRect placed = editor->GetRect();
        // Reselecting makes the grid build a new editor, whose place is the reference. The old
        // rectangle was copied beforehand and the control is fetched again afterwards, since the
        // old window may be gone.
        grid->ReselectProperty(selected, false);
        Pump();
        ASSERT_NE(grid->GetEditorControl(), nullptr);
        EXPECT_EQ(placed, grid->GetEditorControl()->GetRect());
        const wxRect row = grid->GetPropertyRect(selected, selected);
        const int rowTop = grid->CalcScrolledPosition(wxPoint(0, row.y)).y;
        // The comparison above would also pass if both editors were wrong in the same way, so the
        // place is checked against the row itself, to within half a row's height.
        EXPECT_LE(std::abs(placed.y - rowTop), grid->GetRowHeight() / 2);
        if (grid->GetViewStart().y > 0) {  // a picture of the editor in a scrolled grid
            EXPECT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_grid_scrolled.png"));
        }
        // Reselecting was done without focus, so it is given back here; the next key must go to
        // the open editor.
        grid->GetEditorControl()->SetFocus();
        Pump();
    }
    EXPECT_GE(scrollsToSelection, 2);  // down and up, or the keys proved nothing
}

wxButton* OpenPickerButton(GuiGrid* test, wxPGProperty* item, CBasePGCtrl* grid) {
    (void)test;
    grid->SelectProperty(item, true);
    Pump();
    // The picker button is the editor's secondary control. The cast gives null if there is none or
    // it is no button, so callers assert on the result.
    return wxDynamicCast(grid->GetEditorControlSecondary(), wxButton);
}

TEST_F(GuiGrid, PickerClosedByAClickOutsideLeavesTheItemUnchanged) {
    sendTime->SetValue(wxVariant(wxString::FromUTF8("日曜日 09:30")));
    grid->SelectProperty(sendTime, true);
    Pump();
    auto* button = wxDynamicCast(grid->GetEditorControlSecondary(), wxButton);
    ASSERT_NE(button, nullptr);
    const wxRect b = button->GetScreenRect();

    int stage = 0;
    bool placed = false, filled = false, stayedOpen = false;
    const wxPoint outside = ValuePoint(number);
    // The step works through stages, one per tick: 0 checks the dialog and clicks inside it, 1
    // proves it is still open and clicks outside. The later stages only let a few ticks pass, then
    // stop the timer if the picker has still not closed.
    PickerDriver driver([&](CDlgPgpPicker& picker) {
        auto& dlg = static_cast<CDlgPgpDLTime&>(picker);
        if (stage == 0) {
            const wxRect r = dlg.GetScreenRect();
            // Right edges must line up, and one free pixel row lies between button and dialog.
            // GetBottom is the last row inside: a button at y 100 with height 20 ends at 119, so
            // the dialog starts at 121.
            placed = r.GetRight() + 1 == b.GetRight() + 1 && r.y == b.GetBottom() + 2;
            // The lists are filled from the text "日曜日 09:30": day entry 1, hour entry 9 and minute
            // entry 3, since the minute entries go in steps of ten.
            filled = dlg.GetCheck()->IsChecked() && dlg.GetDayList()->GetSelection() == 1 &&
                     dlg.GetHourList()->GetSelection() == 9 && dlg.GetMinuteList()->GetSelection() == 3;
            dlg.GetDayList()->SetSelection(3);  // a change that must not be taken
            sim.MouseMove(r.GetPosition() + wxPoint(3, r.height - 3));
            sim.MouseClick();  // inside: stays open
            stage = 1;
            return true;
        }
        if (stage == 1) {
            stayedOpen = true;
            sim.MouseMove(outside);
            sim.MouseClick();
            stage = 2;
            return true;
        }
        return stage < 5 ? (++stage, true) : false;
    });
    driver.Start(150);
    // The driver is already running here, because the click opens a picker with its own event loop
    // and the steps have to run from inside that loop.
    sim.MouseMove(b.GetPosition() + wxPoint(b.width / 2, b.height / 2));
    Pump(60ms);
    sim.MouseClick();
    Pump(1500ms);
    driver.Stop();

    EXPECT_TRUE(driver.SawPicker());
    EXPECT_TRUE(placed);
    EXPECT_TRUE(filled);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(CDlgPgpPicker::GetActive(), nullptr);
    EXPECT_EQ(sendTime->GetValueAsString(), wxString::FromUTF8("日曜日 09:30"));
    // The item's text names day 1, yet the stored number is still 0: the numbers are not taken
    // over when the picker closes without OK.
    EXPECT_EQ(sendTime->m_nDay, 0);  // nothing stored
    EXPECT_EQ(grid->GetSelection(), sendTime);  // the outside click went no further
}

TEST_F(GuiGrid, SendTimePickerOkSetsTheTextAndUncheckedEmptiesIt) {
    auto* button = OpenPickerButton(this, sendTime, grid);
    ASSERT_NE(button, nullptr);
    bool openedOff = false;
    PickerDriver choose([&](CDlgPgpPicker& picker) {
        auto& dlg = static_cast<CDlgPgpDLTime&>(picker);
        // With an empty item the picker opens unchecked, with the day list disabled and the day
        // and hour lists at their first entries.
        openedOff = !dlg.GetCheck()->IsChecked() && !dlg.GetDayList()->IsEnabled() &&
                    dlg.GetDayList()->GetSelection() == 0 && dlg.GetHourList()->GetSelection() == 0;
        dlg.GetCheck()->SetValue(true);
        dlg.GetDayList()->SetSelection(1);
        dlg.GetHourList()->SetSelection(9);
        dlg.GetMinuteList()->SetSelection(3);
        // The OK event is handed straight to the button, so this test does not depend on pointer
        // positions.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dlg.GetOkButton());
        dlg.GetOkButton()->GetEventHandler()->ProcessEvent(ok);
        return false;
    });
    choose.Start(100);
    // This call returns only when the picker has closed, so the results set inside the step can be
    // checked right after it.
    sendTime->OnClickButton();
    EXPECT_TRUE(openedOff);
    EXPECT_EQ(sendTime->GetValueAsString(), wxString::FromUTF8("日曜日 09:30"));
    EXPECT_EQ(ScheduleTextToCode(ToU16String(sendTime->GetValueAsString())), u"110930");

    PickerDriver uncheck([&](CDlgPgpPicker& picker) {
        auto& dlg = static_cast<CDlgPgpDLTime&>(picker);
        dlg.GetCheck()->SetValue(false);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dlg.GetOkButton()->GetEventHandler()->ProcessEvent(ok);
        return false;
    });
    uncheck.Start(100);
    sendTime->OnClickButton();
    EXPECT_EQ(sendTime->GetValueAsString(), "");
    EXPECT_EQ(sendTime->m_nEnabled, 0);
    EXPECT_EQ(sendTime->m_nDay, 1);  // the numbers stay for the next opening
}

TEST_F(GuiGrid, IntervalPickerShowsTheDaysSendsFromTheDeviceClock) {
    const std::int64_t now = std::time(nullptr);
    // The device clock is set ten minutes ahead of the computer's, so that a picker using the
    // local time could be told from one using the device's.
    sendInterval->SetDeviceClock(now + 600, now);
    sendInterval->SetValue(wxVariant(wxString::FromUTF8("2時間間隔(00分)")));
    wxString times, nextHour;
    PickerDriver look([&](CDlgPgpPicker& picker) {
        auto& dlg = static_cast<CDlgPgpDLIntval&>(picker);
        // Both texts are read before the minutes change below, so they belong to the two-hour
        // interval at minute 00: twelve sends, from 00:00 to 22:00.
        times = dlg.GetSendTimes()->GetValue();
        nextHour = dlg.GetNextHour()->GetLabel();
        dlg.GetMinuteList()->SetSelection(3);
        qubotest::SaveScreenPng(dlg.GetScreenRect().Inflate(30), "gui_grid_picker.png");
        // Setting a wxChoice selection from code sends no event, so the choice event is built and
        // sent by hand to let the dialog react as it would to a user.
        wxCommandEvent changed(wxEVT_CHOICE, dlg.GetMinuteList()->GetId());
        changed.SetEventObject(dlg.GetMinuteList());
        changed.SetInt(3);
        dlg.GetMinuteList()->GetEventHandler()->ProcessEvent(changed);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dlg.GetOkButton()->GetEventHandler()->ProcessEvent(ok);
        return false;
    });
    look.Start(100);
    sendInterval->OnClickButton();
    EXPECT_EQ(times, "00:00 02:00 04:00 06:00 08:00 10:00 12:00 14:00 16:00 18:00 20:00 22:00 ");
    // The expected hour is computed from the device's time, now plus 600 seconds, with the
    // interval of 2 hours and minute 0.
    EXPECT_EQ(nextHour, ToWxString(NextSendHourText(FindNextSendTime(now + 600, 2, 0))));
    EXPECT_EQ(sendInterval->GetValueAsString(), wxString::FromUTF8("2時間間隔(30分)"));
}

// Puts the looks side by side in one picture: changed (bold), marked red, greyed out, and a
// selected schedule item with its editor open.
TEST_F(GuiGrid, ScreenshotOfAllItemKinds) {
    number->m_nChangeMark = 1;
    text->m_nChangeMark = -1;
    drop->m_nAvailability = -1;
    sendTime->SetValue(wxVariant(wxString::FromUTF8("日曜日 09:30")));
    sendInterval->SetValue(wxVariant(wxString::FromUTF8("1時間間隔(30分)")));
    for (CBasePgpMark* item : std::initializer_list<CBasePgpMark*>{number, text, drop}) item->Redraw();
    grid->SelectProperty(sendTime, true);
    Pump(400ms);
    ASSERT_TRUE(qubotest::SaveScreenPng(frame->GetScreenRect(), "gui_grid_items.png"));
    EXPECT_EQ(number->GetLabel(), wxString::FromUTF8("整数"));
}

}  // namespace

// This has to stand outside the unnamed namespace, since it defines a function declared in
// qubotest. It fixes the time zone, so that local times do not depend on the machine running the
// tests.
void qubotest::GuiTestMainOptions(GuiTestOptions& options) { options.timeZone = "Asia/Tokyo"; }
