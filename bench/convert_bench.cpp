// Conversion of generated native logs of about 100 MB (VELMORA_BENCH_LOG_MB
// changes the size) into CSV and into MAT version 5, in MB of input per
// second, beside the same file read by `cat file > /dev/null` and
// compressed by `gzip -1 -c file > /dev/null` in the same run: what the disk
// and a fast stream compressor take for the bytes.
//
// Two recordings of 40 nodes (LogProcessingBenchLog.h), each converted as a
// user asks for it: through the facade's ConvertFileStart, with the file
// name, type and overwrite given and every other setting at its default,
// decoded, timed and scaled by the library's own decoding.
// "accelerometer": nodes that sample one triple (about 10 bytes a sample),
// so the figure is mostly reading, parsing, the converter and the writer.
// "motion": motion nodes (three triples and the battery voltage, about 26
// bytes a sample), with the orientation engines on (the library's default,
// a quaternion per sample) or off.
//
// cpu_MB_per_s divides by the process's CPU time instead of the wall time
// (the caller only waits meanwhile), which a loaded machine distorts less;
// rows_per_s counts CSV rows per CPU second. For MAT, hold_write_MB_per_s is
// the same figure for what any writer of that file pays at the least: a
// fresh block of the file's size filled once and written to a new file with
// write(2), measured right after the conversion. A version 5 file is many
// times its log (doubles, column by column), so on a machine whose fresh
// memory and page cache are slow to touch that bound sits near the
// conversion's own figure.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogProcessingBenchLog.h"
#include "data/BinaryConverter.h"
#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"

namespace {

using namespace velmora;

const std::wstring& accelerometerLog() {
  static const std::wstring path =
      bench::RecordedLog("accelerometer.vmlog", bench::AccelerometerNodes());
  return path;
}

const std::wstring& motionLog() {
  static const std::wstring path = bench::MotionLog("motion.vmlog");
  return path;
}

uint64_t fileBytes(const std::wstring& path) {
  return std::filesystem::file_size(utils::wstr2str(path));
}

// Lines of a text file.
uint64_t lineCount(const std::wstring& path) {
  std::ifstream in(utils::wstr2str(path), std::ios::binary);
  std::vector<char> block(1 << 20);
  uint64_t lines = 0;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    lines += static_cast<uint64_t>(std::count(block.begin(), block.begin() + in.gcount(), '\n'));
  }
  return lines;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Process CPU seconds to fill a fresh block of `bytes` and write it to a new
// file at `path` (removed after), or a negative value when the write failed.
double holdAndWriteSeconds(uint64_t bytes, const std::string& path) {
  const double before = processCpuSeconds();
  bool written = false;
  {
    const std::vector<double> block(bytes / sizeof(double), 1.0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      const auto* data = reinterpret_cast<const char*>(block.data());
      const size_t size = block.size() * sizeof(double);
      size_t done = 0;
      while (done < size) {
        const ssize_t n = ::write(fd, data + done, std::min<size_t>(size - done, 8 << 20));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      written = ::close(fd) == 0 && done == size;
    }
  }
  const double seconds = processCpuSeconds() - before;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return written ? seconds : -1.0;
}

void report(benchmark::State& state, uint64_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["input_MB"] = static_cast<double>(bytes) / (1 << 20);
}

// range(0): the output type (2 CSV, 4 MAT version 5); range(1): MAT
// compression (the settings' default) on or off; range(2): the log, 0
// accelerometer, 1 motion with orientation, 2 motion without.
void BM_Convert(benchmark::State& state) {
  debug::SetLevel(-3);
  const int log = static_cast<int>(state.range(2));
  const bool orientation = OrientationIsEnabled();
  OrientationEnable(log != 2);
  const std::wstring& input = log == 0 ? accelerometerLog() : motionLog();
  const auto type = static_cast<LogFileType>(state.range(0));
  const std::wstring output =
      bench::benchDir().File(type == LogFileType::MAT ? "out.mat" : "out.csv");
  const uint64_t bytes = fileBytes(input);
  bench::EndWaiter waiter;
  double cpu = 0;
  for (auto _ : state) {
    const double before = processCpuSeconds();
    ConvertFileSettings settings;
    LogWriterFileSettings& file = settings.logWriterSettings.fileSettings;
    file.enableLogging = true;
    file.logfile = output;
    file.logFileType = type;
    file.existBehaviour = ExistBehaviour::Overwrite;
    settings.logWriterSettings.matSettings.matVersion = 5;
    settings.logWriterSettings.matSettings.matCompression = state.range(1) != 0;
    std::wstring name;
    if (!ConvertFileStart(input, settings, name)) {
      state.SkipWithError("the conversion did not start");
      break;
    }
    waiter.Wait(input);
    cpu += processCpuSeconds() - before;
  }
  BinaryConverter::RemoveAll();
  OrientationEnable(orientation);
  report(state, bytes);
  state.counters["cpu_MB_per_s"] =
      static_cast<double>(bytes * state.iterations()) / (1 << 20) / cpu;
  std::error_code missing;
  const auto written = std::filesystem::file_size(utils::wstr2str(output), missing);
  if (missing) {
    // A version 5 MAT variable holds at most 2 GiB: a larger log's matrices
    // are refused (VELMORA_BENCH_LOG_MB=50 stays below that).
    state.SkipWithError("no output file");
    return;
  }
  state.counters["output_MB"] = static_cast<double>(written) / (1 << 20);
  if (type == LogFileType::MAT && state.range(1) == 0) {
    const double seconds =
        holdAndWriteSeconds(written, utils::wstr2str(bench::benchDir().File("written.bin")));
    if (seconds > 0) {
      state.counters["hold_write_MB_per_s"] = static_cast<double>(bytes) / (1 << 20) / seconds;
    }
  }
  if (type == LogFileType::CSV) {
    state.counters["rows_per_s"] =
        static_cast<double>(lineCount(output) * static_cast<uint64_t>(state.iterations())) / cpu;
  }
  const char* const logs[] = {"accelerometer", "motion", "motion, no orientation"};
  state.SetLabel(std::string(type != LogFileType::MAT ? "vmlog -> CSV"
                             : state.range(1) != 0    ? "vmlog -> MAT v5, compressed"
                                                      : "vmlog -> MAT v5") +
                 " (" + logs[log] + ")");
}
BENCHMARK(BM_Convert)
    ->ArgNames({"type", "compressed", "log"})
    ->ArgsProduct({{static_cast<int>(LogFileType::CSV)}, {0}, {0, 1, 2}})
    ->ArgsProduct({{static_cast<int>(LogFileType::MAT)}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The same file through a shell command, timed around the command.
// range(0): the log, 0 accelerometer, 1 motion.
void runCommand(benchmark::State& state, const std::string& command, const char* label) {
  const std::wstring& input = state.range(0) == 0 ? accelerometerLog() : motionLog();
  const std::string line = command + " '" + utils::wstr2str(input) + "' > /dev/null";
  const uint64_t bytes = fileBytes(input);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(line.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (status != 0) state.SkipWithError(("failed: " + line).c_str());
    state.SetIterationTime(took.count());
  }
  report(state, bytes);
  state.SetLabel(std::string(label) + (state.range(0) == 0 ? " (accelerometer)" : " (motion)"));
}

void BM_Cat(benchmark::State& state) { runCommand(state, "cat", "cat file > /dev/null"); }
BENCHMARK(BM_Cat)
    ->ArgName("log")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

void BM_Gzip1(benchmark::State& state) {
  runCommand(state, "gzip -1 -c", "gzip -1 -c file > /dev/null");
}
BENCHMARK(BM_Gzip1)
    ->ArgName("log")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace
