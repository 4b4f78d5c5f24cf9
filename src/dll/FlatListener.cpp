#include "dll/FlatListener.h"

#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/command/ServiceCommands.h"

namespace velmora {

FlatState& FlatState::Interface() {
  // Never destroyed: an outside program may call in from its own exit.
  static FlatState* state = new FlatState;
  return *state;
}

FlatState::Swap FlatState::Connect() {
  auto listener = std::make_shared<FlatListener>(*this);
  std::lock_guard<std::mutex> lock(mutex);
  kept.clear();
  firmwareUpdateStatus = 0;
  return {listener, std::exchange(current, listener)};
}

std::shared_ptr<FlatListener> FlatState::Disconnect(const std::wstring& port) {
  std::lock_guard<std::mutex> lock(mutex);
  imuLast.erase(port);
  statusLast.erase(port);
  kept.clear();
  firmwareUpdateStatus = 0;
  return std::exchange(current, nullptr);
}

std::vector<Sample> FlatState::TakeStatus(const std::wstring& port, uint32_t node, size_t count) {
  std::lock_guard<std::mutex> lock(mutex);
  if (!current) return {};
  std::list<Sample>& list = kept[port][node];
  Sample& last = statusLast[port][node];
  if (list.empty()) list.push_back(last);  // the last known status again
  const size_t skip = list.size() > count ? list.size() - count : 0;
  std::vector<Sample> rows;
  rows.reserve(list.size() - skip);
  size_t i = 0;
  for (const Sample& sample : list) {
    last.Merge(sample);
    if (i++ >= skip) rows.push_back(last);
  }
  list.clear();
  return rows;
}

std::vector<Sample> FlatState::MergeImu(const std::wstring& port, uint32_t node,
                                        const std::vector<Sample>& samples) {
  std::vector<Sample> merged;
  merged.reserve(samples.size());
  std::lock_guard<std::mutex> lock(mutex);
  Sample& last = imuLast[port][node];
  for (const Sample& sample : samples) {
    last.Merge(sample);
    merged.push_back(last);
  }
  return merged;
}

uint32_t FlatState::FirmwareUpdateStatus() const {
  std::lock_guard<std::mutex> lock(mutex);
  return current ? firmwareUpdateStatus : 0;
}

void FlatState::SetClock(VelmoraFlatClock next, void* context) {
  std::lock_guard<std::mutex> lock(mutex);
  clock = next;
  clockContext = context;
}

std::pair<VelmoraFlatClock, void*> FlatState::Clock() const {
  std::lock_guard<std::mutex> lock(mutex);
  return {clock, clockContext};
}

void FlatState::Keep(const FlatListener& from, const std::wstring& port, uint32_t node,
                     const std::vector<VelmoraCommands>* commands,
                     const std::vector<Sample>* samples) {
  std::lock_guard<std::mutex> lock(mutex);
  if (current.get() != &from) return;
  auto& list = kept[port][node];
  if (samples) {
    for (const auto& s : *samples) {
      if (!s.status.empty() || s.hasRssi) list.push_back(s);
    }
  }
  if (commands) {
    for (const auto& c : *commands) {
      if (!c.GetIsResponse() || c.GetGroup() != VelmoraCommandGroups::Service) continue;
      if (c.GetType() != 8 && c.GetType() != 15) continue;
      const auto status = std::dynamic_pointer_cast<ServiceStatusResponse>(c.GetCommand());
      if (!status || !status->IsValid()) continue;
      Sample row;
      if (list.empty()) {
        row.timeValid = true;
      } else {
        row.Merge(list.back());
      }
      row.status = status->status;
      list.push_back(std::move(row));
    }
  }
  while (list.size() > kMaxBuffered) {
    for (size_t i = 0; i < kTrim && !list.empty(); ++i) list.pop_front();
  }
}

void FlatState::Follow(const FlatListener& from, const RRPProgress& progress) {
  std::lock_guard<std::mutex> lock(mutex);
  if (current.get() != &from) return;
  const auto type = static_cast<int32_t>(progress.type);
  if (type == 0) {
    firmwareUpdateStatus = 1;
  } else if (type == 13) {
    firmwareUpdateStatus = progress.success ? 1 : 2;
  } else if (type == 15) {
    firmwareUpdateStatus = progress.message == L"OK" ? 0 : 1;
  } else if (type == 16) {
    firmwareUpdateStatus = 2;
  } else if (type >= 1 && type <= 14) {
    if (firmwareUpdateStatus == 0) firmwareUpdateStatus = 1;
  }
}

FlatListener::~FlatListener() = default;

void FlatListener::Received(const std::wstring& port, uint32_t node,
                            std::shared_ptr<std::vector<VelmoraConfig>> /*configs*/,
                            std::shared_ptr<std::vector<VelmoraCommands>> commands,
                            std::shared_ptr<std::vector<Sample>> samples) const {
  state.Keep(*this, port, node, commands.get(), samples.get());
}

void FlatListener::ReceivedServiceResponse(const std::wstring& /*port*/, uint32_t /*node*/,
                                           std::shared_ptr<ServiceResponse> response) const {
  if (!response || response->GetGroup() != ServiceGroup::Reprogramming || response->GetType() != 1)
    return;
  const auto progress = std::dynamic_pointer_cast<RRPProgress>(response);
  if (progress) state.Follow(*this, *progress);
}

}  // namespace velmora
