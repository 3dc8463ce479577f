/*
 * Makes a real page set over a test document and lets a test edit and inspect one page, chosen by
 * the template argument. A test fills the records through Dev and then calls Read; set is null
 * until then, so the helpers that reach the page need that call first. Edits go through the page,
 * and their effect is read back from its items, its current values and the site.
 */
#pragma once
// A transport's real page set over a test document, and the helpers the
// device, network and Web Viewer page tests share.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/pages/SettingsPages.h"
#include "platform/Cp932.h"
#include "tests/pages/TestPages.h"

namespace basicpages {

inline std::string U8(const std::u16string& s) { return qubo::cp932::ToUtf8(s); }
inline std::u16string U16(const char* utf8) { return qubo::cp932::FromUtf8(utf8); }

template <class Page>
class PageFixture : public ::testing::Test {
protected:
    pagetest::FakeSite site;
    CQuboDocData doc;
    std::unique_ptr<CSettingsPageSet> set;

    DeviceParams& Dev(int transport = 0) { return transport == 0 ? doc.m_usbEdit : doc.m_lanEdit; }
    // A complete read of the transport with the page shown.
    Page& Read(int transport = 0) {
        doc.m_usbRecv = doc.m_usbEdit;
        doc.m_lanRecv = doc.m_lanEdit;
        set = std::make_unique<CSettingsPageSet>(transport, &site, &doc);
        Page& p = PageOf();
        // Activated before the reload, which builds items for shown pages alone.
        p.OnSetActive();
        set->ReloadFromDoc();
        return p;
    }
    Page& PageOf() { return static_cast<Page&>(set->Page(Code())); }
    // Each page type used must supply its own definition, and the code must belong to that type,
    // since PageOf casts without a check.
    static int Code();
    const CPageItem& ItemOf(int id) { return *PageOf().FindItem(id); }
    int Mark(int id) { return ItemOf(id).m_nChangeMark; }
    std::u16string Shown(int id) {
        const PageValue& v = ItemOf(id).m_value;
        if (const auto* s = std::get_if<std::u16string>(&v)) return *s;
        const std::string n = std::to_string(std::get<int32_t>(v));
        return {n.begin(), n.end()};
    }
    std::u16string CurrentText(int id) { return std::get<std::u16string>(*PageOf().Current(id)); }
    int32_t CurrentNumber(int id) { return std::get<int32_t>(*PageOf().Current(id)); }
    int Edit(int id, const std::u16string& text) { return PageOf().OnPropertyChanged(id, text); }
    int Edit(int id, int32_t number) { return PageOf().OnPropertyChanged(id, number); }
    uint32_t LastPosted() { return site.posted.empty() ? 0 : site.posted.back(); }
};

}  // namespace basicpages
