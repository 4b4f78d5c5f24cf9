#pragma once
// Byte helpers of the tests, one meaning per name:
// - ByteList({0x01, 0x80}): bytes from a list of byte values;
// - Hex("01 80"): bytes from hexadecimal text, ToHex: the same text back;
// - BytesOf(record): the wire form a record or item writes through the
//   size-checked writer; FromBytes<R>(bytes): R read from exactly those bytes;
// - PayloadBytes(settings, head): what a settings part writes after a record
//   header of `head` bytes, the payload alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/Fields.h"
#include "data/Utils.h"

namespace velmora::test {

inline std::vector<uint8_t> ByteList(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

inline std::vector<uint8_t> Hex(const std::string& text) {
  return utils::fromHex(utils::str2wstr(text));
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(' ');
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0x0F]);
  }
  return out;
}

// The bytes a record writes through its bounded write.
template <class R>
std::vector<uint8_t> BytesOf(const R& record) {
  std::vector<uint8_t> out;
  ByteWriter writer(out, "test");
  record.Encode(writer);
  return out;
}

// A record read through the bounded reader from exactly these bytes, which it
// must use up.
template <class R>
R FromBytes(const std::vector<uint8_t>& bytes) {
  ByteReader reader(bytes, "test");
  R record(reader);
  EXPECT_TRUE(reader.AtEnd());
  return record;
}

// The payload a settings part writes behind a record header of `head` bytes,
// as its record does.
template <class C>
std::vector<uint8_t> PayloadBytes(const C& c, size_t head = 0) {
  std::vector<uint8_t> record(2048, 0xEE);
  ByteWriter w(record.data(), record.size(), head, "test");
  c.EncodeInRecord(w, 0);
  const size_t end = w.Position();
  return std::vector<uint8_t>(record.begin() + static_cast<long>(head),
                              record.begin() + static_cast<long>(end));
}

}  // namespace velmora::test
