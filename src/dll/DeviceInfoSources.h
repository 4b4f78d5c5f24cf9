#pragma once
// The kinds of data source that answer only device information: lost-sample
// fills (by the path of their log file, also after a fill has finished) and
// calibrations (by the log file they calibrate). GetDeviceInfo asks them
// after the connections, conversions and replays, the fills first.
//
// Each kind is reached through a small interface, a seam of the current
// context (io/Context.h; the library's in dll/FacadeWiring.cpp): Set only
// as a context becomes current or ends, with no other call into the library
// in flight; a test that needs other sources builds a context with them.
// Until one is set, the kind finds nothing. No lock: for a context's life
// the sources stay as they are; a lookup asks its copy.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "data/DeviceInfo.h"

namespace velmora {

class DeviceInfoSource {
public:
  virtual ~DeviceInfoSource() = default;
  // The identity of the node as the source of that name knows it (a
  // default DeviceInfo for a node it knows nothing of); none when this kind
  // has no source of that name. Finding and answering are one call, so a
  // source that goes meanwhile cannot leave a half answer.
  virtual std::optional<DeviceInfo> FindDeviceInfo(const std::wstring& name,
                                                   uint32_t node) const = 0;
};

class DeviceInfoSources {
public:
  enum class Kind { Fill, Calibration };
  // Sets the kind's source (an empty pointer: the kind finds nothing);
  // returns the one it replaces.
  static std::shared_ptr<const DeviceInfoSource> Set(
      Kind kind, std::shared_ptr<const DeviceInfoSource> source);
  static std::shared_ptr<const DeviceInfoSource> Get(Kind kind);
  // The kind's answer; none when no source is set or it finds nothing.
  static std::optional<DeviceInfo> Find(Kind kind, const std::wstring& name, uint32_t node);
};

}  // namespace velmora
