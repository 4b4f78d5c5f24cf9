#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RRPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SerialHeader.h"
#include "support/Mutation.h"
#include "support/ProtocolInput.h"

namespace velmora {
namespace protocol_mutation_test {

using Bytes = std::vector<uint8_t>;

std::shared_ptr<HeaderMap> mapOf(std::initializer_list<std::shared_ptr<SubProtocolHeader>> hs) {
  auto map = std::make_shared<HeaderMap>();
  for (const auto& h : hs) (*map)[h->type] = h;
  return map;
}

std::shared_ptr<SubProtocolHeader> ap(uint32_t source) {
  return std::make_shared<AddressingProtocolHeader>(source, 0, false);
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Byte streams as links receive them: frames of both versions with padding,
// noise and false starts between them.
std::vector<Bytes> frameSeeds() {
  const auto data = std::make_shared<DataProtocolHeader>();
  std::vector<Bytes> seeds;

  Bytes mixed{0x00, 0x01, 0x2E, 0x01};
  append(mixed, SerialHeader::Create(mapOf({ap(5), data}), {0x01, 0x02}, 4, 4));
  append(mixed, SerialHeader::Create(mapOf({ap(6), data}), {0x03}, 4, 3));
  append(mixed, {0x01, 0x2F, 0x04, 0x00, 0x02, 0x55});
  seeds.push_back(mixed);

  Bytes traffic = SerialHeader::Create(
      mapOf({ap(7), std::make_shared<ServiceProtocolHeader>(ServiceGroup::General, 1,
                                                            Bytes{0, 0, 0, 0, 0, 0, 0x30, 0x39}, 1,
                                                            ServiceVersion::V1)}),
      {}, 4, 4);
  append(traffic,
         SerialHeader::Create(
             mapOf({ap(7), std::make_shared<TransportProtocolHeader>(
                               TransportProtocolHeader::MakeData(true, true, 3, 40, 2, 0, 1))}),
             Bytes(20, 0xA5), 8, 3));
  seeds.push_back(traffic);

  // A message longer than 255 bytes (both length bytes in use), then short
  // frames that survive the mutations of the long one.
  Bytes longFrame(270);
  for (size_t i = 0; i < longFrame.size(); ++i) longFrame[i] = static_cast<uint8_t>(i);
  Bytes longThenShort = SerialHeader::Create(mapOf({ap(8), data}), longFrame, 4, 4);
  append(longThenShort, SerialHeader::Create(mapOf({ap(8), data}), {0x11}, 4, 4));
  append(longThenShort, SerialHeader::Create(mapOf({ap(8), data}), {0x12, 0x13}, 0, 3));
  seeds.push_back(longThenShort);

  Bytes legacy{0x01, 0x2F, 0x01, 0x03, 0xAA, 0xBB, 0xCC, 0x03, 0x00, 0x00};
  append(legacy, SerialHeader::Create(mapOf({ap(9), data}), {}, 0, 4));
  append(legacy, SerialHeader::Create(mapOf({ap(9), data}), {0x7F}, 0, 3));
  seeds.push_back(legacy);
  return seeds;
}

// Messages of every header kind, as the chain parser gets them.
std::vector<Bytes> chainSeeds() {
  return {
      // addressing, data, payload
      {0x02, 0x00, 0xFF, 0xFF, 0x00, 0x05, 0x06, 0x01, 0x02},
      // framing with RSSI, slot, addressing, data
      {0x08, 0x25, 0x00, 0x01, 0xE2, 0x40, 0xFF, 0xBA, 0x0A, 0x28, 0x12, 0x34,
       0x05, 0x22, 0x00, 0x00, 0x01, 0x00, 0x02, 0x06, 0x81, 0x02, 0x03},
      // addressing, fragmented transport data, frame bytes
      {0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x04, 0x01, 0xE3, 0x4B, 0xE8, 0x10, 0x11, 0x12},
      // addressing, window acknowledgement; then an error
      {0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x04, 0x0A, 0xC5, 0x0B},
      {0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x04, 0x10, 0x47, 0x02},
      // addressing, service answer (version 1) to request 1, serial number
      {0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x01, 0x10, 0x41, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
       0x00, 0x00, 0x30, 0x39},
      // addressing, service answer (version 0) to request 2, version
      {0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x01, 0x10, 0x0B, 0x02, 0x05, 0x5A, 0x01, 0x02, 0x03},
      // addressing, reprogramming RETURN_CODE
      {0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x01, 0x11, 0x21, 0x01},
  };
}

// Fixed seeds: the same inputs every run, over a million in all. Each seed
// is its own test so that the runner can spread them. No exception may leave
// the parsers, and ProtocolInput aborts on any broken invariant. The long
// frame seed costs several times more per input than the others, so it gets
// fewer rounds.
constexpr size_t kFrameRounds[] = {150000, 120000, 30000, 220000};
constexpr size_t kChainRounds = 66000;
static_assert(kFrameRounds[0] + kFrameRounds[1] + kFrameRounds[2] + kFrameRounds[3] +
                  8 * kChainRounds >=
              1000000);

class FrameCutterMutation : public ::testing::TestWithParam<size_t> {};
class HeaderChainMutation : public ::testing::TestWithParam<size_t> {};

TEST_P(FrameCutterMutation, MutatedStreams) {
  const Bytes valid = frameSeeds().at(GetParam());
  size_t messages = 0;
  const auto stats = test::MutateAndParse(
      valid, [&](const uint8_t* p, size_t n) { messages += test::CheckSerialFrames(p, n); },
      kFrameRounds[GetParam()], static_cast<uint32_t>(1000 + GetParam()));
  EXPECT_EQ(stats.runs, kFrameRounds[GetParam()] + valid.size() + 1);
  EXPECT_EQ(stats.rejected, 0u);
  // Most mutations leave some frames intact: the checked-frame path ran.
  EXPECT_GT(messages, stats.runs / 4);
}
INSTANTIATE_TEST_SUITE_P(ProtocolMutation, FrameCutterMutation, ::testing::Range<size_t>(0, 4));

TEST_P(HeaderChainMutation, MutatedMessages) {
  const Bytes valid = chainSeeds().at(GetParam());
  size_t headers = 0;
  const auto stats = test::MutateAndParse(
      valid, [&](const uint8_t* p, size_t n) { headers += test::CheckHeaderChain(p, n); },
      kChainRounds, static_cast<uint32_t>(2000 + GetParam()));
  EXPECT_EQ(stats.runs, kChainRounds + valid.size() + 1);
  EXPECT_EQ(stats.rejected, 0u);
  EXPECT_GT(headers, stats.runs / 2);
}
INSTANTIATE_TEST_SUITE_P(ProtocolMutation, HeaderChainMutation, ::testing::Range<size_t>(0, 8));

TEST(ProtocolMutation, SeedsPassTheInvariantsUnchanged) {
  size_t messages = 0;
  for (const Bytes& s : frameSeeds()) messages += test::CheckSerialFrames(s.data(), s.size());
  EXPECT_EQ(messages, 9u);
  for (const Bytes& s : chainSeeds()) {
    EXPECT_GE(test::CheckHeaderChain(s.data(), s.size()), 2u);
  }
}

}  // namespace protocol_mutation_test
}  // namespace velmora
