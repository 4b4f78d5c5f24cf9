/*
 * Checks the rules for the global sampling rate and the samples per message: which rates are
 * offered, which typed values are refused or merely warned about, and what a typed rate proposes
 * for the other fields. The results depend on the node's kind and on its radio record, reduced to
 * the RadioTerms of version, slot frequency and slot count. Version 0 ties rate and samples to the
 * shared slots, while other versions and nodes without radio follow rules of their own. Tables of
 * cases hold the limits, and a slot frequency or slot count of 0 appears in them because both
 * serve as divisors.
 */
#include "wx/expert/ExpertGlobalRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/config/RadioConfig.h"

namespace velmora::expert_global_rules_test {

using expert_global::PageCheck;
using expert_global::PageValues;
using expert_global::RadioTerms;
using Texts = std::vector<std::string>;

// The kinds differ in which list of rates they get and in their maximum: type 6 stops at 200, the
// others tested at 10240. Type 0 stands for unknown hardware and gets no proposals.
const GlobalNodeKind kOther{1, false, false};
const GlobalNodeKind kMini{11, true, false};
const GlobalNodeKind kType6{6, false, false};
const GlobalNodeKind kUnknown{0, false, false};

// Stands for a node without a radio record in the checks below.
const RadioTerms kNoRadio{};
// The default of 40 slots at 2000 is the base of most worked numbers in the tables, so changing it
// means recalculating them.
RadioTerms Radio(int version, unsigned slotFrequency = 2000, unsigned nSlots = 40) {
  return RadioTerms{version, slotFrequency, nSlots};
}
// Sets the slot frequency alone, which is the value the proposals are scaled from.
RadioConfig RadioRecord(uint16_t slotFrequency) {
  RadioConfig radio;
  radio.slotFrequency = slotFrequency;
  return radio;
}

// Turns the items into standard strings so that whole lists can be compared with the expected
// texts.
Texts Strings(const std::vector<wxString>& items) {
  Texts texts;
  for (const wxString& item : items) texts.push_back(item.utf8_string());
  return texts;
}

// With a record the rates are fractions or multiples of its slot frequency: at 2000 the default
// family gets 5, 4, 3, 2, 1 and 0.5 times that value. Without one a fixed list for the kind is
// used. Unknown hardware gets an empty list either way.
TEST(ExpertGlobalRules, ProposalsFollowTheRadioRecordWhenTheNodeHasOne) {
  const RadioConfig slot2000 = RadioRecord(2000);
  const RadioConfig slot10 = RadioRecord(10);
  const RadioConfig slot0 = RadioRecord(0);
  struct Case {
    const char* name;
    GlobalNodeKind kind;
    // Null stands for a node without a record, which is not the same as a record whose slot
    // frequency is 0.
    const RadioConfig* radio;
    Texts rates;
  };
  const std::vector<Case> cases{
      {"default family at 2000",
       kOther,
       &slot2000,
       {"10000", "8000", "6000", "4000", "2000", "1000"}},
      {"type 6 at 2000", kType6, &slot2000, {"2000", "1000", "500"}},
      // 2.5 and 1 truncate to 2 and 1, which divide 10; 0.5 gives 0, left out.
      {"mini at 10", kMini, &slot10, {"5", "2", "1"}},
      {"type 6 without radio", kType6, nullptr, {"200", "100", "50"}},
      {"mini without radio", kMini, nullptr, {"1000", "500", "200", "100"}},
      {"unknown hardware", kUnknown, &slot2000, {}},
      {"unknown hardware without radio", kUnknown, nullptr, {}},
      // Unlike the default-mode page, which offers the fixed list here.
      {"a radio record at slot frequency 0", kOther, &slot0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Strings(expert_global::ProposedGlobalRates(c.kind, c.radio)), c.rates);
  }
}

// A value fits when it divides the base or the base divides it. 500 fits 2000 because 2000 / 500
// is 4, while 1500 fails both ways: it leaves 500 of 2000 and is itself no multiple.
TEST(ExpertGlobalRules, MultipleOrDividerOfTheBase) {
  const struct {
    unsigned value;
    unsigned base;
    bool fits;
  } cases[] = {{4000, 2000, true},  {500, 2000, true}, {2000, 2000, true}, {3000, 2000, false},
               {1500, 2000, false}, {80, 40, true},    {30, 40, false},    {1, 7, true}};
  for (const auto& c : cases)
    EXPECT_EQ(expert_global::MultipleOrDivider(c.value, c.base), c.fits)
        << c.value << " of " << c.base;
}

// Numbers are checked before the radio rules. A value out of range is marked Rejected and makes
// the page invalid, whereas a maximum or slot rule that is broken marks the field Adjusted and
// leaves the page valid.
TEST(ExpertGlobalRules, APageReadRefusesBadFieldsAndWarnsAboutTheRadio) {
  const std::string maxType6 = "The maximum rate (200) is exceeded!\n";
  const std::string maxOther = "The maximum rate (10240) is exceeded!\n";
  const std::string notMultiple =
      "The global sampling rate should be a multiple or divider of 2000!\n";
  const std::string timestamps = expert_global::kTimestampWarning;
  const std::string loss = expert_global::kSampleLossWarning;
  const std::string badRate = "Invalid sampling rate value!\n";
  const std::string badFrame = "Invalid samples per message value!\n";
  constexpr auto D = FieldMark::Default;
  constexpr auto A = FieldMark::Adjusted;
  constexpr auto R = FieldMark::Rejected;
  struct Case {
    const char* name;
    GlobalNodeKind kind;
    RadioTerms radio;
    PageValues values;
    std::string lines;
    FieldMark rateMark;
    FieldMark frameMark;
    // Stays true for pages that only warn, so it cannot be derived from the lines being empty.
    bool valid;
  };
  // The stand-alone rows for version 0 sit around 30 messages per second: 2000 / 66 is about 30.3
  // and warns, 2000 / 67 is about 29.9 and does not, and 3000 / 100 is exactly 30 and passes. For
  // version 1, 2000 messages per second warn and 1000 pass. In shared operation the frame is
  // compared with the slots instead: 20, 40 and 80 fit 40 slots, 30 does not.
  const std::vector<Case> cases{
      // The typed rate is built all the same; only a warning names the maximum.
      {"type 6 at 250", kType6, kNoRadio, {"250", "4", false}, maxType6, A, D, true},
      {"type 6 at 200", kType6, kNoRadio, {"200", "4", false}, "", D, D, true},
      {"others at 10240", kOther, kNoRadio, {"10240", "4", false}, "", D, D, true},
      {"others at 10241", kOther, kNoRadio, {"10241", "4", false}, maxOther, A, D, true},
      {"version 0 at 4000", kOther, Radio(0), {"4000", "4", false}, "", D, D, true},
      {"version 0 at 500", kOther, Radio(0), {"500", "4", false}, "", D, D, true},
      {"version 0 at 3000", kOther, Radio(0), {"3000", "4", false}, notMultiple, A, D, true},
      {"40 slots, frame 20", kOther, Radio(0), {"2000", "20", false}, "", D, D, true},
      {"40 slots, frame 40", kOther, Radio(0), {"2000", "40", false}, "", D, D, true},
      {"40 slots, frame 80", kOther, Radio(0), {"2000", "80", false}, "", D, D, true},
      {"40 slots, frame 30", kOther, Radio(0), {"2000", "30", false}, timestamps, D, A, true},
      {"both off the slots",
       kOther,
       Radio(0),
       {"3000", "30", false},
       notMultiple + timestamps,
       A,
       A,
       true},
      // The second radio generation and stand-alone nodes do not share slots.
      {"version 1 at 3000", kOther, Radio(1), {"3000", "30", false}, "", D, D, true},
      {"stand-alone version 0, frame 66", kOther, Radio(0), {"2000", "66", true}, loss, D, A, true},
      {"stand-alone version 0, frame 67", kOther, Radio(0), {"2000", "67", true}, "", D, D, true},
      {"stand-alone version 0 at 3000", kOther, Radio(0), {"3000", "100", true}, "", D, D, true},
      {"stand-alone without radio at 1000", kOther, kNoRadio, {"1000", "1", true}, "", D, D, true},
      {"stand-alone version 1 at 2000, frame 1",
       kOther,
       Radio(1),
       {"2000", "1", true},
       loss,
       D,
       A,
       true},
      {"stand-alone version 1 at 2000, frame 2",
       kOther,
       Radio(1),
       {"2000", "2", true},
       "",
       D,
       D,
       true},
      // A slot frequency or slot count of 0 skips the check that divides by it.
      {"slot frequency 0", kOther, Radio(0, 0, 40), {"3000", "4", false}, "", D, D, true},
      {"no slots", kOther, Radio(0, 2000, 0), {"2000", "30", false}, "", D, D, true},
      {"rate 0", kOther, Radio(0), {"0", "4", false}, badRate, R, D, false},
      {"rate 70000", kOther, Radio(0), {"70000", "4", false}, badRate, R, D, false},
      {"rate not a number", kOther, kNoRadio, {"1e3", "4", false}, badRate, R, D, false},
      // A refused rate is not compared with the maximum.
      {"type 6, rate 70000", kType6, kNoRadio, {"70000", "4", false}, badRate, R, D, false},
      {"frame 0", kOther, kNoRadio, {"100", "0", false}, badFrame, D, R, false},
      {"frame 256", kOther, kNoRadio, {"100", "256", false}, badFrame, D, R, false},
      {"both refused", kOther, Radio(0), {"", "x", false}, badRate + badFrame, R, R, false},
      // The radio checks need both values: a refused frame skips them.
      {"frame refused at 3000", kOther, Radio(0), {"3000", "0", false}, badFrame, D, R, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageCheck check = expert_global::CheckPage(c.values, c.kind, c.radio);
    EXPECT_EQ(check.lines.utf8_string(), c.lines);
    EXPECT_EQ(check.rateMark, c.rateMark);
    EXPECT_EQ(check.frameMark, c.frameMark);
    EXPECT_EQ(check.Valid(), c.valid);
    // A refused page also has lines but does not count as warned, so the flag means a page that
    // can be used but needs attention.
    EXPECT_EQ(check.warned, c.valid && !c.lines.empty());
  }
  // 250 is above the maximum of type 6, yet the result carries 250 and not 200: the rate is never
  // cut down to the limit here.
  const PageCheck built = expert_global::CheckPage({"250", "9", false}, kType6, kNoRadio);
  EXPECT_EQ(built.rate, 250u);
  EXPECT_EQ(built.frameSize, 9u);
}

// For version 0 the quotient is rounded up and then held between 1 and 40. At 121 it is 40 x 121 /
// 2000 = 2.42, which gives 3; at 10000 it is 200, which gives 40; at 1 it is 0.02, which gives 1.
TEST(ExpertGlobalRules, ATypedRateProposesSamplesPerMessage) {
  struct Case {
    const char* name;
    unsigned rate;
    RadioTerms radio;
    // Matters for nodes outside version 0, which get no proposal without a global record. Version
    // 0 proposes samples even then.
    bool hasGlobal;
    bool standAlone;
    // The cases use 1 for radio, 2 for USB and 4 for Bluetooth, and the values can be combined.
    // With 6 on a node without radio, the Bluetooth figure of 40 is the one proposed.
    unsigned mask;
    // Empty means that the field on the page is to be left alone, which is different from
    // proposing a number.
    std::optional<unsigned> frameSize;
    // 1 selects the slow clock and 0 the other one. Both rate and slot frequency must be below 122
    // for the slow clock, so 121 at a slot frequency of 2000 still gives 0. Empty where the timer
    // is not part of the proposal.
    std::optional<int> timerSource;
  };
  // The version 1 radio rows use the same quotient without the upper limit of 40: 40 x 1000 / 2000
  // gives 20, and 64 x 10000 / 2000 gives 320. With a slot frequency of 0 there is no quotient,
  // and the result is the 2 that the USB row also has at this rate.
  const std::vector<Case> cases{
      // First radio generation: slots x rate / slot frequency, 1 to 40.
      {"version 0 at 500", 500, Radio(0), true, false, 1, 10u, 0},
      {"version 0 at 125", 125, Radio(0), true, false, 1, 3u, 0},
      {"version 0 at 10000", 10000, Radio(0), true, false, 1, 40u, 0},
      {"version 0 at 1", 1, Radio(0), true, false, 1, 1u, 0},
      // Both below 122 Hz: the slow clock.
      {"version 0, slow", 100, Radio(0, 100, 40), true, false, 1, 40u, 1},
      {"version 0, rate 121 at 2000", 121, Radio(0), true, false, 1, 3u, 0},
      {"version 0 without a global record", 500, Radio(0), false, true, 0, 10u, 0},
      {"version 0, no slots", 500, Radio(0, 2000, 0), true, false, 1, 1u, 0},
      // Nothing to divide by: the samples stay, the timer still follows.
      {"version 0, slot frequency 0", 50, Radio(0, 0, 40), true, false, 1, std::nullopt, 1},
      // Other generations and no radio: stand-alone nodes only.
      {"no radio, Bluetooth", 100, kNoRadio, true, true, 4, 4u, std::nullopt},
      {"no radio, USB", 100, kNoRadio, true, true, 2, 1u, std::nullopt},
      {"no radio, Bluetooth at 1000", 1000, kNoRadio, true, true, 6, 40u, std::nullopt},
      {"no radio, synchronous", 100, kNoRadio, true, false, 4, std::nullopt, std::nullopt},
      {"no global record", 100, kNoRadio, false, true, 4, std::nullopt, std::nullopt},
      {"version 1, radio", 1000, Radio(1), true, true, 1, 20u, std::nullopt},
      {"version 1, USB", 1000, Radio(1), true, true, 2, 2u, std::nullopt},
      // The Bluetooth rule is for nodes without radio settings.
      {"version 1, Bluetooth", 1000, Radio(1), true, true, 4, 2u, std::nullopt},
      // Shown although no record carries it: the read then refuses it.
      {"version 1, 64 slots at 10000", 10000, Radio(1, 2000, 64), true, true, 1, 320u,
       std::nullopt},
      // Whole-number arithmetic: 2 x 2450 / 100 is 49, not 50.
      {"version 1, exact", 2450, Radio(1, 100, 2), true, true, 1, 49u, std::nullopt},
      {"version 1, slot frequency 0", 1000, Radio(1, 0, 40), true, true, 1, 2u, std::nullopt},
      {"version 1, no slots", 1000, Radio(1, 2000, 0), true, true, 1, 1u, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const expert_global::TypedRateProposal proposal =
        expert_global::ProposeForTypedRate(c.rate, c.radio, c.hasGlobal, c.standAlone, c.mask);
    EXPECT_EQ(proposal.frameSize, c.frameSize);
    EXPECT_EQ(proposal.timerSource, c.timerSource);
  }
  // The unrounded quotient is kept beside the frame size: 40 x 125 / 2000 is 2.5, while the table
  // above expects 3 for the same input.
  const auto logged = expert_global::ProposeForTypedRate(125, Radio(0), true, false, 1);
  ASSERT_TRUE(logged.samples);
  EXPECT_FLOAT_EQ(*logged.samples, 2.5f);
}

// Null is a permitted argument and gives version -1. That keeps a node without a record apart from
// version 0, which is a real radio generation with rules of its own.
TEST(ExpertGlobalRules, RadioTermsOfARecordOrNone) {
  const RadioTerms none = RadioTerms::Of(nullptr);
  EXPECT_EQ(none.version, -1);
  RadioConfig radio;
  // Set explicitly to 0, the version closest to the -1 of a missing record, to show that the two
  // are not mixed up.
  radio.radioConfigVersion = 0;
  radio.slotFrequency = 1500;
  radio.nSlots = 7;
  const RadioTerms terms = RadioTerms::Of(&radio);
  EXPECT_EQ(terms.version, 0);
  EXPECT_EQ(terms.slotFrequency, 1500u);
  EXPECT_EQ(terms.nSlots, 7u);
}

}  // namespace velmora::expert_global_rules_test
