#pragma once
// Whether an object's text builds it again as it is. The text forms are
// specified to differ from the wire forms in a few places, and a target
// compares an object read from bytes with the object its text builds only
// where none of these applies (elsewhere it checks that the text is stable
// after one round trip):
// - a descriptor of a kind no class models prints its header options only
//   and reads back as the block type's configuration class;
// - a block prints a descriptor by its kind (1 capability, anything else
//   configuration) and its text reader builds the class of that kind, so a
//   descriptor whose class and kind disagree (a capability of kind 2, the
//   text default, or a configuration of kind 1) comes back as another class;
// - a sensor record without its settings kind (its bytes did not carry them)
//   reads back from text with the kind's defaults, which the text reader
//   always builds;
// - a common I/O configuration descriptor holding no common-mode part prints
//   as its bare name and reads back holding a default gateway-synchronisation
//   part.

#include "data/VelmoraConfig.h"
#include "data/config/AbstractConfig.h"
#include "data/config/AxisConfig.h"

namespace velmora {
class SpecificSensorSettings;
}

namespace velmora::fuzz {

bool TextRebuilds(const SpecificSensorSettings& payload);
bool TextRebuilds(const AxisConfig& descriptor);
bool TextRebuilds(const AbstractConfig& record);
bool TextRebuilds(const VelmoraConfig& set);

}  // namespace velmora::fuzz
