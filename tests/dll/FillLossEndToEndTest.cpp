// Whole fills through the facade over a live connection: a simulated node at
// the far end of an external byte pipe streams while the connection's native
// log records; its flash log keeps every message, some of which never reach
// the host. FillLossStart then runs the job with the facade's own access to
// the connections: the node is switched off, its flash log found by the
// listing, the gaps read back over the pipe, the node switched on again and
// the log replaced. The job's waits run on the real clock; the test waits for
// the final report under a watchdog.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/TransformSample.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/LoggedMessages.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedFlashLog.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"

namespace velmora {
namespace fill_loss_end_to_end_test {

using test::RecordingListener;
using test::SimulatedFlashLog;
using test::SimulatedGateway;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr uint32_t kNode = 5;
constexpr uint32_t kMessages = 40;
constexpr uint32_t kSamplesPerMessage = 4;
// The log's creation time and the flash log's, 10 s later (within the
// allowed 60 s).
constexpr int64_t kLogCreated = 1'700'000'000;
constexpr uint32_t kFlashCreated = 1'700'000'010;

using Message = test::LoggedMessage;

std::vector<Message> MessagesIn(const std::wstring& file) {
  return test::SampleMessagesIn(file, kNode);
}

class FillLossEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    // One sequence number per message (one slot at 1000 Hz) and four
    // samples per message (4000 Hz): the stream's numbering as the
    // connection's timing sees it.
    VelmoraConfig config;
    auto radio = std::make_shared<RadioConfig>();
    radio->nSlots = 1;
    radio->slotFrequency = 1000;
    config.AddConfig(radio);
    auto global = std::make_shared<GlobalSamplingConfig>();
    global->freq = 4000;
    config.AddConfig(global);
    test::SimulatedNodeSpec spec(kNode);
    spec.config = config;
    spec.flashLog = flashLog;
    gateway->AddNode(spec);
    flashLog->SetListing(L"REC0001.LOG", kFlashCreated);
    ConnectionAddListener(listener, L"");
  }
  void TearDown() override {
    ConnectionRemoveListener(listener, L"");
    BinaryFiller::RemoveAll();
  }

  void Open() {
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, gateway)));
    // The node's identity and configuration have reached the transformer.
    ASSERT_TRUE(test::AttachGateway(port, *gateway, *listener, {kNode}));
    ASSERT_TRUE(listener->WaitFor([&](const RecordingListener::Events& events) {
      return std::count_if(events.begin(), events.end(), [&](const auto& e) {
               return e.kind == RecordingListener::Kind::Service && e.node == kNode;
             }) >= 2;
    }));
    test::DrainIoThread(AsyncThread::Listen);
    const auto transformer = ConnectionHandler::getTransformer(port);
    ASSERT_TRUE(transformer);
    // The fill names the node as the system shows it (by its serial number).
    name = std::to_wstring(transformer->getDeviceInfo(kNode).GetNodeID());
  }

  // Records the connection's native log while the node streams every
  // message, the ones at `dropped` places lost on the way; returns the
  // log's name once the writer has closed it.
  std::wstring RecordStream(const std::set<uint32_t>& dropped) {
    flashLog->DropPlaces(dropped);
    LogWriterSettings settings;
    settings.fileSettings = LogWriterFileSettings(
        true, dir.File("trial.vmlog"), ExistBehaviour::Overwrite, L"", LogFileType::ByName);
    settings.sourceInfo.createDate = kLogCreated;
    const std::wstring file = LoggingCheckFileName(port, settings);
    EXPECT_TRUE(LoggingUpdate(port, settings));
    // All at once: the gateway sends them in one go, so no reply of the node
    // takes a sequence number between them and the flash log numbers them
    // one by one.
    gateway->StreamSamples(kNode, 0.0, kSamplesPerMessage, kMessages);
    // Every message that goes out live has been decoded: each was handed to
    // the writer before.
    const size_t live = kMessages - dropped.size();
    EXPECT_TRUE(listener->WaitFor([&](const RecordingListener::Events& events) {
      return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
               return e.kind == RecordingListener::Kind::Decoded && e.node == kNode && e.samples &&
                      !e.samples->empty();
             })) >= live;
    }));
    test::DrainIoThread(AsyncThread::Listen);
    settings.fileSettings.enableLogging = false;
    EXPECT_TRUE(LoggingUpdate(port, settings));
    // Records still queued for the writer keep it open; it closes the file
    // once the last has been written.
    test::DrainIoThread(AsyncThread::Logging);
    return file;
  }

  // Every message the node streamed, numbered as the stream numbered it
  // (the flash log's values less its offset).
  std::vector<Message> Streamed(int64_t offset) const {
    std::vector<Message> out;
    for (const auto& [value, payload] : flashLog->Logged()) {
      out.push_back({static_cast<uint32_t>(value - offset), payload});
    }
    return out;
  }
  // The stream's sequence number at a place (counted from 1).
  uint32_t SnAt(uint32_t place, int64_t offset) const {
    const auto logged = flashLog->Logged();
    return logged.empty() ? 0 : static_cast<uint32_t>(logged.begin()->first - offset) + place - 1;
  }

  // Starts the fill and waits for its final report.
  void Fill(const std::wstring& file) {
    ASSERT_TRUE(FillLossStart(file, port));
    ASSERT_TRUE(listener->WaitFor(
        [&](const RecordingListener::Events& events) {
          return std::any_of(events.begin(), events.end(), [&](const auto& e) {
            return e.kind == RecordingListener::Kind::Progress && e.port == file &&
                   e.progressType == 3 && e.node == 0 &&
                   (e.text == L"Finished." || e.text == L"Aborted.");
          });
        },
        120s))
        << "no final report of the fill";
  }

  // The fill's reports of one type, in order.
  std::vector<std::wstring> Reports(const std::wstring& file, int32_t type) const {
    std::vector<std::wstring> out;
    for (const auto& e : listener->Of(RecordingListener::Kind::Progress)) {
      if (e.port == file && e.progressType == type) out.push_back(e.text);
    }
    return out;
  }

  // Whether the reports of `type` hold `texts` in this order (others may
  // stand between them).
  bool InOrder(const std::wstring& file, int32_t type,
               const std::vector<std::wstring>& texts) const {
    const auto reports = Reports(file, type);
    auto at = reports.begin();
    for (const auto& text : texts) {
      at = std::find(at, reports.end(), text);
      if (at == reports.end()) return false;
      ++at;
    }
    return true;
  }

  // The repaired log and the fill's reports as the whole fill must leave
  // them.
  void ExpectRepaired(const std::wstring& file, int64_t offset) {
    const std::vector<Message> streamed = Streamed(offset);
    ASSERT_EQ(streamed.size(), kMessages);
    for (size_t i = 0; i < streamed.size(); ++i) {
      ASSERT_EQ(streamed[i].sn, streamed.front().sn + i) << "the stream numbers one by one";
      ASSERT_EQ(streamed[i].payload,
                SimulatedGateway::SamplePayload(streamed[i].sn, kSamplesPerMessage));
    }
    EXPECT_EQ(MessagesIn(file), streamed) << "the repaired log holds every streamed message";
    // The merged file replaced the log: no temporary file is left beside it.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      files.push_back(entry.path());
    }
    EXPECT_EQ(files, std::vector<std::filesystem::path>{std::filesystem::path(file)});
    EXPECT_TRUE(InOrder(file, 1, {L"Analyzing file...", L"Analyzing finished."}));
    EXPECT_TRUE(InOrder(file, 2,
                        {L"Requesting samples...", L"Requesting samples from Node " + name + L".",
                         L"Requesting samples of Node " + name + L" finished."}))
        << testing::PrintToString(Reports(file, 2));
    const auto requests = Reports(file, 2);
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::wstring& text) {
      return text.rfind(L"Requesting samples finished (", 0) == 0;
    }));
    EXPECT_EQ(std::count(requests.begin(), requests.end(), L"Missed some samples, retrying..."), 0);
    EXPECT_TRUE(InOrder(file, 3, {L"Merging...", L"Merging finished.", L"Finished."}));
    EXPECT_EQ(Reports(file, 3).back(), L"Finished.");
    // What the flash log was asked: the listing, and a read of each gap
    // among the reads.
    const auto seen = flashLog->Snapshot();
    EXPECT_GE(seen.listings, 1u);
    EXPECT_GE(seen.opens, 1u);
    EXPECT_GE(seen.closes, 1u);
    EXPECT_EQ(std::count(seen.openedNames.begin(), seen.openedNames.end(), L"REC0001.LOG"),
              static_cast<ptrdiff_t>(seen.opens));
    EXPECT_GE(seen.reads.size(), 2u) << "the first frame, then the gaps";
    // The node streams again: the fill switched its transmission back on.
    const auto transformer = ConnectionHandler::getTransformer(port);
    ASSERT_TRUE(transformer);
    EXPECT_TRUE(transformer->isTransmitEnabled(kNode));
    const auto writes = gateway->Snapshot().configsWritten;
    const auto node = writes.find(kNode);
    ASSERT_NE(node, writes.end());
    std::vector<bool> transmit;
    for (const auto& set : node->second) {
      if (set.HasConfig(ConfigType::GlobalSamplingConfig)) {
        transmit.push_back(set.GetGlobalSamplingConfig().transmitEnable);
      }
    }
    ASSERT_GE(transmit.size(), 2u);
    EXPECT_FALSE(transmit.front()) << "switched off before the reads";
    EXPECT_TRUE(transmit.back()) << "switched on at the end";
  }

  test::IoThreadsGuard threads;
  test::LogCapture quiet{-3};
  test::TempDir dir;
  const std::wstring port = L"fill-pipe";
  std::wstring name;  // the node's name in the fill's reports
  std::shared_ptr<SimulatedFlashLog> flashLog = std::make_shared<SimulatedFlashLog>();
  std::shared_ptr<SimulatedGateway> gateway = std::make_shared<SimulatedGateway>();
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  test::RegistryGuard registry;
};

TEST_F(FillLossEndToEnd, TheRepairedLogHoldsEveryMessageTheNodeStreamed) {
  // Single messages and a run of three, away from both ends.
  const std::set<uint32_t> dropped{7, 15, 16, 17, 31};
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::wstring file = RecordStream(dropped);
  const std::vector<Message> live = MessagesIn(file);
  ASSERT_EQ(live.size(), kMessages - dropped.size()) << "the gaps are in the recorded log";
  for (const uint32_t place : dropped) {
    const uint32_t sn = SnAt(place, 0);
    ASSERT_TRUE(std::none_of(live.begin(), live.end(), [&](const Message& m) {
      return m.sn == sn;
    })) << sn;
  }

  ASSERT_NO_FATAL_FAILURE(Fill(file));

  ExpectRepaired(file, 0);
  const auto requests = Reports(file, 2);
  EXPECT_EQ(
      std::count_if(requests.begin(), requests.end(),
                    [](const std::wstring& t) { return t.rfind(L"Using frameOffset=", 0) == 0; }),
      0)
      << "the flash log numbers its messages as the stream did";
  EXPECT_FALSE(FillLossIsActive(file));
}

// The flash log numbers its messages two frames ahead of the stream: the
// offset is found by content and the gaps are read in the flash log's
// numbering.
TEST_F(FillLossEndToEnd, AFlashLogWithAFrameOffsetIsReadAtTheFoundOffset) {
  constexpr int64_t kOffset = 2;
  const std::set<uint32_t> dropped{12, 25, 26};
  flashLog->SetFrameNumbering(kOffset);
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::wstring file = RecordStream(dropped);
  ASSERT_EQ(MessagesIn(file).size(), kMessages - dropped.size());

  ASSERT_NO_FATAL_FAILURE(Fill(file));

  ExpectRepaired(file, kOffset);
  EXPECT_TRUE(InOrder(file, 2,
                      {L"Using frameOffset=2 on Node " + name + L".",
                       L"Requesting samples from Node " + name + L"."}))
      << testing::PrintToString(Reports(file, 2));
  const uint32_t gap = SnAt(12, kOffset);
  const auto reads = flashLog->Snapshot().reads;
  EXPECT_TRUE(std::any_of(reads.begin(), reads.end(),
                          [&](const auto& range) { return range.first == gap + kOffset; }))
      << "the gap at " << gap << " is read from " << gap + kOffset;
}

// The node's transmission is switched off and on again although the first
// switch each way is lost on the way: each is sent again once the node's
// configuration still shows the old state when the attempt's wait is over.
TEST_F(FillLossEndToEnd, ATransmitSwitchLostOnTheWayIsSentAgain) {
  const std::set<uint32_t> dropped{9, 21};
  ASSERT_NO_FATAL_FAILURE(Open());
  const std::wstring file = RecordStream(dropped);
  gateway->LoseConfigWrites(
      [offLost = false, onLost = false](uint32_t node, const VelmoraConfig& set) mutable {
        if (node != kNode || !set.HasConfig(ConfigType::GlobalSamplingConfig)) return false;
        bool& lost = set.GetGlobalSamplingConfig().transmitEnable ? onLost : offLost;
        return !std::exchange(lost, true);
      });

  ASSERT_NO_FATAL_FAILURE(Fill(file));

  ExpectRepaired(file, 0);
  const auto state = gateway->Snapshot();
  const auto lost = state.configsLost.find(kNode);
  ASSERT_NE(lost, state.configsLost.end());
  ASSERT_EQ(lost->second.size(), 2u);
  EXPECT_FALSE(lost->second[0].GetGlobalSamplingConfig().transmitEnable);
  EXPECT_TRUE(lost->second[1].GetGlobalSamplingConfig().transmitEnable);
  // What reached the node: the switch off sent again, then the switch on
  // sent again; at most three attempts each way.
  std::vector<bool> transmit;
  for (const auto& set : state.configsWritten.at(kNode)) {
    if (set.HasConfig(ConfigType::GlobalSamplingConfig)) {
      transmit.push_back(set.GetGlobalSamplingConfig().transmitEnable);
    }
  }
  ASSERT_FALSE(transmit.empty());
  const auto firstOn = std::find(transmit.begin(), transmit.end(), true);
  const auto offs = firstOn - transmit.begin();
  EXPECT_GE(offs, 1);
  EXPECT_LE(offs + 1, 3) << "the lost switch off and at most two more";
  EXPECT_TRUE(std::all_of(firstOn, transmit.end(), [](bool on) { return on; }));
  EXPECT_LE(transmit.end() - firstOn + 1, 3) << "the lost switch on and at most two more";
}

}  // namespace fill_loss_end_to_end_test
}  // namespace velmora
