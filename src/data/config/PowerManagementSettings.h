#pragma once
// A node's power-management payloads, carried by the other-axis records of
// sensor ID 0: PowerManagementSettings (configuration items) and
// PowerManagementCapabilities (capability items).
//
// The items start at the offset the carrying record gives and run to its
// end, without count or terminator; each opens with its own length byte and
// the reader steps over it by that length, so unknown kinds are passed over.
// An item whose length is 0, runs past the end or is shorter than its kind's
// fixed part ends the list with an "invalid length" log line. Items are
// shared: a copy of a container shares its items.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/config/ItemList.h"
#include "data/config/PowerManagementCapability.h"
#include "data/config/PowerManagementConfig.h"

namespace velmora {

struct PowerManagementSettings : detail::ItemList<PowerManagementSettings, PowerManagementConfig> {
  std::vector<std::shared_ptr<PowerManagementConfig>> powerConfigs;

  PowerManagementSettings() = default;
  PowerManagementSettings(const ByteReader& record, uint32_t offset);
  PowerManagementSettings(const uint8_t* data, uint32_t offset, uint32_t totalLength);
  explicit PowerManagementSettings(const std::wstring& text);

  // Writes every item in list order; throws (writing nothing) when an item
  // is longer than its one-byte length can state.
  void Encode(ByteWriter& out) const override;
  // The list's name, caption, key and help, stated once (see ItemList.h).
  static const detail::ItemListText& ListText();
  const auto& ListItems() const { return powerConfigs; }
};

struct PowerManagementCapabilities
    : detail::ItemList<PowerManagementCapabilities, PowerManagementCapability> {
  std::vector<std::shared_ptr<PowerManagementCapability>> powerCapabilities;

  PowerManagementCapabilities() = default;
  PowerManagementCapabilities(const ByteReader& record, uint32_t offset);
  PowerManagementCapabilities(const uint8_t* data, uint32_t offset, uint32_t totalLength);
  explicit PowerManagementCapabilities(const std::wstring& text);

  void Encode(ByteWriter& out) const override;
  static const detail::ItemListText& ListText();
  const auto& ListItems() const { return powerCapabilities; }
};

}  // namespace velmora
