#pragma once
// Texts cross between the UTF-16 logic and wxString only here.

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <string_view>

wxString ToWxString(std::u16string_view text);
std::u16string ToU16String(const wxString& text);

// The string table's text of `id` (platform/StringIds.h names the ids).
wxString ResText(std::uint32_t id);
