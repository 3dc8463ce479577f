// The send-test page: the list of the settings a test uses, the device check,
// ETLAN with its polls and the contact-output test, against the simulator.

#include "tests/pages_rec/RecRig.h"

namespace rectest {
namespace {

std::vector<std::string> Labels(const CSetTest& page) {
    std::vector<std::string> out;
    for (const auto& r : page.m_rows) out.push_back(U8(r.label));
    return out;
}

// Nothing is held at zero: a list without width gives the negative widths -1 and -5, and a caller
// gets them as they are.
TEST(SendTestList, ColumnWidths) {
    EXPECT_EQ(CSetTest::ListColumnWidths(400), std::make_pair(139, 235));
    EXPECT_EQ(CSetTest::ListColumnWidths(0), std::make_pair(-1, -5));
}

class SendTest : public RecRig {
protected:
    CSetTest page;
    // Plugs and attaches in one go, so device settings are passed here. The lan flag picks the
    // model and the page's transport together, which have to match.
    void Load(const std::vector<std::pair<std::string, std::string>>& settings = {}, bool lan = false) {
        Plug(lan ? devsim::Model::B1 : devsim::Model::A1, lan, settings);
        Attach(page, lan ? kTransportLan : kTransportUsb);
        page.SetCommandHost(&cmd);
        // Cuts the wait between repeated status reads to a millisecond; the device check below
        // reads up to eleven times in one run.
        page.m_nStatusRetryMs = 1;
    }
    // The poll timer fires.
    void Tick() {
        // back() must not be called on an empty list, so the test for it comes first. The tick
        // looks at the latest timer started but cannot tell whether it is a new one; tests count
        // timersStarted for that.
        ASSERT_FALSE(cmd.timersStarted.empty());
        EXPECT_EQ(cmd.timersStarted.back(), std::make_pair(IDT_SEND_TEST_POLL, 5000));
        page.OnTimer(IDT_SEND_TEST_POLL);
    }
};

TEST_F(SendTest, ListShowsWhatEachTestUses) {
    // CURP.ROUTE 0 sends the current values by mail and SUCP.ROUTE 1 the recorded data by FTP, so
    // one device gives both forms of the list. AUTHEN 1 and BEFORE 0 become ON in row 7 and OFF in
    // row 9.
    Load({{"CURP.ROUTE", "0"}, {"CURP.BIND", "0"}, {"CURP.TO1", "a@example.com"}, {"NSRV.AUTHEN", "1"},
          {"NSRV.BEFORE", "0"}, {"SUCP.ROUTE", "1"}, {"NSRV.FTPSV", "ftp.example.com"}, {"NSRV.PASV", "1"}});
    page.OnBnClickedKind(TEST_CURRENT);
    EXPECT_EQ(Labels(page), (std::vector<std::string>{"送信方法", "送信先", "件名", "SMTPサーバ", "SMTPポート番号",
                                                      "差出人名前", "差出人アドレス", "SMTP認証", "ユーザID",
                                                      "POP Before SMTP"}));
    EXPECT_EQ(U8(page.m_rows[0].value), "Eメール");
    EXPECT_EQ(U8(page.m_rows[7].value), "ON");
    EXPECT_EQ(U8(page.m_rows[9].value), "OFF");
    page.OnBnClickedKind(TEST_RECDATA);
    EXPECT_EQ(Labels(page), (std::vector<std::string>{"送信方法", "ファイル名", "転送先フォルダ", "FTPサーバ",
                                                      "ポート番号", "ユーザID", "PASVモード"}));
    EXPECT_EQ(U8(page.m_rows[0].value), "FTP");
    EXPECT_EQ(U8(page.m_rows[3].value), "ftp.example.com");
    EXPECT_EQ(U8(page.m_rows[6].value), "ON");
    for (const auto& r : page.m_rows) EXPECT_EQ(r.valid, 1) << U8(r.label);
    page.OnBnClickedKind(TEST_CONTACT_ON);
    // Switching the contact uses none of the listed settings, so there is nothing to show.
    EXPECT_TRUE(page.m_rows.empty());
}

TEST_F(SendTest, AlarmTestNeedsOneRecipient) {
    Load({{"WARP.TO1", ""}, {"WARP.TO2", ""}, {"WARP.TO3", ""}, {"WARP.TO4", ""},
          {"NSRV.SMTPSV", "smtp.example.com"}, {"NSRV.FROM", "q@example.com"}});
    page.OnBnClickedKind(TEST_ALARM);
    ASSERT_GE(page.m_rows.size(), 4u);
    // With no recipient at all, all four rows count as wrong. One address in TO3 is enough to make
    // them all valid further down, including the three that stay empty.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(page.m_rows[i].valid, 0) << i;
    page.OnBnClickedRunTest();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"設定値に誤りがあります"}));
    // Wrong settings stop the run before the device check, so not even EBSTS goes out.
    EXPECT_TRUE(Requests().empty());

    doc.m_usbEdit.WARP.TO3 = u"c@example.com";
    // The change was made in the document, and choosing the kind again builds the rows anew from
    // it.
    page.OnBnClickedKind(TEST_ALARM);
    for (const auto& r : page.m_rows) EXPECT_EQ(r.valid, 1) << U8(r.label);
    page.OnBnClickedRunTest();
    // A status read comes before every start. MODE is the kind of test, 0 for current values and 1
    // for the alarm; ACT=0 starts it and ACT=1 asks for its state.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"EBSTS", "ETLAN MODE=1 ACT=0"}));
}

TEST_F(SendTest, CurrentValueTestRunsAndPollsUntilComplete) {
    Load({{"CURP.ROUTE", "0"}, {"CURP.TO1", "a@example.com"}, {"NSRV.SMTPSV", "smtp.example.com"},
          {"NSRV.FROM", "q@example.com"}});
    // One answer for each poll: 7-1 says the device is still sending and 0-0 that it is done.
    dev->Dev().SetSendTestScript({"7-1", "0-0"});
    page.OnBnClickedKind(TEST_CURRENT);
    page.OnBnClickedRunTest();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"EBSTS", "ETLAN MODE=0 ACT=0"}));
    EXPECT_EQ(U8(page.m_strResult), "テスト結果の確認中");
    EXPECT_TRUE(page.IsBusy());
    EXPECT_TRUE(page.m_bAbortEnabled);
    // The flag stays 0 between the polls as well, not just during an exchange, and returns to 1
    // when the test ends.
    EXPECT_EQ(g_bCommIdle.load(), 0);

    Tick();  // the device is still sending over the LAN
    EXPECT_EQ(U8(page.m_strResult), "テスト結果の確認中(1)");
    EXPECT_TRUE(page.IsBusy());
    // One timer from the start and one from the first tick: a poll that finds the test unfinished
    // starts the timer again. The final poll adds none, so the count is still 2 below.
    EXPECT_EQ(cmd.timersStarted.size(), 2u);
    Tick();
    EXPECT_EQ(U8(page.m_strResult), "テスト完了");
    EXPECT_EQ(U8(page.m_results[0]), "テスト完了");
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(g_bCommIdle.load(), 1);
    EXPECT_EQ(cmd.timersStarted.size(), 2u);
    EXPECT_EQ(Requests().back(), "ETLAN MODE=0 ACT=1");
    EXPECT_TRUE(ViewMessages().empty());

    // The saved result comes back with the radio.
    page.OnBnClickedKind(TEST_CONTACT_OFF);
    // Results are kept for each kind. This one has not been run, so its text is empty, and going
    // back brings the earlier result out again.
    EXPECT_TRUE(page.m_strResult.empty());
    page.OnBnClickedKind(TEST_CURRENT);
    EXPECT_EQ(U8(page.m_strResult), "テスト完了");
}

TEST_F(SendTest, DeviceSendErrorIsTheResult) {
    Load({{"CURP.ROUTE", "0"}, {"CURP.TO1", "a@example.com"}, {"NSRV.SMTPSV", "smtp.example.com"},
          {"NSRV.FROM", "q@example.com"}});
    dev->Dev().SetSendTestScript({"7-58"});
    page.OnBnClickedKind(TEST_CURRENT);
    page.OnBnClickedRunTest();
    Tick();
    // The two parts of the status make one negative code, the first times 1000 plus the second:
    // 7-58 gives -7058. Unlike 7-1 it ends the test at the first poll.
    EXPECT_EQ(U8(page.m_strResult), "テスト失敗\r\n" + Res(3600) + "\r\ncode = -7058");
    // An empty resource text would let the comparison above pass without any explanation for the
    // user.
    EXPECT_FALSE(Res(3600).empty());
    EXPECT_EQ(page.m_results[0], page.m_strResult);
    EXPECT_FALSE(page.IsBusy());
    EXPECT_TRUE(ViewMessages().empty());  // polls show no boxes
}

TEST_F(SendTest, StopDuringPollingEndsAtTheNextTick) {
    Load({{"CURP.ROUTE", "0"}, {"CURP.TO1", "a@example.com"}, {"NSRV.SMTPSV", "smtp.example.com"},
          {"NSRV.FROM", "q@example.com"}});
    page.OnBnClickedKind(TEST_CURRENT);
    page.OnBnClickedRunTest();
    // The click changes the text and leaves the page busy; the test ends in the next tick, which
    // checks the wish to stop.
    page.OnBnClickedAbort();
    EXPECT_EQ(U8(page.m_strResult), "中止処理をしています");
    Tick();  // the poll reports completion, the stop wins
    EXPECT_EQ(U8(page.m_strResult), "テストを中止しました");
    EXPECT_EQ(U8(page.m_results[0]), "テストを中止しました");
    EXPECT_FALSE(page.IsBusy());
}

TEST_F(SendTest, DeviceCheckRefusesWithoutAcOrLan) {
    // A missing adapter is refused after one read. The two LAN states may still change, so they
    // are read again ten times after the first read, which makes eleven.
    const struct {
        const char* key;
        const char* value;
        size_t reads;
        const char* box;
    } cases[] = {{"AC", "0", 1, "本体にACアダプタを接続してください。"},
                 {"STATE", "0", 11, "LANに接続できません。"},
                 {"DHCP", "2", 11, "LANに接続できません。"}};
    Load({{"CURP.ROUTE", "0"}, {"CURP.TO1", "a@example.com"}, {"NSRV.SMTPSV", "smtp.example.com"},
          {"NSRV.FROM", "q@example.com"}});
    page.OnBnClickedKind(TEST_CURRENT);
    for (const auto& c : cases) {
        dev->ClearLog();
        cmd.boxes.clear();
        // Removes the fault of the case before, so each run meets one cause.
        dev->Dev().ClearStatusOverrides();
        dev->Dev().SetStatusOverride(c.key, {c.value});
        page.OnBnClickedRunTest();
        // The list holds nothing but status reads, so ETLAN was never sent.
        EXPECT_EQ(Requests(), std::vector<std::string>(c.reads, "EBSTS")) << c.key;
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.box}));
        EXPECT_EQ(U8(page.m_strResult), "テスト失敗");
        EXPECT_FALSE(page.IsBusy());
    }
}

TEST_F(SendTest, ContactOutputIsSwitchedAndReadBack) {
    Load();
    page.OnBnClickedKind(TEST_CONTACT_ON);
    page.OnBnClickedRunTest();
    // The first request switches the output and the second, without a value, reads it back; the
    // result comes from comparing the two.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"EBSTS SWOUT=1", "EBSTS"}));
    EXPECT_EQ(dev->Dev().SwitchOutput(), 1);
    EXPECT_EQ(U8(page.m_strResult), "テスト完了");
    EXPECT_EQ(U8(page.m_results[3]), "テスト完了");
    EXPECT_FALSE(page.IsBusy());

    // The output reads back wrong.
    dev->ClearLog();
    // Fixes what the status reports, whatever is switched: the page asks for 0, reads 1 and calls
    // the test failed.
    dev->Dev().SetStatusOverride("SWOUT", {"1"});
    page.OnBnClickedKind(TEST_CONTACT_OFF);
    page.OnBnClickedRunTest();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"EBSTS SWOUT=0", "EBSTS"}));
    EXPECT_EQ(U8(page.m_strResult), "テスト失敗");

    // A refused command leaves no result.
    dev->Dev().AddFault({"EBSTS", devsim::FaultKind::Status, "2-1", 0, 0, 1});
    page.OnBnClickedKind(TEST_CONTACT_ON);
    page.OnBnClickedRunTest();
    // One message in the whole test, from the refused command. The wrong value read back before it
    // was a test result and brought no message from the view.
    EXPECT_EQ(ViewMessages().size(), 1u);
    EXPECT_TRUE(page.m_strResult.empty());
    EXPECT_FALSE(page.IsBusy());
}

// Each step breaks one condition and the next puts it right first, so the order of boxes and
// questions shows which check answered.
TEST_F(SendTest, RunChecksBeforeAnything) {
    Load();
    page.OnBnClickedKind(TEST_CONTACT_ON);
    page.m_nLoaded = 0;
    page.OnBnClickedRunTest();
    page.m_nLoaded = 1;
    view.SetUsbSerial(0x50700099);
    page.OnBnClickedRunTest();
    view.SetUsbSerial(dev->Serial());
    host.usb.unsentMask = UNSENT_DEVICE;
    // An empty queue would answer Yes and let the test run.
    cmd.answers = {false};
    page.OnBnClickedRunTest();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"送信先の設定値を取得してください。",
                                                    "設定値を受信した機器と異なる機器が接続されています。"}));
    EXPECT_EQ(cmd.questions, (std::vector<std::string>{"送信していない設定項目があります。テストを実行しますか？"}));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(SendTest, NewSettingsClearTheResultsAndRebuildTheList) {
    Load({{"CURP.ROUTE", "1"}});
    page.OnBnClickedKind(TEST_CONTACT_ON);
    page.OnBnClickedRunTest();
    // A saved result has to exist first, or clearing it could not be seen.
    ASSERT_FALSE(page.m_results[3].empty());
    page.OnBnClickedKind(TEST_CURRENT);
    EXPECT_EQ(U8(page.m_rows[0].value), "FTP");
    doc.m_usbEdit.CURP.ROUTE = 0;
    // Keeps the chosen kind and builds its rows from the changed document, where route 0 now means
    // mail. The old results go, as they belong to the old settings.
    page.RefreshTestSelection();
    EXPECT_EQ(page.GetSelectedTestKind(), TEST_CURRENT);
    EXPECT_EQ(U8(page.m_rows[0].value), "Eメール");
    for (const auto& r : page.m_results) EXPECT_TRUE(r.empty());
    EXPECT_EQ(page.m_nRunningKind, TEST_NONE);
}

TEST_F(SendTest, LanPageTestsOverTheLan) {
    Load({}, true);
    page.OnBnClickedKind(TEST_CONTACT_ON);
    page.OnBnClickedRunTest();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"EBSTS SWOUT=1", "EBSTS"}));
    EXPECT_EQ(U8(page.m_strResult), "テスト完了");
    view.ForgetLanTarget();
    // Clears the requests of the first run, so the empty log at the end speaks for the second
    // alone.
    dev->ClearLog();
    page.OnBnClickedRunTest();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"送信先の設定値を取得してください。"}));
    EXPECT_FALSE(page.IsBusy());
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace rectest
