#pragma once
// A settings page for the tests: a name (UINF.NAME, 1 to 8 characters) and an
// interval (WEBP.INT, 10 to 3600), stored by the device page only, with any page's traits, a page check whose
// code the test chooses, and counters of the e-mail/FTP group hooks.

#include <memory>
#include <string>
#include <vector>

#include "core/pages/PageTree.h"
#include "core/pages/SettingsPages.h"

namespace pagetest {

inline constexpr int kName = 1;
inline constexpr int kInterval = 2;
inline constexpr uint32_t kBadName = 3250;  // a text of the table
inline constexpr uint32_t kBadInterval = 4002;  // no text: no box

class TestPage : public CSettingsPageModel {
public:
    explicit TestPage(const PageTraits& traits) : CSettingsPageModel(traits) {}

    int checkCode = PAGE_STORED;
    std::u16string checkText;
    bool busy = false;
    int stored = 0, mailStored = 0, mailCopied = 0, mailChecked = 0, mailLoaded = 0;

    void StoreMailFtpToDoc() override { ++mailStored; }
    void CopyMailFtpToSiblings() override { ++mailCopied; }
    void CheckMailFtpControls() override { ++mailChecked; }
    void LoadMailFtpFromDoc() override { ++mailLoaded; }
    bool IsBusy() const override { return busy; }

protected:
    void LoadValues(const DeviceParams& edit, const DeviceParams&) override {
        SetCurrent(kName, edit.UINF.NAME);
        SetCurrent(kInterval, edit.WEBP.INT);
    }
    // Only the device page writes the document, so that pages do not overwrite each other.
    void StoreValues(DeviceParams& edit) const override {
        ++const_cast<TestPage*>(this)->stored;
        if (PageCode() != PAGE_DEVICE) return;
        edit.UINF.NAME = std::get<std::u16string>(*Current(kName));
        edit.WEBP.INT = std::get<int32_t>(*Current(kInterval));
    }
    void DefineItems() override {
        AddItem(kName, PageItemKind::Text, 1400, 0);
        AddItem(kInterval, PageItemKind::Int, 1401, 0);
    }
    uint32_t ValidateEntry(int id, const PageValue& entered, PageValue& out) const override {
        if (id == kName) {
            const auto* s = std::get_if<std::u16string>(&entered);
            if (!s || s->empty() || s->size() > 8) return kBadName;
        } else {
            const auto* n = std::get_if<int32_t>(&entered);
            if (!n || *n < 10 || *n > 3600) return kBadInterval;
        }
        out = entered;
        return 0;
    }
    int CheckPage(std::u16string& text) override {
        text = checkText;
        return checkCode;
    }
};

// Records what the view would do for the pages.
class FakeSite : public IPageSite {
public:
    int32_t codes[2] = {0, 0};
    std::vector<uint32_t> posted;
    std::vector<std::u16string> boxes;
    int enables = 0, sends = 0, guides = 0, viewState = kViewVisible, transport = -1, tab = -1;
    std::vector<uint32_t> helps;

    int32_t& PageCode(int t) override { return codes[t == 0 ? 0 : 1]; }
    void PostShowMessage(uint32_t id) override { posted.push_back(id); }
    void ShowMessageBox(std::u16string_view text) override { boxes.emplace_back(text); }
    void EnablePages(bool, bool) override { ++enables; }
    void SendSettings() override { ++sends; }
    void ShowHelpTopic(uint32_t id) override { helps.push_back(id); }
    void ShowOperationGuide() override { ++guides; }
    int ViewState() override { return viewState; }
    void SetTransport(int t) override { transport = t; }
    void SaveTab(int t) override { tab = t; }
};

// The traits of the real page of each code.
inline PageTraits RealTraits(int code) {
    CSettingsPageSet real(0, nullptr, nullptr);
    return real.Page(code).Traits();
}

// A set whose ten pages are test pages with the real pages' traits.
inline std::unique_ptr<CSettingsPageSet> MakeTestSet(int transport, IPageSite* site, CQuboDocData* doc) {
    std::array<std::unique_ptr<CSettingsPageModel>, CSettingsPageSet::kPageCount> pages;
    for (int code = 0; code < CSettingsPageSet::kPageCount; ++code)
        pages[static_cast<size_t>(code)] = std::make_unique<TestPage>(RealTraits(code));
    return std::make_unique<CSettingsPageSet>(transport, site, doc, std::move(pages));
}

inline TestPage& At(CSettingsPageSet& set, int code) { return static_cast<TestPage&>(set.Page(code)); }

}  // namespace pagetest
