#pragma once
// Payloads that ride inside a descriptor-headed axis record and depend on the
// kind of sensor. A payload takes part in the record's bytes in two places:
// mode bits ORed into record bytes 5 and 6 (counted from the record's first
// header byte, whatever the header size) and extra bytes appended after the
// record's own fields. In the record's text it is the value of the option
// `specificSensorSettings`.
//
// Mode bits: a kind's mode value m has its bit 0 in bit 7 of record byte 5 and
// its higher bits from bit 0 of record byte 6 up.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/ConfigType.h"

namespace velmora {

class SpecificSensorSettings {
public:
  static constexpr size_t kOutputRoom = 2048;

  virtual ~SpecificSensorSettings() = default;

  // `record` (kOutputRoom bytes) holds the record's first `offset` bytes; ORs
  // the mode bits, writes the extra bytes at `offset` and returns the offset
  // after them.
  virtual uint32_t GetBytes(uint8_t* record, uint32_t offset) const;
  // Writes the payload's own bytes at the writer's position, and nothing of
  // the record that holds them.
  virtual void Encode(ByteWriter& out) const = 0;
  // The mode value this kind keeps in its record's header; none for a kind
  // that leaves the header to the record.
  virtual std::optional<uint32_t> ModeBits() const { return std::nullopt; }
  // The header's mode value, then the payload's own bytes, for the record
  // that holds this payload: `out` holds that record from `recordStart` up to
  // its position. Only the record knows where it starts, since its header
  // length varies.
  void EncodeInRecord(ByteWriter& out, size_t recordStart) const;
  virtual std::wstring ToString() const = 0;

protected:
  SpecificSensorSettings() = default;
  SpecificSensorSettings(const SpecificSensorSettings&) = default;
  SpecificSensorSettings& operator=(const SpecificSensorSettings&) = default;

  // The mode value of `bits` bits stored in record bytes 5 and 6.
  static uint32_t ReadModeBits(const ByteReader& record, unsigned bits);
  // A reader over the record positioned at `offset`.
  static ByteReader At(const ByteReader& record, size_t offset);
};

// Builds a record's settings kind from its bytes with `make`. The mode bits
// share record bytes 5 and 6 with the record's own flags, so a record can
// announce a mode whose extra bytes it does not carry; such a kind is left
// out (logged at 0) and the record itself is kept, rather than the whole
// descriptor being dropped.
std::shared_ptr<SpecificSensorSettings> ReadSettingsOrNone(
    const char* owner, const std::function<std::shared_ptr<SpecificSensorSettings>()>& make);

// Payload kinds of this family. Each has a default constructor, one from text
// (the value of specificSensorSettings) and one from the record's bytes: a
// reader over exactly the record (as long as its header states) and the
// offset of the payload's extra bytes; extra bytes past the record's end are
// an error.

struct BarometerSpecificSettings : SpecificSensorSettings {
  uint32_t bSensorMode = 0;  // 0 normal, 1 low-power, 3 wake-on-motion, 4 auto-zero
  uint32_t bDiffMode = 0;
  uint32_t bWomMode = 0;
  uint16_t bWomThreshold = 0;
  bool bInterpolation = true;

  BarometerSpecificSettings() = default;
  explicit BarometerSpecificSettings(const std::wstring& text);
  BarometerSpecificSettings(const ByteReader& record, uint32_t offset);
  BarometerSpecificSettings(const uint8_t* record, uint32_t offset, uint32_t length);
  static const boost::program_options::options_description& GetOptionDescription();
  void Encode(ByteWriter& out) const override;
  std::optional<uint32_t> ModeBits() const override;
  std::wstring ToString() const override;
};

struct TemperatureMPUSpecificSettings : SpecificSensorSettings {
  TemperatureMPUSpecificSettings() = default;
  explicit TemperatureMPUSpecificSettings(const std::wstring&) {}
  TemperatureMPUSpecificSettings(const ByteReader&, uint32_t) {}
  TemperatureMPUSpecificSettings(const uint8_t*, uint32_t, uint32_t) {}
  static const boost::program_options::options_description& GetOptionDescription();
  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override { return L"TemperatureMPUSpecificSettings"; }
};

struct AccelSpecificSettings : SpecificSensorSettings {
  uint32_t aSensorMode = 0;  // 0 normal, 1 low-power, 2 self-test, 3 wake-on-motion
  uint16_t aSelfTestX = 0;
  uint16_t aSelfTestY = 0;
  uint16_t aSelfTestZ = 0;
  uint32_t aWomMode = 0;
  uint16_t aWomThreshold = 0;

  AccelSpecificSettings() = default;
  explicit AccelSpecificSettings(const std::wstring& text);
  AccelSpecificSettings(const ByteReader& record, uint32_t offset);
  AccelSpecificSettings(const uint8_t* record, uint32_t offset, uint32_t length);
  static const boost::program_options::options_description& GetOptionDescription();
  void Encode(ByteWriter& out) const override;
  std::optional<uint32_t> ModeBits() const override;
  std::wstring ToString() const override;
};

struct GyroSpecificSettings : SpecificSensorSettings {
  uint32_t gSensorMode = 0;  // 0 normal, 2 self-test, 4 temperature-compensation debug
  bool gTempCompensation = true;
  uint16_t gSelfTestX = 0;
  uint16_t gSelfTestY = 0;
  uint16_t gSelfTestZ = 0;

  GyroSpecificSettings() = default;
  explicit GyroSpecificSettings(const std::wstring& text);
  GyroSpecificSettings(const ByteReader& record, uint32_t offset);
  GyroSpecificSettings(const uint8_t* record, uint32_t offset, uint32_t length);
  static const boost::program_options::options_description& GetOptionDescription();
  void Encode(ByteWriter& out) const override;
  std::optional<uint32_t> ModeBits() const override;
  std::wstring ToString() const override;
};

struct CompassSpecificSettings : SpecificSensorSettings {
  uint32_t cSensorMode = 0;  // 0 normal, 2 self-test

  CompassSpecificSettings() = default;
  explicit CompassSpecificSettings(const std::wstring& text);
  CompassSpecificSettings(const ByteReader& record, uint32_t offset);
  CompassSpecificSettings(const uint8_t* record, uint32_t offset, uint32_t length);
  static const boost::program_options::options_description& GetOptionDescription();
  void Encode(ByteWriter& out) const override;
  std::optional<uint32_t> ModeBits() const override;
  std::wstring ToString() const override;
};

struct AccelHighGSpecificSettings : SpecificSensorSettings {
  uint32_t ahgSensorMode = 0;  // 0 normal, 1 low-power, 3 wake-on-motion
  uint32_t ahgHPF = 0;
  bool ahgEnableHPF = false;
  bool ahgRestoreCalibration = false;
  uint32_t ahgWomMode = 0;
  uint32_t ahgCompareX = 0;
  uint32_t ahgCompareY = 0;
  uint32_t ahgCompareZ = 0;
  bool ahgChannelAEnable = false;
  bool ahgChannelBEnable = false;
  uint32_t ahgChannelAMode = 0;
  uint32_t ahgChannelBMode = 0;
  uint8_t ahgChannelAThreshold = 0;
  uint8_t ahgChannelBThreshold = 0;
  uint8_t ahgChannelADuration = 0;
  uint8_t ahgChannelBDuration = 0;

  AccelHighGSpecificSettings() = default;
  explicit AccelHighGSpecificSettings(const std::wstring& text);
  AccelHighGSpecificSettings(const ByteReader& record, uint32_t offset);
  AccelHighGSpecificSettings(const uint8_t* record, uint32_t offset, uint32_t length);
  static const boost::program_options::options_description& GetOptionDescription();
  void Encode(ByteWriter& out) const override;
  std::optional<uint32_t> ModeBits() const override;
  std::wstring ToString() const override;
};

}  // namespace velmora
