#pragma once
// Building blocks for tests and benchmarks of the sample path: identity
// replies, configuration sets, and sample messages built from a channel list
// and sample bytes. Header-only and free of the test framework, so the
// benchmarks and the fuzz entry use them too.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/DBF.h"
#include "data/ServiceMessage.h"
#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "data/config/ZuvoDAQChannelConfig.h"
#include "data/config/ZuvoDAQSettings.h"

namespace velmora::test {

// A version reply in the long form, with a payload (as a node sends it).
inline ServiceResponseGetVersion versionReply(ServiceHardwareTypeID hardware, uint8_t major = 0,
                                              uint8_t minor = 0, uint8_t patch = 0) {
  const auto hw = static_cast<uint32_t>(hardware);
  const std::vector<uint8_t> m{0,
                               0,
                               0,
                               0x41,
                               uint8_t(hw >> 24),
                               uint8_t(hw >> 16),
                               uint8_t(hw >> 8),
                               uint8_t(hw),
                               0,
                               0,
                               0,
                               0,
                               0,
                               major,
                               minor,
                               patch};
  return ServiceResponseGetVersion(m, 3, static_cast<uint32_t>(m.size()));
}

inline ServiceResponseGetSerialNr serialReply(uint64_t serial) {
  ServiceResponseGetSerialNr s;
  s.serialNr = serial;
  return s;
}

inline std::shared_ptr<VelmoraConfig> setOf(
    const std::vector<std::shared_ptr<AbstractConfig>>& records) {
  auto set = std::make_shared<VelmoraConfig>();
  for (const auto& r : records) set->AddConfig(r);
  return set;
}

inline std::shared_ptr<GenericSensorConfig> axisBlock(
    ConfigType type, std::vector<std::shared_ptr<AxisConfig>> descriptors) {
  auto block = std::make_shared<GenericSensorConfig>(type);
  block->axisConfigs = std::move(descriptors);
  return block;
}

// A complete three-axis descriptor (with its sensor's settings), as the text
// form builds it, sampled on `channel` with 16-bit words.
inline std::shared_ptr<TripleAxisConfig> tripleAxis(uint8_t sensorID, uint8_t channel,
                                                    uint16_t sensitivity) {
  auto d = std::make_shared<TripleAxisConfig>(
      L"TripleAxisConfig --headerRevision=1 --descriptorType=0 --sensorID=" +
      std::to_wstring(sensorID));
  d->instanceMask = 1;
  d->samplingChannel = channel;
  d->wordSize = 16;
  d->sensitivity = sensitivity;
  return d;
}

// A data-acquisition input (single axis, sensor ID 2) of the instances in
// `instanceMask`, its front end the second one at gain 1; sampled on
// `channel` (255: none) with words of `wordSize` bits.
inline std::shared_ptr<SingleAxisConfig> zuvoInput(uint8_t instanceMask, uint8_t channel = 255,
                                                   uint8_t wordSize = 16) {
  auto input = std::make_shared<SingleAxisConfig>(2, 1, 0);
  input->instanceMask = instanceMask;
  input->samplingChannel = channel;
  input->wordSize = wordSize;
  auto items = std::make_shared<ZuvoDAQSettings>();
  auto stage = std::make_shared<ZuvoDAQChannelConfigInputStage>();
  stage->activeFrontEndSelect = 2;
  items->channelConfigs.push_back(stage);
  auto gain = std::make_shared<ZuvoDAQChannelConfigHardwareGain>();
  gain->gain = 1;
  items->channelConfigs.push_back(gain);
  input->specificSensorSettings = items;
  return input;
}

inline std::shared_ptr<GlobalSamplingConfig> globalSampling(uint16_t freq) {
  auto g = std::make_shared<GlobalSamplingConfig>();
  g->freq = freq;
  return g;
}

inline std::shared_ptr<RadioConfig> radio(uint16_t slotFrequency, uint8_t slots,
                                          uint32_t version = 1) {
  auto r = std::make_shared<RadioConfig>();
  r->slotFrequency = slotFrequency;
  r->nSlots = slots;
  r->radioConfigVersion = version;
  return r;
}

// A sample message: the length byte (the low 8 bits of the length), the mask
// of `channels` (first width 6), then every sample's bytes.
inline std::vector<uint8_t> sampleMessage(const std::vector<uint32_t>& channels,
                                          const std::vector<std::vector<uint8_t>>& samples) {
  DBF mask(6);
  for (uint32_t c : channels) mask.Set(c, true);
  std::vector<uint8_t> message(1 + mask.EncodedSize());
  mask.GetBytes(message.data() + 1);
  for (const auto& s : samples) message.insert(message.end(), s.begin(), s.end());
  message[0] = static_cast<uint8_t>(message.size());
  return message;
}

// Big-endian 16-bit words as bytes.
inline std::vector<uint8_t> words(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> out;
  for (int32_t v : values) {
    out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8));
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A motion node as it is usually configured: accelerometer (channel 0, 4 g),
// gyroscope (1, 2000 deg/s) and compass (2) three-axis at 16 bits, status of
// the measurement-id layout on channel 3, on a radio of 40 slots at 2000 Hz.
inline std::shared_ptr<VelmoraConfig> motionNodeConfig(uint16_t rate) {
  auto status = std::make_shared<StatusConfig>();
  status->statusVersion = 1;
  status->samplingChannel = 3;
  return setOf({radio(2000, 40), globalSampling(rate), status,
                axisBlock(ConfigType::TripleAxisConfig,
                          {tripleAxis(0, 0, 4), tripleAxis(1, 1, 2000), tripleAxis(2, 2, 0)})});
}

// The channels of a motion node's sample message, and one sample: three
// triples and a battery-voltage entry (measurement id 0, 5 mV units).
inline const std::vector<uint32_t>& motionChannels() {
  static const std::vector<uint32_t> channels{0, 1, 2, 3};
  return channels;
}

inline std::vector<uint8_t> motionSample(int32_t step, uint16_t millivolts) {
  const uint16_t battery = static_cast<uint16_t>((millivolts / 5) & 0x0FFF);
  return concat({words({120 + step, -340, 16384 - step}),
                 words({5 * step, -7, 31}),
                 words({2100, -1300 + step, 450}),
                 {static_cast<uint8_t>(battery >> 8), static_cast<uint8_t>(battery)}});
}

}  // namespace velmora::test
