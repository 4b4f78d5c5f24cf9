#pragma once
// The layout of one sampling channel in a node's data messages: how many
// values it carries, how wide each is, which positions are left out, how raw
// numbers become physical values and which record describes it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "data/TextFwd.h"

#include "data/ConfigType.h"

namespace velmora {

struct Channel {
  uint8_t wordSize = 16;
  uint8_t nValues = 0;
  ConfigType configType = ConfigType::None;
  uint8_t instanceMask = 0;
  uint8_t sensorID = 0;
  uint8_t disabledAxes = 0;
  uint32_t modulo = 1;
  uint32_t dataType = 0;  // 0 signed, 1 unsigned, 2 signed fixed point
  uint32_t fixedPointQ = 11;
  std::vector<double> conversionFactors;

  explicit Channel(uint8_t wordSize = 16, uint8_t nValues = 0,
                   ConfigType configType = ConfigType::None, uint8_t instanceMask = 0,
                   uint8_t sensorID = 0, uint8_t disabledAxes = 0);
  // The text form; without nValues and configType a custom channel of one value.
  explicit Channel(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();

  // Bytes the channel takes in one sample of a data message. A layout that
  // leaves out more positions than it has counts no values, never fewer.
  int32_t Size() const;
  std::wstring ToString() const;
  bool operator==(const Channel& other) const;
};

// A record's channel: its number in the node's data messages and its layout.
using ChannelPair = std::pair<uint32_t, Channel>;

}  // namespace velmora
