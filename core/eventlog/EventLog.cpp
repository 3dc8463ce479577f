/*
 * Builds the ELOGS command frames, unpacks the DATA value of a reply into LogEntry records, and
 * turns those records into list cells or export lines. Parsing appends, so a caller that reads in
 * several passes collects one vector in arrival order. The list reverses that order by index,
 * while the export walks it forward. The functions keep no state of their own between calls.
 */
#include "core/eventlog/EventLog.h"

#include <cstring>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "core/proto/ComData.h"
#include "core/util/DateFormats.h"

namespace {

// Byte 0 of a record is its whole size, header included, byte 1 its kind, bytes 4 to 7 its time;
// the text starts at byte 8. Bytes 2 and 3 are not read.
constexpr std::size_t kRecordHeader = 8;

}  // namespace

// ---- requests ----

int BuildLogReadRequest(int act, unsigned char* buf, int capacity) {
    // The test also keeps a negative capacity from turning into a huge size_t.
    if (capacity > 0) std::memset(buf, 0, static_cast<std::size_t>(capacity));
    int n = St_ComData_BeginCmd(u"ELOGS", buf, capacity);
    // n is the running result: each call takes the one before it, so the calls cannot be reordered
    // or have a result dropped.
    n = St_ComData_AddIntParam(u"MODE", 0, buf, capacity, n);
    n = St_ComData_AddIntParam(u"ACT", act, buf, capacity, n);
    n = St_ComData_AddIntParam(u"TIME", 0, buf, capacity, n);
    return St_ComData_EndCmd(buf, capacity, n);
}

int BuildLogClearRequest(unsigned char* buf, int capacity) {
    if (capacity > 0) std::memset(buf, 0, static_cast<std::size_t>(capacity));
    int n = St_ComData_BeginCmd(u"ELOGS", buf, capacity);
    n = St_ComData_AddIntParam(u"MODE", 1, buf, capacity, n);
    return St_ComData_EndCmd(buf, capacity, n);
}

// ---- replies ----

int GetLogDataLength(const unsigned char* reply, int length) {
    return St_ComData_FindParam(reply, length, u"DATA", nullptr, 0);
}

int ParseLogData(const unsigned char* reply, int length, std::vector<LogEntry>& entries) {
    const int n = GetLogDataLength(reply, length);
    // Covers both the empty DATA value (0) and the missing one (-1).
    if (n <= 0) return 0;
    // The item walk has checked that the value lies within the received bytes.
    std::vector<unsigned char> data(static_cast<std::size_t>(n));
    if (St_ComData_FindParam(reply, length, u"DATA", data.data(), n) != n) return 0;

    // Records are bounded by the DATA value itself, not by the frame's length
    // field: the items after DATA are no records.
    int added = 0;
    std::size_t pos = 0;
    // pos never passes data.size(), because each size is checked before it is added, so the
    // unsigned subtraction cannot wrap. Up to 7 bytes left at the end are ignored.
    while (data.size() - pos >= kRecordHeader) {
        const std::size_t size = data[pos];
        // A size of 0 would otherwise keep pos in place and loop forever. Records before the bad
        // one stay in entries and are counted.
        if (size < kRecordHeader || size > data.size() - pos) break;
        const unsigned char* rec = data.data() + pos;
        LogEntry e;
        e.kind = rec[1];
        // Low byte first: 02 01 00 00 gives 258. The casts come before the shifts because a byte
        // of 128 or more, promoted to int, would not fit when shifted by 24.
        e.time = static_cast<uint32_t>(rec[4]) | (static_cast<uint32_t>(rec[5]) << 8) |
                 (static_cast<uint32_t>(rec[6]) << 16) | (static_cast<uint32_t>(rec[7]) << 24);
        std::string_view text(reinterpret_cast<const char*>(rec + kRecordHeader), size - kRecordHeader);
        // The text ends at the first NUL; without one it fills the record, at most 255 - 8 = 247
        // bytes.
        if (auto z = text.find('\0'); z != std::string_view::npos) text = text.substr(0, z);
        e.text = qubo::cp932::Decode(text);
        entries.push_back(std::move(e));
        ++added;
        pos += size;
    }
    return added;
}

// ---- texts ----

std::u16string GetLogKindName(int kind) {
    switch (kind) {
    case LOG_KIND_SYSTEM: return LoadResString(IDS_LOG_KIND_SYSTEM);
    case LOG_KIND_COMMAND: return LoadResString(IDS_LOG_KIND_COMMAND);
    case LOG_KIND_LAN: return LoadResString(IDS_LOG_KIND_LAN);
    default: return {};
    }
}

// The codes are all three characters long, unnamed kinds included, so the kind takes the same
// width in each export line.
const char* GetLogKindCode(int kind) {
    switch (kind) {
    case LOG_KIND_SYSTEM: return "SYS";
    case LOG_KIND_COMMAND: return "CMD";
    case LOG_KIND_LAN: return "LAN";
    default: return "---";
    }
}

std::u16string GetLogTimeText(const LogEntry& entry, int dateFormat) {
    // Widening the unsigned count keeps times from 2^31 upwards positive.
    return FormatUtcTime(static_cast<std::int64_t>(entry.time), dateFormat);
}

std::vector<std::u16string> GetLogTimeSamples(int dateFormat) {
    // 2026-01-28 23:58:58 UTC, then the same day of the later months.
    constexpr std::int64_t kJan28 = 1769644738;
    // Days from 1 January to the first of each month in a year without a leap day, such as 2026.
    // Added to 28 January they give the 28th of each month: 31 leads to 28 February.
    constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::vector<std::u16string> out;
    for (const int days : kDaysBefore) out.push_back(FormatUtcTime(kJan28 + days * 86400LL, dateFormat));
    return out;
}

std::u16string GetLogItemText(const std::vector<LogEntry>& entries, long item, int column, int dateFormat) {
    const long count = static_cast<long>(entries.size());
    if (item < 0 || item >= count) return {};
    // With 5 entries, row 0 takes index 4 and row 4 takes index 0.
    const LogEntry& e = entries[static_cast<std::size_t>(count - 1 - item)];
    switch (column) {
    case 0: return GetLogTimeText(e, dateFormat);
    case 1: return GetLogKindName(e.kind);
    case 2: return e.text;
    default: return {};
    }
}

std::string BuildLogExport(const std::vector<LogEntry>& entries, int dateFormat) {
    std::string out;
    for (const LogEntry& e : entries) {
        std::u16string line = GetLogTimeText(e, dateFormat);
        line += u' ';
        // The codes are plain ASCII, so each char widens to the same UTF-16 unit.
        for (const char* c = GetLogKindCode(e.kind); *c; ++c) line += static_cast<char16_t>(*c);
        line += u' ';
        line += e.text;
        line += u"\r\n";
        out += qubo::cp932::Encode(line);
    }
    return out;
}

bool WriteLogExport(const std::filesystem::path& path, const std::vector<LogEntry>& entries, int dateFormat) {
    return qubo::platform::WriteFileAtomic(path, BuildLogExport(entries, dateFormat));
}
