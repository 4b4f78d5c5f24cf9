#include "dll/FlatListener.h"

#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/command/ServiceCommands.h"

namespace velmora {

FlatListener::~FlatListener() = default;

void FlatListener::Received(const std::wstring& port, uint32_t node,
                            std::shared_ptr<std::vector<VelmoraConfig>> /*configs*/,
                            std::shared_ptr<std::vector<VelmoraCommands>> commands,
                            std::shared_ptr<std::vector<Sample>> samples) const {
  std::lock_guard<std::mutex> lock(mutex);
  auto& list = buffers[port][node];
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

void FlatListener::ReceivedServiceResponse(const std::wstring& /*port*/, uint32_t /*node*/,
                                           std::shared_ptr<ServiceResponse> response) const {
  if (!response || response->GetGroup() != ServiceGroup::Reprogramming || response->GetType() != 1)
    return;
  const auto progress = std::dynamic_pointer_cast<RRPProgress>(response);
  if (!progress) return;
  std::lock_guard<std::mutex> lock(mutex);
  const auto type = static_cast<int32_t>(progress->type);
  if (type == 0) {
    firmwareUpdateStatus = 1;
  } else if (type == 13) {
    firmwareUpdateStatus = progress->success ? 1 : 2;
  } else if (type == 15) {
    firmwareUpdateStatus = progress->message == L"OK" ? 0 : 1;
  } else if (type == 16) {
    firmwareUpdateStatus = 2;
  } else if (type >= 1 && type <= 14) {
    if (firmwareUpdateStatus == 0) firmwareUpdateStatus = 1;
  }
}

std::vector<Sample> FlatListener::Take(const std::wstring& port, uint32_t node) const {
  std::lock_guard<std::mutex> lock(mutex);
  auto& list = buffers[port][node];
  std::vector<Sample> taken(list.begin(), list.end());
  list.clear();
  return taken;
}

uint32_t FlatListener::FirmwareUpdateStatus() const {
  std::lock_guard<std::mutex> lock(mutex);
  return firmwareUpdateStatus;
}

}  // namespace velmora
