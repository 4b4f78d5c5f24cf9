#include "data/FillNodeAccess.h"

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

// No lock: the access is a seam of the current context (io/Context.h), set
// only as a context becomes current or ends, with no other call into the
// library in flight, and unchanged in between; a job copies it when it is
// made.
std::shared_ptr<FillNodeAccess> installedAccess;

const std::shared_ptr<FillNodeAccess>& neutralAccess() {
  static const std::shared_ptr<FillNodeAccess> neutral = std::make_shared<NeutralAccess>();
  return neutral;
}

}  // namespace

void FillNodeAccess::Set(std::shared_ptr<FillNodeAccess> access) {
  installedAccess = std::move(access);
}

std::shared_ptr<FillNodeAccess> FillNodeAccess::Get() {
  return installedAccess ? installedAccess : neutralAccess();
}

}  // namespace velmora
