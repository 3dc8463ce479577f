#pragma once
// The device status as the EBSTS reply reports it, one text per reply key.

#include <string>

struct CDevStatus {
    std::u16string IP;
    std::u16string MASK;
    std::u16string GW;
    std::u16string DNS1;
    std::u16string DNS2;
    std::u16string MAC;
    std::u16string DHCP;
    std::u16string PHY;
    std::u16string STATE;
    std::u16string USB;
    std::u16string RCNT;
    std::u16string RUTC;
    std::u16string AC;
    std::u16string SWOUT;

    // Fields whose key the reply lacks keep their text.
    void FillFromReply(const unsigned char* reply, int length);
    // STATE read as a decimal number (0 when it holds none).
    int State() const;
};
