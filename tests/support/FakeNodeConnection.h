#pragma once
// A node connection that records what is written to it (with the manual time
// of each write) instead of sending it, for tests of the validator and the
// transformer. Its timers run on the real "Serial" I/O thread.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/NodeConnection.h"
#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"

namespace velmora::test {

struct RecordedWrite {
  enum class Kind { Config, Command, ServiceRequest };
  Kind kind;
  uint32_t node;
  std::chrono::milliseconds at;  // manual time of the write
  std::optional<VelmoraConfig> config;
  std::optional<VelmoraCommands> commands;
  std::optional<ServiceRequest> request;

  // A configuration set with the request flag asking for every type 0..22.
  bool IsAllTypesRequest() const;
  // A request set asking for `type` (by its type bit).
  bool RequestsType(ConfigType type) const;
  bool IsCommand(VelmoraCommandGroups group, uint32_t type) const;
  bool IsServiceRequest(uint8_t type, ServiceVersion version) const;
};

class FakeNodeConnection : public NodeConnection {
public:
  explicit FakeNodeConnection(std::wstring name = L"com7");

  std::wstring GetName() const override { return name_; }
  bool WriteConfig(const VelmoraConfig& config, uint32_t nodeID) override;
  bool WriteCommand(const VelmoraCommands& commands, uint32_t nodeID) override;
  bool WriteServiceRequest(const ServiceRequest& request, uint32_t nodeID) override;
  boost::asio::io_context& GetTimerContext() override;

  std::vector<RecordedWrite> Writes() const;
  std::vector<RecordedWrite> WritesTo(uint32_t node) const;
  void Clear();
  // Every write fails from now on (true) or succeeds again (false).
  void SetFailing(bool failing);
  // Runs inside each write, before it is recorded (to call back into the
  // caller, as a real link's write path may).
  void SetOnWrite(std::function<void()> hook);

private:
  bool Record(RecordedWrite write);

  const std::wstring name_;
  mutable std::mutex mutex_;
  std::vector<RecordedWrite> writes_;
  bool failing_ = false;
  std::function<void()> onWrite_;
};

}  // namespace velmora::test
