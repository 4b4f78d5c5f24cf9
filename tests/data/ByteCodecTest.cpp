/*
 * Pins down the big-endian byte reader and writer: field order and width, the exact limit of each
 * buffer, and the state left after a refused access. Reads and sequential writes advance a
 * position, while patch and OR calls change a byte already written and leave the position alone.
 * Each side is first checked against literal bytes, so the closing round trip cannot hide a
 * mistake that both share.
 */
#include "data/ByteCodec.h"

#include <gtest/gtest.h>

namespace velmora {
namespace byte_codec_test {

TEST(ByteReader, ReadsBigEndianFieldsInOrder) {
  const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03, 0xFF, 0xFE, 0xFD, 0x3F, 0x80,
                                      0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01};
  ByteReader r(bytes, "Test");
  EXPECT_EQ(r.U8(), 0x01);
  EXPECT_EQ(r.U16(), 0x0203);
  // Bit 23 is the sign: 16776957 - 16777216 = -259.
  EXPECT_EQ(r.S24(), -259);  // 0xFFFEFD
  EXPECT_EQ(r.F32(), 1.0f);
  EXPECT_EQ(r.S16(), -32768);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteReader, ReadPastTheEndThrowsNamingTheOwnerAndLeavesPosition) {
  const std::vector<uint8_t> bytes = {0x01, 0x02, 0x03};
  ByteReader r(bytes, "AccelConfig");
  r.U16();
  try {
    // One byte is left, so a two-byte read has to fail whole; the U8 below still gets 0x03.
    r.U16();
    FAIL() << "no throw";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("AccelConfig"), std::string::npos) << what;
    EXPECT_NE(what.find("offset 2"), std::string::npos) << what;
  }
  EXPECT_EQ(r.Position(), 2u);
  EXPECT_EQ(r.U8(), 0x03);
  EXPECT_THROW(r.Skip(1), std::runtime_error);
  EXPECT_THROW(r.PeekU16(2), std::runtime_error);
  EXPECT_THROW(r.PeekU8(3), std::runtime_error);
  EXPECT_THROW(r.Seek(4), std::runtime_error);
}

TEST(ByteReader, SubReaderIsBoundedByItsLength) {
  const std::vector<uint8_t> bytes = {0x02, 0xAA, 0xBB, 0xCC};
  ByteReader r(bytes, "Block");
  // The argument is read first and consumes the length 2, so the sub-reader covers AA BB and r
  // resumes at CC.
  ByteReader sub = r.Sub(r.U8());
  EXPECT_EQ(sub.U16(), 0xAABB);
  EXPECT_THROW(sub.U8(), std::runtime_error);
  EXPECT_EQ(r.U8(), 0xCC);
  EXPECT_THROW(r.Sub(1), std::runtime_error);
}

TEST(ByteReader, NullDataIsEmpty) {
  // The claimed length of 10 must not count when there is no data.
  ByteReader r(nullptr, 10, "Null");
  EXPECT_EQ(r.Size(), 0u);
  EXPECT_THROW(r.U8(), std::runtime_error);
}

TEST(ByteWriter, FixedBufferRefusesToOverflow) {
  uint8_t buf[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // The capacity is one less than the array, which makes buf[4] a guard byte.
  ByteWriter w(buf, 4, "Test");
  w.U8(1);
  w.U16(0x0203);
  // Only one byte is free, so neither half may be stored, or U8(4) would no longer fit.
  EXPECT_THROW(w.U16(0x0405), std::runtime_error);
  w.U8(4);
  EXPECT_THROW(w.U8(5), std::runtime_error);
  EXPECT_EQ(buf[4], 0xEE);
  EXPECT_EQ(w.Position(), 4u);
  w.PatchU16(0, 0xA1A2);
  EXPECT_EQ(buf[0], 0xA1);
  EXPECT_EQ(buf[1], 0xA2);
  EXPECT_THROW(w.PatchU8(4, 0), std::runtime_error);
}

TEST(ByteWriter, ContinuesABufferWithBytesAlreadyWritten) {
  uint8_t buf[4] = {0x01, 0x02, 0xEE, 0xEE};
  // Capacity 3 with 2 bytes used leaves room for one; offsets still count from the start of buf.
  ByteWriter w(buf, 3, 2, "Test");
  w.OrU8(1, 0x80);
  w.U8(0x33);
  EXPECT_THROW(w.U8(0x44), std::runtime_error);
  EXPECT_EQ(buf[1], 0x82);
  EXPECT_EQ(buf[2], 0x33);
  EXPECT_EQ(buf[3], 0xEE);
  EXPECT_THROW(ByteWriter(buf, 3, 4, "Test"), std::runtime_error);
}

TEST(ByteWriter, VectorGrowsAndAppendsAfterExistingBytes) {
  std::vector<uint8_t> out = {0x99};
  ByteWriter w(out, "Test");
  w.U24(0x010203);
  w.S32(-2);
  w.F32(1.0f);
  w.Zeros(2);
  w.PatchU8(0, 0x11);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x99, 0x11, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFE, 0x3F, 0x80,
                                       0x00, 0x00, 0x00, 0x00}));
  // 3 + 4 + 4 + 2 bytes; the 0x99 present beforehand is not counted.
  EXPECT_EQ(w.Position(), 13u);
  EXPECT_EQ(w.At(0), 0x11);
  // Flag bits join a written byte relative to this writer's start.
  w.OrU8(0, 0x80);
  EXPECT_EQ(out[1], 0x91);
  EXPECT_THROW(w.OrU8(13, 1), std::runtime_error);
}

TEST(ByteCodec, WriterAndReaderRoundTripEveryWidth) {
  std::vector<uint8_t> out;
  ByteWriter w(out, "RoundTrip");
  for (size_t width = 1; width <= 4; ++width) {
    // Keeps the low-order bytes: width 2 writes CD EF.
    w.UBytes(0x89ABCDEFu, width);
  }
  w.U64(0x0123456789ABCDEFull);
  // -2.5 is exact in binary, so plain equality holds after the round trip.
  w.F64(-2.5);
  ByteReader r(out, "RoundTrip");
  EXPECT_EQ(r.UBytes(1), 0xEFu);
  EXPECT_EQ(r.UBytes(2), 0xCDEFu);
  EXPECT_EQ(r.UBytes(3), 0xABCDEFu);
  EXPECT_EQ(r.UBytes(4), 0x89ABCDEFu);
  EXPECT_EQ(r.U64(), 0x0123456789ABCDEFull);
  EXPECT_EQ(r.F64(), -2.5);
  EXPECT_THROW(r.UBytes(5), std::runtime_error);
}

}  // namespace byte_codec_test
}  // namespace velmora
