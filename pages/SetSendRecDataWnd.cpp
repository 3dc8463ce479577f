/*
 * Makes the mail and FTP window for a CMailFtpPage, and the plain settings frame otherwise.
 */
#include "pages/MailFtpPageWnd.h"
#include "pages/PageWndFactory.h"

CSettingsPageWnd* CreateSetSendRecDataWnd(wxWindow* parent, CSettingsPageModel& model) {
    if (auto* page = dynamic_cast<CMailFtpPage*>(&model)) return new CMailFtpPageWnd(parent, *page);
    return new CSettingsPageWnd(parent, model);
}
