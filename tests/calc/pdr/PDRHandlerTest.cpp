// The dead-reckoning interface: steps from samples per source and node, the
// step log beside a source's CSV log, listeners, the stream listener and its
// registration, resets, rate changes, the preserve interval of a closed
// source, and the channel values of a step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "WalkSim.h"
#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDRHandler.h"
#include "calc/pdr/PDR_API.h"
#include "calc/pdr/PDRstreamListener.h"
#include "calc/pdr/Step.h"
#include "data/DeviceInfo.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/ChannelSelection.h"
#include "dll/LogColumnsSource.h"
#include "dll/LogSettings.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora::pdr {
namespace pdr_handler_test {

using test::LogCapture;
using test::Stride;
using test::TempDir;
using test::WalkSim;

// Knows nodes 1 and 2 of every source; node 1's configured rate can be set.
class Nodes : public LogColumnsSource {
public:
  std::vector<uint32_t> GetNodeIDs(const std::wstring&) const override { return {1, 2}; }
  VelmoraConfig GetConfiguration(const std::wstring&, uint32_t node) const override {
    VelmoraConfig config;
    std::lock_guard lock(mutex);
    if (node == 1 && rate != 0) {
      auto sampling = std::make_shared<GlobalSamplingConfig>();
      sampling->freq = rate;
      config.AddConfig(sampling);
    }
    return config;
  }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t node) const override {
    DeviceInfo info;
    info.serialNr = (uint64_t{7} << 19) | (100 + node);
    return info;
  }
  std::map<uint32_t, Channel> GetCustomChannels(uint64_t) const override { return {}; }

  void SetRate(uint16_t r) {
    std::lock_guard lock(mutex);
    rate = r;
  }

private:
  mutable std::mutex mutex;
  uint16_t rate = 0;
};

// Every step a listener sees, in order.
class Recorder : public PDRListener {
public:
  struct Seen {
    std::wstring source;
    uint32_t node;
    std::shared_ptr<PDRStep> step;
  };
  void StepDetected(const std::wstring& source, uint32_t node,
                    const std::shared_ptr<PDRStep>& step) const override {
    seen.push_back({source, node, step});
  }
  mutable std::vector<Seen> seen;
};

class Throwing : public PDRListener {
public:
  void StepDetected(const std::wstring&, uint32_t, const std::shared_ptr<PDRStep>&) const override {
    throw std::runtime_error("listener broke");
  }
};

// Quiet standing, then two strides along x: a start record and two steps.
std::shared_ptr<std::vector<Sample>> walk(double start, uint32_t rate = 200) {
  WalkSim w(rate, start);
  w.Still(6.0);
  w.Step({0, 0.7, 0});
  w.Step({0, 0.7, 0});
  return std::make_shared<std::vector<Sample>>(w.Samples());
}

std::vector<std::string> lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string narrow(const std::wstring& s) { return utils::wstr2str(s); }

LogWriterSettings csvLog(const TempDir& dir, const std::string& name) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = dir.File(name);
  s.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  return s;
}

class DeadReckoning : public ::testing::Test {
protected:
  void SetUp() override {
    enableOrientation(true);
    removeOrientationAlgorithms(L"");
    PDRSettings settings;
    settings.enableLogging = true;
    SetSettings(settings, L"", 0);
    AddListener(recorder);
    Enable(true);
  }
  void TearDown() override {
    internal::setListenerRegistration({});  // before a test's recorder of calls goes
    Enable(false);
    RemoveListener(recorder);
    SetSettings(PDRSettings(), L"", 0);
    setOrientationClock({});
    removeOrientationAlgorithms(L"");
  }

  std::shared_ptr<Nodes> nodes = std::make_shared<Nodes>();
  // Dead reckoning learns the nodes through the process-wide lookup.
  test::ContextScope context{test::ColumnsSeam(nodes)};
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(DeadReckoning, SamplesOfEachNodeMakeTracksForTheListeners) {
  AddListener(recorder);  // a second time: still one delivery per step
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(1.0));
  PDRHandler::Receive(L"COM1", 2, nullptr, walk(1.0));
  PDRHandler::Receive(L"COM2", 1, std::make_shared<std::vector<VelmoraConfig>>(), walk(1.0));
  ASSERT_EQ(recorder->seen.size(), 9u);
  const std::vector<std::pair<std::wstring, uint32_t>> expected{
      {L"COM1", 1}, {L"COM1", 2}, {L"COM2", 1}};
  for (size_t k = 0; k < recorder->seen.size(); ++k) {
    const auto& seen = recorder->seen[k];
    EXPECT_EQ(seen.source, expected[k / 3].first) << k;
    EXPECT_EQ(seen.node, expected[k / 3].second) << k;
    EXPECT_EQ(seen.step->nodeId, std::to_wstring(100 + seen.node));
  }
  EXPECT_NEAR(recorder->seen[2].step->location.x, 1.4, 0.01);

  // Switched off: nothing arrives, and the tracks are gone when it comes back.
  Enable(false);
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(20.0));
  EXPECT_EQ(recorder->seen.size(), 9u);
  Enable(true);
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(40.0));
  ASSERT_EQ(recorder->seen.size(), 12u);
  EXPECT_EQ(recorder->seen[9].step->location.x, 0);  // a new start record
  EXPECT_EQ(recorder->seen[9].step->duration, 0);
}

// Reset of one node or of every node restarts tracks at the start position;
// a configuration with another rate rebuilds the node's generator.
TEST_F(DeadReckoning, ResetsAndRateChangesStartNewTracks) {
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(1.0));
  PDRHandler::Receive(L"COM1", 2, nullptr, walk(1.0));
  ASSERT_EQ(recorder->seen.size(), 6u);

  const auto continues = [&](uint32_t node, double start) {
    const size_t before = recorder->seen.size();
    PDRHandler::Receive(L"COM1", node, nullptr, walk(start));
    // A continued track makes no new start record: only the two steps.
    const size_t made = recorder->seen.size() - before;
    return made == 2;
  };
  Reset(L"COM1", 2);
  EXPECT_TRUE(continues(1, 20.0));
  EXPECT_FALSE(continues(2, 20.0));
  Reset(L"", 0);
  EXPECT_FALSE(continues(1, 40.0));
  EXPECT_FALSE(continues(2, 40.0));

  // The same rate in a configuration keeps the track; a new one rebuilds it.
  nodes->SetRate(200);
  const auto configs = std::make_shared<std::vector<VelmoraConfig>>(1);
  PDRHandler::Receive(L"COM1", 1, configs, nullptr);
  EXPECT_TRUE(continues(1, 60.0));
  nodes->SetRate(100);
  PDRHandler::Receive(L"COM1", 1, configs, nullptr);
  const size_t before = recorder->seen.size();
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(80.0, 100));
  ASSERT_EQ(recorder->seen.size() - before, 3u);
  EXPECT_EQ(recorder->seen[before].step->location.x, 0);
  EXPECT_NEAR(recorder->seen.back().step->location.x, 1.4, 0.01);
}

TEST_F(DeadReckoning, StepLogBesideTheSourcesCsvLog) {
  TempDir dir;
  EXPECT_FALSE(PDRHandler::UpdateLogging(L"", csvLog(dir, "run.csv")));
  // Before the source has a handler the settings are stored; the handler made
  // by the first samples opens the step log.
  LogWriterSettings settings = csvLog(dir, "run.csv");
  settings.csvSettings.usePrevious = true;  // must not silence the step log
  EXPECT_FALSE(PDRHandler::UpdateLogging(L"COM1", settings));
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(1.0));
  // Once the handler exists, new settings reopen the log.
  EXPECT_TRUE(PDRHandler::UpdateLogging(L"COM1", settings));
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(20.0));
  ASSERT_EQ(recorder->seen.size(), 5u);

  const auto file = dir.Path() / "run-pdr.csv";
  ASSERT_TRUE(std::filesystem::exists(file));
  const auto text = lines(file);
  ASSERT_EQ(text.size(), 3u);  // the reopened log starts again with its header
  EXPECT_EQ(text[0], narrow(PDRHandler::StepLogHeader()));
  EXPECT_EQ(text[1], narrow(recorder->seen[3].step->ToString()));
  EXPECT_EQ(text[2], narrow(recorder->seen[4].step->ToString()));
  EXPECT_EQ(std::count(text[0].begin(), text[0].end(), ','), 16);

  // The source stops logging: the step log ends and keeps what it holds.
  LogWriterSettings off = settings;
  off.fileSettings.enableLogging = false;
  EXPECT_FALSE(PDRHandler::UpdateLogging(L"COM1", off));
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(40.0));
  EXPECT_EQ(recorder->seen.size(), 7u);
  EXPECT_EQ(lines(file), text);
}

TEST_F(DeadReckoning, PerNodeStepLogsEachStartWithTheHeader) {
  TempDir dir;
  LogWriterSettings settings = csvLog(dir, "run.csv");
  settings.csvSettings.perNode = true;
  PDRHandler::Receive(L"COM1", 1, nullptr, nullptr);
  ASSERT_TRUE(PDRHandler::UpdateLogging(L"COM1", settings));
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(1.0));
  PDRHandler::Receive(L"COM1", 2, nullptr, walk(1.0));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.insert(entry.path().filename().string());
    const auto text = lines(entry.path());
    ASSERT_EQ(text.size(), 4u) << entry.path();
    EXPECT_EQ(text[0], narrow(PDRHandler::StepLogHeader()));
  }
  EXPECT_EQ(names.size(), 2u);
  for (const auto& name : names) EXPECT_NE(name.find("-pdr"), std::string::npos) << name;
}

// Only a CSV-logging source with both switches on gets a step log.
TEST_F(DeadReckoning, NoStepLogUnlessCsvWithBothSwitchesOn) {
  struct Case {
    const char* name;
    const wchar_t* source;  // per-source settings stay: one source per case
    const char* logfile;
    bool stepLogging;  // the dead-reckoning enableLogging setting
  };
  for (const Case& c : {Case{"vmlog source", L"pdr-vmlog", "run.vmlog", true},
                        Case{"step logging off", L"pdr-off", "run.csv", false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PDRSettings s;
    s.enableLogging = c.stepLogging;
    SetSettings(s, c.source, 0);
    PDRHandler::Receive(c.source, 1, nullptr, nullptr);
    EXPECT_FALSE(PDRHandler::UpdateLogging(c.source, csvLog(dir, c.logfile)));
    PDRHandler::Receive(c.source, 1, nullptr, walk(1.0));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    Enable(false);
    Enable(true);
  }
}

// pandas reads the step log as a table of 17 named columns.
TEST_F(DeadReckoning, StepLogReadsAsATable) {
  TempDir dir;
  PDRHandler::Receive(L"COM1", 1, nullptr, nullptr);
  ASSERT_TRUE(PDRHandler::UpdateLogging(L"COM1", csvLog(dir, "run.csv")));
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(1.0));
  Enable(false);  // closes the step log
  const auto script = dir.Path() / "read.py";
  std::ofstream(script) << "import sys, pandas\n"
                           "t = pandas.read_csv(sys.argv[1])\n"
                           "print(len(t.columns), len(t), round(t['locationX'].iloc[-1], 2))\n";
  int status = -1;
  const auto out = test::RunCommand("/usr/bin/python3 '" + script.string() + "' '" +
                                        (dir.Path() / "run-pdr.csv").string() + "' 2>&1",
                                    status);
  ASSERT_EQ(status, 0) << std::string(out.begin(), out.end());
  EXPECT_EQ(std::string(out.begin(), out.end()), "17 3 1.4\n");
}

TEST_F(DeadReckoning, ThrowingListenerKeepsTheStepFromTheOthersAndTheLog) {
  TempDir dir;
  LogCapture log(0);
  auto throwing = std::make_shared<Throwing>();
  AddListener(throwing);
  PDRHandler::Receive(L"COM1", 1, nullptr, nullptr);
  ASSERT_TRUE(PDRHandler::UpdateLogging(L"COM1", csvLog(dir, "run.csv")));
  PDRHandler::Receive(L"COM1", 1, nullptr, walk(1.0));
  RemoveListener(throwing);
  EXPECT_EQ(recorder->seen.size(), 3u);
  EXPECT_EQ(lines(dir.Path() / "run-pdr.csv").size(), 4u);
  size_t errors = 0;
  for (const auto& m : log.Messages()) errors += m == "PDRStep error=listener broke";
  EXPECT_EQ(errors, 3u);
}

// A closed source keeps its tracks for the preserve interval: samples 10 s
// later continue them, samples 40 s later start new ones.
TEST_F(DeadReckoning, PreserveIntervalKeepsAClosedSourcesTracks) {
  int64_t now = 1000;
  setOrientationClock([&now] { return now; });
  struct Case {
    uint32_t preserve;
    int64_t later;
    bool continued;
  };
  for (const Case& c : {Case{0, 1, false}, Case{30, 10, true}, Case{30, 40, false}}) {
    SCOPED_TRACE(testing::Message() << c.preserve << " s, back after " << c.later << " s");
    PDRSettings s;
    s.preserveInterval = c.preserve;
    SetSettings(s, L"pdr-preserve", 0);
    PDRHandler::Receive(L"pdr-preserve", 1, nullptr, walk(1.0));
    PDRstreamListener::Instance()->StatusUpdate(L"pdr-preserve", false, L"closed");
    now += c.later;
    const size_t before = recorder->seen.size();
    PDRHandler::Receive(L"pdr-preserve", 1, nullptr, walk(30.0));
    EXPECT_EQ(recorder->seen.size() - before, c.continued ? 2u : 3u);
    Enable(false);
    Enable(true);
  }
}

// Enable registers the one stream listener with every source and removes it
// again; samples through it reach the handlers.
TEST_F(DeadReckoning, EnableRegistersTheStreamListener) {
  std::vector<std::pair<std::shared_ptr<StreamListener>, bool>> calls;
  internal::setListenerRegistration(
      [&calls](const std::shared_ptr<StreamListener>& l, bool add) { calls.emplace_back(l, add); });
  Enable(true);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].second);
  const std::shared_ptr<StreamListener> listener = calls[0].first;
  EXPECT_EQ(listener, PDRstreamListener::Instance());
  listener->Received(L"COM3", 2, nullptr, nullptr, walk(1.0));
  EXPECT_EQ(recorder->seen.size(), 3u);
  Enable(false);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].first, listener);
  EXPECT_FALSE(calls[1].second);
  EXPECT_FALSE(IsEnabled());
}

TEST(PDRDataGetValue, SelectsTheStepsValues) {
  PDRStep step;
  step.location = {1, 2, 3};
  step.displacement = {4, 5, 6};
  step.error = {7, 8, 9};
  step.duration = 10;
  step.avgPressure = 11;
  // 30° about the vertical.
  step.quaternion = Quaternion(std::cos(M_PI / 12), 0, 0, std::sin(M_PI / 12));
  for (uint32_t index = 0; index < 12; ++index) {
    double value = 0;
    ASSERT_TRUE(DataGetValue(
        step, ChannelSpec(ValueType::PDR, index, 5, GroupFunction::None, ValueFunction::None),
        value))
        << index;
    EXPECT_NEAR(value, index == 3 ? 30.0 : index < 3 ? index + 1.0 : index, 1e-9) << index;
  }
  const ChannelSpec refused[] = {
      {ValueType::PDR, 12, 0, GroupFunction::None, ValueFunction::None},
      {static_cast<ValueType>(1), 0, 0, GroupFunction::None, ValueFunction::None},
      {ValueType::PDR, 0, 0, GroupFunction::None, ValueFunction::FFT},
      {ValueType::PDR, 0, 0, GroupFunction::Euler, ValueFunction::None},
  };
  for (const ChannelSpec& spec : refused) {
    double value = 0;
    EXPECT_FALSE(DataGetValue(step, spec, value)) << narrow(spec.ToString());
    EXPECT_TRUE(std::isnan(value));
  }
}

}  // namespace pdr_handler_test
}  // namespace velmora::pdr
