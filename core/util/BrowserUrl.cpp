#include "core/util/BrowserUrl.h"

std::u16string MakeBrowserUrl(std::u16string_view address) {
    std::u16string url(address);
    for (char16_t& c : url)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (url.starts_with(u"http://") || url.starts_with(u"https://")) return url;
    return u"http://" + url;
}
