/*
 * Sends one request through a device's Handle(), checks that the reply is a valid frame for the
 * same command, and reads fields from it.
 */
#pragma once
// Shared helpers: one exchange with a simulated device through Handle().

#include "devsim/device/Device.h"
#include "devsim/device/Wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace devsim::testing {

inline wire::Frame Exchange(Device& d, const std::string& command, const std::vector<wire::Item>& items = {},
                            Transport via = Transport::Usb) {
    const Response r = d.Handle(wire::Build(command, items), via);
    // EXPECT is needed because ASSERT can't return a Frame. Tests of silence must call Handle()
    // themselves.
    EXPECT_FALSE(r.silent) << command;
    const auto parsed = wire::Parse(r.bytes);
    EXPECT_EQ(parsed.error, wire::ParseError::None) << command;
    EXPECT_EQ(parsed.frame.command, command);
    return parsed.frame;
}

inline std::string StatusOf(const wire::Frame& f) {
    // The marker separates a missing key from an empty value.
    const auto* s = f.Find("STATUS");
    return s ? s->value : "<none>";
}

inline std::string ValueOf(const wire::Frame& f, const std::string& key) {
    const auto* s = f.Find(key);
    return s ? s->value : "<none>";
}

}  // namespace devsim::testing
