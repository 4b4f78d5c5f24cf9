// Generic blocks of the axis configuration types: the chain reader, the
// descriptor classes it builds, text with interleaved configurations and
// capabilities, and whole blocks holding every payload kind.

#include <gtest/gtest.h>

#include <functional>

#include "data/config/ADC2Config.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SchedulerSettings.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQSettings.h"
#include "support/Bytes.h"
#include "support/ErrorOf.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::test {
namespace generic_sensor_config_test {

GenericSensorConfig Read(const std::vector<uint8_t>& bytes, ConfigType type) {
  return GenericSensorConfig(bytes.data(), type, static_cast<uint32_t>(bytes.size()));
}

// A block of the given descriptors' bytes.
std::vector<uint8_t> Block(std::initializer_list<std::vector<uint8_t>> descriptors) {
  std::vector<uint8_t> out = {0x00, 0x00};
  for (const auto& d : descriptors) out.insert(out.end(), d.begin(), d.end());
  out[0] = static_cast<uint8_t>(out.size() >> 8);
  out[1] = static_cast<uint8_t>(out.size());
  return out;
}

TEST(GenericSensorConfig, HeaderAndEmptyBlocks) {
  const auto empty = Read(ByteList({0x00, 0x02}), ConfigType::TripleAxisConfig);
  EXPECT_TRUE(empty.axisConfigs.empty());
  EXPECT_EQ(empty.configRevision, 0);
  EXPECT_EQ(BytesOf(empty), ByteList({0x00, 0x02}));
  std::vector<uint8_t> room(2048);
  EXPECT_EQ(GenericSensorConfig(ConfigType::DualAxisConfig).GetBytes(room.data()), 2u);
  EXPECT_EQ(GenericConfig::GetLength(ByteList({0x1A, 0x2B}).data()), 0xA2Bu);

  LogCapture log(0);
  EXPECT_EQ(ErrorOf([] {
              Read(ByteList({0x10, 0x02}), ConfigType::TripleAxisConfig);
            }),
            "Unsupported generic chainable configuration version");
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "Unsupported generic chainable configuration version: 1, max=0");
}

TEST(GenericSensorConfig, LengthsBoundTheChain) {
  const auto dual = BytesOf(DualAxisConfig(0, 0, 0));  // 16 bytes
  {
    LogCapture log(0);
    auto block = Block({dual});
    const GenericSensorConfig g(block.data(), ConfigType::DualAxisConfig, 10);
    EXPECT_TRUE(g.axisConfigs.empty());
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "GenericSensorConfig totalLength > input: 18 > 10");
  }
  {
    // The second descriptor states length 0: the first stays.
    LogCapture log(0);
    const auto g = Read(Block({dual, ByteList({0x00, 0x01, 0, 0})}), ConfigType::DualAxisConfig);
    ASSERT_EQ(g.axisConfigs.size(), 1u);
    EXPECT_NE(dynamic_cast<DualAxisConfig*>(g.axisConfigs[0].get()), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "AxisConfig invalid length: configLength=0, offset=18, totalLength=22");
  }
  {
    // A descriptor stating more than the block holds.
    LogCapture log(0);
    const auto g = Read(Block({dual, ByteList({0x02, 0x01, 0, 0})}), ConfigType::DualAxisConfig);
    EXPECT_EQ(g.axisConfigs.size(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "AxisConfig invalid length: configLength=8, offset=18, totalLength=22");
  }
  {
    // One byte left: too little for any header; the chain ends there.
    LogCapture log(0);
    const auto g = Read(Block({dual, ByteList({0x40})}), ConfigType::DualAxisConfig);
    EXPECT_EQ(g.axisConfigs.size(), 1u);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "AxisConfig header does not fit: offset=18, totalLength=19");
    // Two bytes of a revision-1 header that needs three.
    log.Clear();
    EXPECT_EQ(
        Read(Block({dual, ByteList({0x40, 0x03})}), ConfigType::DualAxisConfig).axisConfigs.size(),
        1u);
    EXPECT_EQ(log.Messages().size(), 1u);
  }
  // Header and sensor revisions the reader refuses end the whole block.
  LogCapture log(0);
  EXPECT_EQ(ErrorOf([&] {
              Read(Block({dual, ByteList({0x80})}), ConfigType::DualAxisConfig);
            }),
            "Unsupported generic descriptor header version");
  EXPECT_EQ(ErrorOf([&] {
              Read(Block({dual, ByteList({0x11, 0x00, 0, 0})}), ConfigType::DualAxisConfig);
            }),
            "Unsupported generic descriptor version");
}

TEST(GenericSensorConfig, DescriptorsItsClassRefusesAreDropped) {
  // A three-axis descriptor of one word cannot hold its sampler part.
  const auto triple = BytesOf(TripleAxisConfig(0, 0, 0));
  const auto g =
      Read(Block({ByteList({0x01, 0x00, 0xFF, 0xFF}), triple}), ConfigType::TripleAxisConfig);
  ASSERT_EQ(g.axisConfigs.size(), 1u);
  EXPECT_EQ(g.axisConfigs[0]->ToString(), TripleAxisConfig(triple.data(), 24).ToString());
}

TEST(GenericSensorConfig, ClassByTypeAndKind) {
  LogCapture quiet(-3);
  const auto cap = Read(Block({ByteList({0x01, 0x02, 0x01, 0x05})}), ConfigType::SingleAxisConfig);
  ASSERT_EQ(cap.axisConfigs.size(), 1u);
  const auto* single = dynamic_cast<SingleAxisCapability*>(cap.axisConfigs[0].get());
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->instanceMask, 5);

  // Kind 3 is kept as a header holding its bytes: written back as read,
  // printed as a configuration.
  const auto odd = Read(Block({ByteList({0x01, 0x02, 0x03, 0x05})}), ConfigType::SingleAxisConfig);
  ASSERT_EQ(odd.axisConfigs.size(), 1u);
  EXPECT_NE(dynamic_cast<AxisConfigHeader*>(odd.axisConfigs[0].get()), nullptr);
  EXPECT_EQ(BytesOf(odd), ByteList({0x00, 0x06, 0x01, 0x02, 0x03, 0x05}));
  EXPECT_EQ(odd.ToString(),
            L"SingleAxisConfig --configRevision=0 --sensorConfig=\" --headerRevision=0"
            L" --sensorRevision=0 --sensorID=2 --descriptorType=3\"");

  // Types 4, 14 and 20 have no kind byte: always configurations.
  const struct {
    ConfigType type;
    std::vector<uint8_t> descriptor;
    const std::type_info& cls;
  } rows[] = {
      {ConfigType::TripleAxisConfig, BytesOf(TripleAxisConfig(1, 1, 0)), typeid(TripleAxisConfig)},
      {ConfigType::QuadAxisConfig, BytesOf(QuadAxisConfig(1, 1, 0)), typeid(QuadAxisConfig)},
      {ConfigType::DualAxisConfig, BytesOf(DualAxisConfig(1, 1, 0)), typeid(DualAxisConfig)},
      {ConfigType::SingleAxisConfig, BytesOf(SingleAxisConfig(1, 1, 0)), typeid(SingleAxisConfig)},
      {ConfigType::OtherAxisConfig, BytesOf(OtherAxisCapability(0, 1, 0)),
       typeid(OtherAxisCapability)},
      {ConfigType::OtherAxisConfig, BytesOf(OtherAxisConfig(5, 0, 0)), typeid(OtherAxisConfig)},
  };
  for (const auto& r : rows) {
    const auto g = Read(Block({r.descriptor, r.descriptor}), r.type);
    ASSERT_EQ(g.axisConfigs.size(), 2u) << r.cls.name();
    const AxisConfig& second = *g.axisConfigs[1];
    EXPECT_EQ(typeid(second), r.cls);
    EXPECT_EQ(BytesOf(g), Block({r.descriptor, r.descriptor}));
  }
  // Other block types walk their descriptors and keep none.
  LogCapture log(0);
  const auto status =
      Read(Block({rows[0].descriptor, rows[1].descriptor}), ConfigType::StatusConfig);
  EXPECT_TRUE(status.axisConfigs.empty());
  EXPECT_TRUE(log.Messages().empty());
}

TEST(GenericSensorConfig, TextInterleavesConfigurationsAndCapabilities) {
  const GenericSensorConfig g(
      L"OtherAxisConfig --sensorCapability=\"IOCapability --sensorID=1 --descriptorType=1\""
      L" --sensorConfig=\"SchedulerConfig --sensorID=3\""
      L" --sensorCapability=\"PowerManagementCapability --sensorID=0 --descriptorType=1\"",
      ConfigType::OtherAxisConfig);
  ASSERT_EQ(g.axisConfigs.size(), 3u);
  const AxisConfig& first = *g.axisConfigs[0];
  const AxisConfig& second = *g.axisConfigs[1];
  const AxisConfig& third = *g.axisConfigs[2];
  EXPECT_EQ(typeid(first), typeid(OtherAxisCapability));
  EXPECT_EQ(g.axisConfigs[0]->GetSensorID(), 1);
  EXPECT_EQ(typeid(second), typeid(OtherAxisConfig));
  EXPECT_EQ(typeid(third), typeid(OtherAxisCapability));
  EXPECT_EQ(g.axisConfigs[2]->GetSensorID(), 0);
  EXPECT_EQ(GenericSensorConfig(g.ToString(), ConfigType::OtherAxisConfig).ToString(),
            g.ToString());

  {
    // The shared parser refuses an empty value after "=".
    LogCapture log(-1);
    EXPECT_EQ(ErrorOf([] {
                GenericSensorConfig(L"TripleAxisConfig --sensorConfig=",
                                    ConfigType::TripleAxisConfig);
              }).rfind("GenericConfig exception: ", 0),
              0u);
  }
  {
    // No capability class for three-axis blocks: nothing built, nothing logged.
    LogCapture log(0);
    const GenericSensorConfig caps(L"x --sensorCapability=\"AccelConfig --sensorID=0\"",
                                   ConfigType::TripleAxisConfig);
    EXPECT_TRUE(caps.axisConfigs.empty());
    EXPECT_TRUE(log.Messages().empty());
  }
  LogCapture log(0);
  const GenericSensorConfig bad(
      L"x --sensorConfig=\"AccelConfig --sensorID=900\" --sensorConfig=\"AccelConfig\"",
      ConfigType::TripleAxisConfig);
  EXPECT_EQ(bad.axisConfigs.size(), 1u);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0],
            "GenericSensorConfig descriptor exception=number=900 out of range[0,255], "
            "for arguments=\"AccelConfig --sensorID=900\"");
  EXPECT_EQ(ErrorOf([] {
              GenericSensorConfig(L"--configRevision=x", ConfigType::TripleAxisConfig);
            }).rfind("GenericConfig exception: ", 0),
            0u);
}

// Each block type's option set names that type in its list help; a type
// without a name (and any value outside the table) names none. The set a
// caller is handed stays the same object for the process's life.
TEST(GenericSensorConfig, ListHelpNamesTheBlockType) {
  const struct {
    ConfigType type;
    const char* named;
  } cases[] = {
      {ConfigType::TripleAxisConfig, "TripleAxisConfig"},
      {ConfigType::SingleAxisConfig, "SingleAxisConfig"},
      {ConfigType::OtherAxisConfig, "OtherAxisConfig"},
      {ConfigType::RadioConfig, "RadioConfig"},
      {ConfigType::None, "0xFF"},
      {ConfigType::Unknown, ""},
      {ConfigType::Custom, ""},
      {static_cast<ConfigType>(99), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const auto& description = GenericSensorConfig::GetOptionDescription(c.type);
    const std::string help =
        std::string("List of sensor configurations and capabilities of type ") + c.named +
        ", surround its options with \"quotes\"";
    for (const char* option : {"sensorConfig", "sensorCapability"}) {
      const auto* found = description.find_nothrow(option, false);
      ASSERT_NE(found, nullptr) << option;
      EXPECT_EQ(found->description(), help) << option;
    }
    EXPECT_NE(description.find_nothrow("configRevision", false), nullptr) << "the generic header";
    EXPECT_EQ(&GenericSensorConfig::GetOptionDescription(c.type), &description);
  }
}

// A nested text that fails echoes its bad value into the parser's message;
// the log line that reports it stays one line without raw control characters.
TEST(GenericSensorConfig, EchoedErrorsStayOneLogLine) {
  const std::wstring bad = L"\x1B[31m\nforged";
  const struct {
    const char* prefix;
    std::function<void()> build;
  } rows[] = {
      {"GenericSensorConfig descriptor exception=",
       [&] {
         GenericSensorConfig(L"x --sensorConfig=\"SchedulerConfig --sensorID=" + bad + L"\"",
                             ConfigType::OtherAxisConfig);
       }},
      {"ChannelConfig descriptor exception=",
       [&] { IndustrialBoardNonDiff(L"x --channelConfig=\"--injectCurrent=" + bad + L"\""); }},
      {"exception=",
       [&] { KrynBoardConfig(L"x --nonDiffBoard=\"--stackPosition=" + bad + L"\""); }},
      {"group descriptor exception=", [&] { ADC2Config(L"x --group=\"--mod=" + bad + L"\""); }},
      {"input descriptor exception=", [&] { ADC2Config(L"x --input=\"--scale=" + bad + L"\""); }},
      {"OtherAxisConfig ",
       [&] {
         OtherAxisConfig(L"x --sensorID=3 --specificSensorSettings=\"--statusWakeupDuration=" +
                         bad + L"\"");
       }},
      {"TripleAxisConfig ",
       [&] {
         TripleAxisConfig(L"x --sensorID=0 --specificSensorSettings=\"--aSensorMode=" + bad +
                          L"\"");
       }},
      // Records without a settings kind report the value itself.
      {"\\x1B[31m", [&] { DualAxisConfig(L"x --specificSensorSettings=\"" + bad + L"\""); }},
      {"\\x1B[31m", [&] { QuadAxisConfig(L"x --specificSensorSettings=\"" + bad + L"\""); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.prefix);
    LogCapture log(0);
    try {
      row.build();
    } catch (const std::runtime_error&) {
      // KRyn and ADC2 blocks refuse the text after logging each bad entry.
    }
    std::vector<std::string> lines;
    for (const std::string& m : log.Messages()) {
      if (m.rfind(row.prefix, 0) == 0) lines.push_back(m);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find('\n'), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find('\x1B'), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\\x1B[31m\\nforged"), std::string::npos) << lines[0];
  }
}

// Every kind of payload in its descriptor, in both header revisions.
GenericSensorConfig OtherAxisChain() {
  GenericSensorConfig g(ConfigType::OtherAxisConfig);
  // Power and I/O lists read to the end of the record: header revision 1
  // leaves no padding for them to meet.
  auto power = std::make_shared<OtherAxisConfig>(0, 1, 0);
  power->specificSensorSettings = std::make_shared<PowerManagementSettings>(
      L"x --powerConfig=\"PowerManagementConfigUniPolar --enableSupply=true\"");
  auto io = std::make_shared<OtherAxisConfig>(1, 1, 0);
  io->specificSensorSettings = std::make_shared<IOConfiguration>(
      L"x --ioConfig=\"IOConfigurationDescriptorSpecific --ioID=3\"");
  auto gps = std::make_shared<OtherAxisConfig>(2, 0, 0);
  auto gpsSettings = std::make_shared<GPSConfiguration>();
  gpsSettings->adoptMod = true;
  gpsSettings->mod = 70000;
  gpsSettings->wordSize = 0;
  gps->specificSensorSettings = gpsSettings;
  auto scheduler = std::make_shared<OtherAxisConfig>(3, 1, 0);
  scheduler->specificSensorSettings =
      std::make_shared<SchedulerSettings>(L"x --enableScheduler=true");
  auto powerCaps = std::make_shared<OtherAxisCapability>(0, 1, 0);
  powerCaps->specificSensorSettings = std::make_shared<PowerManagementCapabilities>(
      L"x --powerCapability=\"PowerManagementCapabilityBiPolar --descrID=1 --bitfield=3\"");
  auto ioCaps = std::make_shared<OtherAxisCapability>(1, 1, 0);
  ioCaps->specificSensorSettings = std::make_shared<IOCapability>(L"IOCapability");
  g.axisConfigs = {power, io, gps, scheduler, powerCaps, ioCaps};
  return g;
}

GenericSensorConfig SingleAxisChain() {
  GenericSensorConfig g(ConfigType::SingleAxisConfig);
  auto daq = std::make_shared<SingleAxisConfig>(2, 0, 0);
  daq->specificSensorSettings = std::make_shared<ZuvoDAQSettings>(
      L"x --channelConfig=\"ZuvoDAQChannelConfigHardwareGain --descrID=4 --gain=3\"");
  auto caps = std::make_shared<SingleAxisCapability>(2, 0, 0);
  caps->instanceMask = 1;
  caps->specificSensorSettings = std::make_shared<ZuvoDAQCapabilities>(
      L"x --channelCapability=\"ZuvoDAQChannelCapabilityInputStage --descrID=0 "
      L"--acCouplingSupported=true\"");
  auto baro = std::make_shared<SingleAxisConfig>(0, 1, 0);
  baro->specificSensorSettings = std::make_shared<BarometerSpecificSettings>();
  g.axisConfigs = {daq, caps, baro};
  return g;
}

TEST(GenericSensorConfig, WholeChainsRoundTrip) {
  for (const GenericSensorConfig& g : {OtherAxisChain(), SingleAxisChain()}) {
    const auto bytes = BytesOf(g);
    LogCapture log(0);
    const auto back = Read(bytes, g.GetConfigType());
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    ASSERT_EQ(back.axisConfigs.size(), g.axisConfigs.size());
    EXPECT_EQ(back.ToString(), g.ToString());
    EXPECT_EQ(BytesOf(back), bytes);
    const GenericSensorConfig fromText(g.ToString(), g.GetConfigType());
    EXPECT_EQ(fromText.ToString(), g.ToString());
    EXPECT_EQ(BytesOf(fromText), bytes);
    EXPECT_EQ(back.ToSimpleString(100), g.ToSimpleString(100));
  }
  const auto single = SingleAxisChain();
  EXPECT_EQ(
      single.ToSimpleString(100),
      L"  ZuvoDAQ Channel: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 "
      L"Hz\n"
      L"  Barometer: Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 100 Hz, "
      L"Range: 260 - 1260 hPa\n");
}

TEST(GenericSensorConfig, RefusesWhatItsLengthFieldCannotState) {
  GenericSensorConfig g(ConfigType::DualAxisConfig);
  for (int i = 0; i < 292; ++i) g.axisConfigs.push_back(std::make_shared<DualAxisConfig>(0, 1, 0));
  EXPECT_EQ(BytesOf(g).size(), 2u + 292u * 14u);  // 4090: still fits
  g.axisConfigs.push_back(std::make_shared<DualAxisConfig>(0, 1, 0));
  std::vector<uint8_t> room(8192);
  ByteWriter w(room.data(), room.size(), "test");
  EXPECT_THROW(g.Encode(w), std::runtime_error);
}

TEST(GenericSensorConfig, MutatedBlocksStayInBounds) {
  LogCapture quiet(-3);
  for (const GenericSensorConfig& g : {OtherAxisChain(), SingleAxisChain()}) {
    const auto valid = BytesOf(g);
    const ConfigType type = g.GetConfigType();
    const auto stats = MutateAndParse(valid, [type](const uint8_t* p, size_t n) {
      GenericSensorConfig r(p, type, static_cast<uint32_t>(n));
      r.ToString();
    });
    EXPECT_GT(stats.rejected, 0u);
    EXPECT_GT(stats.accepted, 0u);
  }
}

}  // namespace generic_sensor_config_test
}  // namespace velmora::test
