#include "data/FillNodeAccess.h"

#include <mutex>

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

struct AccessSlot {
  std::mutex mutex;  // a leaf: held only to copy or swap the pointer
  std::shared_ptr<FillNodeAccess> access;

  static AccessSlot& Get() {
    static AccessSlot slot;
    return slot;
  }
};

}  // namespace

void FillNodeAccess::Set(std::shared_ptr<FillNodeAccess> access) {
  AccessSlot& slot = AccessSlot::Get();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.access = std::move(access);
}

std::shared_ptr<FillNodeAccess> FillNodeAccess::Get() {
  AccessSlot& slot = AccessSlot::Get();
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (!slot.access) slot.access = std::make_shared<NeutralAccess>();
  return slot.access;
}

}  // namespace velmora
