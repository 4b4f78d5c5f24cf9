/*
 * Checks the time expected between two samples of a node, which is the lowest modulo in use
 * divided by the global sampling frequency, or 0 when no samples are to be expected. The helpers
 * build a node configuration and a set of custom channels, and the tests vary one input at a time.
 * The connection kind matters too: the node has to transmit over the medium which that connection
 * listens to.
 */
#include "wx/shell/SampleIntervalRule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/config/RTCConfig.h"

namespace velmora::sample_interval_rule_test {

// The defaults describe a node that samples and transmits at 100 Hz, so a row names only what it
// changes. Designated initializers must follow the order of these fields.
struct Global {
  bool sampling = true;
  bool transmit = true;
  uint16_t freq = 100;
  uint8_t media = 0x02;  // serial
};

// A node's configuration: global sampling as given and one record whose
// modulo 10 is the lowest.
VelmoraConfig Config(const Global& g) {
  VelmoraConfig set;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->globalEnable = g.sampling;
  global->transmitEnable = g.transmit;
  global->freq = g.freq;
  global->transmitTypes = g.media;
  set.AddConfig(global);
  auto rtc = std::make_shared<RTCConfig>();
  rtc->mod = 10;
  set.AddConfig(rtc);
  return set;
}

std::map<uint32_t, Channel> Custom(std::initializer_list<uint32_t> modulos) {
  std::map<uint32_t, Channel> channels;
  // Each channel gets its own number, because emplace would drop a second channel with the same
  // key.
  uint32_t number = 0x80;
  for (uint32_t m : modulos) {
    Channel channel;
    channel.modulo = m;
    channels.emplace(number++, channel);
  }
  return channels;
}

TEST(SampleIntervalRule, IntervalFromFrequencyAndLowestModulo) {
  // With the configuration's modulo of 10, 100 Hz gives 10 / 100 = 0.1 s. Custom modulos 5 and 4
  // lower it to 4 / 100 = 0.04 s. A frequency of 0 has to be caught before the division.
  const struct {
    const char* name;
    Global global;
    std::map<uint32_t, Channel> custom;
    double seconds;
  } cases[] = {
      {"100 Hz, modulo 10", {}, {}, 0.1},
      {"custom channel with modulo 2", {}, Custom({2}), 0.02},
      {"the smallest of several custom channels", {}, Custom({5, 4}), 0.04},
      // A custom channel never raises the configuration's own modulo.
      {"custom channel with a larger modulo", {}, Custom({20}), 0.1},
      {"200 Hz", {.freq = 200}, {}, 0.05},
      {"transmit off", {.transmit = false}, {}, 0},
      {"sampling off", {.sampling = false}, {}, 0},
      {"frequency 0", {.freq = 0}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(ExpectedSampleInterval(Config(c.global), DeviceConnection::Serial, c.custom),
                     c.seconds);
  }
}

TEST(SampleIntervalRule, WithoutGlobalSamplingNoInterval) {
  VelmoraConfig set;
  auto rtc = std::make_shared<RTCConfig>();
  rtc->mod = 10;
  set.AddConfig(rtc);
  // A custom modulo alone is not enough, as the frequency comes from the global sampling record.
  EXPECT_EQ(ExpectedSampleInterval(set, DeviceConnection::Serial, Custom({2})), 0);
  EXPECT_EQ(ExpectedSampleInterval(VelmoraConfig(), DeviceConnection::External, {}), 0);
}

// Each connection kind needs the node to transmit over its own medium.
TEST(SampleIntervalRule, TransmitTypePerConnectionKind) {
  // The node's media masks tried, and per kind which of them give the
  // interval ("x") or none ("-").
  const uint8_t media[] = {0x00, 0x01, 0x02, 0x04, 0x07};
  const struct {
    DeviceConnection kind;
    std::optional<TransmitType> medium;
    const char* carried;
  } cases[] = {
      {DeviceConnection::Unknown, std::nullopt, "xxxxx"},
      {DeviceConnection::Serial, TransmitType::Serial, "--x-x"},
      {DeviceConnection::Routed, TransmitType::Radio, "-x--x"},
      {DeviceConnection::BluetoothSerial, TransmitType::Bluetooth, "---xx"},
      {DeviceConnection::BluetoothLE, TransmitType::Bluetooth, "---xx"},
      {DeviceConnection::Ethernet, std::nullopt, "xxxxx"},
      {DeviceConnection::LogFile, std::nullopt, "xxxxx"},
      {DeviceConnection::External, std::nullopt, "xxxxx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(RequiredTransmitType(c.kind), c.medium);
    std::string carried;
    // Adds one mark per mask, in the order of the media array, so "--x-x" means that 0x02 and 0x07
    // carry serial data. The exact comparison holds because 10.0 / 100 rounds to the same double
    // as 0.1. Kinds without a medium of their own accept even the mask 0x00.
    for (uint8_t mask : media)
      carried += ExpectedSampleInterval(Config({.media = mask}), c.kind, {}) == 0.1 ? 'x' : '-';
    EXPECT_EQ(carried, c.carried);
  }
}

}  // namespace velmora::sample_interval_rule_test
