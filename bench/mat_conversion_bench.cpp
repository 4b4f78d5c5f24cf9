// A MAT conversion of 1e6 samples of one node with the default 22 columns:
// the counting run, the writing run and the file written at Close
// (BM_MatConversion), or the one run whose matrices grow with the rows
// (BM_MatConversionOneRun), in MAT version 5 and 7.3, compressed and not. Reports the wall time of
// the whole conversion and the process's peak resident memory during it (the peak is reset before
// each run), with the size of the file.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "io/logger/MATLogWriter.h"

namespace {

constexpr uint32_t kSamples = 1000000;

// A /proc/self/status value in kB; 0 when absent.
double statusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  }
  return 0;
}

// Makes the peak resident size start again from the current one.
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void feed(velmora::MATLogWriter& writer) {
  velmora::Sample s;
  s.SetQuaternion(velmora::Quaternion(1, 0, 0, 0));
  s.SetRssi(-50);
  s.SetRtc(1700000000u);
  for (uint32_t i = 0; i < kSamples; ++i) {
    s.SetTimestamp(i / 100.0, true);
    s.SetAccelerometer(i % 100, 0.5, -9.81);
    s.SetCompass(0.2, 0.3, i % 7);
    s.SetGyroscope(0.01 * (i % 13), 0, 0);
    s.SetAdcValue(1, i % 4096);
    s.SetAdcValue(2, 1);
    s.SetAdcValue(3, 2);
    s.SetAdcValue(4, 3);
    writer.ReceivedSample(5, s);
  }
}

// runs: 2, a counting run and a writing run; 1, the one run of a conversion
// that no orientation engine follows (the matrices grow with the rows).
void matConversion(benchmark::State& state, int runs) {
  const auto version = static_cast<uint32_t>(state.range(0));
  const bool compression = state.range(1) != 0;
  const auto path = std::filesystem::temp_directory_path() /
                    ("velmora-bench-" + std::to_string(::getpid()) + ".mat");
  velmora::LogWriterSettings settings;
  settings.fileSettings.enableLogging = true;
  settings.fileSettings.logfile = velmora::utils::str2wstr(path.string());
  settings.fileSettings.existBehaviour = velmora::ExistBehaviour::Overwrite;
  settings.matSettings.matVersion = version;
  settings.matSettings.matCompression = compression;
  double peakMiB = 0;
  double addedMiB = 0;
  for (auto _ : state) {
    resetPeak();
    const double before = statusKiB("VmRSS");
    {
      velmora::MATLogWriter writer(settings, L"bench");
      if (runs == 2) {
        writer.SetInputIndex(0);
        feed(writer);
        writer.SetInputIndex(1);
      } else {
        writer.SetInputIndex(velmora::MATLogWriter::kOnlyRun);
      }
      feed(writer);
      writer.Close();
    }
    const double peak = statusKiB("VmHWM");
    peakMiB = peak / 1024;
    addedMiB = (peak - before) / 1024;
  }
  state.counters["peak_MiB"] = peakMiB;
  state.counters["peak_above_start_MiB"] = addedMiB;
  state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["matrix_MiB"] = kSamples * 22.0 * 8 / (1 << 20);
  std::filesystem::remove(path);
}

void BM_MatConversion(benchmark::State& state) { matConversion(state, 2); }
void BM_MatConversionOneRun(benchmark::State& state) { matConversion(state, 1); }

// Both forms over the same cases: MAT versions 5 and 7.3, each plain and
// compressed.
void matCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"version", "compressed"})
      ->Args({5, 0})
      ->Args({5, 1})
      ->Args({7, 0})
      ->Args({7, 1})
      ->Iterations(1)
      ->Repetitions(3)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}
BENCHMARK(BM_MatConversion)->Apply(matCases);
BENCHMARK(BM_MatConversionOneRun)->Apply(matCases);

}  // namespace
