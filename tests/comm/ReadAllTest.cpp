// Reading all settings over USB and the LAN against the simulated device.

#include <chrono>

#include "core/comm/CommWorkers.h"
#include "tests/comm/CommFixture.h"

namespace commtest {
namespace {

using devsim::Model;

// One model over one transport; the expected count also selects the command list to compare with.
struct ReadCase {
    Model model;
    bool lan;
    int expected;  // commands of the read
};

// Builds the test name from the model and the transport, which keeps the two cases of a model
// apart.
std::string CaseName(const ::testing::TestParamInfo<ReadCase>& info) {
    return std::string(devsim::ModelName(info.param.model)) + (info.param.lan ? "_Lan" : "_Usb");
}

class ReadAllTest : public CommTest, public ::testing::WithParamInterface<ReadCase> {};

// Reads the same device twice, first through the bare worker and then through the view, to show
// which effects belong to which. The worker returns the count and fills the job; the view adds
// EISUC, the document, the pages and the export.
TEST_P(ReadAllTest, SendsTheGroupsInOrderThenTheRecordInformation) {
    const ReadCase c = GetParam();
    auto dev = Plug(c.model, c.lan);
    // Values set on the device beforehand, so that the checks on the document at the end prove
    // they came over the link.
    ASSERT_TRUE(dev->Dev().Set("REC.INT", "120"));
    ASSERT_TRUE(dev->Dev().Set("REC.CH2UNIT", "2"));
    const Commands& reads = c.expected == 14 ? kWirelessReadCommands : kReadCommands;

    // The worker alone publishes the number of commands.
    {
        CommJob job;
        if (c.lan) {
            // The LAN worker gets its target through the job, the USB worker through the global
            // serial number.
            job.m_strLanAddress = u"127.0.0.1";
            job.m_nLanPort = dev->Port();
            job.m_strLanPassword = u"qubo";
        } else {
            g_dwUsbSerial = dev->Serial();
        }
        std::atomic<int>& result = c.lan ? g_nLanCommResult : g_nUsbCommResult;
        // The count arrives both as the return value and in the shared result of the transport.
        EXPECT_EQ(RunCommJob(job, result, c.lan ? Sb_NetComm_Thread_RcvAll : Sb_UsbComm_Thread_RcvAll), c.expected);
        EXPECT_EQ(result.load(), c.expected);
        EXPECT_EQ(dev->Commands(), reads);
        EXPECT_EQ(job.m_edit.UINF.SER, dev->Serial());
        // The worker never touches the document.
        EXPECT_EQ(doc.m_usbEdit.UINF.SER, 0u);
        EXPECT_EQ(doc.m_lanEdit.UINF.SER, 0u);
        // The second read is compared from an empty log.
        dev->ClearLog();
    }

    // The view's road: the read, EISUC, the document and the pages.
    if (c.lan) {
        EXPECT_EQ(ReadLan(*dev), 1);
        EXPECT_EQ(view.Target(kTransportLan).port, dev->Port());
    } else {
        ReadUsb();
    }
    EXPECT_EQ(dev->Commands(), Concat(reads, {"EISUC"}));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host.messages.empty()) << Utf8(host.messages.front().text);
    const DeviceParams& edit = c.lan ? doc.m_lanEdit : doc.m_usbEdit;
    const DeviceParams& recv = c.lan ? doc.m_lanRecv : doc.m_usbRecv;
    EXPECT_EQ(edit.UINF.SER, dev->Serial());
    EXPECT_EQ(edit.m_cModel, static_cast<char16_t>(devsim::ModelCode(c.model)));
    // The device was given the text "120"; the document holds the number.
    EXPECT_EQ(edit.m_nRecInterval, 120);
    EXPECT_EQ(edit.m_byCh2Unit, 2);
    EXPECT_EQ(recv.NSRV, edit.NSRV);
    // One reload after two reads: the worker's own run did not reach the pages.
    EXPECT_EQ((c.lan ? host.lan : host.usb).reloads, 1);
    EXPECT_TRUE(ExportWritten());
    // The idle flag, set to 1 in SetUp, must be back at 1 once the read is over.
    EXPECT_EQ(g_bCommIdle.load(), 1);
}

// Four models over two transports. The B models expect 14 commands, the A models 13.
INSTANTIATE_TEST_SUITE_P(Models, ReadAllTest,
                         ::testing::Values(ReadCase{Model::A1, false, 13}, ReadCase{Model::B1, false, 14},
                                           ReadCase{Model::A2, false, 13}, ReadCase{Model::B2, false, 14},
                                           ReadCase{Model::A1, true, 13}, ReadCase{Model::B1, true, 14},
                                           ReadCase{Model::A2, true, 13}, ReadCase{Model::B2, true, 14}),
                         CaseName);

// The parameter is true for the LAN and false for USB.
class AdjustmentErrorTest : public CommTest, public ::testing::WithParamInterface<bool> {};

// Status 2-9 on RADJP does not end the read: the worker still returns all 13 commands and only
// marks the job, and the view completes the read and then shows text 3060.
TEST_P(AdjustmentErrorTest, SensorErrorGoesOnAfterReopeningAndIsReportedAfterwards) {
    const bool lan = GetParam();
    auto dev = Plug(Model::A2, lan);
    dev->Dev().AddFault({"RADJP", devsim::FaultKind::Status, "2-9", 0, 0, 1});

    CommJob job;
    job.m_strLanAddress = u"127.0.0.1";
    job.m_nLanPort = dev->Port();
    job.m_strLanPassword = u"qubo";
    g_dwUsbSerial = dev->Serial();
    EXPECT_EQ(RunCommJob(job, lan ? g_nLanCommResult : g_nUsbCommResult,
                         lan ? Sb_NetComm_Thread_RcvAll : Sb_UsbComm_Thread_RcvAll),
              13);
    EXPECT_TRUE(job.m_bAdjError);
    // RADJP appears once, so the failed command is not sent again, and the two commands after it
    // still go out.
    EXPECT_EQ(dev->Commands(), kReadCommands);
    dev->ClearLog();

    // The first read used up the fault, so it is set again for the read through the view.
    dev->Dev().AddFault({"RADJP", devsim::FaultKind::Status, "2-9", 0, 0, 1});
    if (lan) {
        EXPECT_EQ(ReadLan(*dev), 1);
    } else {
        ReadUsb();
    }
    EXPECT_EQ(dev->Commands(), Concat(kReadCommands, {"EISUC"}));
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3060));
    // The read counts as complete: the pages show it.
    EXPECT_EQ((lan ? host.lan : host.usb).reloads, 1);
}

// The counterpart of the test above: status 2-7 on the same command stops the read, shows text
// 3055 and leaves document and pages alone.
TEST_P(AdjustmentErrorTest, OtherAdjustmentErrorEndsTheReadAndKeepsTheDocument) {
    const bool lan = GetParam();
    auto dev = Plug(Model::A1, lan);
    dev->Dev().AddFault({"RADJP", devsim::FaultKind::Status, "2-7", 0, 0, 1});
    // A copy, not a reference, so that it keeps the state from before the read.
    const DeviceParams before = lan ? doc.m_lanEdit : doc.m_usbEdit;

    if (lan) {
        EXPECT_EQ(ReadLan(*dev), 0);
    } else {
        ReadUsb();
    }
    // RADJP is the eleventh name, at index 10, so the first 11 names end with it; RDISP, EBSTS and
    // EISUC must not follow.
    const Commands upToAdjustment(kReadCommands.begin(), kReadCommands.begin() + 11);
    EXPECT_EQ(dev->Commands(), upToAdjustment);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3055));
    EXPECT_EQ((lan ? doc.m_lanEdit : doc.m_usbEdit), before);
    EXPECT_EQ((lan ? host.lan : host.usb).reloads, 0);
    EXPECT_TRUE(ExportWritten());  // written whatever the outcome
    // A failed LAN read must not leave its address behind as the target.
    if (lan) {
        EXPECT_TRUE(view.Target(kTransportLan).address.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, AdjustmentErrorTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Lan" : "Usb"); });

// The last number of the fault is how many requests fail: with 2, the third EISUC succeeds, the
// read counts as good and the user sees nothing of the retries.
TEST_F(CommTest, LanRecordInformationOnTheThirdTryShowsNoMessage) {
    auto dev = Plug(Model::B2, true);
    dev->Dev().AddFault({"EISUC", devsim::FaultKind::Status, "2-7", 0, 0, 2});
    const auto start = std::chrono::steady_clock::now();
    uint32_t serial = 0;
    std::u16string name;
    char16_t model = 0;
    // The optional pointers receive the serial number, name and model of the device that was read.
    EXPECT_EQ(view.LanRcvAll(u"127.0.0.1", dev->Port(), u"qubo", &serial, &name, &model), 1);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(dev->Commands(), Concat(kWirelessReadCommands, {"EISUC", "EISUC", "EISUC"}));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.lan.reloads, 1);
    // Two failed tries make two pauses, hence at least two seconds.
    EXPECT_GE(took, std::chrono::seconds(2));  // a pause of a second after each failed try
    EXPECT_EQ(serial, dev->Serial());
    // The model comes back as a one-character code; a B2 gives a semicolon.
    EXPECT_EQ(model, u';');
    EXPECT_EQ(Utf8(name), *dev->Dev().Get("UINF.NAME"));
    const DeviceTarget read = view.Target(kTransportLan);
    ASSERT_TRUE(read.Known());
    EXPECT_EQ(read.address, u"127.0.0.1");
    EXPECT_EQ(read.port, dev->Port());
}

// Six failures use up the tries. The settings themselves were all read, yet without EISUC the read
// as a whole fails and none of it is kept.
TEST_F(CommTest, LanRecordInformationFailingSixTimesShowsOneMessageAndNoTarget) {
    auto dev = Plug(Model::A1, true);
    dev->Dev().AddFault({"EISUC", devsim::FaultKind::Status, "2-7", 0, 0, 6});
    EXPECT_EQ(ReadLan(*dev), 0);
    // The parentheses build a list of six equal names.
    EXPECT_EQ(dev->Commands(), Concat(kReadCommands, Commands(6, "EISUC")));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3055));
    EXPECT_EQ(host.lan.reloads, 0);
    EXPECT_EQ(doc.m_lanEdit.UINF.SER, 0u);  // nothing of the read reached the document
    EXPECT_FALSE(view.Target(kTransportLan).Known());
}

// A first good read fills the document, so that the failed second one has something it could
// damage.
TEST_F(CommTest, UsbReadFailingPartWayLeavesTheDocumentAsItWas) {
    auto dev = Plug(Model::B1, false);
    ReadUsb();
    ASSERT_EQ(host.usb.reloads, 1);
    const DeviceParams recv = doc.m_usbRecv, edit = doc.m_usbEdit;
    // Changed on the device only: if the failed read stored its first groups, the new name would
    // show up in the comparison with the copies.
    ASSERT_TRUE(dev->Dev().Set("UINF.NAME", "renamed"));
    dev->Dev().AddFault({"RCURP", devsim::FaultKind::Status, "2-1", 0, 0, 1});
    dev->ClearLog();

    view.StartUsbRcvAll();
    // RCURP is the seventh command of the wireless list; nothing is sent after its error. The
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(dev->Commands(), Commands({"RUINF", "RNSRV", "RNETP", "RWLAN", "RDTIM", "RENCD", "RCURP"}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3050));
    EXPECT_EQ(doc.m_usbRecv, recv);
    EXPECT_EQ(doc.m_usbEdit, edit);
    // The pages are emptied although the document keeps its values, and only by the failed read,
    // as the count covers both.
    EXPECT_EQ(host.usb.emptied, 1);
    EXPECT_FALSE(host.usb.IsLoaded(PAGE_DEVICE));
}

// No device is plugged in here. Serial number 0 means none chosen, and the worker reports that
// with its own code, both returned and stored in the shared result.
TEST_F(CommTest, UsbReadWithoutSerialFailsWithoutTouchingTheLink) {
    CommJob job;
    g_dwUsbSerial = 0;
    EXPECT_EQ(RunCommJob(job, g_nUsbCommResult, Sb_UsbComm_Thread_RcvAll), COMM_NO_SERIAL);
    EXPECT_EQ(g_nUsbCommResult.load(), COMM_NO_SERIAL);
}

}  // namespace
}  // namespace commtest
