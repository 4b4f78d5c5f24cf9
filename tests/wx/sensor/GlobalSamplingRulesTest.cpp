/*
 * Checks the rules that turn a radio record and a node kind into sampling rates, node counts,
 * samples per packet, frame sizes and transmit media, along with the parsers for typed numbers.
 * Most tests walk a table of cases and name the running case with SCOPED_TRACE, so one failing row
 * does not hide the rest. A radio record reaches the rules as a pointer, and a null pointer stands
 * for having none. The values build on each other: the slot frequency and slot count give the
 * samples per packet, and FrameSize then turns these into the 8-bit frame size or refuses them.
 */
#include "wx/sensor/GlobalSamplingRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"

namespace velmora::global_sampling_rules_test {

using Texts = std::vector<std::string>;

// The rules choose by these values. The expected results differ between the kinds even for the
// same radio record, so each kind needs rows of its own. A kind that starts with 0 is offered no
// rates at all.
const GlobalNodeKind kOther{1, false, false};
const GlobalNodeKind kMini{11, true, false};
const GlobalNodeKind kType6{6, false, false};
const GlobalNodeKind kUnknown{0, false, false};

// Sets just the three fields that the cases vary and leaves the rest of the record at its
// defaults. The default of 40 slots matters only where slots are counted, so the rate tests leave
// it out.
RadioConfig Radio(uint32_t version, uint16_t slotFrequency, uint8_t nSlots = 40) {
  RadioConfig radio;
  radio.radioConfigVersion = version;
  radio.slotFrequency = slotFrequency;
  radio.nSlots = nSlots;
  return radio;
}

// Converts to UTF-8 std::string so that whole lists can be compared with one EXPECT_EQ and a
// failure prints readable text.
Texts Strings(const std::vector<wxString>& items) {
  Texts texts;
  for (const wxString& item : items) texts.push_back(item.utf8_string());
  return texts;
}

// At slot frequency 2000 the mini rates are the frequency divided by 2, 4, 10 and 20, while the
// other nodes get 5, 4, 3, 2, 1 and one half times it. Without a radio record these two kinds get
// the same lists as at 2000, but type 6 falls back to 200, 100 and 50. At slot frequency 10 the
// mini quotients are 5, 2.5, 1 and 0.5, which leaves 5, 2 and 1.
TEST(GlobalSamplingRules, OfferedRatesFollowTheSlotFrequencyAndTheNodeKind) {
  const RadioConfig slot2000 = Radio(1, 2000);
  const RadioConfig slot1234 = Radio(1, 1234);
  const RadioConfig slot0 = Radio(1, 0);
  const RadioConfig slot10 = Radio(1, 10);
  struct Case {
    const char* name;
    GlobalNodeKind kind;
    // Points at one of the records declared above, which must outlive the table. Null means that
    // there is no radio record, which differs from a record whose slot frequency is 0 even though
    // both give the same list.
    const RadioConfig* radio;
    Texts rates;
  };
  const std::vector<Case> cases{
      {"others at 2000", kOther, &slot2000, {"10000", "8000", "6000", "4000", "2000", "1000"}},
      {"mini at 2000", kMini, &slot2000, {"1000", "500", "200", "100"}},
      {"type 6 at 2000", kType6, &slot2000, {"2000", "1000", "500"}},
      // 617 divides 1234; 308, 123 and 61 are rounded down to tens.
      {"mini at 1234", kMini, &slot1234, {"617", "300", "120", "60"}},
      {"others without radio", kOther, nullptr, {"10000", "8000", "6000", "4000", "2000", "1000"}},
      {"mini without radio", kMini, nullptr, {"1000", "500", "200", "100"}},
      {"type 6 without radio", kType6, nullptr, {"200", "100", "50"}},
      // A slot frequency of 0 counts as no radio record.
      {"others at slot frequency 0",
       kOther,
       &slot0,
       {"10000", "8000", "6000", "4000", "2000", "1000"}},
      // Computed zeros are left out.
      {"mini at 10", kMini, &slot10, {"5", "2", "1"}},
      {"unknown hardware", kUnknown, &slot2000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Strings(global_sampling::OfferedRates(c.kind, c.radio)), c.rates);
  }
}

// PlaceCurrentRate changes the list in place and returns the index of the rate, so that the caller
// can select it. A rate already listed is found and not added twice: 500 gives index 1 and still
// four items. The order is numeric, not alphabetical: 50 goes last, at index 4, whereas by text it
// would come before "200".
TEST(GlobalSamplingRules, TheCurrentRateIsPlacedInDescendingOrder) {
  struct Case {
    unsigned freq;
    size_t index;
    Texts items;
  };
  const std::vector<Case> cases{
      {333, 2, {"1000", "500", "333", "200", "100"}},
      {500, 1, {"1000", "500", "200", "100"}},
      {5000, 0, {"5000", "1000", "500", "200", "100"}},
      {50, 4, {"1000", "500", "200", "100", "50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freq);
    // Built afresh for each case because the call may insert into it; a shared list would carry
    // 333 over into the next row.
    std::vector<wxString> items{"1000", "500", "200", "100"};
    EXPECT_EQ(global_sampling::PlaceCurrentRate(items, c.freq), c.index);
    EXPECT_EQ(Strings(items), c.items);
  }
  // With nothing to compare against, the rate becomes the only item and its index is 0.
  std::vector<wxString> empty;
  EXPECT_EQ(global_sampling::PlaceCurrentRate(empty, 200), 0u);
  EXPECT_EQ(Strings(empty), Texts{"200"});
}

// With a usable slot frequency the maximum equals the highest rate offered to that kind: half of
// 2000 for the V family, 2000 itself for type 6 and five times 2000 for the others. Without one it
// is 10000, even for a mini node whose offered list ends at 1000.
TEST(GlobalSamplingRules, TheMaximumRateFollowsTheRadio) {
  const RadioConfig slot2000 = Radio(1, 2000);
  const RadioConfig slot0 = Radio(1, 0);
  struct Case {
    const char* name;
    GlobalNodeKind kind;
    const RadioConfig* radio;
    unsigned maximum;
  };
  const std::vector<Case> cases{
      {"V family", {64, true, false}, &slot2000, 1000},
      {"type 6", kType6, &slot2000, 2000},
      {"others", kOther, &slot2000, 10000},
      {"no radio", kMini, nullptr, 10000},
      // Not a maximum of 0 that would limit every rate to 0 Hz.
      {"slot frequency 0", kMini, &slot0, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(global_sampling::MaxGlobalRate(c.kind, c.radio), c.maximum);
  }
}

// NodesSupported knows a count only for certain pairs of version and rate and gives nullopt for
// the rest, so 300 Hz has no hint under version 1. NodeCounts lists the fixed counts of the
// version in ascending order and merges in the record's own count, which is one less than its
// slots.
TEST(GlobalSamplingRules, HintsAndNodeCounts) {
  struct Hint {
    uint32_t version;
    unsigned freq;
    std::optional<unsigned> nodes;
  };
  for (const Hint& h : std::vector<Hint>{{1, 1000, 9},
                                         {1, 300, std::nullopt},
                                         {1, 2000, 2},
                                         {1, 8000, 2},
                                         {1, 100, 63},
                                         {0, 200, 6},
                                         {0, 100, 13},
                                         {0, 1000, std::nullopt},
                                         {2, 100, std::nullopt}}) {
    SCOPED_TRACE(std::to_string(h.version) + "/" + std::to_string(h.freq));
    EXPECT_EQ(global_sampling::NodesSupported(h.version, h.freq), h.nodes);
  }
  EXPECT_EQ(global_sampling::NodesSupportedText(9), "(9 nodes supported)");

  struct Counts {
    RadioConfig radio;
    std::vector<unsigned> counts;
  };
  // Slots 7 give 6, which version 0 already lists, so it is not repeated; 21 slots append 20.
  // Slots 5 put 4 between 2 and 9 under version 1, while version 2 has no fixed counts and lists
  // just the 4. With 0 slots nothing is added, as 0 - 1 would wrap around in unsigned arithmetic.
  for (const Counts& c : std::vector<Counts>{{Radio(0, 100, 7), {6, 13}},
                                             {Radio(0, 100, 21), {6, 13, 20}},
                                             {Radio(1, 2000, 40), {2, 9, 19, 39}},
                                             {Radio(1, 2000, 5), {2, 4, 9, 19, 39}},
                                             {Radio(2, 2000, 5), {4}},
                                             {Radio(1, 2000, 0), {2, 9, 19, 39}}}) {
    EXPECT_EQ(global_sampling::NodeCounts(c.radio), c.counts);
  }
}

// For synchronous sampling by radio the result is the rate times the slots divided by the slot
// frequency: 1000 * 35 / 2000 = 17.5. Version 0 limits this to 40, so 1000 * 10 / 200 = 50 becomes
// 40. When slots or slot frequency are 0 there is nothing to divide by, and the node's own count
// of 4 is used. A trigger of 1 bypasses the slots, and the lowest modulo then divides the count.
TEST(GlobalSamplingRules, SamplesPerPacketByRadioVersionTriggerAndMedium) {
  struct Case {
    const char* name;
    std::optional<RadioConfig> radio;
    uint16_t freq;
    int32_t trigger;
    uint8_t media;
    uint32_t lowestModulo;
    double samples;
    bool awkward;
    int32_t timerSource;  // -1: left as it was
  };
  const std::vector<Case> cases{
      {"v1 synchronous, 40 slots", Radio(1, 2000, 40), 1000, 0, 1, 1, 20, false, -1},
      {"v1 synchronous, 35 slots: a half", Radio(1, 2000, 35), 1000, 0, 1, 1, 17.5, false, -1},
      {"v1 synchronous, 41 slots at 300", Radio(1, 2000, 41), 300, 0, 1, 1, 6.15, true, -1},
      {"v1 no slots: the node's own count", Radio(1, 2000, 0), 300, 0, 1, 1, 4, false, -1},
      {"v0 rounded up", Radio(0, 100, 10), 100, 0, 1, 1, 10, false, 1},
      {"v0 limited to 40", Radio(0, 200, 10), 1000, 0, 1, 1, 40, false, 0},
      {"v0 slot frequency 0: the node's own count", Radio(0, 0, 10), 100, 0, 1, 1, 4, false, 1},
      {"stand-alone by radio", Radio(1, 2000, 40), 200, 1, 1, 1, 4, false, -1},
      {"stand-alone by radio, every second sample", Radio(1, 2000, 40), 200, 1, 1, 2, 2, false, -1},
      {"a lowest modulo of 0 counts as 1", Radio(1, 2000, 40), 200, 1, 1, 0, 4, false, -1},
      {"stand-alone over USB", Radio(1, 2000, 40), 2000, 1, 2, 1, 4, false, -1},
      {"no radio, Bluetooth", std::nullopt, 100, 0, 4, 1, 4, false, -1},
      {"no radio, radio medium", std::nullopt, 100, 0, 1, 1, 1, false, -1},
      {"no radio, limited to 10", std::nullopt, 1000, 0, 4, 1, 10, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlobalSamplingConfig global;
    global.freq = c.freq;
    global.triggerSource = c.trigger;
    global.transmitTypes = c.media;
    // SamplesPerPacket may write to the sampling record it is given. The 7 is a marker that no
    // case expects as a new value, so a row with -1 can prove that the field was left alone; here
    // only the version 0 rows change it.
    global.timerSource = 7;
    const double samples =
        global_sampling::SamplesPerPacket(c.radio ? &*c.radio : nullptr, global, c.lowestModulo);
    EXPECT_NEAR(samples, c.samples, 1e-9);
    // Whole numbers and halves are not awkward, so 17.5 passes, while 6.15 is reported.
    EXPECT_EQ(global_sampling::IsAwkwardSamplesPerPacket(samples), c.awkward);
    EXPECT_EQ(global.timerSource, c.timerSource == -1 ? 7 : c.timerSource);
  }
  EXPECT_EQ(global_sampling::SamplesPerPacketText(300.0 / (2000.0 / 41)),
            "(6.15 samples per packet)");
  // A value below one sample per packet is not called awkward, although 0.2 is neither whole nor a
  // half.
  EXPECT_FALSE(global_sampling::IsAwkwardSamplesPerPacket(0.2));
}

// FrameSize rounds up before it checks the range, so 0.2 becomes 1, and 255.5 is refused because
// it would become 256. The 320 comes from 10000 * 64 / 2000. Zero is refused as well, and so is
// NaN, for which every ordered comparison is false.
TEST(GlobalSamplingRules, FrameSizesOutsideTheRecordsRangeAreRefused) {
  // Version 1 with 64 slots at 10000 Hz and slot frequency 2000: 320 does
  // not fit the 8-bit field.
  GlobalSamplingConfig global;
  global.freq = 10000;
  const RadioConfig radio = Radio(1, 2000, 64);
  const double samples = global_sampling::SamplesPerPacket(&radio, global, 1);
  EXPECT_DOUBLE_EQ(samples, 320);
  EXPECT_EQ(global_sampling::FrameSize(samples), std::nullopt);
  struct Case {
    double samples;
    std::optional<uint8_t> frame;
  };
  for (const Case& c : std::vector<Case>{{17.5, 18},
                                         {0.2, 1},
                                         {255, 255},
                                         {255.5, std::nullopt},
                                         {0, std::nullopt},
                                         {std::nan(""), std::nullopt}}) {
    SCOPED_TRACE(c.samples);
    EXPECT_EQ(global_sampling::FrameSize(c.samples), c.frame);
  }
}

// The mask uses 1 for radio, 2 for USB and 4 for Bluetooth. Nodes other than type 6 show either
// wireless bit as "Wireless", so masks 3 and 6 select the same label, and the way back needs the
// extra flag to choose between 1 and 4. Type 6 names each medium, so its text alone gives the
// mask.
TEST(GlobalSamplingRules, TransmitMediaBothWays) {
  struct Case {
    GlobalNodeKind kind;
    unsigned mask;
    std::string selected;
    bool transmits;
  };
  const std::vector<Case> cases{
      {kOther, 1, "Wireless", true},  {kOther, 3, "Wireless & USB", true},
      {kOther, 2, "USB", true},       {kOther, 6, "Wireless & USB", true},
      {kOther, 0, "Wireless", false}, {kType6, 5, "Bluetooth, Radio", true},
      {kType6, 0, "Radio", false},    {kType6, 7, "Bluetooth, Radio, USB", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const TransmitChoice choice = global_sampling::TransmitChoiceFor(c.kind, c.mask);
    // Must stop the test on failure, because the next line indexes with this value. The cast turns
    // a negative selection into a huge number, so it fails here too.
    ASSERT_LT(static_cast<size_t>(choice.selected), choice.labels.size());
    EXPECT_EQ(choice.labels[static_cast<size_t>(choice.selected)].utf8_string(), c.selected);
    // Mask 0 still selects a label, since a choice has to show something; this flag is what tells
    // it apart from mask 1 with the same text.
    EXPECT_EQ(choice.transmits, c.transmits);
  }
  struct Back {
    const char* text;
    bool bluetooth;
    uint8_t mask;
  };
  for (const Back& b : std::vector<Back>{{"Wireless", false, 1},
                                         {"Wireless", true, 4},
                                         {"Wireless & USB", false, 3},
                                         {"USB", false, 2},
                                         {"Bluetooth, Radio, USB", false, 7},
                                         {"", false, 0}}) {
    SCOPED_TRACE(b.text);
    EXPECT_EQ(global_sampling::TransmitMask(b.text, b.bluetooth), b.mask);
  }
}

// Each text goes through all three parsers, so one row shows where their ranges part: 63 is a node
// count but no channel, and 64 is just a rate. The whole text has to be digits, which rules out
// "12abc", and also "1e3" and "nan", which a floating-point parser would take. 70000 is refused
// rather than wrapped to 16 bits, which would give 4464.
TEST(GlobalSamplingRules, NumberFieldsTakeWholeNumbersInTheirRange) {
  struct Case {
    const char* text;
    std::optional<unsigned> rate;
    std::optional<unsigned> nodes;
    std::optional<uint8_t> channel;
  };
  const std::vector<Case> cases{
      {"20", 20, 20, 20},
      {"63", 63, 63, std::nullopt},
      {"64", 64, std::nullopt, std::nullopt},
      {"11", 11, 11, 11},
      {"26", 26, 26, 26},
      {"1", 1, 1, std::nullopt},
      {"0", std::nullopt, std::nullopt, std::nullopt},
      {"65535", 65535, std::nullopt, std::nullopt},
      {"70000", std::nullopt, std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt, std::nullopt},
      {"-5", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(global_sampling::ParseGlobalRate(c.text), c.rate);
    EXPECT_EQ(global_sampling::ParseNodeCount(c.text), c.nodes);
    EXPECT_EQ(global_sampling::ParseRadioChannel(c.text), c.channel);
  }
}

}  // namespace velmora::global_sampling_rules_test
