// The small descriptor items (power-management kinds and lists, I/O port
// modes) are declared through shared layout code; their log lines must still
// name the item's own constructor, in the item's own file, at a line of that
// constructor's definition. Lines are looked up in the sources, so moving
// code keeps the test true while a line that names the shared code fails it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/config/IOModeDescriptor.h"
#include "data/config/PowerManagementCapability.h"
#include "data/config/PowerManagementConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "support/LogCapture.h"
#include "support/SourceText.h"

namespace velmora {
namespace {

using test::LogCapture;

struct SiteRow {
  const char* what;
  std::function<void()> run;  // may throw
  const char* file;           // from the project's root
  const char* snippet;        // on the one line the log line must name
  const char* function;
  const char* message;  // the start of the message
};

const std::vector<uint8_t> kFive = {0x07, 0x00, 0x00, 0x00, 0x00};

TEST(ItemLogSites, EveryLineNamesTheItemsOwnConstructor) {
  const SiteRow rows[] = {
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
       ": PowerManagementItem(text, whenAbsent, std::source_location::current())",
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
       "ReadItems<CapabilityKinds>(std::source_location::current(), parsed.List(",
       "velmora::PowerManagementCapabilities::PowerManagementCapabilities",
       "Unknown capability type: 3"},
      {"an I/O mode's short bytes",
       [] {
         const uint8_t sync[] = {0x02, 0, 0, 0, 0};
         IOModeDescriptorSync(sync, 5);
       },
       "src/data/config/IOModeDescriptor.cpp", "VM_IO_MODE_KIND(IOModeDescriptorSync,",
       "velmora::IOModeDescriptorSync::IOModeDescriptorSync", "_descrLength < descrLength: 5 < 9"},
      {"an I/O mode's text error", [] { IOModeDescriptorTriggerOutput(L"X --pulseDuration=x"); },
       "src/data/config/IOModeDescriptor.cpp", "VM_IO_MODE_KIND(IOModeDescriptorTriggerOutput,",
       "velmora::IOModeDescriptorTriggerOutput::IOModeDescriptorTriggerOutput",
       "IOModeDescriptorTriggerOutput exception: "},
  };
  for (const SiteRow& row : rows) {
    SCOPED_TRACE(row.what);
    LogCapture log(1);
    try {
      row.run();
    } catch (const std::runtime_error&) {
      // Text errors are thrown after their line; the line is what counts here.
    }
    const auto sites = log.Sites();
    ASSERT_EQ(sites.size(), 1u);
    const LogCapture::Site& site = sites[0];
    EXPECT_EQ(site.message.rfind(row.message, 0), 0u) << site.message;
    EXPECT_EQ(site.function, row.function);
    const std::string file = row.file;
    EXPECT_TRUE(site.file.size() >= file.size() &&
                site.file.compare(site.file.size() - file.size(), file.size(), file) == 0)
        << site.file;
    EXPECT_EQ(site.line, test::LineOf(row.file, row.snippet));
  }
}

}  // namespace
}  // namespace velmora
