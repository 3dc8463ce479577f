#include "core/comm/CommJob.h"

#include <thread>

#include "core/comm/CommWait.h"

void PublishCommResult(CommJob& job, std::atomic<int>& result, int value) {
    job.m_nResult = value;
    result.store(value, std::memory_order_release);
    job.m_bDone.store(true, std::memory_order_release);
}

int RunCommJob(CommJob& job, std::atomic<int>& result, CommWorker worker) {
    job.m_bDone.store(false, std::memory_order_relaxed);
    job.m_nResult = COMM_PENDING;
    result.store(COMM_PENDING, std::memory_order_release);
    std::thread thread(worker, std::ref(job));
    PumpUntil([&] { return job.m_bDone.load(std::memory_order_acquire); });
    // The worker does nothing after its publication; the join only makes sure
    // its thread is gone before the job is.
    thread.join();
    return job.m_nResult;
}
