#include "data/config/PowerManagementCapability.h"

#include "data/RecordText.h"
#include "data/config/DescriptorLength.h"
#include "data/config/ItemLayout.h"

namespace velmora {

// ---------------------------------------------------------------------------
// Base

PowerManagementCapability::PowerManagementCapability(PowerManagementDescriptorID id)
    : descrID(id) {}

PowerManagementCapability::PowerManagementCapability(const uint8_t* data, unsigned length)
    : descrID(PowerManagementDescriptorID::None) {
  detail::AssignPowerItemHeader(
      *this, detail::ReadPowerItemHeader(data, length, "PowerManagementCapability"));
}

PowerManagementCapability::PowerManagementCapability(const std::wstring& text)
    : PowerManagementCapability(text, PowerManagementDescriptorID::None) {}

PowerManagementCapability::PowerManagementCapability(const std::wstring& text,
                                                     PowerManagementDescriptorID whenAbsent)
    : descrID(whenAbsent) {
  auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "PowerManagementCapability exception: ", -1);
  detail::AssignPowerItemHeader(*this, detail::ReadPowerItemHeader(parsed, whenAbsent));
}

const boost::program_options::options_description&
PowerManagementCapability::GetOptionDescription() {
  static const text::OptionSet set =
      detail::PowerItemHeaderOptions("PowerManagementCapability Options");
  return set.Description();
}

unsigned PowerManagementCapability::GetLength() const { return descrLength; }

unsigned PowerManagementCapability::GetBytes(ByteWriter& out) const {
  detail::WritePowerItemHeader(out, GetLength(), static_cast<uint8_t>(descrID), instance,
                               "PowerManagementCapability");
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementCapability::ToString() const {
  return detail::PowerItemHeaderText(GetLength(), static_cast<uint8_t>(descrID), instance);
}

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
