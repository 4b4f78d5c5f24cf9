/*
 * Sets up a simulated node behind a pipe connection and turns its stream into log files. The
 * constructor connects and waits until the node's identity and configuration have arrived; Record
 * and RecordMessages then differ just in how they make the gateway stream, and both run through
 * Log. Log switches logging on, streams, waits for the decoded messages and switches logging off,
 * in that order. The listener's recorded events are what the waits are measured against.
 */
#include "support/RecordedVmlog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SampleMessages.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

RecordedVmlog::RecordedVmlog(const std::wstring& port)
    : port_(port),
      gateway_(std::make_shared<SimulatedGateway>()),
      listener_(std::make_shared<RecordingListener>()) {
  // One sequence number per message (one slot at 25 Hz), four samples per
  // message (100 Hz): every sample has a time of its own.
  VelmoraConfig config;
  config.AddConfig(radio(25, 1));
  config.AddConfig(globalSampling(kRate));
  config.AddConfig(std::make_shared<AccelConfig>());
  SimulatedNodeSpec spec(kNode);
  spec.serialNr = 0x00000000A1B2C3D4ULL;
  spec.config = config;
  gateway_->AddNode(spec);
  // Added before the connection is made, so the node's first answers are recorded as well.
  ConnectionAddListener(listener_, L"");
  EXPECT_TRUE(ConnectionUpdate(PipeSettings(port_, gateway_)));
  // Leaving here keeps connected_ false, which Connected() reports to the test.
  if (!AttachGateway(port_, *gateway_, *listener_, {kNode})) return;
  // The node's identity (its version and serial number answers) is known
  // before the first sample is recorded: a log without it converts into a
  // CSV file without rows.
  const bool identified =
      listener_->WaitFor([](const std::vector<RecordingListener::Event>& events) {
        return std::count_if(events.begin(), events.end(), [](const auto& e) {
                 return e.kind == RecordingListener::Kind::Service && e.node == kNode;
               }) >= 2;
      });
  EXPECT_TRUE(identified) << "the simulated node's identity did not arrive";
  DrainIoThread(AsyncThread::Listen);
  const auto transformer = ConnectionHandler::getTransformer(port_);
  // Short-circuits, so a node that was not identified does not cost a second full wait. The
  // predicate ignores the events: each new one merely prompts another look at the transformer's
  // configuration.
  connected_ = identified && transformer &&
               listener_->WaitFor([&](const std::vector<RecordingListener::Event>&) {
                 return transformer->getConfiguration(kNode).HasConfig(ConfigType::AccelConfig);
               });
  EXPECT_TRUE(connected_) << "the simulated node's configuration did not arrive";
  DrainIoThread(AsyncThread::Listen);
}

// The body runs before the members are destroyed, so the listener is taken off before registry_
// goes.
RecordedVmlog::~RecordedVmlog() { ConnectionRemoveListener(listener_, L""); }

// Counts messages, not samples: one event with four samples adds one, and an event with null or
// empty samples adds nothing.
size_t RecordedVmlog::Decoded(const std::vector<RecordingListener::Event>& events) {
  return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const auto& e) {
    return e.kind == RecordingListener::Kind::Decoded && e.node == kNode && e.samples &&
           !e.samples->empty();
  }));
}

std::wstring RecordedVmlog::Record(const std::wstring& file, uint32_t messages,
                                   const LogWriterSourceInfo& sourceInfo) {
  // Each message holds four samples, so 25 messages make 100 samples, one second at 100 Hz.
  return Log(file, messages, sourceInfo,
             [&] { gateway_->StreamSamples(kNode, 0.0, kSamplesPerMessage, messages); });
}

std::wstring RecordedVmlog::RecordMessages(
    const std::wstring& file, uint32_t messages,
    std::function<SimulatedGateway::StreamMessage(uint64_t k)> source) {
  return Log(file, messages, {}, [&] {
    // `source` is moved out, so this lambda is good for one call; Log calls it once.
    gateway_->StreamMessages(kNode, std::chrono::duration<double>(0), std::move(source), messages);
  });
}

std::wstring RecordedVmlog::Log(const std::wstring& file, uint32_t messages,
                                const LogWriterSourceInfo& sourceInfo,
                                const std::function<void()>& send) {
  LogWriterSettings settings;
  settings.fileSettings =
      LogWriterFileSettings(true, file, ExistBehaviour::Overwrite, L"", LogFileType::ByName);
  settings.sourceInfo = sourceInfo;
  const std::wstring name = LoggingCheckFileName(port_, settings);
  EXPECT_TRUE(LoggingUpdate(port_, settings));
  // The listener keeps the events of earlier recordings, so the wait is relative: after a log of
  // 10 messages, one of 5 waits for 15.
  const size_t before = Decoded(listener_->All());
  send();
  // Logging stays on until every message has been decoded; switching it off sooner could cut the
  // end of the log.
  EXPECT_TRUE(listener_->WaitFor([&](const RecordingListener::Events& events) {
    return Decoded(events) >= before + messages;
  }));
  DrainIoThread(AsyncThread::Listen);
  settings.fileSettings.enableLogging = false;
  EXPECT_TRUE(LoggingUpdate(port_, settings));
  // Records still queued for the writer keep it open; it closes the file
  // once the last has been written.
  DrainIoThread(AsyncThread::Logging);
  return name;
}

}  // namespace velmora::test
