#include "data/FillNodeAccess.h"

#include <atomic>
#include <memory>
#include <utility>

namespace velmora {

namespace {

// Answers every question with its neutral value: no reports, no ports, no
// connections, a default identity, nothing sent, nobody subscribed.
class NeutralAccess : public FillNodeAccess {
public:
  void ProgressUpdate(const std::wstring&, uint32_t, ProgressUpdateType, int,
                      const std::wstring&) override {}
  std::map<std::wstring, std::wstring> GetSerialPortList() override { return {}; }
  bool ConnectionFind(const std::wstring&) override { return false; }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t) override { return DeviceInfo(); }
  std::shared_ptr<TransformSample> GetTransformer(const std::wstring&) override { return nullptr; }
  bool SendCommand(const std::wstring&, const VelmoraCommands&, uint32_t) override { return false; }
  void AddListener(const std::wstring&, const std::shared_ptr<StreamListener>&) override {}
};

// Only ever copied or swapped whole, and a job calls its copy, so no lock of
// this file is held while an access runs. Function-local, so the facade may
// set it before this file's statics are set up.
std::atomic<std::shared_ptr<FillNodeAccess>>& accessSlot() {
  static std::atomic<std::shared_ptr<FillNodeAccess>> slot;
  return slot;
}

const std::shared_ptr<FillNodeAccess>& neutralAccess() {
  static const std::shared_ptr<FillNodeAccess> neutral = std::make_shared<NeutralAccess>();
  return neutral;
}

}  // namespace

void FillNodeAccess::Set(std::shared_ptr<FillNodeAccess> access) {
  accessSlot().store(std::move(access));
}

std::shared_ptr<FillNodeAccess> FillNodeAccess::Get() {
  std::shared_ptr<FillNodeAccess> access = accessSlot().load();
  return access ? access : neutralAccess();
}

}  // namespace velmora
