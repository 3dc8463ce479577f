#pragma once
// The device's event log: the ELOGS requests, the records of a read reply, the
// texts of a list row and the text export. No window here.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/StringIds.h"

// Buffers and the receive wait of the ELOGS exchanges.
inline constexpr int kLogRequestBuffer = 64;
inline constexpr int kLogReadReply = 40960;
inline constexpr int kLogClearReply = 10240;
inline constexpr int kLogRecvWait = 15;

// Record kinds that have a name.
inline constexpr int LOG_KIND_SYSTEM = 0;
inline constexpr int LOG_KIND_COMMAND = 1;
inline constexpr int LOG_KIND_LAN = 6;

struct LogEntry {
    uint32_t time = 0;  // seconds since 1970 as the device counts them; shown without a zone shift
    int32_t kind = 0;
    std::u16string text;

    bool operator==(const LogEntry&) const = default;
};

// ---- requests ----

// "ELOGS" with MODE=0, ACT=act, TIME=0 into the zero-filled buffer; the frame
// length, or a negative code when it does not fit.
int BuildLogReadRequest(int act, unsigned char* buf, int capacity);
// "ELOGS" with MODE=1.
int BuildLogClearRequest(unsigned char* buf, int capacity);

// ---- replies: never read at or past the received length ----

// The length n of the reply's DATA value (0: the device has no more log), or
// -1 when the reply has no DATA item.
int GetLogDataLength(const unsigned char* reply, int length);

// Appends the records of the reply's DATA value to entries, oldest first, and
// returns how many were added. A record shorter than its 8-byte header, or one
// that runs past the DATA value, ends the parse.
int ParseLogData(const unsigned char* reply, int length, std::vector<LogEntry>& entries);

// ---- texts ----

// The list's kind column: "System", "Command", "LAN", or empty.
std::u16string GetLogKindName(int kind);
// The export's kind: "SYS", "CMD", "LAN" or "---".
const char* GetLogKindCode(int kind);
// Column 0 of an entry: the time in the device's date format (DTIM FORM index).
std::u16string GetLogTimeText(const LogEntry& entry, int dateFormat);
// Times of that format among which the widest a column must hold is: one in
// each month, whose names differ in width, at two-digit day and hours.
std::vector<std::u16string> GetLogTimeSamples(int dateFormat);

// Column 0..2 of list row item: the newest entry stands first. Empty for a row
// or column that has no entry.
std::u16string GetLogItemText(const std::vector<LogEntry>& entries, long item, int column, int dateFormat);

// The export: one "time kind text\r\n" line per entry, oldest first, in CP932.
std::string BuildLogExport(const std::vector<LogEntry>& entries, int dateFormat);
// Writes it atomically; false when the file could not be written.
bool WriteLogExport(const std::filesystem::path& path, const std::vector<LogEntry>& entries, int dateFormat);
