#pragma once
// The e-mail/FTP server group that the current-value, alarm and recorded-data
// sending pages share, and the state of its dialog controls without widgets.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/DeviceParams.h"

// Field order is the order of the DeviceParams slots SMTPSV .. PASV.
struct MailFtpSettings {
    std::u16string Email_SmtpSrv;
    int32_t Email_SmtpPort = 25;
    std::u16string Email_SenderNm;
    std::u16string Email_Sender;
    int32_t Email_Encode = 0;  // 0 ISO-2022-JP, 1 UTF-8
    int32_t Email_SmtpAuth = 0;
    std::u16string Email_SmtpAuID;
    std::u16string Email_SmtpAuPass;
    int32_t Email_PbstAuth = 0;
    std::u16string Email_PopSrv;
    std::u16string Email_PbstID;
    std::u16string Email_PbstPass;
    std::u16string Ftp_FtpSrv;
    std::u16string Ftp_FtpID;
    std::u16string Ftp_FtpPass;
    int32_t Ftp_FtpPort = 21;
    int32_t Ftp_Encode = 0;  // 0 none, 1 UTF-8, 2 EUC-JP
    int32_t Ftp_Pasv = 1;
    bool operator==(const MailFtpSettings&) const = default;
};

void LoadMailFtp(const DeviceParams& params, MailFtpSettings& group);
void StoreMailFtp(const MailFtpSettings& group, DeviceParams& params);

// Control ids of the group (the page template's right half).
inline constexpr int IDC_SMTP_SERVER = 1005;
inline constexpr int IDC_SMTP_PORT = 1006;
inline constexpr int IDC_SENDER_NAME = 1021;
inline constexpr int IDC_SENDER_ADDR = 1007;
inline constexpr int IDC_SMTP_AUTH_ID = 1009;
inline constexpr int IDC_SMTP_AUTH_PASS = 1010;
inline constexpr int IDC_POP_SERVER = 1012;
inline constexpr int IDC_POP_ID = 1013;
inline constexpr int IDC_POP_PASS = 1014;
inline constexpr int IDC_FTP_SERVER = 1016;
inline constexpr int IDC_FTP_ID = 1017;
inline constexpr int IDC_FTP_PASS = 1018;
inline constexpr int IDC_FTP_PORT = 1019;
inline constexpr int IDC_FTP_PASV = 1020;
inline constexpr int IDC_MAIL_ENCODE = 1074;
inline constexpr int IDC_FTP_ENCODE = 1075;
inline constexpr int IDC_SMTP_AUTH = 1076;

// A drop-down list without an edit part.
struct MailFtpList {
    std::vector<std::u16string> entries;
    int selection = -1;
    bool shown = false;  // the encoding lists start hidden; the authentication list is always shown
    std::u16string Text() const {
        return selection >= 0 && selection < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(selection)]
                                                                              : std::u16string();
    }
    void Select(int index) { selection = index >= 0 && index < static_cast<int>(entries.size()) ? index : -1; }
};

// What the group's controls hold: edits as typed, lists, the check box, and
// which of the two authentication sets is visible.
struct MailFtpControls {
    std::u16string smtpServer, smtpPort, senderName, senderAddr;
    MailFtpList mailEncode;
    MailFtpList auth{{}, -1, true};
    std::u16string authId, authPass, popServer, popId, popPass;
    bool smtpAuthShown = false;
    bool popShown = false;
    std::u16string ftpServer, ftpId, ftpPass, ftpPort;
    MailFtpList ftpEncode;
    bool pasv = false;
    int focus = 0;  // the control a failed check gave the focus to
};

// Decimal text of a number, without the locale.
std::u16string NumberText(int32_t value);
// The format with its first "%d" or "%s" replaced by the argument.
std::u16string FormatArg(std::u16string_view format, std::u16string_view argument);
