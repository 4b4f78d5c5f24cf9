// The small descriptor items (power-management kinds and lists, I/O port
// modes, the channel-item families) are declared through shared layout code;
// their log lines must still name the item's own constructor, in the item's
// own file, at a line of that constructor's definition. Lines are looked up in
// the sources, so moving code keeps the test true while a line that names the
// shared code fails it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/config/IOModeDescriptor.h"
#include "data/config/PowerManagementCapability.h"
#include "data/config/PowerManagementConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/ZuvoDAQChannelCapability.h"
#include "data/config/ZuvoDAQChannelConfig.h"
#include "support/LogSites.h"

namespace velmora {
namespace item_log_sites_test {

// The first byte is 7 but only five bytes exist, so the power kind given a length of 5 refuses
// with "5 < 7". At namespace scope the array can be used by the rows' lambdas, which capture
// nothing.
const std::vector<uint8_t> kFive = {0x07, 0x00, 0x00, 0x00, 0x00};

// A family's shared keys are parsed by its base constructor, so a bad shared key must name that
// one: PowerManagementConfigBiPolar given --instance=x logs as PowerManagementConfig, while
// PowerManagementCapabilityCharging given --maxChargeCurrent=x logs under its own name.
TEST(ItemLogSites, EveryLineNamesTheItemsOwnConstructor) {
  // A row holds a label, the action that logs, the source file, a snippet of the expected line,
  // the qualified constructor and the message text. The snippet must match the source: for kinds
  // and families it is the macro use that defines the constructor, for lists the line that passes
  // std::source_location::current() to the shared ReadItems, since a location taken inside
  // ReadItems would name that function instead.
  const test::SiteRow rows[] = {
      {"a power kind's short bytes", [] { PowerManagementConfigUniPolar(kFive.data(), 5); },
       "src/data/config/PowerManagementConfig.cpp",
       "VM_POWER_CONFIG_KIND(PowerManagementConfigUniPolar,",
       "velmora::PowerManagementConfigUniPolar::PowerManagementConfigUniPolar",
       "_descrLength < descrLength: 5 < 7"},
      {"a power kind's text error",
       [] { PowerManagementCapabilityCharging(L"X --maxChargeCurrent=x"); },
       "src/data/config/PowerManagementCapability.cpp",
       "VM_POWER_CAPABILITY_KIND(PowerManagementCapabilityCharging,",
       "velmora::PowerManagementCapabilityCharging::PowerManagementCapabilityCharging",
       "PowerManagementCapabilityCharging exception: "},
      {"a power header's text error", [] { PowerManagementConfigBiPolar(L"X --instance=x"); },
       "src/data/config/PowerManagementConfig.cpp",
       "VM_POWER_FAMILY_TEXT_CONSTRUCTORS(PowerManagementConfig)",
       "velmora::PowerManagementConfig::PowerManagementConfig",
       "PowerManagementConfig exception: "},
      {"a power list's bad length", [] { PowerManagementSettings(kFive.data(), 0, 5); },
       "src/data/config/PowerManagementSettings.cpp",
       "ReadItems<ConfigKinds>(std::source_location::current(), data,",
       "velmora::PowerManagementSettings::PowerManagementSettings",
       "PowerManagementSettings invalid length: "},
      {"a power list's unknown text kind",
       [] { PowerManagementCapabilities(L"--powerCapability=\"X --descrID=3\""); },
       "src/data/config/PowerManagementSettings.cpp",
       "ReadItems<CapabilityKinds>(std::source_location::current(), ListText().Entries(",
       "velmora::PowerManagementCapabilities::PowerManagementCapabilities",
       "Unknown capability type: 3"},
      {"an I/O mode's short bytes",
       [] {
         // No byte here is 9, so the 9 in "5 < 9" is the length this mode needs, not one stated by
         // the data. The array is local to the lambda because nothing is captured.
         const uint8_t sync[] = {0x02, 0, 0, 0, 0};
         IOModeDescriptorSync(sync, 5);
       },
       "src/data/config/IOModeDescriptor.cpp", "VM_IO_MODE_KIND(IOModeDescriptorSync,",
       "velmora::IOModeDescriptorSync::IOModeDescriptorSync", "_descrLength < descrLength: 5 < 9"},
      {"an I/O mode's text error", [] { IOModeDescriptorTriggerOutput(L"X --pulseDuration=x"); },
       "src/data/config/IOModeDescriptor.cpp", "VM_IO_MODE_KIND(IOModeDescriptorTriggerOutput,",
       "velmora::IOModeDescriptorTriggerOutput::IOModeDescriptorTriggerOutput",
       "IOModeDescriptorTriggerOutput exception: "},
      {"a channel-item family's text error",
       [] { ZuvoDAQChannelConfigHardwareGain(L"X --descrID=four"); },
       "src/data/config/ZuvoDAQChannelConfig.cpp",
       "VM_ZUVO_FAMILY_TEXT_CONSTRUCTORS(ZuvoDAQChannelConfig)",
       "velmora::ZuvoDAQChannelConfig::ZuvoDAQChannelConfig", "ZuvoDAQChannelConfig exception: "},
      {"the other channel-item family's text error",
       [] { ZuvoDAQChannelCapabilityADC(L"X --descrID=-"); },
       "src/data/config/ZuvoDAQChannelCapability.cpp",
       "VM_ZUVO_FAMILY_TEXT_CONSTRUCTORS(ZuvoDAQChannelCapability)",
       "velmora::ZuvoDAQChannelCapability::ZuvoDAQChannelCapability",
       "ZuvoDAQChannelCapability exception: "},
  };
  // Up to here the lambdas are only stored; the constructors run, and log, when this call invokes
  // them.
  test::ExpectLogSites(rows);
}

}  // namespace item_log_sites_test
}  // namespace velmora
