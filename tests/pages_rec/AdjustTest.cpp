// The channel adjustment: the correction worked out from readings, its
// limits, and WADJP as the simulated device receives it.

#include <cmath>

#include "core/pages/AdjustFormula.h"
#include "tests/pages_rec/RecRig.h"

namespace rectest {
namespace {

// Tests the adjustment in two layers. The AdjustFormula tests call the text and limit functions
// directly, where slope and offset are whole thousandths, so 1020 and +300 mean y=1.020x+0.300.
// The Adjustment tests fill in a page's entries as typed text and press its buttons against a
// simulated device. A send checks the entries, asks for consent, writes WADJP, and takes the new
// correction into page and document only once the device accepts it.
TEST(AdjustFormula, IntegerDigitsByMagnitude) {
    // Two is the least, even for 0, and five the most; from 100000 on the result is 0, meaning
    // that the number does not fit.
    const std::pair<double, int> cases[] = {{0, 2},     {99.9, 2},     {100, 3},    {999.99, 3}, {1000, 4},
                                            {9999, 4},  {10000, 5},    {99999, 5},  {100000, 0}, {1e9, 0}};
    for (const auto& [m, d] : cases) EXPECT_EQ(GetIntegerDigits(m), d) << m;
}

TEST(AdjustFormula, IntegerTextsKeepTheSignAndRoundHalvesAway) {
    // A negative value that rounds to zero keeps its minus, so -0.3 gives -0. 2.5 becomes 3, where
    // rounding to even would give 2. 999.9999 gains a digit by rounding, and 100000 gives an empty
    // text.
    const std::pair<double, const char*> cases[] = {{-0.3, "-0"},      {999.9999, "1000"}, {-200.0000001, "-200"},
                                                    {2.5, "3"},        {-2.5, "-3"},       {30000, "30000"},
                                                    {1020.0000001, "1020"}, {100000, ""}};
    for (const auto& [v, t] : cases) EXPECT_EQ(U8(AdjustIntegerText(v)), t) << v;
}

TEST(AdjustFormula, ValueChecksTakeDecimalTextsOnly) {
    // An empty second pair means one point and passes. The first pair must be filled, and a lone
    // entry in the second pair has to be a number as well.
    EXPECT_EQ(CheckAdjustValues(u"25.0", u"-1.5", u"", u""), 1);
    EXPECT_EQ(CheckAdjustValues(u"25.0", u"+1", u"3", u"4.25"), 1);
    EXPECT_EQ(CheckAdjustValues(u"25,0", u"1", u"", u""), 0);
    EXPECT_EQ(CheckAdjustValues(u"25.", u"1", u"", u""), 0);
    EXPECT_EQ(CheckAdjustValues(u"1", u"1", u"x", u""), 0);
    EXPECT_EQ(CheckAdjustValues(u"", u"1", u"", u""), 0);
}

TEST(AdjustFormula, LimitsOfSlopeAndOffset) {
    // Slopes from 1 to 2000 and offsets from -30000 to +30000 pass, ends included. 3187 reports
    // the slope and 3188 the offset; a missing number counts as out of range.
    const std::pair<const char16_t*, uint32_t> cases[] = {
        {u"2000,+0", 0},     {u"2001,+0", 3187},     {u"1,+0", 0},           {u"0,+0", 3187},
        {u"1000,-30000", 0}, {u"1000,-30001", 3188}, {u"1000,+30000", 0},    {u"1000,+30001", 3188},
        {u",+0", 3187},      {u"1000,+", 3188},      {u"1000,-0", 0}};
    for (const auto& [v, id] : cases) EXPECT_EQ(CheckAdjustLimits(v), id) << U8(v);
}

TEST(AdjustFormula, FormulaAndValueTexts) {
    // a, b, p1, q1, p2, q2 (NAN: one point), degF, formula, value
    const struct {
        int32_t a, b;
        double p1, q1, p2, q2;
        bool f;
        const char* formula;
        const char* value;
    } cases[] = {
        {1000, 0, 25.0, 25.5, NAN, NAN, false, "y=1.000x+0.500", "1000,+500"},
        {1000, 200, 25.0, 25.5, NAN, NAN, false, "y=1.000x+0.700", "1000,+700"},
        {1000, 0, 77.0, 78.8, NAN, NAN, true, "y=1.000x+1.800", "1000,+1000"},
        {1000, 0, 25.5, 25.0, NAN, NAN, false, "y=1.000x-0.500", "1000,-500"},
        {1000, 0, 10.0, 10.5, 30.0, 30.9, false, "y=1.020x+0.300", "1020,+300"},
        {1000, -500, 10.0, 10.5, 30.0, 30.9, false, "y=1.020x-0.200", "1020,-200"},
    };
    for (const auto& c : cases) {
        // NAN is unequal even to itself, so a plain comparison could not tell the one-point cases
        // apart.
        const bool two = !std::isnan(c.p2);
        const auto formula = two ? CSetRecording::FormatTwoPointFormula(c.a, c.b, c.p1, c.q1, c.p2, c.q2, c.f)
                                 : CSetRecording::FormatOnePointFormula(c.a, c.b, c.p1, c.q1, c.f);
        const auto value = two ? CSetRecording::FormatTwoPointValue(c.a, c.b, c.p1, c.q1, c.p2, c.q2, c.f)
                               : CSetRecording::FormatOnePointValue(c.a, c.b, c.p1, c.q1, c.f);
        EXPECT_EQ(U8(formula), c.formula) << c.formula;
        EXPECT_EQ(U8(value), c.value) << c.value;
    }
}

// ---- the page against the simulator ----

class Adjustment : public RecRig {
protected:
    CSetRecording page;

    void Load(devsim::Model model = devsim::Model::A1,
              const std::vector<std::pair<std::string, std::string>>& settings = {}) {
        // The settings are the values the simulated device holds before the page reads it: ADJP.B1
        // given as 200 is in page.m_nB1 once Load returns.
        Plug(model, false, settings);
        Attach(page, kTransportUsb);
        page.SetCommandHost(&cmd);
    }
    // Also ticks the channel, so a test that wants it unticked has to clear the mark afterwards.
    void OnePoint(int ch, const char16_t* before, const char16_t* after) {
        auto& c = page.m_adjust[static_cast<size_t>(ch)];
        c.checked = true;
        c.points = 1;
        c.before1 = before;
        c.after1 = after;
    }
    void TwoPoints(int ch, const char16_t* b1, const char16_t* a1, const char16_t* b2, const char16_t* a2) {
        // Fills the first pair through OnePoint, which sets points to 1, so the 2 has to be set
        // after this call.
        OnePoint(ch, b1, a1);
        auto& c = page.m_adjust[static_cast<size_t>(ch)];
        c.points = 2;
        c.before2 = b2;
        c.after2 = a2;
    }
};

TEST_F(Adjustment, OnePointSendsOnlyTheTickedChannel) {
    Load();
    OnePoint(0, u"25.0", u"25.5");
    page.OnBnClickedSendAdjust();
    EXPECT_EQ(cmd.questions, (std::vector<std::string>{"Ch1 : y=1.000x+0.500\nCh2 : 補正なし\nという補正式になります。\n\nよろしいですか？"}));
    // The unticked channel is left out of the command altogether instead of being sent as neutral,
    // so the device keeps whatever it has there.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"WADJP A1=1000 B1=+500"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"通信成功"}));
    EXPECT_EQ(doc.m_usbEdit.ADJP.B1, 500);
    EXPECT_EQ(doc.m_usbEdit.ADJP.A2, 1000);
    EXPECT_EQ(page.m_nB1, 500);
    // The offset goes out with its sign, +500, and the device stores it as 500.
    EXPECT_EQ(dev->Dev().Get("ADJP.B1").value_or(""), "500");
    EXPECT_EQ(cmd.dspReloads, (std::vector<int>{0}));
    EXPECT_TRUE(std::filesystem::exists(GetSettingsTextPath()));
}

TEST_F(Adjustment, ExistingCorrectionIsAddedAndSaidSo) {
    Load(devsim::Model::A1, {{"ADJP.B1", "200"}});
    ASSERT_EQ(page.m_nB1, 200);
    OnePoint(0, u"25.0", u"25.5");
    page.OnBnClickedSendAdjust();
    ASSERT_EQ(cmd.questions.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks how the question begins
    // and leaves the rest open.
    EXPECT_EQ(cmd.questions[0].rfind("すでに設定してあるアジャストメントを加えるので\nCh1 : y=1.000x+0.700\n", 0), 0u)
        << cmd.questions[0];
    EXPECT_EQ(Requests(), (std::vector<std::string>{"WADJP A1=1000 B1=+700"}));
}

TEST_F(Adjustment, FahrenheitConvertsTemperatureButNotHumidity) {
    Load(devsim::Model::A2, {{"DISP.TEMP", "1"}});
    ASSERT_EQ(page.m_nUnit, 1);
    OnePoint(0, u"77.0", u"78.8");
    OnePoint(1, u"50.0", u"52.0");
    page.OnBnClickedSendAdjust();
    ASSERT_EQ(cmd.questions.size(), 1u);
    EXPECT_EQ(cmd.questions[0].rfind("Ch1 : y=1.000x+1.800\nCh2 : y=1.000x+2.000\n", 0), 0u) << cmd.questions[0];
    // A difference of 1.8 degrees Fahrenheit is 1.0 Celsius, so 1000; channel 2 is humidity on
    // this model and its 2.0 goes out unconverted as 2000.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"WADJP A1=1000 B1=+1000 A2=1000 B2=+2000"}));
    EXPECT_EQ(doc.m_usbEdit.ADJP.B2, 2000);
}

TEST_F(Adjustment, TwoPointsScaleTheSlopeAndAddTheOffset) {
    Load(devsim::Model::A1, {{"ADJP.B1", "-500"}});
    TwoPoints(0, u"10.0", u"10.5", u"30.0", u"30.9");
    page.OnBnClickedSendAdjust();
    // The readings alone give 1020 and +300; the -500 already on the device is added to the
    // offset.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"WADJP A1=1020 B1=-200"}));
    EXPECT_EQ(doc.m_usbEdit.ADJP.A1, 1020);
    EXPECT_EQ(doc.m_usbEdit.ADJP.B1, -200);
}

TEST_F(Adjustment, RefusalsSendNothing) {
    Load();
    const struct {
        // A null b2 selects one point, while an empty b2 is a two-point entry with a field left
        // blank, which is refused.
        const char16_t *b1, *a1, *b2, *a2;  // b2 null: one point
        bool ticked;
        const char* box;
    } cases[] = {
        {u"1", u"1", nullptr, nullptr, false, "アジャストメントの設定を行ってください。"},
        {u"10", u"10.5", u"", u"30.9", true, "アジャストメントの設定を行ってください。"},
        {u"abc", u"1", nullptr, nullptr, true, "Ch.1アジャストメントの値に誤りがあります。"},
        // a' = 2001
        {u"0", u"0", u"1000", u"2001", true,
         "Ch.1アジャストメントの値に誤りがあります。\n\n入力値とすでに設定された値から補正式(Y=aX+b)を求めますが\n傾きaは、0.0より大きく、2.0以下になるように入力してください。\n\n詳しくはヘルプをご覧ください。"},
        // the same reading twice: no slope
        {u"10", u"11", u"10", u"12", true,
         "Ch.1アジャストメントの値に誤りがあります。\n\n入力値とすでに設定された値から補正式(Y=aX+b)を求めますが\n傾きaは、0.0より大きく、2.0以下になるように入力してください。\n\n詳しくはヘルプをご覧ください。"},
        {u"0", u"-30.001", nullptr, nullptr, true,
         "Ch.1アジャストメントの値に誤りがあります。\n\n入力値とすでに設定された値から補正式(Y=aX+b)を求めますが\n切片bは、摂氏で-30以上、30以下になるように入力してください。\n\n詳しくはヘルプをご覧ください。"},
        {u"0", u"100", nullptr, nullptr, true,
         "Ch.1アジャストメントの値に誤りがあります。\n\n入力値とすでに設定された値から補正式(Y=aX+b)を求めますが\n切片bは、摂氏で-30以上、30以下になるように入力してください。\n\n詳しくはヘルプをご覧ください。"},
    };
    for (const auto& c : cases) {
        cmd.boxes.clear();
        page.UpdateControls();
        if (c.b2)
            TwoPoints(0, c.b1, c.a1, c.b2, c.a2);
        else
            OnePoint(0, c.b1, c.a1);
        // Must follow the helpers, since both of them tick the channel.
        page.m_adjust[0].checked = c.ticked;
        page.OnBnClickedSendAdjust();
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.box})) << c.box;
    }
    EXPECT_TRUE(cmd.questions.empty());
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Adjustment, LimitValuesAreSent) {
    Load();
    // The largest slope and the lowest offset are still accepted. -0.0003 is -0.3 thousandths,
    // which rounds to zero but keeps its sign as -0.
    const struct {
        const char16_t *b1, *a1, *b2, *a2;
        const char* sent;
    } cases[] = {{u"0", u"0", u"1000", u"2000", "WADJP A1=2000 B1=+0"},
                 {u"0", u"-30", nullptr, nullptr, "WADJP A1=1000 B1=-30000"},
                 {u"0", u"-0.0003", nullptr, nullptr, "WADJP A1=1000 B1=-0"}};
    for (const auto& c : cases) {
        dev->ClearLog();
        // The case before was accepted and left its correction on the page. Without going back to
        // neutral, the next one would be added to it.
        page.m_nA1 = 1000;
        page.m_nB1 = 0;
        page.UpdateControls();
        if (c.b2)
            TwoPoints(0, c.b1, c.a1, c.b2, c.a2);
        else
            OnePoint(0, c.b1, c.a1);
        page.OnBnClickedSendAdjust();
        EXPECT_EQ(Requests(), (std::vector<std::string>{c.sent}));
    }
}

TEST_F(Adjustment, NoSendsNothingAndResetSendsTheNeutralCorrection) {
    Load(devsim::Model::A1, {{"ADJP.A1", "1100"}, {"ADJP.B2", "300"}});
    OnePoint(0, u"25.0", u"25.5");
    // One answer serves one question; once the list is empty the host agrees, which is why the
    // second reset further down goes through.
    cmd.answers = {false};
    page.OnBnClickedSendAdjust();
    EXPECT_EQ(cmd.questions.size(), 1u);
    EXPECT_TRUE(Requests().empty());

    cmd.answers = {false};
    page.OnBnClickedResetAdjust();
    EXPECT_TRUE(Requests().empty());
    page.OnBnClickedResetAdjust();
    EXPECT_EQ(cmd.questions.back(), "アジャストメントを初期化します。よろしいですか？");
    // A reset writes both channels whatever is ticked, and here the zero offsets carry no sign.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"WADJP A1=1000 B1=0 A2=1000 B2=0"}));
    EXPECT_EQ(doc.m_usbEdit.ADJP.A1, 1000);
    EXPECT_EQ(doc.m_usbEdit.ADJP.B2, 0);
    EXPECT_EQ(page.m_nA1, 1000);
    EXPECT_EQ(dev->Dev().Get("ADJP.B2").value_or(""), "0");
}

TEST_F(Adjustment, RefusedWriteKeepsTheCorrection) {
    Load();
    // Makes the device answer the write with an error status, so the command does go out but is
    // not carried out.
    dev->Dev().AddFault({"WADJP", devsim::FaultKind::Status, "2-1", 0, 0, 1});
    OnePoint(0, u"25.0", u"25.5");
    page.OnBnClickedSendAdjust();
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(ViewMessages().size(), 1u);
    // Page and document keep the old offset, so the next correction is still worked out from what
    // the device really has.
    EXPECT_EQ(page.m_nB1, 0);
    EXPECT_EQ(doc.m_usbEdit.ADJP.B1, 0);
    // The buttons must come back after a failure as well, or the user could not try again.
    EXPECT_TRUE(page.m_bButtonsEnabled);
}

}  // namespace
}  // namespace rectest
