// A native log recorded from the simulated node: node 5 (a Tarsyn 3D with
// serial number 21, a global rate of 100 Hz and one accelerometer) connected
// over an external pipe, its messages of four samples logged by the
// library's own writer. The connection goes with this object; declare it
// after the I/O threads guard.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SampleMessages.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

class RecordedLog {
public:
  // The node as the library delivers its samples, and its number (the
  // serial number's).
  static constexpr uint32_t kNode = 5;
  static constexpr uint32_t kNodeNumber = 21;

  RecordedLog() { ConnectionAddListener(listener_, L""); }
  ~RecordedLog() { ConnectionRemoveListener(listener_, L""); }
  RecordedLog(const RecordedLog&) = delete;
  RecordedLog& operator=(const RecordedLog&) = delete;

  // Connects the node and logs `messages` messages of four samples to
  // `path`; returns the name the writer gave the file.
  std::wstring Record(const std::wstring& path, int messages) {
    SimulatedNodeSpec node(kNode);
    node.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::Tarsyn3D, kNodeNumber);
    node.config = *setOf({radio(25, 1), globalSampling(100),
                          axisBlock(ConfigType::TripleAxisConfig, {tripleAxis(0, 0, 4)})});
    gateway_->AddNode(node);
    EXPECT_TRUE(ConnectionUpdate(PipeSettings(port_, gateway_)));
    EXPECT_TRUE(AttachGateway(port_, *gateway_, *listener_, {kNode}));
    // The node's version and serial number heard before the log starts, so
    // the log opens with them: the serial number gives a replay the node's
    // number.
    EXPECT_TRUE(listener_->WaitFor([&](const RecordingListener::Events& events) {
      bool version = false;
      bool serial = false;
      for (const auto& e : events) {
        if (e.kind != RecordingListener::Kind::Service || e.node != kNode || !e.response ||
            e.response->GetGroup() != ServiceGroup::Device)
          continue;
        version = version || e.response->GetType() == 2;
        serial = serial || e.response->GetType() == 3;
      }
      return version && serial;
    }));
    DrainIoThread(AsyncThread::Listen);

    LogWriterSettings settings;
    settings.fileSettings =
        LogWriterFileSettings(true, path, ExistBehaviour::Overwrite, L"", LogFileType::ByName);
    const std::wstring file = LoggingCheckFileName(port_, settings);
    EXPECT_TRUE(LoggingUpdate(port_, settings));
    for (int m = 0; m < messages; ++m) {
      std::vector<std::vector<uint8_t>> four(4, words({100 * m, -300, 8192}));
      gateway_->SendData(kNode, sampleMessage({0}, four));
    }
    EXPECT_TRUE(listener_->WaitFor([&](const RecordingListener::Events& events) {
      int decoded = 0;
      for (const auto& e : events)
        decoded += e.kind == RecordingListener::Kind::Decoded && e.node == kNode && e.samples &&
                   !e.samples->empty();
      return decoded >= messages;
    })) << "not every message was decoded";
    DrainIoThread(AsyncThread::Listen);
    settings.fileSettings.enableLogging = false;
    EXPECT_TRUE(LoggingUpdate(port_, settings));
    // The writer closes the file once its queued records are written.
    DrainIoThread(AsyncThread::Logging);
    return file;
  }

private:
  const std::wstring port_ = L"/dev/ttyUSB7";
  std::shared_ptr<SimulatedGateway> gateway_ = std::make_shared<SimulatedGateway>();
  std::shared_ptr<RecordingListener> listener_ = std::make_shared<RecordingListener>();
  RegistryGuard registry_;  // last: removes the connection first
};

}  // namespace velmora::test
