#pragma once
// The kind numbering of the data-acquisition channel items and the members
// every item kind declares; shared by the configuration items
// (ZuvoDAQChannelConfig.h) and the capability items
// (ZuvoDAQChannelCapability.h).

#include <cstdint>
#include <string>

namespace boost::program_options {
class options_description;
}

// The members that every item kind (configuration and capability) declares:
// the default constructor (its own kind), the constructors from an item's
// bytes and from its text, the two virtual operations and the option set. The
// family's .cpp defines them from one layout declaration per kind.
#define VM_ZUVO_ITEM_MEMBERS(Kind)                                    \
  Kind();                                                             \
  Kind(const uint8_t* data, unsigned length);                         \
  explicit Kind(const std::wstring& text);                            \
  unsigned GetBytes(uint8_t* buffer, unsigned offset) const override; \
  std::wstring ToString() const override;                             \
  static const boost::program_options::options_description& GetOptionDescription()

namespace velmora {

// Kind of a data-acquisition channel item, shared by the configuration and
// the capability items. 14 and every value above it name no kind.
enum class ZuvoDAQDescriptorID : uint8_t {
  InputStage = 0,
  SEHVFrontEnd = 1,
  DLVFrontEnd = 2,
  DCAFrontEnd = 3,
  HardwareGain = 4,
  HardwareBias = 5,
  CurrentSource = 6,
  UserPower = 7,
  TEDS = 8,
  AutoRail = 9,
  WakeupSource = 10,
  TriggerSource = 11,
  LedBehavior = 12,
  ADC = 13,
  None = 14,
};

// True for the kinds 0 to 13.
constexpr bool IsKnownZuvoDAQKind(ZuvoDAQDescriptorID id) {
  return static_cast<uint8_t>(id) < static_cast<uint8_t>(ZuvoDAQDescriptorID::None);
}

}  // namespace velmora
