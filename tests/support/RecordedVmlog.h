#pragma once
// Native logs recorded from a simulated node, for the tests of what works on
// log files (conversion, merging, source information): the node streams its
// accelerometer at the far end of an external byte pipe, the library records
// the connection as it records any live source, and the file is handed back
// once the writer has closed it.
//
// Declare a test::IoThreadsGuard before it: the recorder's connection is
// closed when it goes, before the I/O threads stop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dll/LogSettings.h"
#include "support/ConnectionKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

class RecordedVmlog {
public:
  static constexpr uint32_t kNode = 5;
  static constexpr uint16_t kRate = 100;
  static constexpr uint32_t kSamplesPerMessage = 4;

  // Connects the node on its own pipe port; a test failure when it stays
  // unknown.
  explicit RecordedVmlog(const std::wstring& port = L"recorded-log-pipe");
  ~RecordedVmlog();
  RecordedVmlog(const RecordedVmlog&) = delete;
  RecordedVmlog& operator=(const RecordedVmlog&) = delete;

  bool Connected() const { return connected_; }
  // Records `messages` sample messages of four samples into `file`
  // (overwritten) with `sourceInfo` as the log's source information;
  // returns the name the writer used, once it has closed the file.
  std::wstring Record(const std::wstring& file, uint32_t messages,
                      const LogWriterSourceInfo& sourceInfo = {});
  // Records the `messages` messages `source` makes, each stamped with its
  // own sequence number (SimulatedGateway::StreamMessages), as Record does:
  // a log with the losses, repeats and steps back a test plants.
  std::wstring RecordMessages(const std::wstring& file, uint32_t messages,
                              std::function<SimulatedGateway::StreamMessage(uint64_t k)> source);

private:
  // Logs `file` while `send` streams `messages` messages.
  std::wstring Log(const std::wstring& file, uint32_t messages,
                   const LogWriterSourceInfo& sourceInfo, const std::function<void()>& send);
  // Messages of the node decoded with samples.
  static size_t Decoded(const std::vector<RecordingListener::Event>& events);

  const std::wstring port_;
  std::shared_ptr<SimulatedGateway> gateway_;
  std::shared_ptr<RecordingListener> listener_;
  bool connected_ = false;
  RegistryGuard registry_;  // last: closes the connection first
};

}  // namespace velmora::test
