#pragma once
// The launcher's entries: what each picture button shows and what it opens.
// No wxWidgets here.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// String-table ids of the launcher's texts (res/strings/launcher.txt).
enum : std::uint32_t {
    IDS_LAUNCHER_TITLE = 130,
    IDS_ITEM_SETTING_UTILITY = 131,
    IDS_ITEM_GRAPH = 132,
    IDS_ITEM_WEB_STORAGE = 133,
    IDS_ITEM_PRIMER = 134,
    IDS_ITEM_OPERATION_GUIDE = 135,
    IDS_ITEM_DRIVER_HELP = 136,
    IDS_ITEM_UPDATE = 138,
    IDS_WEB_STORAGE_URL = 139,
};

// Picture and icon ids; the launcher draws them itself.
enum : std::int32_t {
    IDI_LAUNCHER = 128,
    IDB_PIC_SETTING_UTILITY = 500,
    IDB_ICON_SETTING_UTILITY = 501,
    IDB_PIC_GRAPH = 502,
    IDB_ICON_GRAPH = 503,
    IDB_PIC_DEFAULT = 504,
    IDB_PIC_WEB_STORAGE = 505,
    IDB_ICON_WEB_STORAGE = 506,
    IDB_PIC_DOCUMENT = 507,
    IDB_ICON_DEFAULT = 508,
};

// Button i has the command id kItemCommandFirst + i; the whole range is routed
// to the click handler, ids without an item do nothing.
constexpr int kItemCommandFirst = 0x8000;
constexpr int kItemCommandLast = 0x8064;
// wxWidgets window ids must stay below 32767, so a button's window id is its
// command id less this offset.
constexpr int kItemWindowIdOffset = 0x2000;

struct LauncherItem {
    std::int32_t icon = 0;    // small image on the button; 0 = IDB_ICON_DEFAULT
    std::u16string caption;   // button text
    std::int32_t picture = 0; // large picture while the mouse is over the button
    std::string target;       // absolute path of the file to open, or a web address
};

// Text of a string-table id (the data file beside the launcher may replace it); "" when none.
std::u16string LoadLauncherString(std::uint32_t id);

// The launcher's own executable file, and its folder.
std::filesystem::path GetLauncherFile();
std::filesystem::path GetLauncherFolder();

// The optional text file named after the launcher: its own file name with the
// extension (if any) replaced by ".strings".
std::filesystem::path GetLauncherDataFile(const std::filesystem::path& launcherFile);

// The entries in button order, with their targets in the given folder.
std::vector<LauncherItem> BuildLauncherItems(const std::filesystem::path& folder);

// The image id a button shows for an item.
std::int32_t ButtonImageId(const LauncherItem& item);

// True when the caption holds nothing but white space; such a button is hidden.
bool IsBlankCaption(std::u16string_view caption);

// True for an http:// or https:// address that may go to the browser.
bool IsWebAddress(std::string_view text);
