// Mutated native logs, serial captures and configuration files through the
// native log reader and the record parser (the fuzz target's entry): nothing
// is read outside a buffer and nothing throws, under the sanitizers.

#include <gtest/gtest.h>

#include <vector>

#include "../io/logger/VmlogTestSource.h"
#include "data/ByteCodec.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"
#include "io/logger/VmlogWriter.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"
#include "support/VmlogInput.h"

namespace velmora {
namespace vmlog_mutation_test {

using Bytes = std::vector<uint8_t>;

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes u32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// A native log with a record of every kind.
Bytes nativeLog() {
  Bytes log{'V', 'M', 'L', 'O', 'G'};
  LogWriterSourceInfo info(L"");
  info.createDate = 1700000000;
  info.description = L"mutated";
  append(log, VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info), 3));
  append(log, VmlogWriter::CreateDeviceInfoRecords(
                  3, test::VmlogTestSource::Identity(3, DeviceConnection::Routed, true), true));
  const VelmoraConfig sampling = test::VmlogTestSource::Sampling();
  append(log, VmlogWriter::CreateConfigRecord(3, sampling, false));
  Bytes payload = sampling.GetBytes();
  append(payload, {0x05, 0x10, 0x01, 0x02, 0x03});
  append(log, VmlogWriter::CreateMessageRecord(3, 17, false, payload));
  Bytes nodeData = u32(18);
  append(nodeData, payload);
  append(log, VmlogWriter::CreateRecord(nodeData, 1));
  append(log, VmlogWriter::CreateRecord(nodeData, 5));

  // A configuration file record: long form, version 3, node ID, one bias block.
  Bytes globalRecord;
  ByteWriter w(globalRecord, "test");
  GlobalSamplingConfig().Encode(w);
  Bytes config = u32(static_cast<uint32_t>(globalRecord.size() + 1));
  config.push_back(0x10);
  append(config, globalRecord);
  config.push_back(3);
  append(config, {0x00, 0x03});
  Bytes block{0x00, 0x00, 0x47, 0x9C, 0x2A, 0xC5, 0x00, 0xFE, 0x46, 0x02};
  for (int e = 0; e < 3; ++e) append(block, Bytes(18, static_cast<uint8_t>(0x40 + e)));
  block[1] = static_cast<uint8_t>(block.size());
  append(config, block);
  append(log, VmlogWriter::CreateRecord(config, 4));
  append(log, VmlogWriter::CreateRecord({0xAA, 0xBB}, 9));
  return log;
}

// A serial capture: version-4 frames around messages.
Bytes capture() {
  Bytes out{0x01, 0x2F, 0x04, 0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x00, 0x00, 0x03};
  const Bytes record = VmlogWriter::CreateMessageRecord(4, 2, true, {0x04, 0x10, 0x07, 0x08});
  const Bytes message(record.begin() + 5, record.end());
  append(out, {0x01, 0x2F, 0x04, 0x00, static_cast<uint8_t>(message.size())});
  append(out, message);
  append(out, {0x12, 0x34, 0x03, 0x00});
  return out;
}

// A node's own log with one-byte length fields.
Bytes shortLengthLog() {
  return {'V',  'M',  'L',  'O',  'G',  0x0A, 0x00, 0,    0,    0,    9,    0x04, 0x10, 0x01, 0x02,
          0x08, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06, 0x05, 0x00, 0,    0,    0};
}

TEST(VmlogMutationSeeds, ReadAsTheirKind) {
  const Bytes log = nativeLog();
  EXPECT_EQ(test::CheckLogFile(log.data(), log.size(), "seed.vmlog", true), 9u);
  const Bytes frames = capture();
  EXPECT_EQ(test::CheckLogFile(frames.data(), frames.size(), "seed.dump", true), 2u);
  const Bytes shortLog = shortLengthLog();
  EXPECT_EQ(test::CheckLogFile(shortLog.data(), shortLog.size(), "seed.vmlog", false), 3u);
}

// One seed per run, so the sanitizer build runs them side by side.
class VmlogMutation : public testing::TestWithParam<Bytes (*)()> {};

TEST_P(VmlogMutation, MutatedInputsThroughReaderAndParser) {
  // The parser's log lines (hexadecimal dumps included) are formatted too.
  test::LogCapture log(0);
  const auto stats = test::MutateAndParse(
      GetParam()(), [](const uint8_t* data, size_t size) { test::FeedVmlogInput(data, size); });
  EXPECT_EQ(stats.rejected, 0u);
  EXPECT_GT(stats.runs, 2000u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, VmlogMutation,
                         testing::Values(&nativeLog, &capture, &shortLengthLog));

}  // namespace vmlog_mutation_test
}  // namespace velmora
