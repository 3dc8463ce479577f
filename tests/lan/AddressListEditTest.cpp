// The address-list dialog's working list, the address dialog's checks and
// the choice of the LAN password.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/lan/AddressListEdit.h"
#include "tests/lan/LanTestUtil.h"

namespace {

using lantest::Row;

// A message of 0 means the input is accepted. The portOut of a refused row is never compared, so
// the 0 there is only a filler.
struct InputCase {
    std::u16string address, port, password;
    uint32_t message;
    int32_t portOut;
};

TEST(AddressInput, ChecksInOrder) {
    // The address limit is counted in CP932 bytes, not characters: 190 one-byte letters pass and
    // 191 fail, while kana take two bytes each, so 95 pass and the 96th makes 192 bytes.
    const std::u16string a190(190, u'a');
    const std::u16string kana95(95, u'あ');  // 190 bytes
    // This comes to 33 characters, or 34 bytes in CP932, yet it is refused where 64 plain letters
    // pass. Length alone therefore does not decide whether a password is accepted.
    std::u16string wide33(32, u'p');
    wide33 += u'Ａ';
    const InputCase cases[] = {
        {u"", u"62500", u"", IDS_INPUT_WRONG, 0},
        {u"", u"0", std::u16string(70, u'x'), IDS_INPUT_WRONG, 0},  // the address is checked first
        {a190, u"62500", u"", 0, 62500},
        {a190 + u"a", u"0", u"", IDS_ADDRESS_TOO_LONG, 0},           // before the port
        {kana95, u"1", u"", 0, 1},
        {kana95 + u"あ", u"1", u"", IDS_ADDRESS_TOO_LONG, 0},
        {u"host", u"0", u"", IDS_INPUT_WRONG, 0},
        {u"host", u"", u"", IDS_INPUT_WRONG, 0},
        {u"host", u"65535", u"", 0, 65535},
        {u"host", u"65536", u"", IDS_INPUT_WRONG, 0},
        {u"host", u"99999999999999999999", u"", IDS_INPUT_WRONG, 0},
        {u"host", u"80x", u"", 0, 80},                               // the number at the start
        {u"host", u"80", std::u16string(64, u'z'), 0, 80},
        {u"host", u"80", std::u16string(65, u'z'), IDS_PASSWORD_RULE, 0},
        {u"host", u"80", wide33, IDS_PASSWORD_RULE, 0},
        {u"host", u"80", u"caf\u00e9", IDS_PASSWORD_RULE, 0},       // no CP932 form
        {u"host", u"80", u"a\U0001F600", IDS_PASSWORD_RULE, 0},
        {u"host", u"80", u"", 0, 80},
        {u"Any text at all", u"80", u"pw", 0, 80},
    };
    for (const InputCase& c : cases) {
        // No accepted row expects -7, so a check that returns 0 without writing the port fails the
        // comparison below.
        int32_t port = -7;
        EXPECT_EQ(CheckAddressInput(c.address, c.port, c.password, port), c.message)
            << qubo::cp932::ToUtf8(c.address.substr(0, 12)) << " / " << qubo::cp932::ToUtf8(c.port) << " / "
            << qubo::cp932::ToUtf8(c.password);
        if (c.message == 0) {
            EXPECT_EQ(port, c.portOut);
        }
    }
}

// Only an empty text is replaced. "0" stays as it is and is left for CheckAddressInput to refuse,
// which also refuses an empty port, so the default has to be filled in before that check.
TEST(AddressInput, EmptyPortOpensAsDefault) {
    EXPECT_EQ(DefaultPortText(u""), u"62500");
    EXPECT_EQ(DefaultPortText(u"0"), u"0");
    EXPECT_EQ(DefaultPortText(u"8080"), u"8080");
}

// Puts the same rows into the working list and the loaded one without touching a file. The rows
// bypass AddEntry, so a test can set up duplicates that AddEntry would refuse.
CRegiListLogic MakeList(const std::vector<Row>& rows) {
    CRegiListLogic logic(u"", 0);
    logic.m_list = lantest::ToEntries(rows);
    logic.m_loaded = logic.m_list;
    return logic;
}

// AddEntry returns the row of the new entry, or -1 when address and port both match an existing
// one. The refused call leaves the old entry alone: row 0 keeps password "a", not "b", and the
// next accepted entry becomes row 1.
TEST(RegiList, AddRefusesTheSameAddressAndPort) {
    CRegiListLogic logic = MakeList({});
    EXPECT_EQ(logic.AddEntry(u"192.168.1.5", 62500, u"a"), 0);
    EXPECT_EQ(logic.AddEntry(u"192.168.1.5", 62500, u"b"), -1);
    EXPECT_EQ(logic.AddEntry(u"192.168.1.5", 62501, u"c"), 1);
    EXPECT_EQ(logic.AddEntry(u"Logger.example", 62500, u""), 2);
    EXPECT_EQ(logic.AddEntry(u"logger.example", 62500, u""), 3);  // case counts
    ASSERT_EQ(logic.m_list.size(), 4u);
    EXPECT_EQ(lantest::ToRow(logic.m_list[0]), (Row{u"192.168.1.5", 62500, 0, u"", 0, u"a"}));
    EXPECT_EQ(logic.m_list[1].GetPasswd(), u"c");
    EXPECT_EQ(logic.m_list[3].nHttpPort, 0);
}

TEST(RegiList, ChangeRewritesOrOnlyThePassword) {
    CRegiListLogic logic = MakeList({{u"10.0.0.1", 62500, 0x00700001, u"A", 56, u"old"}, {u"10.0.0.2", 62500}});
    // Set to a nonzero value so that a rewrite which resets this field would show at the end of
    // the test.
    logic.m_list[0].nHttpPort = 8080;

    // The row's own address and port do not count as a duplicate of itself; with both unchanged,
    // just the password is replaced.
    EXPECT_EQ(logic.ChangeEntry(0, u"10.0.0.1", 62500, u"new"), ChangeResult::PasswordOnly);
    EXPECT_EQ(lantest::ToRow(logic.m_list[0]), (Row{u"10.0.0.1", 62500, 0x00700001, u"A", 56, u"new"}));

    // Row 1 already holds this address and port. The refusal comes before anything is written, so
    // even the password "x" must not reach row 0.
    EXPECT_EQ(logic.ChangeEntry(0, u"10.0.0.2", 62500, u"x"), ChangeResult::Duplicate);
    EXPECT_EQ(lantest::ToRow(logic.m_list[0]), (Row{u"10.0.0.1", 62500, 0x00700001, u"A", 56, u"new"}));

    // A new address and port go into the existing entry: the other values of the row and its HTTP
    // port survive, and an empty password clears the old one.
    EXPECT_EQ(logic.ChangeEntry(0, u"host", 8000, u""), ChangeResult::Rewritten);
    EXPECT_EQ(lantest::ToRow(logic.m_list[0]), (Row{u"host", 8000, 0x00700001, u"A", 56, u""}));
    EXPECT_EQ(logic.m_list[0].nHttpPort, 8080);
}

TEST(RegiList, FindAndPassword) {
    // Rows 1 and 2 share address and port, so the first match must win: row 1 with "p2". A missing
    // entry gives an empty password, the same answer as an entry stored without one.
    CRegiListLogic logic = MakeList({{u"h", 1, 0, u"", 0, u"p1"}, {u"h", 2, 0, u"", 0, u"p2"}, {u"h", 2, 0, u"", 0, u"p3"}});
    EXPECT_EQ(logic.FindEntry(u"h", 2), 1);
    EXPECT_EQ(logic.FindEntry(u"H", 2), -1);
    EXPECT_EQ(logic.GetEntryPassword(u"h", 2), u"p2");
    EXPECT_EQ(logic.GetEntryPassword(u"h", 3), u"");
    logic.m_strCurAddress = u"h";
    logic.m_nCurPort = 2;
    EXPECT_EQ(logic.InitialRow(), 1);
}

TEST(RegiList, DeleteSelectedRows) {
    CRegiListLogic logic = MakeList({{u"a", 1}, {u"b", 1}, {u"c", 1}, {u"d", 1}});
    // The row numbers refer to the list before the deletion and may come unsorted or repeated.
    // Erasing them one after another as given would take c, then a, and then look for row 2 in a
    // list of two; the right result is b and d.
    logic.DeleteRows({2, 0, 2});
    EXPECT_EQ(lantest::ToRows(logic.m_list), (std::vector<Row>{{u"b", 1}, {u"d", 1}}));
}

// A target of -1 stands for a drop below the last row. When moved is false, the order must stay as
// it was.
struct MoveCase {
    const char* what;
    int source, target;
    bool moved;
    std::vector<std::u16string> after;
};

// The dragged row lands in front of the target row, whichever direction it comes from. For source
// 0 and target 2, taking A out leaves B, C, D with C now at row 1, and A goes in there: B, A, C,
// D.
TEST(RegiList, MoveByDrag) {
    const MoveCase cases[] = {
        {"first onto third", 0, 2, true, {u"B", u"A", u"C", u"D"}},
        {"last onto first", 3, 0, true, {u"D", u"A", u"B", u"C"}},
        {"below the last row", 0, -1, true, {u"B", u"C", u"D", u"A"}},
        {"onto itself", 1, 1, false, {u"A", u"B", u"C", u"D"}},
        {"last row below the last", 3, -1, false, {u"A", u"B", u"C", u"D"}},
    };
    for (const MoveCase& c : cases) {
        CRegiListLogic logic = MakeList({{u"A", 1}, {u"B", 1}, {u"C", 1}, {u"D", 1}});
        EXPECT_EQ(logic.MoveEntry(c.source, c.target), c.moved) << c.what;
        std::vector<std::u16string> order;
        for (const auto& e : logic.m_list) order.push_back(e.GetAddress());
        EXPECT_EQ(order, c.after) << c.what;
    }
}

// Two rows of one address (other ports): the dragged row moves, found by its
// row, not the first row of its address.
TEST(RegiList, MoveTakesTheDraggedRowWhereAnAddressRepeats) {
    struct Case {
        const char* what;
        int source, target;
        bool moved;
        std::vector<Row> after;
    };
    // The ports tell the two X rows apart. Dragging row 2 onto row 1 must put X 2 in front of Y; a
    // search by address would pick up X 1 instead. In the third case the target also repeats the
    // address, and X 1 must land directly before X 2.
    const Case cases[] = {
        {"second X onto Y", 2, 1, true, {{u"X", 1}, {u"X", 2}, {u"Y", 1}, {u"Z", 1}}},
        {"second X onto the first", 2, 0, true, {{u"X", 2}, {u"X", 1}, {u"Y", 1}, {u"Z", 1}}},
        {"first X onto the second", 0, 2, true, {{u"Y", 1}, {u"X", 1}, {u"X", 2}, {u"Z", 1}}},
        {"first X below the last", 0, -1, true, {{u"Y", 1}, {u"X", 2}, {u"Z", 1}, {u"X", 1}}},
    };
    for (const Case& c : cases) {
        CRegiListLogic logic = MakeList({{u"X", 1}, {u"Y", 1}, {u"X", 2}, {u"Z", 1}});
        EXPECT_EQ(logic.MoveEntry(c.source, c.target), c.moved) << c.what;
        EXPECT_EQ(lantest::ToRows(logic.m_list), c.after) << c.what;
    }
}

// Changing needs exactly one selected row, deleting at least one.
TEST(RegiList, Buttons) {
    EXPECT_FALSE(CRegiListLogic::CanChange(0));
    EXPECT_TRUE(CRegiListLogic::CanChange(1));
    EXPECT_FALSE(CRegiListLogic::CanChange(2));
    EXPECT_FALSE(CRegiListLogic::CanDelete(0));
    EXPECT_TRUE(CRegiListLogic::CanDelete(1));
    EXPECT_TRUE(CRegiListLogic::CanDelete(3));
}

class RegiListFile : public lantest::AddressFileTest {
protected:
    // Gives the list file's inode number, or 0 if the file cannot be examined. Equal numbers
    // before and after OK show that no new file has taken the old one's place.
    ino_t Inode() {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(RegiListFile, OkWithoutChangeWritesNothing) {
    ASSERT_EQ(SaveAddressList(lantest::ToEntries({{u"10.0.0.1", 62500, 0, u"", 0, u"pw"}, {u"h", 80}})), 1);
    const ino_t before = Inode();
    CRegiListLogic logic(u"h", 80);
    logic.LoadLists();
    EXPECT_EQ(logic.InitialRow(), 1);
    EXPECT_TRUE(logic.IsUnchanged());
    // A changed name does not make the list count as changed, so OK still reports Unchanged and
    // this name never reaches the file.
    logic.m_list[0].SetName(u"not compared");
    EXPECT_EQ(logic.StoreOnOk(), StoreResult::Unchanged);
    EXPECT_EQ(Inode(), before);
}

TEST_F(RegiListFile, OkAfterChangesSaves) {
    ASSERT_EQ(SaveAddressList(lantest::ToEntries({{u"10.0.0.1", 62500, 0, u"", 0, u"pw"}, {u"h", 80}})), 1);
    struct Edit {
        const char* what;
        void (*apply)(CRegiListLogic&);
        std::vector<Row> saved;
    };
    // The edits build on each other through the file: each starts from what the previous one
    // saved. The password "new" therefore appears in all three results, and the deletion of row 0
    // removes h because the move had put it first.
    const Edit edits[] = {
        {"password", [](CRegiListLogic& l) { l.ChangeEntry(0, u"10.0.0.1", 62500, u"new"); },
         {{u"10.0.0.1", 62500, 0, u"", 0, u"new"}, {u"h", 80}}},
        {"order", [](CRegiListLogic& l) { l.MoveEntry(1, 0); }, {{u"h", 80}, {u"10.0.0.1", 62500, 0, u"", 0, u"new"}}},
        {"deletion", [](CRegiListLogic& l) { l.DeleteRows({0}); }, {{u"10.0.0.1", 62500, 0, u"", 0, u"new"}}},
    };
    for (const Edit& e : edits) {
        CRegiListLogic logic(u"", 0);
        logic.LoadLists();
        e.apply(logic);
        EXPECT_EQ(logic.StoreOnOk(), StoreResult::Saved) << e.what;
        EXPECT_EQ(FileRows(), e.saved) << e.what;
    }
}

TEST_F(RegiListFile, NoFileOpensEmptyAndOkSavesAdditions) {
    CRegiListLogic logic(u"", 0);
    logic.LoadLists();
    EXPECT_TRUE(logic.m_list.empty());
    // An empty list that was never edited equals what was loaded, so OK must not even create an
    // empty file.
    EXPECT_EQ(logic.StoreOnOk(), StoreResult::Unchanged);
    EXPECT_FALSE(std::filesystem::exists(file));
    logic.AddEntry(u"10.1.1.1", 62500, u"");
    EXPECT_EQ(logic.StoreOnOk(), StoreResult::Saved);
    EXPECT_EQ(FileRows(), (std::vector<Row>{{u"10.1.1.1", 62500}}));
}

// A file that reads only as raw records is shown, and OK keeps it beside
// the list before saving what the dialog shows; the dialog is told to say so.
TEST_F(RegiListFile, OkKeepsAFileReadAsRawRecordsAndSaves) {
    // The bytes written are kept to check that the copy set aside is identical to the original,
    // not a converted list.
    const std::string before = lantest::WriteUnscrambledList(file, {{u"10.0.0.1", 62500}, {u"h", 80}});
    CRegiListLogic logic(u"", 0);
    logic.LoadLists();
    ASSERT_EQ(logic.m_list.size(), 2u);
    logic.DeleteRows({0});
    logic.AddEntry(u"10.1.1.1", 62500, u"");
    EXPECT_EQ(logic.StoreOnOk(), StoreResult::SavedOriginalKept);
    EXPECT_EQ(lantest::FileBytes(dir / "AddrList.dat.unscrambled"), before);
    EXPECT_EQ(FileRows(), (std::vector<Row>{{u"h", 80}, {u"10.1.1.1", 62500}}));
    // The next OK finds a proper list.
    logic.LoadLists();
    logic.DeleteRows({0});
    EXPECT_EQ(logic.StoreOnOk(), StoreResult::Saved);
    EXPECT_EQ(FileRows(), (std::vector<Row>{{u"10.1.1.1", 62500}}));
}

// A file that cannot be read at all is never overwritten.
TEST_F(RegiListFile, OkNeverRewritesAFileThatCannotBeRead) {
    std::filesystem::create_directory(dir / "folder");
    // The path exists but leads to a folder, so this is not the case of a missing file, which OK
    // may create. A save that put a new file at this path would replace the link, and the last
    // check would notice.
    std::filesystem::create_symlink(dir / "folder", file);
    CRegiListLogic logic(u"", 0);
    logic.LoadLists();
    // Without an edit OK could answer Unchanged and the refusal would not be reached.
    logic.AddEntry(u"10.1.1.1", 62500, u"");
    EXPECT_EQ(logic.StoreOnOk(), StoreResult::NotUpdated);
    EXPECT_TRUE(std::filesystem::is_symlink(file));
}

TEST_F(RegiListFile, OkThatCannotWriteSaysSoAndKeepsTheEdits) {
    ASSERT_EQ(SaveAddressList(lantest::ToEntries({{u"10.0.0.1", 62500}})), 1);
    CRegiListLogic logic(u"", 0);
    logic.LoadLists();
    logic.AddEntry(u"10.1.1.1", 62500, u"");
    // The list's folder is gone: nothing can be written there (a file that
    // cannot be read as a list would be refused before any write).
    const std::filesystem::path away = dir.string() + ".away";
    std::filesystem::rename(dir, away);
    EXPECT_EQ(logic.StoreOnOk(), StoreResult::Failed);
    EXPECT_EQ(lantest::ToRows(logic.m_list), (std::vector<Row>{{u"10.0.0.1", 62500}, {u"10.1.1.1", 62500}}));
    std::filesystem::rename(away, dir);
    // There is no reload in between: after a failed save the list must still count as changed,
    // otherwise this second OK would write nothing and the added row would be lost.
    EXPECT_EQ(logic.StoreOnOk(), StoreResult::Saved);
    EXPECT_EQ(FileRows(), (std::vector<Row>{{u"10.0.0.1", 62500}, {u"10.1.1.1", 62500}}));
}

TEST(LanPassword, Choice) {
    struct Case {
        int opt;
        bool target;
        std::u16string targetAddress;
        int32_t targetPort;
        LanPasswordSource source;
    };
    const Case cases[] = {
        {0, true, u"10.0.0.1", 62500, LanPasswordSource::Stored},
        {0, false, u"", 0, LanPasswordSource::Stored},
        {1, true, u"10.0.0.1", 62500, LanPasswordSource::Target},
        {1, false, u"10.0.0.1", 62500, LanPasswordSource::Ask},
        {1, true, u"10.0.0.1", 62501, LanPasswordSource::Ask},
        {1, true, u"10.0.0.10", 62500, LanPasswordSource::Ask},
        {2, true, u"10.0.0.1", 62500, LanPasswordSource::Stored},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseLanPassword(c.opt, c.target, c.targetAddress, c.targetPort, u"10.0.0.1", 62500), c.source)
            << c.opt << " " << c.target << " " << c.targetPort;
}

}  // namespace
