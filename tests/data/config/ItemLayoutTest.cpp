// The shared item layout: what the item kinds' declarations rely on beyond
// plain flags and unsigned fields. Each case builds a small layout of its own,
// so a fault shows here even where no kind uses the combination yet.

#include "data/config/ItemLayout.h"

#include <gtest/gtest.h>

#include <boost/program_options.hpp>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace velmora {
namespace item_layout_test {

using detail::Bit;
using detail::ItemLayout;
using detail::Whole;
using detail::WireField;
using Bytes = std::vector<uint8_t>;

struct Probe {
  uint8_t kind = 9;
  bool flag = false;
  int16_t level = 0;
  uint32_t count = 0;
  float value = 0;
  std::vector<uint8_t> tail;
};

const boost::program_options::options_description& HeaderOptions() {
  static const boost::program_options::options_description d("Probe header");
  return d;
}

ItemLayout<Probe> Layout(unsigned fixedLength) {
  return ItemLayout<Probe>(
      "Probe", HeaderOptions(), [](const Probe&) { return L" --kind=9"; }, fixedLength);
}

Bytes Written(const ItemLayout<Probe>& layout, const Probe& p, const Bytes& header) {
  Bytes out;
  ByteWriter w(out, "test");
  w.Write(header);
  layout.WriteAfterHeader(p, w, 0);
  return out;
}

TEST(ItemLayout, SignedFieldsSignExtendFromTheirWidth) {
  // 12 bits from bit 2 of bytes 1-2; the bits around the field are not its.
  const WireField twelve = {1, 2, 2, 12, 12};
  const auto layout = Layout(3).Signed("level", &Probe::level, twelve);
  const struct {
    Bytes bytes;
    int16_t level;
  } rows[] = {
      {{0x00, 0x1F, 0xFF}, 2047},                            // 0x7FF: the largest
      {{0x00, 0x20, 0x00}, -2048},                           // 0x800: the smallest
      {{0x00, 0x3F, 0xFF}, -1},    {{0x00, 0xC0, 0x03}, 0},  // bits outside the window only
      {{0x00, 0x00, 0x04}, 1},
  };
  for (const auto& row : rows) {
    Probe p;
    layout.ReadBytes(row.bytes.data(), 3, p);
    EXPECT_EQ(p.level, row.level) << row.level;
    Bytes expected = row.bytes;
    expected[1] &= 0x3F;
    expected[2] &= 0xFC;
    expected[0] = 0;
    EXPECT_EQ(Written(layout, p, {0x00}), expected) << row.level;
  }
}

TEST(ItemLayout, ConditionalFieldsLeaveTheirBytesAndTextAlone) {
  const auto layout = Layout(6)
                          .Flag("flag", &Probe::flag, Bit(1, 0))
                          .When([](const Probe& p) { return p.flag; })
                          .Float("value", &Probe::value, 2)
                          .Always()
                          .Flag("flag2", &Probe::flag, Bit(1, 1));
  Probe on;
  on.flag = true;
  on.value = 2.0f;
  EXPECT_EQ(Written(layout, on, {0x09}), (Bytes{0x09, 0x03, 0x40, 0x00, 0x00, 0x00}));
  EXPECT_EQ(layout.ToString(on), L"Probe --kind=9 --flag=true --value=2 --flag2=true");

  Probe off;
  off.value = 2.0f;  // held, but not on the wire nor in the text
  EXPECT_EQ(Written(layout, off, {0x09}), (Bytes{0x09, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(layout.ToString(off), L"Probe --kind=9 --flag=false --flag2=false");

  // Reading tests the condition on what was read before the field.
  const Bytes absent = {0x09, 0x00, 0x40, 0x00, 0x00, 0x00};
  Probe read;
  read.value = 7.0f;
  layout.ReadBytes(absent.data(), 6, read);
  EXPECT_EQ(read.value, 7.0f);
  const Bytes present = {0x09, 0x01, 0x40, 0x00, 0x00, 0x00};
  layout.ReadBytes(present.data(), 6, read);
  EXPECT_EQ(read.value, 2.0f);
}

TEST(ItemLayout, GrowingListsAndBitsSharedWithTheHeader) {
  const auto layout = Layout(3)
                          .Unsigned("count", &Probe::count, detail::Bits(1, 3, 0))
                          .VariableBytes("tail", &Probe::tail, 3);
  Probe p;
  p.count = 0x15;  // five bits: the field keeps four
  p.tail = {0xAA, 0xBB};
  // The base wrote two bytes, the second with bits of its own: the field's
  // bits are ORed in, the rest follows.
  EXPECT_EQ(Written(layout, p, {0x05, 0xF0}), (Bytes{0x05, 0xF5, 0x00, 0xAA, 0xBB}));

  Probe back;
  const Bytes bytes = {0x05, 0xF5, 0x00, 0xAA, 0xBB};
  layout.ReadBytes(bytes.data(), 5, back);
  EXPECT_EQ(back.count, 5u);
  EXPECT_EQ(back.tail, (Bytes{0xAA, 0xBB}));
  layout.ReadBytes(bytes.data(), 3, back);
  EXPECT_TRUE(back.tail.empty());
}

TEST(ItemLayout, CustomStepsRunInDeclarationOrder) {
  // A count stored as its complement in byte 1, read after the flag it may
  // depend on and written over whatever the fields before it put there.
  const auto layout = Layout(2)
                          .Flag("flag", &Probe::flag, Bit(1, 7))
                          .Custom(
                              [](ByteReader& r, Probe& p) {
                                r.Seek(1);
                                p.count = p.flag ? 0u : static_cast<uint8_t>(~r.U8()) & 0x7Fu;
                              },
                              [](const Probe& p, std::vector<uint8_t>& item) {
                                item.at(1) |= static_cast<uint8_t>(~p.count & 0x7F);
                              });
  Probe p;
  p.count = 5;
  EXPECT_EQ(Written(layout, p, {0x09}), (Bytes{0x09, 0x7A}));
  EXPECT_EQ(layout.ToString(p), L"Probe --kind=9 --flag=false");  // no text key of its own
  Probe back;
  const Bytes bytes = {0x09, 0x7A};
  layout.ReadBytes(bytes.data(), 2, back);
  EXPECT_EQ(back.count, 5u);
  const Bytes flagged = {0x09, 0xFA};
  layout.ReadBytes(flagged.data(), 2, back);
  EXPECT_TRUE(back.flag);
  EXPECT_EQ(back.count, 0u);
}

TEST(ItemLayout, DeclarationFaultsAreRefused) {
  EXPECT_THROW(Layout(0), std::logic_error);
  EXPECT_THROW(Layout(3).Float("value", &Probe::value, 1), std::logic_error);
  EXPECT_THROW(Layout(3).Flag("flag", &Probe::flag, Bit(0, 0)), std::logic_error);
  EXPECT_THROW(Layout(3).Signed("level", &Probe::level, WireField{1, 1, 4, 8, 8}),
               std::logic_error);
  EXPECT_THROW(Layout(5).VariableBytes("tail", &Probe::tail, 3), std::logic_error);
}

}  // namespace item_layout_test
}  // namespace velmora
