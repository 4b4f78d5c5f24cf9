/*
 * Builds the library objects whose texts and wire bytes become corpus seeds. Private helpers
 * assemble blocks of axis descriptors with their payloads; SampleAxisBlocks lists them in a fixed
 * order, SampleRecords puts them after the fixed records, and SampleConfigSets combines both into
 * whole sets. Command messages come another way: they are parsed from the hex frames of the
 * command tests. The text target picks blocks, entries, sets and commands by position, so the
 * order within these lists matters to it.
 */
#include "support/Samples.h"

#include "../../tests/support/CommandFrames.h"

#include <stdexcept>
#include <string>

#include "data/ConfigRecordTable.h"
#include "data/Fields.h"
#include "data/config/ADC2Config.h"
#include "data/config/AccelConfig.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SchedulerSettings.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQSettings.h"

namespace velmora::fuzz {

namespace {

// Nothing here checks that the entries fit the block's type; the caller has to pair them. The list
// is taken by value and moved in, so a braced list is handed over while a named vector, as in
// TripleAxisChain, is copied once.
std::shared_ptr<GenericSensorConfig> Block(ConfigType type,
                                           std::vector<std::shared_ptr<AxisConfig>> entries) {
  auto b = std::make_shared<GenericSensorConfig>(type);
  b->axisConfigs = std::move(entries);
  return b;
}

// Entry order is power 0, I/O 1, GPS 2, scheduler 3, power capability 4, I/O capability 5. The
// text target fetches 0, 1, 4 and 5 by number and casts them to the class it expects. Payloads
// holding several items are built from text that repeats an option, such as two --powerConfig
// items.
std::shared_ptr<GenericSensorConfig> OtherAxisChain() {
  auto power = std::make_shared<OtherAxisConfig>(0, 1, 0);
  power->specificSensorSettings = std::make_shared<PowerManagementSettings>(
      L"x --powerConfig=\"PowerManagementConfigUniPolar --enableSupply=true\""
      L" --powerConfig=\"PowerManagementConfigCharging --descrID=2\"");
  auto io = std::make_shared<OtherAxisConfig>(1, 1, 0);
  io->specificSensorSettings = std::make_shared<IOConfiguration>(
      L"x --ioConfig=\"IOConfigurationDescriptorSpecific --ioID=3\""
      L" --ioConfig=\"IOConfigurationDescriptorCommon\"");
  auto gps = std::make_shared<OtherAxisConfig>(2, 0, 0);
  auto gpsSettings = std::make_shared<GPSConfiguration>();
  gpsSettings->adoptMod = true;
  // 70000 is above 65535, so this value needs more than 16 bits.
  gpsSettings->mod = 70000;
  gps->specificSensorSettings = gpsSettings;
  auto scheduler = std::make_shared<OtherAxisConfig>(3, 1, 0);
  scheduler->specificSensorSettings =
      std::make_shared<SchedulerSettings>(L"x --enableScheduler=true");
  auto powerCaps = std::make_shared<OtherAxisCapability>(0, 1, 0);
  powerCaps->specificSensorSettings = std::make_shared<PowerManagementCapabilities>(
      L"x --powerCapability=\"PowerManagementCapabilityBiPolar --descrID=1 --bitfield=3\"");
  auto ioCaps = std::make_shared<OtherAxisCapability>(1, 1, 0);
  ioCaps->specificSensorSettings = std::make_shared<IOCapability>(
      L"IOCapability --ioCapability=\"IOCapabilityDescriptor --ioID=4\"");
  return Block(ConfigType::OtherAxisConfig, {power, io, gps, scheduler, powerCaps, ioCaps});
}

std::shared_ptr<GenericSensorConfig> SingleAxisChain() {
  auto daq = std::make_shared<SingleAxisConfig>(2, 0, 0);
  daq->specificSensorSettings = std::make_shared<ZuvoDAQSettings>(
      L"x --channelConfig=\"ZuvoDAQChannelConfigHardwareGain --descrID=4 --gain=3\""
      L" --channelConfig=\"ZuvoDAQChannelConfigADC --descrID=13\"");
  auto caps = std::make_shared<SingleAxisCapability>(2, 0, 0);
  // The kind has to agree with the class: TextRebuilds returns false for a SingleAxisCapability of
  // another kind, and the text target then skips comparing the first text with its read-back.
  caps->descriptorType = AxisConfigDescriptorType::Capability;
  caps->instanceMask = 1;
  caps->specificSensorSettings = std::make_shared<ZuvoDAQCapabilities>(
      L"x --channelCapability=\"ZuvoDAQChannelCapabilityInputStage --descrID=0 "
      L"--acCouplingSupported=true\"");
  auto baro = std::make_shared<SingleAxisConfig>(0, 1, 0);
  baro->specificSensorSettings = std::make_shared<BarometerSpecificSettings>();
  auto temperature = std::make_shared<SingleAxisConfig>(1, 1, 0);
  temperature->adoptMod = true;
  temperature->mod = 4;
  return Block(ConfigType::SingleAxisConfig, {daq, caps, baro, temperature});
}

// For ids 0 to 4 the second constructor argument alternates 0, 1, 0, 1, 0, and adoptMod is set for
// id 3 alone. The text target takes its TripleAxisConfig seed from entry 3, the one with adoptMod.
std::shared_ptr<GenericSensorConfig> TripleAxisChain() {
  std::vector<std::shared_ptr<AxisConfig>> entries;
  for (uint8_t id : {0, 1, 2, 3, 4}) {
    auto t = std::make_shared<TripleAxisConfig>(id, id % 2, 0);
    t->instanceMask = 1;
    t->adoptMod = id == 3;
    entries.push_back(t);
  }
  return Block(ConfigType::TripleAxisConfig, entries);
}

}  // namespace

// A record whose Encode refuses its values throws out of this function; there is no special result
// for a refusal.
Bytes BytesOf(const AbstractConfig& record) {
  Bytes out;
  ByteWriter writer(out, "fuzz seed");
  record.Encode(writer);
  return out;
}

// Positions are 0 triple, 1 single, 2 other, 3 quad, 4 dual, and the text target indexes by them.
// Add a new block at the end, or its lookups land in the wrong block.
std::vector<std::shared_ptr<GenericSensorConfig>> SampleAxisBlocks() {
  return {TripleAxisChain(), SingleAxisChain(), OtherAxisChain(),
          Block(ConfigType::QuadAxisConfig, {std::make_shared<QuadAxisConfig>(0, 0, 0),
                                             std::make_shared<QuadAxisConfig>(1, 1, 0)}),
          Block(ConfigType::DualAxisConfig, {std::make_shared<DualAxisConfig>(0, 0, 0),
                                             std::make_shared<DualAxisConfig>(2, 1, 0)})};
}

std::vector<std::shared_ptr<AbstractConfig>> SampleRecords() {
  std::vector<std::shared_ptr<AbstractConfig>> out;
  for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
    const auto type = static_cast<ConfigType>(t);
    const ConfigRecordKind* kind = FindConfigRecordKind(type);
    // A type without a record class has no builder to call, and the axis types come from the
    // blocks appended below.
    if (kind == nullptr || IsAxisConfigType(type)) continue;
    out.push_back(kind->fromText(type, L""));
  }
  // The resized lists hold default-constructed elements. These records follow those of the loop,
  // so a search that stops at the first record of a type meets the loop's record first when there
  // is one.
  auto adc2 = std::make_shared<ADC2Config>();
  adc2->groups.resize(2);
  adc2->inputs.resize(3);
  out.push_back(adc2);
  auto kryn = std::make_shared<KrynBoardConfig>();
  kryn->nonDiffBoard.resize(2);
  out.push_back(kryn);
  for (auto& block : SampleAxisBlocks()) out.push_back(block);
  return out;
}

std::vector<VelmoraConfig> SampleConfigSets() {
  std::vector<VelmoraConfig> sets;
  {
    // This set has to stay first: the text target seeds its configuration-set entry from front().
    VelmoraConfig all;
    for (const auto& record : SampleRecords()) all.AddConfig(record);
    sets.push_back(all);
  }
  {
    VelmoraConfig motion;
    motion.AddConfig(std::make_shared<RadioConfig>());
    motion.AddConfig(std::make_shared<GlobalSamplingConfig>());
    motion.AddConfig(std::make_shared<StatusConfig>());
    motion.AddConfig(std::make_shared<LoggingConfig>());
    auto ima = std::make_shared<IMAConfig>();
    ima->imaVersion = 1;
    motion.AddConfig(ima);
    motion.AddConfig(TripleAxisChain());
    sets.push_back(motion);
  }
  for (auto& block : SampleAxisBlocks()) {
    VelmoraConfig one;
    one.AddConfig(std::make_shared<GlobalSamplingConfig>());
    one.AddConfig(block);
    sets.push_back(one);
  }
  {
    // A request for descriptors, and a default message with entries.
    VelmoraConfig request;
    request.SetIsRequest(true);
    request.AddConfig(ConfigType::SingleAxisConfig, 2, AxisConfigDescriptorType::Capability);
    request.AddConfig(ConfigType::SingleAxisConfig, 1, AxisConfigDescriptorType::Configuration);
    sets.push_back(request);
    VelmoraConfig defaults;
    defaults.SetIsDefault(true);
    defaults.AddConfig(ConfigType::OtherAxisConfig, 0, AxisConfigDescriptorType::Configuration);
    sets.push_back(defaults);
    VelmoraConfig plain;
    plain.SetIsRequest(true);
    plain.AddConfig(ConfigType::RadioConfig, -1, AxisConfigDescriptorType::Configuration);
    plain.AddConfig(ConfigType::AccelConfig, -1, AxisConfigDescriptorType::Configuration);
    sets.push_back(plain);
  }
  {
    // A descriptor of a kind no class models, kept with its bytes before a
    // temperature configuration.
    const Bytes message = {0x18, 0x81, 0x01, 0x08, 0x00, 0x14, 0x40, 0x04, 0x02, 0x05, 0x40, 0x0e,
                           0x01, 0x01, 0xff, 0x33, 0x00, 0x78, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01};
    // No exception is caught here, unlike in SampleCommands, so the library has to keep reading
    // this message for any of the sets to be returned.
    sets.push_back(
        VelmoraConfig(VelmoraConfig(message.data(), static_cast<uint32_t>(message.size()), 5)));
  }
  return sets;
}

std::vector<VelmoraCommands> SampleCommands() {
  // One message of each kind the command tests know, read and kept only when
  // the library reads it; the seeds are what GetBytes writes of them.
  std::vector<VelmoraCommands> out;
  for (const char* hex : test::kCommandFrames) {
    // The characters are widened one by one, which is enough for ASCII hex digits. This conversion
    // stands outside the try, so only a refusal by the message constructor skips a frame.
    const Bytes frame =
        utils::fromHex(std::wstring(hex, hex + std::char_traits<char>::length(hex)));
    try {
      // A constructor that throws leaves the list as it was. One skipped frame moves the later
      // commands down a place, and the text target reads element 12 with at(), so at least 13
      // frames must be accepted.
      out.emplace_back(frame.data(), static_cast<uint32_t>(frame.size()));
    } catch (const std::runtime_error&) {
      // Not a message this library reads: no seed.
    }
  }
  return out;
}

}  // namespace velmora::fuzz
