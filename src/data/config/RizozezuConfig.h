#pragma once
// The 16-byte motion-sensor block shared by the accelerometer, compass and
// gyroscope records: the sampling part, per-axis offsets and scales with their
// adoption flags, and the sensor's range factor and highest rate.
//
//   byte 0 bit 4: adoptOffset, bit 5: adoptScale (commands: written, never read)
//   bytes 4-9:    offsetX, offsetY, offsetZ (signed 16-bit)
//   bytes 10-15:  scaleX, scaleY, scaleZ (signed 16-bit fixed point, 11 fraction bits)

#include "data/config/SamplingConfig.h"

namespace velmora {

class RizozezuConfig : public SamplingConfig {
public:
  static constexpr uint32_t kBlockLength = 16;

  bool adoptOffset = false;
  bool adoptScale = false;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float scaleZ = 1.0f;
  int16_t offsetX = 0;
  int16_t offsetY = 0;
  int16_t offsetZ = 0;

  // Writes the 16-byte block; refuses a scale that is not finite or does not
  // fit 32 bits as fixed point.
  void Encode(ByteWriter& out) const override;
  std::wstring ToString() const override;
  // Physical units per raw count of the configured hardware range.
  virtual double GetRangeFactor() const = 0;
  // Highest sampling rate in Hz of the configured hardware; 0 when unknown.
  virtual uint16_t GetMaxRate() const = 0;

protected:
  RizozezuConfig() = default;
  explicit RizozezuConfig(const std::wstring& text);

  // Reads the 16-byte block: adopt flags stay false, a zero scale reads as
  // 1.0 and a zero mod as 1.
  void ReadRizozezu(const ByteReader& block);

  static const boost::program_options::options_description& GetOptionDescription();
  static const detail::FixedLayout<RizozezuConfig>& Layout();
};

// The scale range of the 16-bit fixed-point fields: 15.999999f is the largest
// float below 16.
float checkScale(float value);

}  // namespace velmora
