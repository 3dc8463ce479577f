// The merge of search replies into the address list, and the reading of a reply.

#include <gtest/gtest.h>

#include "core/lan/LanSearch.h"
#include "tests/lan/LanTestUtil.h"

namespace {

using lantest::Row;

// Table rows and hand-made replies check two steps: how a found device changes the address list,
// and how the raw text and bytes of a reply become that device. Each table case turns rows into
// entries, lets MergeFoundDevice change them in place, and turns them back into rows, so the
// returned flag and the compared fields are checked together. One further test merges two devices
// in a single call, and the last tests run the conversions without a list.
constexpr uint32_t kSerial = 0x00700123;  // model 56
// The number that kSerial yields: 0x0070 shifted right by one bit is 0x38, which is 56.
constexpr uint16_t kModel = 56;

// Cases are filled by position, so the field order matters to the whole table. The text in what
// also becomes the test's name and must stay unique once its punctuation is replaced. A merge adds
// and removes no entry, so before and after have the same length in each case.
struct MergeCase {
    const char* what;
    std::vector<Row> before;
    FoundDevice device;
    std::vector<Row> after;
    bool changed;
};

// No model is given here, so a model that appears in a merged entry has to come from the serial.
const FoundDevice kDevice{kSerial, u"192.168.1.77", 62500, u"Lab"};

class MergeRules : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeRules, EntriesAfterOneReply) {
    const MergeCase& c = GetParam();
    std::vector<AddressListEntry> entries = lantest::ToEntries(c.before);
    // The flag tells whether an entry was changed, not whether the device differs from the list:
    // the host name case differs in port and name and still expects false. The merge must run
    // before the rows are compared below.
    EXPECT_EQ(MergeFoundDevice(entries, c.device), c.changed);
    EXPECT_EQ(lantest::ToRows(entries), c.after);
}

// An entry with the device's serial takes its address, port and name, even if several entries
// share that serial. One that holds a host name is left whole, so port 62400 and the name Old
// stay. An entry with serial 0 is matched by address text and port together, so 62501 against
// 62500 is no match. An entry with another serial is left alone even at the same address. The
// password survives each change.
INSTANTIATE_TEST_SUITE_P(
    Table, MergeRules,
    ::testing::Values(
        MergeCase{"new address by serial",
                  {{u"192.168.1.5", 62500, kSerial, u"Lab", kModel}},
                  kDevice,
                  {{u"192.168.1.77", 62500, kSerial, u"Lab", kModel}},
                  true},
        MergeCase{"new port and name by serial",
                  {{u"192.168.1.77", 62400, kSerial, u"Old", kModel, u"pw"}},
                  kDevice,
                  {{u"192.168.1.77", 62500, kSerial, u"Lab", kModel, u"pw"}},
                  true},
        MergeCase{"DHCP marker takes the address",
                  {{u"DHCP(00700123)", 62500, kSerial, u"Lab", kModel}},
                  kDevice,
                  {{u"192.168.1.77", 62500, kSerial, u"Lab", kModel}},
                  true},
        MergeCase{"host name kept",
                  {{u"logger.example", 62400, kSerial, u"Old", kModel}},
                  kDevice,
                  {{u"logger.example", 62400, kSerial, u"Old", kModel}},
                  false},
        MergeCase{"every entry with the serial",
                  {{u"10.0.0.1", 62500, kSerial, u"Lab", kModel}, {u"10.0.0.2", 62500, kSerial, u"Lab", kModel}},
                  kDevice,
                  {{u"192.168.1.77", 62500, kSerial, u"Lab", kModel},
                   {u"192.168.1.77", 62500, kSerial, u"Lab", kModel}},
                  true},
        MergeCase{"typed entry learns serial, name and model",
                  {{u"192.168.1.77", 62500, 0, u"", 0, u"secret"}},
                  kDevice,
                  {{u"192.168.1.77", 62500, kSerial, u"Lab", kModel, u"secret"}},
                  true},
        MergeCase{"typed entry on another port",
                  {{u"192.168.1.77", 62501, 0}},
                  kDevice,
                  {{u"192.168.1.77", 62501, 0}},
                  false},
        MergeCase{"typed entry: address compared as text",
                  {{u"192.168.001.077", 62500, 0}},
                  kDevice,
                  {{u"192.168.001.077", 62500, 0}},
                  false},
        MergeCase{"entry of another serial at that address",
                  {{u"192.168.1.77", 62500, 0x00700999, u"Other", kModel}},
                  kDevice,
                  {{u"192.168.1.77", 62500, 0x00700999, u"Other", kModel}},
                  false},
        MergeCase{"device not in the list",
                  {{u"10.0.0.9", 62500, 0x00700999, u"Other", kModel}},
                  kDevice,
                  {{u"10.0.0.9", 62500, 0x00700999, u"Other", kModel}},
                  false},
        MergeCase{"nothing differs",
                  {{u"192.168.1.77", 62500, kSerial, u"Lab", kModel}},
                  kDevice,
                  {{u"192.168.1.77", 62500, kSerial, u"Lab", kModel}},
                  false},
        // A reply without a readable serial must not move the entries typed by hand.
        MergeCase{"serial 0 matches no entry by serial",
                  {{u"10.0.0.1", 62500, 0}},
                  FoundDevice{0, u"192.168.1.77", 62500, u"X"},
                  {{u"10.0.0.1", 62500, 0}},
                  false}),
    [](const ::testing::TestParamInfo<MergeCase>& info) {
        std::string name;
        // GoogleTest wants names of ASCII letters, digits and underscores, so "new address by
        // serial" becomes new_address_by_serial. The cast is needed because isalnum is undefined
        // for negative char values.
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(MergeRules, SeveralRepliesAreMergedInOrder) {
    std::vector<AddressListEntry> entries =
        lantest::ToEntries({{u"10.0.0.1", 62500, kSerial, u"Lab", kModel}, {u"10.0.0.50", 80, 0}});
    // The first device finds its entry by serial, the second by address and port, as that entry
    // has serial 0. Serial 0x00720001 gives model 57, since 0x72 shifted right by one is 0x39.
    const std::vector<FoundDevice> devices = {kDevice, {0x00720001, u"10.0.0.50", 80, u"Gate"}};
    EXPECT_TRUE(MergeFoundDevices(entries, devices));
    EXPECT_EQ(lantest::ToRows(entries),
              (std::vector<Row>{{u"192.168.1.77", 62500, kSerial, u"Lab", kModel}, {u"10.0.0.50", 80, 0x00720001, u"Gate", 57}}));
}

// Reading stops at the first character that is no hex digit, so "12G4" gives 0x12. Text without
// digits gives 0, the value that matches no entry by serial.
TEST(SearchReplyText, SerialReadAsHex) {
    const std::pair<std::u16string, uint32_t> cases[] = {
        {u"0070ABCD", 0x0070ABCDu}, {u"0070abcd", 0x0070ABCDu}, {u"9A", 0x9Au}, {u" 12", 0x12u},
        {u"0x1F", 0x1Fu},          {u"12G4", 0x12u},           {u"", 0u},      {u"zz", 0u},
        {u"FFFFFFFF", 0xFFFFFFFFu},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseSerialText(text), value) << qubo::cp932::ToUtf8(text);
}

TEST(SearchReplyText, ModelFromSerial) {
    // The four results agree with taking seven bits from bit 17 upward: 0x0A2C shifted right by
    // one is 0x516, and its low seven bits are 0x16.
    EXPECT_EQ(ModelFromSerial(0x00700000), 56u);
    EXPECT_EQ(ModelFromSerial(0x00760000), 59u);
    EXPECT_EQ(ModelFromSerial(0x0A2C0001), 0x16u);
    EXPECT_EQ(ModelFromSerial(0xFFFFFFFF), 0x7Fu);
}

TEST(SearchReplyText, FoundDeviceFromReply) {
    SearchReply reply;
    reply.address = {10, 200, 1, 250};
    reply.port = 62500;
    reply.serial = "0070abcd";
    // The four bytes are two double-byte characters, so the converted name has four UTF-16 units
    // with the "-1".
    reply.name = std::string("\x93\xfa\x96\x7b", 4) + "-1";  // CP932
    const FoundDevice d = MakeFoundDevice(reply);
    EXPECT_EQ(d.address, u"10.200.1.250");
    EXPECT_EQ(d.port, 62500);
    EXPECT_EQ(d.serial, 0x0070ABCDu);
    EXPECT_EQ(d.name, u"日本-1");
}

TEST(SearchReplyText, AddressFirstByteFirst) {
    EXPECT_EQ(FormatReplyAddress({0, 0, 0, 0}), u"0.0.0.0");
    EXPECT_EQ(FormatReplyAddress({192, 168, 1, 5}), u"192.168.1.5");
    EXPECT_EQ(FormatReplyAddress({255, 255, 255, 255}), u"255.255.255.255");
}

}  // namespace
