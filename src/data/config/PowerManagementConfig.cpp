#include "data/config/PowerManagementConfig.h"

#include "data/RecordText.h"
#include "data/config/DescriptorLength.h"
#include "data/config/ItemLayout.h"

namespace velmora {

// ---------------------------------------------------------------------------
// Base: the header; its text errors are reported as this constructor's.

VM_POWER_FAMILY_TEXT_CONSTRUCTORS(PowerManagementConfig)

// ---------------------------------------------------------------------------
// Kinds: their own bits in byte 2 beside the instance, then their fields.

#define VM_POWER_CONFIG_KIND(Kind, Id, Length, ...)                                  \
  VM_ITEM_KIND(PowerManagementConfig, Kind, PowerManagementDescriptorID::Id, Length, \
               Kind##Layout().FixedLength(), __VA_ARGS__)

VM_POWER_CONFIG_KIND(PowerManagementConfigUniPolar, UniPolar, K::kLength,
                     .Flag("enableSupply", &K::enableSupply, Bit(2, 0))
                         .Flag("useSupplyOnDemand", &K::useSupplyOnDemand, Bit(2, 1))
                         .Unsigned("dropoutVoltage", &K::dropoutVoltage, Bits(2, 4, 3))
                         .Float("outputVoltage", &K::outputVoltage, 3))

VM_POWER_CONFIG_KIND(PowerManagementConfigBiPolar, BiPolar, K::kLength,
                     .Flag("enableSupply", &K::enableSupply, Bit(2, 0))
                         .Flag("useSupplyOnDemand", &K::useSupplyOnDemand, Bit(2, 1))
                         .Unsigned("dropoutVoltage", &K::dropoutVoltage, Bits(2, 4, 3))
                         .Float("posOutputVoltage", &K::posOutputVoltage, 3)
                         .Float("negOutputVoltage", &K::negOutputVoltage, 7))

VM_POWER_CONFIG_KIND(PowerManagementConfigCharging, Charging, K::kFixedLength,
                     .Flag("enableCharger", &K::enableCharger, Bit(2, 0))
                         .Flag("enableTemperatureCompensation", &K::enableTemperatureCompensation,
                               Bit(2, 1))
                         .Unsigned("chargeCurrentLimit", &K::chargeCurrentLimit, Whole(3, 2))
                         .VariableBytes("applicationData", &K::applicationData, 5))

}  // namespace velmora
