#include "launcher/LauncherItems.h"

#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"

namespace fs = std::filesystem;

std::u16string LoadLauncherString(std::uint32_t id) { return LoadResString(id); }

fs::path GetLauncherFile() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

fs::path GetLauncherFolder() { return qubo::platform::ProgramFolder(); }

fs::path GetLauncherDataFile(const fs::path& launcherFile) {
    // Only the file name loses its extension: a dot in a folder name must not cut the path.
    fs::path file = launcherFile;
    file.replace_extension(".strings");
    return file;
}

std::vector<LauncherItem> BuildLauncherItems(const fs::path& folder) {
    // No folder, no file: a bare name would be looked up wherever the launcher was started.
    auto file = [&](const char* name) { return folder.empty() ? std::string() : (folder / name).string(); };
    // The address comes from replaceable data, so only a web address is taken.
    std::string web = qubo::cp932::ToUtf8(LoadLauncherString(IDS_WEB_STORAGE_URL));
    if (!IsWebAddress(web)) web.clear();
    return {
        {IDB_ICON_SETTING_UTILITY, LoadLauncherString(IDS_ITEM_SETTING_UTILITY), IDB_PIC_SETTING_UTILITY,
         file("Qubo_ZodozozUvo")},
        {IDB_ICON_GRAPH, LoadLauncherString(IDS_ITEM_GRAPH), IDB_PIC_GRAPH, file("Plotwell")},
        {IDB_ICON_WEB_STORAGE, LoadLauncherString(IDS_ITEM_WEB_STORAGE), IDB_PIC_WEB_STORAGE, web},
        {0, LoadLauncherString(IDS_ITEM_PRIMER), IDB_PIC_DOCUMENT, file("Primerdoc.pdf")},
        {0, LoadLauncherString(IDS_ITEM_OPERATION_GUIDE), IDB_PIC_DOCUMENT, file("Qubo_operation_guide.chm")},
        {0, LoadLauncherString(IDS_ITEM_DRIVER_HELP), IDB_PIC_DOCUMENT, file("Driver.chm")},
        {0, LoadLauncherString(IDS_ITEM_UPDATE), IDB_PIC_DOCUMENT, file("NvUpdateTool")},
    };
}

std::int32_t ButtonImageId(const LauncherItem& item) { return item.icon != 0 ? item.icon : IDB_ICON_DEFAULT; }

bool IsBlankCaption(std::u16string_view caption) {
    for (char16_t c : caption) {
        const bool space = c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u3000';
        if (!space) return false;
    }
    return true;
}

bool IsWebAddress(std::string_view text) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (text.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    if (!startsWithNoCase("http://") && !startsWithNoCase("https://")) return false;
    // No white space or control characters: the address goes to another program whole.
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}
