/*
 * Checks how the status bytes of a node become entries of a StatusMap, through the static parsers
 * of TransformSample. A ByteReader over a short byte list goes in and the map is filled in place;
 * the tests then compare the return value, the reader's position and the stored version, value and
 * raw number. Two layouts are covered: a legacy block of three bytes with fixed keys, and two-byte
 * entries that carry their own measurement id. ParseStatusData chooses between them by the channel
 * it is given. The caller passes the factors, so the same bytes can be read scaled or unscaled.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "support/Mutation.h"

namespace velmora {
namespace status_decoding_test {

// One two-byte entry and what it must decode to. The high four bits of the first byte are the key
// and the other twelve are the raw number: 0x2F 0xFF gives key 2 and raw 0xFFF.
struct V1Row {
  uint8_t b0, b1;
  int32_t key;
  double value;
  uint32_t raw;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// V1Row. The casts to int matter because a uint8_t would be streamed as a character.
void PrintTo(const V1Row& r, std::ostream* os) { *os << std::hex << int(r.b0) << ' ' << int(r.b1); }

class StatusV1Entry : public ::testing::TestWithParam<V1Row> {};

// The value follows from the raw number, its sign rule and the factor of its id. For 0x2F 0xFF the
// twelve bits are signed, so 0xFFF is -1 and gives -0.0635; for 0x1F 0xFF they are unsigned and
// give 4095 times 0.025. The raw field keeps the bits before sign extension.
TEST_P(StatusV1Entry, DecodesWithVersionOneFactors) {
  const V1Row row = GetParam();
  const std::vector<uint8_t> bytes{row.b0, row.b1};
  ByteReader r(bytes, "test");
  StatusMap status;
  EXPECT_TRUE(TransformSample::ParseStatusV1Data(r, TransformSample::getStatusFactors(1), status));
  EXPECT_TRUE(r.AtEnd());
  ASSERT_EQ(status.size(), 1u);
  ASSERT_EQ(status.count(row.key), 1u);
  const StatusValue& v = status.at(row.key);
  EXPECT_EQ(v.statusVersion, 1);
  EXPECT_NEAR(v.value, row.value, 1e-12);
  EXPECT_EQ(v.raw, row.raw);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StatusV1Entry,
    ::testing::Values(V1Row{0x2F, 0xFF, 2, -0.0635, 0xFFF},         // signed inside temperature
                      V1Row{0x0C, 0x80, 0, 16.0, 0xC80},            // battery voltage
                      V1Row{0x41, 0x00, 4, 0.0, 0x100},             // power input absent
                      V1Row{0x40, 0x01, 4, 5.0, 0x001},             // power input present
                      V1Row{0x53, 0x14, 5, 10.0, 0x314},            // input voltage: low 8 bits
                      V1Row{0x38, 0x00, 3, -2048 * 0.0635, 0x800},  // most negative
                      V1Row{0x77, 0xFF, 7, 2047 * 0.005, 0x7FF},    // charge current, most positive
                      V1Row{0x1F, 0xFF, 1, 4095 * 0.025, 0xFFF},    // state of charge: unsigned
                      V1Row{0x6F, 0xFF, 6, 4095 * 0.005, 0xFFF}),   // consumption: unsigned
    [](const ::testing::TestParamInfo<V1Row>& info) {
      // Test names must be unique and free of punctuation, so the two bytes form the name: 0x0C
      // 0x80 becomes x0C80. Five characters and the terminator fit in eight.
      char name[8];
      std::snprintf(name, sizeof name, "x%02X%02X", info.param.b0, info.param.b1);
      return std::string(name);
    });

// Id 9 is not defined in this layout. The parser answers false, and leaving the reader at 0 lets a
// caller see where the unknown data starts.
TEST(StatusDecoding, UndefinedMeasurementIdStoresNothingAndDoesNotMove) {
  const std::vector<uint8_t> bytes{0x90, 0x00};
  ByteReader r(bytes, "test");
  StatusMap status;
  EXPECT_FALSE(TransformSample::ParseStatusV1Data(r, TransformSample::getStatusFactors(1), status));
  EXPECT_TRUE(status.empty());
  EXPECT_EQ(r.Position(), 0u);
}

// Version 2 has no factor table, and a missing factor counts as 1. The sign and width rules still
// apply: 0x2F 0xFF stays -1, and 0x53 0x14 uses only its low byte, 20.
TEST(StatusDecoding, WithoutFactorsValuesStayUnscaled) {
  EXPECT_TRUE(TransformSample::getStatusFactors(2).empty());
  const std::vector<uint8_t> bytes{0x2F, 0xFF, 0x0C, 0x80, 0x53, 0x14};
  ByteReader r(bytes, "test");
  StatusMap status;
  EXPECT_EQ(TransformSample::ParseStatusV1Entries(r, TransformSample::getStatusFactors(2), status),
            3u);
  EXPECT_DOUBLE_EQ(status.at(2).value, -1.0);
  EXPECT_DOUBLE_EQ(status.at(0).value, 3200.0);
  EXPECT_DOUBLE_EQ(status.at(5).value, 20.0);
}

// A node reporting every measurement, in descending id order and one id
// twice: the map holds one entry per key, the later value wins, and it is
// read in ascending key order, also after a copy and a move (the writers of
// the log files walk it that way).
TEST(StatusDecoding, EveryMeasurementIdKeptOncePerKeyInKeyOrder) {
  std::vector<uint8_t> bytes;
  for (int id = 7; id >= 0; --id) {
    bytes.push_back(static_cast<uint8_t>(id << 4));
    bytes.push_back(static_cast<uint8_t>(0x10 + id));
  }
  bytes.insert(bytes.end(), {0x20, 0x7F});  // inside temperature again
  ByteReader r(bytes, "test");
  StatusMap status;
  EXPECT_EQ(TransformSample::ParseStatusV1Entries(r, TransformSample::getStatusFactors(2), status),
            9u);
  status[9] = StatusValue{1, 50.0, 50};

  const auto expectAll = [](const StatusMap& m) {
    std::vector<int32_t> keys;
    std::vector<uint32_t> raws;
    for (const auto& [key, value] : m) {
      keys.push_back(key);
      raws.push_back(value.raw);
    }
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
    EXPECT_EQ(raws, (std::vector<uint32_t>{0x10, 0x11, 0x7F, 0x13, 0x14, 0x15, 0x16, 0x17, 50}));
    EXPECT_EQ(m.count(8), 0u);
    EXPECT_EQ(m.find(8), m.end());
  };
  expectAll(status);
  const StatusMap copy = status;
  expectAll(copy);
  StatusMap moved = std::move(status);
  expectAll(moved);

  // Cut back to a few entries, the map still keeps its order.
  for (int32_t key : {1, 3, 5, 6, 7}) moved.erase(key);
  std::vector<int32_t> keys;
  for (const auto& [key, value] : moved) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<int32_t>{0, 2, 4, 9}));
}

// The position in a list selects the factor: with version 1 an entry uses the element at its own
// id, while the three legacy factors belong to keys 0, 2 and 4 in that order.
TEST(StatusDecoding, FactorTables) {
  EXPECT_EQ(TransformSample::getStatusFactors(0), (std::vector<double>{0.02, 0.5, 0.1}));
  EXPECT_EQ(TransformSample::getStatusFactors(1),
            (std::vector<double>{0.005, 0.025, 0.0635, 0.0635, 1.0, 0.5, 0.005, 0.005}));
  EXPECT_TRUE(TransformSample::getStatusFactors(255).empty());
}

TEST(StatusDecoding, MeasurementIdAndSize) {
  EXPECT_EQ(TransformSample::getStatusMeasurementID(uint8_t{0x53}), 5);
  EXPECT_EQ(TransformSample::getStatusMeasurementID(uint8_t{0xF0}), 15);
  for (uint8_t id = 0; id < 16; ++id) {
    EXPECT_EQ(TransformSample::getStatusMeasurementSize(id), id < 8 ? 2u : 1u) << int(id);
  }
}

TEST(StatusDecoding, LegacyBlockOverwritesKeysZeroTwoFour) {
  const std::vector<uint8_t> bytes{200, 50, 33};
  ByteReader r(bytes, "test");
  StatusMap status;
  status[2] = StatusValue{1, 99.0, 99};  // replaced
  status[7] = StatusValue{1, 1.0, 1};    // kept
  TransformSample::ParseStatusV0Data(r, TransformSample::getStatusFactors(0), status);
  EXPECT_TRUE(r.AtEnd());
  ASSERT_EQ(status.size(), 4u);
  const int32_t keys[] = {0, 2, 4};
  const double values[] = {4.0, 25.0, 3.3};
  const uint32_t raws[] = {200, 50, 33};
  for (int i = 0; i < 3; ++i) {
    const StatusValue& v = status.at(keys[i]);
    EXPECT_EQ(v.statusVersion, 0) << keys[i];
    EXPECT_NEAR(v.value, values[i], 1e-12) << keys[i];
    EXPECT_EQ(v.raw, raws[i]) << keys[i];
  }
  EXPECT_DOUBLE_EQ(status.at(7).value, 1.0);
}

TEST(StatusDecoding, LegacyBlockWithShortFactorListCountsMissingAsOne) {
  const std::vector<uint8_t> bytes{200, 50, 33};
  ByteReader r(bytes, "test");
  StatusMap status;
  TransformSample::ParseStatusV0Data(r, std::vector<double>{0.02}, status);
  EXPECT_NEAR(status.at(0).value, 4.0, 1e-12);
  EXPECT_DOUBLE_EQ(status.at(2).value, 50.0);
  EXPECT_DOUBLE_EQ(status.at(4).value, 33.0);
}

// Two of the three legacy bytes must leave the map empty and the reader at 0, so nothing is stored
// or consumed before the length is known to suffice. The same map goes into the second call.
TEST(StatusDecoding, ShortInputThrowsWithoutStoring) {
  const std::vector<uint8_t> two{1, 2};
  ByteReader r0(two, "test");
  StatusMap status;
  EXPECT_THROW(TransformSample::ParseStatusV0Data(r0, TransformSample::getStatusFactors(0), status),
               std::runtime_error);
  EXPECT_TRUE(status.empty());
  EXPECT_EQ(r0.Position(), 0u);

  const std::vector<uint8_t> one{0x0C};
  ByteReader r1(one, "test");
  EXPECT_THROW(TransformSample::ParseStatusV1Data(r1, TransformSample::getStatusFactors(1), status),
               std::runtime_error);
  EXPECT_TRUE(status.empty());
}

// Unlike ParseStatusV1Data, the walk does not throw at a cut entry; it stops and returns how many
// entries it read. With id 9 in the middle, the entry for key 5 behind it is not reached and the
// reader stays at 2, where the unknown entry starts.
TEST(StatusDecoding, EntryWalkStopsAtUndefinedIdAndAtACutEntry) {
  const auto factors = TransformSample::getStatusFactors(1);
  {
    const std::vector<uint8_t> bytes{0x0C, 0x80, 0x90, 0x00, 0x53, 0x14};
    ByteReader r(bytes, "test");
    StatusMap status;
    EXPECT_EQ(TransformSample::ParseStatusV1Entries(r, factors, status), 1u);
    EXPECT_EQ(status.count(0), 1u);
    EXPECT_EQ(status.count(5), 0u);
    EXPECT_EQ(r.Position(), 2u);
  }
  {
    const std::vector<uint8_t> bytes{0x0C, 0x80, 0x53};
    ByteReader r(bytes, "test");
    StatusMap status;
    EXPECT_EQ(TransformSample::ParseStatusV1Entries(r, factors, status), 1u);
    EXPECT_EQ(r.Remaining(), 1u);
  }
}

TEST(StatusDecoding, MutatedPayloadsNeverReadOutside) {
  const auto factors = TransformSample::getStatusFactors(1);
  test::MutateAndParse({0x0C, 0x80, 0x2F, 0xFF, 0x41, 0x00, 0x53, 0x14, 0x77, 0xFF},
                       [&](const uint8_t* p, size_t n) {
                         ByteReader r(p, n, "test");
                         StatusMap status;
                         TransformSample::ParseStatusV1Entries(r, factors, status);
                         ByteReader legacy(p, n, "test");
                         // Fewer than three bytes would make the legacy parser throw, so it is
                         // called only from three up. An empty factor list leaves its values
                         // unscaled.
                         if (n >= 3) TransformSample::ParseStatusV0Data(legacy, {}, status);
                       });
}

}  // namespace status_decoding_test
}  // namespace velmora

namespace velmora {
namespace status_decoding_test {

TEST(StatusDecoding, SampleBlockLayoutFollowsTheChannel) {
  // A legacy channel (three values) and a measurement-id channel (no value
  // count), each with the factors its record gave it.
  Channel legacy(8, 3, ConfigType::StatusConfig);
  legacy.conversionFactors = {0.02, 0.5, 0.1};
  Channel byId(16, 0, ConfigType::StatusConfig);
  byId.conversionFactors = TransformSample::getStatusFactors(1);

  // One sample serves the whole test, so key 0 from the legacy block is overwritten by the entry
  // read through byId, as its statusVersion of 1 shows.
  Sample sample;
  const std::vector<uint8_t> legacyBlock = {200, 40, 1};
  ByteReader r1(legacyBlock, "status");
  EXPECT_TRUE(TransformSample::ParseStatusData(r1, sample, legacy));
  EXPECT_TRUE(r1.AtEnd());
  EXPECT_DOUBLE_EQ(sample.status.at(0).value, 4.0);
  EXPECT_DOUBLE_EQ(sample.status.at(2).value, 20.0);
  EXPECT_EQ(sample.status.at(4).raw, 1u);

  const std::vector<uint8_t> entry = {0x0C, 0x80};  // battery voltage, raw 0xC80
  ByteReader r2(entry, "status");
  EXPECT_TRUE(TransformSample::ParseStatusData(r2, sample, byId));
  EXPECT_EQ(sample.status.at(0).statusVersion, 1);
  EXPECT_DOUBLE_EQ(sample.status.at(0).value, 0xC80 * 0.005);

  const std::vector<uint8_t> undefined = {0x90, 0x00};
  ByteReader r3(undefined, "status");
  EXPECT_FALSE(TransformSample::ParseStatusData(r3, sample, byId));
  EXPECT_EQ(r3.Position(), 0u);

  const std::vector<uint8_t> cut = {0x0C};
  ByteReader r4(cut, "status");
  EXPECT_THROW(TransformSample::ParseStatusData(r4, sample, byId), std::runtime_error);
}

}  // namespace status_decoding_test
}  // namespace velmora
