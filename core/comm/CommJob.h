#pragma once
// The job record of one exchange with a device, the result values that the
// workers publish, and the starter that runs a worker on its own thread and
// waits for it on the user-interface thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/model/DeviceParams.h"

// Result values, the same for both transports.
inline constexpr int COMM_PENDING = -1000;
inline constexpr int COMM_NO_DEVICE = -1;
inline constexpr int COMM_MANY_DEVICES = -2;
inline constexpr int COMM_NO_SERIAL = -22;
// The device cannot talk to its sensor (STATUS 2-9); a read of all settings goes on past it.
inline constexpr int COMM_SENSOR_ERROR = -2009;

// Result of the current USB and LAN job: written once by the worker, when its
// exchanges are over (release); read by the waits (acquire).
extern std::atomic<int> g_nUsbCommResult;
extern std::atomic<int> g_nLanCommResult;
// 1 when no exchange runs; 0 while a starter runs one.
extern std::atomic<int> g_bCommIdle;
// The serial that the USB workers open; the starter copies it from the view.
extern std::atomic<uint32_t> g_dwUsbSerial;

struct CommJob {
    CommJob() = default;
    ~CommJob() = default;
    CommJob(const CommJob&) = delete;
    CommJob& operator=(const CommJob&) = delete;

    int32_t m_nSendLength = 0;
    std::vector<unsigned char> m_sendBytes;  // the request frame, owned by the job
    int32_t m_nRecvLength = 0;               // written by the worker
    int32_t m_nRecvCapacity = 0;
    unsigned char* m_pRecvBuffer = nullptr;  // the starter's buffer of m_nRecvCapacity bytes
    int32_t m_nWait = 0;                     // handed to NvVexa_RecvComm
    std::u16string m_strCommand;             // W command of a single-group send
    std::u16string m_strLanAddress;
    int32_t m_nLanPort = 0;
    std::u16string m_strLanPassword;

    // The transport's pair as the worker sees it. Workers read and write this
    // copy only; the starter takes it over into the document once the worker
    // has ended, so the document never changes under the user-interface thread.
    DeviceParams m_recv;
    DeviceParams m_edit;
    ParamsPair Pair() { return {m_recv, m_edit}; }

    // Written by the worker before it publishes.
    uint32_t m_dwFoundSerial = 0;  // connection check: the one device found
    bool m_bAdjError = false;      // read of all settings: RADJP gave -2009 and the read went on
    int m_nResult = COMM_PENDING;

    // Set last by the worker; after it the worker touches the job no more.
    std::atomic<bool> m_bDone{false};
};

using CommWorker = void (*)(CommJob& job);

// Sets the result to pending, runs the worker on its own thread, pumps the
// user interface until that job has published (a result written by anyone
// else does not end the wait), and returns the job's result. The thread has
// ended when this returns, so the job may go.
int RunCommJob(CommJob& job, std::atomic<int>& result, CommWorker worker);

// Used by the workers: the job's result, then the transport's global, then done.
void PublishCommResult(CommJob& job, std::atomic<int>& result, int value);
