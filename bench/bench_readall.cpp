// A whole read of all settings against the simulated device, over loopback TCP
// and over a pseudo-terminal.
//   BM_ReadAll_*:        the view's road (worker thread, the user-interface
//                        wait with its 10 ms passes, EISUC, the document, the export)
//   BM_ReadAllWorker_*:  the worker's exchanges run on the benchmark thread, no wait;
//                        its CPU time is the time spent in our code on that thread.

#include <benchmark/benchmark.h>

#include "core/comm/CommWorkers.h"
#include "core/store/SettingsExport.h"
#include "tests/comm/CommTestRig.h"

namespace {

using commtest::FakeHost;
using commtest::SimDevice;
using commtest::TempFolder;

struct Rig {
    TempFolder ports{"QUBO_USB_PORTS_DIR"};
    TempFolder home{"HOME"};
    CQuboDocData doc;
    FakeHost host;
    CQuboViewComm view{host, doc};
    std::unique_ptr<SimDevice> dev;

    explicit Rig(bool lan) {
        setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
        std::filesystem::create_directories(GetSettingsTextPath().parent_path());
        g_pDocData = &doc;
        dev = std::make_unique<SimDevice>(devsim::Model::B2, lan, ports.Path());
        if (!dev->Start()) throw std::runtime_error("simulator did not start");
        if (!lan) view.CheckUsbConnection(0);
    }
    ~Rig() { g_pDocData = nullptr; }
};

void ReadAll(benchmark::State& state, bool lan) {
    Rig rig(lan);
    long waits = 0;
    for (auto _ : state) {
        const long before = rig.host.pumps;
        if (lan) {
            if (rig.view.LanRcvAll(u"127.0.0.1", rig.dev->Port(), u"qubo") != 1) state.SkipWithError("read failed");
        } else {
            rig.view.UsbRcvAll();
            if (!rig.host.messages.empty()) state.SkipWithError("read failed");
        }
        waits += rig.host.pumps - before;
        rig.dev->ClearLog();
    }
    state.counters["wait_passes"] = benchmark::Counter(static_cast<double>(waits), benchmark::Counter::kAvgIterations);
}

void ReadAllWorker(benchmark::State& state, bool lan) {
    Rig rig(lan);
    for (auto _ : state) {
        CommJob job;
        if (lan) {
            job.m_strLanAddress = u"127.0.0.1";
            job.m_nLanPort = rig.dev->Port();
            job.m_strLanPassword = u"qubo";
            Sb_NetComm_Thread_RcvAll(job);
        } else {
            g_dwUsbSerial = rig.dev->Serial();
            Sb_UsbComm_Thread_RcvAll(job);
        }
        if (job.m_nResult != 14) state.SkipWithError("read failed");
        rig.dev->ClearLog();
    }
}

void BM_ReadAll_Lan(benchmark::State& s) { ReadAll(s, true); }
void BM_ReadAll_Usb(benchmark::State& s) { ReadAll(s, false); }
void BM_ReadAllWorker_Lan(benchmark::State& s) { ReadAllWorker(s, true); }
void BM_ReadAllWorker_Usb(benchmark::State& s) { ReadAllWorker(s, false); }

}  // namespace

BENCHMARK(BM_ReadAll_Lan)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAll_Usb)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAllWorker_Lan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAllWorker_Usb)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
