// Saving and loading a settings store that carries many keyed records: 200
// node records, 100 graph labels with axis limits and 20 plot layouts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <wx/init.h>

#include "wx/VelmoraStudioConfig.h"

namespace {

// Every value comes from the loop counters, so the save and load benchmarks work on identical
// content. BM_LoadStoredLists compares against the 200 nodes and 20 layouts made here, so those
// counts must change together.
VelmoraStudioConfig SettingsListsFilled() {
  VelmoraStudioConfig config;
  for (uint64_t n = 1; n <= 200; ++n) {
    NodeInfo& node = config.nodeInfo[0x10000000ull + n];
    node.nodeID = static_cast<uint32_t>(n);
    node.colour = RgbaColour(static_cast<uint8_t>(n), 20, 30);
    node.description = wxString::Format("node %llu", static_cast<unsigned long long>(n));
    node.krynCapacity = {{0, 5}, {1, 6}};
    node.zuvoConversion = {{0, 1.0 / 3.0}, {1, 0.125}, {2, 2.5e-7}};
  }
  for (uint32_t i = 0; i < 100; ++i) {
    // The whole i goes into each spec, since i % 3 alone would yield only three different ones for
    // 100 labels.
    const GraphSpec spec(velmora::ValueType::Acceleration, i % 3, i, velmora::GroupFunction::None,
                         velmora::ValueFunction::None);
    config.SetGraphLabel(spec, wxString::Format("graph %u", i));
    // The double operand keeps the unsigned i from wrapping: i = 99 gives -100.5 here and 100.5
    // for the maximum.
    config.yMin[spec] = -1.5 - i;
    config.yMax[spec] = 1.5 + i;
    config.xMin[spec] = 0;
    config.xMax[spec] = 10;
  }
  for (uint32_t l = 0; l < 20; ++l) {
    PlotLayout layout(wxString::Format("layout %u", l));
    layout.rows = 4;
    layout.columns = 4;
    // Sixteen graphs fill the 4 by 4 grid set above.
    for (uint32_t g = 0; g < 16; ++g) {
      layout.graphs.emplace_back(velmora::ValueType::Gyroscope, g % 3, velmora::GroupFunction::None,
                                 velmora::ValueFunction::None);
    }
    config.plotLayouts.push_back(layout);
  }
  return config;
}

// The process id keeps simultaneous runs apart, while both benchmarks of one run share the path,
// so each deletes the file when done.
std::string SettingsListsPath() {
  return (std::filesystem::temp_directory_path() /
          ("velmora-settings-lists-bench-" + std::to_string(getpid()) + ".ini"))
      .string();
}

void BM_SaveStoredLists(benchmark::State& state) {
  // Declared first so that it is destroyed last, after the objects that use wx.
  wxInitializer toolkit;
  VelmoraStudioConfig config = SettingsListsFilled();
  const std::string path = SettingsListsPath();
  for (auto _ : state) {
    // Each pass saves to a fresh file; on the first pass a missing file is no error.
    std::filesystem::remove(path);
    auto store = VelmoraStudioConfig::OpenStoreFile(wxString::FromUTF8(path));
    config.SaveToConfig(*store, "");
  }
  // Must precede the removal, as file_size throws when the file is missing.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveStoredLists)->Unit(benchmark::kMillisecond);

void BM_LoadStoredLists(benchmark::State& state) {
  wxInitializer toolkit;
  const std::string path = SettingsListsPath();
  {
    VelmoraStudioConfig config = SettingsListsFilled();
    auto store = VelmoraStudioConfig::OpenStoreFile(wxString::FromUTF8(path));
    config.SaveToConfig(*store, "");
  }
  for (auto _ : state) {
    auto store = VelmoraStudioConfig::OpenStoreFile(wxString::FromUTF8(path));
    // A new object per pass, so records from an earlier load cannot satisfy the size check.
    VelmoraStudioConfig loaded;
    loaded.LoadFromConfig(*store, "", false);
    if (loaded.nodeInfo.size() != 200 || loaded.plotLayouts.size() != 20) {
      state.SkipWithError("the store did not load back");
      // Leaving by break rather than return still reaches the file removal below.
      break;
    }
    benchmark::DoNotOptimize(loaded.nodeInfo);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadStoredLists)->Unit(benchmark::kMillisecond);

}  // namespace
