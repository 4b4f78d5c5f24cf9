#pragma once
// What the sampled axis records (one to four axes: SingleAxisConfig,
// DualAxisConfig, TripleAxisConfig, QuadAxisConfig) share: an axis header,
// the sampler part, per-axis enables, offsets and scales, a sensitivity and
// the settings kind of the sensor. Each kind states only its axis table and
// what differs (settings, summary, channel values, ranges).
//
//   header (H bytes), sampler part (5 or 7 bytes) whose bytes H+2 and H+3
//   carry the flags: H+2 bit 4 offsets present, bit 5 scales present; then
//   one flag slot per enabled-axis flag followed by wakeupFromLowPower, slots
//   0-1 at H+2 bits 6-7, slots 2 on at H+3 bits 0 on
//   per enabled axis: offsets, then scales (Q12), resolution/8 bytes each
//   sensitivity (16 bits), the settings' bytes, padding of the header's length rule

#include <cstdint>
#include <memory>
#include <source_location>
#include <span>
#include <string>

#include "data/TextFwd.h"
#include "data/config/AxisConfig.h"
#include "data/config/SamplerConfig.h"
#include "data/config/SensorSpecificSettings.h"

namespace velmora {

// One axis of a kind: its members and the help texts of its options.
template <class Kind>
struct AxisFields {
  bool Kind::*enable;  // null when the axis is always on (no enable flag)
  int32_t Kind::*offset;
  float Kind::*scale;
  const char* enableKey;
  const char* offsetKey;
  const char* scaleKey;
  const char* enableHelp;
  const char* offsetHelp;
  const char* scaleHelp;
};

// How a kind's settings appear in its text and bytes.
enum class AxisSettingsText {
  Nested,        // written as the settings' own text
  PresenceOnly,  // an empty nested text when settings are held (none are read)
  Hidden,        // accepted as an option, never written
};

template <class Kind>
struct AxisLayout {
  ConfigType type;
  const char* name;         // class name in captions, error prefixes and byte errors
  const wchar_t* textName;  // the class name that opens the text (empty: by sensor)
  std::span<const AxisFields<Kind>> axes;
  AxisSettingsText settingsText;
  bool writesSettings;                             // the settings' bytes follow the sensitivity
  const wchar_t* (*textNameOf)(uint8_t sensorID);  // when textName is empty
};

template <class Kind>
class AxisRecord : public AxisConfig, public SamplerConfig {
public:
  bool adoptOffset = false;  // text only
  bool adoptScale = false;   // text only
  bool wakeupFromLowPower = false;
  uint16_t sensitivity = 1;
  std::shared_ptr<SpecificSensorSettings> specificSensorSettings;

  static const boost::program_options::options_description& GetOptionDescription();

  uint32_t GetInstanceMask() const override { return instanceMask; }
  void Encode(ByteWriter& out) const override;
  using AxisConfig::GetBytes;
  std::wstring ToString() const override;

  // A kind without a sensor table: one-byte values reported unscaled, no
  // rate limit, an empty summary line.
  std::wstring ToSimpleString(uint16_t) const override { return L"\n"; }
  double GetRangeFactor() const override { return 1.0; }
  uint32_t GetResolution() const override { return 8; }
  uint32_t GetMaxRate() const override { return 0; }

protected:
  AxisRecord(ConfigType type, uint8_t sensorID, uint8_t headerRevision, uint8_t sensorRevision)
      : AxisConfig(type, AxisConfigDescriptorType::Configuration, sensorID, headerRevision,
                   sensorRevision) {}
  AxisRecord(ConfigType type, const ByteReader& descriptor) : AxisConfig(type, descriptor) {}
  AxisRecord(ConfigType type, const std::wstring& text)
      : AxisConfig(type, text), SamplerConfig(text) {}
  AxisRecord(const AxisRecord&) = default;
  AxisRecord& operator=(const AxisRecord&) = default;

  // Reads the sampler part, the flags, the per-axis values and the
  // sensitivity of `record` (the descriptor as long as its header states);
  // returns where the settings' bytes start. Called from the kind's
  // constructor body, so the kind's resolution decides the value width.
  uint32_t ReadAxes(const ByteReader& record);
  // The 16 bits written as the sensitivity.
  virtual uint16_t WireSensitivity() const { return sensitivity; }
  // The kind's channel of `values` values, each with the range factor when
  // `withFactors`; logged as coming from the kind's GetChannel.
  ChannelPair AxisChannel(uint8_t values, bool withFactors,
                          std::source_location where = std::source_location::current()) const;

  static const text::RecordText<Kind>& Options();

private:
  const Kind& Self() const { return static_cast<const Kind&>(*this); }
  Kind& Self() { return static_cast<Kind&>(*this); }
};

}  // namespace velmora
