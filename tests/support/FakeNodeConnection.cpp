/*
 * Keeps a timestamped list of the configurations, commands and service requests written to it, and
 * lets a test ask what a record holds. The three write methods just build a record and pass it to
 * Record, which runs the test's hook and then refuses or appends it. One mutex guards the list,
 * the failure flag and the hook, so a test may read while another thread writes.
 */
#include "support/FakeNodeConnection.h"

#include "data/Clock.h"
#include "io/AsyncThread.h"
#include "support/ManualClock.h"

namespace velmora::test {

namespace {
// The manual clock's time since its start (what ManualClock::Now says).
std::chrono::milliseconds manualNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      Clock::Current() - Clock::TimePoint(ManualClock::kStart));
}
// Bit of a configuration type in the set's type field (bits 0-1 are flags).
uint32_t typeBit(ConfigType type) { return static_cast<uint32_t>(type) + 2; }
}  // namespace

bool RecordedWrite::IsAllTypesRequest() const {
  if (kind != Kind::Config || !config->GetIsRequest()) return false;
  for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
    if (!RequestsType(static_cast<ConfigType>(t))) return false;
  }
  return true;
}

bool RecordedWrite::RequestsType(ConfigType type) const {
  // The kind test has to come first: config is filled for configuration records alone, and reading
  // an empty optional is undefined. Type 3, for example, is looked up at bit 5, past the two flag
  // bits.
  return kind == Kind::Config && config->GetIsRequest() && config->GetDBF().Get(typeBit(type));
}

bool RecordedWrite::IsCommand(VelmoraCommandGroups group, uint32_t type) const {
  return kind == Kind::Command && commands->GetGroup() == group && commands->GetType() == type;
}

bool RecordedWrite::IsServiceRequest(uint8_t type, ServiceVersion version) const {
  return kind == Kind::ServiceRequest && request->group == ServiceGroup::Device &&
         request->type == type && request->version == version;
}

FakeNodeConnection::FakeNodeConnection(std::wstring name) : name_(std::move(name)) {}

bool FakeNodeConnection::WriteConfig(const VelmoraConfig& config, uint32_t nodeID) {
  return Record({RecordedWrite::Kind::Config, nodeID, manualNow(), config, {}, {}});
}

bool FakeNodeConnection::WriteCommand(const VelmoraCommands& commands, uint32_t nodeID) {
  return Record({RecordedWrite::Kind::Command, nodeID, manualNow(), {}, commands, {}});
}

bool FakeNodeConnection::WriteServiceRequest(const ServiceRequest& request, uint32_t nodeID) {
  return Record({RecordedWrite::Kind::ServiceRequest, nodeID, manualNow(), {}, {}, request});
}

boost::asio::io_context& FakeNodeConnection::GetTimerContext() {
  return AsyncThread::GetIOContext(AsyncThread::Serial);
}

bool FakeNodeConnection::Record(RecordedWrite write) {
  // The hook is copied under the lock and run without it, because the mutex is not recursive and a
  // hook that writes again or calls Writes would deadlock.
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hook = onWrite_;
  }
  if (hook) hook();
  std::lock_guard<std::mutex> lock(mutex_);
  // Read after the hook, so a hook that calls SetFailing(true) makes the very write it runs in
  // fail. A refused write leaves no record.
  if (failing_) return false;
  writes_.push_back(std::move(write));
  return true;
}

std::vector<RecordedWrite> FakeNodeConnection::Writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}

std::vector<RecordedWrite> FakeNodeConnection::WritesTo(uint32_t node) const {
  std::vector<RecordedWrite> out;
  // Writes takes the lock itself and returns a copy, so this method must not hold the mutex.
  for (auto& w : Writes()) {
    if (w.node == node) out.push_back(w);
  }
  return out;
}

void FakeNodeConnection::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  writes_.clear();
}

void FakeNodeConnection::SetFailing(bool failing) {
  std::lock_guard<std::mutex> lock(mutex_);
  failing_ = failing;
}

void FakeNodeConnection::SetOnWrite(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  onWrite_ = std::move(hook);
}

}  // namespace velmora::test
