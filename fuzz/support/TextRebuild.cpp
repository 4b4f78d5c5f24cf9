/*
 * Decides whether an object can be expected to come back unchanged from its own text. The
 * overloads work downwards: a set asks its records, an axis block asks its descriptors, and a
 * descriptor checks its class, its kind and its settings. The first false ends the walk, so one
 * such descriptor makes the whole set false.
 */
#include "support/TextRebuild.h"

#include <memory>
#include <stdexcept>

#include "data/config/DualAxisConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/IOConfigurationDescriptor.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace velmora::fuzz {

namespace {

// A record without settings whose text builds settings.
template <class D>
bool GainsSettingsFromText(const AxisConfig& d) {
  // The cast gives null for another class, so a caller can try several D on one descriptor and
  // only a matching one counts.
  const auto* typed = dynamic_cast<const D*>(&d);
  if (typed == nullptr || typed->specificSensorSettings) return false;
  try {
    // Builds the object to find out; a text the constructor refuses gains no settings.
    return D(typed->ToString()).specificSensorSettings != nullptr;
  } catch (const std::runtime_error&) {
    return false;
  }
}

template <class D>
bool PayloadRebuilds(const AxisConfig& d) {
  const auto* typed = dynamic_cast<const D*>(&d);
  return typed == nullptr || !typed->specificSensorSettings ||
         TextRebuilds(*typed->specificSensorSettings);
}

}  // namespace

bool TextRebuilds(const SpecificSensorSettings& payload) {
  if (const auto* io = dynamic_cast<const IOConfiguration*>(&payload)) {
    for (const auto& d : io->ioConfigs) {
      // A null entry casts to null too and is passed over.
      const auto* common = dynamic_cast<const IOConfigurationDescriptorCommon*>(d.get());
      if (common != nullptr && !common->ioCommonDescriptor) return false;
    }
  }
  return true;
}

bool TextRebuilds(const AxisConfig& d) {
  if (dynamic_cast<const AxisConfigHeader*>(&d) != nullptr) return false;
  const bool capabilityClass = dynamic_cast<const SingleAxisCapability*>(&d) != nullptr ||
                               dynamic_cast<const OtherAxisCapability*>(&d) != nullptr;
  const bool printedAsCapability = d.GetDescriptorType() == AxisConfigDescriptorType::Capability;
  // An OtherAxisCapability of another kind compares true with false and stops here, as does a
  // configuration class of kind Capability.
  if (capabilityClass != printedAsCapability) return false;
  return !GainsSettingsFromText<TripleAxisConfig>(d) &&
         !GainsSettingsFromText<SingleAxisConfig>(d) &&
         !GainsSettingsFromText<SingleAxisCapability>(d) &&
         !GainsSettingsFromText<OtherAxisConfig>(d) &&
         !GainsSettingsFromText<OtherAxisCapability>(d) && PayloadRebuilds<OtherAxisConfig>(d);
}

bool TextRebuilds(const AbstractConfig& record) {
  const auto* block = dynamic_cast<const GenericSensorConfig*>(&record);
  if (block == nullptr) return true;
  for (const auto& d : block->axisConfigs) {
    // Null entries are skipped, not counted as a difference.
    if (d && !TextRebuilds(*d)) return false;
  }
  return true;
}

bool TextRebuilds(const VelmoraConfig& set) {
  for (const auto& [type, record] : set.GetConfigs()) {
    if (record && !TextRebuilds(*record)) return false;
  }
  return true;
}

}  // namespace velmora::fuzz
