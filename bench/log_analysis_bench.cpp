// The replay window's log analysis without its thread: CheckSample over
// 10^7 samples of 4 nodes at 1 kHz (a reported loss every 997th sample, a
// repeated timestamp every 1009th, a short rollback every 10007th, a long
// one every 500009th) in pulls of 1000 samples a node, the finding lines
// taken after each pull as the thread's flush takes them, then
// WriteFinalResult. Three ways:
//   - plots off, identities and rates from look-ups that answer at once;
//   - plots on (every sample kept): over 10^6 samples, with the memory the
//     kept samples take per point (10^7 would keep over 5 GB);
//   - a CSV source without node numbers: the library's own GetDeviceInfo on
//     a registered CSV replay, asked again at every sample because it never
//     gives a node number (nodes 0 to 3, whose addresses give none either),
//     and its GetSamplingFrequency until the first time step gives the rate.
// The samples of a pull are set before it, outside the timing: the replay
// hands them over ready.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/SensorInfo.h"
#include "dll/Velmora.h"
#include "dll/VelmoraReplay.h"
#include "wx/replay/LogAnalysis.h"

namespace {

constexpr uint32_t kNodes = 4;
constexpr size_t kPull = 1000;

// One node's stream of samples at 1 kHz with its findings.
class NodeStream {
public:
  void Fill(std::vector<velmora::Sample>& pull) {
    for (velmora::Sample& sample : pull) {
      ++index_;
      uint32_t lost = 0;
      if (index_ % 1009 == 0) {
        // the same time again
      } else if (index_ % 500009 == 0) {
        time_ -= 2.0;
      } else if (index_ % 10007 == 0) {
        time_ -= 0.02;
      } else {
        lost = index_ % 997 == 0 ? 2 : 0;
        time_ += 0.001 * (1 + lost);
      }
      sample.timestamp = time_;
      sample.lostSamples = lost;
    }
  }

private:
  uint64_t index_ = 0;
  double time_ = 1000.0;
};

velmora::DeviceInfo Numbered(uint32_t node) {
  velmora::DeviceInfo info;
  info.serialNr = velmora::DeviceInfo::ToSerialNr(velmora::ServiceHardwareTypeID::TarsynMini, node);
  return info;
}

struct Run {
  double seconds = 0;
  size_t findingBytes = 0;
  size_t keptCapacity = 0;
  size_t kept = 0;
};

Run Analyse(benchmark::State& state, LogAnalysis& analysis, size_t samples) {
  std::array<std::vector<velmora::Sample>, kNodes> pulls;
  std::array<NodeStream, kNodes> streams;
  for (auto& pull : pulls) {
    pull.resize(kPull);
    for (velmora::Sample& s : pull) s.SetTimestamp(0, true);
  }
  Run run;
  const auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration paused{};
  for (size_t done = 0; done < samples; done += kNodes * kPull) {
    const auto pauseStart = std::chrono::steady_clock::now();
    state.PauseTiming();
    for (uint32_t node = 0; node < kNodes; ++node) streams[node].Fill(pulls[node]);
    state.ResumeTiming();
    paused += std::chrono::steady_clock::now() - pauseStart;
    for (uint32_t node = 0; node < kNodes; ++node) {
      for (const velmora::Sample& sample : pulls[node]) analysis.CheckSample(node, sample);
    }
    run.findingBytes += analysis.TakePendingText().size();
  }
  analysis.WriteFinalResult(velmora::LogWriterSourceInfo());
  benchmark::DoNotOptimize(analysis.GetResult());
  run.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started - paused).count();
  for (const auto& [node, statistics] : analysis.GetNodes()) {
    run.kept += statistics.samples.size();
    run.keptCapacity += statistics.samples.capacity();
  }
  return run;
}

void Report(benchmark::State& state, const Run& run, size_t samples) {
  state.counters["samples_per_s"] = static_cast<double>(samples) / run.seconds;
  state.counters["finding_bytes"] = static_cast<double>(run.findingBytes);
  if (run.kept != 0) {
    state.counters["kept_points"] = static_cast<double>(run.kept);
    state.counters["bytes_per_point"] =
        static_cast<double>(run.keptCapacity * sizeof(velmora::Sample)) /
        static_cast<double>(run.kept);
  }
}

// state.range(0): plots off (0) or on (1).
void BM_CheckSample(benchmark::State& state) {
  const bool plots = state.range(0) != 0;
  const size_t samples = plots ? 1'000'000 : 10'000'000;
  for (auto _ : state) {
    AnalysisFlags flags;
    flags.enablePlots = plots;
    LogAnalysis analysis([](uint32_t node) { return Numbered(node + 1); },
                         [](uint32_t) { return 1000.0; }, flags);
    Report(state, Analyse(state, analysis, samples), samples);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
}
BENCHMARK(BM_CheckSample)
    ->ArgName("plots")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A CSV replay whose rows carry no node number, registered as the analysis
// registers its replay (not read by itself).
class CsvReplay {
public:
  CsvReplay() {
    path_ = std::filesystem::temp_directory_path() /
            ("log_analysis_bench_" + std::to_string(getpid()) + ".csv");
    std::ofstream out(path_);
    out << "timestamp,ax,ay,az\n";
    for (int i = 0; i < 100; ++i) out << i * 0.001 << ",0.1,0.2,9.8\n";
    out.close();
    velmora::ReplayUpdate(
        velmora::LogReaderSettings(path_.wstring(), 0, false, velmora::LogFileType::ByName));
  }
  ~CsvReplay() {
    velmora::ReplayRemove(path_.wstring());
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  std::wstring File() const { return path_.wstring(); }

private:
  std::filesystem::path path_;
};

void BM_CheckSampleRetriedLookup(benchmark::State& state) {
  constexpr size_t kSamples = 10'000'000;
  CsvReplay replay;
  const std::wstring file = replay.File();
  if (!velmora::ReplayIsActive(file)) {
    state.SkipWithError("the CSV replay did not start");
    return;
  }
  for (auto _ : state) {
    AnalysisFlags flags;
    int64_t lookups = 0;
    LogAnalysis analysis(
        [&](uint32_t node) {
          ++lookups;
          return velmora::GetDeviceInfo(file, node);
        },
        [&](uint32_t node) {
          return velmora::GetSamplingFrequency(file, node,
                                               velmora::ConfigType::GlobalSamplingConfig, 0, -1);
        },
        flags);
    Report(state, Analyse(state, analysis, kSamples), kSamples);
    state.counters["device_lookups"] = static_cast<double>(lookups);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSamples));
}
BENCHMARK(BM_CheckSampleRetriedLookup)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
