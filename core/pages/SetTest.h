#pragma once
// The send-test page: makes the device test its current-value, alarm or
// recorded-data sending (ETLAN, then a poll every 5 seconds) or switch its
// contact output (EBSTS SWOUT, confirmed by a status read). It lists the
// settings the chosen test will use and keeps each kind's last result until
// new settings arrive. The controls' state lives here; the window maps it.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/comm/DevStatus.h"
#include "core/pages/PageCaptions.h"
#include "core/pages/SetRecording.h"
#include "core/pages/SettingsPage.h"

enum SendTestKind {
    TEST_NONE = 0,
    TEST_CURRENT = 1,
    TEST_ALARM = 2,
    TEST_RECDATA = 3,
    TEST_CONTACT_ON = 4,
    TEST_CONTACT_OFF = 5,
};

struct TestListRow {
    std::u16string label;
    std::u16string value;
    int valid = 1;  // 0: a required value is missing (drawn red)
};

inline constexpr int IDT_SEND_TEST_POLL = 0x1000;
inline constexpr int kSendTestPollMs = 5000;

class CSetTest : public CSettingsPageModel {
public:
    CSetTest();

    void SetCommandHost(IPageCommandHost* host) { m_pHost = host; }

    int m_nRunningKind = TEST_NONE;
    int m_nAbort = 0;
    int m_nPollCount = 0;
    std::array<std::u16string, 5> m_results;  // kinds 1 to 5
    std::vector<TestListRow> m_rows;

    // ---- the controls ----
    int m_nSelectedKind = TEST_NONE;  // the radio selected
    std::u16string m_strResult;       // the result text
    bool m_bControlsEnabled = true;   // the radios and the run button
    bool m_bAbortEnabled = false;     // the stop button
    // Between two status reads of the device check.
    int m_nStatusRetryMs = 1000;

    // Column widths of the list for its window width.
    static std::pair<int, int> ListColumnWidths(int width);

    // ---- called by the view ----
    void RefreshTestSelection() override;
    // The run button is disabled while a test runs: the page must stay in front.
    bool IsBusy() const override { return !m_bControlsEnabled; }

    int GetSelectedTestKind() const;
    void ClearTestSelection();
    void EnableTestControls(bool enable);
    int ReadStatus(CDevStatus& status);

    // ---- handlers ----
    // A radio was chosen: its kind is selected and the list shows what it uses.
    void OnBnClickedKind(int kind);
    void OnBnClickedRunTest();
    void OnBnClickedAbort();
    void OnTimer(int id);
    void OnSysLinkErrorCodes();

    // ---- steps ----
    void AddMailServerRows(const DeviceParams& p);
    void AddFtpServerRows(const DeviceParams& p);
    int CheckTestRows(std::u16string& text);
    int WaitDeviceReady();
    void StartSendTest();
    // 1 still running, 0 complete, -1 failed.
    int PollSendTest();
    void RunContactOutputTest();
    void CheckContactOutput(int expected);

private:
    void BuildList();
    void AddRow(uint32_t labelId, std::u16string value);
    // One exchange over the transport; kNoTarget when the LAN side has none.
    int Exchange(const unsigned char* frame, int length, int capacity, bool errorBoxes);
    void SaveResult(int kind, const std::u16string& text);
    void Message(uint32_t id, MessageIcon icon);
    void Changed();

    IPageCommandHost* m_pHost = nullptr;
    std::optional<ExchangeScope> m_exchange;  // from the start of a test to its end
};
