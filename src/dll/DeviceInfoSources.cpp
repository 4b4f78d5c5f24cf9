#include "dll/DeviceInfoSources.h"

#include <atomic>
#include <memory>
#include <utility>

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

// Each kind's source is only ever copied or swapped whole, and asked through
// its copy: an atomic shared pointer, no lock.
struct Sources {
  std::atomic<std::shared_ptr<const DeviceInfoSource>> fill{std::make_shared<FillDeviceInfo>()};
  std::atomic<std::shared_ptr<const DeviceInfoSource>> calibration;

  std::atomic<std::shared_ptr<const DeviceInfoSource>>& Of(DeviceInfoSources::Kind kind) {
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
  return sources().Of(kind).exchange(std::move(source));
}

std::shared_ptr<const DeviceInfoSource> DeviceInfoSources::Get(Kind kind) {
  return sources().Of(kind).load();
}

std::optional<DeviceInfo> DeviceInfoSources::Find(Kind kind, const std::wstring& name,
                                                  uint32_t node) {
  // The source takes its registry's own lock.
  const auto source = Get(kind);
  return source ? source->FindDeviceInfo(name, node) : std::nullopt;
}

}  // namespace velmora
