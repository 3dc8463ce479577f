/*
 * Looks up the message for a negative result code in a fixed table and loads its text by string
 * id. Several codes may share one string, but each code has one row. Both the table and the lookup
 * compare whole codes, so a code between two rows, such as -7205, has no message.
 */
#include "core/util/ErrorMessages.h"

#include "platform/StringIds.h"
#include "platform/StringTable.h"

// The array size is written here and in the header and must equal the number of rows. With too few
// rows the rest would be zero-filled, and code 0 would then be found as an error. Device STATUS
// 7-58, for example, is stored as -(7*1000+58) = -7058.
const std::array<ErrorMessageRow, 55> ErrorMessageTable = {{
    // communication library
    {-20, IDS_ERR_LAN_CONNECT},
    {-22, IDS_ERR_USB_OPEN},
    {-29, IDS_ERR_PASSWORD},
    {-28, IDS_ERR_RECV_TIMEOUT},
    {-30, IDS_ERR_CONNECT},
    {-26, IDS_ERR_RECV_DATA},
    // device STATUS 2-Y
    {-2001, IDS_ERR_DEV_FORMAT},
    {-2002, IDS_ERR_DEV_CHECKSUM},
    {-2003, IDS_ERR_DEV_TIMEOUT},
    {-2004, IDS_ERR_DEV_BUSY},
    {-2006, IDS_ERR_DEV_RECORDING},
    {-2007, IDS_ERR_DEV_REFUSED},
    {-2008, IDS_ERR_DEV_POWER_OFF},
    {-2009, IDS_ERR_DEV_SENSOR},
    // device STATUS 7-Y
    {-7001, IDS_ERR_DEV_LAN_BUSY},
    {-7002, IDS_ERR_DEV_IP_MISMATCH},
    {-7003, IDS_ERR_DEV_DHCP},
    {-7058, IDS_ERR_NET_MAIL},
    {-7059, IDS_ERR_NET_POP},
    {-7074, IDS_ERR_NET_CONNECTION},
    {-7075, IDS_ERR_NET_DENIED},
    {-7077, IDS_ERR_NET_POP},
    {-7078, IDS_ERR_NET_DENIED},
    {-7079, IDS_ERR_NET_POP},
    {-7081, IDS_ERR_NET_MAIL},
    {-7082, IDS_ERR_NET_MAIL},
    {-7083, IDS_ERR_NET_MAIL},
    {-7200, IDS_ERR_NET_TCPIP},
    {-7201, IDS_ERR_NET_TCPIP},
    {-7202, IDS_ERR_NET_TCPIP},
    {-7203, IDS_ERR_NET_TCPIP},
    {-7204, IDS_ERR_NET_TCPIP},
    {-7206, IDS_ERR_NET_PPP},
    {-7207, IDS_ERR_NET_TCPIP},
    {-7208, IDS_ERR_NET_TCPIP},
    {-7209, IDS_ERR_NET_TCPIP},
    {-7210, IDS_ERR_NET_PPP},
    {-7212, IDS_ERR_NET_TCPIP},
    {-7400, IDS_ERR_NET_WLAN},
    {-7401, IDS_ERR_NET_WLAN},
    {-7402, IDS_ERR_NET_WLAN},
    {-7403, IDS_ERR_NET_WLAN},
    {-7404, IDS_ERR_NET_WLAN},
    {-7405, IDS_ERR_NET_WLAN},
    {-7406, IDS_ERR_NET_WLAN},
    {-7407, IDS_ERR_NET_WLAN},
    {-7408, IDS_ERR_NET_WLAN},
    {-7507, IDS_ERR_NET_FTP},
    {-7508, IDS_ERR_NET_FTP},
    {-7509, IDS_ERR_NET_FTP},
    {-7510, IDS_ERR_NET_FTP},
    {-7511, IDS_ERR_NET_FTP},
    {-7512, IDS_ERR_NET_FTP},
    {-7513, IDS_ERR_NET_FTP},
    // ours: a request the frame builders cannot hold
    {-97, IDS_ERR_DATA_TOO_LONG},
}};

// The text is assigned only on a match, so a caller can put a default text in beforehand and keep
// it when 0 comes back.
int GetErrorMessage(std::int32_t code, std::u16string& text) {
    for (const ErrorMessageRow& row : ErrorMessageTable) {
        if (row.code == code) {
            text = LoadResString(row.stringId);
            return 1;
        }
    }
    return 0;
}
