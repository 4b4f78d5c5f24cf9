#include "data/DBF.h"

#include <gtest/gtest.h>

#include "data/ByteCodec.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace dbf_test {

std::vector<uint8_t> bytesOf(const DBF& d) {
  std::vector<uint8_t> out(d.EncodedSize() + 2, 0xEE);
  const uint32_t n = d.GetBytes(out.data());
  EXPECT_EQ(n, d.EncodedSize());
  out.resize(n);
  return out;
}

TEST(DBF, SetGrowsInStepsOfSevenAndWritesTheWireForm) {
  struct Case {
    std::vector<uint32_t> bits;
    uint32_t size;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {{}, 0, {0x00}},
      {{0}, 5, {0x02}},
      {{0, 1}, 5, {0x06}},
      {{5}, 12, {0x01, 0x02}},
      {{6}, 12, {0x01, 0x04}},
      {{11}, 12, {0x01, 0x80}},
      {{12}, 19, {0x01, 0x01, 0x02}},
  };
  for (const auto& c : cases) {
    DBF d(5);
    for (uint32_t b : c.bits) d.Set(b, true);
    EXPECT_EQ(d.Size(), c.size);
    EXPECT_EQ(bytesOf(d), c.bytes);
    for (uint32_t b : c.bits) EXPECT_TRUE(d.Get(b));
  }
  DBF d(5);
  d.Set(11, true);
  d.Set(11, false);
  EXPECT_EQ(d.Size(), 12u);  // never shrinks
  EXPECT_FALSE(d.Get(1000));
}

// Every first length, including 0 (a first byte without data bits) and 7:
// the written form is the one the parser reads back bit for bit.
TEST(DBF, EveryFirstLengthWritesWhatItParses) {
  struct Case {
    uint32_t firstLen;
    std::vector<uint32_t> bits;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {0, {}, {0x00}},
      {0, {0}, {0x01, 0x02}},
      {0, {6}, {0x01, 0x80}},
      {0, {7}, {0x01, 0x01, 0x02}},
      {0, {0, 13}, {0x01, 0x03, 0x80}},
      {7, {6}, {0x80}},
      {7, {7}, {0x01, 0x02}},
      {1, {0, 1}, {0x03, 0x02}},
  };
  for (const auto& c : cases) {
    DBF d(c.firstLen);
    for (uint32_t b : c.bits) d.Set(b, true);
    const std::vector<uint8_t> bytes = bytesOf(d);
    EXPECT_EQ(bytes, c.bytes) << c.firstLen;
    DBF back(c.firstLen);
    EXPECT_EQ(back.Parse(bytes.data(), bytes.size()), bytes.size()) << c.firstLen;
    EXPECT_EQ(back, d) << c.firstLen;
  }
}

TEST(DBF, ParsesWireFormBoundedByTheData) {
  const std::vector<uint8_t> bytes = {0x83, 0x04};
  DBF d(6);
  EXPECT_EQ(d.Parse(bytes.data(), bytes.size()), 2u);
  EXPECT_EQ(d.Size(), 13u);
  for (uint32_t b = 0; b < 13; ++b) EXPECT_EQ(d.Get(b), b == 0 || b == 7) << b;

  const std::vector<uint8_t> cut = {0x01, 0x01};  // continuation flag on the last byte
  EXPECT_THROW(d.Parse(cut.data(), cut.size()), std::runtime_error);
  EXPECT_THROW(d.Parse(nullptr, 0), std::runtime_error);

  // Parsing from a reader leaves it just behind the field.
  const std::vector<uint8_t> tail = {0x06, 0xAB};
  ByteReader r(tail, "Test");
  DBF e(5);
  EXPECT_EQ(e.Parse(r), 1u);
  EXPECT_EQ(r.U8(), 0xAB);
}

// Masks longer than the few bytes a sample message usually carries, and one
// object parsing masks of different lengths in turn (a decoder's mask is
// parsed again for every message): every parse holds exactly its own bits.
TEST(DBF, LongAndShortMasksParsedInTurn) {
  DBF longMask(6);
  for (uint32_t b = 0; b < 200; b += 3) longMask.Set(b, true);
  const std::vector<uint8_t> longBytes = bytesOf(longMask);
  ASSERT_GT(longBytes.size(), 20u);
  const std::vector<uint8_t> shortBytes = {0x0A};  // bits 0 and 2, no continuation

  DBF d(6);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(d.Parse(longBytes.data(), longBytes.size()), longBytes.size());
    EXPECT_EQ(d, longMask);
    for (uint32_t b = 0; b < d.Size(); ++b) EXPECT_EQ(d.Get(b), b % 3 == 0 && b < 200) << b;

    EXPECT_EQ(d.Parse(shortBytes.data(), shortBytes.size()), 1u);
    EXPECT_EQ(d.Size(), 6u);
    for (uint32_t b = 0; b < 7; ++b) EXPECT_EQ(d.Get(b), b == 0 || b == 2) << b;
    EXPECT_EQ(bytesOf(d), shortBytes);
  }
  // A copy of a long mask is equal to it and independent of it.
  DBF copy = longMask;
  EXPECT_EQ(copy, longMask);
  copy.Set(1, true);
  EXPECT_FALSE(longMask.Get(1));
  EXPECT_NE(copy, longMask);
}

TEST(DBF, TextForm) {
  const DBF parsed(L"DBF --firstLen=6 --dbf=0110000");
  EXPECT_EQ(parsed.Size(), 7u);
  EXPECT_TRUE(parsed.Get(1));
  EXPECT_TRUE(parsed.Get(2));
  EXPECT_FALSE(parsed.Get(0));
  EXPECT_EQ(bytesOf(parsed), (std::vector<uint8_t>{0x0D, 0x00}));

  DBF fromWire(5);
  const uint8_t b = 0x06;
  fromWire.Parse(&b, 1);
  EXPECT_EQ(fromWire.ToString(), L"DBF --firstLen=5 --dbf=11000");
  EXPECT_EQ(DBF(fromWire.ToString()), fromWire);
  EXPECT_EQ(DBF(L"DBF --dbf=1x1").Size(), 3u);  // other characters are clear bits
  EXPECT_FALSE(DBF(L"DBF --dbf=1x1").Get(1));

  // An empty field (a fresh one, or firstLen 0 read from one byte) writes the
  // empty value, which reads back.
  for (uint32_t firstLen : {5u, 0u}) {
    DBF empty(firstLen);
    const uint8_t zero = 0x00;
    empty.Parse(&zero, 1);
    EXPECT_EQ(empty.ToString(), L"DBF --firstLen=" + std::to_wstring(firstLen) +
                                    (firstLen ? L" --dbf=00000" : L" --dbf=''"));
    EXPECT_EQ(DBF(empty.ToString()), empty);
  }
  EXPECT_EQ(DBF(5).ToString(), L"DBF --firstLen=5 --dbf=''");
  EXPECT_EQ(DBF(DBF(5).ToString()), DBF(5));
}

TEST(DBF, TextErrors) {
  try {
    DBF d(L"DBF --firstLen=8");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "number=8 out of range[0,7]");
  }
  test::LogCapture log(-1);
  try {
    DBF d(L"DBF --firstLen=x");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("DBF exception: ", 0), 0u);
  }
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].text.find("DBF::DBF: DBF exception: "), std::string::npos)
      << log.Lines()[0].text;
  EXPECT_THROW(DBF(9), std::runtime_error);
}

TEST(DBF, MutatedInputNeverReadsOutside) {
  DBF d(5);
  d.Set(30, true);
  const auto stats = test::MutateAndParse(bytesOf(d), [](const uint8_t* p, size_t n) {
    DBF x(5);
    const uint32_t used = x.Parse(p, n);
    ASSERT_LE(used, n);
    ASSERT_EQ(x.Size(), 5 + 7 * (used - 1));
  });
  EXPECT_GT(stats.accepted, 0u);
  EXPECT_GT(stats.rejected, 0u);
}

}  // namespace dbf_test
}  // namespace velmora
