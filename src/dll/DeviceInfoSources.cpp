#include "dll/DeviceInfoSources.h"

#include <mutex>

#include "data/BinaryFiller.h"

namespace velmora {

namespace {

// A fill answers for its log file while its job is registered and, after
// that, with the node information the file's jobs left.
class FillDeviceInfo : public DeviceInfoSource {
public:
  std::optional<DeviceInfo> FindDeviceInfo(const std::wstring& name, uint32_t node) const override {
    if (!BinaryFiller::Find(name)) return std::nullopt;
    return BinaryFiller::GetDeviceInfo(name, node);
  }
};

struct Sources {
  std::mutex mutex;  // a leaf: held only to copy or swap a pointer
  std::shared_ptr<const DeviceInfoSource> fill = std::make_shared<FillDeviceInfo>();
  std::shared_ptr<const DeviceInfoSource> calibration;

  std::shared_ptr<const DeviceInfoSource>& Of(DeviceInfoSources::Kind kind) {
    return kind == DeviceInfoSources::Kind::Fill ? fill : calibration;
  }
};

Sources& sources() {
  static Sources s;
  return s;
}

}  // namespace

std::shared_ptr<const DeviceInfoSource> DeviceInfoSources::Set(
    Kind kind, std::shared_ptr<const DeviceInfoSource> source) {
  Sources& s = sources();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::swap(s.Of(kind), source);
  return source;
}

std::shared_ptr<const DeviceInfoSource> DeviceInfoSources::Get(Kind kind) {
  Sources& s = sources();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.Of(kind);
}

std::optional<DeviceInfo> DeviceInfoSources::Find(Kind kind, const std::wstring& name,
                                                  uint32_t node) {
  // The source is asked outside the lock: it takes its registry's own.
  const auto source = Get(kind);
  return source ? source->FindDeviceInfo(name, node) : std::nullopt;
}

}  // namespace velmora
