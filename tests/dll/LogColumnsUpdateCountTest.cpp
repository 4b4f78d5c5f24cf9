#include <gtest/gtest.h>

#include <map>

#include "data/DeviceInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "dll/LogColumns.h"
#include "dll/LogColumnsSource.h"
#include "support/ContextScope.h"
#include "support/FacadeSeams.h"

namespace velmora {
namespace log_columns_update_count_test {

// A source whose nodes, sets and custom channels the test lays out.
class FakeSource : public LogColumnsSource {
public:
  struct Node {
    uint32_t id;
    VelmoraConfig config;
    uint64_t serial = 0;
  };
  std::vector<Node> nodes;
  std::map<uint64_t, std::map<uint32_t, Channel>> custom;

  std::vector<uint32_t> GetNodeIDs(const std::wstring& port) const override {
    std::vector<uint32_t> ids;
    if (port == L"COM3") {
      for (const auto& n : nodes) ids.push_back(n.id);
    }
    return ids;
  }
  VelmoraConfig GetConfiguration(const std::wstring&, uint32_t node) const override {
    for (const auto& n : nodes) {
      if (n.id == node) return n.config;
    }
    return VelmoraConfig();
  }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t node) const override {
    DeviceInfo info;
    for (const auto& n : nodes) {
      if (n.id == node) info.serialNr = n.serial;
    }
    return info;
  }
  std::map<uint32_t, Channel> GetCustomChannels(uint64_t serialNr) const override {
    const auto it = custom.find(serialNr);
    return it == custom.end() ? std::map<uint32_t, Channel>{} : it->second;
  }
};

VelmoraConfig withADC2Inputs(size_t inputs) {
  auto adc2 = std::make_shared<ADC2Config>();
  adc2->inputs.resize(inputs);
  VelmoraConfig c;
  c.AddConfig(adc2);
  return c;
}

// Single-axis analogue (sensor 2) configuration entries, one per instance.
VelmoraConfig withAnalogInstances(std::initializer_list<uint8_t> instances) {
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  for (uint8_t instance : instances) {
    auto entry = std::make_shared<SingleAxisConfig>(2, 1, 0);
    entry->instanceMask = static_cast<uint8_t>(1u << (instance - 1));
    block->axisConfigs.push_back(entry);
  }
  VelmoraConfig c;
  c.AddConfig(block);
  return c;
}

TEST(LogColumnsUpdateCount, AdcFromTheSecondGenerationAnalogueBlockKeepsTheSign) {
  FakeSource source;
  source.nodes.push_back({5, withADC2Inputs(6)});
  for (const auto& [before, after] :
       std::vector<std::pair<int32_t, int32_t>>{{-4, -6}, {0, 6}, {4, 6}, {-10, -6}}) {
    LogColumns columns;
    columns.adc = before;
    columns.UpdateCount(L"COM3", source);
    EXPECT_EQ(columns.adc, after) << before;
    EXPECT_EQ(columns.ima, -1);  // nothing found: unchanged
    EXPECT_EQ(columns.io, -2);
    EXPECT_EQ(columns.custom, -1);
  }
}

TEST(LogColumnsUpdateCount, LargerAdcCountWinsWhateverTheNodeOrder) {
  // One node states six ADC2 inputs, the other two analogue instances; the
  // later node must not replace the larger count.
  const FakeSource::Node adc2{1, withADC2Inputs(6)};
  const FakeSource::Node single{2, withAnalogInstances({1, 2})};
  for (const bool adc2First : {true, false}) {
    FakeSource source;
    source.nodes = adc2First ? std::vector{adc2, single} : std::vector{single, adc2};
    LogColumns columns;
    columns.UpdateCount(L"COM3", source);
    EXPECT_EQ(columns.adc, 6) << (adc2First ? "adc2 first" : "single first");
  }
  FakeSource only;
  only.nodes = {single};
  LogColumns columns;
  columns.UpdateCount(L"COM3", only);
  EXPECT_EQ(columns.adc, 2);

  FakeSource legacy;
  VelmoraConfig c;
  c.AddConfig(std::make_shared<ADCConfig>());
  legacy.nodes = {{3, c}};
  columns.adc = -1;
  columns.UpdateCount(L"COM3", legacy);
  EXPECT_EQ(columns.adc, -2);
}

TEST(LogColumnsUpdateCount, IoCountsDistinctPortsOfCapabilityAndConfiguration) {
  auto capability = std::make_shared<OtherAxisCapability>(1, 1, 0);
  auto ioCap = std::make_shared<IOCapability>();
  for (uint8_t id : {0, 1, 2, 2}) {
    auto d = std::make_shared<IOCapabilityDescriptor>();
    d->ioID = id;
    ioCap->ioCapabilities.push_back(d);
  }
  capability->specificSensorSettings = ioCap;

  auto configuration = std::make_shared<OtherAxisConfig>(1, 1, 0);
  auto ioConf = std::make_shared<IOConfiguration>();
  ioConf->ioConfigs.push_back(std::make_shared<IOConfigurationDescriptorSpecific>(0));
  ioConf->ioConfigs.push_back(std::make_shared<IOConfigurationDescriptorSpecific>(1));
  ioConf->ioConfigs.push_back(std::make_shared<IOConfigurationDescriptorCommon>());
  configuration->specificSensorSettings = ioConf;

  auto block = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  block->axisConfigs = {configuration, capability};
  VelmoraConfig config;
  config.AddConfig(block);

  FakeSource source;
  source.nodes = {{7, config}};
  LogColumns columns;
  columns.UpdateCount(L"COM3", source);
  EXPECT_EQ(columns.io, -3);
}

TEST(LogColumnsUpdateCount, ImaAndCustomChannels) {
  auto ima = std::make_shared<IMAConfig>();
  ima->valuesPerMessage = 9;
  VelmoraConfig config;
  config.AddConfig(ima);
  FakeSource source;
  source.nodes = {{1, config, 42}, {2, VelmoraConfig(), 43}};
  source.custom[42] = {{1, Channel(16, 2)}, {2, Channel(16, 3)}};
  source.custom[43] = {{1, Channel(16, 4)}};
  LogColumns columns;
  columns.UpdateCount(L"COM3", source);
  EXPECT_EQ(columns.ima, -9);
  EXPECT_EQ(columns.custom, -5);  // the larger of 2+3 and 4
}

TEST(LogColumnsUpdateCount, NoNodesOrNoLookupChangesNothing) {
  FakeSource source;
  source.nodes.push_back({5, withADC2Inputs(6)});
  LogColumns columns;
  columns.UpdateCount(L"COM9", source);  // a port without nodes
  EXPECT_EQ(columns.ToString(), LogColumns().ToString());

  // Without a process-wide lookup nothing changes; with one, the port's
  // nodes count.
  {
    test::ContextScope context(test::ColumnsSeam(nullptr));
    columns.UpdateCount(L"COM3");
    EXPECT_EQ(columns.adc, 4);
  }
  test::ContextScope context(test::ColumnsSeam(std::make_shared<FakeSource>(source)));
  columns.UpdateCount(L"COM3");
  EXPECT_EQ(columns.adc, 6);
}

}  // namespace log_columns_update_count_test
}  // namespace velmora
