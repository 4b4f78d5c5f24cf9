// The program's start-up and close with a large settings store, under a
// virtual display (run it under xvfb-run): the store holds N saved
// connections, N node records, N plot layouts and N graph entries (a label
// and its axis limits), one kind at a time and all four together. Each
// iteration runs the program's own start-up up to the shown main window,
// then closes it as the user does (which saves the store again); the
// figures are the start-up and the close per iteration.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "wx/ConnectionRules.h"
#include "wx/GraphSpec.h"
#include "wx/MyApp.h"
#include "wx/PlotLayout.h"
#include "wx/PortInfo.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"

namespace {

enum Kinds : int64_t {
  kConnections = 1,
  kNodes = 2,
  kLayouts = 4,
  kEntries = 8,
  kAll = 15,
};

// A home, settings and working folder of the benchmark's own, with the
// program's resources beside it; the toolkit started with the program's
// application object.
void StartProgramToolkit() {
  static const bool started = [] {
    char home[] = "/tmp/velmora-startup-bench-XXXXXX";
    if (!mkdtemp(home)) return false;
    const std::filesystem::path root = home;
    for (const char* dir : {"config", "data", "cache", "runtime", "work"})
      std::filesystem::create_directories(root / dir);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    std::filesystem::create_directory_symlink(VELMORA_PROGRAM_DIR, root / "work" / "resource");
    if (chdir((root / "work").c_str()) != 0) return false;
    static int argc = 1;
    static char name[] = "bench_startup";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new MyApp);
    return wxEntryStart(argc, argv);
  }();
  if (!started) std::abort();
}

// Writes the user's store with `count` records of each kind in `kinds`.
void WriteStore(int64_t kinds, int64_t count) {
  VelmoraStudioConfig settings;
  for (int64_t i = 0; i < count; ++i) {
    if (kinds & kConnections) {
      const wxString port = wxString::Format("/dev/bench-port-%lld", static_cast<long long>(i));
      settings.connections[port] = connection_rules::NewPortSettings(PortInfo{port, "", 0, 0});
    }
    if (kinds & kNodes) {
      NodeInfo& node = settings.nodeInfo[0x10000000ull + static_cast<uint64_t>(i)];
      node.nodeID = static_cast<uint32_t>(i % 65000 + 1);
      node.description = wxString::Format("node %lld", static_cast<long long>(i));
    }
    if (kinds & kLayouts) {
      PlotLayout layout(wxString::Format("layout %lld", static_cast<long long>(i)));
      layout.rows = 2;
      layout.columns = 2;
      for (uint32_t g = 0; g < 4; ++g) {
        layout.graphs.emplace_back(velmora::ValueType::Gyroscope, g % 3,
                                   velmora::GroupFunction::None, velmora::ValueFunction::None);
      }
      settings.plotLayouts.push_back(layout);
    }
    if (kinds & kEntries) {
      const GraphSpec spec(velmora::ValueType::Acceleration, static_cast<uint32_t>(i % 3),
                           static_cast<uint32_t>(i), velmora::GroupFunction::None,
                           velmora::ValueFunction::None);
      settings.SetGraphLabel(spec, wxString::Format("graph %lld", static_cast<long long>(i)));
      settings.yMin[spec] = -1.5;
      settings.yMax[spec] = 1.5;
    }
  }
  const std::filesystem::path path = VelmoraStudioConfig::UserStorePath().ToStdString();
  std::filesystem::remove(path);
  std::filesystem::create_directories(path.parent_path());
  auto store = VelmoraStudioConfig::OpenStoreFile(wxString(path.string()));
  settings.SaveToConfig(*store, wxString());
  store->Flush();
}

void BM_StartUpAndClose(benchmark::State& state) {
  StartProgramToolkit();
  WriteStore(state.range(0), state.range(1));
  MyApp& app = *static_cast<MyApp*>(wxTheApp);
  double startUp = 0;
  double close = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    if (!app.StartUp({L"-n"})) {
      state.SkipWithError("start-up failed");
      return;
    }
    app.ProcessPendingEvents();
    VelmoraStudio* window = app.GetMainWindow();
    const auto shown = std::chrono::steady_clock::now();
    window->Close();
    // The toolkit deletes the closed window at its next idle time.
    while (!wxTopLevelWindows.IsEmpty()) {
      app.ProcessPendingEvents();
      app.ProcessIdle();
    }
    const auto closed = std::chrono::steady_clock::now();
    const double total = std::chrono::duration<double>(closed - begin).count();
    state.SetIterationTime(total);
    startUp += std::chrono::duration<double>(shown - begin).count();
    close += std::chrono::duration<double>(closed - shown).count();
  }
  state.counters["startup_s"] = benchmark::Counter(startUp, benchmark::Counter::kAvgIterations);
  state.counters["close_s"] = benchmark::Counter(close, benchmark::Counter::kAvgIterations);
}

void StoreSizes(benchmark::internal::Benchmark* b) {
  for (const int64_t kinds : {kConnections, kNodes, kLayouts, kEntries, kAll}) {
    for (const int64_t count : {1000, 10000}) b->Args({kinds, count});
  }
  b->Args({kAll, 0});
  b->ArgNames({"kinds", "count"});
}

BENCHMARK(BM_StartUpAndClose)
    ->Apply(StoreSizes)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
