/*
 * Copies the server group between its flat struct and the NSRV and ENCD groups of DeviceParams,
 * and holds two small text helpers. Values pass unchecked in both directions. Range and length
 * rules are therefore up to the callers.
 */
#include "core/pages/MailFtpSettings.h"

#include <charconv>

// The buffer holds every int32_t; the longest, -2147483648, takes 11 characters. to_chars writes
// no terminator, so the string is built from the written range.
std::u16string NumberText(int32_t value) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::u16string(buf, r.ptr);
}

std::u16string FormatArg(std::u16string_view format, std::u16string_view argument) {
    std::u16string out(format);
    // Only the first placeholder is replaced and the argument is not scanned again; a format
    // without one comes back unchanged.
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == u'%' && (out[i + 1] == u'd' || out[i + 1] == u's')) return out.replace(i, 2, argument);
    return out;
}

void LoadMailFtp(const DeviceParams& p, MailFtpSettings& g) {
    g.Email_SmtpSrv = p.NSRV.SMTPSV;
    g.Email_SmtpPort = p.NSRV.SMTPPT;
    g.Email_SenderNm = p.NSRV.DESCF;
    g.Email_Sender = p.NSRV.FROM;
    g.Email_Encode = p.ENCD.MAIL;
    g.Email_SmtpAuth = p.NSRV.AUTHEN;
    g.Email_SmtpAuID = p.NSRV.AUTHID;
    g.Email_SmtpAuPass = p.NSRV.AUTHPW;
    g.Email_PbstAuth = p.NSRV.BEFORE;
    g.Email_PopSrv = p.NSRV.POPSV;
    g.Email_PbstID = p.NSRV.POPID;
    g.Email_PbstPass = p.NSRV.POPPW;
    g.Ftp_FtpSrv = p.NSRV.FTPSV;
    g.Ftp_FtpID = p.NSRV.FTPID;
    g.Ftp_FtpPass = p.NSRV.FTPPW;
    g.Ftp_FtpPort = p.NSRV.FTPPT;
    g.Ftp_Encode = p.ENCD.FTP;
    g.Ftp_Pasv = p.NSRV.PASV;
}

// A field added to the struct needs a line here and in LoadMailFtp; with only one of them its
// edits are lost.
void StoreMailFtp(const MailFtpSettings& g, DeviceParams& p) {
    p.NSRV.SMTPSV = g.Email_SmtpSrv;
    p.NSRV.SMTPPT = g.Email_SmtpPort;
    p.NSRV.DESCF = g.Email_SenderNm;
    p.NSRV.FROM = g.Email_Sender;
    p.ENCD.MAIL = g.Email_Encode;
    p.NSRV.AUTHEN = g.Email_SmtpAuth;
    p.NSRV.AUTHID = g.Email_SmtpAuID;
    p.NSRV.AUTHPW = g.Email_SmtpAuPass;
    p.NSRV.BEFORE = g.Email_PbstAuth;
    p.NSRV.POPSV = g.Email_PopSrv;
    p.NSRV.POPID = g.Email_PbstID;
    p.NSRV.POPPW = g.Email_PbstPass;
    p.NSRV.FTPSV = g.Ftp_FtpSrv;
    p.NSRV.FTPID = g.Ftp_FtpID;
    p.NSRV.FTPPW = g.Ftp_FtpPass;
    p.NSRV.FTPPT = g.Ftp_FtpPort;
    p.ENCD.FTP = g.Ftp_Encode;
    p.NSRV.PASV = g.Ftp_Pasv;
}
