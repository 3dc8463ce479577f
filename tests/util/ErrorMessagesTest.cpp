/*
 * Checks the lookup that turns a device or link error code into its Japanese message. The first
 * test pins the set of codes in ErrorMessageTable, the second the wording and the return value 1,
 * the third the codes without a row. GetErrorMessage writes into the caller's string only when it
 * knows the code, so the tests fill that string beforehand to tell a write from none.
 */
#include "core/util/ErrorMessages.h"

#include <gtest/gtest.h>

#include <set>

TEST(ErrorMessages, TableRowsAreTheKnownCodes) {
    std::set<std::int32_t> codes;
    for (const auto& row : ErrorMessageTable) {
        EXPECT_LT(row.code, 0);
        // insert reports false in second when the code is already in the set, which is how a
        // repeated row shows up.
        EXPECT_TRUE(codes.insert(row.code).second) << "duplicate code " << row.code;
    }
    const std::set<std::int32_t> expected = {
        -20,   -22,   -29,   -28,   -30,   -26,   -2001, -2002, -2003, -2004, -2006, -2007, -2008, -2009,
        -7001, -7002, -7003, -7058, -7059, -7074, -7075, -7077, -7078, -7079, -7081, -7082, -7083, -7200,
        -7201, -7202, -7203, -7204, -7206, -7207, -7208, -7209, -7210, -7212, -7400, -7401, -7402, -7403,
        -7404, -7405, -7406, -7407, -7408, -7507, -7508, -7509, -7510, -7511, -7512, -7513, -97,
    };
    // A set swallows a code typed twice in the list above, so the size is pinned as well as the
    // content.
    EXPECT_EQ(expected.size(), 55u);
    EXPECT_EQ(codes, expected);
}

TEST(ErrorMessages, EveryCodeHasItsText) {
    const std::pair<std::int32_t, std::u16string_view> cases[] = {
        {-20, u"LANコネクションエラー。\nアドレスやネットワークの接続を確認してください。"},
        {-22, u"USBオープンエラー。\n機器のUSB接続を確認してください。"},
        {-29, u"パスワードが違います。"},
        {-28, u"受信タイムアウト。もう一度、通信を行ってみてください。"},
        {-30, u"接続処理エラー。もう一度、通信を行ってみてください。"},
        {-26, u"受信データ異常。もう一度、通信を行ってみてください。"},
        {-2001, u"コマンドフォーマットエラー*"},
        {-2002, u"チェックサムエラー*"},
        {-2003, u"受信タイムアウト*"},
        {-2004, u"コマンド処理中*"},
        {-2006, u"記録中のためコマンドが実行できません*"},
        {-2007, u"コマンドが実行できません*"},
        {-2008, u"Quboの電源がOFFです*"},
        {-2009, u"センサと通信ができません*"},
        {-7001, u"LAN通信中です*"},
        {-7002, u"IPアドレス不一致*"},
        {-7003, u" DHCP失敗*"},
        {-7058, u"Eメールの設定を確認してください。"},
        {-7083, u"Eメールの設定を確認してください。"},
        {-7059, u"POP Before SMTPの設定を確認してください。"},
        {-7077, u"POP Before SMTPの設定を確認してください。"},
        {-7074, u"機器のネットワーク接続を確認してください。"},
        {-7075, u"サーバへのアクセスが拒否されました。"},
        {-7078, u"サーバへのアクセスが拒否されました。"},
        {-7200, u"TCP/IP通信エラー"},
        {-7212, u"TCP/IP通信エラー"},
        {-7206, u"PPP通信エラー"},
        {-7210, u"PPP通信エラー"},
        {-7400, u"無線LAN通信エラー"},
        {-7408, u"無線LAN通信エラー"},
        {-7507, u"FTPの設定を確認してください。"},
        {-7513, u"FTPの設定を確認してください。"},
        {-97, u"送信データが長すぎます。"},
    };
    for (const auto& [code, text] : cases) {
        // The old content must be replaced, not added to.
        std::u16string got = u"old";
        EXPECT_EQ(GetErrorMessage(code, got), 1) << code;
        EXPECT_EQ(got, text) << code;
    }
    // Reaches the rows the list above leaves out, such as -7079 or -7401, though only for having
    // some text.
    for (const auto& row : ErrorMessageTable) {
        std::u16string got;
        EXPECT_EQ(GetErrorMessage(row.code, got), 1);
        EXPECT_FALSE(got.empty()) << "no text for " << row.code;
    }
}

TEST(ErrorMessages, UnknownCodesLeaveTheTextAlone) {
    // Mostly the neighbours of known codes and the gaps between them: -2005 lies between -2004 and
    // -2006, -7211 between -7210 and -7212. 20 shows that the sign counts.
    for (std::int32_t code : {-99, -1, -2, 0, 1, 13, -1000, -2005, -7004, -7057, -7060, -7076, -7080,
                              -7084, -7205, -7211, -7213, -7399, -7409, -7506, -7514, -2000, -2010, 20}) {
        std::u16string text = u"caller";
        EXPECT_EQ(GetErrorMessage(code, text), 0) << code;
        EXPECT_EQ(text, u"caller");
    }
}
