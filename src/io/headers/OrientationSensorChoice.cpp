/*
 * Derives the sensor choice for each of the three orientation inputs from a node's configuration.
 * The legacy record is first reduced to a number (1 on, 0 off, -1 absent), and choose falls back
 * on it only when none of the listed three-axis descriptors exists. The configuration is only
 * read.
 */
#include "io/headers/OrientationSensorChoice.h"

#include <initializer_list>

#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace velmora {

namespace {

template <class Record>
bool samplesAndTransmits(const Record& r) {
  return r.enableSampling && r.enableTransmit;
}

// `legacy`: the legacy record's sample-and-transmit state, or -1 without one.
uint8_t choose(const VelmoraConfig& config, std::initializer_list<uint8_t> tripleIDs, int legacy) {
  // List order is priority. With {0, 5, 8}, a configuration that describes 5 (not transmitting)
  // and 8 (transmitting) yields kOff, because 5 is found first and ends the search.
  for (const uint8_t id : tripleIDs) {
    if (!config.HasConfig(ConfigType::TripleAxisConfig, id,
                          AxisConfigDescriptorType::Configuration)) {
      continue;
    }
    // Only the first one found counts: a node has one active sensor per kind.
    return samplesAndTransmits(config.GetTripleAxisConfig(id)) ? id : OrientationSensorChoice::kOff;
  }
  if (legacy < 0) return OrientationSensorChoice::kUnchanged;
  return legacy != 0 ? OrientationSensorChoice::kLegacy : OrientationSensorChoice::kOff;
}

int legacyAccelerometer(const VelmoraConfig& config) {
  // The plain record decides even when it is switched off; the extended one is consulted only when
  // the plain one is absent.
  if (config.HasConfig(ConfigType::AccelConfig)) {
    return samplesAndTransmits(config.GetAccelConfig()) ? 1 : 0;
  }
  if (config.HasConfig(ConfigType::AccelConfigExt)) {
    return samplesAndTransmits(config.GetAccelConfigExt()) ? 1 : 0;
  }
  return -1;
}

int legacyCompass(const VelmoraConfig& config) {
  if (!config.HasConfig(ConfigType::CompassConfig)) return -1;
  return samplesAndTransmits(config.GetCompassConfig()) ? 1 : 0;
}

int legacyGyroscope(const VelmoraConfig& config) {
  if (!config.HasConfig(ConfigType::GyroConfig)) return -1;
  return samplesAndTransmits(config.GetGyroConfig()) ? 1 : 0;
}

}  // namespace

OrientationSensorChoice OrientationSensorChoice::Of(const VelmoraConfig& config) {
  OrientationSensorChoice c;
  c.accelerometer = choose(config, {0, 5, 8}, legacyAccelerometer(config));
  c.compass = choose(config, {2, 7}, legacyCompass(config));
  c.gyroscope = choose(config, {1, 6, 9}, legacyGyroscope(config));
  return c;
}

}  // namespace velmora
