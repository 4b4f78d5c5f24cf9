// The power-management page's rules: which items the tree's selection
// reaches, how an item shows, that the charger's application data keeps its
// length, and that a read writes nothing unless every field the matching
// items take is a number they can carry.

#include "wx/expert/ExpertPowerRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/config/PowerManagementConfig.h"
#include "data/config/PowerManagementSettings.h"

namespace velmora::expert_power_rules_test {

// Fills only the instance, the dropout code and the voltage; the switches keep the class's
// defaults. A dropout code has to fit two bits, 0 to 3, as the refusal cases below show.
std::shared_ptr<PowerManagementConfigUniPolar> Uni(uint8_t instance, uint8_t dropout, float out) {
  auto item = std::make_shared<PowerManagementConfigUniPolar>();
  item->instance = instance;
  item->dropoutVoltage = dropout;
  item->outputVoltage = out;
  return item;
}
// The dropout code and the switches are left at their defaults, and two tests lean on that: a
// shown item has to give "0" for its dropout, and an output that no read reached must still be
// switched off.
std::shared_ptr<PowerManagementConfigBiPolar> Bi(uint8_t instance, float pos, float neg) {
  auto item = std::make_shared<PowerManagementConfigBiPolar>();
  item->instance = instance;
  item->posOutputVoltage = pos;
  item->negOutputVoltage = neg;
  return item;
}
// The number of bytes passed here is what counts later on: a read fits the typed data to this
// length and does not resize the item.
std::shared_ptr<PowerManagementConfigCharging> Charger(std::vector<uint8_t> data) {
  auto item = std::make_shared<PowerManagementConfigCharging>();
  item->chargeCurrentLimit = 500;
  item->applicationData = std::move(data);
  return item;
}

// A unipolar supply, the three bipolar outputs and a charger with six bytes
// of application data.
PowerManagementSettings Node() {
  // Each call makes new items, so a test may write to its settings without touching another's. The
  // tests address the items by position: 0 is the unipolar supply, 1 to 3 are the bipolar
  // instances 0 to 2, and 4 is the charger. A new item belongs at the end, or those indexes and
  // the casts built on them go wrong.
  PowerManagementSettings settings;
  settings.powerConfigs = {Uni(0, 1, 3.3f), Bi(0, 5, -5), Bi(1, 12, -12), Bi(2, 15, -15),
                           Charger({1, 2, 3, 4, 5, 6})};
  return settings;
}

// The texts a page shows for every kind, all of them numbers.
PowerFieldTexts Page() {
  // Each text differs from what the items of Node() hold, so a write cannot pass unnoticed: "9.5"
  // against 5, 12 and 15, for example. The switches are not set here; the tests that need them
  // turn them on.
  PowerFieldTexts page;
  page.uniDropout = "2";
  page.uniOutput = "5";
  page.biDropout = "3";
  page.biOutputPos = "9.5";
  page.biOutputNeg = "-9.5";
  page.chargeCurrentLimit = "65535";
  page.chargeApplication = "AABB";
  return page;
}

TEST(ExpertPowerRules, TheSelectionReachesTheItemsOfItsKindAndInstance) {
  const PowerManagementSettings settings = Node();
  const struct {
    const char* what;
    // The first number is the kind: 0 unipolar, 1 bipolar, 2 charger, 3 the root of the tree. The
    // second is the instance, with -1 for a kind that has several.
    PowerManagementSelection selection;
    // Positions in powerConfigs, not instances: bipolar instance 1 is position 2, because the
    // unipolar supply comes first.
    std::vector<size_t> matched;
  } cases[] = {
      {"\"PH2\" under \"Bipolar\"", {1, 1}, {2}},
      {"\"Bipolar\" over its three outputs", {1, -1}, {}},
      {"a lone unipolar supply, from its kind", {0, 0}, {0}},
      {"the charger", {2, 0}, {4}},
      {"\"Power Management\" itself", {3, 0}, {}},
      {"an instance the node lacks", {1, 5}, {}},
  };
  // Every item is tried against the selection, so an item matched too many fails the case just as
  // a missing one does.
  for (const auto& c : cases) {
    std::vector<size_t> matched;
    for (size_t i = 0; i < settings.powerConfigs.size(); ++i)
      if (PowerItemMatches(*settings.powerConfigs[i], c.selection)) matched.push_back(i);
    EXPECT_EQ(matched, c.matched) << c.what;
  }
}

TEST(ExpertPowerRules, AnItemShowsOnItsKindsPageAndLeavesTheOthersFields) {
  const PowerManagementSettings settings = Node();
  // One set of texts serves all the calls below. It starts out filled, so a field of another kind
  // that a call cleared or overwrote would show.
  PowerFieldTexts fields = Page();
  EXPECT_EQ(ShowPowerItem(*settings.powerConfigs[2], fields), kPowerBiPolarPage);
  // Bi() sets no dropout code, so this is the item's default.
  EXPECT_EQ(fields.biDropout, "0");
  EXPECT_EQ(fields.biOutputPos, "12.000000");
  EXPECT_EQ(fields.biOutputNeg, "-12.000000");
  // Still the page's own text: showing the bipolar item left the unipolar field alone. The next
  // call then replaces it with the supply's 3.3.
  EXPECT_EQ(fields.uniOutput, "5");
  EXPECT_EQ(ShowPowerItem(*settings.powerConfigs[0], fields), kPowerUniPolarPage);
  EXPECT_EQ(fields.uniDropout, "1");
  EXPECT_EQ(fields.uniOutput, "3.300000");
  EXPECT_EQ(ShowPowerItem(*settings.powerConfigs[4], fields), kPowerChargerPage);
  EXPECT_EQ(fields.chargeCurrentLimit, "500");
  // Six bytes: eight digits, the blank after the fourth byte, four digits.
  EXPECT_EQ(fields.chargeApplication, "01020304 0506");
  // An item of the plain base class is none of the three kinds and gets the blank page, so the
  // caller needs no check of its own beforehand.
  EXPECT_EQ(ShowPowerItem(PowerManagementConfig(PowerManagementDescriptorID::None), fields),
            kPowerBlankPage);
}

TEST(ExpertPowerRules, ApplicationDataKeepsTheLengthTheItemHad) {
  const struct {
    const char* what;
    const char* text;
    // The length the item had before the read. It decides the size of the result: longer input is
    // cut off and shorter input is filled up with zeros.
    size_t length;
    // A skipped pair leaves no gap: in "zz12" the 0x12 moves to the front and the zero follows it.
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"two digits: that byte and zeros", "7F", 6, {0x7F, 0, 0, 0, 0, 0}},
      {"twenty digits: the first six bytes",
       "00112233445566778899",
       6,
       {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
      {"as shown", "01020304 0506", 6, {1, 2, 3, 4, 5, 6}},
      {"four bytes shown with their closing blank", "DEADBEEF ", 4, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"a pair that is not hexadecimal is skipped", "zz12", 2, {0x12, 0}},
      {"nothing", "", 3, {0, 0, 0}},
      {"no data kept", "1234", 0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadPowerApplicationData(c.text, c.length), c.bytes) << c.what;
  // The blank comes after every fourth byte even when no byte follows, so reading has to accept
  // text that ends in one.
  EXPECT_EQ(PowerApplicationText({0xDE, 0xAD, 0xBE, 0xEF}), "DEADBEEF ");
  EXPECT_EQ(PowerApplicationText({}), "");
}

TEST(ExpertPowerRules, AnAcceptedReadWritesTheMatchingItemsOnly) {
  PowerManagementSettings settings = Node();
  PowerFieldTexts page = Page();
  // Both switches are turned on so that they can be told from the defaults, which the output at
  // position 1 must still have afterwards.
  page.biEnable = true;
  page.biOnDemand = true;
  const PowerItemsRead read = WritePowerItems(page, {1, 1}, settings);
  EXPECT_TRUE(read.valid);
  EXPECT_EQ(read.lines, "");
  EXPECT_EQ(read.written, 1u);
  // Only the three number fields of the bipolar kind are checked, although the page holds valid
  // texts for the other kinds as well.
  EXPECT_EQ(read.checked, (std::set<PowerField>{PowerField::BiDropout, PowerField::BiOutputPos,
                                                PowerField::BiOutputNeg}));
  // The cast is unchecked and relies on the order in Node(): position 2 is bipolar instance 1.
  const auto& ph2 = static_cast<PowerManagementConfigBiPolar&>(*settings.powerConfigs[2]);
  EXPECT_TRUE(ph2.enableSupply);
  EXPECT_TRUE(ph2.useSupplyOnDemand);
  EXPECT_EQ(ph2.dropoutVoltage, 3);
  EXPECT_FLOAT_EQ(ph2.posOutputVoltage, 9.5f);
  EXPECT_FLOAT_EQ(ph2.negOutputVoltage, -9.5f);
  const auto& ph1 = static_cast<PowerManagementConfigBiPolar&>(*settings.powerConfigs[1]);
  EXPECT_FLOAT_EQ(ph1.posOutputVoltage, 5.0f);
  EXPECT_FALSE(ph1.enableSupply);

  // The charger: its current limit and its data at the old length; the
  // supplies' empty fields are not its own and not read.
  PowerFieldTexts charging;
  charging.chargeEnable = true;
  // Blanks around the number are accepted, and 65535 is the highest value that 16 bits hold.
  charging.chargeCurrentLimit = " 65535 ";
  // One byte for an item that holds six: the result is 0xFF and five zeros.
  charging.chargeApplication = "FF";
  const PowerItemsRead charged = WritePowerItems(charging, {2, 0}, settings);
  EXPECT_TRUE(charged.valid);
  const auto& charger = static_cast<PowerManagementConfigCharging&>(*settings.powerConfigs[4]);
  EXPECT_TRUE(charger.enableCharger);
  EXPECT_EQ(charger.chargeCurrentLimit, 65535);
  EXPECT_EQ(charger.applicationData, (std::vector<uint8_t>{0xFF, 0, 0, 0, 0, 0}));

  // A kind with several instances, or none: nothing matches, nothing is
  // read or written.
  for (const PowerManagementSelection none : {PowerManagementSelection{1, -1}, {3, 0}}) {
    // The texts are all empty, and an empty number would be refused if it were read. A valid
    // result therefore shows that no field was looked at.
    const PowerItemsRead untouched = WritePowerItems(PowerFieldTexts{}, none, settings);
    EXPECT_TRUE(untouched.valid);
    EXPECT_EQ(untouched.written, 0u);
    EXPECT_TRUE(untouched.checked.empty());
  }
}

TEST(ExpertPowerRules, AFieldItsItemCannotCarryIsRefusedAndNothingIsWritten) {
  // The same line stands for every field, so the text alone does not tell which one was refused;
  // the set of refused fields does.
  const wxString line = "Invalid power management value!\n";
  const struct {
    const char* what;
    PowerManagementSelection selection;
    // Spoils an otherwise valid page, so that a refusal can only come from the fields changed
    // here. The lambdas capture nothing, which lets them convert to a plain function pointer.
    void (*edit)(PowerFieldTexts&);
    std::set<PowerField> refused;
  } cases[] = {
      {"a dropout code beyond two bits",
       {0, 0},
       [](PowerFieldTexts& p) { p.uniDropout = "4"; },
       {PowerField::UniDropout}},
      {"a negative dropout code",
       {1, 0},
       [](PowerFieldTexts& p) { p.biDropout = "-1"; },
       {PowerField::BiDropout}},
      {"a voltage that is no number",
       {0, 0},
       [](PowerFieldTexts& p) { p.uniOutput = "abc"; },
       {PowerField::UniOutput}},
      {"a voltage with text behind it",
       {1, 2},
       [](PowerFieldTexts& p) { p.biOutputNeg = "-5 V"; },
       {PowerField::BiOutputNeg}},
      {"a voltage beyond a float",
       {1, 2},
       [](PowerFieldTexts& p) { p.biOutputPos = "1e39"; },
       {PowerField::BiOutputPos}},
      {"a current limit beyond 16 bits",
       {2, 0},
       [](PowerFieldTexts& p) { p.chargeCurrentLimit = "65536"; },
       {PowerField::ChargeCurrentLimit}},
      {"an empty current limit",
       {2, 0},
       [](PowerFieldTexts& p) { p.chargeCurrentLimit = ""; },
       {PowerField::ChargeCurrentLimit}},
      {"two fields, two lines",
       {1, 0},
       [](PowerFieldTexts& p) {
         p.biDropout = "9";
         p.biOutputNeg = "";
       },
       {PowerField::BiDropout, PowerField::BiOutputNeg}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PowerManagementSettings settings = Node();
    // Taken before the read, as the text to compare with once the read has been refused.
    const std::wstring before = settings.ToString();
    PowerFieldTexts page = Page();
    // With the switches on, a read that wrote them before it checked the numbers would leave the
    // item changed.
    page.uniEnable = page.biEnable = page.chargeEnable = true;
    c.edit(page);
    const PowerItemsRead read = WritePowerItems(page, c.selection, settings);
    EXPECT_FALSE(read.valid);
    EXPECT_EQ(read.refused, c.refused);
    wxString lines;
    // One line for each refused field: the case with a bad dropout and an empty voltage expects
    // the line twice.
    for (size_t i = 0; i < c.refused.size(); ++i) lines += line;
    EXPECT_EQ(read.lines, lines);
    EXPECT_EQ(read.written, 0u);
    EXPECT_EQ(settings.ToString(), before);
  }
}

}  // namespace velmora::expert_power_rules_test
