/*
 * Fixes the byte and text forms of the items that configure a data-acquisition channel, one
 * derived class per descriptor id on top of a common base. Golden rows and default items settle
 * the layout and the length of each kind; the tests after them look at ids, at values wider than
 * their bits and at the LED pattern, whose length in memory can differ from its length on the
 * wire. The last two check how bad text and short or altered bytes fail. Each test builds its own
 * items, and the tables that are walked by index rely on descriptor id order.
 */
#include <gtest/gtest.h>

#include <bit>

#include "data/config/ZuvoDAQChannelConfig.h"
#include "support/ItemGolden.h"
#include "support/LogCapture.h"
#include "support/LogSites.h"
#include "support/Mutation.h"

namespace velmora {
namespace zuvo_daq_channel_config_test {

using Base = ZuvoDAQChannelConfig;
using test::ItemRow;
using test::Written;

// Bytes and text of each row describe the same item. Where a further byte list follows the text,
// it is what the item writes back in place of the bytes it was read from.
TEST(ZuvoDAQChannelConfigItems, GoldenRowsRoundTripThroughBytesAndText) {
  // Numbers are stored high byte first: gain 12 34 is 0x1234 = 4660, and BF 00 00 00 is the 32-bit
  // float -0.5. In the DCA row, 0xFE has bit 4 set for single-ended mode, 11 in bits 3-2 for range
  // 3 and 10 in bits 1-0 for corner frequency 2; bits 7-5 are dropped, which leaves 0x1E. In the
  // wake-up row, byte 3 carries two numbers, so 0xA5 is detector mode 10 and wake-up mode 5.
  const test::ItemGolden<Base> rows[] = {
      // Reserved bits set on input are dropped on output.
      ItemRow<Base, ZuvoDAQChannelConfigInputStage>(
          "input stage, bit 4 clear", {0x00, 0xEF, 0x02},
          L"ZuvoDAQChannelConfigInputStage --descrID=0 --selectACDC=false --activeFrontEndSelect=2",
          {0x00, 0x00, 0x02}),
      ItemRow<Base, ZuvoDAQChannelConfigInputStage>(
          "input stage AC", {0x00, 0x10, 0xFF},
          L"ZuvoDAQChannelConfigInputStage --descrID=0 --selectACDC=true"
          L" --activeFrontEndSelect=255"),
      ItemRow<Base, ZuvoDAQChannelConfigSEHVFrontEnd>(
          "SEHV", {0x01, 0xFF},
          L"ZuvoDAQChannelConfigSEHVFrontEnd --descrID=1 --enable200InputImp=true"
          L" --force1MInputImpOnAINP=true",
          {0x01, 0x03}),
      ItemRow<Base, ZuvoDAQChannelConfigSEHVFrontEnd>(
          "SEHV second bit only", {0x01, 0x02},
          L"ZuvoDAQChannelConfigSEHVFrontEnd --descrID=1 --enable200InputImp=false"
          L" --force1MInputImpOnAINP=true"),
      ItemRow<Base, ZuvoDAQChannelConfigDLVFrontEnd>(
          "DLV", {0x02, 0x05},
          L"ZuvoDAQChannelConfigDLVFrontEnd --descrID=2 --enable10mInputImp=true"
          L" --disableDrivenGuard=false --useSingleEndedMode=true"),
      ItemRow<Base, ZuvoDAQChannelConfigDCAFrontEnd>(
          "DCA", {0x03, 0xFE},
          L"ZuvoDAQChannelConfigDCAFrontEnd --descrID=3 --useSingleEndedMode=true"
          L" --rangeSelect=3 --cornerFreqBinSelect=2",
          {0x03, 0x1E}),
      ItemRow<Base, ZuvoDAQChannelConfigHardwareGain>(
          "gain", {0x04, 0x12, 0x34}, L"ZuvoDAQChannelConfigHardwareGain --descrID=4 --gain=4660"),
      ItemRow<Base, ZuvoDAQChannelConfigHardwareBias>(
          "bias", {0x05, 0xBF, 0x00, 0x00, 0x00},
          L"ZuvoDAQChannelConfigHardwareBias --descrID=5 --bias=-0.5"),
      ItemRow<Base, ZuvoDAQChannelConfigCurrentSource>(
          "current source, byte 1 all ones", {0x06, 0xFF, 0x3B, 0x83, 0x12, 0x6F},
          L"ZuvoDAQChannelConfigCurrentSource --descrID=6 --enableCurrentSource=true"
          L" --current=0.004",
          {0x06, 0x01, 0x3B, 0x83, 0x12, 0x6F}),
      ItemRow<Base, ZuvoDAQChannelConfigUserPower>(
          "user power", {0x07, 0xFD},
          L"ZuvoDAQChannelConfigUserPower --descrID=7 --enableUserPower=true"
          L" --autoEnableUserPower=false --userPowerDuringSleep=true",
          {0x07, 0x05}),
      ItemRow<Base, ZuvoDAQChannelConfigTEDS>("TEDS", {0x08},
                                              L"ZuvoDAQChannelConfigTEDS --descrID=8"),
      ItemRow<Base, ZuvoDAQChannelConfigAutoRail>(
          "auto-rail", {0x09, 0x02, 0x40, 0x20, 0x00, 0x00, 0x3E, 0x80, 0x00, 0x00},
          L"ZuvoDAQChannelConfigAutoRail --descrID=9 --enableAutoRail=false"
          L" --enableAutoRailSignalFollower=true --maxSignalAmplitude=2.5"
          L" --requiredSignalHeadroom=0.25"),
      ItemRow<Base, ZuvoDAQChannelConfigWakeupSource>(
          "wake-up source",
          {0x0A, 0xFF, 0x07, 0xA5, 0xBF, 0x80, 0x00, 0x00, 0x33, 0xD6, 0xBF, 0x95},
          L"ZuvoDAQChannelConfigWakeupSource --descrID=10 --useAsWakeupSource=true"
          L" --eventChannel=7 --detectorMode=10 --wakeupMode=5 --lowerThreshold=-1"
          L" --higherThreshold=1e-07",
          {0x0A, 0x01, 0x07, 0xA5, 0xBF, 0x80, 0x00, 0x00, 0x33, 0xD6, 0xBF, 0x95}),
      // Five bytes that carry nothing: written back as zeros, same length.
      ItemRow<Base, ZuvoDAQChannelConfigTriggerSource>(
          "trigger source", {0x0B, 0x01, 0x02, 0x03, 0x04, 0x05},
          L"ZuvoDAQChannelConfigTriggerSource --descrID=11", {0x0B, 0, 0, 0, 0, 0}),
      ItemRow<Base, ZuvoDAQChannelConfigLedBehavior>(
          "LED behaviour", {0x0C, 0x01, 0xAB, 0xCD},
          L"ZuvoDAQChannelConfigLedBehavior --descrID=12 --enableLedOverride=true"
          L" --ledBehavior='[0,2) ABCD'"),
      ItemRow<Base, ZuvoDAQChannelConfigADC>(
          "ADC", {0x0D, 0xF6},
          L"ZuvoDAQChannelConfigADC --descrID=13 --enableAdcOverride=true --osrSelect=1"
          L" --filterSelect=2",
          {0x0D, 0x16}),
  };
  for (const auto& row : rows) test::CheckGolden(row);
}

// An item that was never filled in must still write all the bytes of its kind. A shorter one would
// make a reader take the start of the next item for the rest of this one.
TEST(ZuvoDAQChannelConfigItems, DefaultItemsWriteTheirFullWireLength) {
  struct Case {
    std::shared_ptr<Base> item;
    std::vector<uint8_t> bytes;
  };
  // Fields left alone are written as zero, so apart from the id byte these rows show nothing but
  // the length of each kind.
  const Case cases[] = {
      {std::make_shared<ZuvoDAQChannelConfigInputStage>(), {0x00, 0x00, 0x00}},
      {std::make_shared<ZuvoDAQChannelConfigSEHVFrontEnd>(), {0x01, 0x00}},
      {std::make_shared<ZuvoDAQChannelConfigDLVFrontEnd>(), {0x02, 0x00}},
      {std::make_shared<ZuvoDAQChannelConfigDCAFrontEnd>(), {0x03, 0x00}},
      {std::make_shared<ZuvoDAQChannelConfigHardwareGain>(), {0x04, 0x00, 0x00}},
      {std::make_shared<ZuvoDAQChannelConfigHardwareBias>(), {0x05, 0, 0, 0, 0}},
      {std::make_shared<ZuvoDAQChannelConfigCurrentSource>(), {0x06, 0, 0, 0, 0, 0}},
      {std::make_shared<ZuvoDAQChannelConfigUserPower>(), {0x07, 0x00}},
      {std::make_shared<ZuvoDAQChannelConfigTEDS>(), {0x08}},
      {std::make_shared<ZuvoDAQChannelConfigAutoRail>(), {0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {std::make_shared<ZuvoDAQChannelConfigWakeupSource>(),
       {0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // Written as long as the reader takes them, so a following item survives.
      {std::make_shared<ZuvoDAQChannelConfigTriggerSource>(), {0x0B, 0, 0, 0, 0, 0}},
      {std::make_shared<ZuvoDAQChannelConfigLedBehavior>(), {0x0C, 0x00, 0x00, 0x00}},
      {std::make_shared<ZuvoDAQChannelConfigADC>(), {0x0D, 0x00}},
  };
  for (const Case& c : cases) {
    // The item's text names the failing kind, since the loop gives no other hint of which case it
    // is on.
    SCOPED_TRACE(utils::wstr2str(c.item->ToString()));
    // The item is written through a base pointer, so this also shows that the derived class's
    // bytes come out and not just the base's id.
    EXPECT_EQ(Written(*c.item), c.bytes);
  }
}

// The base on its own has to cope with no input, with ids outside the known range and with ids
// given in text.
TEST(ZuvoDAQChannelConfigItems, BaseKindAndLength) {
  // With length 0 the pointer must not be touched, so a null one is enough to build a None item.
  const Base fromNothing(nullptr, 0);
  EXPECT_EQ(fromNothing.GetDescrID(), ZuvoDAQDescriptorID::None);
  EXPECT_EQ(fromNothing.GetLength(), 1u);
  EXPECT_EQ(Base(L"ZuvoDAQChannelConfig").GetDescrID(), ZuvoDAQDescriptorID::None);
  // Ids from text wrap at eight bits: 260 becomes 4.
  EXPECT_EQ(Base(L"X --descrID=260").GetDescrID(), ZuvoDAQDescriptorID::HardwareGain);
  // The base writes no class name, so its text begins with the space before the first key. The
  // derived kinds put their own name in front.
  EXPECT_EQ(Base(L"X --descrID=13").ToString(), L" --descrID=13");
  // Ids past the last kind count as one byte long, which allows a reader to step over them one
  // byte at a time.
  for (unsigned id = 14; id <= 255; ++id) {
    EXPECT_EQ(Base(static_cast<ZuvoDAQDescriptorID>(id)).GetLength(), 1u) << id;
  }
  const uint8_t bytes[] = {0x09, 0xFF};
  // The length follows from the id and not from the span: two bytes are given, yet id 9 stands for
  // ten.
  EXPECT_EQ(Base(bytes, 2).GetLength(), 10u);
}

// Checks that the derived class supplies its own id when the text has none, with other keys
// present or not.
TEST(ZuvoDAQChannelConfigItems, KindFromTextWithoutDescrIDIsItsOwnKind) {
  // Index and descriptor id must match here, because the loop below compares the two.
  const std::shared_ptr<Base> items[] = {
      std::make_shared<ZuvoDAQChannelConfigInputStage>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigSEHVFrontEnd>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigDLVFrontEnd>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigDCAFrontEnd>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigHardwareGain>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigHardwareBias>(L"x --bias=2"),
      std::make_shared<ZuvoDAQChannelConfigCurrentSource>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigUserPower>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigTEDS>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigAutoRail>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigWakeupSource>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigTriggerSource>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigLedBehavior>(L"x"),
      std::make_shared<ZuvoDAQChannelConfigADC>(L""),
  };
  for (unsigned i = 0; i < 14; ++i) {
    EXPECT_EQ(static_cast<unsigned>(items[i]->GetDescrID()), i);
    // The first written byte decides how the item will be read later, so it is checked apart from
    // the id in memory.
    EXPECT_EQ(Written(*items[i]).at(0), i);
  }
  // An explicit descrID still wins, whatever the kind.
  EXPECT_EQ(ZuvoDAQChannelConfigADC(L"x --descrID=4").GetDescrID(),
            ZuvoDAQDescriptorID::HardwareGain);
}

// Two separate cuts are at work: text is cut to the width of the field, and the writer then cuts
// the field to the bits it has on the wire.
TEST(ZuvoDAQChannelConfigItems, TextValuesKeepTheirFieldWidthAndTheWireItsBits) {
  const ZuvoDAQChannelConfigInputStage input(L"x --activeFrontEndSelect=300");
  // The field has eight bits: 300 - 256 = 44.
  EXPECT_EQ(input.activeFrontEndSelect, 44);
  const ZuvoDAQChannelConfigHardwareGain gain(L"x --gain=70000");
  // The field has sixteen bits: 70000 - 65536 = 4464, which is 0x1170 and is written as 11 70.
  EXPECT_EQ(gain.gain, 4464);
  EXPECT_EQ(Written(gain), (std::vector<uint8_t>{0x04, 0x11, 0x70}));

  // Here the field is wider than the wire. 5 is binary 101, of which two bits fit, so 1 is written
  // at bit 2 and gives 0x04, while the field and the text keep 5.
  const ZuvoDAQChannelConfigDCAFrontEnd dca(L"x --rangeSelect=5");
  EXPECT_EQ(dca.rangeSelect, 5);
  // The blank after the number belongs to the check: it makes sure the number ends there and
  // another key follows.
  EXPECT_NE(dca.ToString().find(L" --rangeSelect=5 "), std::wstring::npos);
  EXPECT_EQ(Written(dca), (std::vector<uint8_t>{0x03, 0x04}));

  // 26 is 0x1A and 37 is 0x25. Their low digits share byte 3 as A and 5, while the text still
  // shows both numbers whole.
  const ZuvoDAQChannelConfigWakeupSource wake(L"x --descrID=10 --detectorMode=26 --wakeupMode=37");
  EXPECT_EQ(Written(wake).at(3), 0xA5);
  EXPECT_NE(wake.ToString().find(L" --detectorMode=26 --wakeupMode=37 "), std::wstring::npos);

  // Keys that are not given leave their fields at zero and do not shorten the item.
  const ZuvoDAQChannelConfigWakeupSource partial(L"x --descrID=10 --useAsWakeupSource=true");
  EXPECT_TRUE(partial.useAsWakeupSource);
  EXPECT_EQ(Written(partial), (std::vector<uint8_t>{0x0A, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // A TEDS entry ignores keys of other kinds.
  const ZuvoDAQChannelConfigTEDS teds(L"ZuvoDAQChannelConfigTEDS --descrID=8 --gain=3");
  // The unknown key is not kept either, so it is gone from the text written back.
  EXPECT_EQ(teds.ToString(), L"ZuvoDAQChannelConfigTEDS --descrID=8");

  const ZuvoDAQChannelConfigCurrentSource current(L"x --current=0.004");
  // The bits are compared because 0.004 has no exact binary form: the float must be the nearest
  // one, 0x3B83126F, for the golden bytes to be reproduced.
  EXPECT_EQ(std::bit_cast<uint32_t>(current.current), 0x3B83126Fu);
}

// In memory the pattern may have any number of bytes, but the wire always carries two. Shorter
// patterns are filled with zeros and longer ones lose their tail.
TEST(ZuvoDAQChannelConfigItems, LedPatternIsWrittenAsLongAsItIsRead) {
  struct Case {
    std::wstring text;
    std::vector<uint8_t> pattern;
    std::vector<uint8_t> bytes;
  };
  // The text may be plain hex digits, digits after 0x, digits parted by blanks, or the form with a
  // leading range that ToString writes. The single digit in 0x5 becomes one byte, 05, and the wire
  // adds a zero.
  const Case cases[] = {
      {L"x --ledBehavior=1234", {0x12, 0x34}, {0x0C, 0x00, 0x12, 0x34}},
      {L"x --ledBehavior='[0,2) ABCD' --enableLedOverride=1",
       {0xAB, 0xCD},
       {0x0C, 0x01, 0xAB, 0xCD}},
      {L"x --ledBehavior=0x5", {0x05}, {0x0C, 0x00, 0x05, 0x00}},                        // padded
      {L"x --ledBehavior='01 02 03 04 05'", {1, 2, 3, 4, 5}, {0x0C, 0x00, 0x01, 0x02}},  // cut
      {L"x --ledBehavior=zz12", {0x12}, {0x0C, 0x00, 0x12, 0x00}},  // bad pair skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utils::wstr2str(c.text));
    const ZuvoDAQChannelConfigLedBehavior led(c.text);
    EXPECT_EQ(led.ledBehavior, c.pattern);
    EXPECT_EQ(Written(led), c.bytes);
    // Text keeps what the wire cuts: the five-byte pattern comes back with all five bytes.
    EXPECT_EQ(ZuvoDAQChannelConfigLedBehavior(led.ToString()).ledBehavior, c.pattern);
  }
  ZuvoDAQChannelConfigLedBehavior five;
  five.ledBehavior = {1, 2, 3, 4, 5};
  // The range in front is half open and gives the byte count, so five bytes show as [0,5). The
  // digits follow in groups of four bytes.
  EXPECT_NE(five.ToString().find(L" --ledBehavior='[0,5) 01020304 05'"), std::wstring::npos);
  const std::wstring empty = ZuvoDAQChannelConfigLedBehavior().ToString();
  EXPECT_NE(empty.find(L" --ledBehavior='[0,0) '"), std::wstring::npos);
  // The digits of the range [0,0) must not be taken for pattern bytes when the text is read back.
  EXPECT_TRUE(ZuvoDAQChannelConfigLedBehavior(empty).ledBehavior.empty());
  // A span of two bytes holds no pattern.
  const uint8_t shortItem[] = {0x0C, 0x01};
  // The gain item throws when its bytes are missing; the LED item accepts a span without its
  // pattern and leaves the pattern empty.
  EXPECT_TRUE(ZuvoDAQChannelConfigLedBehavior(shortItem, 2).ledBehavior.empty());
}

// The class whose parse failed must appear in both the message and the location, and one failure
// must not be logged again at another level of the class hierarchy.
TEST(ZuvoDAQChannelConfigItems, UnparsableTextIsLoggedAndThrownUnderTheFailingLevel) {
  // The text of a number has to be used up in full: a decimal comma as in 1,5 is an error and not
  // the number 1. The last row has two bad values, and the base's name in its message proves that
  // descrID was parsed first.
  const test::TextErrorRow cases[] = {
      {[] { ZuvoDAQChannelConfigHardwareGain g(L"x --descrID=4 --gain=abc"); },
       "ZuvoDAQChannelConfigHardwareGain exception: ",
       "velmora::ZuvoDAQChannelConfigHardwareGain::ZuvoDAQChannelConfigHardwareGain: "},
      {[] { ZuvoDAQChannelConfigUserPower p(L"x --enableUserPower=maybe"); },
       "ZuvoDAQChannelConfigUserPower exception: ",
       "velmora::ZuvoDAQChannelConfigUserPower::ZuvoDAQChannelConfigUserPower: "},
      {[] { ZuvoDAQChannelConfigHardwareBias b(L"x --bias=1,5"); },
       "ZuvoDAQChannelConfigHardwareBias exception: ",
       "velmora::ZuvoDAQChannelConfigHardwareBias::ZuvoDAQChannelConfigHardwareBias: "},
      // A bad descrID fails in the base, before the kind's own parse.
      {[] { ZuvoDAQChannelConfigHardwareGain g(L"x --descrID=four --gain=abc"); },
       "ZuvoDAQChannelConfig exception: ", "velmora::ZuvoDAQChannelConfig::ZuvoDAQChannelConfig: "},
  };
  test::ExpectTextErrorsLoggedOnce(cases);
}

// Feeds altered copies of valid items to each constructor, where bytes may be missing or changed.
TEST(ZuvoDAQChannelConfigItems, ShortOrMutatedBytesNeverReadOutsideTheSpan) {
  // Valid starting items in id order, matched by index with the parser table below.
  const std::vector<std::vector<uint8_t>> valid = {
      {0x00, 0x10, 0x02},
      {0x01, 0x03},
      {0x02, 0x07},
      {0x03, 0x1F},
      {0x04, 0x12, 0x34},
      {0x05, 0x3F, 0xC0, 0, 0},
      {0x06, 0x01, 0x3B, 0x83, 0x12, 0x6F},
      {0x07, 0x07},
      {0x08},
      {0x09, 0x03, 0x40, 0x20, 0, 0, 0x3E, 0x80, 0, 0},
      {0x0A, 0x01, 0x07, 0xA5, 0xBF, 0x80, 0, 0, 0x42, 0xC8, 0, 0},
      {0x0B, 1, 2, 3, 4, 5},
      {0x0C, 0x01, 0xAB, 0xCD},
      {0x0D, 0x1F}};
  // The class is fixed per entry, so a change to the id byte does not move the input to another
  // constructor.
  const std::function<void(const uint8_t*, size_t)> parsers[] = {
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigInputStage(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigSEHVFrontEnd(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigDLVFrontEnd(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigDCAFrontEnd(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigHardwareGain(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigHardwareBias(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigCurrentSource(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigUserPower(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigTEDS(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigAutoRail(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigWakeupSource(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigTriggerSource(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigLedBehavior(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelConfigADC(p, unsigned(n)); },
  };
  for (size_t i = 0; i < valid.size(); ++i) {
    const auto stats = test::MutateAndParse(valid[i], parsers[i], 300);
    // Without this check the loop would also pass if a constructor threw on all input, valid or
    // not.
    EXPECT_GT(stats.accepted, 0u) << i;
  }
  // A span shorter than the kind's fields is refused, not read past.
  const uint8_t cut[] = {0x04, 0x12};
  EXPECT_THROW(ZuvoDAQChannelConfigHardwareGain(cut, 2), std::runtime_error);
}

}  // namespace zuvo_daq_channel_config_test
}  // namespace velmora
