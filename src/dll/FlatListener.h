#pragma once
// The flat interface's listener: it keeps, per port and node, the samples that
// carry status values or an RSSI (and one made from each valid status
// response) for the status rows, and follows a firmware update through its
// progress reports.

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "data/SensorInfo.h"
#include "dll/StreamListener.h"

namespace velmora {

class FlatListener : public StreamListener {
public:
  // A list holds at most this many samples after each callback, trimmed by
  // kTrim from the oldest end.
  static constexpr size_t kMaxBuffered = 1000;
  static constexpr size_t kTrim = 100;

  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;
  void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                               std::shared_ptr<ServiceResponse> response) const override;
  ~FlatListener() override;

  // The buffered samples of (port, node), oldest first; the list is emptied.
  std::vector<Sample> Take(const std::wstring& port, uint32_t node) const;
  // 0 idle or finished, 1 running, 2 failed.
  uint32_t FirmwareUpdateStatus() const;

private:
  mutable std::mutex mutex;  // a leaf: guards the two below
  mutable std::map<std::wstring, std::map<uint32_t, std::list<Sample>>> buffers;
  mutable uint32_t firmwareUpdateStatus = 0;
};

}  // namespace velmora
