#pragma once
// Configuration items of a node's power section: the item header and three
// kinds (unipolar supply, bipolar supply, charger).
//
// Wire forms after the three-byte header (PowerManagementItem.h):
//   unipolar, 7 bytes   byte 2 bit 0 enableSupply, bit 1 useSupplyOnDemand,
//                       bits 4-3 dropoutVoltage; bytes 3-6 outputVoltage (float)
//   bipolar, 11 bytes   as unipolar, bytes 3-6 posOutputVoltage,
//                       bytes 7-10 negOutputVoltage
//   charger, 5 + n      byte 2 bit 0 enableCharger, bit 1 enableTemperature-
//                       Compensation; bytes 3-4 chargeCurrentLimit; then n
//                       bytes of application data (at most 250)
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

VM_POWER_FAMILY(PowerManagementConfig);

struct PowerManagementConfigUniPolar : PowerManagementConfig {
  VM_ITEM_KIND_MEMBERS(PowerManagementConfigUniPolar);
  static constexpr unsigned kLength = 7;

  bool enableSupply = false;
  bool useSupplyOnDemand = false;
  uint8_t dropoutVoltage = 0;  // 2 bits on the wire
  float outputVoltage = 0;

  unsigned GetLength() const override { return kLength; }
};

struct PowerManagementConfigBiPolar : PowerManagementConfig {
  VM_ITEM_KIND_MEMBERS(PowerManagementConfigBiPolar);
  static constexpr unsigned kLength = 11;

  bool enableSupply = false;
  bool useSupplyOnDemand = false;
  uint8_t dropoutVoltage = 0;  // 2 bits on the wire
  float posOutputVoltage = 0;
  float negOutputVoltage = 0;

  unsigned GetLength() const override { return kLength; }
};

struct PowerManagementConfigCharging : PowerManagementConfig {
  VM_ITEM_KIND_MEMBERS(PowerManagementConfigCharging);
  static constexpr unsigned kFixedLength = 5;

  bool enableCharger = false;
  bool enableTemperatureCompensation = false;
  uint16_t chargeCurrentLimit = 0;
  std::vector<uint8_t> applicationData;

  unsigned GetLength() const override {
    return kFixedLength + static_cast<unsigned>(applicationData.size());
  }
};

}  // namespace velmora
