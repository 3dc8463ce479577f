// The recording page: what its controls show after a read, and EISET and
// EIRSP as the simulated device receives them over USB and the LAN.

#include "tests/pages_rec/RecRig.h"

#include "core/pages/PageTree.h"

namespace rectest {
namespace {

// The page without a device: the document as a read leaves it.
class RecordingControls : public ::testing::Test {
protected:
    CQuboDocData doc;
    pagetest::FakeSite site;
    CSetRecording page;

    void SetUp() override {
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        page.m_nTransport = kTransportUsb;
        page.Attach(&site, &doc);
        page.OnInitDialog();
    }
    // DTIM.DTIME read just now.
    void Clock(const char16_t* dtime) {
        // Fourteen digits from year to second: 20240105095730 is 09:57:30 on 5 January 2024.
        doc.m_usbEdit.DTIM.DTIME = dtime;
        doc.m_usbEdit.m_tRecv = std::time(nullptr);
    }
};

// Entries 0 to 6 are seconds and minutes begin at 7. The command tests below pick entries by
// number, 7 for 60 seconds and 14 for 3600, so a change in the order changes what they send.
TEST_F(RecordingControls, IntervalListHoldsSecondsThenMinutes) {
    const auto& list = RecordingIntervals();
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(U8(list[0].text), "1 sec.");
    EXPECT_EQ(list[6].seconds, 30);
    EXPECT_EQ(U8(list[7].text), "1 min.");
    EXPECT_EQ(list[7].seconds, 60);
    EXPECT_EQ(U8(list[14].text), "60 min.");
    EXPECT_EQ(list[14].seconds, 3600);
}

// An interval that is not in the list falls back to ten seconds and not to the nearest entry: 7200
// gives 10, although 3600 is the last entry, and 3 gives 10 as well.
TEST_F(RecordingControls, DeviceIntervalSelectsItsEntryOrTenSeconds) {
    const struct {
        int interval;
        int seconds;
    } cases[] = {{10, 10}, {3, 10}, {0, 10}, {3600, 3600}, {1, 1}, {300, 300}, {7200, 10}};
    for (const auto& c : cases) {
        doc.m_usbEdit.m_nRecInterval = c.interval;
        page.LoadFromDoc();
        // A selection of -1 cast to size_t would index far outside the list, so the test stops
        // here first.
        ASSERT_GE(page.m_nIntervalSel, 0);
        EXPECT_EQ(RecordingIntervals()[static_cast<size_t>(page.m_nIntervalSel)].seconds, c.seconds) << c.interval;
    }
}

// The offered time is strictly later than the clock: 09:57:30 gives 10:00, but 10:00:00 sharp
// gives 10:10. 23:59:59 carries over into the next day, the 6th at 00:00.
TEST_F(RecordingControls, PickersOfferTheNextFullTenMinutes) {
    const struct {
        const char16_t* dtime;
        int day, hour, minute;
    } cases[] = {{u"20240105095730", 5, 10, 0}, {u"20240105100000", 5, 10, 10}, {u"20240105235959", 6, 0, 0}};
    for (const auto& c : cases) {
        Clock(c.dtime);
        page.LoadFromDoc();
        EXPECT_EQ(page.m_nPickDay, c.day) << U8(c.dtime);
        EXPECT_EQ(page.m_nPickHour, c.hour) << U8(c.dtime);
        EXPECT_EQ(page.m_nPickMinute, c.minute) << U8(c.dtime);
        EXPECT_EQ(page.m_nPickSecond, 0);
    }
}

// Method 2 is the reserved start and 1 the start at once. The second half loads opposite values
// into the same page, so a control that keeps its state from the first load would show up.
TEST_F(RecordingControls, StartMethodUnitAndVariantShowInTheControls) {
    doc.m_usbEdit.m_nRecMethod = 2;
    doc.m_usbEdit.DISP.TEMP = 1;
    doc.m_usbEdit.m_nVariant = 1;
    doc.m_usbEdit.m_cModel = kModelA2;
    page.LoadFromDoc();
    EXPECT_TRUE(page.m_bReserved);
    EXPECT_TRUE(page.PickersEnabled());
    EXPECT_TRUE(page.m_bFahrenheit);
    EXPECT_TRUE(page.UnitVisible());
    // The label depends on the unit and on what the channel measures: on this model channel 0
    // follows the Fahrenheit setting while channel 1 stays at percent. On the model in the second
    // half channel 1 is a temperature too.
    EXPECT_EQ(U8(page.BeforeLabel(0)), "調整前(゜F)");
    EXPECT_EQ(U8(page.AfterLabel(1)), "調整後(%)");  // humidity channel
    // The click alone disables the pickers, without another load and with method 2 still in the
    // document.
    page.OnBnClickedStartNow();
    EXPECT_FALSE(page.PickersEnabled());

    doc.m_usbEdit.m_nRecMethod = 1;
    doc.m_usbEdit.DISP.TEMP = 0;
    doc.m_usbEdit.m_nVariant = 5;
    doc.m_usbEdit.m_cModel = kModelA1;
    page.LoadFromDoc();
    EXPECT_FALSE(page.m_bReserved);
    EXPECT_FALSE(page.UnitVisible());
    EXPECT_EQ(U8(page.AfterLabel(1)), "調整後(℃)");
}

// The key chord as the recording function page is shown brings out the unit
// radios and the device clock that a variant-5 device hides, for good.
TEST(RecordingHiddenControls, ChordOnTheRecordingFunctionPageShowsThem) {
    struct Case {
        int func;
        bool chord;
        bool shown;
    };
    // Chord and page must both fit: the recording page without the chord and three other pages
    // with it change nothing.
    const Case cases[] = {{FUNC_REC, false, false}, {FUNC_TIME, true, false}, {FUNC_BASE, true, false},
                          {FUNC_TEST, true, false}, {FUNC_REC, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.func << " " << c.chord);
        // Each case gets its own document and pages, because what the chord brings out stays out
        // and would leak into the next case.
        CQuboDocData doc;
        pagetest::FakeSite site;
        doc.m_usbEdit.m_nVariant = 5;
        CSettingsPageSet pages(kTransportUsb, &site, &doc);
        // Casting to a reference throws when the set holds another type at this place, so a wrong
        // page fails the test instead of being used.
        auto& rec = dynamic_cast<CSetRecording&>(pages.Page(PAGE_RECORDING));
        rec.OnInitDialog();
        rec.LoadFromDoc();
        // The controls must be hidden to begin with, or finding them shown later would prove
        // nothing.
        ASSERT_FALSE(rec.UnitVisible());
        CFunctionPagesLogic logic(pages, site);
        logic.OnFunctionPageShown(c.func, c.chord);
        EXPECT_EQ(rec.UnitVisible(), c.shown);
        EXPECT_EQ(rec.ClockVisible(), c.shown);
        rec.LoadFromDoc();  // a later read of the same device
        EXPECT_EQ(rec.UnitVisible(), c.shown);
    }
}

// The fields are first given values a user might have left, so the load has something to undo: two
// points go back to one, and the tick and the text are cleared.
TEST_F(RecordingControls, ReadResetsTheAdjustmentControls) {
    page.m_adjust[0].checked = true;
    page.m_adjust[0].points = 2;
    page.m_adjust[0].before1 = u"1";
    page.LoadFromDoc();
    EXPECT_FALSE(page.m_adjust[0].checked);
    EXPECT_EQ(page.m_adjust[0].points, 1);
    EXPECT_TRUE(page.m_adjust[0].before1.empty());
    EXPECT_FALSE(page.AdjustEditEnabled(0, 1));
    // Ticking enables point 1 and the radios; two points also point 2.
    page.m_adjust[0].checked = true;
    // The tick is set by hand before the handler is called. In AdjustEditEnabled channels count
    // from 0 but points from 1, so (0, 2) is the second point of the first channel.
    page.OnBnClickedAdjustCh1();
    EXPECT_TRUE(page.AdjustRadiosEnabled(0));
    EXPECT_TRUE(page.AdjustEditEnabled(0, 1));
    EXPECT_FALSE(page.AdjustEditEnabled(0, 2));
    page.OnBnClickedTwoPointCh1();
    EXPECT_TRUE(page.AdjustEditEnabled(0, 2));
}

TEST_F(RecordingControls, TimerShowsTheDeviceClockInItsDateFormat) {
    Clock(u"20240105095730");
    doc.m_usbEdit.DTIM.FORM = 0;
    page.OnTimer(IDT_DEVICE_CLOCK);
    EXPECT_NE(page.m_tDeviceClock, 0);
    // Looking for the year alone keeps the check independent of the seconds, which may move on
    // while the test runs.
    EXPECT_NE(U8(page.m_strDeviceClock).find("2024"), std::string::npos) << U8(page.m_strDeviceClock);
}

// ---- against the simulator ----

class RecordingCommands : public RecRig {
protected:
    CSetRecording page;
    // Call it after Plug, since the page takes its values from the document the read has filled.
    // Changes a test makes to the document between the two calls, such as another variant, reach
    // the page this way.
    void Load(int transport = kTransportUsb) {
        Attach(page, transport);
        page.SetCommandHost(&cmd);
    }
};

TEST_F(RecordingCommands, StartAtOnceSendsEisetAndStoresWhatWasSent) {
    Plug(devsim::Model::A1, false, {{"REC.MODE", "3"}, {"REC.MON", "2"}});
    // The document keeps MODE and MON for this page only; a read leaves them 0.
    Load();
    EXPECT_EQ(page.m_nMode, 0);
    page.m_nMode = 3;
    page.m_nMonitor = 2;
    page.m_nIntervalSel = 7;  // 1 min.
    page.OnBnClickedStartRec();
    // The whole line is compared, so the order of the fields counts too. INT=60 comes from entry
    // 7, METHOD=1 with WAIT=0 is the start at once, and MODE and MON are the page's values set
    // above.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"EISET ACT=0 INT=60 METHOD=1 WAIT=0 MODE=3 DISP=0 MON=2"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"通信成功"}));
    EXPECT_EQ(cmd.boxes[0].icon, MessageIcon::Information);
    EXPECT_EQ(cmd.progress, (std::vector<std::string>{"USB通信中"}));
    EXPECT_EQ(cmd.progressHides, 1);
    EXPECT_TRUE(page.m_bButtonsEnabled);
    // The document takes over what was sent once the device has accepted it; the refused start
    // further down leaves these fields alone.
    EXPECT_EQ(doc.m_usbEdit.m_nRecInterval, 60);
    EXPECT_EQ(doc.m_usbEdit.m_nRecMethod, 1);
    EXPECT_EQ(doc.m_usbEdit.m_nRecMode, 3);
    EXPECT_EQ(doc.m_usbEdit.m_nRecMonitor, 2);
    EXPECT_TRUE(dev->Dev().Recording());
    EXPECT_TRUE(std::filesystem::exists(GetSettingsTextPath()));
    EXPECT_EQ(cmd.alarmReloads, (std::vector<int>{kTransportUsb}));
    // The packed value 0 is transport 0 with parts 0.
    EXPECT_EQ(cmd.dspReloads, (std::vector<int>{0}));
}

TEST_F(RecordingCommands, FahrenheitIsSentAndBecomesTheDocumentsUnit) {
    Plug(devsim::Model::A1, false);
    // Set after the read and before Load, since the simulated device reads as variant 5, which has
    // no unit choice.
    doc.m_usbEdit.m_nVariant = 1;  // a variant with the unit choice
    Load();
    page.m_bFahrenheit = true;
    page.OnBnClickedStartRec();
    ASSERT_EQ(Requests().size(), 1u);
    // The blanks on both sides keep the search from matching a longer number or another field's
    // ending.
    EXPECT_NE(Requests()[0].find(" DISP=1 "), std::string::npos) << Requests()[0];
    EXPECT_EQ(doc.m_usbEdit.DISP.TEMP, 1);
    EXPECT_EQ(dev->Dev().Get("DISP.TEMP").value_or(""), "1");
    // The label follows the accepted unit without a new load.
    EXPECT_EQ(U8(page.BeforeLabel(0)), "調整前(゜F)");
}

TEST_F(RecordingCommands, VariantFiveSendsCelsiusWhateverTheRadio) {
    Plug(devsim::Model::A1, false);
    Load();
    ASSERT_EQ(page.m_nVariant, 5);
    ASSERT_FALSE(page.UnitVisible());
    // Set directly, as the radio is hidden. The variant decides at sending, so DISP stays 0 even
    // with the radio on Fahrenheit.
    page.m_bFahrenheit = true;
    page.OnBnClickedStartRec();
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_NE(Requests()[0].find(" DISP=0 "), std::string::npos) << Requests()[0];
}

TEST_F(RecordingCommands, ReservedStartSendsTheSecondsUntilThePickedTime) {
    Plug(devsim::Model::A1, false);
    Load();
    // An hour ahead is sent as WAIT=3600, and the very moment of the device clock still counts as
    // valid with WAIT=0. A minute in the past gets a box and no request.
    const struct {
        int64_t offset;
        bool sent;
    } cases[] = {{3600, true}, {0, true}, {-60, false}};
    for (const auto& c : cases) {
        dev->ClearLog();
        cmd.boxes.clear();
        // Renews m_tDeviceClock, from which the picked time is worked out below, so the offset
        // counts from the clock the page holds and not from the computer's.
        page.UpdateControls();
        const std::time_t at = static_cast<std::time_t>(page.m_tDeviceClock + c.offset);
        std::tm tm{};
        localtime_r(&at, &tm);
        page.m_bReserved = true;
        // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
        page.m_nPickYear = tm.tm_year + 1900;
        page.m_nPickMonth = tm.tm_mon + 1;
        page.m_nPickDay = tm.tm_mday;
        page.m_nPickHour = tm.tm_hour;
        page.m_nPickMinute = tm.tm_min;
        page.m_nPickSecond = tm.tm_sec;
        page.OnBnClickedStartRec();
        if (c.sent) {
            ASSERT_EQ(Requests().size(), 1u) << c.offset;
            EXPECT_NE(Requests()[0].find(" METHOD=2 WAIT=" + std::to_string(c.offset) + " "), std::string::npos)
                << Requests()[0];
        } else {
            EXPECT_TRUE(Requests().empty());
            EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"予約時刻が現在日時より過去になっています。"}));
        }
    }
}

TEST_F(RecordingCommands, CommandsStopBeforeAReadAndWithAnotherUsbDevice) {
    Plug(devsim::Model::A1, false);
    Load();
    view.SetUsbSerial(dev->Serial() + 1);  // another device plugged in since the read
    page.OnBnClickedStartRec();
    page.OnBnClickedStopRec();
    // Parentheses make two copies of the text, one for each button pressed.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>(2, "設定値を受信した機器と異なる機器が接続されています。")));
    // Puts the serial right again, so that the second half fails on the missing clock alone.
    view.SetUsbSerial(dev->Serial());

    cmd.boxes.clear();
    // Without a clock text the device clock becomes 0, and the page takes that as settings not yet
    // read, although m_nLoaded is still 1.
    doc.m_usbEdit.DTIM.DTIME.clear();
    page.UpdateControls();
    ASSERT_EQ(page.m_tDeviceClock, 0);
    page.OnBnClickedStartRec();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"送信先の設定値を取得してください。"}));
    EXPECT_EQ(cmd.boxes[0].icon, MessageIcon::Information);
    // The log was not cleared in between, so this covers the refusals of both halves.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(RecordingCommands, RefusedStartStoresNothingAndKeepsTheUnit) {
    Plug(devsim::Model::A1, false);
    doc.m_usbEdit.m_nVariant = 1;
    Load();
    // The device gets the request and answers it with an error status, so one request is logged
    // although nothing starts.
    dev->Dev().AddFault({"EISET", devsim::FaultKind::Status, "2-11", 0, 0, 1});
    page.m_bFahrenheit = true;
    page.m_nIntervalSel = 14;
    page.OnBnClickedStartRec();
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(ViewMessages().size(), 1u);  // the error's message, from the wait
    EXPECT_TRUE(cmd.boxes.empty());
    EXPECT_TRUE(page.m_bButtonsEnabled);
    // The radio is on Fahrenheit, but the unit in use changes with an accepted command and not
    // before. Entry 14 would have stored 3600 in the same way.
    EXPECT_EQ(page.m_nUnit, 0);
    EXPECT_EQ(doc.m_usbEdit.DISP.TEMP, 0);
    EXPECT_NE(doc.m_usbEdit.m_nRecInterval, 3600);
    EXPECT_TRUE(cmd.alarmReloads.empty());
}

TEST_F(RecordingCommands, StopSendsEirsp) {
    // The device has to be recording at first, or finding it stopped at the end would prove
    // nothing.
    Plug(devsim::Model::A1, false, {{"REC.ON", "1"}});
    Load();
    page.OnBnClickedStopRec();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"EIRSP MODE=1"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"通信成功"}));
    EXPECT_FALSE(dev->Dev().Recording());
}

TEST_F(RecordingCommands, LanPageSendsToTheViewsTarget) {
    Plug(devsim::Model::B1, true);
    Load(kTransportLan);
    page.OnBnClickedStartRec();
    EXPECT_EQ(Requests(), (std::vector<std::string>{"EISET ACT=0 INT=600 METHOD=1 WAIT=0 MODE=0 DISP=0 MON=0"}));
    // The USB start shows a progress text from the page; over the LAN the page shows none. The
    // values go to the LAN half of the document.
    EXPECT_TRUE(cmd.progress.empty());
    EXPECT_EQ(doc.m_lanEdit.m_nRecMethod, 1);
    EXPECT_EQ(cmd.alarmReloads, (std::vector<int>{kTransportLan}));

    // A USB device other than the one read over USB stops the LAN page too.
    view.SetUsbSerial(0x50700042);
    dev->ClearLog();
    cmd.boxes.clear();
    page.OnBnClickedStopRec();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"設定値を受信した機器と異なる機器が接続されています。"}));
    // Takes the foreign USB device away again, so the missing target is the one reason left for
    // the refusal below.
    view.SetUsbSerial(0);

    // Without a LAN target nothing is sent.
    view.ForgetLanTarget();
    cmd.boxes.clear();
    page.OnBnClickedStopRec();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"送信先の設定値を取得してください。"}));
    // The log was last cleared before the first stop, so neither refused stop has sent anything.
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace rectest
