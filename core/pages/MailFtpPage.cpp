/*
 * Keeps one page's e-mail and FTP server group in step with the device parameters, the state of
 * the dialog controls and the two sibling pages. Loading fills the group and its baseline,
 * ShowMailFtp turns the group into control state for the view, and CheckMailFtpControls goes the
 * other way and validates. Storing and copying take the group as it stands, so a check has to run
 * first to pick up what the user typed. The modified mask compares the group with the baseline. A
 * view is optional; without one the control state alone is the input and output.
 */
#include "core/pages/MailFtpPage.h"

#include "core/pages/SettingsPages.h"
#include "platform/Cp932.h"
#include "platform/StringIds.h"
#include "platform/StringTable.h"
#include "core/trace/Trace.h"
#include "core/util/AnsiText.h"
#include "core/util/Validators.h"

namespace {

constexpr int kTextLimit = 64;  // ANSI bytes of every text of the group

// Counts ANSI bytes, not characters, so a two-byte character uses two of the 64; exactly 64 still
// passes.
bool TooLong(const std::u16string& text) { return GetAnsiLength(text) > kTextLimit; }

}  // namespace

bool ReadPortText(std::u16string_view text, int32_t& port) {
    int32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
        // Testing after each digit keeps value at 655359 or less, far from overflow: "65536"
        // reaches 6553, then 65536, and is refused.
        if (value > 65535) return false;
    }
    // Written only on success, so a refused text leaves the caller's old port in place.
    port = value;
    return true;
}

void CMailFtpPage::LoadMailFtpValues(const DeviceParams& edit, const DeviceParams& recv) {
    // The variant decides which encoding lists ShowMailFtp offers. The baseline comes from the
    // received parameters, so a working copy that already differs from them counts as modified
    // straight after loading.
    m_nVariant = edit.m_nVariant;
    LoadMailFtp(edit, m_mailFtp);
    LoadMailFtp(recv, m_mailFtpBase);
}

void CMailFtpPage::CommitBaseline() {
    CSettingsPageModel::CommitBaseline();
    if (const DeviceParams* recv = ReceivedCopy()) LoadMailFtp(*recv, m_mailFtpBase);
}

void CMailFtpPage::LoadMailFtpFromDoc() {
    const DeviceParams* edit = WorkingCopy();
    if (!edit) return;
    LoadMailFtp(*edit, m_mailFtp);
    if (m_nLoaded) ShowMailFtp();
}

void CMailFtpPage::SetMailFtpDefaults() {
    // The defaults are the member initialisers of the struct, such as ports 25 and 21. The
    // baseline is untouched, so they show up as changes wherever they differ from it.
    m_mailFtp = MailFtpSettings{};
    if (m_nLoaded) ShowMailFtp();
}

void CMailFtpPage::ShowMailFtp() {
    if (m_nLoaded == 0) return;
    MailFtpControls& c = m_controls;
    const MailFtpSettings& g = m_mailFtp;
    // Lists: only variant 5 offers the encodings; 3 and 4 hide them.
    c.mailEncode.entries.clear();
    // Select accepts only an index inside entries, so a list has to be filled before its selection
    // is set; a list left empty ends with -1 and an empty Text().
    c.mailEncode.selection = -1;
    if (m_nVariant == 5) {
        c.mailEncode.shown = true;
        c.mailEncode.entries = {LoadResString(IDS_ENC_ISO2022JP), LoadResString(IDS_ENC_UTF8)};
    } else if (m_nVariant == 3 || m_nVariant == 4) {
        c.mailEncode.shown = false;
    }
    c.auth.entries = {LoadResString(IDS_AUTH_NONE), LoadResString(IDS_SMTP_AUTH), LoadResString(IDS_POP_BEFORE)};
    c.ftpEncode.entries.clear();
    c.ftpEncode.selection = -1;
    if (m_nVariant == 5) {
        c.ftpEncode.shown = true;
        c.ftpEncode.entries = {LoadResString(IDS_ENC_NONE), LoadResString(IDS_ENC_UTF8), LoadResString(IDS_ENC_EUCJP)};
    } else if (m_nVariant == 3 || m_nVariant == 4) {
        c.ftpEncode.shown = false;
    }

    c.smtpServer = g.Email_SmtpSrv;
    c.smtpPort = NumberText(g.Email_SmtpPort);
    c.senderName = g.Email_SenderNm;
    c.senderAddr = g.Email_Sender;
    if ((m_nVariant == 4 || m_nVariant == 5) && (g.Email_Encode == 0 || g.Email_Encode == 1))
        c.mailEncode.Select(g.Email_Encode);

    // SMTP authentication wins if both flags are 1. The edits of the hidden set keep their content
    // in the first two branches; only the last one blanks both sets.
    if (g.Email_SmtpAuth == 1) {
        c.auth.Select(1);
        c.smtpAuthShown = true;
        c.popShown = false;
        c.authId = g.Email_SmtpAuID;
        c.authPass = g.Email_SmtpAuPass;
    } else if (g.Email_PbstAuth == 1) {
        c.auth.Select(2);
        c.smtpAuthShown = false;
        c.popShown = true;
        c.popServer = g.Email_PopSrv;
        c.popId = g.Email_PbstID;
        c.popPass = g.Email_PbstPass;
    } else {
        c.auth.Select(0);
        c.smtpAuthShown = c.popShown = false;
        c.authId.clear();
        c.authPass.clear();
        c.popServer.clear();
        c.popId.clear();
        c.popPass.clear();
    }

    c.ftpServer = g.Ftp_FtpSrv;
    c.ftpId = g.Ftp_FtpID;
    c.ftpPass = g.Ftp_FtpPass;
    c.ftpPort = NumberText(g.Ftp_FtpPort);
    if ((m_nVariant == 5 && g.Ftp_Encode >= 0 && g.Ftp_Encode <= 2) ||
        (m_nVariant == 4 && (g.Ftp_Encode == 0 || g.Ftp_Encode == 1)))
        c.ftpEncode.Select(g.Ftp_Encode);
    c.pasv = g.Ftp_Pasv == 1;
    if (m_pPageView) m_pPageView->ShowControls(*this);
}

// The focus is recorded in the control state even without a view. A caller that only wants the
// focus passes string id 0 and drops the returned text.
std::u16string CMailFtpPage::SetErrorFocus(int id, uint32_t stringId) {
    m_controls.focus = id;
    if (m_pPageView) m_pPageView->FocusControl(id);
    return LoadResString(stringId);
}

void CMailFtpPage::ReadViewControls() {
    if (m_pPageView) m_pPageView->ReadControls(*this);
}

// Copies each text into the group before testing it, so a failed check still leaves the typed
// texts in m_mailFtp; only a refused port keeps its former number. Later failures overwrite
// earlier ones: an over-long SMTP server together with an over-long FTP user ID returns
// PAGE_FTP_INVALID with the focus on the user ID. A valid FTP port is taken over even after an
// earlier failure.
int CMailFtpPage::CheckMailFtpControls(std::u16string& text) {
    ReadViewControls();
    const MailFtpControls& c = m_controls;
    MailFtpSettings& g = m_mailFtp;
    int result = 0;
    // Every check runs; the last failure gives the code, the text and the focus.
    auto fail = [&](int control, uint32_t stringId, int code) {
        text = SetErrorFocus(control, stringId);
        result = code;
    };
    // A text too long, or with a character the device cannot hold.
    auto check = [&](int control, const std::u16string& value, uint32_t tooLong, uint32_t label, int code) {
        if (TooLong(value)) return fail(control, tooLong, code);
        if (const std::u16string bad = qubo::cp932::FirstUnencodable(value); !bad.empty()) {
            SetErrorFocus(control, 0);
            text = CharNotHeldMessage(LoadResString(label), bad);
            result = code;
        }
    };
    g.Email_SmtpSrv = c.smtpServer;
    check(IDC_SMTP_SERVER, g.Email_SmtpSrv, IDS_ERR_SMTP_SERVER, IDS_LBL_SMTP_SERVER, PAGE_MAIL_INVALID);
    if (!ReadPortText(c.smtpPort, g.Email_SmtpPort)) fail(IDC_SMTP_PORT, IDS_ERR_SMTP_PORT, PAGE_MAIL_INVALID);
    g.Email_SenderNm = c.senderName;
    check(IDC_SENDER_NAME, g.Email_SenderNm, IDS_ERR_SENDER_NAME, IDS_LBL_SENDER_NAME, PAGE_MAIL_INVALID);
    g.Email_Sender = c.senderAddr;
    check(IDC_SENDER_ADDR, g.Email_Sender, IDS_ERR_SENDER_ADDR, IDS_LBL_SENDER_ADDRESS, PAGE_MAIL_INVALID);
    g.Email_Encode = c.mailEncode.Text() == LoadResString(IDS_ENC_UTF8) ? 1 : 0;

    // The choice goes by entry text, not by index. Credentials of the method not chosen are
    // cleared in the group but not in the controls, and count as changes if the baseline had them.
    const std::u16string auth = c.auth.Text();
    if (auth == LoadResString(IDS_SMTP_AUTH)) {
        g.Email_SmtpAuth = 1;
        g.Email_PbstAuth = 0;
        g.Email_SmtpAuID = c.authId;
        check(IDC_SMTP_AUTH_ID, g.Email_SmtpAuID, IDS_ERR_SMTP_AUTH_ID, IDS_LBL_USER_ID, PAGE_MAIL_INVALID);
        g.Email_SmtpAuPass = c.authPass;
        check(IDC_SMTP_AUTH_PASS, g.Email_SmtpAuPass, IDS_ERR_SMTP_AUTH_PASS, IDS_LBL_PASSWORD, PAGE_MAIL_INVALID);
        g.Email_PopSrv.clear();
        g.Email_PbstID.clear();
        g.Email_PbstPass.clear();
    } else if (auth == LoadResString(IDS_POP_BEFORE)) {
        g.Email_SmtpAuth = 0;
        g.Email_PbstAuth = 1;
        g.Email_PopSrv = c.popServer;
        check(IDC_POP_SERVER, g.Email_PopSrv, IDS_ERR_POP_SERVER, IDS_LBL_POP3_SERVER, PAGE_MAIL_INVALID);
        g.Email_PbstID = c.popId;
        check(IDC_POP_ID, g.Email_PbstID, IDS_ERR_POP_ID, IDS_LBL_USER_ID, PAGE_MAIL_INVALID);
        g.Email_PbstPass = c.popPass;
        check(IDC_POP_PASS, g.Email_PbstPass, IDS_ERR_POP_PASS, IDS_LBL_PASSWORD, PAGE_MAIL_INVALID);
        g.Email_SmtpAuID.clear();
        g.Email_SmtpAuPass.clear();
    } else {
        g.Email_SmtpAuth = g.Email_PbstAuth = 0;
        g.Email_SmtpAuID.clear();
        g.Email_SmtpAuPass.clear();
        g.Email_PopSrv.clear();
        g.Email_PbstID.clear();
        g.Email_PbstPass.clear();
    }

    g.Ftp_FtpSrv = c.ftpServer;
    check(IDC_FTP_SERVER, g.Ftp_FtpSrv, IDS_ERR_FTP_SERVER, IDS_LBL_FTP_SERVER, PAGE_FTP_INVALID);
    g.Ftp_FtpID = c.ftpId;
    check(IDC_FTP_ID, g.Ftp_FtpID, IDS_ERR_FTP_ID, IDS_LBL_USER_ID, PAGE_FTP_INVALID);
    g.Ftp_FtpPass = c.ftpPass;
    check(IDC_FTP_PASS, g.Ftp_FtpPass, IDS_ERR_FTP_PASS, IDS_LBL_PASSWORD, PAGE_FTP_INVALID);
    // A bad FTP port speaks only when nothing before it failed.
    if (!ReadPortText(c.ftpPort, g.Ftp_FtpPort) && result == 0) fail(IDC_FTP_PORT, IDS_ERR_FTP_PORT, PAGE_FTP_INVALID);

    const std::u16string ftpEnc = c.ftpEncode.Text();
    // Any text other than the two named entries stores 0, and that includes the empty text of a
    // list without a selection.
    g.Ftp_Encode = ftpEnc == LoadResString(IDS_ENC_UTF8) ? 1 : ftpEnc == LoadResString(IDS_ENC_EUCJP) ? 2 : 0;
    g.Ftp_Pasv = c.pasv ? 1 : 0;
    return result;
}

// For callers that only need the group brought up to date: code and message are dropped, but a
// failure still moves the focus.
void CMailFtpPage::CheckMailFtpControls() {
    std::u16string ignored;
    CheckMailFtpControls(ignored);
}

void CMailFtpPage::StoreMailFtpToDoc() {
    if (DeviceParams* edit = WorkingCopy()) StoreMailFtp(m_mailFtp, *edit);
}

// Copies the current group but not the baseline, so each sibling goes on judging changes against
// its own. On a transport other than USB and LAN nothing is copied.
void CMailFtpPage::CopyMailFtpToSiblings() {
    if (m_nTransport != kTransportUsb && m_nTransport != kTransportLan) return;
    for (CMailFtpPage* sibling : m_pSiblings) {
        if (!sibling) continue;
        sibling->m_mailFtp = m_mailFtp;
        if (sibling->m_nShown) sibling->ShowMailFtp();
    }
}

// Each check overwrites the pending name, so the trace names the last differing field of each
// half: a changed server and a changed SMTP password give "Email_SmtpAuPass not IDLE". The line
// carries field names, not values. Both bits can be set at once.
int CMailFtpPage::GetMailFtpModifiedMask() const {
    const MailFtpSettings& a = m_mailFtp;
    const MailFtpSettings& b = m_mailFtpBase;
    std::u16string mail, ftp;
    auto check = [](std::u16string& pending, bool differs, const char16_t* name) {
        if (differs) pending = std::u16string(name) + u" not IDLE";
    };
    check(mail, a.Email_SmtpSrv != b.Email_SmtpSrv, u"Email_SmtpSrv");
    check(mail, a.Email_SmtpPort != b.Email_SmtpPort, u"Email_SmtpPort");
    check(mail, a.Email_SenderNm != b.Email_SenderNm, u"Email_SenderNm");
    check(mail, a.Email_Sender != b.Email_Sender, u"Email_Sender");
    check(mail, a.Email_Encode != b.Email_Encode, u"Email_Encode");
    check(mail, a.Email_SmtpAuth != b.Email_SmtpAuth, u"Email_SmtpAuth");
    check(mail, a.Email_SmtpAuID != b.Email_SmtpAuID, u"Email_SmtpAuID");
    check(mail, a.Email_SmtpAuPass != b.Email_SmtpAuPass, u"Email_SmtpAuPass");
    check(mail, a.Email_PbstAuth != b.Email_PbstAuth, u"Email_PbstAuth");
    check(mail, a.Email_PopSrv != b.Email_PopSrv, u"Email_PopSrv");
    check(mail, a.Email_PbstID != b.Email_PbstID, u"Email_PbstID");
    check(mail, a.Email_PbstPass != b.Email_PbstPass, u"Email_PbstPass");
    check(ftp, a.Ftp_FtpSrv != b.Ftp_FtpSrv, u"Ftp_FtpSrv");
    check(ftp, a.Ftp_FtpID != b.Ftp_FtpID, u"Ftp_FtpID");
    check(ftp, a.Ftp_FtpPass != b.Ftp_FtpPass, u"Ftp_FtpPass");
    check(ftp, a.Ftp_FtpPort != b.Ftp_FtpPort, u"Ftp_FtpPort");
    check(ftp, a.Ftp_Encode != b.Ftp_Encode, u"Ftp_Encode");
    check(ftp, a.Ftp_Pasv != b.Ftp_Pasv, u"Ftp_Pasv");
    int result = 0;
    if (!mail.empty()) result |= UNSENT_MAIL_GROUP;
    if (!ftp.empty()) result |= UNSENT_FTP_GROUP;
    if (result) SendTraceLine(mail + u" " + ftp);
    return result;
}

void CMailFtpPage::OnCbnSelchangeSmtpAuth() {
    // The widgets are read first because ShowControls writes the control state back at the end,
    // and text not yet read would be lost. The settings group itself does not change here.
    ReadViewControls();
    MailFtpControls& c = m_controls;
    const std::u16string auth = c.auth.Text();
    if (auth == LoadResString(IDS_SMTP_AUTH)) {
        c.smtpAuthShown = true;
        c.popShown = false;
    } else if (auth == LoadResString(IDS_POP_BEFORE)) {
        c.auth.Select(2);
        c.smtpAuthShown = false;
        c.popShown = true;
    } else {
        c.auth.Select(0);
        c.smtpAuthShown = c.popShown = false;
        // Switching between the two methods keeps the typed credentials; choosing none discards
        // all five.
        c.authId.clear();
        c.authPass.clear();
        c.popServer.clear();
        c.popId.clear();
        c.popPass.clear();
    }
    if (m_pPageView) m_pPageView->ShowControls(*this);
}

// Any non-zero mark counts, so an entry marked invalid (-1) is reported like a changed one. A
// marked item replaces the pending text passed in, which would also set the bit on its own. The
// group's mask traces a line of its own.
int CMailFtpPage::ModifiedMaskOf(std::initializer_list<std::pair<int, const char16_t*>> items, int bit,
                                 std::u16string pending) const {
    for (const auto& [id, name] : items)
        if (const CPageItem* item = FindItem(id); item && item->m_nChangeMark != 0)
            pending = std::u16string(name) + u" not IDLE";
    int result = 0;
    if (!pending.empty()) {
        SendTraceLine(pending);
        result = bit;
    }
    return result | GetMailFtpModifiedMask();
}

// A page of another type casts to null, which the copy skips. The links are raw pointers, so the
// pages must live as long as groups are copied between them.
void LinkMailFtpPages(CSettingsPageSet& set) {
    auto* current = dynamic_cast<CMailFtpPage*>(&set.Page(PAGE_CURRENT));
    auto* alarm = dynamic_cast<CMailFtpPage*>(&set.Page(PAGE_ALARM));
    auto* rec = dynamic_cast<CMailFtpPage*>(&set.Page(PAGE_SENDRECDATA));
    if (current) current->SetSiblings(alarm, rec);
    if (alarm) alarm->SetSiblings(current, rec);
    if (rec) rec->SetSiblings(current, alarm);
}

int32_t CMailFtpPage::Int(int id) const {
    const PageValue* v = Current(id);
    const auto* n = v ? std::get_if<int32_t>(v) : nullptr;
    return n ? *n : 0;
}

std::u16string CMailFtpPage::Text(int id) const {
    const PageValue* v = Current(id);
    const auto* t = v ? std::get_if<std::u16string>(v) : nullptr;
    return t ? *t : std::u16string();
}

int CMailFtpPage::Mark(int id) const {
    const CPageItem* item = FindItem(id);
    return item ? item->m_nChangeMark : 0;
}

// An entry that is not a number must hold a text, since std::get throws otherwise. "30 s" gives
// 30, "-5" gives -5, and an empty text gives 0.
int32_t CMailFtpPage::EnteredNumber(const PageValue& entered) {
    if (const auto* n = std::get_if<int32_t>(&entered)) return *n;
    const std::u16string& text = std::get<std::u16string>(entered);
    // The leading number, as the list's value text reads.
    int32_t value = 0;
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative || (!text.empty() && text[0] == u'+')) i = 1;
    // The bound stops the loop before value can pass 999999999, so it cannot overflow.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000000; ++i)
        value = value * 10 + (text[i] - u'0');
    return negative ? -value : value;
}
