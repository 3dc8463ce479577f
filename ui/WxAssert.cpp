/*
 * Replaces the toolkit's assertion handler with one that formats a single line, writes it to
 * stderr and passes it to an optional callback. The callback sits in one function-local static
 * shared by all threads, and is stored before the handler is installed.
 */
#include "ui/WxAssert.h"

#include <wx/debug.h>

#include <cstdio>

namespace {

std::function<void(const wxString&)>& Also() {
    static std::function<void(const wxString&)> also;
    return also;
}

void ReportAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    // A report that asserts in turn must not come round again.
    static thread_local bool reporting = false;
    // The flag is per thread: a nested assertion on the same thread is dropped, while other
    // threads still report.
    if (reporting) return;
    reporting = true;
    const wxString text = WxAssertLine(file, line, func, cond, msg);
    std::fprintf(stderr, "%s\n", text.utf8_str().data());
    std::fflush(stderr);
    if (const auto& also = Also()) also(text);
    reporting = false;
}

}  // namespace

wxString WxAssertLine(const wxString& file, int line, const wxString& func, const wxString& cond,
                      const wxString& msg) {
    wxString text = wxString::Format("wxWidgets assertion: %s:%d, %s, %s, %s", file, line, func, cond, msg);
    // One line, whatever the message holds.
    text.Replace("\r", " ");
    text.Replace("\n", " ");
    return text;
}

void ReportWxAssertions(std::function<void(const wxString& line)> also) {
    Also() = std::move(also);
    wxSetAssertHandler(ReportAssertion);
}
