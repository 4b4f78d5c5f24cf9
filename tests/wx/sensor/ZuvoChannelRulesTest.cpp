/*
 * Checks the rules for editing a zuvoDAQ channel, whose settings are a list of typed items. One
 * group of tests reads a front end from the items, writes it back and limits current and gain by
 * the received capabilities. The other works on whole sets: it allocates sampling channels, finds
 * out which supplies are in use, and shows, checks and applies supply voltages. Small builders
 * nest into each other, from items to a channel record to a complete set. The write functions
 * change lists in place, so later steps of a test often start from the result of earlier ones.
 */
#include "wx/sensor/ZuvoChannelRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/PowerManagementConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQChannelCapability.h"
#include "data/config/ZuvoDAQChannelConfig.h"
#include "data/config/ZuvoDAQSettings.h"

namespace velmora::zuvo_channel_rules_test {

// Returns the list in the order input stage, SEHV, current source. It has no DLV, DCA, gain or
// user power item, so tests can see when one gets added. Coupling starts as AC, which makes a
// later switch to DC visible. The current is in amperes: 0.004 is 4 mA.
ZuvoChannelItems Items(uint8_t frontEnd, bool currentOn, bool loopInput) {
  auto stage = std::make_shared<ZuvoDAQChannelConfigInputStage>();
  stage->activeFrontEndSelect = frontEnd;
  stage->selectACDC = true;
  auto sehv = std::make_shared<ZuvoDAQChannelConfigSEHVFrontEnd>();
  sehv->enable200InputImp = loopInput;
  auto source = std::make_shared<ZuvoDAQChannelConfigCurrentSource>();
  source->enableCurrentSource = currentOn;
  source->current = 0.004f;
  return {stage, sehv, source};
}

// Returns the first item of the given class, or null when the list has none. The pointer shares
// the item with the list, so changing the item changes the list's content.
template <class Item>
std::shared_ptr<Item> Find(const ZuvoChannelItems& items) {
  for (const auto& item : items)
    if (auto found = std::dynamic_pointer_cast<Item>(item)) return found;
  return nullptr;
}

// The instance counts from 1 and must be 1 to 8, since it becomes one bit of an 8-bit mask:
// instance 3 gives 0x04. An instance of 9 would shift the bit out and leave an empty mask.
std::shared_ptr<SingleAxisConfig> Channel(uint8_t instance, uint8_t samplingChannel,
                                          uint32_t mod = 1, ZuvoChannelItems items = {}) {
  auto channel = std::make_shared<SingleAxisConfig>(2, 1, 0);
  channel->instanceMask = static_cast<uint8_t>(1u << (instance - 1));
  channel->samplingChannel = samplingChannel;
  channel->mod = mod;
  channel->enableSampling = true;
  // Settings are attached even when the item list is empty. A test that needs a record without
  // settings has to reset the pointer itself.
  auto settings = std::make_shared<ZuvoDAQSettings>();
  settings->channelConfigs = std::move(items);
  channel->specificSensorSettings = settings;
  return channel;
}

// Takes the base type so that channel records and capability descriptors can stand in the same
// block. Sampling and transmission are switched on globally, which leaves each record's own
// enableSampling to decide.
VelmoraConfig Set(std::vector<std::shared_ptr<AxisConfig>> entries) {
  VelmoraConfig set;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->globalEnable = true;
  global->transmitEnable = true;
  set.AddConfig(global);
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  block->axisConfigs = std::move(entries);
  set.AddConfig(block);
  return set;
}

// Front end number 1 serves three choices. The current source is looked at first, then the loop
// input: with both on it is IEPE, with only the loop input CurrentLoop, with neither HighVoltage.
// Numbers 2 and 3 stand on their own, and 0 and 4 give None.
TEST(ZuvoChannelRules, TheFrontEndOfTheItemsAndBack) {
  struct Case {
    uint8_t frontEnd;
    bool currentOn;
    bool loopInput;
    ZuvoFrontEnd shown;
  };
  const Case cases[] = {
      {1, true, false, ZuvoFrontEnd::IEPE},        {1, true, true, ZuvoFrontEnd::IEPE},
      {1, false, true, ZuvoFrontEnd::CurrentLoop}, {1, false, false, ZuvoFrontEnd::HighVoltage},
      {2, false, false, ZuvoFrontEnd::LowVoltage}, {3, true, false, ZuvoFrontEnd::Charge},
      {0, false, false, ZuvoFrontEnd::None},       {4, true, false, ZuvoFrontEnd::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frontEnd) + (c.currentOn ? " current" : "") +
                 (c.loopInput ? " loop" : ""));
    const ZuvoChannelItems items = Items(c.frontEnd, c.currentOn, c.loopInput);
    EXPECT_EQ(ViewZuvoChannel(items).frontEnd, c.shown);
    // Writing the shown front end back gives the same view (None writes
    // nothing, so it stays what it was).
    if (c.shown == ZuvoFrontEnd::None) continue;
    // Starts from front end 0 with everything off, so the view afterwards can only come from the
    // write.
    ZuvoChannelItems written = Items(0, false, false);
    ZuvoFrontEndChoices choices;
    // IEPE needs an accepted current. Without one the source would stay off, and front end 1
    // without the loop input reads back as HighVoltage.
    choices.iepeCurrent = 0.004f;
    WriteZuvoFrontEnd(written, c.shown, choices);
    EXPECT_EQ(ViewZuvoChannel(written).frontEnd, c.shown);
  }
  // Without items nothing is chosen.
  EXPECT_EQ(ViewZuvoChannel({}).frontEnd, ZuvoFrontEnd::None);
}

TEST(ZuvoChannelRules, EachFrontEndWritesItsRowOfItems) {
  // The paired choices have opposite values, AC for low voltage against DC for high voltage and
  // differential against single-ended for charge, so a write that used the wrong one of a pair
  // would show.
  ZuvoFrontEndChoices choices;
  choices.lowVoltageCouplingAC = true;
  choices.highVoltageCouplingAC = false;
  choices.lowVoltage10M = true;
  choices.lowVoltageSingleEnded = false;
  choices.chargeSingleEnded = true;
  choices.chargeRange = 2;

  ZuvoChannelItems items = Items(1, true, true);
  // This item starts with the driven guard disabled, to show that the write resets a flag which is
  // not among the choices. It goes in at index 2, between the SEHV item and the current source.
  auto dlvBefore = std::make_shared<ZuvoDAQChannelConfigDLVFrontEnd>();
  dlvBefore->disableDrivenGuard = true;
  items.insert(items.begin() + 2, dlvBefore);
  WriteZuvoFrontEnd(items, ZuvoFrontEnd::LowVoltage, choices);
  auto stage = Find<ZuvoDAQChannelConfigInputStage>(items);
  EXPECT_TRUE(stage->selectACDC);
  EXPECT_EQ(stage->activeFrontEndSelect, 2);
  auto dlv = Find<ZuvoDAQChannelConfigDLVFrontEnd>(items);
  EXPECT_TRUE(dlv->enable10mInputImp);
  EXPECT_FALSE(dlv->disableDrivenGuard);
  EXPECT_FALSE(dlv->useSingleEndedMode);
  // The current source goes off whatever the front end.
  EXPECT_FALSE(Find<ZuvoDAQChannelConfigCurrentSource>(items)->enableCurrentSource);

  // Charge: a missing DCA item is added in kind order with range 2.
  items = Items(1, false, false);
  WriteZuvoFrontEnd(items, ZuvoFrontEnd::Charge, choices);
  // The later lines use this pointer, so the test must stop here if the item was not added.
  auto dca = Find<ZuvoDAQChannelConfigDCAFrontEnd>(items);
  ASSERT_NE(dca, nullptr);
  // Index 2 lies behind the input stage and the SEHV item and before the current source.
  EXPECT_EQ(items[2], dca);
  EXPECT_EQ(dca->rangeSelect, 2);
  EXPECT_TRUE(dca->useSingleEndedMode);
  // The stage started with AC, so the charge front end has switched it to DC.
  EXPECT_FALSE(Find<ZuvoDAQChannelConfigInputStage>(items)->selectACDC);
  EXPECT_EQ(ViewZuvoChannel(items).chargeRange, 2);

  // IEPE: AC, the SEHV input at 1 M, the current on with the accepted
  // current; without an accepted current the source stays off.
  items = Items(2, false, true);
  // The list started with front end 2, the current off and the loop input on, so IEPE has to
  // change all three.
  choices.iepeCurrent = 0.0165f;
  WriteZuvoFrontEnd(items, ZuvoFrontEnd::IEPE, choices);
  EXPECT_TRUE(Find<ZuvoDAQChannelConfigInputStage>(items)->selectACDC);
  EXPECT_FALSE(Find<ZuvoDAQChannelConfigSEHVFrontEnd>(items)->enable200InputImp);
  EXPECT_TRUE(Find<ZuvoDAQChannelConfigCurrentSource>(items)->enableCurrentSource);
  EXPECT_FLOAT_EQ(Find<ZuvoDAQChannelConfigCurrentSource>(items)->current, 0.0165f);
  // The source is on from the write before. Writing IEPE again without a current must switch it
  // off, not leave the old current running.
  choices.iepeCurrent.reset();
  WriteZuvoFrontEnd(items, ZuvoFrontEnd::IEPE, choices);
  EXPECT_FALSE(Find<ZuvoDAQChannelConfigCurrentSource>(items)->enableCurrentSource);

  // 4-20 mA: DC on the 200 ohm input.
  WriteZuvoFrontEnd(items, ZuvoFrontEnd::CurrentLoop, choices);
  // The list still comes from the IEPE writes, so coupling goes from AC to DC and the loop input
  // from off to on.
  EXPECT_FALSE(Find<ZuvoDAQChannelConfigInputStage>(items)->selectACDC);
  EXPECT_EQ(Find<ZuvoDAQChannelConfigInputStage>(items)->activeFrontEndSelect, 1);
  EXPECT_TRUE(Find<ZuvoDAQChannelConfigSEHVFrontEnd>(items)->enable200InputImp);

  // No front end: the stage keeps its front end; empty items stay empty.
  WriteZuvoFrontEnd(items, ZuvoFrontEnd::None, choices);
  EXPECT_EQ(Find<ZuvoDAQChannelConfigInputStage>(items)->activeFrontEndSelect, 1);
  // An empty list is left alone by both writers, although they add a missing item to a list that
  // has others.
  ZuvoChannelItems none;
  WriteZuvoFrontEnd(none, ZuvoFrontEnd::LowVoltage, choices);
  WriteZuvoGain(none, 5);
  EXPECT_TRUE(none.empty());
  // The list was built without a gain item, so the write has to add one for the view to find. The
  // value 300 also shows that a gain may exceed 8 bits.
  WriteZuvoGain(items, 300);
  EXPECT_EQ(ViewZuvoChannel(items).gain, 300);
}

// Each field of the view comes from its own item, and a field whose item is missing stays empty,
// as chargeRange does here. The current source is on, but front end 2 still reads as LowVoltage
// because the source only matters for number 1.
TEST(ZuvoChannelRules, TheViewReadsTheItemsInListOrder) {
  ZuvoChannelItems items = Items(2, true, false);
  auto dlv = std::make_shared<ZuvoDAQChannelConfigDLVFrontEnd>();
  dlv->useSingleEndedMode = true;
  auto power = std::make_shared<ZuvoDAQChannelConfigUserPower>();
  power->enableUserPower = true;
  auto gain = std::make_shared<ZuvoDAQChannelConfigHardwareGain>();
  gain->gain = 7;
  items.push_back(dlv);
  items.push_back(gain);
  items.push_back(power);
  const ZuvoChannelView view = ViewZuvoChannel(items);
  EXPECT_EQ(view.frontEnd, ZuvoFrontEnd::LowVoltage);
  EXPECT_EQ(view.coupling, true);
  EXPECT_EQ(view.lowVoltageSingleEnded, true);
  EXPECT_EQ(view.lowVoltage10M, false);
  EXPECT_EQ(view.gain, 7);
  EXPECT_EQ(view.userPower, true);
  ASSERT_TRUE(view.currentMilliamps.has_value());
  // The stored value is a float in amperes, and 0.004 has no exact binary form. After scaling to
  // milliamperes it is only close to 4, hence the tolerance.
  EXPECT_NEAR(*view.currentMilliamps, 4.0, 1e-4);
  EXPECT_FALSE(view.chargeRange.has_value());
}

// A received set with a capability descriptor for channel 1.
VelmoraConfig WithCapabilities(std::vector<std::shared_ptr<ZuvoDAQChannelCapability>> items) {
  // The capability carries instance mask 1, which is the bit of channel 1. It stands beside that
  // channel's record in the same block, so a lookup for channel 2 finds no limits.
  auto capability = std::make_shared<SingleAxisCapability>(2, 1, 0);
  capability->instanceMask = 1;
  auto list = std::make_shared<ZuvoDAQCapabilities>();
  list->channelCapabilities = std::move(items);
  capability->specificSensorSettings = list;
  return Set({Channel(1, 0), capability});
}

// Only the hardware ID is set. Hardware 0 gives a limit of 16.4992 mA and hardware 1 gives none.
std::shared_ptr<ZuvoDAQChannelCapability> Current(uint8_t hardware) {
  auto item = std::make_shared<ZuvoDAQChannelCapabilityCurrentSource>();
  item->hardwareID = hardware;
  return item;
}
// The largest gain is the step times two to the power of the bits: step 1 with 7 bits gives 128,
// step 3 with 2 bits gives 12.
std::shared_ptr<ZuvoDAQChannelCapability> Gain(uint8_t step, uint8_t bits) {
  auto item = std::make_shared<ZuvoDAQChannelCapabilityHardwareGain>();
  item->gainStepSize = step;
  item->gainBits = bits;
  return item;
}

// Only the first item of a kind counts. With hardware 1 listed before hardware 0 there is no
// current limit, and a step of 3 with 2 bits wins over a later 1 with 7 bits.
TEST(ZuvoChannelRules, CapabilitiesLimitTheCurrentAndTheGain) {
  struct Case {
    const char* name;
    VelmoraConfig received;
    std::optional<double> maxCurrent;
    // Without a gain item the limit is 65535, the largest 16-bit value. A step of 2 with 16 bits
    // would give 131072 and is cut to the same number.
    uint32_t maxGain;
  };
  const Case cases[] = {
      {"no capability descriptor", Set({Channel(1, 0)}), std::nullopt, 65535},
      {"hardware 0, 7 bits of 1", WithCapabilities({Current(0), Gain(1, 7)}), 16.4992, 128},
      {"another hardware sets no limit", WithCapabilities({Current(1)}), std::nullopt, 65535},
      {"the first current item decides", WithCapabilities({Current(1), Current(0)}), std::nullopt,
       65535},
      {"the first gain item decides", WithCapabilities({Gain(3, 2), Gain(1, 7)}), std::nullopt, 12},
      {"a gain beyond the field is the field's", WithCapabilities({Gain(2, 16)}), std::nullopt,
       65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZuvoChannelLimits limits = ZuvoLimits(c.received, 1);
    EXPECT_EQ(limits.maxCurrentMilliamps, c.maxCurrent);
    EXPECT_EQ(limits.maxGain, c.maxGain);
  }
  // Another channel's capabilities do not limit channel 2.
  EXPECT_EQ(ZuvoLimits(WithCapabilities({Gain(1, 7)}), 2).maxGain, 65535u);

  const ZuvoChannelLimits hardware0 = ZuvoLimits(WithCapabilities({Current(0), Gain(1, 7)}), 1);
  // Default limits set no maximum current and allow gains up to 65535, so the refusals below come
  // from the value itself.
  const ZuvoChannelLimits none;
  // The limit itself is still accepted. Zero, negative and missing currents are refused even where
  // no limit applies.
  EXPECT_TRUE(ZuvoCurrentAccepted(16.4992, hardware0));
  EXPECT_FALSE(ZuvoCurrentAccepted(16.5, hardware0));
  EXPECT_TRUE(ZuvoCurrentAccepted(1000.0, none));
  EXPECT_FALSE(ZuvoCurrentAccepted(0.0, none));
  EXPECT_FALSE(ZuvoCurrentAccepted(-1.0, none));
  EXPECT_FALSE(ZuvoCurrentAccepted(std::nullopt, none));
  // An accepted gain is returned as it is, a refused one as empty. The range runs from 1 to the
  // limit, both included.
  EXPECT_EQ(ZuvoGainAccepted(128, hardware0), 128);
  EXPECT_EQ(ZuvoGainAccepted(129, hardware0), std::nullopt);
  EXPECT_EQ(ZuvoGainAccepted(65535, none), 65535);
  EXPECT_EQ(ZuvoGainAccepted(65536, none), std::nullopt);
  EXPECT_EQ(ZuvoGainAccepted(0, none), std::nullopt);
  EXPECT_EQ(ZuvoGainAccepted(std::nullopt, none), std::nullopt);
}

// Two records are alike when they use the same divider. The order of the rules matters: a record
// first keeps a channel that still fits, then joins one that samples alike, and takes a free
// number only when its own channel is shared with others.
TEST(ZuvoChannelRules, ChannelsThatSampleAlikeShareAChannelAChangedOneMoves) {
  // Channels 1 and 2 share sampling channel 4 at divider 2; channel 3 is on
  // channel 0 at divider 1.
  const VelmoraConfig current = Set({Channel(1, 4, 2), Channel(2, 4, 2), Channel(3, 0, 1)});
  struct Case {
    const char* name;
    std::shared_ptr<SingleAxisConfig> record;
    uint32_t channel;
  };
  // A record that does not sample needs no partner or free number. It stays on channel 9 although
  // its divider 7 matches nothing in the set.
  const auto off = [] {
    auto record = Channel(1, 9, 7);
    record->enableSampling = false;
    return record;
  }();
  // Record 1 with divider 1 joins channel 0, because channel 3 samples there at the same divider.
  // Record 3 with divider 5 stays on channel 0, because nobody else uses it.
  const Case cases[] = {
      {"unchanged: its own channel", Channel(1, 4, 2), 4},
      {"alike with channel 3: joins it", Channel(1, 4, 1), 0},
      // Divider 5 matches no one, and channel 4 is shared: the lowest free
      // (0 and 4 are held).
      {"changed while shared: moves", Channel(1, 4, 5), 1},
      {"changed while alone: keeps", Channel(3, 0, 5), 0},
      {"not sampling: keeps", off, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZuvoChannelAllocation allocation = AllocateZuvoChannel(&current, *c.record);
    EXPECT_FALSE(allocation.failed);
    EXPECT_EQ(allocation.channel, c.channel);
  }
  // Without a current set the record keeps its channel.
  EXPECT_EQ(AllocateZuvoChannel(nullptr, *Channel(1, 7, 3)).channel, 7u);

  // Every number held: failed.
  std::vector<std::shared_ptr<AxisConfig>> many;
  // Spreads 256 records over eight instances, each on its own sampling channel. Dividers run from
  // 10 to 265, so no two records are alike and the divider 3 used below matches none of them.
  for (uint32_t n = 0; n < 256; ++n)
    many.push_back(Channel(static_cast<uint8_t>(n % 8 + 1), static_cast<uint8_t>(n), n + 10));
  const VelmoraConfig full = Set(many);
  // The failure expected below only has a meaning if every number is really held, so the test
  // stops here otherwise.
  ASSERT_EQ(full.GetChannelMap().size(), 256u);
  // The first entries of the eight instances sit on 0 to 7: on 200 the
  // record shares with none of them and must move.
  auto moving = Channel(1, 200, 3);
  // The record can neither stay on 200, join a record with divider 3, nor find a free number,
  // which leaves failure as the only answer.
  const ZuvoChannelAllocation none = AllocateZuvoChannel(&full, *moving);
  EXPECT_TRUE(none.failed);
}

TEST(ZuvoChannelRules, ASupplyIsUsedWhenAnyChannelUsesIt) {
  // Builds the items of one channel with the two users of a supply switched separately: the
  // current source for IEPE and the user power for excitation.
  const auto with = [](bool current, bool power) {
    ZuvoChannelItems items = Items(1, current, false);
    auto user = std::make_shared<ZuvoDAQChannelConfigUserPower>();
    user->enableUserPower = power;
    items.push_back(user);
    return items;
  };
  struct Case {
    const char* name;
    VelmoraConfig set;
    bool iepe;
    bool excitation;
  };
  auto bare = Channel(3, 2);
  // Leaves the settings pointer null. Such a channel must be skipped when the supplies are
  // collected.
  bare->specificSensorSettings.reset();
  const Case cases[] = {
      {"nothing on", Set({Channel(1, 0, 1, with(false, false))}), false, false},
      {"one IEPE channel",
       Set({Channel(1, 0, 1, with(false, false)), Channel(2, 1, 1, with(true, false))}), true,
       false},
      {"one excited channel", Set({Channel(1, 0, 1, with(false, true))}), false, true},
      {"a channel without settings adds nothing", Set({bare}), false, false},
      {"no channels", Set({}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Supply 0 is the one for IEPE current and 1 the one for excitation. One channel that uses a
    // supply is enough, wherever it stands in the set.
    EXPECT_EQ(IsZuvoSupplyUsed(c.set, 0), c.iepe);
    EXPECT_EQ(IsZuvoSupplyUsed(c.set, 1), c.excitation);
  }
}

// Starts switched on, so that a later call which turns the supply off can be seen.
std::shared_ptr<PowerManagementConfig> Unipolar(float volts) {
  auto item = std::make_shared<PowerManagementConfigUniPolar>();
  item->outputVoltage = volts;
  item->enableSupply = true;
  return item;
}
// On-demand use starts as true to show that applying voltages leaves it alone, even when the
// supply is switched off.
std::shared_ptr<PowerManagementConfig> Bipolar(uint8_t instance, float pos, float neg) {
  auto item = std::make_shared<PowerManagementConfigBiPolar>();
  item->instance = instance;
  item->posOutputVoltage = pos;
  item->negOutputVoltage = neg;
  item->enableSupply = true;
  item->useSupplyOnDemand = true;
  return item;
}

TEST(ZuvoChannelRules, SupplyVoltagesShownCheckedAndApplied) {
  PowerManagementSettings settings;
  // The order matters twice: the later unipolar item decides the IEPE voltage shown, and the
  // checks below reach the items by index. Bipolar instance 1 is there to show that only instance
  // 2 counts for excitation.
  settings.powerConfigs = {Unipolar(20), Bipolar(1, 5, -5), Bipolar(2, 12, -12), Unipolar(24)};
  const ZuvoSupplyVoltages shown = ShownSupplyVoltages(settings);
  EXPECT_EQ(shown.iepe, 24.0);  // the later unipolar item
  EXPECT_EQ(shown.positive, 12.0);
  EXPECT_EQ(shown.negative, -12.0);
  EXPECT_FALSE(ShownSupplyVoltages(PowerManagementSettings()).iepe.has_value());

  struct Case {
    ZuvoSupplyVoltages typed;
    const char* errors;
  };
  // IEPE and positive voltages must be above zero and the negative one below it, so 0 is refused
  // in either direction while -0.001 passes. A missing voltage is an error too. Messages are
  // collected in a fixed order, and an empty text means all three were accepted.
  const Case cases[] = {
      {{22.0, 10.0, -0.001}, ""},
      {{22.0, 10.0, 0.0}, "Invalid negative voltage!\n"},
      {{0.0, 10.0, -1.0}, "Invalid IEPE voltage!\n"},
      {{std::nullopt, -1.0, 1.0},
       "Invalid IEPE voltage!\nInvalid positive voltage!\nInvalid negative voltage!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errors);
    EXPECT_EQ(CheckSupplyVoltages(c.typed).errors, c.errors);
  }

  // The two flags switch the IEPE and the excitation supply, in that order. Both unipolar items
  // get the new voltage, although only the last one is shown.
  ApplySupplyVoltages(settings, {22.0, 10.0, -10.0}, true, false);
  // These casts rely on the order in which the list was filled. The references are read again
  // after the second call, so they also depend on the items being changed in place and not
  // replaced.
  const auto& first = static_cast<PowerManagementConfigUniPolar&>(*settings.powerConfigs[0]);
  const auto& last = static_cast<PowerManagementConfigUniPolar&>(*settings.powerConfigs[3]);
  EXPECT_FLOAT_EQ(first.outputVoltage, 22.0f);
  EXPECT_FLOAT_EQ(last.outputVoltage, 22.0f);
  EXPECT_TRUE(first.enableSupply);
  const auto& one = static_cast<PowerManagementConfigBiPolar&>(*settings.powerConfigs[1]);
  // Instance 1 keeps its 5 V and stays on, although the excitation flag was false.
  EXPECT_FLOAT_EQ(one.posOutputVoltage, 5.0f);
  EXPECT_TRUE(one.enableSupply);
  const auto& two = static_cast<PowerManagementConfigBiPolar&>(*settings.powerConfigs[2]);
  EXPECT_FLOAT_EQ(two.posOutputVoltage, 10.0f);
  EXPECT_FLOAT_EQ(two.negOutputVoltage, -10.0f);
  EXPECT_FALSE(two.enableSupply);
  EXPECT_TRUE(two.useSupplyOnDemand);
  // The flags are swapped while the voltages stay the same, which shows that each supply follows
  // its own flag in both directions.
  ApplySupplyVoltages(settings, {22.0, 10.0, -10.0}, false, true);
  EXPECT_FALSE(first.enableSupply);
  EXPECT_TRUE(two.enableSupply);
}

}  // namespace velmora::zuvo_channel_rules_test
