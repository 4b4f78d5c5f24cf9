/*
 * Checks the texts that name sensors, mostly by running tables of inputs and expected strings
 * through the label functions. A channel's label comes from its type, sensor ID and instance mask.
 * The analog input type also needs the node's configuration, so it has a test of its own. Power
 * management is checked both ways: from a kind and its instances to tree labels, and from a
 * selected tree item back to kind and instance. The checks in the loops do not stop at a failure,
 * so each row adds its inputs or a name to the message.
 */
#include "wx/sensor/SensorLabels.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ConfigChannel.h"

namespace velmora::sensor_labels_test {

// Takes the type as a plain number so a table can also hold values that must end in "Unknown",
// such as 255. Fields other than these three keep the defaults of Channel.
Channel SensorLabelsTestChannel(uint32_t type, uint8_t sensorID = 0, uint8_t instanceMask = 0) {
  Channel channel;
  channel.configType = static_cast<ConfigType>(type);
  channel.sensorID = sensorID;
  channel.instanceMask = instanceMask;
  return channel;
}

// Type 17 is left out here because its label depends on the configured inputs. An unknown sensor
// ID falls back to a text for its axis group, while an unknown type gives plain "Unknown".
TEST(SensorLabels, LabelByTypeSensorAndInstance) {
  // The configuration stays empty, so the labels below must come from the channel's own fields
  // alone.
  const VelmoraConfig config;
  const struct {
    uint32_t type;
    // The mask matters for type 12 with sensor 2, where the label counts the set bit from one:
    // 0x04 is bit 2 and gives channel 3, 0x80 is bit 7 and gives channel 8. An empty mask gives
    // channel 0.
    uint8_t sensorID, instanceMask;
    const char* label;
  } cases[] = {
      {0, 0, 0, "Radio"},
      {1, 0, 0, "Global"},
      {2, 0, 0, "Accelerometer"},
      {18, 0, 0, "Accelerometer"},
      {3, 0, 0, "Compass"},
      {19, 0, 0, "Compass"},
      {4, 0, 0, "Accelerometer"},
      {4, 5, 0, "Accelerometer"},
      {4, 8, 0, "Accelerometer"},
      {4, 1, 0, "Gyroscope"},
      {4, 6, 0, "Gyroscope"},
      {4, 9, 0, "Gyroscope"},
      {4, 2, 0, "Compass"},
      {4, 7, 0, "Compass"},
      {4, 3, 0, "Accelerometer (High-G)"},
      {4, 4, 0, "Unknown TripleAxis Sensor"},
      {4, 10, 0, "Unknown TripleAxis Sensor"},
      {4, 255, 0, "Unknown TripleAxis Sensor"},
      {5, 0, 0, "Status"},
      {6, 0, 0, "HeartBeat"},
      {7, 0, 0, "Temperature"},
      {8, 0, 0, "Correlation"},
      {9, 0, 0, "Logging"},
      {10, 0, 0, "IMA"},
      {11, 0, 0, "RTC"},
      {12, 0, 0, "Barometer"},
      {12, 3, 0, "Barometer"},
      {12, 1, 0, "Temperature"},
      {12, 4, 0, "Temperature"},
      {12, 5, 0, "Temperature"},
      {12, 2, 0x04, "zuvoDAQ Channel 3"},
      {12, 2, 0x01, "zuvoDAQ Channel 1"},
      {12, 2, 0x80, "zuvoDAQ Channel 8"},
      {12, 2, 0, "zuvoDAQ Channel 0"},
      {12, 6, 0, "Unknown SingleAxis Sensor"},
      {12, 255, 0, "Unknown SingleAxis Sensor"},
      {13, 0, 0, "Gyroscope"},
      {14, 0, 0, "Unknown QuadAxis Sensor"},
      {15, 0, 0, "ADC"},
      {16, 0, 0, "Detection"},
      {20, 0, 0, "Unknown DualAxis Sensor"},
      {21, 0, 0, "K-Ryn"},
      {22, 0, 0, "Power Management"},
      {22, 1, 0, "Input/Output"},
      {22, 2, 0, "GNSS"},
      {22, 3, 0, "Unknown OtherAxis Sensor"},
      {23, 0, 0, "Unknown"},
      {24, 0, 0, "Custom"},
      {25, 0, 0, "Unknown"},
      {255, 0, 0, "Unknown"},
  };
  // The int{} conversions make the message print numbers; a uint8_t would be streamed as a
  // character.
  for (const auto& c : cases)
    EXPECT_EQ(
        GetSensorLabel(config, 0, SensorLabelsTestChannel(c.type, c.sensorID, c.instanceMask)),
        c.label)
        << c.type << "/" << int{c.sensorID} << "/" << int{c.instanceMask};
}

// The label lists the inputs whose sampling channel equals the one asked for, sorted and counted
// from one. Inputs 0 and 4 on channel 7 give "1,5", and the input on channel 8 in between is
// skipped. The plural is used from two inputs on, and no match leaves the text without a number.
TEST(SensorLabels, AnalogInputsFeedingTheChannel) {
  // Inputs as (sampling channel, ADC index), in the order the node lists them.
  const struct {
    // Index 255 counts as no input, so 254 is the highest one that gets a number, shown as 255.
    std::vector<std::pair<uint8_t, uint8_t>> inputs;
    uint32_t channel;
    const char* label;
  } cases[] = {
      {{{7, 0}, {7, 1}}, 7, "Analog Inputs 1,2"},
      {{{7, 1}, {7, 0}}, 7, "Analog Inputs 1,2"},
      {{{7, 2}}, 7, "Analog Input 3"},
      {{{7, 0}, {8, 1}, {7, 4}}, 7, "Analog Inputs 1,5"},
      {{{7, 0}, {8, 1}, {7, 4}}, 8, "Analog Input 2"},
      {{{7, 0}}, 9, "Analog Input "},
      {{{7, 254}}, 7, "Analog Input 255"},
      {{{7, 255}}, 7, "Analog Input "},
  };
  for (const auto& c : cases) {
    auto adc = std::make_shared<ADC2Config>();
    for (const auto& [channel, index] : c.inputs) {
      ADCInputDescriptor input;
      input.samplingChannel = channel;
      input.inputADCIndex = index;
      adc->inputs.push_back(input);
    }
    // A fresh configuration for each row keeps the inputs of earlier rows out of the label.
    VelmoraConfig config;
    config.AddConfig(adc);
    EXPECT_EQ(GetSensorLabel(config, c.channel, SensorLabelsTestChannel(17)), c.label)
        << c.label << " on channel " << c.channel;
  }
}

// The subtype decides the name for type 22 with sensor 2 and is ignored for type 4 with sensor 1.
// Combinations without a known chip give an empty string, also for types 2 and 13, which do have a
// label.
TEST(SensorLabels, ChipNames) {
  const struct {
    uint32_t type;
    // Signed, so that -1 can be passed as an ID or subtype; it must give an empty name.
    int sensorID, subtype;
    const char* name;
  } cases[] = {
      {4, 0, 0, "MPU9250"},   {4, 1, 7, "MPU9250"},
      {4, 2, 0, "AK8963"},    {4, 3, 0, "H3LIS331DL"},
      {4, 4, 0, ""},          {4, 5, 0, "ICM42605"},
      {4, 6, 0, "ICM42605"},  {4, 7, 0, "LIS3MDL"},
      {4, 8, 0, "LSM6DSR"},   {4, 9, 0, "LSM6DSR"},
      {4, 10, 0, ""},         {4, -1, 0, ""},
      {12, 0, 0, "LPS25H"},   {12, 1, 0, "MPU9250"},
      {12, 2, 0, ""},         {12, 3, 0, "LPS27HH"},
      {12, 4, 0, "ICM42605"}, {12, 5, 0, "LSM6DSR"},
      {12, 6, 0, ""},         {22, 2, 0, "ORG1410"},
      {22, 2, 1, "ORG1510"},  {22, 2, 2, "UBLOX CAMM8Q"},
      {22, 2, 3, ""},         {22, 2, -1, ""},
      {22, 0, 0, ""},         {2, 0, 0, ""},
      {13, 0, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetChipName(static_cast<ConfigType>(c.type), c.sensorID, c.subtype), c.name)
        << c.type << "/" << c.sensorID << "/" << c.subtype;
}

// Exactly three bipolar instances get the names PH1, PH2 and USR by their position, so 3, 5 and 9
// are named like 0, 1 and 2. Other counts show "Instance n" with the real number. A single
// instance 0 gets no child entry, but a single instance 2 does, since its number would otherwise
// be lost.
TEST(SensorLabels, PowerManagementLabels) {
  const struct {
    int kind;
    // The set sorts its numbers, so {1, 0} is listed with instance 0 first.
    std::set<uint8_t> instances;
    const char* label;
    std::vector<wxString> instanceLabels;
  } cases[] = {
      {1, {0, 1, 2}, "Bipolar", {"PH1", "PH2", "USR"}},
      {1, {0, 1}, "Bipolar", {"Instance 0", "Instance 1"}},
      {1, {3, 5, 9}, "Bipolar", {"PH1", "PH2", "USR"}},
      {0, {0}, "Unipolar", {}},
      {0, {2}, "Unipolar", {"Instance 2"}},
      {0, {0, 1, 2}, "Unipolar", {"Instance 0", "Instance 1", "Instance 2"}},
      {2, {}, "Charging", {}},
      {2, {4}, "Charging", {"Instance 4"}},
      {3, {0}, "", {}},
      {7, {1, 0}, "", {"Instance 0", "Instance 1"}},
  };
  for (const auto& c : cases) {
    const PowerManagementLabels labels = GetPowerManagementLabels(c.kind, c.instances);
    EXPECT_EQ(labels.label, c.label) << c.kind;
    EXPECT_EQ(labels.instanceLabels, c.instanceLabels) << c.kind << " " << c.instances.size();
  }
}

// Kind 3 stands for anything that is not Unipolar, Bipolar or Charging. A child takes its kind
// from the parent's text, a top item from its own. Instance -1 is the answer for an item that has
// children; without children and without a number in its text the answer is 0.
TEST(SensorLabels, PowerManagementSelection) {
  const struct {
    const char* what;
    // Holds the item's text, its parent's text if there is one, and whether it has children. PH1,
    // PH2 and USR mean 0, 1 and 2 only under Bipolar: USR under Unipolar gives 0. "Instance 7"
    // gives 7 even when the parent is unknown.
    std::optional<SelectedTreeItem> selected;
    int kind;
    int32_t instance;
  } cases[] = {
      {"nothing selected", std::nullopt, 3, 0},
      {"Bipolar with children", SelectedTreeItem{"Bipolar", std::nullopt, true}, 1, -1},
      {"Bipolar without children", SelectedTreeItem{"Bipolar", std::nullopt, false}, 1, 0},
      {"Instance 4 under Charging", SelectedTreeItem{"Instance 4", "Charging", false}, 2, 4},
      {"USR under Bipolar", SelectedTreeItem{"USR", "Bipolar", false}, 1, 2},
      {"PH1 under Bipolar", SelectedTreeItem{"PH1", "Bipolar", false}, 1, 0},
      {"PH2 under Bipolar", SelectedTreeItem{"PH2", "Bipolar", false}, 1, 1},
      {"USR under Unipolar", SelectedTreeItem{"USR", "Unipolar", false}, 0, 0},
      {"Unipolar", SelectedTreeItem{"Unipolar", std::nullopt, false}, 0, 0},
      {"Instance 2 under Unipolar", SelectedTreeItem{"Instance 2", "Unipolar", false}, 0, 2},
      {"another item", SelectedTreeItem{"Radio", "Node 3", true}, 3, -1},
      {"Instance under an unknown parent", SelectedTreeItem{"Instance 7", "IMA", false}, 3, 7},
  };
  for (const auto& c : cases) {
    const PowerManagementSelection selection = GetPowerManagementSelection(c.selected);
    EXPECT_EQ(selection.kind, c.kind) << c.what;
    EXPECT_EQ(selection.instance, c.instance) << c.what;
  }
}

}  // namespace velmora::sensor_labels_test
