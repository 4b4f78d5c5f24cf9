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
// field only records what the input stated.

#include <cstdint>
#include <string>
#include <vector>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/config/PowerManagementItem.h"

namespace velmora {

struct PowerManagementCapability {
  uint8_t descrLength = 0;  // as stated by the bytes or text read
  PowerManagementDescriptorID descrID;
  uint8_t instance = 0;  // 3 bits on the wire

  explicit PowerManagementCapability(PowerManagementDescriptorID id);
  // The header, when more than two bytes are given.
  PowerManagementCapability(const uint8_t* data, unsigned length);
  // The header keys of a text; descrID None when absent.
  explicit PowerManagementCapability(const std::wstring& text);
  virtual ~PowerManagementCapability() = default;
  PowerManagementCapability(const PowerManagementCapability&) = default;
  PowerManagementCapability& operator=(const PowerManagementCapability&) = default;
  PowerManagementCapability(PowerManagementCapability&&) = default;
  PowerManagementCapability& operator=(PowerManagementCapability&&) = default;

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
  PowerManagementCapability(const std::wstring& text, PowerManagementDescriptorID whenAbsent);
};

struct PowerManagementCapabilityUniPolar : PowerManagementCapability {
  static constexpr unsigned kLength = 4;

  uint8_t hardwareID = 0;     // 5 bits on the wire
  uint8_t bitfield = 0;       // 4 bits on the wire
  uint8_t applicationID = 0;  // 4 bits on the wire

  PowerManagementCapabilityUniPolar();
  // Fewer than 4 bytes: logs and keeps the header and the defaults.
  PowerManagementCapabilityUniPolar(const uint8_t* data, unsigned length);
  explicit PowerManagementCapabilityUniPolar(const std::wstring& text);

  unsigned GetLength() const override { return kLength; }
  unsigned GetBytes(ByteWriter& out) const override;
  std::wstring ToString() const override;
  static const boost::program_options::options_description& GetOptionDescription();
};

struct PowerManagementCapabilityBiPolar : PowerManagementCapability {
  static constexpr unsigned kLength = 4;

  uint8_t hardwareID = 0;     // 5 bits on the wire
  uint8_t bitfield = 0;       // 4 bits on the wire
  uint8_t applicationID = 0;  // 4 bits on the wire

  PowerManagementCapabilityBiPolar();
  PowerManagementCapabilityBiPolar(const uint8_t* data, unsigned length);
  explicit PowerManagementCapabilityBiPolar(const std::wstring& text);

  unsigned GetLength() const override { return kLength; }
  unsigned GetBytes(ByteWriter& out) const override;
  std::wstring ToString() const override;
  static const boost::program_options::options_description& GetOptionDescription();
};

struct PowerManagementCapabilityCharging : PowerManagementCapability {
  static constexpr unsigned kFixedLength = 5;

  uint8_t hardwareID = 0;  // 5 bits on the wire
  uint16_t maxChargeCurrent = 0;
  std::vector<uint8_t> applicationData;

  PowerManagementCapabilityCharging();
  // Application data: every byte from 5 up to `length`.
  PowerManagementCapabilityCharging(const uint8_t* data, unsigned length);
  explicit PowerManagementCapabilityCharging(const std::wstring& text);

  unsigned GetLength() const override {
    return kFixedLength + static_cast<unsigned>(applicationData.size());
  }
  unsigned GetBytes(ByteWriter& out) const override;
  std::wstring ToString() const override;
  static const boost::program_options::options_description& GetOptionDescription();
};

}  // namespace velmora
