#pragma once
// A node's digital I/O payloads, carried by the other-axis records of sensor
// ID 1: IOConfiguration (what the node is told: port-specific and common
// descriptors) and IOCapability (what each port can do).
//
// Both lists start at the offset the carrying record gives and run to the
// record's end, without count or terminator: configuration descriptors each
// open with their own length byte, capability descriptors are 17 bytes each.
// Elements are shared: a copy of a container shares its descriptors.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/config/IOCapabilityDescriptor.h"
#include "data/config/IOConfigurationDescriptor.h"
#include "data/config/ItemList.h"

namespace velmora {

struct IOConfiguration : detail::ItemList<IOConfiguration, IOConfigurationDescriptor> {
  std::vector<std::shared_ptr<IOConfigurationDescriptor>> ioConfigs;

  IOConfiguration() = default;
  // Reads from `offset` to the end of `record`. A bad length or kind ends the
  // list with a log line; the descriptors read before it are kept.
  IOConfiguration(const ByteReader& record, uint32_t offset);
  IOConfiguration(const uint8_t* data, uint32_t offset, uint32_t totalLength);
  // An entry that fails to build is logged and left out; a text that cannot
  // be parsed as a whole throws.
  explicit IOConfiguration(const std::wstring& text);

  // Writes every non-empty descriptor in list order; throws (writing
  // nothing) when a port's modes need more than one length byte can state.
  void Encode(ByteWriter& out) const override;
  // One line per configured port, "  I/O port <ioID + 1>: <summaries>\n".
  std::wstring ToSimpleString() const;
  // The list's name, caption, key and help, stated once (see ItemList.h).
  static const detail::ItemListText& ListText();
  const auto& ListItems() const { return ioConfigs; }
};

struct IOCapability : detail::ItemList<IOCapability, IOCapabilityDescriptor> {
  std::vector<std::shared_ptr<IOCapabilityDescriptor>> ioCapabilities;

  IOCapability() = default;
  // Reads 17-byte descriptors from `offset` to the end of `record`; fewer
  // than 17 bytes left end the list with a log line.
  IOCapability(const ByteReader& record, uint32_t offset);
  IOCapability(const uint8_t* data, uint32_t offset, uint32_t totalLength);
  explicit IOCapability(const std::wstring& text);

  void Encode(ByteWriter& out) const override;
  static const detail::ItemListText& ListText();
  const auto& ListItems() const { return ioCapabilities; }
};

}  // namespace velmora
