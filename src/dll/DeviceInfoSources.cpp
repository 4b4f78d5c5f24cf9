#include "dll/DeviceInfoSources.h"

#include <utility>

namespace velmora {

namespace {

// No lock: each kind is a seam of the current context (io/Context.h), set
// only as that context becomes current or ends, with no other call into the
// library in flight, and unchanged in between.
struct Sources {
  std::shared_ptr<const DeviceInfoSource> fill;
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
  std::swap(sources().Of(kind), source);
  return source;
}

std::shared_ptr<const DeviceInfoSource> DeviceInfoSources::Get(Kind kind) {
  return sources().Of(kind);
}

std::optional<DeviceInfo> DeviceInfoSources::Find(Kind kind, const std::wstring& name,
                                                  uint32_t node) {
  // The source takes its registry's own lock.
  const auto source = Get(kind);
  return source ? source->FindDeviceInfo(name, node) : std::nullopt;
}

}  // namespace velmora
