#include "data/config/PowerManagementCapability.h"

#include "data/RecordText.h"
#include "data/config/DescriptorLength.h"
#include "data/config/ItemLayout.h"

namespace velmora {

// ---------------------------------------------------------------------------
// Base: the header; its text errors are reported as this constructor's.

VM_POWER_FAMILY_TEXT_CONSTRUCTORS(PowerManagementCapability)

// ---------------------------------------------------------------------------
// Kinds: hardwareID in byte 2 beside the instance, then their fields.

#define VM_POWER_CAPABILITY_KIND(Kind, Id, Length, ...)                                  \
  VM_ITEM_KIND(PowerManagementCapability, Kind, PowerManagementDescriptorID::Id, Length, \
               Kind##Layout().FixedLength(), __VA_ARGS__)

VM_POWER_CAPABILITY_KIND(PowerManagementCapabilityUniPolar, UniPolar, K::kLength,
                         .Unsigned("hardwareID", &K::hardwareID, Bits(2, 4, 0))
                             .Unsigned("bitfield", &K::bitfield, Bits(3, 7, 4))
                             .Unsigned("applicationID", &K::applicationID, Bits(3, 3, 0)))

VM_POWER_CAPABILITY_KIND(PowerManagementCapabilityBiPolar, BiPolar, K::kLength,
                         .Unsigned("hardwareID", &K::hardwareID, Bits(2, 4, 0))
                             .Unsigned("bitfield", &K::bitfield, Bits(3, 7, 4))
                             .Unsigned("applicationID", &K::applicationID, Bits(3, 3, 0)))

VM_POWER_CAPABILITY_KIND(PowerManagementCapabilityCharging, Charging, K::kFixedLength,
                         .Unsigned("hardwareID", &K::hardwareID, Bits(2, 4, 0))
                             .Unsigned("maxChargeCurrent", &K::maxChargeCurrent, Whole(3, 2))
                             .VariableBytes("applicationData", &K::applicationData, 5))

}  // namespace velmora
