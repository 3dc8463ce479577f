#pragma once
// The three e-mail/FTP pages of one transport on a document, without a window.

#include <gtest/gtest.h>

#include "core/pages/SettingsPages.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "tests/pages/TestPages.h"

namespace sendtest {

inline std::string U8(const std::u16string& s) { return qubo::cp932::ToUtf8(s); }

class SendPagesTest : public ::testing::Test {
protected:
    pagetest::FakeSite site;
    CQuboDocData doc;
    std::unique_ptr<CSettingsPageSet> usb;

    // The device as read: variant 5, an A2, a few group values.
    virtual void Device(DeviceParams& p) {
        p.m_nVariant = 5;
        p.m_cModel = kModelA2;
        p.NSRV.SMTPSV = u"smtp.example.com";
        p.NSRV.SMTPPT = 25;
        p.NSRV.FTPSV = u"ftp.example.com";
        p.NSRV.FTPPT = 21;
        p.NSRV.PASV = 1;
        p.CURP.INT = 60;
        p.CURP.FNAME = u"<name>";
        p.CURP.ATTACH = u"<name>";
        p.WARP.TM1 = p.WARP.TM2 = 60;
    }
    void SetUp() override {
        Device(doc.m_usbEdit);
        doc.m_usbRecv = doc.m_usbEdit;
        usb = std::make_unique<CSettingsPageSet>(kTransportUsb, &site, &doc);
        LinkMailFtpPages(*usb);
    }
    // The sheet made the three pages, then a complete read reloaded them.
    void ReadAll() {
        for (int code : {PAGE_CURRENT, PAGE_ALARM, PAGE_SENDRECDATA}) {
            usb->Page(code).OnInitDialog();
            usb->Page(code).OnSetActive();
        }
        usb->ReloadFromDoc();
    }
    CMailFtpPage& Mail(int code) { return static_cast<CMailFtpPage&>(usb->Page(code)); }
    CSetCurrent& Current() { return static_cast<CSetCurrent&>(usb->Page(PAGE_CURRENT)); }
    CSetAlarm& Alarm() { return static_cast<CSetAlarm&>(usb->Page(PAGE_ALARM)); }
    CSetSendRecData& Rec() { return static_cast<CSetSendRecData&>(usb->Page(PAGE_SENDRECDATA)); }
    // The item of the page's grid; a missing one fails the test that asks for it.
    static const CPageItem& Item(const CSettingsPageModel& p, int id) {
        static const CPageItem missing{};
        const CPageItem* item = p.FindItem(id);
        if (!item) ADD_FAILURE() << "no item " << id;
        return item ? *item : missing;
    }
    // The page's current value of a setting; a missing one fails the test that asks for it.
    static PageValue Value(const CSettingsPageModel& p, int id) {
        const PageValue* v = p.Current(id);
        if (!v) ADD_FAILURE() << "no value " << id;
        return v ? *v : PageValue{};
    }
    static int Mark(const CSettingsPageModel& p, int id) { return Item(p, id).m_nChangeMark; }
    static bool Visible(const CSettingsPageModel& p, int id) { return Item(p, id).m_bVisible; }
    static std::u16string Shown(const CSettingsPageModel& p, int id) {
        const auto* t = std::get_if<std::u16string>(&Item(p, id).m_value);
        return t ? *t : std::u16string();
    }
};

}  // namespace sendtest
