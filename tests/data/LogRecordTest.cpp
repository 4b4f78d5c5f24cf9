// Which whole records of a native log parse as records of their type: what the
// native log reader asks of a place after damage before it takes it as the
// start of a record. The records come from the library's own builders.

#include "data/LogRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogProcessingFixture.h"

namespace velmora {
namespace log_record_test {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes u32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

Bytes record(const Bytes& body, uint8_t type) { return VmlogWriter::CreateRecord(body, type); }

// A configuration record in the long form: the container's length as 4
// bytes, the container without its own length byte, the block version 3,
// the node ID and gyroscope bias blocks of `blockLengths` (each length
// counting its own 2 bytes; the content is zeros).
Bytes longConfig(const std::vector<uint16_t>& blockLengths) {
  const Bytes container = test::SamplingConfig().GetBytes();
  Bytes body = u32(static_cast<uint32_t>(container.size() - 1)) +
               Bytes(container.begin() + 1, container.end()) + Bytes{0x03, 0x00, 0x05};
  for (const uint16_t length : blockLengths) {
    Bytes block(length, 0x00);
    block[0] = static_cast<uint8_t>(length >> 8);
    block[1] = static_cast<uint8_t>(length);
    body = body + block;
  }
  return record(body, 4);
}

TEST(LogRecord, WholeRecordsThatParseAsTheirType) {
  LogWriterSourceInfo info;
  info.createDate = 1'700'000'000;
  info.description = L"bench run";
  const Bytes sourceInfo = DataProtocolHeader::encodeInfo(info);
  const Bytes serialNr = {0x00, 0x00, 0x00, 0x28};
  const Bytes message = test::SampleRecord(5, 40, {1, 2, 3});

  Bytes longer = message;
  longer.push_back(0x00);  // a byte more than its length states
  Bytes otherVersion = sourceInfo;
  otherVersion[0] = 1;
  Bytes cutConfig = longConfig({12});
  cutConfig[cutConfig.size() - 12] = 0x00;  // the block states 13 bytes, 12 remain
  cutConfig[cutConfig.size() - 11] = 0x0D;

  const struct {
    const char* name;
    Bytes record;
    bool parses;
  } cases[] = {
      {"received message", message, true},
      {"configuration message", VmlogWriter::CreateConfigRecord(5, test::SamplingConfig(), false),
       true},
      {"message of no known header", record({0x00, 0x05, 0x01}, 2), false},
      {"message cut inside its first header", record({0x02, 0x00, 0x05}, 2), false},
      {"source information", record(sourceInfo, 3), true},
      {"source information and a byte more", record(sourceInfo + Bytes{0x00}, 3), false},
      {"source information cut short", record(Bytes(sourceInfo.begin(), sourceInfo.end() - 1), 3),
       false},
      {"source information of another version", record(otherVersion, 3), false},
      {"configuration", test::ConfigRecord(5), true},
      {"configuration and a byte more",
       record(test::SamplingConfig().GetBytes() + Bytes{0x00, 0x05, 0x00}, 4), false},
      {"configuration with bias blocks", longConfig({12, 30}), true},
      {"configuration with a bias block past its end", cutConfig, false},
      {"sample record", record(serialNr + Bytes{0x04, 0x02, 0x10, 0x20}, 0), true},
      {"sample record of two messages", record(serialNr + Bytes{0x02, 0x02, 0x03, 1, 2}, 1), true},
      {"frame-counter sample record", record(serialNr + Bytes{0x03, 0x02, 0x10}, 5), true},
      {"sample record whose first message is empty", record(serialNr + Bytes{0x00, 0x02}, 0),
       false},
      {"sample record whose first message runs past it",
       record(serialNr + Bytes{0x09, 0x02, 0x10}, 0), false},
      {"sample record without its serial number", record({0x00, 0x00, 0x01}, 0), false},
      {"type 6", record({0x01, 0x02, 0x03}, 6), false},
      {"length field not the record's", longer, false},
      {"type byte only", record({}, 2), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogRecordParses(c.record), c.parses) << c.name;
  }
}

}  // namespace log_record_test
}  // namespace velmora
