// Sending the changed groups, the restart and the waits that follow.

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/comm/CommWorkers.h"
#include "core/store/AddressList.h"
#include "tests/comm/CommFixture.h"

namespace commtest {
namespace {

using devsim::Model;

// The parameter names the transport, false for USB and true for LAN. Edit(), Recv() and Pages()
// map it to the matching half of the document and of the fake host, so one test body runs over
// both.
class SendTest : public CommTest, public ::testing::WithParamInterface<bool> {
protected:
    bool lan() const { return GetParam(); }
    // Edit() is the working copy that the send compares with Recv(), the values last confirmed by
    // the device. A group is unsent while the two differ.
    DeviceParams& Edit() { return lan() ? doc.m_lanEdit : doc.m_usbEdit; }
    DeviceParams& Recv() { return lan() ? doc.m_lanRecv : doc.m_usbRecv; }
    FakePages& Pages() { return lan() ? host.lan : host.usb; }

    // setUp prepares the device before it is read.
    std::unique_ptr<SimDevice> PlugAndRead(Model model, const std::function<void(devsim::Device&)>& setUp = {}) {
        auto dev = Plug(model, lan());
        // Settings made here reach the document through the read below, so they count as the
        // device's own values and not as edits.
        if (setUp) setUp(dev->Dev());
        if (lan()) {
            EXPECT_EQ(ReadLan(*dev), 1);
        } else {
            ReadUsb();
        }
        // A message left over from the read would shift the indexes the tests use on
        // host.messages.
        EXPECT_TRUE(host.messages.empty());
        // Dropping the read's own commands lets the tests compare the whole log with what the send
        // produced.
        dev->ClearLog();
        // OnSendSettings takes no argument; this member tells it which transport to use.
        view.m_nTransport = lan() ? kTransportLan : kTransportUsb;
        return dev;
    }
    // The page stores an edit into the working copy as the send starts.
    void EditOnSend(std::function<void(DeviceParams&)> edit) {
        // The hook runs later, inside OnSendSettings, so it holds its own copy of edit. Changing
        // the document before the send instead would bypass the step that takes the values from
        // the pages.
        Pages().store = [this, edit] { edit(Edit()); };
    }
    // Builds the expected log: the USB-only commands come first and are dropped for LAN, while the
    // second list is expected on both.
    Commands Tail(const Commands& usbOnly, const Commands& both) const { return lan() ? both : Concat(usbOnly, both); }
};

TEST_P(SendTest, NothingChangedSendsNothing) {
    auto dev = PlugAndRead(Model::A1);
    // The old export is removed first, so that finding one at the end proves this send wrote it.
    RemoveExport();
    view.OnSendSettings();
    // Over USB the device is checked (RUINF) and the clock read; over the LAN nothing.
    EXPECT_EQ(dev->Commands(), lan() ? Commands{} : Commands({"RUINF", "RDTIM"}));
    // Zero is the result for a send that had nothing to do, as opposed to 1 for success.
    EXPECT_EQ((lan() ? g_nLanCommResult : g_nUsbCommResult).load(), 0);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(Pages().cleared, 1);
    // The pages hold what the device holds: their values become the baselines.
    EXPECT_EQ(Pages().committed, 1);
    EXPECT_TRUE(ExportWritten());
    EXPECT_EQ(host.waitBoxShown, 0);
}

// Follows one successful send from the edit to the restart: write, read back, status, restart,
// then status polls until the device is back. The baseline, the message, the wait box and the
// address list are checked afterwards.
TEST_P(SendTest, OneChangedGroupIsWrittenReadBackThenTheDeviceRestarts) {
    auto dev = PlugAndRead(Model::A1);
    EditOnSend([](DeviceParams& p) { p.NSRV.SMTPSV = u"smtp.example.com"; });

    view.OnSendSettings();

    // USB adds two commands: RUINF first, to check which device is attached, and RDTIM after the
    // NSRV group. The single EBSTS before EINIT is the status query that decides whether a restart
    // follows.
    const Commands usb = {"RUINF", "WNSRV", "RNSRV", "RDTIM", "EBSTS", "EINIT"};
    const Commands lanCmds = {"WNSRV", "RNSRV", "EBSTS", "EINIT"};
    const Commands got = dev->Commands();
    const Commands& before = lan() ? lanCmds : usb;
    // The comparison is strict because at least one poll must follow EINIT. It also keeps the
    // iterator arithmetic below inside the log.
    ASSERT_GT(got.size(), before.size());
    EXPECT_EQ(Commands(got.begin(), got.begin() + static_cast<long>(before.size())), before);
    // Then the device is waited for until it answers again.
    for (auto it = got.begin() + static_cast<long>(before.size()); it != got.end(); ++it) EXPECT_EQ(*it, "EBSTS");
    const auto lines = dev->Lines();
    // EINIT is the fourth command over LAN, index 3, and the sixth over USB, index 5. Its MODE
    // item matters because the same command also does the factory reset.
    EXPECT_NE(lines[lan() ? 3 : 5].find("MODE=RESTART"), std::string::npos) << lines[lan() ? 3 : 5];
    EXPECT_NE(lines[lan() ? 0 : 1].find("SMTPSV=smtp.example.com"), std::string::npos);

    EXPECT_EQ(*dev->Dev().Get("NSRV.SMTPSV"), "smtp.example.com");
    // The baseline follows the device after the read-back; if it did not, the next send would
    // write the group again.
    EXPECT_EQ(Recv().NSRV.SMTPSV, u"smtp.example.com");
    EXPECT_EQ(host.waitBoxShown, 1);
    // The count of destroyed boxes must match the count shown, or the wait box would stay open
    // after the device returned.
    EXPECT_EQ(host.waitBoxDestroyed, 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3008));
    EXPECT_EQ(Pages().committed, 1);
    EXPECT_EQ(Pages().cleared, 1);
    // The device is in the address list now.
    std::vector<AddressListEntry> list;
    ASSERT_EQ(LoadAddressList(list), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].dwSerial, dev->Serial());
    EXPECT_EQ(host.searchPending, 1);
    if (!lan()) {
        EXPECT_EQ(view.Target(kTransportUsb).usbSerial, dev->Serial());  // found again after the restart
    }
}

// A name holding bytes that are single characters only in the Windows code
// page goes back as it came when another item of its group is sent.
TEST_P(SendTest, NameTheUserDidNotTouchGoesBackByteForByte) {
    const std::string name = "A\x80\x82\xA0\xA0\xFD\xFE\xFF";
    // ASSERT_TRUE can stand in this lambda because it returns void. A failure leaves the lambda
    // and not the test, which then goes on with the name unset.
    auto dev = PlugAndRead(Model::A1, [&](devsim::Device& d) { ASSERT_TRUE(d.Set("UINF.NAME", name)); });
    // Changing DESC makes the whole UINF group go out, and NAME travels with it. A name rebuilt
    // from its Unicode text could come back with different bytes.
    EditOnSend([](DeviceParams& p) { p.UINF.DESC = u"冷凍庫 B"; });

    view.OnSendSettings();

    // The device stores text in its code page: each of the three Japanese characters takes two
    // bytes, followed by a plain space and B.
    EXPECT_EQ(*dev->Dev().Get("UINF.DESC"), "\x97\xE2\x93\x80\x8C\xC9 B");
    EXPECT_EQ(*dev->Dev().Get("UINF.NAME"), name);
    const Commands got = dev->Commands();
    // Without this check the name could be intact merely because the group was not written.
    EXPECT_NE(std::find(got.begin(), got.end(), "WUINF"), got.end());
}

// An address list that reads only as raw records is kept beside the list
// before the send's update writes it; the user is told where it went.
TEST_P(SendTest, AddressListReadAsRawRecordsIsKeptAndTheUserTold) {
    auto dev = PlugAndRead(Model::A1);
    const std::filesystem::path file = GetAddressListFile();
    // The bytes follow (i * 37 + 11) mod 256, starting 11, 48, 85. The pattern is the same on each
    // run, so the kept file can be compared byte for byte.
    std::string junk(700, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 37 + 11);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the send loads the list.
    std::ofstream(file, std::ios::binary) << junk;
    EditOnSend([](DeviceParams& p) { p.NSRV.SMTPSV = u"smtp.example.com"; });

    view.OnSendSettings();

    EXPECT_EQ(*dev->Dev().Get("NSRV.SMTPSV"), "smtp.example.com");
    std::vector<std::string> shown;
    for (const auto& m : host.messages) shown.push_back(Utf8(m.text));
    const std::filesystem::path kept = file.string() + ".unscrambled";
    // Order matters here: the notice about the kept file comes first and the normal completion
    // message second, so the problem with the list does not stop the send.
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "アドレスリストのファイルを正しい形式で読み取れなかったため、元のファイルを次の名前で残して"
                         "から、アドレスリストを保存し直しました。\n\n" + kept.string(),
                         Res(3008)}));
    // Both streams are binary, so no byte is translated on the way and the copy must equal the
    // original exactly.
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), junk);
    // The record it read is still there; the device is added behind it.
    std::vector<AddressListEntry> list;
    AddressListLoad how{};
    ASSERT_EQ(LoadAddressList(list, &how), 1);
    EXPECT_EQ(how, AddressListLoad::Scrambled);
    ASSERT_EQ(list.size(), 2u);
    // The expected entry is decoded from the start of junk. Encoding both sides again compares
    // them as bytes, without listing the fields.
    EXPECT_EQ(EncodeAddressEntry(list[0]), EncodeAddressEntry(DecodeAddressEntry(
                                               reinterpret_cast<const unsigned char*>(junk.data()))));
    EXPECT_EQ(list[1].dwSerial, dev->Serial());
    EXPECT_EQ(host.searchPending, 1);
}

TEST_P(SendTest, NoRestartUnlessTheDeviceReportsState3) {
    auto dev = PlugAndRead(Model::A2);
    // The send asks for the status before it restarts the device, and this override makes the
    // answer something other than 3.
    dev->Dev().SetStatusOverride("STATE", {"1"});
    EditOnSend([](DeviceParams& p) { p.NSRV.FROM = u"logger@example.com"; });

    view.OnSendSettings();

    const Commands tail = {"WNSRV", "RNSRV"};
    // Three status queries are made and no EINIT follows them. Over USB the log is RUINF, WNSRV,
    // RNSRV, RDTIM and then the three EBSTS.
    EXPECT_EQ(dev->Commands(),
              Concat(lan() ? tail : Commands{"RUINF", "WNSRV", "RNSRV", "RDTIM"}, {"EBSTS", "EBSTS", "EBSTS"}));
    EXPECT_EQ(host.waitBoxShown, 0);
    ASSERT_EQ(host.messages.size(), 1u);
    // The settings were written, so the user gets the same completion message as after a restart.
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3008));
}

TEST_P(SendTest, RefusedWriteStopsTheSequenceAndKeepsWhatWasSent) {
    auto dev = PlugAndRead(Model::B1);
    // The last number limits the fault to one request. The second group to be written is refused,
    // with one group already accepted and another still to come.
    dev->Dev().AddFault({"WCURP", devsim::FaultKind::Status, "2-7", 0, 0, 1});
    // Three groups change. ENABLE and TEMP are flipped from whatever the device holds, since a
    // fixed value could equal the current one and leave the group unchanged.
    EditOnSend([](DeviceParams& p) {
        p.UINF.NAME = u"Warehouse";
        p.CURP.ENABLE = p.CURP.ENABLE ? 0 : 1;
        p.DISP.TEMP = p.DISP.TEMP ? 0 : 1;
    });

    view.OnSendSettings();

    // RUINF appears twice over USB, as the device check and as the read-back of WUINF. RDTIM falls
    // between UINF and CURP, and nothing for DISP follows the refused WCURP.
    EXPECT_EQ(dev->Commands(), Tail({"RUINF"}, lan() ? Commands{"WUINF", "RUINF", "WCURP"}
                                                    : Commands{"WUINF", "RUINF", "RDTIM", "WCURP"}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3055));
    EXPECT_EQ(*dev->Dev().Get("UINF.NAME"), "Warehouse");
    EXPECT_EQ(Recv().UINF.NAME, u"Warehouse");          // what was sent stays sent
    // CURP still differs from its baseline, so the next send will try it again, while UINF will
    // not be repeated.
    EXPECT_NE(Recv().CURP, Edit().CURP);                 // the rest is still unsent
    EXPECT_EQ(host.waitBoxShown, 0);
    EXPECT_EQ(Pages().cleared, 1);
    // A failed send still clears the pages once, but it must not commit them: that would turn
    // values the device refused into baselines.
    EXPECT_EQ(Pages().committed, 0);
}

// The name generator turns false into Usb and true into Lan, so a failing test shows its
// transport.
INSTANTIATE_TEST_SUITE_P(Transports, SendTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Lan" : "Usb"); });

TEST_F(CommTest, UsbSendOfAChangedClockAloneSendsNothing) {
    auto dev = Plug(Model::A1, false);
    ReadUsb();
    dev->ClearLog();
    // Over USB the clock group is sent by the clock page only.
    host.usb.store = [this] { doc.m_usbEdit.DTIM.ZONE = u"(UTC+09:00) Osaka, Sapporo, Tokyo"; };
    view.OnSendSettings();
    // The same two commands appear as for a send without changes. RDTIM reads the clock, and no
    // write command follows although ZONE was edited.
    EXPECT_EQ(dev->Commands(), Commands({"RUINF", "RDTIM"}));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CommTest, UsbSendToAnotherDeviceThanTheOneReadShowsMessageAndSendsNothing) {
    auto a = Plug(Model::A1, false);
    ReadUsb();
    ASSERT_EQ(view.Target(kTransportUsb).usbSerial, a->Serial());
    // The first device must leave before the second arrives, because two at once would end the
    // check with COMM_MANY_DEVICES.
    a->Stop();
    auto b = Plug(Model::A1, false);
    host.answers = {false};  // do not read the new device
    // The check succeeds although the device changed. The target now points at b while the
    // document still holds what was read from a.
    ASSERT_EQ(view.CheckUsbConnection(1), 1);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(Utf8(host.questions[0]), Res(3009));
    // Answering no leaves the read timer unset, so nothing replaces a's values in the document.
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(view.Target(kTransportUsb).usbSerial, b->Serial());

    host.usb.store = [this] { doc.m_usbEdit.UINF.NAME = u"not for b"; };
    RemoveExport();
    view.OnSendSettings();
    // RUINF returns b's serial, which is not the one the document was read from, so the send stops
    // before its first write.
    EXPECT_EQ(b->Commands(), Commands{"RUINF"});
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3084));
    EXPECT_FALSE(ExportWritten());
}

TEST_F(CommTest, ChangedUsbDeviceAskedYesStartsTheReadTimer) {
    auto a = Plug(Model::A1, false);
    ReadUsb();
    a->Stop();
    auto b = Plug(Model::B2, false);
    // A set bit marks a page with unsent edits, which makes the check ask a second question naming
    // that page. Reading the new device would discard those edits.
    host.usb.unsentMask = 8;
    // The answers are used in order: the first accepts reading the new device, the second accepts
    // losing the edits.
    host.answers = {true, true};
    ASSERT_EQ(view.CheckUsbConnection(1), 1);
    ASSERT_EQ(host.questions.size(), 2u);
    EXPECT_EQ(Utf8(host.questions[1]), "(" + Res(1300) + ")\n" + Res(3094));
    ASSERT_EQ(host.timers.size(), 1u);
    // The read is not started inside the check; it is left to a timer of 1000 milliseconds.
    EXPECT_EQ(host.timers[0], std::make_pair(IDT_USB_READ, 1000));
}

TEST_F(CommTest, FailedLanReadOfAnotherDeviceThenSendWritesToNeither) {
    auto a = Plug(Model::A1, true);
    ASSERT_EQ(ReadLan(*a), 1);
    auto b = Plug(Model::A2, true);
    // The fault hits a later group of the read, after the device information has arrived, so a
    // serial from b exists when the read fails.
    b->Dev().AddFault({"RCURP", devsim::FaultKind::Status, "2-7", 0, 0, 1});
    ASSERT_EQ(ReadLan(*b), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(doc.m_lanEdit.UINF.SER, a->Serial());  // B's partial read never reached the document
    EXPECT_EQ(doc.m_lanRecv.UINF.SER, a->Serial());
    a->ClearLog();
    b->ClearLog();

    host.lan.store = [this] { doc.m_lanEdit.UINF.NAME = u"edited"; };
    view.m_nTransport = kTransportLan;
    view.OnSendSettings();
    ASSERT_EQ(host.messages.size(), 2u);
    // The message is the same as before a first read. The failed read leaves no LAN device to send
    // to, even though the document still holds a's values.
    EXPECT_EQ(Utf8(host.messages[1].text), Res(3189));
    EXPECT_TRUE(b->Commands().empty());
    EXPECT_TRUE(a->Commands().empty());
}

TEST_F(CommTest, SendBeforeAnyReadAsksForARead) {
    // No device is plugged in, so the message must come from the missing read and not from a
    // failed connection.
    view.m_nTransport = kTransportUsb;
    view.OnSendSettings();
    view.m_nTransport = kTransportLan;
    view.OnSendSettings();
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3189));
    EXPECT_EQ(Utf8(host.messages[1].text), Res(3189));
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Information);
}

TEST_F(CommTest, PageCheckFailuresStopTheSendWithTheirMessages) {
    auto dev = Plug(Model::A1, false);
    ReadUsb();
    dev->ClearLog();
    struct Case {
        int code;
        std::u16string text;
        std::string shown;
    };
    // Code -1 shows a fixed text with the page title in brackets, -8 puts the title above the
    // page's text, -5 shows the text alone, and -7 stops without a message.
    const std::vector<Case> cases = {
        {-1, u"", Res(3250) + "(" + Res(1404) + ")"},
        {-8, u"recipient", "[" + Res(1404) + "]\nrecipient"},
        {-5, u"server", "server"},
        {-7, u"", ""},
    };
    for (const auto& c : cases) {
        host.messages.clear();
        host.usb.checkResults[PAGE_CURRENT] = {c.code, c.text};
        view.OnSendSettings();
        if (c.shown.empty()) {
            EXPECT_TRUE(host.messages.empty()) << c.code;
        } else {
            ASSERT_EQ(host.messages.size(), 1u) << c.code;
            EXPECT_EQ(Utf8(host.messages[0].text), c.shown);
        }
    }
    // The log was cleared before the loop, so this covers the four cases together. The page check
    // comes before the device check, hence not even RUINF was sent.
    EXPECT_TRUE(dev->Commands().empty());
}

TEST_F(CommTest, TwoUsbDevicesGiveMinus2AndWaitForADeviceChange) {
    auto a = Plug(Model::A1, false);
    auto b = Plug(Model::B1, false);
    {
        // The inner block ends this job's life before CheckUsbConnection runs the check again.
        CommJob job;
        EXPECT_EQ(RunCommJob(job, g_nUsbCommResult, Sb_UsbComm_Thread_CheckDevice), COMM_MANY_DEVICES);
        EXPECT_EQ(g_nUsbCommResult.load(), COMM_MANY_DEVICES);
    }
    // The check holds until a device change; another USB result does not end it.
    long pumpsAtMessage = -1;
    // Pumps are counted from the one that first sees the message. If that is number 10, the
    // foreign result is written at 12 and the wait is ended at 16.
    host.onPump = [&] {
        if (pumpsAtMessage < 0 && !host.messages.empty()) pumpsAtMessage = host.pumps;
        if (pumpsAtMessage >= 0 && host.pumps == pumpsAtMessage + 2) g_nUsbCommResult = COMM_NO_SERIAL;
        if (pumpsAtMessage >= 0 && host.pumps > pumpsAtMessage + 5) view.EndSeveralDevicesWait();
    };
    EXPECT_EQ(view.CheckUsbConnection(1), COMM_NO_DEVICE);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(Utf8(host.messages[0].text), Res(3000));
    // Had the result written two pumps after the message ended the wait, the count would have
    // stopped short of this.
    EXPECT_GT(host.pumps, pumpsAtMessage + 5);
    EXPECT_EQ(view.Target(kTransportUsb).usbSerial, 0u);
    // The idle flag must be back at 1, or the view would still count as busy after the wait.
    EXPECT_EQ(g_bCommIdle.load(), 1);
}

TEST_F(CommTest, CheckWithoutDeviceGivesMinus1) {
    EXPECT_EQ(view.CheckUsbConnection(0), COMM_NO_DEVICE);
    EXPECT_EQ(view.Target(kTransportUsb).usbSerial, 0u);
}

TEST_F(CommTest, AWaitEndsOnlyWithItsOwnJob) {
    // A device change writes -1 into the USB result while a read runs; the
    // wait must still wait for the read.
    auto dev = Plug(Model::A1, false);
    // The delay of 300 milliseconds keeps the read running while the pump hook overwrites the
    // shared result.
    dev->Dev().AddFault({"RCURP", devsim::FaultKind::Delay, "", 300, 0, 1});
    host.onPump = [] { g_nUsbCommResult = COMM_NO_DEVICE; };
    CommJob job;
    // No connection check ran in this test, so the serial the job opens is set by hand.
    g_dwUsbSerial = dev->Serial();
    // The return value comes from the job itself, so it is 13 although g_nUsbCommResult was
    // overwritten during the wait.
    EXPECT_EQ(RunCommJob(job, g_nUsbCommResult, Sb_UsbComm_Thread_RcvAll), 13);
    EXPECT_EQ(dev->Commands(), kReadCommands);
}

class RebootCancelTest : public CommTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RebootCancelTest, TheRebootWaitCanBeCancelled) {
    const bool lan = GetParam();
    auto dev = Plug(Model::A1, lan);
    // A restart of 60 seconds cannot finish within the test, so only the cancel can end the wait
    // in time.
    dev->Dev().SetRestartMs(60000);
    if (lan) {
        ASSERT_EQ(ReadLan(*dev), 1);
    } else {
        ReadUsb();
    }
    dev->ClearLog();
    const auto start = std::chrono::steady_clock::now();
    // The wait sees a cancel as the box no longer being visible. The 1.5 seconds leave time for
    // the restart command to go out first.
    host.onPump = [&] {
        if (host.waitBoxVisible && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1500))
            host.waitBoxVisible = false;  // the user presses Cancel
    };
    if (lan) {
        const DeviceTarget target = DeviceTarget::Lan(u"127.0.0.1", dev->Port(), u"qubo");
        ASSERT_EQ(view.RestartDevice(target), 1);
        view.WaitReboot(target);
    } else {
        ASSERT_EQ(view.RestartDevice(view.Target(kTransportUsb)), 1);
        // The restarting device leaves the bus a moment after its answer.
        for (int i = 0; i < 200 && !std::filesystem::is_empty(ports.Path()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // With the serial at zero the wait has to find the device anew, as after a real restart.
        view.SetUsbSerial(0);
        view.WaitReboot(view.Target(kTransportUsb));
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // Ten seconds is far above the cancel at 1.5 and far below the restart at 60, so a slow
    // machine passes and an ignored cancel fails.
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(host.waitBoxShown, 1);
    EXPECT_EQ(host.waitBoxDestroyed, 1);
    EXPECT_TRUE(host.messages.empty());
    if (lan) {
        EXPECT_TRUE(host.timers.empty());
    } else {
        // After a cancel over USB the regular poll is started again, so a device that returns
        // later is still noticed. LAN has no such poll.
        EXPECT_EQ(host.timers, (std::vector<std::pair<int, int>>{{IDT_USB_POLL, 1000}}));
    }
    EXPECT_EQ(view.Target(kTransportUsb).usbSerial, 0u);
    // Only the first command is fixed, since status polls may follow it.
    EXPECT_EQ(dev->Commands().front(), "EINIT");
}

INSTANTIATE_TEST_SUITE_P(Transports, RebootCancelTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Lan" : "Usb"); });

}  // namespace
}  // namespace commtest
