/*
 * Gives each exchange test temporary folders, an empty document, a recording host and a view
 * joined to both. A test plugs in a simulated device, reads through the view, then compares the
 * device's command log with the host's records and the document.
 */
#pragma once
// The fixture of the exchange tests: a private ports folder and home, the
// document, the recording host and the view's exchange logic.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/CommJob.h"
#include "platform/Cp932.h"
#include "platform/StringTable.h"
#include "core/store/SettingsExport.h"
#include "tests/comm/CommTestRig.h"

namespace commtest {

using Commands = std::vector<std::string>;

// Tests compare these lists exactly, so the order counts. The wireless list has 14 names instead
// of 13, with RWLAN after RNETP.
inline const Commands kReadCommands = {"RUINF", "RNSRV", "RNETP", "RDTIM", "RENCD", "RCURP", "RWARP",
                                       "RSUCP", "RWEBP", "RBLOC", "RADJP", "RDISP", "EBSTS"};
inline const Commands kWirelessReadCommands = {"RUINF", "RNSRV", "RNETP", "RWLAN", "RDTIM", "RENCD", "RCURP",
                                               "RWARP", "RSUCP", "RWEBP", "RBLOC", "RADJP", "RDISP", "EBSTS"};

inline Commands Concat(Commands a, const Commands& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string Utf8(const std::u16string& s) { return qubo::cp932::ToUtf8(s); }

class CommTest : public ::testing::Test {
protected:
    // Members are built in this order: the folders set their environment variables first, and host
    // and doc exist before the view that refers to them.
    TempFolder ports{"QUBO_USB_PORTS_DIR"};
    TempFolder home{"HOME"};
    CQuboDocData doc;
    FakeHost host;
    CQuboViewComm view{host, doc};

    void SetUp() override {
        EnterTestHome(home.Path(), doc);
    }
    // Runs before the members are destroyed, so the global document pointer is cleared while doc
    // still exists.
    void TearDown() override { LeaveTestHome(); }

    std::unique_ptr<SimDevice> Plug(devsim::Model model, bool lan) {
        auto d = std::make_unique<SimDevice>(model, lan, ports.Path());
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(d->Start());
        return d;
    }

    // The road of the USB poll: the check finds the device, then the read.
    void ReadUsb() {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(view.CheckUsbConnection(0), 1);
        view.UsbRcvAll();
    }
    // The password is the one SimDevice takes by default.
    int ReadLan(SimDevice& d) { return view.LanRcvAll(u"127.0.0.1", d.Port(), u"qubo"); }

    bool ExportWritten() const { return std::filesystem::exists(GetSettingsTextPath()); }
    void RemoveExport() const { std::filesystem::remove(GetSettingsTextPath()); }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> out;
        for (const auto& m : host.messages) out.push_back(Utf8(m.text));
        return out;
    }
    static std::string Res(uint32_t id) { return Utf8(LoadResString(id)); }
};

}  // namespace commtest
