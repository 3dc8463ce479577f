#include "core/util/Folders.h"

#include "platform/Cp932.h"
#include "platform/Paths.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"

std::filesystem::path GetDataFolderPath(std::u16string_view productFolder) {
    auto docs = qubo::platform::DocumentsFolder();
    // Never the program folder: an installed program's folder is not the user's.
    if (!docs) return {};
    // The text carries the Windows separator in front ("\Norvane Corp").
    std::u16string company = LoadResString(IDS_COMPANY_FOLDER);
    std::size_t skip = company.find_first_not_of(u"\\/");
    company.erase(0, skip == std::u16string::npos ? company.size() : skip);
    std::filesystem::path path = *docs;
    if (!company.empty()) path /= qubo::cp932::ToUtf8(company);
    if (!productFolder.empty()) path /= qubo::cp932::ToUtf8(productFolder);
    return path;
}

std::filesystem::path GetDataFilePath(std::string_view fileName) {
    const std::filesystem::path folder = GetDataFolderPath(LoadResString(IDS_PRODUCT_FOLDER));
    return folder.empty() ? std::filesystem::path() : folder / fileName;
}
