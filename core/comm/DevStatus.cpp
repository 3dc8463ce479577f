/*
 * Splits a status reply into texts and reads one of them as a number. A table pairs each key with
 * its member, so FillFromReply is a single loop; State works on the stored text only.
 */
#include "core/comm/DevStatus.h"

#include <charconv>

#include "core/proto/ComData.h"

void CDevStatus::FillFromReply(const unsigned char* reply, int length) {
    struct Field {
        const char16_t* key;
        std::u16string CDevStatus::*text;
    };
    static constexpr Field fields[] = {
        {u"IP", &CDevStatus::IP},       {u"MASK", &CDevStatus::MASK},   {u"GW", &CDevStatus::GW},
        {u"DNS1", &CDevStatus::DNS1},   {u"DNS2", &CDevStatus::DNS2},   {u"MAC", &CDevStatus::MAC},
        {u"DHCP", &CDevStatus::DHCP},   {u"PHY", &CDevStatus::PHY},     {u"STATE", &CDevStatus::STATE},
        {u"USB", &CDevStatus::USB},     {u"RCNT", &CDevStatus::RCNT},   {u"RUTC", &CDevStatus::RUTC},
        {u"AC", &CDevStatus::AC},       {u"SWOUT", &CDevStatus::SWOUT},
    };
    for (const auto& f : fields) St_ComData_GetStrParam(length, reply, f.key, this->*f.text);
}

// Skips blanks, takes one sign and the digits, and stops at anything else: " +12x" gives 12.
int CDevStatus::State() const {
    std::string digits;
    std::size_t i = 0;
    while (i < STATE.size() && (STATE[i] == u' ' || STATE[i] == u'\t')) ++i;
    if (i < STATE.size() && (STATE[i] == u'-' || STATE[i] == u'+')) digits += static_cast<char>(STATE[i++]);
    while (i < STATE.size() && STATE[i] >= u'0' && STATE[i] <= u'9') digits += static_cast<char>(STATE[i++]);
    // from_chars accepts a minus but no plus.
    if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
    int v = 0;
    // Without digits, or with a number too large for int, v keeps its 0.
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    return v;
}
