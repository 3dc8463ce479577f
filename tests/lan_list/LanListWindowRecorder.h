/*
 * Keeps the window side of a LAN list in plain public fields, so a test can set the state the
 * model reads and look afterwards at what the model did. A refill replaces rows, selection and top
 * row together, while scrolls, timers, messages and similar calls pile up in call order. Replies
 * to questions and password requests come from fields filled beforehand. Timers do not run here,
 * so a test calls the model's OnTimer itself.
 */
#pragma once
// A list window that records what the model asked of it and answers from a
// script; the model under test is the real one.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/lan/LanListModel.h"

namespace lanlisttest {

class RecordingWindow : public ILanListWindow {
public:
    std::vector<LanListRow> rows;
    int selected = -1;
    int fills = 0;
    // Starts with a text that is not empty, so a status line cleared by the model can be told from
    // one it never touched.
    std::u16string status = u"----";
    int top = 0, rowHeight = 17;
    bool visible = true;
    std::vector<int> scrolls;
    std::vector<std::pair<int, int>> widths;
    std::vector<int> order = {0, 1, 2, 3, 4, 5};
    std::vector<std::pair<int, int>> timersStarted;
    std::vector<int> timersKilled;
    std::vector<std::u16string> boxes;
    int boxesDestroyed = 0;
    std::vector<std::u16string> messages;
    std::vector<std::u16string> questions;
    std::deque<bool> answers;  // empty: Yes
    int passwordAsks = 0;
    bool passwordOk = true;
    std::u16string typedPassword;
    int passwdOpt = 0;
    struct Log {
        std::u16string address;
        int32_t port;
        std::u16string password;
    };
    std::vector<Log> logs;
    std::vector<std::u16string> urls;

    bool HasListWindow() override { return true; }
    void ShowRows(const std::vector<LanListRow>& r, int select) override {
        ++fills;
        rows = r;
        selected = select;
        top = 0;  // a refill shows the list from its top
    }
    int SelectedRow() override { return selected; }
    void SelectRow(int row) override { selected = row; }
    // Uses at() for row and column, so an index outside the rows shown throws instead of writing
    // past the end.
    void SetRowText(int row, int column, std::u16string_view text) override {
        rows.at(static_cast<size_t>(row)).text.at(static_cast<size_t>(column)) = text;
    }
    void SetStatusLine(std::u16string_view text) override { status = text; }
    int TopRow() override { return top; }
    // An empty list has no row to measure and reports 0, so the model has to cope with that
    // height.
    int RowHeight() override { return rows.empty() ? 0 : rowHeight; }
    bool IsPageVisible() override { return visible; }
    void ScrollPixels(int dy) override {
        scrolls.push_back(dy);
        // Whole rows only: 51 pixels at height 17 move the top by 3, and a smaller rest is
        // dropped. The field is used, not RowHeight(), which would be 0 for an empty list.
        top += dy / rowHeight;
    }
    void SetColumnWidth(int column, int width) override { widths.emplace_back(column, width); }
    std::vector<int> ColumnOrder() override { return order; }
    void SetColumnOrder(const std::vector<int>& o) override { order = o; }
    void StartTimer(int id, int ms) override { timersStarted.emplace_back(id, ms); }
    void KillTimer(int id) override { timersKilled.push_back(id); }
    void ShowSearchBox(std::u16string_view text) override { boxes.emplace_back(text); }
    void DestroySearchBox() override { ++boxesDestroyed; }
    void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }
    bool AskYesNo(std::u16string_view text) override {
        questions.emplace_back(text);
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    bool AskPassword(std::u16string& password) override {
        ++passwordAsks;
        // On Cancel the caller's string stays as it was.
        if (passwordOk) password = typedPassword;
        return passwordOk;
    }
    int PasswdOpt() override { return passwdOpt; }
    void OpenLogWindow(std::u16string_view a, int32_t p, std::u16string_view pw) override {
        logs.push_back({std::u16string(a), p, std::u16string(pw)});
    }
    void OpenBrowser(std::u16string_view url) override { urls.emplace_back(url); }
    void* SearchParent() override { return this; }
};

}  // namespace lanlisttest
