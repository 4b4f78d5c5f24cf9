/*
 * Pins how numbers are moved between byte buffers and native types: big-endian integers and floats
 * of a given bit width, fixed-point conversion, and hex text. Most tests run a table of inputs
 * through one function or a matching pair and compare exact results. Readers and writers treat odd
 * widths differently: a read of 12 bits yields zero, while a write of 12 bits still stores one
 * byte.
 */
#include "data/Fields.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/LogCapture.h"

namespace velmora {
namespace fields_test {

// The same bytes are read both ways. For 24 bits, 0x800000 is 8388608 unsigned, and 8388608 - 2^24
// = -8388608 signed.
struct ReadCase {
  std::vector<uint8_t> bytes;
  uint8_t bits;
  uint32_t unsignedValue;
  int32_t signedValue;
};

TEST(Fields, ReadsBigEndianFieldsWithSignExtension) {
  const ReadCase cases[] = {
      {{0x80, 0x00, 0x00}, 24, 8388608u, -8388608},
      {{0xFF, 0xFE}, 16, 65534u, -2},
      {{0xFF}, 8, 255u, -1},
      {{0x80, 0x00}, 16, 32768u, -32768},
      {{0xFF, 0xFF, 0xFE}, 24, 0xFFFFFEu, -2},
      {{0x7F, 0xFF, 0xFF}, 24, 0x7FFFFFu, 0x7FFFFF},
      {{0x12, 0x34, 0x56, 0x78}, 32, 0x12345678u, 0x12345678},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 32, 0xFFFFFFFFu, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bits=" << int(c.bits));
    EXPECT_EQ(utils::getUnsigned(c.bytes.data(), c.bits), c.unsignedValue);
    EXPECT_EQ(utils::getSigned(c.bytes.data(), c.bits), c.signedValue);
  }
}

TEST(Fields, UnsupportedWidthReadsZeroAndLogsAtThresholdOne) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  {
    test::LogCapture log(0);
    EXPECT_EQ(utils::getUnsigned(bytes, 12), 0u);
    EXPECT_TRUE(log.Messages().empty());
  }
  {
    // The blocks end one capture before the next starts; the message that threshold 0 held back
    // appears at 1.
    test::LogCapture log(1);
    EXPECT_EQ(utils::getSigned(bytes, 40), 0);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "unsupported sample size: 40");
  }
}

TEST(Fields, WritesByWidthThresholdsAndLeavesTheRest) {
  struct Case {
    uint8_t bits;
    uint32_t value;
    std::vector<uint8_t> expected;  // 6 bytes, initially 0xEE
  };
  // Bytes are written for each full threshold reached, from the low end of the value: 12 counts as
  // 8, 7 writes nothing, and 40 stops at four bytes. The 0xEE filler does not occur in the value,
  // so a stray write would show.
  const Case cases[] = {
      {24, 0xAABBCCDD, {0xBB, 0xCC, 0xDD, 0xEE, 0xEE, 0xEE}},
      {32, 0xAABBCCDD, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xEE}},
      {16, 0xAABBCCDD, {0xCC, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE}},
      {8, 0xAABBCCDD, {0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {12, 0xAABBCCDD, {0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {7, 0xAABBCCDD, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {40, 0xAABBCCDD, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xEE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.bits));
    std::vector<uint8_t> buf(6, 0xEE);
    utils::setUnsigned(buf.data(), c.value, c.bits);
    EXPECT_EQ(buf, c.expected);
  }
  uint8_t two[2] = {0, 0};
  utils::setSigned(two, -1, 16);
  EXPECT_EQ(two[0], 0xFF);
  EXPECT_EQ(two[1], 0xFF);
}

TEST(Fields, FloatRoundTrip) {
  uint8_t buf[4];
  utils::setFloat(buf, 1.0f, 32);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{0x3F, 0x80, 0x00, 0x00}));
  EXPECT_EQ(utils::getFloat(buf, 32), 1.0f);
}

// -0.0004 * 2048 is about -0.82 and becomes 0, where rounding down would give -1; 0.1 * 2048 is
// about 204.8 and becomes 204, not 205.
TEST(Fields, FixedPointTruncatesTowardZero) {
  EXPECT_EQ(utils::FixedPointToFloat(1024, 11), 0.5f);
  EXPECT_EQ(utils::FloatToFixedPoint(0.5f, 11), 1024);
  EXPECT_EQ(utils::FloatToFixedPoint(-0.0004f, 11), 0);
  EXPECT_EQ(utils::FloatToFixedPoint(1.9f, 0), 1);
  EXPECT_EQ(utils::FloatToFixedPoint(-1.9f, 0), -1);
  EXPECT_EQ(utils::FloatToFixedPoint(0.1f, 11), 204);
}

TEST(Fields, CheckedFixedPointRefusesWhatCannotBeWritten) {
  EXPECT_EQ(utils::CheckedFloatToFixedPoint(0.5f, 11, "scale"), 1024);
  // 2e6 * 2048 is about 4.1e9, beyond the int32_t maximum of 2147483647. The error must carry the
  // caller's field name.
  for (float bad : {NAN, INFINITY, -INFINITY, 2e6f}) {
    SCOPED_TRACE(bad);
    try {
      utils::CheckedFloatToFixedPoint(bad, 11, "scaleX");
      FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("scaleX"), std::string::npos);
    }
  }
}

TEST(Fields, FromHexSkipsPrefixBlanksAndBadPairs) {
  struct Case {
    std::wstring text;
    std::vector<uint8_t> bytes;
  };
  // In "0xABC" the odd digit is the first one, giving 0x0A and then 0xBC.
  const Case cases[] = {
      {L"[0,5) 01020304 05", {1, 2, 3, 4, 5}},
      {L"0xABC", {0x0A, 0xBC}},
      {L"  ab cd  ", {0xAB, 0xCD}},
      {L"zz12", {0x12}},
      {L"", {}},
      {L"[0,0) ", {}},
      {L"[no close 12", {0x12}},  // without ")" nothing is dropped; only "12" is a hex pair
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(utils::fromHex(c.text), c.bytes);
  }
}

TEST(Fields, HexTextOfBytesRoundTripsThroughFromHex) {
  const std::vector<uint8_t> bytes = {0x01, 0xAB, 0x00, 0xFF, 0x10};
  // A limit of 0 means all bytes, and a limit above the size is clamped to it. The prefix counts
  // the bytes printed, and a blank follows each group of four, even at the end.
  EXPECT_EQ(utils::toHexString(bytes, 0), L"[0,5) 01AB00FF 10");
  EXPECT_EQ(utils::toHexString(bytes, 4), L"[0,4) 01AB00FF ");
  EXPECT_EQ(utils::toHexString(bytes, 99), L"[0,5) 01AB00FF 10");
  EXPECT_EQ(utils::toHexString({}, 0), L"[0,0) ");
  EXPECT_EQ(utils::fromHex(utils::toHexString(bytes, 0)), bytes);
}

}  // namespace fields_test
}  // namespace velmora
