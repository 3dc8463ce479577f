#pragma once
// The view's side of the LAN device lists: the lists reach the view's
// exchanges, its host and the LAN settings pages through it.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/comm/ViewComm.h"
#include "core/lan/LanListModel.h"
#include "core/pages/MailFtpPage.h"
#include "core/pages/SettingsPages.h"

// A read from the list starts afresh on the LAN settings pages that are shown:
// the e-mail/FTP group to its defaults, the grid emptied, the page not loaded.
// The recording and send-test pages keep theirs.
inline void ResetLanSettingsPages(CSettingsPageSet& pages) {
    for (int code : {PAGE_DEVICE, PAGE_NETWORK, PAGE_BROWSER, PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA, PAGE_DSPLIST,
                     PAGE_CLOCK}) {
        CSettingsPageModel& page = pages.Page(code);
        if (!page.m_nShown) continue;
        if (auto* mail = dynamic_cast<CMailFtpPage*>(&page)) mail->SetMailFtpDefaults();
        page.EmptyGrid();
    }
}

// The view's side for the list made of the view's exchanges and host; the
// address-list dialog comes from the caller.
class CLanListViewLink : public ILanListView {
public:
    CLanListViewLink(CQuboViewComm& comm, ICommHost& host, CSettingsPageSet* lanPages, std::function<void()> manage = {})
        : m_comm(comm), m_host(host), m_pPages(lanPages), m_manage(std::move(manage)) {}
    int HasUnsentLanSettings() override { return m_comm.HasUnsentSettings(kTransportLan); }
    bool IsClosing() override { return m_comm.IsClosing(); }
    int GetLanTarget(std::u16string& address, int32_t& port, std::u16string& password) override {
        const DeviceTarget read = m_comm.Target(kTransportLan);
        if (!read.Known()) return 0;
        address = read.address;
        port = read.port;
        password = read.password;
        return 1;
    }
    int LanRcvAll(std::u16string_view address, int32_t port, std::u16string_view password, uint32_t& serial,
                  std::u16string& name, char16_t& model) override {
        return m_comm.LanRcvAll(address, port, password, &serial, &name, &model);
    }
    void ResetLanSettingsPages() override {
        if (m_pPages) ::ResetLanSettingsPages(*m_pPages);
    }
    void RefreshAddressLists() override { m_host.RefreshAddressLists(); }
    void SetStatusText(std::u16string_view text) override { m_host.SetStatusText(text); }
    void ManageAddressList() override {
        if (m_manage) m_manage();
    }

private:
    CQuboViewComm& m_comm;
    ICommHost& m_host;
    CSettingsPageSet* m_pPages;
    std::function<void()> m_manage;
};
