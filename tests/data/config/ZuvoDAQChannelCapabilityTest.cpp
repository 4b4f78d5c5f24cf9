/*
 * Pins down how the items that describe what a data-acquisition channel can do are turned into
 * bytes and text and back. The base item holds the descriptor id and the byte length that belongs
 * to it, and one derived class per kind adds the fields. Golden rows fix the bit layout, further
 * tests cover numbers too wide for their field or their wire bits, and the last two feed in text
 * that does not parse and bytes that are cut or altered. The tests share no state, but several
 * tables are indexed by descriptor id and must stay in id order.
 */
#include <gtest/gtest.h>

#include "data/config/ZuvoDAQChannelCapability.h"
#include "support/ItemGolden.h"
#include "support/LogCapture.h"
#include "support/LogSites.h"
#include "support/Mutation.h"

namespace velmora {
namespace zuvo_daq_channel_capability_test {

using Base = ZuvoDAQChannelCapability;
using test::ItemRow;
using test::Written;

// Each row pairs bytes with the text they stand for. A row names a second byte list where the
// bytes written differ from the bytes read, which happens when reserved bits were set on input.
TEST(ZuvoDAQChannelCapabilityItems, GoldenRowsRoundTripThroughBytesAndText) {
  // In the front-end rows the top four bits of byte 1 are hardwareID and the remaining 20 bits are
  // hardwareSpecific, high byte first: 3A BC DE gives 3 and 0xABCDE = 703710. In the wake-up rows
  // bits 3-0 are hardwareID, bit 4 is the threshold flag and bit 5 the low-resolution flag, so
  // 0xC5 yields hardwareID 5 with both flags false and comes back as 0x05. User power differs from
  // the other kinds: its reserved byte is a field of its own, so 0xA5 survives as 165.
  const test::ItemGolden<Base> rows[] = {
      ItemRow<Base, ZuvoDAQChannelCapabilityInputStage>(
          "input stage both", {0x00, 0xC0},
          L"ZuvoDAQChannelCapabilityInputStage --descrID=0 --dcCouplingSupported=true"
          L" --acCouplingSupported=true"),
      ItemRow<Base, ZuvoDAQChannelCapabilityInputStage>(
          "input stage reserved bits only", {0x00, 0x3F},
          L"ZuvoDAQChannelCapabilityInputStage --descrID=0 --dcCouplingSupported=false"
          L" --acCouplingSupported=false",
          {0x00, 0x00}),
      ItemRow<Base, ZuvoDAQChannelCapabilityInputStage>(
          "input stage AC only", {0x00, 0x80},
          L"ZuvoDAQChannelCapabilityInputStage --descrID=0 --dcCouplingSupported=false"
          L" --acCouplingSupported=true"),
      ItemRow<Base, ZuvoDAQChannelCapabilitySEHVFrontEnd>(
          "SEHV", {0x01, 0x3A, 0xBC, 0xDE},
          L"ZuvoDAQChannelCapabilitySEHVFrontEnd --descrID=1 --hardwareID=3"
          L" --hardwareSpecific=703710"),
      ItemRow<Base, ZuvoDAQChannelCapabilityDLVFrontEnd>(
          "DLV", {0x02, 0xF0, 0x00, 0x01},
          L"ZuvoDAQChannelCapabilityDLVFrontEnd --descrID=2 --hardwareID=15"
          L" --hardwareSpecific=1"),
      ItemRow<Base, ZuvoDAQChannelCapabilityDCAFrontEnd>(
          "DCA", {0x03, 0x0F, 0xFF, 0xFF},
          L"ZuvoDAQChannelCapabilityDCAFrontEnd --descrID=3 --hardwareID=0"
          L" --hardwareSpecific=1048575"),
      ItemRow<Base, ZuvoDAQChannelCapabilityHardwareGain>(
          "gain", {0x04, 0x02, 0x05},
          L"ZuvoDAQChannelCapabilityHardwareGain --descrID=4 --gainStepSize=2 --gainBits=5"),
      ItemRow<Base, ZuvoDAQChannelCapabilityHardwareBias>(
          "bias", {0x05, 0x03}, L"ZuvoDAQChannelCapabilityHardwareBias --descrID=5 --hardwareID=3"),
      ItemRow<Base, ZuvoDAQChannelCapabilityCurrentSource>(
          "current source", {0x06, 0xFE},
          L"ZuvoDAQChannelCapabilityCurrentSource --descrID=6 --hardwareID=254"),
      ItemRow<Base, ZuvoDAQChannelCapabilityUserPower>(
          "user power carries its reserved byte", {0x07, 0xA5},
          L"ZuvoDAQChannelCapabilityUserPower --descrID=7 --reserved=165"),
      ItemRow<Base, ZuvoDAQChannelCapabilityTEDS>(
          "TEDS class 2", {0x08, 0x02, 0x40},
          L"ZuvoDAQChannelCapabilityTEDS --descrID=8 --class1supported=false"
          L" --class2supported=true --maxBitRate=64"),
      ItemRow<Base, ZuvoDAQChannelCapabilityTEDS>(
          "TEDS reserved bits", {0x08, 0xFD, 0x00},
          L"ZuvoDAQChannelCapabilityTEDS --descrID=8 --class1supported=true"
          L" --class2supported=false --maxBitRate=0",
          {0x08, 0x01, 0x00}),
      ItemRow<Base, ZuvoDAQChannelCapabilityAutoRail>(
          "auto-rail", {0x09, 0xFF},
          L"ZuvoDAQChannelCapabilityAutoRail --descrID=9"
          L" --dynamicSignalAmplitudeFollowerSupported=true",
          {0x09, 0x01}),
      ItemRow<Base, ZuvoDAQChannelCapabilityWakeupSource>(
          "wake-up all set", {0x0A, 0x3F},
          L"ZuvoDAQChannelCapabilityWakeupSource --descrID=10"
          L" --thresholdDetectWhileOffSupportd=true --lowResCapturewhileOffSupported=true"
          L" --hardwareID=15"),
      ItemRow<Base, ZuvoDAQChannelCapabilityWakeupSource>(
          "wake-up reserved bits", {0x0A, 0xC5},
          L"ZuvoDAQChannelCapabilityWakeupSource --descrID=10"
          L" --thresholdDetectWhileOffSupportd=false --lowResCapturewhileOffSupported=false"
          L" --hardwareID=5",
          {0x0A, 0x05}),
      ItemRow<Base, ZuvoDAQChannelCapabilityWakeupSource>(
          "wake-up threshold only", {0x0A, 0x10},
          L"ZuvoDAQChannelCapabilityWakeupSource --descrID=10"
          L" --thresholdDetectWhileOffSupportd=true --lowResCapturewhileOffSupported=false"
          L" --hardwareID=0"),
      ItemRow<Base, ZuvoDAQChannelCapabilityTriggerSource>(
          "trigger source", {0x0B}, L"ZuvoDAQChannelCapabilityTriggerSource --descrID=11"),
      ItemRow<Base, ZuvoDAQChannelCapabilityLedBehavior>(
          "LED behaviour", {0x0C}, L"ZuvoDAQChannelCapabilityLedBehavior --descrID=12"),
      ItemRow<Base, ZuvoDAQChannelCapabilityADC>(
          "ADC", {0x0D, 0x09}, L"ZuvoDAQChannelCapabilityADC --descrID=13 --hardwareID=9"),
  };
  for (const auto& row : rows) test::CheckGolden(row);
}

// Covers the base class alone: which kind it takes from bytes, text or an id, and the length it
// derives from that kind.
TEST(ZuvoDAQChannelCapabilityItems, BaseKindAndLength) {
  // The array holds 0x00, which is the input stage's id, but is passed with length 0. Had the byte
  // been read anyway, the length below would be 2 instead of 1.
  const uint8_t none[] = {0x00};
  EXPECT_EQ(Base(none, 0).GetDescrID(), ZuvoDAQDescriptorID::None);
  EXPECT_EQ(Base(none, 0).GetLength(), 1u);
  EXPECT_EQ(Base(L"").GetDescrID(), ZuvoDAQDescriptorID::None);
  // The id is cut to eight bits: 260 - 256 = 4, the hardware gain.
  EXPECT_EQ(Base(L"x --descrID=260").GetDescrID(), ZuvoDAQDescriptorID::HardwareGain);
  // Wire lengths by descriptor id, with the id byte counted in. A new kind needs its entry here
  // and a higher limit in the loop below.
  const unsigned lengths[] = {2, 4, 4, 4, 3, 2, 2, 2, 3, 2, 2, 1, 1, 2};
  // The counter is wider than a byte on purpose: a uint8_t would wrap from 255 to 0 and the loop
  // would not end.
  for (unsigned id = 0; id <= 255; ++id) {
    EXPECT_EQ(Base(static_cast<ZuvoDAQDescriptorID>(id)).GetLength(), id < 14 ? lengths[id] : 1u)
        << id;
  }
}

// Text without a descrID must not leave a derived item with the base's None kind, because the id
// is what the item writes as its first byte.
TEST(ZuvoDAQChannelCapabilityItems, KindFromTextWithoutDescrIDIsItsOwnKind) {
  // The position in this array is the expected descriptor id, so the order matters.
  const std::shared_ptr<Base> items[] = {
      std::make_shared<ZuvoDAQChannelCapabilityInputStage>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilitySEHVFrontEnd>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityDLVFrontEnd>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityDCAFrontEnd>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityHardwareGain>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityHardwareBias>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityCurrentSource>(L"x --hardwareID=7"),
      std::make_shared<ZuvoDAQChannelCapabilityUserPower>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityTEDS>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityAutoRail>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityWakeupSource>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityTriggerSource>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityLedBehavior>(L"x"),
      std::make_shared<ZuvoDAQChannelCapabilityADC>(L""),
  };
  for (unsigned i = 0; i < 14; ++i) {
    // The id is checked twice, as the item reports it and as it reaches the wire, since the two
    // could drift apart.
    EXPECT_EQ(static_cast<unsigned>(items[i]->GetDescrID()), i);
    EXPECT_EQ(Written(*items[i]).at(0), i);
  }
  // Taking the default kind must not stop the other keys from being parsed: hardwareID=7 still
  // arrives in byte 1.
  EXPECT_EQ(Written(*items[6]), (std::vector<uint8_t>{0x06, 0x07}));
}

// A number taken from text can be wider than the bits the wire has for it, so a trip through bytes
// may change a value that a trip through text keeps.
TEST(ZuvoDAQChannelCapabilityItems, FieldsWiderThanTheirWireBits) {
  // Text values keep the field's width; the wire keeps its bits.
  const ZuvoDAQChannelCapabilityDCAFrontEnd dca(L"x --hardwareID=18 --hardwareSpecific=0");
  // 18 is 0x12, and the wire has four bits for it. The field keeps 18, the high half of byte 1
  // gets the low digit 2, giving 0x20, and reading that back yields 2.
  EXPECT_EQ(dca.hardwareID, 18);
  EXPECT_EQ(Written(dca), (std::vector<uint8_t>{0x03, 0x20, 0x00, 0x00}));
  const std::vector<uint8_t> dcaBytes = Written(dca);
  EXPECT_EQ(ZuvoDAQChannelCapabilityDCAFrontEnd(dcaBytes.data(), 4).hardwareID, 2);

  // Bits 23-20 of the hardware data share byte 1 with the variant.
  ZuvoDAQChannelCapabilityDLVFrontEnd dlv;
  // This value has 21 bits, one more than the wire field. Bit 20 lands in bit 4 of byte 1, the
  // lowest bit of the variant, so the item reads back as hardwareID 1 although none was set, and
  // the data shrinks to 0xFFFFF = 1048575.
  dlv.hardwareSpecific = 0x1FFFFF;
  const std::vector<uint8_t> dlvBytes = Written(dlv);
  EXPECT_EQ(dlvBytes, (std::vector<uint8_t>{0x02, 0x1F, 0xFF, 0xFF}));
  const ZuvoDAQChannelCapabilityDLVFrontEnd dlvBack(dlvBytes.data(), 4);
  EXPECT_EQ(dlvBack.hardwareID, 1);
  EXPECT_EQ(dlvBack.hardwareSpecific, 1048575u);
  // The largest 32-bit value must parse without being clipped to the 20 bits of the wire.
  EXPECT_EQ(
      ZuvoDAQChannelCapabilitySEHVFrontEnd(L"x --hardwareSpecific=4294967295").hardwareSpecific,
      4294967295u);

  // gainBits is one byte wide, so here the field itself wraps: 300 - 256 = 44.
  EXPECT_EQ(ZuvoDAQChannelCapabilityHardwareGain(L"x --gainBits=300").gainBits, 44);
  // 18 is 0x12; without a mask its bit 4 would switch on the threshold flag. Masking leaves 0x02.
  EXPECT_EQ(Written(ZuvoDAQChannelCapabilityWakeupSource(L"x --hardwareID=18")),
            (std::vector<uint8_t>{0x0A, 0x02}));
}

// An error is reported under the class whose constructor failed. A bad field names the derived
// kind, while a bad descrID is parsed by the base and so names the base.
TEST(ZuvoDAQChannelCapabilityItems, UnparsableTextIsLoggedAndThrownUnderTheFailingLevel) {
  // Each row holds the failing construction, the start of the message and the location expected
  // with it. A flag given as 2 counts as unparsable, as does a lone minus sign for a number.
  const test::TextErrorRow cases[] = {
      {[] { ZuvoDAQChannelCapabilityHardwareGain g(L"x --gainBits=many"); },
       "ZuvoDAQChannelCapabilityHardwareGain exception: ",
       "velmora::ZuvoDAQChannelCapabilityHardwareGain::ZuvoDAQChannelCapabilityHardwareGain: "},
      {[] { ZuvoDAQChannelCapabilityTEDS t(L"x --class1supported=2"); },
       "ZuvoDAQChannelCapabilityTEDS exception: ",
       "velmora::ZuvoDAQChannelCapabilityTEDS::ZuvoDAQChannelCapabilityTEDS: "},
      {[] { ZuvoDAQChannelCapabilityADC a(L"x --descrID=-"); },
       "ZuvoDAQChannelCapability exception: ",
       "velmora::ZuvoDAQChannelCapability::ZuvoDAQChannelCapability: "},
  };
  test::ExpectTextErrorsLoggedOnce(cases);
}

// Runs each kind's byte constructor on altered input, starting from a valid item so that the
// changes stay close to what the parser accepts.
TEST(ZuvoDAQChannelCapabilityItems, ShortOrMutatedBytesNeverReadOutsideTheSpan) {
  // One valid item per kind in id order. Entry i is fed to parser i below, so both tables must
  // grow together.
  const std::vector<std::vector<uint8_t>> valid = {{0x00, 0xC0},
                                                   {0x01, 0x3A, 0xBC, 0xDE},
                                                   {0x02, 0x12, 0x34, 0x56},
                                                   {0x03, 0x10, 0, 1},
                                                   {0x04, 0x02, 0x05},
                                                   {0x05, 0x03},
                                                   {0x06, 0x04},
                                                   {0x07, 0x55},
                                                   {0x08, 0x03, 0x40},
                                                   {0x09, 0x01},
                                                   {0x0A, 0x3F},
                                                   {0x0B},
                                                   {0x0C},
                                                   {0x0D, 0x02}};
  // Each parser names its class directly instead of choosing one by byte 0, so an altered id byte
  // still reaches the same constructor.
  const std::function<void(const uint8_t*, size_t)> parsers[] = {
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityInputStage(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilitySEHVFrontEnd(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityDLVFrontEnd(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityDCAFrontEnd(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityHardwareGain(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityHardwareBias(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityCurrentSource(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityUserPower(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityTEDS(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityAutoRail(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityWakeupSource(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityTriggerSource(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityLedBehavior(p, unsigned(n)); },
      [](const uint8_t* p, size_t n) { ZuvoDAQChannelCapabilityADC(p, unsigned(n)); },
  };
  for (size_t i = 0; i < valid.size(); ++i) {
    const auto stats = test::MutateAndParse(valid[i], parsers[i], 300);
    // At least one altered input must be accepted; otherwise a constructor that refuses everything
    // would pass this test.
    EXPECT_GT(stats.accepted, 0u) << i;
  }
  // The id 0x01 calls for four bytes and three are given, so the constructor has to throw instead
  // of reading a fourth.
  const uint8_t cut[] = {0x01, 0x3A, 0xBC};
  EXPECT_THROW(ZuvoDAQChannelCapabilitySEHVFrontEnd(cut, 3), std::runtime_error);
}

}  // namespace zuvo_daq_channel_capability_test
}  // namespace velmora
