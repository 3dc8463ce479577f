// The launcher's dialog in a real window, driven by the simulated mouse.

#include "LauncherTestUtil.h"
#include "launcher/LaunchTarget.h"
#include "launcher/LauncherBitmaps.h"
#include "launcher/LauncherItems.h"
#include "launcher/MyButton.h"
#include "launcher/NvLauncherDlg.h"
#include "launcher/ProgramChooser.h"
#include "platform/StringTable.h"
#include "ui/WxText.h"

#include "tests/support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;
using launcher_test::RecordOf;
using launcher_test::TempFolder;
using launcher_test::WaitForRecord;
using launcher_test::WriteFile;
using launcher_test::WriteRecorder;

// Colours print as text in failure messages.
void PrintTo(const wxColour& c, std::ostream* os) { *os << c.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(); }

// The program chooser makes GIO read its content-type table, which it keeps for
// the life of the process; the system libraries have no frame pointers, so only
// a full unwind puts the function that the suppressions name into the stack.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using qubotest::Pump;

// Takes screen coordinates and grabs a one by one rectangle, so the wanted pixel is at (0, 0) of
// the image. It reads what is on the display at that moment, so the window must have been painted
// before the call.
wxColour ScreenPixel(const wxPoint& p) {
    const wxImage img = qubotest::GrabScreen(wxRect(p, wxSize(1, 1)));
    return wxColour(img.GetRed(0, 0), img.GetGreen(0, 0), img.GetBlue(0, 0));
}

// The expected side of the picture checks: the same point as PicturePixel, read from the bitmap
// itself. Comparing the two for equality works only while the picture is drawn unscaled from its
// top left corner.
wxColour BitmapPixel(int id, int x, int y) {
    const wxImage img = LoadLauncherBitmap(id).ConvertToImage();
    return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

// The colour the screen shows at a point of the large picture.
wxColour PicturePixel(CNvLauncherDlg& dlg, int x, int y) {
    return ScreenPixel(dlg.GetPictureCtrl()->GetScreenPosition() + wxPoint(x, y));
}

// Gives each test its own target folder, its own PATH folder and a dialog that exists only after
// Open(). Files and string overrides are put in place before Open(), then the mouse helpers drive
// the dialog and the recorders or urls show what was started.
class GuiLauncher : public testing::Test {
protected:
    void SetUp() override {
        // The desktop's viewer is a recording script first in PATH.
        WriteRecorder(bin.path() / "xdg-open");
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin.path().string() + ":" + m_oldPath).c_str(), 1);
    }

    void TearDown() override {
        // Null when a test ended before Open(). Destroy only queues a top-level window for
        // deletion, so the events pumped next let it go while PATH and the string overrides still
        // stand.
        if (dlg) dlg->Destroy();
        Pump(50ms);
        ::setenv("PATH", m_oldPath.c_str(), 1);
        // Keeps captions loaded by one test from reaching the dialog of the next.
        qubo::platform::ClearStringOverrides();
    }

    // Every target present: programs record their arguments, documents are plain files.
    void InstallTargets() {
        for (const char* program : {"Qubo_ZodozozUvo", "Plotwell", "NvUpdateTool"}) WriteRecorder(dir / program);
        for (const char* doc : {"Primerdoc.pdf", "Qubo_operation_guide.chm", "Driver.chm"}) WriteFile(dir / doc, "x");
    }

    // Replaces only the browser opener: it notes the address and reports success, so no browser
    // starts. Documents still take the default route, which finds the recording xdg-open through
    // PATH.
    void Open() {
        LauncherOpeners openers;
        openers.openBrowser = [this](const std::string& url) {
            urls.push_back(url);
            return true;
        };
        dlg = new CNvLauncherDlg(nullptr, dir, openers);
        dlg->Show();
        dlg->Raise();
        // Time for the window to be mapped and painted; positions and pixels are read from the
        // screen right after this.
        Pump(400ms);
    }

    // Screen coordinates, as the mouse simulator expects. Halves round down: x 10 and width 75
    // give 47.
    wxPoint Centre(wxWindow* w) const {
        const wxRect r = w->GetScreenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    void MoveTo(const wxPoint& p) {
        sim.MouseMove(p);
        Pump(200ms);
    }

    // The move is pumped before the press, so the button has already handled the pointer's arrival
    // when the click comes.
    void Click(wxWindow* w) {
        MoveTo(Centre(w));
        sim.MouseClick();
        Pump(200ms);
    }

    // One record serves all documents, so a test that opens several must remove it between clicks.
    std::filesystem::path ViewerRecord() const { return RecordOf(bin.path() / "xdg-open"); }

    // The space, the semicolon and the $( ) would split the path or run as a command if a launch
    // put it unquoted into a shell line.
    TempFolder temp{"Qubo Tools; $(touch x)"};
    // Initialised from temp, so it must stay declared after it.
    std::filesystem::path dir = temp.path();
    TempFolder bin;
    CNvLauncherDlg* dlg = nullptr;
    std::vector<std::string> urls;
    wxUIActionSimulator sim;

private:
    std::string m_oldPath;
};

TEST_F(GuiLauncher, ColumnOfButtonsBesideTheDefaultPicture) {
    Open();
    EXPECT_EQ(dlg->GetTitle(), "Qubo for Windows");
    const auto& items = dlg->GetItems();
    ASSERT_EQ(items.size(), 7u);
    wxRect first = dlg->GetItemButton(0)->GetRect();
    // Runs down the column: each button must start exactly where the one before it ended.
    int y = first.y;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        MyButton* b = dlg->GetItemButton(i);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->IsShown());
        // Window ids are the command ids less the offset, and command ids count up from 0x8000 in
        // item order, so the button of item 3 stands for 0x8003.
        EXPECT_EQ(b->GetId() + kItemWindowIdOffset, 0x8000 + static_cast<int>(i));
        EXPECT_EQ(b->GetLabel(), ToWxString(items[i].caption));
        const wxRect r = b->GetRect();
        EXPECT_EQ(r.x, first.x);
        EXPECT_EQ(r.width, first.width);
        EXPECT_EQ(r.y, y);  // no gaps
        EXPECT_GE(r.width, b->GetContentSize().x);
        y += r.height;
    }
    const wxRect pic = dlg->GetPictureCtrl()->GetRect();
    // The column has the same margin on both sides: with a margin of 10 and buttons 180 wide, the
    // picture starts at 200.
    EXPECT_EQ(pic.x, first.width + 2 * first.x);
    EXPECT_EQ(pic.y, 0);
    EXPECT_EQ(pic.width, 355);
    // GetRight is the last column inside the picture, hence the 1 added. The height is the larger
    // of column plus margin and picture: buttons ending at 300 with a margin of 8 give 308, so 355
    // wins.
    EXPECT_EQ(dlg->GetClientSize(), wxSize(pic.GetRight() + 1, std::max(y + first.y, 355)));

    EXPECT_EQ(dlg->GetShownPicture(), kDefaultPicture);
    EXPECT_EQ(PicturePixel(*dlg, 5, 5), BitmapPixel(IDB_PIC_DEFAULT, 5, 5));

    // For a person to look at.
    EXPECT_TRUE(qubotest::SaveScreenPng(wxRect(dlg->GetScreenPosition(), dlg->GetSize()), QUBO_SHOT_DIR "/launcher.png"));
}

TEST_F(GuiLauncher, PictureFollowsTheMouse) {
    Open();
    // Indexed by item. The last four share one bitmap, so among them only GetShownPicture tells
    // whether the picture followed the mouse.
    const int pictures[] = {IDB_PIC_SETTING_UTILITY, IDB_PIC_GRAPH, IDB_PIC_WEB_STORAGE, IDB_PIC_DOCUMENT,
                            IDB_PIC_DOCUMENT,        IDB_PIC_DOCUMENT, IDB_PIC_DOCUMENT};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        MyButton* b = dlg->GetItemButton(i);
        MoveTo(Centre(b));
        EXPECT_EQ(dlg->GetShownPicture(), i);
        EXPECT_EQ(PicturePixel(*dlg, 5, 5), BitmapPixel(pictures[i], 5, 5));
        EXPECT_TRUE(b->IsHighlighted());
        // The highlight: yellow gradient at the lower left, where no image or text is.
        const wxColour lit = ScreenPixel(b->GetScreenPosition() + wxPoint(4, b->GetSize().y - 4));
        // Yellow is strong red with little blue; the white of an unlit button has blue 255 and
        // fails here.
        EXPECT_LT(lit.Blue(), 160);
        EXPECT_GT(lit.Red(), 240);
    }
    // Within one button: no new picture.
    MyButton* b1 = dlg->GetItemButton(1);
    MoveTo(Centre(b1));
    // Read after the pointer has entered the button, because coming from the last item counts as a
    // change of its own.
    const int changes = dlg->GetPictureChanges();
    MoveTo(Centre(b1) + wxPoint(3, 1));
    MoveTo(Centre(b1) + wxPoint(-5, 2));
    EXPECT_EQ(dlg->GetShownPicture(), 1);
    EXPECT_EQ(dlg->GetPictureChanges(), changes);
    EXPECT_TRUE(qubotest::SaveScreenPng(wxRect(dlg->GetScreenPosition(), dlg->GetSize()),
                                        QUBO_SHOT_DIR "/launcher-hover.png"));

    // Onto the background below the buttons: the default picture, and no highlight left.
    MyButton* last = dlg->GetItemButton(6);
    MoveTo(wxPoint(last->GetScreenRect().x + 5, last->GetScreenRect().GetBottom() + 10));
    EXPECT_EQ(dlg->GetShownPicture(), kDefaultPicture);
    EXPECT_EQ(PicturePixel(*dlg, 5, 5), BitmapPixel(IDB_PIC_DEFAULT, 5, 5));
    EXPECT_FALSE(b1->IsHighlighted());
    // The same spot that was yellow while the button was lit.
    EXPECT_EQ(ScreenPixel(b1->GetScreenPosition() + wxPoint(4, b1->GetSize().y - 4)), *wxWHITE);
}

TEST_F(GuiLauncher, ClickOpensEachTarget) {
    InstallTargets();
    Open();
    struct Case {
        int item;
        const char* program;  // recording program, or nullptr for the viewer
        const char* document;
    };
    const Case cases[] = {
        {0, "Qubo_ZodozozUvo", nullptr},       {1, "Plotwell", nullptr},
        {3, nullptr, "Primerdoc.pdf"},         {4, nullptr, "Qubo_operation_guide.chm"},
        {5, nullptr, "Driver.chm"},            {6, "NvUpdateTool", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Without this, WaitForRecord could return the record left by the document before.
        std::filesystem::remove(ViewerRecord());
        Click(dlg->GetItemButton(c.item));
        if (c.program) {
            // A record is the argument count on the first line, then one argument per line.
            EXPECT_EQ(WaitForRecord(RecordOf(dir / c.program), 5s), "0\n");  // no arguments
        } else {
            // A path broken at its spaces would give a count above 1.
            EXPECT_EQ(WaitForRecord(ViewerRecord(), 5s), "1\n" + (dir / c.document).string() + "\n");
        }
    }
    // Checked before the web item is clicked, so an address noted by any other item shows up here.
    EXPECT_TRUE(urls.empty());
    Click(dlg->GetItemButton(2));
    EXPECT_EQ(urls, std::vector<std::string>{"https://www.skyvault.example/"});
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));  // the folder name never reached a shell
}

TEST_F(GuiLauncher, MissingTargetsAreIgnoredSilently) {
    WriteFile(dir / "Plotwell", "not runnable");  // present but not a program
    Open();
    // Taken after Open(), so the launcher itself is in the count.
    const std::size_t windows = wxTopLevelWindows.GetCount();
    for (int i : {0, 1, 3, 4, 5, 6}) Click(dlg->GetItemButton(i));
    // Nothing is expected to happen, so there is no event to wait for; a late launch gets this
    // long to show itself.
    Pump(500ms);
    EXPECT_FALSE(std::filesystem::exists(ViewerRecord()));
    EXPECT_EQ(wxTopLevelWindows.GetCount(), windows);  // no message box
    EXPECT_TRUE(dlg->IsShown());
}

TEST_F(GuiLauncher, CommandIdsWithoutAnItemDoNothing) {
    InstallTargets();
    Open();
    // The seven items hold 0x8000 to 0x8006, so 0x8007 is the first id past them. Each id is tried
    // as a button event and as a direct call.
    for (int id : {0x8007, 0x8010, 0x8064}) {
        wxCommandEvent ev(wxEVT_BUTTON, id - kItemWindowIdOffset);
        dlg->ProcessWindowEvent(ev);
        dlg->OnItemClicked(id);
    }
    dlg->OnItemClicked(0x7FFF);
    dlg->OnItemClicked(0x8065);
    Pump(500ms);
    for (const char* program : {"Qubo_ZodozozUvo", "Plotwell", "NvUpdateTool"})
        EXPECT_FALSE(std::filesystem::exists(RecordOf(dir / program)));
    EXPECT_FALSE(std::filesystem::exists(ViewerRecord()));
    EXPECT_TRUE(urls.empty());
    // The same route with an id that has an item does start it.
    wxCommandEvent ev(wxEVT_BUTTON, 0x8001 - kItemWindowIdOffset);
    // Shows that the event does reach the handler, without which the silence checked above would
    // prove nothing.
    dlg->ProcessWindowEvent(ev);
    EXPECT_EQ(WaitForRecord(RecordOf(dir / "Plotwell"), 5s), "0\n");
}

TEST_F(GuiLauncher, BlankCaptionFromTheDataFileHidesTheItem) {
    // Each line is a string id, a tab and the text. Here 134 is the caption of item 3, blanks
    // only, and 135 that of item 4.
    WriteFile(dir / "NvLauncher.strings", "134\t  \n135\tGuide\n");
    ASSERT_TRUE(qubo::platform::LoadStringOverrides(dir / "NvLauncher.strings"));
    InstallTargets();
    Open();
    MyButton* hidden = dlg->GetItemButton(3);
    EXPECT_FALSE(hidden->IsShown());
    EXPECT_FALSE(hidden->IsEnabled());
    EXPECT_EQ(dlg->GetItemButton(4)->GetLabel(), "Guide");
    // GetBottom is the last row inside the button: if item 2 ends at row 119, item 4 starts at
    // 120, in the hidden item's place.
    EXPECT_EQ(dlg->GetItemButton(4)->GetRect().y, dlg->GetItemButton(2)->GetRect().GetBottom() + 1);
    // Where the hidden button would be, the next one answers.
    MoveTo(Centre(dlg->GetItemButton(4)));
    EXPECT_EQ(dlg->GetShownPicture(), 4);
    dlg->OnItemClicked(0x8003);
    // A hidden item's id still maps to its target; only its button is gone.
    EXPECT_EQ(WaitForRecord(ViewerRecord(), 5s), "1\n" + (dir / "Primerdoc.pdf").string() + "\n");
}

}  // namespace

namespace {

// The desktop's program chooser on the screen, or nullptr.
GtkWidget* ShownChooser() {
    // The caller owns the list but not the windows in it, so only the list is freed. The mapped
    // test skips a chooser that exists but is not on screen.
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* i = windows; i && !found; i = i->next)
        if (GTK_IS_APP_CHOOSER_DIALOG(i->data) && gtk_widget_get_mapped(GTK_WIDGET(i->data)))
            found = GTK_WIDGET(i->data);
    g_list_free(windows);
    return found;
}

// Pumping between looks is what lets the dialog appear. When none comes, the call takes the whole
// limit and returns null.
GtkWidget* WaitForChooser(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (GtkWidget* chooser = ShownChooser()) return chooser;
        Pump(50ms);
    }
    return nullptr;
}

}  // namespace

TEST_F(GuiLauncher, DocumentWithoutAProgramOffersTheProgramChooser) {
    InstallTargets();
    Open();
    struct Case {
        int item;
        const char* document;
        int viewerExit;
        bool chooser;
    };
    const Case cases[] = {
        {4, "Qubo_operation_guide.chm", kViewerNoProgram, true},
        {5, "Driver.chm", kViewerNoProgram, true},
        {3, "Primerdoc.pdf", 0, false},  // the viewer opened it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // The viewer records what it got and ends with the case's code.
        WriteRecorder(bin.path() / "xdg-open");
        // Appended after the recorder's own lines, so the arguments are written before the script
        // ends. The script is written anew for each case; otherwise the first exit line would
        // decide them all.
        std::ofstream(bin.path() / "xdg-open", std::ios::app) << "exit " << c.viewerExit << "\n";
        std::filesystem::remove(ViewerRecord());
        Click(dlg->GetItemButton(c.item));
        const std::string path = (dir / c.document).string();
        EXPECT_EQ(WaitForRecord(ViewerRecord(), 5s), "1\n" + path + "\n");
        // The case without a chooser always waits its limit out, so that limit is the shorter one.
        GtkWidget* chooser = WaitForChooser(c.chooser ? 5s : 1s);
        if (!c.chooser) {
            EXPECT_EQ(chooser, nullptr);
            continue;
        }
        ASSERT_NE(chooser, nullptr);
        GFile* file = nullptr;
        // g_object_get hands over a reference of its own, and g_file_get_path a new string; both
        // are released below.
        g_object_get(chooser, "gfile", &file, nullptr);
        ASSERT_NE(file, nullptr);
        gchar* chosen = g_file_get_path(file);
        EXPECT_EQ(std::string(chosen ? chosen : ""), path);
        g_free(chosen);
        g_object_unref(file);
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(chooser)), GTK_WINDOW(dlg->GetHandle()));
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(chooser)));
        if (c.item == 4) {
            Pump(600ms);
            GdkRectangle r{};
            // Includes the window manager's frame and is in root window coordinates, as the screen
            // grab needs.
            gdk_window_get_frame_extents(gtk_widget_get_window(chooser), &r);
            ASSERT_TRUE(qubotest::SaveScreenPng(wxRect(r.x, r.y, r.width, r.height), "launcher-chooser.png"));
        }
        // Cancelled: the chooser goes and the launcher stays.
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        // Lets the response be handled, so the next case cannot find this chooser and take it for
        // its own.
        Pump();
        EXPECT_EQ(ShownChooser(), nullptr);
        EXPECT_TRUE(dlg->IsShown());
    }
}

// Calls OpenWithProgram directly, without a dialog, with the program a user would have picked. The
// test keeps ownership of info and releases it after the call.
TEST_F(GuiLauncher, ChosenProgramGetsTheDocumentAsItsArgument) {
    InstallTargets();
    const auto program = bin.path() / "viewer";
    WriteRecorder(program);
    GAppInfo* info = g_app_info_create_from_commandline(program.c_str(), "viewer", G_APP_INFO_CREATE_NONE, nullptr);
    ASSERT_NE(info, nullptr);
    const std::string path = (dir / "Driver.chm").string();
    EXPECT_TRUE(OpenWithProgram(info, path));
    g_object_unref(info);
    EXPECT_EQ(WaitForRecord(RecordOf(program), 5s), "1\n" + path + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));  // the folder name never reached a shell
}
