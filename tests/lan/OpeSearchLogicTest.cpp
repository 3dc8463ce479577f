// The device search dialog's results, filter, sort and browser address.

#include <gtest/gtest.h>

#include "core/lan/OpeSearch.h"
#include "platform/Cp932.h"

namespace {

// Hand-made replies go through the dialog's logic without a network or a window. CollectResults
// drops repeats and converts the replies into m_results, and MakeRows filters and sorts these into
// text columns on each call, so a new filter or sort order needs no new search. The sort column is
// the global g_nSearchSortColumn, while the direction and the filter belong to the logic object,
// so the fixture resets the column around each test.
SearchReply Reply(std::array<uint8_t, 4> address, uint16_t port, std::string serial, std::string name,
                  std::string description = {}) {
    SearchReply r;
    r.address = address;
    r.port = port;
    r.serial = std::move(serial);
    r.name = std::move(name);
    r.description = std::move(description);
    return r;
}

// Keeps the order of the rows, so comparing one column checks the sort as well as the texts.
std::vector<std::u16string> Column(const std::vector<SearchRow>& rows, int column) {
    std::vector<std::u16string> v;
    for (const SearchRow& r : rows) v.push_back(r.columns[static_cast<std::size_t>(column)]);
    return v;
}

class OpeSearchLogic : public ::testing::Test {
protected:
    void SetUp() override { g_nSearchSortColumn = 0; }
    void TearDown() override { g_nSearchSortColumn = 0; }
    COpeSearchLogic logic;
};

TEST_F(OpeSearchLogic, OneRowPerAddressAndPort) {
    // Address and port together decide what is a repeat: the second reply is dropped, while port
    // 62501 at the same address gets its own row. The order of arrival is kept.
    logic.CollectResults({Reply({10, 0, 0, 1}, 62500, "00700001", "A"), Reply({10, 0, 0, 1}, 62500, "00700001", "A"),
                          Reply({10, 0, 0, 1}, 62501, "00700002", "B"), Reply({10, 0, 0, 2}, 62500, "00700003", "C")});
    ASSERT_EQ(logic.m_results.size(), 3u);
    EXPECT_EQ(logic.m_results[1].port, 62501);
    EXPECT_EQ(logic.m_results[1].serial, 0x00700002u);
    EXPECT_EQ(logic.m_results[1].model, 56u);
    // A new collection replaces the old one.
    logic.CollectResults({Reply({10, 0, 0, 9}, 1, "00700009", "Z")});
    ASSERT_EQ(logic.m_results.size(), 1u);
    EXPECT_EQ(logic.m_results[0].address, u"10.0.0.9");
}

TEST_F(OpeSearchLogic, RowTexts) {
    logic.CollectResults({Reply({192, 168, 0, 5}, 62501, "0070abcd", std::string("\x8b\x40\x8a\xed", 4),
                                "room 5")});
    const std::vector<SearchRow> rows = logic.MakeRows();
    ASSERT_EQ(rows.size(), 1u);
    // The serial is written from its number, so "0070abcd" loses its leading zeros and becomes
    // upper case. The four name bytes are two CP932 characters.
    EXPECT_EQ(rows[0].columns, (std::array<std::u16string, 5>{u"70ABCD", u"機器", u"192.168.0.5", u"62501", u"room 5"}));
}

TEST_F(OpeSearchLogic, FilterByModelWithoutNewSearch) {
    // 0A2C0001 is model 0x16, outside the family.
    logic.CollectResults({Reply({10, 0, 0, 1}, 1, "00700001", "in"), Reply({10, 0, 0, 2}, 1, "0A2C0001", "out"),
                          Reply({10, 0, 0, 3}, 1, "00760001", "in2"), Reply({10, 0, 0, 4}, 1, "00780001", "out2")});
    // Serial 00760001 is model 59 and stays, while 00780001 is model 60 and is left out.
    EXPECT_EQ(Column(logic.MakeRows(), SEARCH_COL_NAME), (std::vector<std::u16string>{u"in", u"in2"}));
    logic.SetSearchDsp(false);
    EXPECT_EQ(logic.m_nSearchDsp, 0);
    EXPECT_EQ(Column(logic.MakeRows(), SEARCH_COL_NAME).size(), 4u);
    logic.SetSearchDsp(true);
    EXPECT_EQ(Column(logic.MakeRows(), SEARCH_COL_NAME), (std::vector<std::u16string>{u"in", u"in2"}));
}

TEST_F(OpeSearchLogic, SerialsSortAsNumbers) {
    // These short serials have no bits set in the model part, so the filter is turned off to keep
    // their rows.
    logic.m_nSearchDsp = 0;
    logic.CollectResults({Reply({10, 0, 0, 1}, 1, "9A", "a"), Reply({10, 0, 0, 2}, 1, "10", "b"),
                          Reply({10, 0, 0, 3}, 1, "FF", "c")});
    EXPECT_EQ(Column(logic.MakeRows(), 0), (std::vector<std::u16string>{u"10", u"9A", u"FF"}));
    logic.OnColumnClick(0);  // the first click sorts descending
    EXPECT_EQ(logic.m_nSortDirection, 1);
    EXPECT_EQ(Column(logic.MakeRows(), 0), (std::vector<std::u16string>{u"FF", u"9A", u"10"}));
    logic.OnColumnClick(0);
    EXPECT_EQ(Column(logic.MakeRows(), 0), (std::vector<std::u16string>{u"10", u"9A", u"FF"}));
}

TEST_F(OpeSearchLogic, TextsSortWithoutCaseAndPortsAsTexts) {
    logic.m_nSearchDsp = 0;
    logic.CollectResults({Reply({10, 0, 0, 1}, 8080, "1", "abd"), Reply({10, 0, 0, 2}, 62501, "2", "ABC"),
                          Reply({10, 0, 0, 3}, 100, "3", "Abe")});
    g_nSearchSortColumn = SEARCH_COL_NAME;
    // With case, "Abe" would come before "abd", because capitals have lower codes.
    EXPECT_EQ(Column(logic.MakeRows(), SEARCH_COL_NAME), (std::vector<std::u16string>{u"ABC", u"abd", u"Abe"}));
    g_nSearchSortColumn = SEARCH_COL_PORT;
    // As text "62501" comes before "8080", since 6 is less than 8; as numbers they would be the
    // other way round.
    EXPECT_EQ(Column(logic.MakeRows(), SEARCH_COL_PORT), (std::vector<std::u16string>{u"100", u"62501", u"8080"}));
    // A click on a different column also flips the direction, so the addresses come out descending
    // at once.
    logic.OnColumnClick(SEARCH_COL_ADDRESS);
    EXPECT_EQ(g_nSearchSortColumn, SEARCH_COL_ADDRESS);
    EXPECT_EQ(Column(logic.MakeRows(), SEARCH_COL_ADDRESS),
              (std::vector<std::u16string>{u"10.0.0.3", u"10.0.0.2", u"10.0.0.1"}));
}

TEST_F(OpeSearchLogic, CompareRows) {
    SearchRow a, b;
    a.columns = {u"10", u"x", u"", u"", u""};
    b.columns = {u"9A", u"X", u"", u"", u""};
    EXPECT_LT(CompareSearchRows(a, b, 0), 0);
    EXPECT_GT(CompareSearchRows(b, a, 0), 0);
    EXPECT_EQ(CompareSearchRows(a, b, 1), 0);
    // Column 7 is beyond the five columns and must compare as equal instead of reading past the
    // array.
    EXPECT_EQ(CompareSearchRows(a, b, 7), 0);
}

TEST_F(OpeSearchLogic, NoResultRowAndBrowserAddress) {
    EXPECT_EQ(COpeSearchLogic::NoResultRow().columns[0], u"検索なし");
    // The address stays empty, and an empty address gives an empty browser address, so this row
    // leads to no page.
    EXPECT_EQ(COpeSearchLogic::NoResultRow().columns[SEARCH_COL_ADDRESS], u"");
    EXPECT_EQ(COpeSearchLogic::GetBrowserUrl(u"192.168.0.5"), u"http://192.168.0.5");
    EXPECT_EQ(COpeSearchLogic::GetBrowserUrl(u""), u"");
}

}  // namespace
