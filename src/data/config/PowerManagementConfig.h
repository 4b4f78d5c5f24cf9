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
// field only records what the input stated.

#include <cstdint>
#include <string>
#include <vector>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/config/PowerManagementItem.h"

namespace velmora {

struct PowerManagementConfig {
  uint8_t descrLength = 0;  // as stated by the bytes or text read
  PowerManagementDescriptorID descrID;
  uint8_t instance = 0;  // 3 bits on the wire

  explicit PowerManagementConfig(PowerManagementDescriptorID id);
  // The header, when more than two bytes are given.
  PowerManagementConfig(const uint8_t* data, unsigned length);
  // The header keys of a text; descrID None when absent.
  explicit PowerManagementConfig(const std::wstring& text);
  virtual ~PowerManagementConfig() = default;
  PowerManagementConfig(const PowerManagementConfig&) = default;
  PowerManagementConfig& operator=(const PowerManagementConfig&) = default;
  PowerManagementConfig(PowerManagementConfig&&) = default;
  PowerManagementConfig& operator=(PowerManagementConfig&&) = default;

  PowerManagementDescriptorID GetDescrID() const { return descrID; }
  // The base: descrLength; the kinds: their own wire length.
  virtual unsigned GetLength() const;
  // Writes the item at the writer's position and returns the position after
  // it; the base writes the header. Throws std::runtime_error for an item
  // longer than 255 bytes, before writing.
  virtual unsigned GetBytes(ByteWriter& out) const;
  // The header keys, without a class name.
  virtual std::wstring ToString() const;
  static const boost::program_options::options_description& GetOptionDescription();

protected:
  // Kind text step: descrID from the text, `whenAbsent` without the key.
  PowerManagementConfig(const std::wstring& text, PowerManagementDescriptorID whenAbsent);
};

struct PowerManagementConfigUniPolar : PowerManagementConfig {
  static constexpr unsigned kLength = 7;

  bool enableSupply = false;
  bool useSupplyOnDemand = false;
  uint8_t dropoutVoltage = 0;  // 2 bits on the wire
  float outputVoltage = 0;

  PowerManagementConfigUniPolar();
  // Fewer than 7 bytes: logs and keeps the header and the defaults.
  PowerManagementConfigUniPolar(const uint8_t* data, unsigned length);
  explicit PowerManagementConfigUniPolar(const std::wstring& text);

  unsigned GetLength() const override { return kLength; }
  unsigned GetBytes(ByteWriter& out) const override;
  std::wstring ToString() const override;
  static const boost::program_options::options_description& GetOptionDescription();
};

struct PowerManagementConfigBiPolar : PowerManagementConfig {
  static constexpr unsigned kLength = 11;

  bool enableSupply = false;
  bool useSupplyOnDemand = false;
  uint8_t dropoutVoltage = 0;  // 2 bits on the wire
  float posOutputVoltage = 0;
  float negOutputVoltage = 0;

  PowerManagementConfigBiPolar();
  PowerManagementConfigBiPolar(const uint8_t* data, unsigned length);
  explicit PowerManagementConfigBiPolar(const std::wstring& text);

  unsigned GetLength() const override { return kLength; }
  unsigned GetBytes(ByteWriter& out) const override;
  std::wstring ToString() const override;
  static const boost::program_options::options_description& GetOptionDescription();
};

struct PowerManagementConfigCharging : PowerManagementConfig {
  static constexpr unsigned kFixedLength = 5;

  bool enableCharger = false;
  bool enableTemperatureCompensation = false;
  uint16_t chargeCurrentLimit = 0;
  std::vector<uint8_t> applicationData;

  PowerManagementConfigCharging();
  // Application data: every byte from 5 up to `length`.
  PowerManagementConfigCharging(const uint8_t* data, unsigned length);
  explicit PowerManagementConfigCharging(const std::wstring& text);

  unsigned GetLength() const override {
    return kFixedLength + static_cast<unsigned>(applicationData.size());
  }
  unsigned GetBytes(ByteWriter& out) const override;
  std::wstring ToString() const override;
  static const boost::program_options::options_description& GetOptionDescription();
};

}  // namespace velmora
