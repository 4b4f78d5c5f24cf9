// The fixed-record layout: each field kind read from and written to a small
// block of its own, and two levels stacked as the sampling records stack, so
// a fault shows here even where no record uses the combination yet.

#include "data/config/FixedLayout.h"

#include <gtest/gtest.h>

#include <boost/program_options.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/ErrorOf.h"

namespace velmora {
namespace fixed_layout_test {

using detail::Bit;
using detail::FixedLayout;
using detail::Whole;
using Bytes = std::vector<uint8_t>;

struct Probe {
  bool on = false;
  bool command = false;
  uint8_t divider = 1;
  int16_t level = 0;
  float gain = 1.0f;
  uint32_t count = 0;
};

// Every field kind in one block of 8 bytes, lengthened to 10 by `count`
// while `on` holds.
const FixedLayout<Probe>& Single() {
  using K = Probe;
  static const auto layout =
      FixedLayout<K>("Probe", L"Probe", 8)
          .Flag("on", &K::on, Bit(0, 0), false, "switch on")
          .WriteOnlyFlag("command", &K::command, Bit(0, 1), false, "act now")
          .CheckedMinusOne<uint32_t>("divider", &K::divider, Whole(1, 1), 1u, 1u, 255u, "divider")
          .Signed("level", &K::level, Whole(2, 2), 0, "level")
          .Scale("gain", &K::gain, Whole(4, 2), 11, 1.0f, -16.0f, 15.999999f, "gain")
          .When([](const K& p) { return p.on; })
          .Unsigned<uint32_t>("count", &K::count, Whole(8, 2), 0u, "count");
  return layout;
}

Bytes Encoded(const FixedLayout<Probe>& layout, const Probe& p) {
  Bytes out;
  ByteWriter w(out, "probe");
  layout.Encode(p, w, nullptr);
  return out;
}

TEST(FixedLayout, ReadsEachFieldKindFromItsPlace) {
  struct Case {
    Bytes bytes;
    bool on;
    uint8_t divider;
    int16_t level;
    float gain;
    uint32_t count;
  };
  const Case cases[] = {
      // Sign extension from 16 bits, a zero scale reads as its default, the
      // conditional field present.
      {{0x03, 0x00, 0xFF, 0x80, 0x00, 0x00, 0, 0, 0x12, 0x34}, true, 1, -128, 1.0f, 0x1234},
      // A stored 255 is a divider of 256, which wraps in one byte; the
      // conditional field absent, its bytes ignored.
      {{0x02, 0xFF, 0x7F, 0xFF, 0x08, 0x00, 0, 0, 0x12, 0x34}, false, 0, 32767, 1.0f, 0},
      // Negative fixed point with 11 fraction bits.
      {{0x01, 0x09, 0x00, 0x01, 0xF0, 0x00, 0, 0, 0x00, 0x01}, true, 10, 1, -2.0f, 1},
      {{0x01, 0x00, 0x80, 0x00, 0x04, 0x00, 0, 0, 0xFF, 0xFF}, true, 1, -32768, 0.5f, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    Probe p;
    p.command = true;  // never read: reading clears it
    Single().Read(ByteReader(c.bytes.data(), c.bytes.size(), "probe"), p);
    EXPECT_EQ(p.on, c.on);
    EXPECT_FALSE(p.command);
    EXPECT_EQ(p.divider, c.divider);
    EXPECT_EQ(p.level, c.level);
    EXPECT_FLOAT_EQ(p.gain, c.gain);
    EXPECT_EQ(p.count, c.count);
  }
}

TEST(FixedLayout, WritesEachFieldKindToItsPlace) {
  struct Case {
    Probe probe;
    Bytes bytes;
  };
  const Case cases[] = {
      {{true, true, 10, -2, 0.5f, 0xABCD}, {0x03, 0x09, 0xFF, 0xFE, 0x04, 0x00, 0, 0, 0xAB, 0xCD}},
      // Without the condition the block keeps its declared length.
      {{false, false, 1, 300, 1.0f, 0x1234}, {0x00, 0x00, 0x01, 0x2C, 0x08, 0x00, 0, 0}},
      // A divider of 0 (256 wrapped) is stored as 255; the count keeps its
      // low 16 bits; a scale's fixed point keeps its low 16 bits.
      {{true, false, 0, -1, -16.0f, 0x12345},
       {0x01, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0, 0, 0x23, 0x45}},
      {{false, false, 1, 0, 20.0f, 0}, {0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(Encoded(Single(), c.probe), c.bytes);
  }
}

TEST(FixedLayout, WritesFieldByFieldIntoABoundedBuffer) {
  Probe p;
  p.level = 7;
  // Room for bytes 0-2: the 2-byte level at offset 2 is refused whole.
  Bytes buffer(3, 0xEE);
  ByteWriter w(buffer.data(), buffer.size(), "probe");
  const std::string error = test::ErrorOf([&] { Single().Encode(p, w, nullptr); });
  EXPECT_NE(error.find("writing 2 byte(s) at offset 2"), std::string::npos) << error;
  EXPECT_EQ(buffer, Bytes({0x00, 0x00, 0xEE}));
}

// Two levels as the sampling records stack: the base writes bytes 0-1, the
// derived level ORs a bit into byte 0 and appends its own.
struct Stacked {
  bool on = true;
  bool command = false;
  float gain = 1.0f;
};

const FixedLayout<Stacked>& Lower() {
  static const auto layout =
      FixedLayout<Stacked>("Lower", L"", 2).Flag("on", &Stacked::on, Bit(0, 0), true, "switch on");
  return layout;
}

const FixedLayout<Stacked>& Upper() {
  using K = Stacked;
  static const auto layout =
      FixedLayout<K>("Upper", L"Upper", 4)
          .Base(Lower().Description())
          .Flag("command", &K::command, Bit(0, 1), false, "act now")
          .Scale("gain", &K::gain, Whole(2, 2), 11, 1.0f, -16.0f, 15.999999f, "gain")
          .BaseText([](const K& s) { return Lower().ToString(s); });
  return layout;
}

void EncodeStacked(const Stacked& s, ByteWriter& out) {
  Upper().Encode(s, out, [&] { Lower().Encode(s, out, nullptr); });
}

TEST(FixedLayout, StackedLevelsShareTheBaseBytes) {
  Stacked s;
  s.command = true;
  s.gain = -1.5f;
  Bytes out;
  ByteWriter w(out, "stacked");
  EncodeStacked(s, w);
  EXPECT_EQ(out, Bytes({0x03, 0x00, 0xF4, 0x00}));

  Stacked back;
  back.on = false;
  const ByteReader block(out.data(), out.size(), "stacked");
  Lower().Read(block, back);
  Upper().Read(block, back);
  EXPECT_TRUE(back.on);
  EXPECT_TRUE(back.command);
  EXPECT_FLOAT_EQ(back.gain, -1.5f);
  // Own keys first, then the base's where BaseText stands.
  EXPECT_EQ(Upper().ToString(back), L"Upper --command=true --gain=-1.5 --on=true");
}

TEST(FixedLayout, RefusedScaleLeavesTheWriterUntouched) {
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e6f}) {
    Stacked s;
    s.gain = bad;
    Bytes out;
    ByteWriter w(out, "stacked");
    const std::string error = test::ErrorOf([&] { EncodeStacked(s, w); });
    EXPECT_NE(error.find("Upper gain"), std::string::npos) << error;
    EXPECT_EQ(w.Position(), 0u) << bad;
  }
}

TEST(FixedLayout, TextFaceCarriesKeysHelpRangesAndPrefix) {
  std::ostringstream help;
  help << Upper().Description();
  EXPECT_NE(help.str().find("Upper allowed options"), std::string::npos) << help.str();
  EXPECT_NE(help.str().find("act now"), std::string::npos) << help.str();

  Stacked s;
  Upper().Parse(L"Upper --gain=2.5 --command=true", s);
  EXPECT_FLOAT_EQ(s.gain, 2.5f);
  EXPECT_TRUE(s.command);

  Probe p;
  Single().Parse(L"Probe --divider=255 --level=-5 --count=70000", p);
  EXPECT_EQ(p.divider, 255);
  EXPECT_EQ(p.level, -5);
  EXPECT_EQ(p.count, 70000u);  // the text keeps what the wire cuts
  // Values outside the declared range are refused as the record reads them.
  for (const wchar_t* bad : {L"Probe --divider=0", L"Probe --divider=256", L"Probe --gain=16"}) {
    Probe q;
    const std::string error = test::ErrorOf([&] { Single().Parse(bad, q); });
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
  }
  // Text the options cannot take carries the level's own prefix.
  Probe q;
  const std::string error = test::ErrorOf([&] { Single().Parse(L"Probe --level=abc", q); });
  EXPECT_EQ(error.rfind("Probe exception: ", 0), 0u) << error;
}

}  // namespace fixed_layout_test
}  // namespace velmora
