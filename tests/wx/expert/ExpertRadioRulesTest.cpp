/*
 * Checks how the texts of a radio page become the record sent to a node, and how a node's transmit
 * power maps to the three levels of the page and back. ReadPage takes the page's values together
 * with the node's present configuration, whose version decides whether the dBm and rate boxes are
 * read at all. It returns either a record or one message line per refused field, along with a mark
 * for each field. The tests start from a page that passes and change single fields, so that an
 * outcome can be traced to its cause.
 */
#include "wx/expert/ExpertRadioRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::expert_radio_rules_test {

using expert_radio::PageRead;
using expert_radio::PageValues;

// Only the version and the chip are set, since those are what the tests expect the record to take
// over from the node.
RadioConfig Node(uint32_t version, uint32_t chip = 3) {
  RadioConfig node;
  node.radioConfigVersion = version;
  node.radioChip = chip;
  return node;
}

// Passes for both versions. The cases overwrite what they test and rely on all the rest being
// accepted.
PageValues Valid() {
  PageValues values;
  values.channel = "15";
  values.nodes = "39";
  values.slotFrequency = "2000";
  values.powerDbm = "0";
  values.transmissionRate = "4000";
  return values;
}

TEST(ExpertRadioRules, PowerLevelsOfTheFirstVersion) {
  // Both sides of each limit are covered: up to 6 is level 0, 7 to 11 is level 1, and from 12 on
  // it is level 2.
  const struct {
    uint8_t power;
    int level;
  } shown[] = {{0, 0}, {6, 0}, {7, 1}, {10, 1}, {11, 1}, {12, 2}, {255, 2}};
  // Widened to int for the message, because a uint8_t would be printed as a character.
  for (const auto& c : shown) EXPECT_EQ(expert_radio::PowerLevel(c.power), c.level) << int{c.power};
  // Each level sends the top of its range: 6, 11 and 255. A level outside 0 to 2, such as -1 when
  // nothing is selected, sends the middle level's 11.
  const struct {
    int level;
    uint8_t power;
  } sent[] = {{0, 6}, {1, 11}, {2, 255}, {-1, 11}, {3, 11}};
  for (const auto& c : sent) EXPECT_EQ(expert_radio::LevelPower(c.level), c.power) << c.level;
  // A node's 10 shows the middle level and goes back as 11: what the nodes
  // have always been sent for it.
  EXPECT_EQ(expert_radio::LevelPower(expert_radio::PowerLevel(10)), 11);
}

TEST(ExpertRadioRules, ARefusedFieldIsMarkedAndNamed) {
  struct Case {
    const char* name;
    uint32_t version;
    void (*edit)(PageValues&);
    // Empty means that the page is accepted. The loop below also takes from it whether a record
    // has to exist.
    std::string lines;
  };
  const std::vector<Case> cases{
      {"channel 26", 0, [](PageValues& v) { v.channel = "26"; }, ""},
      {"channel 11", 0, [](PageValues& v) { v.channel = "11"; }, ""},
      // A channel without an item leaves the choice empty.
      {"no channel selected", 0, [](PageValues& v) { v.channel = ""; }, "Invalid radio channel!\n"},
      {"channel 10", 0, [](PageValues& v) { v.channel = "10"; }, "Invalid radio channel!\n"},
      {"channel 27", 0, [](PageValues& v) { v.channel = "27"; }, "Invalid radio channel!\n"},
      {"63 nodes", 0, [](PageValues& v) { v.nodes = "63"; }, ""},
      {"64 nodes", 0, [](PageValues& v) { v.nodes = "64"; },
       "Invalid number of nodes (maximum 63)!\n"},
      {"no nodes", 0, [](PageValues& v) { v.nodes = "0"; },
       "Invalid number of nodes (maximum 63)!\n"},
      {"slot frequency 0", 0, [](PageValues& v) { v.slotFrequency = "0"; },
       "Invalid slot frequency!\n"},
      {"slot frequency 65536", 0, [](PageValues& v) { v.slotFrequency = "65536"; },
       "Invalid slot frequency!\n"},
      {"slot frequency 65535", 0, [](PageValues& v) { v.slotFrequency = "65535"; }, ""},
      // The first version reads neither of the second's boxes.
      {"version 0, no numbers in the second's boxes", 0,
       [](PageValues& v) {
         // Version 1 would refuse both texts, so the empty result shows that neither was read.
         v.powerDbm = "strong";
         v.transmissionRate = "";
       },
       ""},
      {"-128 dBm", 1, [](PageValues& v) { v.powerDbm = "-128"; }, ""},
      {"127 dBm", 1, [](PageValues& v) { v.powerDbm = "127"; }, ""},
      {"-129 dBm", 1, [](PageValues& v) { v.powerDbm = "-129"; }, "Invalid transmit power!\n"},
      {"128 dBm", 1, [](PageValues& v) { v.powerDbm = "128"; }, "Invalid transmit power!\n"},
      {"rate 0", 1, [](PageValues& v) { v.transmissionRate = "0"; },
       "Invalid transmission rate!\n"},
      {"rate 65536", 1, [](PageValues& v) { v.transmissionRate = "65536"; },
       "Invalid transmission rate!\n"},
      {"every field", 1,
       [](PageValues& v) {
         // Starts from a page without the valid texts, so that all five fields fail. The lines
         // have to come in the order channel, nodes, slot frequency, power, rate.
         v = PageValues();
         v.channel = "5";
       },
       "Invalid radio channel!\nInvalid number of nodes (maximum 63)!\nInvalid slot "
       "frequency!\nInvalid transmit power!\nInvalid transmission rate!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageValues values = Valid();
    c.edit(values);
    const PageRead read = expert_radio::ReadPage(values, Node(c.version));
    EXPECT_EQ(read.lines.utf8_string(), c.lines);
    // A record exists exactly when there is no message; a single refused field is enough to
    // withhold it.
    EXPECT_EQ(read.record.has_value(), c.lines.empty());
  }
  PageValues bad = Valid();
  bad.nodes = "64";
  bad.powerDbm = "x";
  // Version 1 is needed here, as the first version would not read the "x" in the power box. The
  // three good fields must stay unmarked beside the two bad ones.
  const PageRead marked = expert_radio::ReadPage(bad, Node(1));
  EXPECT_EQ(marked.marks.nodes, FieldMark::Rejected);
  EXPECT_EQ(marked.marks.powerDbm, FieldMark::Rejected);
  EXPECT_EQ(marked.marks.channel, FieldMark::Default);
  EXPECT_EQ(marked.marks.slotFrequency, FieldMark::Default);
  EXPECT_EQ(marked.marks.transmissionRate, FieldMark::Default);
}

TEST(ExpertRadioRules, TheRecordTakesTheNodesVersionAndChip) {
  PageValues values = Valid();
  values.nodes = "63";
  values.channel = "26";
  values.powerDbm = "-18";
  values.transmissionRate = "4000";
  values.enableRadio = false;
  values.listenAllSlots = true;
  values.powerLevel = 2;
  // Chip 2 rather than Node()'s default of 3, so the record's chip can only have come from the
  // node passed in.
  const PageRead second = expert_radio::ReadPage(values, Node(1, 2));
  // Ends the test here if there is no record, since the lines below dereference it.
  ASSERT_TRUE(second.record);
  EXPECT_EQ(second.record->radioConfigVersion, 1u);
  EXPECT_EQ(second.record->radioChip, 2u);
  EXPECT_EQ(second.record->transmitPowerDbm, -18);
  EXPECT_EQ(second.record->transmissionRate, 4000);
  // One slot more than the nodes typed: 63 nodes give 64 slots.
  EXPECT_EQ(second.record->nSlots, 64);
  EXPECT_EQ(second.record->channel, 26);
  EXPECT_EQ(second.record->slotFrequency, 2000);
  EXPECT_FALSE(second.record->enableRadio);
  EXPECT_TRUE(second.record->listenAllSlots);
  EXPECT_FALSE(second.record->highGain);
  // The level is converted for this version too, next to the power in dBm: level 2 becomes 255.
  EXPECT_EQ(second.record->transmitPower, 255);

  values.highGain = true;
  values.powerLevel = 1;
  // The same page read for the first version. The boxes still hold -18 and 4000, so the zeros
  // expected below cannot come from their texts.
  const PageRead first = expert_radio::ReadPage(values, Node(0, 0));
  ASSERT_TRUE(first.record);
  EXPECT_EQ(first.record->radioConfigVersion, 0u);
  EXPECT_EQ(first.record->radioChip, 0u);
  EXPECT_TRUE(first.record->highGain);
  EXPECT_EQ(first.record->transmitPower, 11);
  // Not read for the first version: both go out as 0; the switch is still
  // the box's.
  EXPECT_EQ(first.record->transmitPowerDbm, 0);
  EXPECT_EQ(first.record->transmissionRate, 0);
  EXPECT_FALSE(first.record->enableRadio);
}

}  // namespace velmora::expert_radio_rules_test
