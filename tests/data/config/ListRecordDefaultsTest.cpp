// The list records and their entries state each default twice: as member
// initialisers and in their text declaration. A record read from its class
// name alone prints as a default-constructed one, but for the deliberate
// differences each row lists (keys whose text default differs on purpose).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/config/ADC2Config.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IOConfigurationDescriptor.h"
#include "data/config/KRynBoardConfig.h"

namespace velmora {
namespace list_record_defaults_test {

struct Row {
  const char* what;
  std::function<std::wstring()> fromDefaults;
  std::function<std::wstring()> fromClassName;
  // Each occurrence of `first` in the default text reads `second` from text.
  std::vector<std::pair<std::wstring, std::wstring>> deliberate;
};

std::wstring ReplaceAll(std::wstring s, const std::wstring& from, const std::wstring& to) {
  for (size_t at = s.find(from); at != std::wstring::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

TEST(ListRecordDefaults, TextDefaultsAgreeWithMemberDefaults) {
  const std::pair<std::wstring, std::wstring> cutoff = {L"--lowPassCutoffFrequency=100",
                                                        L"--lowPassCutoffFrequency=0"};
  const Row rows[] = {
      {"channel",
       [] { return ChannelConfig().ToString(); },
       [] { return ChannelConfig(L"ChannelConfig").ToString(); },
       {cutoff}},
      {"board",
       [] { return IndustrialBoardNonDiff().ToString(); },
       [] { return IndustrialBoardNonDiff(L"IndustrialBoardNonDiff").ToString(); },
       {}},
      {"IEPE supply",
       [] { return IEPE_voltage().ToString(); },
       [] { return IEPE_voltage(L"IEPEVoltage").ToString(); },
       {}},
      {"K-Ryn block",
       [] { return KrynBoardConfig().ToString(); },
       [] { return KrynBoardConfig(L"KrynBoardConfig").ToString(); },
       {}},
      {"group",
       [] { return ADCGroupDescriptor().ToString(); },
       [] { return ADCGroupDescriptor(L"ADCGroup").ToString(); },
       {{L"--samplingChannel=255", L"--samplingChannel=0"}, {L"--wordSize=16", L"--wordSize=0"}}},
      {"input",
       [] { return ADCInputDescriptor().ToString(); },
       [] { return ADCInputDescriptor(L"ADCInput").ToString(); },
       {}},
      {"ADC2 block",
       [] { return ADC2Config().ToString(); },
       [] { return ADC2Config(L"ADC2Config").ToString(); },
       {}},
      {"axis chain",
       [] { return GenericSensorConfig(ConfigType::QuadAxisConfig).ToString(); },
       [] { return GenericSensorConfig(L"QuadAxisConfig", ConfigType::QuadAxisConfig).ToString(); },
       {}},
      {"port",
       [] { return IOConfigurationDescriptorSpecific(0).ToString(); },
       [] {
         return IOConfigurationDescriptorSpecific(L"IOConfigurationDescriptorSpecific").ToString();
       },
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::wstring expected = row.fromDefaults();
    for (const auto& [from, to] : row.deliberate) {
      ASSERT_NE(expected.find(from), std::wstring::npos);
      expected = ReplaceAll(expected, from, to);
    }
    EXPECT_EQ(row.fromClassName(), expected);
  }
}

}  // namespace list_record_defaults_test
}  // namespace velmora
