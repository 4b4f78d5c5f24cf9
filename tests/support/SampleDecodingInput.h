#pragma once
// One entry for outside bytes into sample decoding, shared by the mutation
// test and the fuzz target: the bytes are decoded as one sample message of
// three nodes of one source, then timed and given their battery state and
// signal strength, as the data path does. One node cuts every channel by the
// legacy sizes; one maps its channels to every kind of layout the decoder
// knows, including layouts that ask for more bytes than they take and GPS
// blocks shorter than the receiver's record; one is a motion node. Each is
// decoded twice, copied sample by sample and in place in one call. It checks
// what must hold for any input and aborts with a message when something does
// not, so both a test run and a fuzzer stop on it. Header-only and free of
// the test framework.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "data/SampleSlots.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraSamples.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GyroConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "support/SampleMessages.h"

namespace velmora::test {

namespace sample_input {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "sample decoding input check failed: %s\n", what);
  std::abort();
}

inline void expect(bool condition, const char* what) {
  if (!condition) fail(what);
}

constexpr uint32_t kLegacyNode = 1;
constexpr uint32_t kMappedNode = 2;
constexpr uint32_t kMotionNode = 3;
constexpr uint64_t kMappedSerial = 0xF022ED0001;

inline Channel layout(uint8_t wordSize, uint8_t values, ConfigType type, uint8_t sensorID = 0,
                      uint8_t instanceMask = 1) {
  return Channel(wordSize, values, type, instanceMask, sensorID);
}

// The mapped node's channels: one of each kind, several of them odd.
inline void addMappedLayouts() {
  std::vector<Channel> c;
  c.push_back(layout(16, 3, ConfigType::TripleAxisConfig, 0));
  c.push_back(layout(16, 6, ConfigType::TripleAxisConfig, 1));  // gyroscope with extras
  c.push_back(layout(24, 3, ConfigType::AccelConfigExt, 0));
  Channel statusEntry(0, 0, ConfigType::StatusConfig);
  statusEntry.conversionFactors = TransformSample::getStatusFactors(1);
  c.push_back(statusEntry);
  Channel legacyStatus(8, 3, ConfigType::StatusConfig);
  legacyStatus.conversionFactors = TransformSample::getStatusFactors(0);
  c.push_back(legacyStatus);
  c.push_back(layout(24, 2, ConfigType::SingleAxisConfig, 2, 0x05));
  Channel ima = layout(16, 3, ConfigType::IMAConfig);
  ima.disabledAxes = 1;  // every position is still read: one word past its size
  c.push_back(ima);
  c.push_back(layout(32, 1, ConfigType::RTCConfig));
  c.push_back(layout(16, 2, ConfigType::ADC2Config, 0));
  c.push_back(layout(0, 6, ConfigType::OtherAxisConfig, 2));  // shorter than the record
  c.push_back(layout(12, 2, ConfigType::Custom));
  Channel noFactors = layout(8, 4, ConfigType::Custom);
  noFactors.conversionFactors.clear();
  c.push_back(noFactors);
  Channel fixedPoint = layout(16, 2, ConfigType::Custom);
  fixedPoint.dataType = 2;
  fixedPoint.fixedPointQ = 40;
  c.push_back(fixedPoint);
  c.push_back(layout(16, 3, ConfigType::TripleAxisConfig, 4));  // unknown sensor
  c.push_back(layout(16, 2, ConfigType::RadioConfig));          // not a sample layout
  c.push_back(layout(0, 5, ConfigType::Custom));
  c.push_back(layout(16, 1, ConfigType::SingleAxisConfig, 1));
  c.push_back(layout(32, 255, ConfigType::Custom));  // 1020 bytes
  Channel allLeftOut = layout(16, 3, ConfigType::TripleAxisConfig, 0);
  allLeftOut.disabledAxes = 0xFF;
  c.push_back(allLeftOut);
  for (size_t i = 0; i < c.size(); ++i) {
    TransformSample::addCustomChannel(kMappedSerial, static_cast<int32_t>(i), c[i]);
  }
}

inline std::shared_ptr<VelmoraConfig> mappedNodeConfig() {
  auto adc = std::make_shared<ADC2Config>();
  adc->groups.resize(2);
  adc->groups[0].samplingChannel = 8;
  adc->groups[1].samplingChannel = 30;
  adc->inputs.resize(3);
  adc->inputs[0].samplingChannel = 8;
  adc->inputs[0].inputADCIndex = 3;
  adc->inputs[1].samplingChannel = 8;
  adc->inputs[1].inputADCIndex = 3;  // the same index twice
  adc->inputs[2].samplingChannel = 30;
  adc->inputs[2].inputADCIndex = 0;
  auto gps = std::make_shared<GPSConfiguration>();
  gps->gpsType = 1;
  gps->enableAltEllipsoid = gps->enableEHPE = gps->enableEVPE = true;
  gps->enableETE = gps->enableEHVE = true;
  auto other = std::make_shared<OtherAxisConfig>(2, 1, 0);
  other->specificSensorSettings = gps;
  return setOf(
      {radio(2000, 40), globalSampling(500), adc, axisBlock(ConfigType::OtherAxisConfig, {other})});
}

// One source with its three nodes, set up once.
struct Source {
  TransformSample transformer{L"sample input", SourceKind::File};

  Source() {
    auto compass = std::make_shared<CompassConfig>();
    compass->hardwareType = 2;  // no range factor
    transformer.addConfig(kLegacyNode, setOf({std::make_shared<AccelConfig>(), compass,
                                              std::make_shared<GyroConfig>(), radio(2000, 40, 0)}));
    transformer.setSerialNr(kMappedNode, serialReply(kMappedSerial));
    addMappedLayouts();
    transformer.addConfig(kMappedNode, mappedNodeConfig());
    transformer.setVersion(kMotionNode, versionReply(ServiceHardwareTypeID::TarsynMini));
    transformer.addConfig(kMotionNode, motionNodeConfig(200));
  }

  static Source& Get() {
    static Source source;
    return source;
  }
};

}  // namespace sample_input

// The place, the triples (to the bit), the scalar values, the value lists
// and the status entries of two samples.
inline bool sameDecodedValues(const Sample& a, const Sample& b) {
  const auto same = [](double x, double y) {
    return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
  };
  const auto same3 = [&](const Vector3& x, const Vector3& y) {
    return same(x.x, y.x) && same(x.y, y.y) && same(x.z, y.z);
  };
  if (a.seqNr != b.seqNr || a.slot != b.slot || a.index != b.index) return false;
  if (a.hasAccelerometer != b.hasAccelerometer || !same3(a.accelerometer, b.accelerometer) ||
      a.hasCompass != b.hasCompass || !same3(a.compass, b.compass) ||
      a.hasGyroscope != b.hasGyroscope || !same3(a.gyroscope, b.gyroscope) ||
      a.hasAccelerometerHighG != b.hasAccelerometerHighG ||
      !same3(a.accelerometerHighG, b.accelerometerHighG)) {
    return false;
  }
  if (a.hasPressure != b.hasPressure || !same(a.pressure, b.pressure) ||
      a.hasTemperature != b.hasTemperature || !same(a.temperature, b.temperature) ||
      a.hasRtc != b.hasRtc || a.rtc != b.rtc || a.hasQuaternion != b.hasQuaternion ||
      !same(a.quaternion.w, b.quaternion.w) || !same(a.quaternion.x, b.quaternion.x)) {
    return false;
  }
  const auto sameList = [&](const std::vector<double>& x, const std::vector<double>& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), same);
  };
  if (!sameList(a.ima, b.ima) || a.custom.size() != b.custom.size()) return false;
  for (auto x = a.custom.begin(), y = b.custom.begin(); x != a.custom.end(); ++x, ++y) {
    if (x->first != y->first || !sameList(x->second, y->second)) return false;
  }
  if (a.status.size() != b.status.size()) return false;
  for (auto x = a.status.begin(), y = b.status.begin(); x != a.status.end(); ++x, ++y) {
    if (x->first != y->first || !same(x->second.value, y->second.value) ||
        x->second.raw != y->second.raw || x->second.statusVersion != y->second.statusVersion) {
      return false;
    }
  }
  return true;
}

// Decodes the bytes as a sample message of each node and takes it down the
// data path.
inline void FeedSampleMessage(const uint8_t* data, size_t size) {
  using namespace sample_input;
  TransformSample& t = Source::Get().transformer;
  const auto length = static_cast<uint32_t>(size);
  const uint32_t sn = size == 0 ? 0 : data[size - 1] * 7u + length;
  for (uint32_t node : {kLegacyNode, kMappedNode, kMotionNode}) {
    VelmoraSamples decoder(sn, 3, node, t);
    decoder.parse(data, length);
    const uint32_t samplesBytes = decoder.count * decoder.sampleSize;
    expect(
        decoder.count == 0 || 1 + decoder.GetChannelMask().EncodedSize() + samplesBytes == length,
        "the samples and the mask do not fill the message");

    std::vector<Sample> samples;
    for (uint32_t k = 0; k < decoder.count; ++k) decoder.getSample(t, k, samples);
    expect(samples.size() == decoder.count, "a sample went missing");

    // Read in place and taken in one call, as the data decoder takes them:
    // the same samples.
    VelmoraSamples inPlace(sn, 3, node, t);
    inPlace.parseInPlace(data, length);
    expect(inPlace.count == decoder.count && inPlace.sampleSize == decoder.sampleSize,
           "the message is cut otherwise in place");
    std::vector<Sample> oneCall;
    uint32_t taken = 0;
    inPlace.getSamples(t, oneCall, taken);
    expect(taken == decoder.count && oneCall.size() == samples.size(),
           "one call took another number of samples");
    for (size_t k = 0; k < samples.size(); ++k) {
      expect(sameDecodedValues(samples[k], oneCall[k]), "a sample differs taken in one call");
    }
    // Without a decoder object where the thread keeps the message's plan
    // (the decoders above kept it), into stale samples of a lent vector: the
    // same samples, each as a new one, or nothing done and nothing left.
    std::vector<Sample> refilled(samples.size() % 3 + 1);
    for (Sample& stale : refilled) {
      stale.SetRssi(-50);
      stale.SetAdcValue(1, 0.5);
      stale.SetStatusValue(9, StatusValue{1, 50.0, 50});
    }
    bool took = false;
    {
      SampleSlots::Lend lend(refilled);
      SampleSlots::Refill refill(refilled, SampleSlots::Take(refilled));
      uint32_t keptTaken = 0;
      took = VelmoraSamples::decodeCached(data, length, sn, 3, *t.decodingState(node),
                                          t.getTimingInfo(node), refill, keptTaken);
      expect(keptTaken == (took ? decoder.count : 0u), "decodeCached took another number");
    }
    expect(refilled.size() == (took ? samples.size() : 0u),
           "stale samples left beside those decoded in place");
    for (size_t k = 0; took && k < samples.size(); ++k) {
      expect(sameDecodedValues(samples[k], refilled[k]) && !refilled[k].hasRssi &&
                 refilled[k].adc.empty(),
             "a sample differs decoded without a decoder object");
    }
    try {
      decoder.getSample(t, decoder.count, samples);
      fail("a sample beyond the count was decoded");
    } catch (const std::runtime_error&) {
    }

    const TimingSettings settings = t.getTimingSettings(node, decoder.count, sn);
    for (Sample& s : samples) {
      t.setTimeAndLost(node, s, settings, true);
      t.updateNodeStatus(node, s.status);
      const auto found = s.status.find(9);
      expect(found == s.status.end() || (found->second.value >= 0 && found->second.value <= 100),
             "a battery percentage outside 0 to 100");
    }
    if (!samples.empty()) {
      t.setRssi(node, static_cast<int16_t>(sn), samples.front());
    }
  }
}

// Valid messages to start from: a motion node's message, one that sets
// several odd layouts of the mapped node, and one of legacy channels.
inline std::vector<std::vector<uint8_t>> SampleDecodingSeeds() {
  std::vector<std::vector<uint8_t>> motion;
  for (int i = 0; i < 4; ++i) motion.push_back(motionSample(i, 3900));
  const std::vector<uint8_t> mapped = concat({words({1, 2, 3}),
                                              {0x03, 0x10},
                                              {2},
                                              words({4, 5}),
                                              {0, 0, 0, 9},
                                              {3, 1, 2, 3, 4, 5},
                                              words({6, 7})});
  const std::vector<uint8_t> legacy = concat({words({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                              {2},
                                              words({10, 11}),
                                              words({12, 13}),
                                              {0x65, 0, 0, 0},
                                              words({16384, 0, 0, 0})});
  return {sampleMessage(motionChannels(), motion),
          sampleMessage({0, 3, 6, 7, 9, 12}, {mapped, mapped}),
          sampleMessage({0, 1, 2, 7, 8, 9, 11}, {legacy, legacy})};
}

}  // namespace velmora::test
