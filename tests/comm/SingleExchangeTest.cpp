// The single exchanges: clock, device information, status, restart, factory
// reset, record information and single-group sends.

#include "core/comm/CommWorkers.h"
#include "tests/comm/CommFixture.h"

namespace commtest {
namespace {

using devsim::Model;

TEST_F(CommTest, UsbClockWriteSendsOneItemAndKeepsTheTextOnlyWhenTaken) {
    auto dev = Plug(Model::A1, false);
    // The check stores the serial in the target without logging a command, which is why a single
    // line is expected after the clock write.
    ASSERT_EQ(view.CheckUsbConnection(0), 1);
    EXPECT_EQ(view.WriteClock(view.Target(kTransportUsb), u"20240229235958"), 1);
    ASSERT_EQ(dev->Lines().size(), 1u);
    // A log line holds the serial, the transport, the command and then its items as NAME=value.
    EXPECT_EQ(dev->Lines()[0], dev->Dev().SerialText() + " usb WDTIM DTIME=20240229235958");
    EXPECT_EQ(doc.m_usbEdit.DTIM.DTIME, u"20240229235958");

    dev->Dev().AddFault({"WDTIM", devsim::FaultKind::Status, "2-6", 0, 0, 1});
    // The refused text must not reach the document, so the earlier time is still there below. The
    // result is 0, and status 2-6 has a message of its own.
    EXPECT_EQ(view.WriteClock(view.Target(kTransportUsb), u"20250101000000"), 0);
    EXPECT_EQ(doc.m_usbEdit.DTIM.DTIME, u"20240229235958");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3054));
}

TEST_F(CommTest, ClockReadParsesIntoThePairAndFailsSilently) {
    auto dev = Plug(Model::A1, true);
    ASSERT_TRUE(dev->Dev().SetClockText("20240102030405"));
    // The clock display is refreshed for a page that is shown, which clockRefs counts below.
    host.lan.shown.insert(PAGE_SENDRECDATA);
    EXPECT_EQ(view.ReadClock(DeviceTarget::Lan(u"127.0.0.1", dev->Port(), u"qubo")), 1);
    // Only year, month, day and hour are compared, 2024010203, because the simulated clock may
    // move on between setting and reading.
    EXPECT_EQ(doc.m_lanEdit.DTIM.DTIME.substr(0, 10), u"2024010203");
    EXPECT_EQ(doc.m_lanRecv.DTIM.DTIME, doc.m_lanEdit.DTIM.DTIME);
    EXPECT_EQ(host.lan.clockRefs, 1);

    // A wrong password makes the login fail. The result is 0 and no box opens, unlike a refused
    // clock write.
    EXPECT_EQ(view.ReadClock(DeviceTarget::Lan(u"127.0.0.1", dev->Port(), u"wrong")), 0);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CommTest, StatusFillsTheFourteenFieldsAndKeepsMissingOnes) {
    auto dev = Plug(Model::B2, false);
    ASSERT_EQ(view.CheckUsbConnection(0), 1);
    CDevStatus st;
    // The reply carries SWOUT, so this text must be gone after the read; a leftover would show
    // that the field was not filled.
    st.SWOUT = u"kept";
    dev->Dev().SetStatusOverride("STATE", {"3"});
    ASSERT_EQ(view.ReadStatus(view.Target(kTransportUsb), st, true), 1);
    EXPECT_EQ(st.State(), 3);
    EXPECT_EQ(Utf8(st.IP), *dev->Dev().Get("NETP.IP"));
    EXPECT_EQ(st.USB, u"1");
    EXPECT_EQ(st.AC, u"1");
    EXPECT_FALSE(st.MAC.empty());
    EXPECT_EQ(st.SWOUT, u"0");
    // The connection check is not logged as a command, and one query fills the whole structure.
    EXPECT_EQ(dev->Commands(), Commands{"EBSTS"});
}

TEST_F(CommTest, FactoryResetRefusedShowsTheDevicesMessage) {
    auto dev = Plug(Model::A1, false);
    ASSERT_EQ(view.CheckUsbConnection(0), 1);
    dev->Dev().AddFault({"EINIT", devsim::FaultKind::Status, "2-6", 0, 0, 1});
    EXPECT_EQ(view.FactoryReset(view.Target(kTransportUsb)), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3054));
    // Restart and factory reset share EINIT, so the MODE item is what keeps this test from
    // accepting a plain restart.
    EXPECT_NE(dev->Lines().at(0).find("MODE=FACTORY"), std::string::npos);
    // The fault was used up by the first attempt, so the same call now succeeds.
    EXPECT_EQ(view.FactoryReset(view.Target(kTransportUsb)), 1);
}

TEST_F(CommTest, UsbExchangeWithoutDeviceIsAnOpenError) {
    unsigned char info[1024] = {};
    // No check has found a device, so the target's serial is 0. Failing to open gives -1, which
    // differs from the 0 of a refused exchange.
    EXPECT_EQ(view.ReadDeviceInfo(view.Target(kTransportUsb), info), -1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3031));
}

TEST_F(CommTest, ErrorBoxesShowTheCodesMessageOrTheTransportsTitleAndTheCode) {
    // A port nobody listens on: the library's connect error has a message.
    CDevStatus st;
    EXPECT_EQ(view.ReadStatus(DeviceTarget::Lan(u"127.0.0.1", 1, u"x"), st, true), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3030));
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Error);

    // STATUS 2-5 has none: the title of the transport and the code.
    auto dev = Plug(Model::A1, true);
    dev->Dev().AddFault({"EBSTS", devsim::FaultKind::Status, "2-5", 0, 0, 1});
    host.messages.clear();
    EXPECT_EQ(view.ReadStatus(DeviceTarget::Lan(u"127.0.0.1", dev->Port(), u"qubo"), st, true), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    // A device status becomes a negative number, minus the first part times 1000 plus the second:
    // 2-5 gives -(2 * 1000 + 5) = -2005.
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3005) + "(-2005)");

    // Without error boxes nothing is shown.
    host.messages.clear();
    // The fault is added again because the previous read consumed it; without it this read would
    // succeed and prove nothing about the box.
    dev->Dev().AddFault({"EBSTS", devsim::FaultKind::Status, "2-5", 0, 0, 1});
    EXPECT_EQ(view.ReadStatus(DeviceTarget::Lan(u"127.0.0.1", dev->Port(), u"qubo"), st, false), 0);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CommTest, RecordInformationTakesTheDataItem) {
    auto dev = Plug(Model::A2, true);
    ASSERT_TRUE(dev->Dev().Set("REC.INT", "300"));
    unsigned char data[64] = {};
    ASSERT_EQ(view.ReadRecordInfo(DeviceTarget::Lan(u"127.0.0.1", dev->Port(), u"qubo"), data, false), 1);
    // The interval is a 16-bit value with the low byte first. For 300 the bytes are 44 and 1, and
    // 44 + 1 * 256 = 300.
    EXPECT_EQ(data[20] | (data[21] << 8), 300);
    // The last argument, false, shows up as MODE=0 in the request.
    EXPECT_EQ(dev->Lines().at(0), dev->Dev().SerialText() + " lan EISUC MODE=0 RANGE=100");
}

TEST_F(CommTest, LanTargetIsEmptyBeforeAnyRead) {
    // Asking for the LAN target before a read must give an empty one, still marked as LAN, so that
    // callers can test Known() before connecting.
    const DeviceTarget none = view.Target(kTransportLan);
    EXPECT_FALSE(none.Known());
    EXPECT_TRUE(none.IsLan());
    EXPECT_TRUE(none.address.empty());
    EXPECT_EQ(none.port, 0);
}

// The parameter is the transport, false for USB and true for LAN.
class SendDocDataTest : public CommTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SendDocDataTest, UnchangedSendsNothingRefusedGivesTheDevicesCode) {
    const bool lan = GetParam();
    auto dev = Plug(Model::A1, lan);
    if (lan) {
        ASSERT_EQ(ReadLan(*dev), 1);
    } else {
        ReadUsb();
    }
    dev->ClearLog();
    // The target is built anew for each call, and the three calls below differ only in the state
    // of the document and the device.
    auto send = [&] {
        return view.SendDocData(lan ? DeviceTarget::Lan(u"127.0.0.1", dev->Port(), u"qubo") : view.Target(kTransportUsb),
                                u"WNSRV");
    };
    DeviceParams& edit = lan ? doc.m_lanEdit : doc.m_usbEdit;
    DeviceParams& recv = lan ? doc.m_lanRecv : doc.m_usbRecv;

    // Zero means the group equals its baseline and nothing was sent, so it must not be read as a
    // failure.
    EXPECT_EQ(send(), 0);
    EXPECT_TRUE(dev->Commands().empty());

    // SendDocData compares the two copies in the document itself, so the edit is made there
    // directly and no page hook is needed.
    edit.NSRV.SNTP1 = u"ntp.example.org";
    dev->Dev().AddFault({"WNSRV", devsim::FaultKind::Status, "2-7", 0, 0, 1});
    // The refusal returns the device's code, 2-7 as -2007, instead of 0, which would look like an
    // unchanged group. No RNSRV follows a refused write.
    EXPECT_EQ(send(), -2007);
    EXPECT_EQ(dev->Commands(), Commands{"WNSRV"});
    EXPECT_NE(recv.NSRV, edit.NSRV);

    dev->ClearLog();
    // The baseline was left alone by the refusal, so the same edit is still pending and goes out
    // now that the fault is used up.
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(dev->Commands(), Commands({"WNSRV", "RNSRV"}));
    EXPECT_EQ(recv.NSRV.SNTP1, u"ntp.example.org");
    EXPECT_EQ(recv.NSRV, edit.NSRV);
    // The single message belongs to the refusal; neither the unchanged nor the successful send
    // adds one.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3055));
}

INSTANTIATE_TEST_SUITE_P(Transports, SendDocDataTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Lan" : "Usb"); });

}  // namespace
}  // namespace commtest
