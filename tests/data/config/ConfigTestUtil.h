#pragma once
// Helpers of the configuration record tests: bytes of a record, records from bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/config/AbstractConfig.h"

namespace velmora::test {

// The record's wire form through the size-checked writer.
inline std::vector<uint8_t> BytesOf(const AbstractConfig& record) {
  std::vector<uint8_t> out;
  ByteWriter writer(out, "test");
  const uint32_t n = record.Write(writer);
  EXPECT_EQ(n, out.size());
  return out;
}

// A record read through the bounded reader from exactly these bytes.
template <class R>
R FromBytes(const std::vector<uint8_t>& bytes) {
  ByteReader reader(bytes, "test");
  R record(reader);
  EXPECT_TRUE(reader.AtEnd());
  return record;
}

// The message of the std::exception that `f` throws, or "" when it does not throw.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

inline std::vector<uint8_t> Hex(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

}  // namespace velmora::test
