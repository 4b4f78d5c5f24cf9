// A data message's payload decoded into a node's samples with the source's
// transformer: values, timing, status samples, refused and cut messages,
// node 0, the header form, and mutated payloads.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/MessageOrigin.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/ConnectionSettings.h"
#include "io/ReceivePipeline.h"
#include "io/headers/APHeader.h"
#include "io/headers/CachedHeaders.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"
#include "support/SampleMessages.h"

namespace velmora {
namespace data_message_decoder_test {

using Bytes = std::vector<uint8_t>;
using test::concat;
using test::sampleMessage;
using test::words;

constexpr uint32_t kNode = 5;
constexpr uint32_t kSn = 1000;
constexpr uint16_t kRate = 200;

// One sample of the three triples of a motion node (no status).
Bytes triples(int32_t step) {
  return words({100 + step, -200, 300, 10 * step, 20, -30, 400, 500 + step, 600});
}
const std::vector<uint32_t> kTriples{0, 1, 2};
// A sample message of the status channel only: battery voltage 3700 mV.
Bytes statusOnly() { return sampleMessage({3}, {{0x02, 0xE4}}); }

struct Decoded {
  size_t pos = 0;
  std::vector<Sample> samples;
  std::vector<VelmoraConfig> configs;
  std::vector<VelmoraCommands> commands;
};

class DataMessageDecoderTest : public ::testing::Test {
protected:
  DataMessageDecoderTest() { Identify(); }
  // The node's model and configuration: with them its timing is known.
  void Identify() {
    transformer->setVersion(kNode, test::versionReply(ServiceHardwareTypeID::Tarsyn3D));
    transformer->addConfig(kNode, test::motionNodeConfig(kRate));
  }

  Decoded Decode(const Bytes& payload, uint32_t node = kNode, uint32_t sn = kSn) {
    Decoded d;
    d.pos = ReceivePipeline::RunData(payload, 0, payload.size(), MessageOrigin::Record(node, sn),
                                     *transformer, d.samples, d.configs, d.commands);
    return d;
  }

  test::LogCapture log{3};
  std::shared_ptr<TransformSample> transformer =
      std::make_shared<TransformSample>(L"COM7", SourceKind::Serial);
};

struct Case {
  std::string name;
  std::function<Bytes()> payload;
  size_t samples;          // decoded samples returned
  size_t valued;           // of them with accelerometer values
  bool statusOnLast;       // the last sample carries status values
  std::ptrdiff_t fromEnd;  // the returned position, counted back from the end
};

TEST_F(DataMessageDecoderTest, PayloadsBecomeTimedSamples) {
  const std::vector<Case> cases{
      {"two samples",
       [] {
         return sampleMessage(kTriples, {triples(0), triples(1)});
       },
       2, 2, false, 0},
      {"a trailing status sample goes onto the sample before it",
       [] {
         return concat({sampleMessage(kTriples, {triples(0), triples(1)}), statusOnly()});
       },
       2, 2, true, 0},
      // A motion node sends its battery voltage beside the triples of every
      // sample: its last sample is data, not a status sample to fold away.
      {"samples with measured values and status values are all kept",
       [] {
         return sampleMessage(test::motionChannels(),
                              {test::motionSample(0, 3850), test::motionSample(1, 3850)});
       },
       2, 2, true, 0},
      // 9 sample bytes are no whole number of 18-byte samples.
      {"a refused message brings no values",
       [] {
         return concat({{11, 0x0E}, words({1, 2, 3}), {4, 5, 6}});
       },
       0, 0, false, 0},
      {"a cut sub-message stops the walk, what came before is kept",
       [] {
         return concat({sampleMessage(kTriples, {triples(0)}), {0x20, 0x0E, 1}});
       },
       1, 1, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transformer->clearNodeIDs(kNode, false);
    Identify();
    const Bytes payload = c.payload();
    const Decoded d = Decode(payload);
    EXPECT_EQ(d.pos, payload.size() - static_cast<size_t>(c.fromEnd));
    ASSERT_EQ(d.samples.size(), c.samples);
    size_t valued = 0;
    for (size_t i = 0; i < d.samples.size(); ++i) {
      const Sample& s = d.samples[i];
      EXPECT_EQ(s.seqNr, kSn);
      EXPECT_TRUE(s.timeValid);
      if (!s.hasAccelerometer) continue;
      ++valued;
      EXPECT_TRUE(s.hasGyroscope);
      EXPECT_TRUE(s.hasCompass);
      EXPECT_NE(s.accelerometer.x, 0.0);
      if (i > 0) {
        EXPECT_NEAR(s.timestamp - d.samples[i - 1].timestamp, 1.0 / kRate, 1e-9);
        EXPECT_GT(s.accelerometer.x, d.samples[i - 1].accelerometer.x);
      }
    }
    EXPECT_EQ(valued, c.valued);
    if (d.samples.empty()) continue;
    EXPECT_EQ(!d.samples.back().status.empty(), c.statusOnLast);
    EXPECT_EQ(transformer->getLastSn(kNode), kSn);
  }
  EXPECT_TRUE(log.Contains("Received protocol packet too short"));
  EXPECT_TRUE(log.Contains("Invalid sampleSize"));
}

// A node that samples and transmits sends status values in a message of
// their own: they are kept for the first sample of its next message.
TEST_F(DataMessageDecoderTest, StatusOnlyMessageWaitsForTheNextSample) {
  const Decoded alone = Decode(statusOnly());
  EXPECT_TRUE(alone.samples.empty());
  EXPECT_EQ(alone.pos, statusOnly().size());

  const Decoded next = Decode(sampleMessage(kTriples, {triples(0), triples(1)}), kNode, kSn + 40);
  ASSERT_EQ(next.samples.size(), 2u);
  EXPECT_FALSE(next.samples[0].status.empty());
  EXPECT_TRUE(next.samples[1].status.empty());
  // Taken once only.
  const Decoded later = Decode(sampleMessage(kTriples, {triples(2)}), kNode, kSn + 80);
  ASSERT_EQ(later.samples.size(), 1u);
  EXPECT_TRUE(later.samples[0].status.empty());
}

TEST_F(DataMessageDecoderTest, NodeZeroGetsNoSamplesButItsConfigurations) {
  VelmoraConfig set;
  set.AddConfig(test::globalSampling(kRate));
  const Bytes payload = concat({sampleMessage(kTriples, {triples(0)}), set.GetBytes()});
  const Decoded d = Decode(payload, 0);
  EXPECT_TRUE(d.samples.empty());
  EXPECT_EQ(d.configs.size(), 1u);
  EXPECT_EQ(d.pos, payload.size());
}

TEST_F(DataMessageDecoderTest, HeadersGiveNodeAndSequenceNumber) {
  const Bytes payload = sampleMessage(kTriples, {triples(0)});
  HeaderMap headers;
  Decoded none;
  EXPECT_EQ(ReceivePipeline::RunData(payload, 0, payload.size(), OriginOf(headers), *transformer,
                                     none.samples, none.configs, none.commands),
            0u);
  EXPECT_TRUE(none.samples.empty());
  EXPECT_TRUE(log.Contains("Parsing DataProtocol: no addressing available"));

  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(kNode, 0, true);
  headers[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(kSn + 7);
  Decoded d;
  EXPECT_EQ(ReceivePipeline::RunData(payload, 0, payload.size(), OriginOf(headers), *transformer,
                                     d.samples, d.configs, d.commands),
            payload.size());
  ASSERT_EQ(d.samples.size(), 1u);
  EXPECT_EQ(d.samples[0].seqNr, kSn + 7);
  EXPECT_TRUE(d.samples[0].hasAccelerometer);
  EXPECT_TRUE(transformer->isRouted(kNode));
}

TEST(DataMessageDecoderMutation, MutatedPayloads) {
  test::LogCapture log{0};  // thousands of rejections: only the errors are kept
  TransformSample transformer(L"COM7", SourceKind::Serial);
  transformer.addConfig(kNode, test::motionNodeConfig(kRate));
  VelmoraConfig set;
  set.AddConfig(test::globalSampling(kRate));
  const Bytes valid = concat({sampleMessage(kTriples, {triples(0), triples(1)}),
                              statusOnly(),
                              set.GetBytes(),
                              {0x03, 0xC1, 0x02}});
  size_t samples = 0;
  uint32_t sn = kSn;
  const auto stats = test::MutateAndParse(valid, [&](const uint8_t* p, size_t n) {
    const Bytes payload(p, p + n);
    Decoded d;
    d.pos = ReceivePipeline::RunData(payload, 0, n, MessageOrigin::Record(kNode, sn += 40),
                                     transformer, d.samples, d.configs, d.commands);
    EXPECT_LE(d.pos, n);
    samples += d.samples.size();
  });
  EXPECT_EQ(stats.rejected, 0u);
  EXPECT_GT(samples, stats.runs / 2);
}

}  // namespace data_message_decoder_test
}  // namespace velmora
