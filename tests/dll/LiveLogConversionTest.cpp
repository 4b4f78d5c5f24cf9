// Native logs recorded live from a simulated node at the far end of an
// external byte pipe, then converted through the facade on the library's own
// threads: the converted V3D and BVH files carry the node's sampling rate,
// a conversion answers every source lookup the writers make as a live source
// does, and one damaged record of such a log of received messages costs the
// conversion that record's rows and no others.

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/BinaryConverter.h"
#include "data/BinaryReader.h"
#include "data/DeviceInfo.h"
#include "data/FlashFile.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/config/AccelConfig.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogContext.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SampleMessages.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "support/ThreadBlocked.h"

namespace velmora {
namespace live_log_conversion_test {

using test::RecordingListener;
using test::SimulatedGateway;
using Bytes = std::vector<uint8_t>;
using Events = RecordingListener::Events;

constexpr uint32_t kNode = 5;
constexpr uint64_t kSerialNr = 0x00000000A1B2C3D4ULL;
constexpr uint16_t kRate = 100;
constexpr uint32_t kSamplesPerMessage = 4;
constexpr int32_t kConversion = static_cast<int32_t>(ProgressUpdateType::Conversion);

std::string narrow(const std::wstring& s) { return utils::wstr2str(s); }

std::string Text(const std::wstring& file) {
  const Bytes bytes = test::ReadFileBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream in(text);
  while (std::getline(in, cell, separator)) out.push_back(cell);
  return out;
}

// One record of a native log: where it stands and how many samples the
// record parser decodes from it.
struct LoggedRecord {
  size_t offset = 0;
  uint32_t length = 0;
  size_t samples = 0;
};

// The records of a native log of 4-byte length fields, read with the
// project's reader and record parser.
std::vector<LoggedRecord> RecordsOf(const std::wstring& file) {
  std::vector<LoggedRecord> out;
  BinaryReader reader(file, true);
  auto transformer = std::make_shared<TransformSample>(file, SourceKind::File);
  LogSourceTransform source(transformer, LogDecoding::GetCurrent());
  Bytes raw;
  uint64_t skipped = 0;
  uint32_t node = 0;
  size_t offset = 5;
  while (reader.ReadSegment(raw, true, skipped)) {
    const FlashFile f(raw, reader.GetLengthBytes(), source, node);
    node = f.nodeID;
    out.push_back({offset, static_cast<uint32_t>(raw.size()), f.samples->size()});
    offset += raw.size();
  }
  return out;
}

class LiveLogConversion : public ::testing::Test {
protected:
  void SetUp() override {
    // The stream's samples are the accelerometer's (legacy channel 0). One
    // sequence number per message (one slot at 25 Hz) and four samples per
    // message (100 Hz): the stream's numbering as the node's timing sees it,
    // so every sample has a time of its own.
    VelmoraConfig config;
    config.AddConfig(test::radio(25, 1));
    config.AddConfig(test::globalSampling(kRate));
    config.AddConfig(std::make_shared<AccelConfig>());
    test::SimulatedNodeSpec spec(kNode);
    spec.serialNr = kSerialNr;
    spec.config = config;
    gateway->AddNode(spec);
    ConnectionAddListener(listener, L"");
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, gateway)));
    ASSERT_TRUE(test::AttachGateway(port, *gateway, *listener, {kNode}));
    // The node's identity has reached the transformer too.
    ASSERT_TRUE(listener->WaitFor([&](const Events& events) {
      return std::count_if(events.begin(), events.end(), [&](const auto& e) {
               return e.kind == RecordingListener::Kind::Service && e.node == kNode;
             }) >= 2;
    }));
    test::DrainIoThread(AsyncThread::Listen);
    const auto transformer = ConnectionHandler::getTransformer(port);
    ASSERT_TRUE(transformer);
    ASSERT_TRUE(listener->WaitFor([&](const Events&) {
      return transformer->getConfiguration(kNode).HasConfig(ConfigType::AccelConfig);
    }));
  }
  void TearDown() override {
    ConnectionRemoveListener(listener, L"");
    BinaryConverter::RemoveAll();
  }

  // Records the connection's native log while the node streams `messages`
  // sample messages; returns the log's name once the writer has closed it.
  std::wstring Record(const std::string& name, uint32_t messages) {
    LogWriterSettings settings;
    settings.fileSettings = LogWriterFileSettings(true, dir.File(name), ExistBehaviour::Overwrite,
                                                  L"", LogFileType::ByName);
    const std::wstring file = LoggingCheckFileName(port, settings);
    EXPECT_TRUE(LoggingUpdate(port, settings));
    const size_t before = Decoded(listener->All());
    gateway->StreamSamples(kNode, 0.0, kSamplesPerMessage, messages);
    EXPECT_TRUE(listener->WaitFor(
        [&](const Events& events) { return Decoded(events) >= before + messages; }));
    test::DrainIoThread(AsyncThread::Listen);
    settings.fileSettings.enableLogging = false;
    EXPECT_TRUE(LoggingUpdate(port, settings));
    // Records still queued for the writer keep it open; it closes the file
    // once the last has been written.
    test::DrainIoThread(AsyncThread::Logging);
    return file;
  }
  // Messages of the node decoded with samples among `events`.
  static size_t Decoded(const Events& events) {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const auto& e) {
      return e.kind == RecordingListener::Kind::Decoded && e.node == kNode && e.samples &&
             !e.samples->empty();
    }));
  }

  static ConvertFileSettings Settings(const std::wstring& output, LogFileType type) {
    ConvertFileSettings s;
    s.validateFileSettings.validateHeader = true;
    s.logWriterSettings.fileSettings =
        LogWriterFileSettings(true, output, ExistBehaviour::Overwrite, L"", type);
    return s;
  }
  // Converts through the facade and waits for the conversion's last report;
  // returns the texts of its reports, in order.
  std::vector<std::wstring> Convert(const std::wstring& input,
                                    const ConvertFileSettings& settings) {
    const size_t seen = Reports(listener->All(), input).size();
    std::wstring output;
    EXPECT_TRUE(ConvertFileStart(input, settings, output));
    EXPECT_EQ(output, settings.logWriterSettings.fileSettings.logfile);
    EXPECT_TRUE(listener->WaitFor(
        [&](const Events& events) {
          const auto texts = Reports(events, input);
          return texts.size() > seen &&
                 (texts.back() == L"Finished." || texts.back() == L"Aborted.");
        },
        std::chrono::seconds(60)));
    auto texts = Reports(listener->All(), input);
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(seen));
    EXPECT_FALSE(texts.empty());
    if (!texts.empty()) {
      EXPECT_EQ(texts.back(), L"Finished.");
    }
    return texts;
  }
  // The texts of the conversion reports of `input` among `events`.
  static std::vector<std::wstring> Reports(const Events& events, const std::wstring& input) {
    std::vector<std::wstring> out;
    for (const auto& e : events) {
      if (e.kind == RecordingListener::Kind::Progress && e.port == input &&
          e.progressType == kConversion) {
        out.push_back(e.text);
      }
    }
    return out;
  }
  // The node's identity as the facade shows it on the live port.
  uint32_t ReportedNode() const { return GetDeviceInfo(port, kNode).GetNodeID(); }

  test::IoThreadsGuard threads;
  test::LogCapture quiet{-3};
  test::TempDir dir;
  const std::wstring port = L"live-pipe";
  std::shared_ptr<SimulatedGateway> gateway = std::make_shared<SimulatedGateway>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

// A live source hands its writer every message, on its receiving thread or
// queued for "Logging" (logThread): the native log keeps each message's
// record, and a CSV log has a row per sample whose node ID, and a header
// whose configuration block, come from the connection's own node context.
TEST_F(LiveLogConversion, LiveLogsOnEitherThreadHoldEveryMessage) {
  constexpr uint32_t kMessages = 9;
  const uint32_t reported = ReportedNode();
  for (const bool logThread : {true, false}) {
    SCOPED_TRACE(logThread ? "Logging thread" : "receiving thread");
    ConnectionSettings settings = test::PipeSettings(port, gateway);
    settings.logThread = logThread;
    ASSERT_TRUE(ConnectionUpdate(settings));
    const std::string stem = logThread ? "queued" : "inline";

    const std::vector<LoggedRecord> records = RecordsOf(Record(stem + ".vmlog", kMessages));
    const size_t withSamples = static_cast<size_t>(std::count_if(
        records.begin(), records.end(), [](const LoggedRecord& r) { return r.samples > 0; }));
    EXPECT_EQ(withSamples, kMessages);

    const std::vector<std::string> lines = split(Text(Record(stem + ".csv", kMessages)), '\n');
    std::vector<std::string> rows;
    bool configBlock = false;
    for (const std::string& line : lines) {
      configBlock |= line.rfind("# Node " + std::to_string(reported) + " (", 0) == 0;
      if (!line.empty() && line[0] != '#' && line.rfind("timestamp", 0) != 0) rows.push_back(line);
    }
    EXPECT_TRUE(configBlock);
    ASSERT_EQ(rows.size(), size_t{kMessages} * kSamplesPerMessage);
    for (const std::string& row : rows) {
      const std::vector<std::string> cells = split(row, ',');
      ASSERT_GT(cells.size(), 1u);
      EXPECT_EQ(cells[1], std::to_string(reported)) << row;
    }
  }
}

// Holds the "Logging" thread on a queued blocker until released (or the
// hold goes out of scope), so writes queued meanwhile wait behind it.
class LoggingHold {
public:
  LoggingHold() {
    std::promise<void> holding;
    boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Logging),
                      [&holding, released = released_] {
                        holding.set_value();
                        released.wait();
                      });
    holding.get_future().wait();
  }
  ~LoggingHold() { Release(); }
  LoggingHold(const LoggingHold&) = delete;
  LoggingHold& operator=(const LoggingHold&) = delete;
  void Release() {
    if (!done_) release_.set_value();
    done_ = true;
  }

private:
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  bool done_ = false;
};

// A log restarted under the same name (overwrite) while the old writer's
// records still wait on "Logging", directly or after logging was turned off:
// the new file is opened only after the old writer has written them and
// closed its file, so the log read back holds exactly the second run's
// records, none of the first's landing after the truncation.
TEST_F(LiveLogConversion, ALogRestartedUnderItsNameHoldsOnlyTheSecondRun) {
  constexpr uint32_t kFirst = 12;
  constexpr uint32_t kSecond = 5;
  ConnectionSettings connection = test::PipeSettings(port, gateway);
  connection.logThread = true;
  ASSERT_TRUE(ConnectionUpdate(connection));
  const auto stream = [&](uint32_t messages) {
    const size_t before = Decoded(listener->All());
    gateway->StreamSamples(kNode, 0.0, kSamplesPerMessage, messages);
    ASSERT_TRUE(listener->WaitFor(
        [&](const Events& events) { return Decoded(events) >= before + messages; }));
    test::DrainIoThread(AsyncThread::Listen);
  };

  for (const bool offFirst : {false, true}) {
    SCOPED_TRACE(offFirst ? "logging off, then on" : "restarted while on");
    LogWriterSettings on;
    on.fileSettings =
        LogWriterFileSettings(true, dir.File(offFirst ? "off-on.vmlog" : "restart.vmlog"),
                              ExistBehaviour::Overwrite, L"", LogFileType::ByName);
    LogWriterSettings off = on;
    off.fileSettings.enableLogging = false;
    const std::wstring file = LoggingCheckFileName(port, on);

    ASSERT_TRUE(LoggingUpdate(port, on));
    {
      LoggingHold hold;
      // Every record of these messages was offered before the listener saw
      // the message: all of them are queued behind the hold.
      stream(kFirst);
      if (offFirst) {
        ASSERT_TRUE(LoggingUpdate(port, off));
      }

      std::promise<pid_t> restarterId;
      auto restarted = std::async(std::launch::async, [&] {
        restarterId.set_value(test::CurrentThreadId());
        return LoggingUpdate(port, on);
      });
      const pid_t tid = restarterId.get_future().get();
      const bool waited = test::WaitUntilBlocked(tid, [&] {
        return restarted.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      });
      hold.Release();
      ASSERT_TRUE(restarted.get());
      EXPECT_TRUE(waited) << "the new log opened while the old one's records were still queued";
    }

    stream(kSecond);
    ASSERT_TRUE(LoggingUpdate(port, off));
    test::DrainIoThread(AsyncThread::Logging);

    const std::vector<LoggedRecord> records = RecordsOf(file);
    size_t withSamples = 0;
    size_t samples = 0;
    for (const LoggedRecord& r : records) {
      withSamples += r.samples > 0 ? 1 : 0;
      samples += r.samples;
    }
    EXPECT_EQ(withSamples, kSecond);
    EXPECT_EQ(samples, size_t{kSecond} * kSamplesPerMessage);
    // The records tile the file: nothing of the first run stands behind them.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().offset + records.back().length, test::ReadFileBytes(file).size());
  }
}

// Changes asked for while a start still waits on "Logging" behind earlier
// writes decide what is logged: a stop asked for meanwhile calls the start
// off (nothing is opened, nothing logged), and of two starts only the later
// one's file is opened and logged to.
TEST_F(LiveLogConversion, AChangeAskedForWhileAStartWaitsDecides) {
  constexpr uint32_t kMessages = 6;
  ConnectionSettings connection = test::PipeSettings(port, gateway);
  connection.logThread = true;
  ASSERT_TRUE(ConnectionUpdate(connection));
  const auto settingsFor = [&](const std::wstring& file, bool enable) {
    LogWriterSettings s;
    s.fileSettings =
        LogWriterFileSettings(enable, file, ExistBehaviour::Overwrite, L"", LogFileType::ByName);
    return s;
  };
  // A start from a thread of its own, returned once it waits for "Logging".
  const auto startWaiting = [&](const LogWriterSettings& settings) {
    std::promise<pid_t> id;
    auto started = std::async(std::launch::async, [&, settings] {
      id.set_value(test::CurrentThreadId());
      return LoggingUpdate(port, settings);
    });
    const pid_t tid = id.get_future().get();
    EXPECT_TRUE(test::WaitUntilBlocked(tid, [&] {
      return started.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    })) << "the start did not wait for the writes queued before it";
    return started;
  };

  for (const bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "a stop meets the start" : "a second start meets the first");
    const LogWriterSettings first =
        settingsFor(dir.File(stopped ? "called-off.vmlog" : "replaced.vmlog"), true);
    const LogWriterSettings second = settingsFor(dir.File("replacing.vmlog"), true);
    const LogWriterSettings off = settingsFor(first.fileSettings.logfile, false);
    const std::wstring firstFile = LoggingCheckFileName(port, first);
    const std::wstring secondFile = LoggingCheckFileName(port, second);
    {
      LoggingHold hold;
      auto firstStart = startWaiting(first);
      std::future<bool> secondStart;
      if (stopped) {
        // Returns at once, with the start still queued: there was one to stop.
        EXPECT_TRUE(LoggingUpdate(port, off));
      } else {
        secondStart = startWaiting(second);
      }
      hold.Release();
      EXPECT_TRUE(firstStart.get());
      if (secondStart.valid()) {
        EXPECT_TRUE(secondStart.get());
      }
    }
    const size_t before = Decoded(listener->All());
    gateway->StreamSamples(kNode, 0.0, kSamplesPerMessage, kMessages);
    ASSERT_TRUE(listener->WaitFor(
        [&](const Events& events) { return Decoded(events) >= before + kMessages; }));
    test::DrainIoThread(AsyncThread::Listen);
    LoggingUpdate(port, off);
    test::DrainIoThread(AsyncThread::Logging);

    EXPECT_FALSE(std::filesystem::exists(firstFile)) << "the earlier start opened its file";
    if (!stopped) {
      size_t withSamples = 0;
      for (const LoggedRecord& r : RecordsOf(secondFile)) withSamples += r.samples > 0 ? 1 : 0;
      EXPECT_EQ(withSamples, kMessages);
    }
  }
}

// V3D: the TIME column counts frames at the node's rate (frame k at k / 100 s
// for 100 Hz). BVH: the frame time is one period of the node's rate, and
// every sample time is a frame.
TEST_F(LiveLogConversion, V3dAndBvhCarryTheNodesRate) {
  constexpr uint32_t kMessages = 12;
  const std::wstring log = Record("rate.vmlog", kMessages);
  const uint32_t reported = ReportedNode();

  Convert(log, Settings(dir.File("rate.v3d"), LogFileType::V3D));
  const std::string v3d = Text(dir.File("rate.v3d"));
  const std::vector<std::string> lines = split(v3d, '\n');
  ASSERT_EQ(lines.size(), 5u + kMessages * kSamplesPerMessage) << v3d;
  const std::vector<std::string> names = split(lines[1], '\t');
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[1], "TIME");
  EXPECT_EQ(names[2], "timestamp");
  EXPECT_EQ(names[3], "node-id_" + std::to_string(reported));
  for (size_t k = 1; k + 5 <= lines.size(); ++k) {
    const std::vector<std::string> cells = split(lines[k + 4], '\t');
    ASSERT_GE(cells.size(), 4u) << lines[k + 4];
    EXPECT_EQ(cells[0], std::to_string(k));
    ASSERT_FALSE(cells[1].empty()) << "row " << k;
    EXPECT_NEAR(std::stod(cells[1]), static_cast<double>(k) / kRate, 1e-9) << "row " << k;
    EXPECT_FALSE(cells[2].empty()) << "row " << k;
  }

  ConvertFileSettings bvh = Settings(dir.File("rate.bvh"), LogFileType::BVH);
  bvh.logWriterSettings.bvhSettings.bvhJoints = {BVHJoint(L"Hips", reported, 0, 0)};
  Convert(log, bvh);
  const std::string motion = Text(dir.File("rate.bvh"));
  EXPECT_NE(motion.find("\nFrames: " + std::to_string(kMessages * kSamplesPerMessage) + "\n"),
            std::string::npos)
      << motion;
  EXPECT_NE(motion.find("\nFrame Time: 0.01\n"), std::string::npos) << motion;
}

// A node context asked as the facade's lookups are, the name aside.
class ContextAnswers : public LogColumnsSource {
public:
  explicit ContextAnswers(std::shared_ptr<const LogContext> context)
      : context_(std::move(context)) {}
  std::vector<uint32_t> GetNodeIDs(const std::wstring&) const override {
    return context_->NodeIDs();
  }
  VelmoraConfig GetConfiguration(const std::wstring&, uint32_t node) const override {
    return context_->Configuration(node);
  }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t node) const override {
    return context_->Device(node);
  }
  std::map<uint32_t, Channel> GetCustomChannels(uint64_t serialNr) const override {
    return context_->CustomChannels(serialNr);
  }
  double GetSamplingFrequency(const std::wstring&, uint32_t node, ConfigType, int32_t,
                              int32_t) const override {
    return context_->SamplingFrequency(node);
  }
  bool ConvertFileIsActive(const std::wstring&) const override { return context_->Converting(); }
  std::optional<double> GetLatestTimestamp(const std::wstring&) const override {
    return context_->LatestTimestamp();
  }

private:
  std::shared_ptr<const LogContext> context_;
};

// Everything the log writers ask, asked of the conversion's own node context
// (the one its writers get) while it runs: the same answers the facade gives
// for the conversion's name, none of them the answer for an unknown source,
// and, but for whether a conversion runs, what the live connection answered
// for the node the log was recorded from.
TEST_F(LiveLogConversion, AConversionAnswersEveryLookupAsALiveSourceDoes) {
  Channel layout;
  layout.nValues = 2;
  TransformSample::addCustomChannel(kSerialNr, 3, layout);
  const std::wstring log = Record("lookups.vmlog", 40);

  using Answer = std::function<std::string(const LogColumnsSource&, const std::wstring&)>;
  const struct {
    const char* lookup;
    Answer answer;
    bool asLive;
  } lookups[] = {
      {"node IDs",
       [](const LogColumnsSource& s, const std::wstring& name) {
         std::string ids;
         for (const uint32_t id : s.GetNodeIDs(name)) ids += std::to_string(id) + " ";
         return ids;
       },
       true},
      {"configuration",
       [](const LogColumnsSource& s, const std::wstring& name) {
         const VelmoraConfig config = s.GetConfiguration(name, kNode);
         return config.HasConfig(ConfigType::GlobalSamplingConfig)
                    ? "rate " + std::to_string(config.GetGlobalSamplingConfig().freq)
                    : std::string("none");
       },
       true},
      {"device information",
       [](const LogColumnsSource& s, const std::wstring& name) {
         const DeviceInfo info = s.GetDeviceInfo(name, kNode);
         return std::to_string(info.serialNr) + " node " + std::to_string(info.GetNodeID());
       },
       true},
      {"custom channels",
       [](const LogColumnsSource& s, const std::wstring& name) {
         std::string channels;
         for (const auto& [number, ch] : s.GetCustomChannels(s.GetDeviceInfo(name, kNode).serialNr))
           channels += std::to_string(number) + ":" + std::to_string(ch.nValues) + " ";
         return channels;
       },
       true},
      {"sampling frequency",
       [](const LogColumnsSource& s, const std::wstring& name) {
         return std::to_string(
             s.GetSamplingFrequency(name, kNode, ConfigType::GlobalSamplingConfig, 0, -1));
       },
       true},
      {"latest sample time",
       [](const LogColumnsSource& s, const std::wstring& name) {
         const auto latest = s.GetLatestTimestamp(name);
         return latest ? std::string(*latest > 0 ? "known" : "zero") : std::string("none");
       },
       true},
      {"conversion running",
       [](const LogColumnsSource& s, const std::wstring& name) {
         return std::string(s.ConvertFileIsActive(name) ? "yes" : "no");
       },
       false},
  };

  const auto facade = LogColumnsSource::GetDefault();
  ASSERT_TRUE(facade);
  std::map<std::string, std::string> live, unknown;
  for (const auto& l : lookups) {
    live[l.lookup] = l.answer(*facade, port);
    unknown[l.lookup] = l.answer(*facade, dir.File("nowhere.vmlog"));
  }

  // Asked on the conversion's worker, from its progress report half way.
  std::map<std::string, std::string> conversion, facadeForIt;
  std::atomic<bool> asked{false};
  listener->OnEvent([&](const RecordingListener::Event& e) {
    if (e.kind != RecordingListener::Kind::Progress || e.port != log ||
        e.text != L"Converting..." || e.value < 50 || asked.exchange(true)) {
      return;
    }
    const ContextAnswers own(
        LogContext::Of(BinaryConverter::FindConverter(log)->getTransformer(), true));
    for (const auto& l : lookups) {
      conversion[l.lookup] = l.answer(own, log);
      facadeForIt[l.lookup] = l.answer(*facade, log);
    }
  });
  Convert(log, Settings(dir.File("lookups.csv"), LogFileType::CSV));
  listener->OnEvent(nullptr);
  TransformSample::addCustomChannel(kSerialNr, -1, layout);
  ASSERT_TRUE(asked.load());

  for (const auto& l : lookups) {
    SCOPED_TRACE(l.lookup);
    EXPECT_EQ(conversion[l.lookup], facadeForIt[l.lookup]);
    EXPECT_NE(conversion[l.lookup], unknown[l.lookup]) << "the conversion knows the source";
    if (l.asLive) {
      EXPECT_EQ(conversion[l.lookup], live[l.lookup]);
    }
  }
  EXPECT_EQ(conversion["sampling frequency"], std::to_string(double{kRate}));
}

// One damaged record in the middle of a live log (23 sample messages, 92
// rows), hit in its length field, its type byte or its header chain: the
// conversion loses that record's rows and no others. Where the damage hides
// the record's length, the conversion names the bytes it skipped: the whole
// record. pandas reads the rows back.
TEST_F(LiveLogConversion, OneDamagedRecordCostsOnlyItsOwnRows) {
  constexpr uint32_t kMessages = 23;
  const std::wstring log = Record("intact.vmlog", kMessages);
  const Bytes intact = test::ReadFileBytes(log);
  const std::vector<LoggedRecord> records = RecordsOf(log);
  std::vector<size_t> withSamples;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].samples > 0) withSamples.push_back(i);
  }
  ASSERT_EQ(withSamples.size(), kMessages);
  const LoggedRecord hit = records[withSamples[kMessages / 2]];
  size_t rowsBefore = 0;
  for (size_t i = 0; i < withSamples[kMessages / 2]; ++i) rowsBefore += records[i].samples;
  ASSERT_EQ(hit.samples, kSamplesPerMessage);

  const struct {
    const char* part;
    size_t offset;  // within the record
    Bytes bytes;    // written over it there
    bool lengthLost;
  } damages[] = {
      {"length: every bit set", 0, {0xFF, 0xFF, 0xFF, 0xFF}, true},
      {"length: zero", 0, {0x00, 0x00, 0x00, 0x00}, true},
      {"length: below a record's", 0, {0x00, 0x00, 0x00, 0x03}, true},
      {"length: above a record's", 0, {0x00, 0x00, 0x23, 0x28}, true},
      {"length: its first byte", 0, {0x80}, true},
      {"length, type and header chain", 0, Bytes(12, 0xFF), true},
      {"type: unknown", 4, {0xEE}, false},
      {"header chain: no header", 5, {0x00}, false},
  };

  const std::wstring intactCsv = dir.File("intact.csv");
  Convert(log, Settings(intactCsv, LogFileType::CSV));
  std::vector<std::wstring> outputs;
  std::vector<std::vector<std::wstring>> skips;
  for (size_t d = 0; d < std::size(damages); ++d) {
    Bytes damaged = intact;
    std::copy(damages[d].bytes.begin(), damages[d].bytes.end(),
              damaged.begin() + static_cast<std::ptrdiff_t>(hit.offset + damages[d].offset));
    const std::wstring input = dir.File("damaged" + std::to_string(d) + ".vmlog");
    test::WriteFileBytes(input, damaged);
    outputs.push_back(dir.File("damaged" + std::to_string(d) + ".csv"));
    std::vector<std::wstring> skipped;
    for (const auto& text : Convert(input, Settings(outputs.back(), LogFileType::CSV))) {
      if (text.rfind(L"Error reading file.", 0) == 0) skipped.push_back(text);
    }
    skips.push_back(skipped);
  }

  const std::string script = R"(import json, sys
import pandas as pd
out = []
for name in sys.argv[1:]:
    frame = pd.read_csv(name, comment='#', encoding='utf-8')
    out.append([list(row) for row in frame[['timestamp', 'ax', 'ay', 'az']].itertuples(index=False)])
print(json.dumps(out))
)";
  test::WriteFileBytes(dir.File("rows.py"), Bytes(script.begin(), script.end()));
  std::string command =
      "/usr/bin/python3 '" + narrow(dir.File("rows.py")) + "' '" + narrow(intactCsv) + "'";
  for (const auto& output : outputs) command += " '" + narrow(output) + "'";
  int status = -1;
  const Bytes printed = test::RunCommand(command + " 2>&1", status);
  const std::string text(printed.begin(), printed.end());
  ASSERT_EQ(status, 0) << text;
  const auto rows =
      nlohmann::json::parse(text).get<std::vector<std::vector<std::vector<double>>>>();
  ASSERT_EQ(rows.size(), outputs.size() + 1);
  ASSERT_EQ(rows[0].size(), kMessages * kSamplesPerMessage);
  std::vector<std::vector<double>> expected = rows[0];
  expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(rowsBefore),
                 expected.begin() + static_cast<std::ptrdiff_t>(rowsBefore + hit.samples));

  for (size_t d = 0; d < std::size(damages); ++d) {
    SCOPED_TRACE(damages[d].part);
    EXPECT_EQ(rows[d + 1], expected);
    const std::vector<std::wstring> named =
        damages[d].lengthLost ? std::vector<std::wstring>{L"Error reading file. Skipped " +
                                                          std::to_wstring(hit.length) + L" bytes."}
                              : std::vector<std::wstring>{};
    EXPECT_EQ(skips[d], named);
  }
}

}  // namespace live_log_conversion_test
}  // namespace velmora
