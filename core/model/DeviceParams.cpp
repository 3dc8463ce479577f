/*
 * Tells which groups of device settings were edited, resets the edited set, and works out what the
 * device's clock shows now. IsGroupChanged finds a group by its write command, and GroupChanged
 * then compares the edited and the received value of the fields that are sent. A compile-time
 * check ties each group's own write order to those same fields. SetDeviceClock keeps a clock text
 * together with the time it belongs to, and DeviceClockAt moves it on by the seconds passed since.
 */
#include "core/model/DeviceParams.h"

#include <ctime>

#include "core/model/ParamFields.h"
#include "platform/Cp932.h"

void ResetWorkingParams(ParamsPair pair)
{
    // Saved first because the assignment below puts every member of edit back to its default; this
    // one has to survive it.
    const uint8_t ch2Unit = pair.edit.m_byCh2Unit;
    pair.edit = DeviceParams{};
    pair.edit.m_byCh2Unit = ch2Unit;
}

namespace {

// The device may store the zone name cut to its byte limit; a working name
// that begins with the stored one is therefore not a change.
bool ZoneChanged(const std::u16string& edit, const std::u16string& recv)
{
    // With "Asia/Tok" stored, a working "Asia/Tokyo" is no change, but "Asia/Seoul" or the shorter
    // "Asia" is.
    return edit.compare(0, recv.size(), recv) != 0;
}

template <class G>
bool FieldChanged(const ParamField<G>& f, const G& e, const G& r)
{
    switch (f.kind) {
    case FieldKind::Text:
        // A text counts as changed only when the device would receive other bytes.
        return f.conv == FieldConv::ZoneCut ? ZoneChanged(e.*f.text, r.*f.text)
                                            : e.*f.text != r.*f.text &&
                                                  qubo::cp932::Encode(e.*f.text) != qubo::cp932::Encode(r.*f.text);
    case FieldKind::Int:
        return e.*f.num != r.*f.num;
    case FieldKind::Hex:
        return e.*f.hex != r.*f.hex;
    }
    return false;
}

template <class G>
bool GroupChanged(const ParamGroup<G>& g, const DeviceParams& e, const DeviceParams& r)
{
    bool changed = false;
    ForEachSentField(g, [&](const ParamField<G>& f) {
        // Once one field differs, the remaining ones are still visited but no longer compared.
        changed = changed || FieldChanged(f, e.*g.member, r.*g.member);
    });
    // The zone settings are sent together with the time server.
    if (g.hook == GroupHook::Clock)
        changed = changed || e.NSRV.SNTP1 != r.NSRV.SNTP1;
    return changed;
}

// Every sent field once in a group's own write order.
template <class G>
constexpr bool WriteOrderCoversSentFields(const ParamGroup<G>& g)
{
    // An empty list means that the group has no order of its own, so there is nothing to check.
    if (g.writeOrder.empty())
        return true;
    std::size_t sent = 0;
    for (const auto& f : g.fields)
        sent += f.sent ? 1 : 0;
    if (g.writeOrder.size() != sent)
        return false;
    // With equal counts, indexes that are in range, sent and free of repeats must cover each sent
    // field once. If fields 0, 2 and 3 are sent, {2, 0, 3} passes and {2, 0, 2} fails.
    for (std::size_t j = 0; j < g.writeOrder.size(); ++j) {
        if (g.writeOrder[j] >= g.fields.size() || !g.fields[g.writeOrder[j]].sent)
            return false;
        for (std::size_t k = 0; k < j; ++k)
            if (g.writeOrder[k] == g.writeOrder[j])
                return false;
    }
    return true;
}

constexpr bool WriteOrdersValid()
{
    bool ok = true;
    ForEachParamGroup([&](const auto& g) { ok = ok && WriteOrderCoversSentFields(g); });
    return ok;
}
// A field added or no longer sent without adjusting its group's write order stops the build here.
static_assert(WriteOrdersValid());

// "dd" at pos as a number, or -1 when a character is not a digit.
int Digits(std::u16string_view s, std::size_t pos, std::size_t count)
{
    // The characters are read without a length check, so the caller must make sure that pos +
    // count lies within the text.
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return -1;
        v = v * 10 + (s[i] - u'0');
    }
    return v;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, as it indexes the table. February 2000 has 29 days, February 1900
    // has 28.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

int IsGroupChanged(const ParamsPair& pair, std::u16string_view wcmd)
{
    // Stays 0 when no group has this command. Groups without a write command are passed over, so
    // an empty wcmd gives 0 too.
    int result = 0;
    ForEachParamGroup([&](const auto& g) {
        if (!g.write.empty() && g.write == wcmd)
            result = GroupChanged(g, pair.edit, pair.recv) ? 1 : 0;
    });
    return result;
}

void SetDeviceClock(DeviceParams& edit, std::u16string_view dtime, int64_t at)
{
    edit.DTIM.DTIME = dtime;
    // Must come from the same clock, in seconds, as the now later given to DeviceClockAt, which
    // subtracts the two.
    edit.m_tRecv = at;
}

int64_t DeviceClockAt(const DeviceParams& edit, int64_t now)
{
    const std::u16string_view t = edit.DTIM.DTIME;
    if (t.size() != 14)
        return 0;
    const int year = Digits(t, 0, 4);
    const int month = Digits(t, 4, 2);
    const int day = Digits(t, 6, 2);
    const int hour = Digits(t, 8, 2);
    const int minute = Digits(t, 10, 2);
    const int second = Digits(t, 12, 2);
    // The month is tested before DaysInMonth uses it as an index. A -1 from Digits falls below
    // each lower bound, so a character that is not a digit ends here as well.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return 0;

    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // the system decides daylight saving
    const std::time_t local = std::mktime(&tm);
    if (local == static_cast<std::time_t>(-1))
        return 0;
    // The text is taken as local time of this computer. If it was stored at 1000 and now is 1060,
    // the result lies 60 seconds after the text's time.
    return static_cast<int64_t>(local) + (now - edit.m_tRecv);
}
