// The Web Viewer page: the interval choices, the title's length and the
// description that follows the title.

#include "tests/pages_basic/BasicPages.h"

#include "platform/StringTable.h"

namespace basicpages {

// The specialization stands outside the unnamed namespace and ahead of the fixture class, because
// an explicit specialization must be declared in the template's enclosing namespace before a use
// that would instantiate the general member.
template <>
int PageFixture<CSetBrowser>::Code() { return PAGE_BROWSER; }

namespace {

using B = CSetBrowser;

class BrowserPageTest : public PageFixture<CSetBrowser> {
protected:
    // TITLE and DESC differ on purpose, so a test can tell a description that was kept from one
    // that was overwritten by the title. 30 is one of the interval choices, so the page opens
    // without correcting anything.
    void SetUp() override {
        Dev().WEBP.TITLE = u"Greenhouse";
        Dev().WEBP.DESC = u"something else";
        Dev().WEBP.INT = 30;
    }
};

TEST_F(BrowserPageTest, IntervalChoicesInAscendingOrder) {
    Read();
    std::vector<std::string> texts;
    std::vector<int32_t> values;
    for (const DropDownOption& o : ItemOf(B::kInterval).m_options) {
        texts.push_back(U8(o.text));
        values.push_back(o.value);
    }
    EXPECT_EQ(values, (std::vector<int32_t>{10, 30, 60, 120, 300, 600, 900, 1200, 1800, 3600}));
    EXPECT_EQ(texts, (std::vector<std::string>{"10 sec.", "30 sec.", "1 min.", "2 min.", "5 min.", "10 min.",
                                               "15 min.", "20 min.", "30 min.", "60 min."}));
}

TEST_F(BrowserPageTest, IntervalOutsideTheChoicesBecomesOneMinute) {
    Dev().WEBP.INT = 45;
    B& p = Read();
    EXPECT_EQ(CurrentNumber(B::kInterval), 60);
    // Shown as one minute; untouched, the device's interval stays.
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WEBP.INT, 45);
    // The mark is 1 because 30 differs from the 60 that the page took over on loading. Only such
    // an edit lets the next leave replace the device's 45.
    EXPECT_EQ(Edit(B::kInterval, int32_t{30}), 1);
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WEBP.INT, 30);
}

TEST_F(BrowserPageTest, TitleLengthInAnsiBytes) {
    struct Case {
        std::u16string title;
        int mark;
        uint32_t message;
    };
    // The limit is 64 bytes, with a kanji counting as two: 32 of them make 64 and pass, 33 make 66
    // and are refused. An empty title is valid and counts as a change.
    const Case cases[] = {
        {std::u16string(64, u't'), 1, 0},
        {std::u16string(65, u't'), -1, 3120},
        {U16("表示表示表示表示表示表示表示表示表示表示表示表示表示表示表示表示"), 1, 0},      // 32 double-byte
        {U16("表示表示表示表示表示表示表示表示表示表示表示表示表示表示表示表示表"), -1, 3120},  // 33
        {u"", 1, 0},
        {u"Greenhouse", 0, 0},
    };
    for (const Case& c : cases) {
        Read();
        EXPECT_EQ(Edit(B::kTitle, c.title), c.mark) << U8(c.title);
        EXPECT_EQ(LastPosted(), c.message);
        EXPECT_EQ(CurrentText(B::kTitle), c.mark == -1 ? u"Greenhouse" : c.title);
        // Cleared for each case, so that the message of a refused title is not taken for one of
        // the next case, which may expect 0.
        site.posted.clear();
    }
}

TEST_F(BrowserPageTest, LeavingStoresTheTitleIntoTitleAndDescription) {
    B& p = Read();
    // The title untouched, the device's own description stays.
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WEBP.DESC, u"something else");
    EXPECT_EQ(Edit(B::kTitle, u""), 1);
    EXPECT_EQ(Edit(B::kInterval, int32_t{600}), 1);
    EXPECT_EQ(p.GetModifiedMask(), UNSENT_BROWSER);
    EXPECT_TRUE(p.OnKillActive());
    EXPECT_EQ(Dev().WEBP.TITLE, u"");
    EXPECT_EQ(Dev().WEBP.DESC, u"");
    EXPECT_EQ(Dev().WEBP.INT, 600);
    // The mark compares with the 30 that was loaded, not with the 600 just stored on leaving, so
    // going back to 30 counts as no change.
    EXPECT_EQ(Edit(B::kInterval, int32_t{30}), 0);
}

TEST_F(BrowserPageTest, InvalidTitleKeepsThePage) {
    B& p = Read();
    Edit(B::kTitle, std::u16string(70, u'x'));
    EXPECT_FALSE(p.OnKillActive());
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_EQ(site.boxes[0], LoadResString(3250) + U16("(Web Viewer設定)"));
    // 70 bytes exceed the limit of 64, and a refused leave stores nothing, not even the
    // description that follows the title.
    EXPECT_EQ(Dev().WEBP.DESC, u"something else");
}

}  // namespace
}  // namespace basicpages
