#pragma once
// Capability items of a node's power section: the item header and three
// kinds (unipolar supply, bipolar supply, charger).
//
// Wire forms after the three-byte header (PowerManagementItem.h):
//   unipolar, bipolar, 4 bytes   byte 2 bits 4-0 hardwareID; byte 3 bits 7-4
//                                bitfield, bits 3-0 applicationID
//   charger, 5 + n               byte 2 bits 4-0 hardwareID; bytes 3-4
//                                maxChargeCurrent; then n bytes of application
//                                data (at most 250)
//
// The length byte written is always the kind's own length; the descrLength
// field only records what the input stated. Bytes shorter than a kind's fixed
// part log and keep the header and the defaults.

#include <cstdint>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/config/PowerManagementItem.h"

namespace velmora {

VM_POWER_FAMILY(PowerManagementCapability);

struct PowerManagementCapabilityUniPolar : PowerManagementCapability {
  VM_ITEM_KIND_MEMBERS(PowerManagementCapabilityUniPolar);
  static constexpr unsigned kLength = 4;

  uint8_t hardwareID = 0;     // 5 bits on the wire
  uint8_t bitfield = 0;       // 4 bits on the wire
  uint8_t applicationID = 0;  // 4 bits on the wire

  unsigned GetLength() const override { return kLength; }
};

struct PowerManagementCapabilityBiPolar : PowerManagementCapability {
  VM_ITEM_KIND_MEMBERS(PowerManagementCapabilityBiPolar);
  static constexpr unsigned kLength = 4;

  uint8_t hardwareID = 0;     // 5 bits on the wire
  uint8_t bitfield = 0;       // 4 bits on the wire
  uint8_t applicationID = 0;  // 4 bits on the wire

  unsigned GetLength() const override { return kLength; }
};

struct PowerManagementCapabilityCharging : PowerManagementCapability {
  VM_ITEM_KIND_MEMBERS(PowerManagementCapabilityCharging);
  static constexpr unsigned kFixedLength = 5;

  uint8_t hardwareID = 0;  // 5 bits on the wire
  uint16_t maxChargeCurrent = 0;
  std::vector<uint8_t> applicationData;

  unsigned GetLength() const override {
    return kFixedLength + static_cast<unsigned>(applicationData.size());
  }
};

}  // namespace velmora
