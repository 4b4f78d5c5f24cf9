#pragma once
// The second-generation analogue block (ConfigType 17): the generic header,
// then group descriptors (one per sampling channel, 8 bytes) and input
// descriptors (one per analogue input, 16 bytes) in any order, each opened by
// its type byte.
//
// Group:  0 type (0)  1 bits 0-3 enableSampling, enableTransmit, enableLogging,
//         adoptMod  2 samplingChannel  3-4 mod  5 wordSize  6-7 reserved
// Input:  0 type (1)  1 bit 4 adoptOffset, bit 5 adoptScale (written only)
//         2 samplingChannel  3 channelPosition  4 inputADCIndex
//         5-7 offset (s24)  8-10 scale (s24, Q11)  11-12 mode  13-15 reserved

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "data/TextFwd.h"

#include "data/config/ConfigChannel.h"
#include "data/config/GenericConfig.h"

namespace velmora {

enum class ADCDescriptorType : uint32_t { Group = 0, Input = 1 };

struct ADCGroupDescriptor {
  static constexpr uint32_t kSize = 8;

  ADCDescriptorType type = ADCDescriptorType::Group;
  bool enableSampling = true;
  bool enableTransmit = true;
  bool enableLogging = false;
  bool adoptMod = false;
  uint8_t samplingChannel = 255;
  uint16_t mod = 1;
  uint8_t wordSize = 16;
  uint16_t reserved = 0;

  ADCGroupDescriptor() = default;
  // Reads kSize bytes.
  explicit ADCGroupDescriptor(const uint8_t* data);
  // Reads the next kSize bytes of `in`.
  explicit ADCGroupDescriptor(ByteReader& in);
  // Without samplingChannel and wordSize the text gives 0 for both.
  explicit ADCGroupDescriptor(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();

  // Writes kSize bytes; returns kSize.
  uint32_t GetBytes(uint8_t* out) const;
  void Encode(ByteWriter& out) const;
  std::wstring ToString() const;
  std::wstring ToSimpleString(uint16_t rate) const;

private:
  static const text::RecordText<ADCGroupDescriptor>& Options();
};

struct ADCInputDescriptor {
  static constexpr uint32_t kSize = 16;

  ADCDescriptorType type = ADCDescriptorType::Input;
  uint8_t samplingChannel = 0;
  uint8_t channelPosition = 0;
  uint8_t inputADCIndex = 0;
  int32_t offset = 0;
  float scale = 1.0f;
  uint32_t mode = 0;  // 0 single ended, 1 differential, 2 digital
  uint32_t reserved = 0;
  bool adoptOffset = false;  // written only, never read back
  bool adoptScale = false;   // written only, never read back

  ADCInputDescriptor() = default;
  explicit ADCInputDescriptor(const uint8_t* data);
  explicit ADCInputDescriptor(ByteReader& in);
  explicit ADCInputDescriptor(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();

  // Refuses a scale that is not finite or overflows once scaled.
  uint32_t GetBytes(uint8_t* out) const;
  void Encode(ByteWriter& out) const;
  std::wstring ToString() const;
  std::wstring ToSimpleString() const;

private:
  static const text::RecordText<ADCInputDescriptor>& Options();
};

class ADC2Config : public GenericConfig {
public:
  std::vector<ADCGroupDescriptor> groups;
  std::vector<ADCInputDescriptor> inputs;

  ADC2Config() = default;
  // Reads within the length the block states. An unknown descriptor type
  // throws; a descriptor that runs past the block ends it (logged, earlier
  // descriptors kept).
  explicit ADC2Config(const uint8_t* data);
  // As above, also within the reader's bytes.
  explicit ADC2Config(const ByteReader& input);
  // Refused descriptor texts are all tried, then reported in one error.
  explicit ADC2Config(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();

  // Refuses a block longer than its 12-bit length field can state.
  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::ADC2Config; }
  std::wstring ToString() const override;

  // One channel per sampled group, keyed by its sampling channel (a later
  // group replaces an earlier one of the same channel).
  std::map<uint32_t, Channel> GetChannelMap() const;

private:
  static const text::RecordText<ADC2Config>& Options();
};

}  // namespace velmora
