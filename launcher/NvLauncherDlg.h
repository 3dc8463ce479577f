#pragma once
// The launcher's dialog: a column of picture buttons and, to their right, a
// large picture that follows the mouse. A click opens the button's target.

#include "launcher/LauncherItems.h"
#include "launcher/LauncherLayout.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/event.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MyButton;
class wxStaticBitmap;

// How targets are started; the defaults are the browser and SpawnDetached
// (with the program's exit code to `onExit`, from any thread).
// Tests put their own in (no real browser in tests).
struct LauncherOpeners {
    std::function<bool(const std::string& url)> openBrowser;
    std::function<bool(const std::vector<std::string>& argv, std::function<void(int exitCode)> onExit)> run;
};

class CNvLauncherDlg : public wxDialog {
public:
    CNvLauncherDlg(wxWindow* parent, const std::filesystem::path& folder, LauncherOpeners openers = {});
    ~CNvLauncherDlg() override;

    const std::vector<LauncherItem>& GetItems() const { return m_items; }
    MyButton* GetItemButton(std::size_t index) const { return index < m_buttons.size() ? m_buttons[index] : nullptr; }
    wxStaticBitmap* GetPictureCtrl() const { return m_picture; }
    // The picture shown: an item index, kDefaultPicture or kNoPicture.
    int GetShownPicture() const { return m_nShownPicture; }
    // How often the shown picture was replaced.
    int GetPictureChanges() const { return m_nPictureChanges; }

    // Opens the target of the item of a command id; ids without an item do nothing.
    void OnItemClicked(int commandId);
    void OnSetPicture(int picture);

private:
    class MouseFilter;

    void OnInitDialog();
    void CreateItemButtons();
    MyButton* CreateItemButton(int id, const LauncherItem& item);
    void LoadItemPicture(int pictureId);
    void LayoutItems();
    void OnMouseAt(const wxPoint& screen);
    // The desktop's viewer ended for a document.
    void OnViewerEnded(const std::string& document, int exitCode);

    MyButton* m_btnTemplate = nullptr;   // hidden; where and how big the column starts
    wxStaticBitmap* m_picture = nullptr;
    std::vector<MyButton*> m_buttons;    // item order; nullptr where a button could not be made
    std::vector<wxBitmap> m_pictures;    // item order; not IsOk() where a picture did not load
    wxBitmap m_defaultPicture;
    std::vector<LauncherItem> m_items;

    std::filesystem::path m_folder;
    LauncherOpeners m_openers;
    MouseFilter* m_filter = nullptr;
    // This dialog while it lives; what ends off this thread looks here first.
    std::shared_ptr<CNvLauncherDlg*> m_self;
    int m_nShownPicture = kNoPicture;
    int m_nPictureChanges = 0;
};
