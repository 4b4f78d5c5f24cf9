// The whole GUI tick as the program runs it: the main window of the real
// program, its library fed by simulated nodes behind the external byte pipe
// (no network), the demo program's 10 nodes streaming 1000 samples a second
// each (GNSS fixes included), all sixteen
// plots shown (fifteen over time, one spectrum) in a 1600 x 1000 window, the
// map window open, the per-second work on the calendar clock. Each
// iteration is one period of the GUI timer: its tick (plot data, the
// seconds' work, spectra, paint steps, map), then every event the toolkit
// has queued (the paints and their blits to the virtual display, the
// library's calls posted to the window) and the idle pass, then the wait
// for the next period with the toolkit's loop dispatching. Counters: p50,
// p99 and max of the tick's wall time (up to the idle pass), the GUI
// thread's share of one core over the run, and its CPU time per sample the
// nodes sent. Run it under xvfb-run.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/TransformSample.h"
#include "dll/Velmora.h"
#include "io/ConnectionHandler.h"
#include "io/FFTHandler.h"
#include "support/ConnectionKit.h"
#include "support/LiveNodeModel.h"
#include "support/ManualClock.h"
#include "support/SimulatedGateway.h"
#include "wx/MyApp.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"

namespace velmora {
namespace {

constexpr uint32_t kNodes = 10;
constexpr double kRate = 1000;
constexpr uint32_t kSamplesPerMessage = 4;  // as the demo node's
constexpr int kTicks = 400;                 // 10 s of the default 25 ms GUI timer

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The toolkit and the program, started once for the process in a home of
// its own, with the build's resource archive.
VelmoraStudio* StartProgram() {
  static VelmoraStudio* window = [] {
    char home[] = "/tmp/velmora-bench-XXXXXX";
    if (!mkdtemp(home)) std::abort();
    const std::string root = home;
    for (const char* dir : {"/config", "/data", "/cache", "/runtime"})
      mkdir((root + dir).c_str(), 0700);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    if (chdir(home) != 0 || symlink(VELMORA_RESOURCE_FOLDER, "resource") != 0) std::abort();
    static int argc = 1;
    static char name[] = "bench_gui_tick";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new MyApp);
    if (!wxEntryStart(argc, argv)) std::abort();
    MyApp::RegisterImageAndArchiveHandlers();
    // No question waits for an answer nobody gives.
    Prompter::SetScript([](const wxString&, const wxString&, long) { return wxYES; });
    auto& app = *static_cast<MyApp*>(wxTheApp);
    if (!app.StartUp({L"-n", L"-m", L"0"})) std::abort();
    return app.GetMainWindow();
  }();
  return window;
}

void Dispatch(wxGUIEventLoop& loop) {
  while (loop.Pending()) loop.Dispatch();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

void BM_GuiTick(benchmark::State& state) {
  VelmoraStudio* window = StartProgram();
  wxGUIEventLoop loop;
  wxEventLoopActivator active(&loop);
  test::IoThreadsGuard threads;
  auto gateway = std::make_shared<test::SimulatedGateway>();
  test::RegistryGuard registry;

  auto& settings = window->GetSettings();
  const GraphSpec spectrum(ValueType::Acceleration, 0, GroupFunction::None, ValueFunction::FFT);
  for (unsigned i = 0; i < 15; ++i)
    settings.plotSpecs[i] =
        GraphSpec(ValueType::Acceleration, i % 3, GroupFunction::None, ValueFunction::None);
  settings.plotSpecs[15] = spectrum;
  settings.plotHidden.assign(16, false);
  for (unsigned i = 0; i < 16; ++i) window->ShowPlot(i, true);
  window->SetSize(1600, 1000);
  window->Layout();
  window->GetMapDialog();
  wxCommandEvent openMap;
  window->OnMapDialog(openMap);

  // The demo program's nodes: motion nodes with GNSS fixes at 5 Hz, the last
  // a data-acquisition node, each timed by its radio slots.
  const int64_t utc = static_cast<int64_t>(std::time(nullptr));
  const std::vector<test::LiveNodeModel> nodes =
      test::LiveNodeModel::DemoSet(kNodes, kRate, kSamplesPerMessage, utc);
  for (const test::LiveNodeModel& node : nodes) gateway->AddNode(node.Spec());
  const std::wstring port = L"/dev/ttyUSB7";
  if (!ConnectionUpdate(test::PipeSettings(port, gateway))) {
    state.SkipWithError("the pipe connection was refused");
    return;
  }
  gateway->Attach(ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader);
  window->SelectPort(PortInfo{port, "", 0, 0}, false);
  settings.portStates[port] = 2;
  const auto transformer = ConnectionHandler::getTransformer(port);
  if (!transformer || !gateway->WaitFor([&](const test::SimulatedGateway::State&) {
        for (const test::LiveNodeModel& node : nodes) {
          if (!transformer->getConfiguration(node.GetOptions().id)
                   .HasConfig(ConfigType::GlobalSamplingConfig))
            return false;
        }
        return true;
      })) {
    state.SkipWithError("the nodes' configurations did not arrive");
    return;
  }
  window->TickByHand([] { return static_cast<int64_t>(std::time(nullptr)); });
  window->RestartFFT();
  std::atomic<uint64_t> sent{0};
  gateway->OnStreamSend([&](uint32_t, uint32_t) { sent += kSamplesPerMessage; });
  for (const test::LiveNodeModel& node : nodes)
    gateway->StreamMessages(node.GetOptions().id, std::chrono::duration<double>(node.FramePeriod()),
                            node.Source());
  // The curves fill for a few seconds before the measured ticks.
  const auto period = std::chrono::milliseconds(std::max(1, settings.guiTimerInterval));
  auto next = std::chrono::steady_clock::now();
  const auto waitForNext = [&] {
    next += period;
    for (auto now = std::chrono::steady_clock::now(); now < next;
         now = std::chrono::steady_clock::now()) {
      loop.DispatchTimeout(static_cast<unsigned long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1));
      Dispatch(loop);
    }
  };
  for (int warm = 0; warm < 120; ++warm) {
    window->RunTimerTick();
    Dispatch(loop);
    waitForNext();
  }

  // The points the first plot's curves hold: they grow by the samples
  // plotted while their history is not yet full.
  const auto plotted = [&] {
    size_t points = 0;
    for (const test::LiveNodeModel& node : nodes) {
      if (mpFXYVector* layer = window->GetNodeLayer(0, node.GetOptions().id))
        points += layer->GetSize();
    }
    return points;
  };
  std::vector<double> ticks;
  const size_t plottedBefore = plotted();
  const uint64_t sentBefore = sent;
  const double cpuBefore = ThreadSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    window->RunTimerTick();
    Dispatch(loop);
    ticks.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    waitForNext();
  }
  const double cpu = ThreadSeconds() - cpuBefore;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  const uint64_t samples = sent - sentBefore;
  const size_t points = plotted() - plottedBefore;
  if (points < samples / 2) state.SkipWithError("the samples sent were not plotted");

  std::sort(ticks.begin(), ticks.end());
  const auto at = [&](double q) {
    return ticks.empty() ? 0.0 : ticks[static_cast<std::size_t>(q * (ticks.size() - 1))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = ticks.empty() ? 0.0 : ticks.back();
  state.counters["gui_core_pct"] = wall > 0 ? 100 * cpu / wall : 0;
  state.counters["samples_per_s"] = wall > 0 ? static_cast<double>(samples) / wall : 0;
  state.counters["plotted_per_s"] = wall > 0 ? static_cast<double>(points) / wall : 0;
  state.counters["cpu_us_per_sample"] = samples ? 1e6 * cpu / static_cast<double>(samples) : 0;

  gateway->SetSilent(true);
  ConnectionRemove(port);
  Dispatch(loop);
  FFTStop();
}
BENCHMARK(BM_GuiTick)->Unit(benchmark::kMillisecond)->Iterations(kTicks)->UseRealTime();

}  // namespace
}  // namespace velmora
