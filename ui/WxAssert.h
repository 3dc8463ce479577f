#pragma once
// wxWidgets' own assertions in the installed programs. Its debug dialog means
// nothing to a user and stops the program, so an assertion is reported as one
// line on stderr instead, where support staff and the robustness run find it.

#include <wx/string.h>

#include <functional>

// "wxWidgets assertion: file:line, function, condition, message"
wxString WxAssertLine(const wxString& file, int line, const wxString& func, const wxString& cond,
                      const wxString& msg);

// From now on every assertion, on any thread, writes its line to stderr and
// hands it to also (the utility's trace); no dialog is shown.
void ReportWxAssertions(std::function<void(const wxString& line)> also = {});
