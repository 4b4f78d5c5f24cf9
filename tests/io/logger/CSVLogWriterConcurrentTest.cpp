// The CSV writer fed from several threads: a busy writer drops what another
// thread hands it (and says so) without losing a node's registration, and a
// Close from another thread leaves whole files.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "CSVTestSource.h"
#include "data/Utils.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/DecompressedReader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace csv_log_writer_concurrent_test {

using test::CSVTestSource;
using test::LogCapture;
using test::TempDir;

std::string n(const std::wstring& s) { return utils::wstr2str(s); }

LogWriterSettings settingsFor(const std::wstring& logfile, bool perNode) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = logfile;
  s.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  s.csvSettings.includeInfo = 1;
  s.csvSettings.perNode = perNode;
  s.csvSettings.includeAllConfigurations = true;
  return s;
}

Sample accel(double time) {
  Sample s;
  s.SetTimestamp(time, true);
  s.SetAccelerometer(time, 1, 2);
  return s;
}

VelmoraConfig sampling() {
  VelmoraConfig config;
  config.AddConfig(std::make_shared<GlobalSamplingConfig>());
  return config;
}

std::vector<std::string> readLines(const std::wstring& path) {
  DecompressedReader in(path, std::ios_base::in);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A source whose identity lookup, once armed, stops inside the writer (which
// holds its lock then) until the test lets it go on.
class StallingSource : public CSVTestSource {
public:
  std::future<void> Arm() {
    entered_ = {};
    release_ = {};
    releaseFuture_ = release_.get_future().share();
    armed_ = true;
    return entered_.get_future();
  }
  void Release() { release_.set_value(); }

  DeviceInfo Device(uint32_t node) const override {
    if (armed_.exchange(false)) {
      entered_.set_value();
      releaseFuture_.wait();
    }
    return CSVTestSource::Device(node);
  }

private:
  mutable std::atomic<bool> armed_{false};
  mutable std::promise<void> entered_;
  std::promise<void> release_;
  std::shared_future<void> releaseFuture_;
};

// While one thread is inside the writer, the sample, configuration and text
// line of another thread are dropped with "mutex already locked"; the node
// of the dropped configuration still gets its file when the writer closes.
TEST(CSVLogWriterConcurrent, BusyWriterDropsInputButKeepsRegistrations) {
  TempDir dir;
  auto source = std::make_shared<StallingSource>();
  source->AddNode(1);
  auto writer =
      std::make_shared<CSVLogWriter>(settingsFor(dir.File("run.csv"), true), L"COM3", source);
  writer->ReceivedSample(1, accel(1));

  std::future<void> inside = source->Arm();
  std::thread feeder([&] { writer->ReceivedSample(1, accel(2)); });
  inside.wait();
  {
    LogCapture log(0);
    source->AddNode(9, sampling());
    writer->ReceivedSample(1, accel(3));
    writer->ReceivedConfig(9, sampling());
    writer->ReceivedString(1, L"dropped");
    std::vector<std::string> functions;
    for (const auto& line : log.Lines()) {
      if (line.text.find("mutex already locked") == std::string::npos) continue;
      const size_t end = line.text.rfind(": mutex already locked");
      functions.push_back(line.text.substr(line.text.rfind(' ', end - 1) + 1,
                                           end - line.text.rfind(' ', end - 1) - 1));
    }
    EXPECT_EQ(functions, (std::vector<std::string>{"velmora::CSVLogWriter::ReceivedSample",
                                                   "velmora::CSVLogWriter::ReceivedConfig",
                                                   "velmora::CSVLogWriter::ReceivedString"}));
  }
  source->Release();
  feeder.join();
  EXPECT_FALSE(std::filesystem::exists(n(dir.File("run-9.csv"))));
  writer->Close();

  const auto one = readLines(dir.File("run-1.csv"));
  ASSERT_GE(one.size(), 2u);
  EXPECT_EQ(
      std::vector<std::string>(one.end() - 2, one.end()),
      (std::vector<std::string>{"1.0,1,0,1,1,2,,,,,,,,,,,,,,,,", "2.0,1,0,2,1,2,,,,,,,,,,,,,,,,"}));
  const auto nine = readLines(dir.File("run-9.csv"));
  ASSERT_FALSE(nine.empty());
  EXPECT_EQ(nine.back(), n(CSVLogWriter::CreateLegend(LogColumns())));
}

// Configurations of new nodes arrive on one thread while samples are written
// on another, so the registrations and the writer's state are touched from
// both threads (ThreadSanitizer runs this): every configured node has its
// file after Close.
TEST(CSVLogWriterConcurrent, RegistrationsWhileSamplesAreWritten) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(1);
  auto writer =
      std::make_shared<CSVLogWriter>(settingsFor(dir.File("run.csv"), true), L"COM3", source);
  LogCapture quiet(-2);
  std::promise<void> started;
  std::atomic<bool> stop{false};
  std::thread samples([&] {
    writer->ReceivedSample(1, accel(0));
    started.set_value();
    for (int i = 1; !stop; ++i) writer->ReceivedSample(1, accel(i));
  });
  std::thread configs([&] {
    started.get_future().wait();
    for (uint32_t node = 100; node < 160; ++node) {
      source->AddNode(node, sampling());
      writer->ReceivedConfig(node, sampling());
      writer->ReceivedConfig(node, sampling());
    }
    stop = true;
  });
  configs.join();
  samples.join();
  writer->Close();
  const std::string legend = n(CSVLogWriter::CreateLegend(LogColumns()));
  for (uint32_t node = 100; node < 160; ++node) {
    const auto lines = readLines(dir.File("run-" + std::to_string(node) + ".csv"));
    ASSERT_FALSE(lines.empty()) << node;
    EXPECT_EQ(lines.back(), legend) << node;
  }
}

// Close from another thread while samples are written: the compressed file
// is complete and holds whole rows only.
TEST(CSVLogWriterConcurrent, CloseWhileAnotherThreadWrites) {
  TempDir dir;
  auto source = std::make_shared<CSVTestSource>();
  source->AddNode(1);
  LogWriterSettings settings = settingsFor(dir.File("live.csv.gz"), false);
  settings.csvSettings.includeInfo = 0;
  auto writer = std::make_shared<CSVLogWriter>(settings, L"COM3", source);
  LogCapture quiet(-2);
  std::promise<void> hundredWritten;
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    for (int i = 0; !stop; ++i) {
      writer->ReceivedSample(1, accel(i));
      if (i == 100) hundredWritten.set_value();
    }
  });
  hundredWritten.get_future().wait();
  writer->Close();
  stop = true;
  feeder.join();

  const auto lines = readLines(dir.File("live.csv.gz"));
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(lines[0], n(CSVLogWriter::CreateLegend(LogColumns())));
  double previous = -1;
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 21) << lines[i];
    const double time = std::stod(lines[i]);
    EXPECT_GT(time, previous);
    previous = time;
  }
}

}  // namespace csv_log_writer_concurrent_test
}  // namespace velmora
