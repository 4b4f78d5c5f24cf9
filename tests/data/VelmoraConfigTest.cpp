// The configuration set's operations: lookups, adding and merging records,
// the channel map and lowest modulo, the text form and the readable listing.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "data/RecordText.h"
#include "data/VelmoraConfig.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/HeartBeatConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TemperatureConfig.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace velmora_config_test {

using Bytes = std::vector<uint8_t>;

// A set as a node reports it: every fixed record, with values the text form
// cannot carry (the extended accelerometer's revision, scales between two
// six-digit texts, a frame size the text range check refuses).
VelmoraConfig ReceivedSet() {
  VelmoraConfig set;
  auto radio = std::make_shared<RadioConfig>();
  radio->nSlots = 17;
  set.AddConfig(radio);
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = 100;
  // A zero here makes the record a probe: from text, the range [1,255] refuses it and the whole
  // global record is left out, as TextConstructorToleratesBadRecords shows. A merge that went
  // through text would therefore lose it.
  global->frameSize = 0;
  set.AddConfig(global);
  auto accel = std::make_shared<AccelConfig>();
  // Dividing by a power of two is exact in a float: 2051 / 2048 is 1.00146484375, which needs more
  // than six digits. A detour through rounded text would change the value, and the byte comparison
  // would show it.
  accel->scaleX = 2051.0f / 2048.0f;
  accel->offsetY = -7;
  set.AddConfig(accel);
  auto compass = std::make_shared<CompassConfig>();
  compass->scaleZ = -4093.0f / 2048.0f;
  set.AddConfig(compass);
  set.AddConfig(std::make_shared<StatusConfig>());
  set.AddConfig(std::make_shared<HeartBeatConfig>());
  set.AddConfig(std::make_shared<TemperatureConfig>());
  set.AddConfig(std::make_shared<CorrelationConfig>());
  set.AddConfig(std::make_shared<LoggingConfig>());
  auto ima = std::make_shared<IMAConfig>();
  // The IMA record yields no channel before version 1, so the version is raised together with the
  // channel number. The RTC record below is filled in the same way.
  ima->imaVersion = 1;
  ima->samplingChannel = 4;
  set.AddConfig(ima);
  auto rtc = std::make_shared<RTCConfig>();
  rtc->rtcVersion = 1;
  rtc->samplingChannel = 6;
  set.AddConfig(rtc);
  auto gyro = std::make_shared<GyroConfig>();
  gyro->scaleY = 2051.0f / 2048.0f;
  set.AddConfig(gyro);
  set.AddConfig(std::make_shared<ADCConfig>());
  set.AddConfig(std::make_shared<DetectionConfig>());
  auto ext = std::make_shared<AccelConfigExt>();
  ext->revision = 5;
  ext->samplingChannel = 2;
  set.AddConfig(ext);
  // Through the wire, as a node's message arrives.
  const Bytes bytes = set.GetBytes();
  // The caller gets the parsed set, not the one built above, so its records are new objects
  // decoded from the bytes. The 5 is the number of type bits in the first byte of a message;
  // native log records use 7.
  return VelmoraConfig(bytes.data(), static_cast<uint32_t>(bytes.size()), 5);
}

TEST(VelmoraConfigMerge, ReceivedRecordsArriveBitExact) {
  LogCapture quiet(-5);
  const VelmoraConfig received = ReceivedSet();
  // Guards the rest of the test: if the parser dropped one of the fifteen records, the loop below
  // would compare fewer and still pass.
  ASSERT_EQ(received.GetConfigs().size(), 15u);

  VelmoraConfig target;
  target.Merge(received);
  ASSERT_EQ(target.GetConfigs().size(), received.GetConfigs().size());
  for (const auto& [type, record] : received.GetConfigs()) {
    // Stops the test here, because a missing record would give a null pointer and the byte
    // comparison below dereferences it.
    ASSERT_TRUE(target.HasConfig(type)) << VelmoraConfig::GetName(type);
    EXPECT_NE(target.GetConfig(type), record) << "merged records are copies";
    // Comparing encoded bytes covers each field a record puts on the wire, without the test naming
    // them one by one.
    EXPECT_EQ(BytesOf(*target.GetConfig(type)), BytesOf(*record)) << VelmoraConfig::GetName(type);
  }
  EXPECT_EQ(target.GetAccelConfigExt().revision, 5);
  EXPECT_EQ(target.GetGlobalSamplingConfig().frameSize, 0);
  // Goes beyond the single records: the type field, the length byte and the order of the records
  // must match too.
  EXPECT_EQ(target.GetBytes(), received.GetBytes());
}

TEST(VelmoraConfigMerge, KeepsTargetFlagsTakesOtherListsAndReplacesRecords) {
  VelmoraConfig target;
  target.SetIsRequest(true);
  // This overload adds no record. It appends a request entry for sensor 3 and marks the type in
  // the bit field.
  target.AddConfig(ConfigType::TripleAxisConfig, 3, AxisConfigDescriptorType::Configuration);
  auto oldGlobal = std::make_shared<GlobalSamplingConfig>();
  oldGlobal->freq = 50;
  target.AddConfig(oldGlobal);
  target.AddConfig(std::make_shared<LoggingConfig>());

  VelmoraConfig other;
  auto newGlobal = std::make_shared<GlobalSamplingConfig>();
  newGlobal->freq = 400;
  other.AddConfig(newGlobal);
  // Set only on the source, so that a merge which copied flags would turn the target into a
  // default message and fail below.
  other.SetIsDefault(true);

  target.Merge(other);
  EXPECT_TRUE(target.GetIsRequest());
  EXPECT_FALSE(target.GetIsDefault());
  // The entry reads as header 0x40, length 3, sensor 3. The other set has no request entries, and
  // merging it must not clear those of the target.
  EXPECT_EQ(target.GetRequestData(), (Bytes{0x40, 0x03, 0x03}));
  EXPECT_EQ(target.GetGlobalSamplingConfig().freq, 400);
  EXPECT_TRUE(target.HasConfig(ConfigType::LoggingConfig));
  // The test still holds the replaced record. Its unchanged 50 proves that the merge swaps the
  // pointer in the target and does not write 400 into the old object, which other handles may
  // share.
  EXPECT_EQ(oldGlobal->freq, 50);

  // Merging a set into itself changes nothing.
  const Bytes before = target.GetBytes();
  // Source and target are the same map here, so a merge that cleared or restructured the target
  // before reading the source would lose records.
  target.Merge(target);
  EXPECT_EQ(target.GetBytes(), before);
}

TEST(VelmoraConfigLookup, TypedGettersNameTheMissingRecord) {
  const VelmoraConfig empty;
  struct Case {
    std::function<void()> get;
    const char* message;
  };
  const Case cases[] = {
      {[&] { empty.GetRadioConfig(); }, "RadioConfig not found"},
      {[&] { empty.GetGlobalSamplingConfig(); }, "GlobalSamplingConfig not found"},
      {[&] { empty.GetAccelConfig(); }, "AccelConfig not found"},
      {[&] { empty.GetCompassConfig(); }, "CompassConfig not found"},
      {[&] { empty.GetStatusConfig(); }, "StatusConfig not found"},
      {[&] { empty.GetHeartBeatConfig(); }, "HeartBeatConfig not found"},
      {[&] { empty.GetTemperatureConfig(); }, "TemperatureConfig not found"},
      {[&] { empty.GetCorrelationConfig(); }, "CorrelationConfig not found"},
      {[&] { empty.GetLoggingConfig(); }, "LoggingConfig not found"},
      {[&] { empty.GetIMAConfig(); }, "IMAConfig not found"},
      {[&] { empty.GetRTCConfig(); }, "RTCConfig not found"},
      {[&] { empty.GetGyroConfig(); }, "GyroConfig not found"},
      {[&] { empty.GetADCConfig(); }, "ADCConfig not found"},
      {[&] { empty.GetDetectionConfig(); }, "DetectionConfig not found"},
      {[&] { empty.GetAccelConfigExt(); }, "AccelConfigExt not found"},
  };
  // A getter that returns normally is recorded as a failure and the loop goes on, so one run
  // reports every getter that breaks the rule. Callers can rely on the exact message, not just on
  // the exception type.
  for (const Case& c : cases) {
    try {
      c.get();
      ADD_FAILURE() << c.message << " was not reported";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }

  VelmoraConfig set;
  auto accel = std::make_shared<AccelConfig>();
  set.AddConfig(accel);
  // Equal addresses mean the getter hands out the stored record itself, so a change made through
  // the shared pointer is visible in the set.
  EXPECT_EQ(&set.GetAccelConfig(), accel.get());
  EXPECT_FALSE(set.HasConfig(ConfigType::RadioConfig));
  // The untyped lookup answers a missing record with null, where the typed getters throw. Code
  // using it has to test the result.
  EXPECT_EQ(set.GetConfig(ConfigType::RadioConfig), nullptr);

  // Present under its type, but of another class.
  struct NotARadio : AbstractConfig {
    ConfigType GetConfigType() const override { return ConfigType::RadioConfig; }
    std::wstring ToString() const override { return L"NotARadio"; }
    void Encode(ByteWriter&) const override {}
  };
  set.AddConfig(std::make_shared<NotARadio>());
  // The getter checks the class as well as the type key. std::bad_cast is not a
  // std::runtime_error, so a handler written for a missing record does not catch this case.
  EXPECT_THROW(set.GetRadioConfig(), std::bad_cast);
}

TEST(VelmoraConfigLookup, AddConfigAndLastReceived) {
  VelmoraConfig set;
  {
    LogCapture log(0);
    // A null record is logged and ignored. Neither the record map nor the bit field may change,
    // since a type bit without its record would announce a block that is not there.
    set.AddConfig(std::shared_ptr<AbstractConfig>());
    EXPECT_TRUE(log.Contains("nullptr configuration"));
    EXPECT_FALSE(set.HasConfigs());
    EXPECT_EQ(set.GetDBF().Size(), 0u);
  }
  auto status = std::make_shared<StatusConfig>();
  set.AddConfig(status);
  // Bits 0 and 1 hold the request and default flags, so a type's bit is its number plus two:
  // status is type 5 and lands on bit 7.
  EXPECT_TRUE(set.GetDBF().Get(7));
  EXPECT_TRUE(set.HasConfigs());
  EXPECT_EQ(set.GetConfig(ConfigType::StatusConfig), status);
  // No block of the type ever arrived: every sensor counts as last received.
  EXPECT_TRUE(set.IsLastReceived(ConfigType::TripleAxisConfig, 9));
}

// ---- channel map and lowest modulo ----

std::shared_ptr<GlobalSamplingConfig> Global(uint16_t freq, bool enable = true) {
  auto g = std::make_shared<GlobalSamplingConfig>();
  g->freq = freq;
  g->globalEnable = enable;
  return g;
}

TEST(VelmoraConfigChannels, LowestModulo) {
  struct Case {
    const char* what;
    std::function<void(VelmoraConfig&)> build;
    uint32_t modulo;
  };
  // The result is the smallest modulo among the records that count, and 1 when none does. That
  // also covers a status record without a global one, where there is no frequency to multiply by.
  const Case cases[] = {
      {"accelerometer mod 4 and gyroscope mod 2",
       [](VelmoraConfig& s) {
         s.AddConfig(Global(100));
         auto a = std::make_shared<AccelConfig>();
         a->mod = 4;
         s.AddConfig(a);
         auto g = std::make_shared<GyroConfig>();
         g->mod = 2;
         s.AddConfig(g);
       },
       2},
      {"the same with global sampling off",
       [](VelmoraConfig& s) {
         // Switching global sampling off takes the accelerometer's 4 out of the comparison, which
         // leaves the fallback of 1.
         s.AddConfig(Global(100, false));
         auto a = std::make_shared<AccelConfig>();
         a->mod = 4;
         s.AddConfig(a);
       },
       1},
      {"a sensor that does not transmit",
       [](VelmoraConfig& s) {
         s.AddConfig(Global(100));
         auto c = std::make_shared<CompassConfig>();
         c->mod = 3;
         // The smaller 3 must not win: a sensor that does not transmit is passed over, so the
         // ADC's 7 is the lowest.
         c->enableTransmit = false;
         s.AddConfig(c);
         auto adc = std::make_shared<ADCConfig>();
         adc->mod = 7;
         s.AddConfig(adc);
       },
       7},
      {"IMA values per message times interval times frequency",
       [](VelmoraConfig& s) {
         s.AddConfig(Global(100));
         auto ima = std::make_shared<IMAConfig>();
         // An interval becomes a modulo when multiplied by the sampling frequency: 2 values * 5 *
         // 100 = 1000.
         ima->valuesPerMessage = 2;
         ima->interval = 5;
         s.AddConfig(ima);
       },
       1000},
      {"status interval times frequency, global sampling off",
       [](VelmoraConfig& s) {
         // Unlike the sensors, status counts even with global sampling off, and the frequency of
         // the disabled record is still used: 10 * 50 = 500.
         s.AddConfig(Global(50, false));
         auto st = std::make_shared<StatusConfig>();
         st->interval = 10;
         s.AddConfig(st);
       },
       500},
      {"status without global sampling record",
       [](VelmoraConfig& s) { s.AddConfig(std::make_shared<StatusConfig>()); }, 1},
      {"RTC and extended accelerometer",
       [](VelmoraConfig& s) {
         s.AddConfig(Global(100));
         auto rtc = std::make_shared<RTCConfig>();
         rtc->mod = 9;
         s.AddConfig(rtc);
         auto ext = std::make_shared<AccelConfigExt>();
         ext->mod = 6;
         s.AddConfig(ext);
       },
       6},
  };
  for (const Case& c : cases) {
    // A fresh set for each case keeps the records of one from lowering the result of the next.
    VelmoraConfig set;
    c.build(set);
    EXPECT_EQ(set.GetLowestModulo(), c.modulo) << c.what;
  }
}

TEST(VelmoraConfigChannels, RecordsContributeTheirChannels) {
  VelmoraConfig set;
  set.AddConfig(Global(100));
  auto ext = std::make_shared<AccelConfigExt>();
  ext->samplingChannel = 2;
  set.AddConfig(ext);
  auto ima = std::make_shared<IMAConfig>();
  ima->imaVersion = 0;  // no channel before version 1
  ima->samplingChannel = 4;
  set.AddConfig(ima);
  auto rtc = std::make_shared<RTCConfig>();
  rtc->rtcVersion = 1;
  rtc->enableSampling = false;
  rtc->externalTrigger = true;  // a trigger alone also sends time stamps
  rtc->samplingChannel = 6;
  set.AddConfig(rtc);
  auto status = std::make_shared<StatusConfig>();
  set.AddConfig(status);

  ChannelMap expected;
  // GetChannel returns a pair of channel number and description, the form the map stores. The IMA
  // record is deliberately not inserted yet.
  expected.insert(ext->GetChannel());
  expected.insert(rtc->GetChannel());
  expected.insert(status->GetChannel());
  EXPECT_EQ(set.GetChannelMap(), expected);

  // Every AddConfig throws the cached map away.
  ima->imaVersion = 1;
  // The set already holds this very object, so the new version is in it at once. Adding it again
  // is what discards the map cached by the comparison above; without this call the old map would
  // be returned.
  set.AddConfig(ima);
  expected.insert(ima->GetChannel());
  EXPECT_EQ(set.GetChannelMap(), expected);

  auto quiet = std::make_shared<StatusConfig>();
  quiet->enableBattery = quiet->enableTemperature = quiet->enablePowerInput =
      quiet->enablePowerConsumption = false;
  // Replaces the earlier status record. With all four measurements off it has nothing to send, so
  // its channel has to disappear.
  set.AddConfig(quiet);
  auto off = std::make_shared<AccelConfigExt>();
  off->enableSampling = false;
  set.AddConfig(off);
  // The replaced records are still held by the test with their old settings, so they still supply
  // the channel numbers to remove.
  expected.erase(status->GetChannel().first);
  expected.erase(ext->GetChannel().first);
  EXPECT_EQ(set.GetChannelMap(), expected);
}

TEST(VelmoraConfigChannels, ChannelsSharingANumberMerge) {
  VelmoraConfigData data;
  Channel first(16, 1, ConfigType::TripleAxisConfig, 0x01, 3);
  first.conversionFactors = {0.5};
  Channel second(16, 3, ConfigType::TripleAxisConfig, 0x02, 3);
  second.conversionFactors = {1.5, 2.5, 3.5};
  {
    LogCapture log(-1);
    // Nothing is stored under 7 yet, so this call inserts the channel as it is; the next one
    // combines with it.
    data.MergeChannelMap(7, first);
    data.MergeChannelMap(7, second);
    EXPECT_TRUE(log.Messages().empty());
  }
  const Channel& merged = data.channelMap.at(7);
  // Value counts add up (1 + 3 = 4) and instance masks are or-ed (0x01 | 0x02 = 0x03). Factors are
  // appended in merge order, so each value keeps the factor at its own position.
  EXPECT_EQ(merged.nValues, 4);
  EXPECT_EQ(merged.instanceMask, 0x03);
  EXPECT_EQ(merged.conversionFactors, (std::vector<double>{0.5, 1.5, 2.5, 3.5}));

  Channel wider(24, 1, ConfigType::TripleAxisConfig, 0x04, 3);
  LogCapture log(-1);
  // A different word size is reported but not refused: the first channel's 16 bits stay, and the
  // value is still counted, 4 + 1 = 5.
  data.MergeChannelMap(7, wider);
  EXPECT_TRUE(log.Contains("Merging Channels with different settings!"));
  EXPECT_EQ(data.channelMap.at(7).wordSize, 16);
  EXPECT_EQ(data.channelMap.at(7).nValues, 5);
}

// ---- text and readable forms ----

TEST(VelmoraConfigText, TextFormAndItsReadBack) {
  VelmoraConfig set;
  set.SetIsRequest(true);
  auto g = Global(100);
  set.AddConfig(g);
  auto log = std::make_shared<LoggingConfig>();
  set.AddConfig(log);
  const std::wstring text = set.ToString();
  // Fixes the order of the options. Empty request data is written as '[0,0) ' and not left out,
  // and each record follows as its own quoted --config.
  EXPECT_EQ(text, L"VelmoraConfig --isRequest=true --isDefault=false --dbf=\"" +
                      set.GetDBF().ToString() + L"\" --requestData='[0,0) ' --config=\"" +
                      g->ToString() + L"\" --config=\"" + log->ToString() + L"\"");

  const VelmoraConfig back(text);
  EXPECT_TRUE(back.GetIsRequest());
  EXPECT_EQ(back.GetDBF(), set.GetDBF());
  EXPECT_EQ(back.ToString(), text);
  // Holds because these records keep to values that text can carry; ReceivedSet shows some that it
  // cannot.
  EXPECT_EQ(back.GetBytes(), set.GetBytes());

  VelmoraConfig withEntries;
  withEntries.AddConfig(ConfigType::SingleAxisConfig, 2, AxisConfigDescriptorType::Capability);
  EXPECT_EQ(VelmoraConfig(withEntries.ToString()).GetRequestData(), withEntries.GetRequestData());

  // An empty set: its empty type field reads back as it is.
  const VelmoraConfig empty;
  EXPECT_EQ(VelmoraConfig(empty.ToString()).ToString(), empty.ToString());
  EXPECT_EQ(VelmoraConfig(empty.ToString()).GetBytes(), empty.GetBytes());
}

TEST(VelmoraConfigText, TextConstructorToleratesBadRecords) {
  {  // no --isRequest: a request
    const VelmoraConfig set(L"VelmoraConfig --isDefault=false");
    EXPECT_TRUE(set.GetIsRequest());
    // The request flag comes out true while the bit field stays empty: without --dbf, no bit is
    // set for it.
    EXPECT_EQ(set.GetDBF().Size(), 0u);
  }
  {
    LogCapture log(0);
    // Four records, three of them unusable: a known type without a record class, a value out of
    // range and an unknown name, which is reported as type 23. Each is logged and skipped, so the
    // valid logging record in between is still read.
    const VelmoraConfig set(
        L"VelmoraConfig --isRequest=false --config=\"CompassConfigExt --mod=2\""
        L" --config=\"GlobalSamplingConfig --frameSize=0\" --config=\"LoggingConfig --frameSize=9\""
        L" --config=\"NoSuchConfig\"");
    EXPECT_TRUE(
        log.Contains("Config not supported: ConfigType=19, argString=CompassConfigExt --mod=2"));
    EXPECT_TRUE(log.Contains("Config not supported: ConfigType=23"));
    EXPECT_TRUE(log.Contains("getConfig number=0 out of range[1,255]"));
    EXPECT_FALSE(set.HasConfig(ConfigType::GlobalSamplingConfig));
    EXPECT_EQ(set.GetLoggingConfig().frameSize, 9);
  }
  {
    LogCapture log(-1);
    // Tolerance ends at the set's own options: a malformed flag or bit field throws, while a bad
    // --config only costs that one record.
    EXPECT_THROW(VelmoraConfig(L"VelmoraConfig --isRequest=maybe"), std::runtime_error);
    EXPECT_TRUE(log.Contains("getConfig parsing "));
  }
  EXPECT_THROW(VelmoraConfig(L"VelmoraConfig --dbf=\"DBF --firstLen=x\""), std::runtime_error);
}

TEST(VelmoraConfigText, OptionDescriptions) {
  const auto& desc = VelmoraConfig::GetOptionDescription();
  const std::pair<const char*, const char*> help[] = {
      {"isRequest", "is this a request to get the config?"},
      {"isDefault", "is this a request to set to default?"},
      {"dbf", "config dynamic bitfield"},
      {"requestData", "config request data"},
      {"config", "list of configs"},
  };
  for (const auto& [key, text] : help) {
    // The false asks for the exact name; an approximate match would also accept a mere prefix of
    // an option.
    const auto* option = desc.find_nothrow(key, false);
    ASSERT_NE(option, nullptr) << key;
    EXPECT_EQ(option->description(), text) << key;
  }
  std::ostringstream shown;
  shown << desc;
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(shown.str().rfind("VelmoraConfig options:\n", 0), 0u) << shown.str();
  // Same address, so the lookup by type forwards to the record class's own description. Types
  // without a record class get an empty one instead of an exception.
  EXPECT_EQ(&VelmoraConfig::GetOptionDescription(ConfigType::AccelConfig),
            &AccelConfig::GetOptionDescription());
  EXPECT_TRUE(VelmoraConfig::GetOptionDescription(ConfigType::CompassConfigExt).options().empty());
  EXPECT_TRUE(VelmoraConfig::GetOptionDescription(ConfigType::None).options().empty());
}

TEST(VelmoraConfigText, ReadableListing) {
  VelmoraConfig set;
  auto g = Global(200);
  auto radio = std::make_shared<RadioConfig>();
  set.AddConfig(g);
  set.AddConfig(radio);
  auto gyro = std::make_shared<GyroConfig>();
  set.AddConfig(gyro);
  auto accel = std::make_shared<AccelConfig>();
  set.AddConfig(accel);
  set.AddConfig(std::make_shared<LoggingConfig>());  // not in the summary

  // Global and radio share the first line, where the radio summary loses its first nine
  // characters. The accelerometer precedes the gyroscope although it was added later, and both
  // receive the global frequency of 200.
  EXPECT_EQ(set.ToReadableString(false),
            g->ToSimpleString() + L"," + radio->ToSimpleString().substr(9) + L"\n" +
                accel->ToSimpleString(200) + L"\n" + gyro->ToSimpleString(200) + L"\n");

  VelmoraConfig radioOnly;
  radioOnly.AddConfig(radio);
  radioOnly.AddConfig(accel);
  // Without a global record the radio summary is printed whole, and the sensors are given a
  // frequency of 0.
  EXPECT_EQ(radioOnly.ToReadableString(false),
            radio->ToSimpleString() + L"\n" + accel->ToSimpleString(0) + L"\n");

  std::wstring full;
  // The full form covers every record, the logging one included, in the order of the map and with
  // a two-space indent.
  for (const auto& [type, record] : set.GetConfigs()) full += L"  " + record->ToString() + L"\n";
  EXPECT_EQ(set.ToReadableString(true), full);
}

}  // namespace velmora_config_test
}  // namespace velmora::test
