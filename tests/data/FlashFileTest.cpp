// The native-log record parser: records cut short for their type, node data
// and message records handing their payload on, service and source
// information records, configuration records with their node ID and
// gyroscope bias blocks (every length checked before it is read), and the
// gyroscope bias tables.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LogProcessingFixture.h"
#include "data/ByteCodec.h"
#include "data/DeviceInfo.h"
#include "data/FlashFile.h"
#include "data/LogSourceTransform.h"
#include "data/ServiceMessage.h"
#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"
#include "io/logger/VmlogWriter.h"
#include "support/FakeFlashFileTransform.h"
#include "support/LogCapture.h"

namespace velmora {
namespace flash_file_test {

using Bytes = std::vector<uint8_t>;
using test::FakeFlashFileTransform;
using test::LogCapture;

// Joins the pieces in the order given; an empty piece adds nothing, so optional parts of a record
// can be passed as empty byte lists.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Big-endian, like u32 below, and only the low 16 bits survive: u16(9) gives 00 09, while
// u16(0x10009) would give the same two bytes.
Bytes u16(uint32_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
Bytes u32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// A configuration container of the native log (7 type bits in its first
// byte) holding a global sampling record.
Bytes globalSamplingBody() {
  Bytes record;
  ByteWriter w(record, "test");
  GlobalSamplingConfig().Encode(w);
  return concat({{0x10}, record});
}
Bytes shortContainer() {
  // The length byte of the short form counts itself, hence the + 1. The long form built in the
  // configuration test differs: its 4-byte length counts the body alone.
  const Bytes body = globalSamplingBody();
  return concat({{static_cast<uint8_t>(body.size() + 1)}, body});
}
// The data protocol's form of the same set (a configuration message).
Bytes configMessage() {
  VelmoraConfig set;
  set.AddConfig(std::make_shared<GlobalSamplingConfig>());
  return set.GetBytes();
}

// The file is built on the transformer beside it, so the order of the members matters: the file,
// declared last, is destroyed first. The struct lives on the heap so that the transformer's
// address does not change when the result is returned.
struct Parsed {
  FakeFlashFileTransform transform;
  std::unique_ptr<FlashFile> file;
};

// typeOffset is where the type byte lies: 0 for a record that starts with it, 4 for one with a
// 4-byte length field in front. The node is the one a record falls back on when it names none
// itself, which is why many expectations below say 3.
std::unique_ptr<Parsed> parse(const Bytes& record, uint64_t typeOffset, uint32_t node = 3) {
  auto p = std::make_unique<Parsed>();
  p->file = std::make_unique<FlashFile>(record, typeOffset, p->transform, node);
  return p;
}

TEST(FlashFile, RecordsTooShortForTheirTypeAreReportedAndNotRead) {
  struct Case {
    const char* what;
    Bytes record;
    uint64_t typeOffset;
    const char* log;
    uint32_t sn;
  };
  // A node data record needs its type byte and four bytes of sequence number. In the first case 00
  // is the type and 00 00 01 02 gives 0x102 = 258, so the number is kept although no payload
  // follows. One byte less and the number stays 0. With a length field the same limits move by 4:
  // 7 bytes hold the length, the type and only two bytes of the number.
  const Case cases[] = {
      {"node data of 5 bytes",
       {0x00, 0x00, 0x00, 0x01, 0x02},
       0,
       "FlashFrame no payload, size=5, sn=258",
       258},
      {"node data of 4 bytes",
       {0x00, 0xAA, 0xBB, 0xCC},
       0,
       "not enough header bytes for sn, size=4",
       0},
      {"type byte only", {0x00}, 0, "not enough header bytes, size=1", 0},
      {"empty", {}, 0, "not enough header bytes, size=0", 0},
      {"node data with length field",
       {0x00, 0x00, 0x00, 0x07, 0x01, 0xAA, 0xBB},
       4,
       "not enough header bytes for sn, size=7",
       0},
      {"length field and type only",
       {0x00, 0x00, 0x00, 0x05, 0x02},
       4,
       "not enough header bytes, size=5",
       0},
      {"type offset beyond the record", {0x02, 0x00}, 4, "not enough header bytes, size=2", 0},
      {"unsupported type", {0x06, 0x01, 0x02}, 0, "Unsupported fileType: 6", 0},
      {"highest type", {0xFF, 0x01}, 0, "Unsupported fileType: 255", 0},
  };
  for (const Case& c : cases) {
    // Made anew for each case and before the parse, so that a message of an earlier case cannot
    // satisfy this one.
    LogCapture log(0);
    const auto p = parse(c.record, c.typeOffset);
    const FlashFile& f = *p->file;
    EXPECT_TRUE(log.Contains(c.log)) << c.what;
    EXPECT_EQ(f.sn, c.sn) << c.what;
    EXPECT_EQ(f.nodeID, 3u) << c.what;
    // 0 stands for "no payload", also in the first case, whose sequence number was read.
    EXPECT_EQ(f.payloadOffset, 0) << c.what;
    EXPECT_EQ(f.portName, L"log:test.vmlog") << c.what;
    // The three lists exist even after a refused record, so callers may dereference them without a
    // check; the assertion also guards the dereference on the next line.
    ASSERT_TRUE(f.samples && f.configs && f.commands) << c.what;
    EXPECT_TRUE(f.configs->empty()) << c.what;
    EXPECT_FALSE(f.serviceResponse) << c.what;
    EXPECT_FALSE(f.sourceInfo) << c.what;
    EXPECT_TRUE(p->transform.dataCalls.empty()) << c.what;
  }
}

TEST(FlashFile, NodeDataRecordsHandTheirPayloadToTheDecoder) {
  // Two messages in one payload: a configuration, whose arrival at the listener is checked below,
  // and a short one behind it, so that decoding has to go on after the first.
  const Bytes payload = concat({configMessage(), {0x03, 0x10, 0x55}});
  for (const uint64_t typeOffset : {0u, 4u}) {
    const Bytes body = concat({{0x01}, u32(42), payload});
    // The record's length field counts its own four bytes, hence body.size() + 4.
    const Bytes record =
        typeOffset == 0 ? body : concat({u32(static_cast<uint32_t>(body.size() + 4)), body});
    LogCapture log(0);
    const auto p = parse(record, typeOffset, 9);
    const FlashFile& f = *p->file;
    EXPECT_EQ(f.sn, 42u);
    EXPECT_EQ(f.nodeID, 9u);
    EXPECT_EQ(f.payloadOffset, static_cast<int64_t>(typeOffset + 5));
    // The expected call holds the payload's start, the record's end, a flag, the node and the
    // sequence number. The start is 5 without a length field (type 1, number 4) and 9 with one.
    // The flag is false for node data and true for the message records of the next test.
    EXPECT_EQ(p->transform.dataCalls,
              (std::vector<FakeFlashFileTransform::DataCall>{
                  {static_cast<size_t>(typeOffset + 5), record.size(), false, 9, 42}}));
    EXPECT_EQ(p->transform.frameCounterChanges,
              (std::vector<std::pair<uint32_t, bool>>{{9, false}}));
    // The decoded configuration reaches the transformer's listener.
    ASSERT_EQ(f.configs->size(), 1u);
    ASSERT_EQ(p->transform.listener->configCalls.size(), 1u);
    EXPECT_EQ(p->transform.listener->configCalls[0].node, 9u);
    EXPECT_EQ(p->transform.listener->configCalls[0].port, L"log:test.vmlog");
    EXPECT_FALSE(log.Contains("reading left some bytes"));
  }

  // Type 5 counts frames; a later type 0 of the node switches that off.
  FakeFlashFileTransform transform;
  // The constructor already parses, so the temporary objects can be dropped at once; what is
  // checked is the state they leave in the shared transformer.
  FlashFile(concat({{0x05}, u32(1), {0x02, 0x10}}), 0, transform, 4);
  FlashFile(concat({{0x00}, u32(2), {0x02, 0x10}}), 0, transform, 4);
  EXPECT_EQ(transform.frameCounterChanges,
            (std::vector<std::pair<uint32_t, bool>>{{4, true}, {4, false}}));

  // What the decoder leaves over is reported.
  LogCapture log(0);
  const auto p = parse(concat({{0x00}, u32(2), {0x09, 0x10}}), 0);
  // The record has 1 + 4 + 2 = 7 bytes, and the decoder takes none of the two payload bytes, so
  // the reported offset is still the payload's start, 5.
  EXPECT_TRUE(log.Contains("reading left some bytes, offset=5, size=7"));
}

TEST(FlashFile, MessageRecordsTakeNodeAndSequenceFromTheirHeaders) {
  const Bytes payload{0x03, 0x10, 0x55};
  const Bytes record = VmlogWriter::CreateMessageRecord(7, 42, true, payload);
  // Node 1 is passed on purpose as a wrong fallback: the 7 in the record's own header has to win
  // over it.
  const auto p = parse(record, 4, 1);
  const FlashFile& f = *p->file;
  EXPECT_EQ(f.nodeID, 7u);
  EXPECT_EQ(f.sn, 42u);
  // Length field, type, addressing (1 + 5), framing (1 + 5), data (1).
  EXPECT_EQ(f.payloadOffset, 18);
  EXPECT_EQ(p->transform.dataCalls,
            (std::vector<FakeFlashFileTransform::DataCall>{{18, record.size(), true, 7, 42}}));

  // Headers without a payload: nothing to decode.
  const auto bare = parse(VmlogWriter::CreateMessageRecord(8, 1, false, {}), 4, 1);
  // The node is taken from the headers even when nothing follows them; only the payload offset
  // stays 0 and the decoder is not called.
  EXPECT_EQ(bare->file->nodeID, 8u);
  EXPECT_EQ(bare->file->payloadOffset, 0);
  EXPECT_TRUE(bare->transform.dataCalls.empty());
}

TEST(FlashFile, ServiceRecordsBecomeResponsesForTheTransformer) {
  const Bytes version{0x05, (6 << 3) | 1, 1, 2, 3};
  // A bare reply (group 0, type 1) stored without addressing is the version.
  const Bytes reply = concat({{0x02, 0x01, 0x10, 0x41, 0x00, 0xFF}, version});
  const auto p = parse(reply, 0, 12);
  const FlashFile& f = *p->file;
  ASSERT_TRUE(f.serviceResponse);
  EXPECT_EQ(f.serviceResponse->GetGroup(), ServiceGroup::Device);
  EXPECT_EQ(f.serviceResponse->GetType(), 3);
  EXPECT_EQ(f.nodeID, 12u);
  ASSERT_EQ(p->transform.listener->responses.size(), 1u);
  EXPECT_EQ(p->transform.listener->responses[0].node, 12u);
  // Compares pointers: the listener is handed the very object the file keeps, not an equal copy.
  EXPECT_EQ(p->transform.listener->responses[0].response, f.serviceResponse);
  EXPECT_TRUE(p->transform.dataCalls.empty());

  // A service message without a response class tells the transformer nothing.
  const auto radio = parse({0x02, 0x01, 0x10, 0x41, 0x10, 0xFF, 0x01, 0x02}, 0, 12);
  // The bytes start like the reply above but have 0x10 instead of 0x00 in fifth place, which is
  // enough for no response object to be made.
  EXPECT_FALSE(radio->file->serviceResponse);
  EXPECT_TRUE(radio->transform.listener->responses.empty());

  // The identity records the native writer puts in front of a node's data.
  const DeviceInfo info(
      0, DeviceConnection::Routed,
      ServiceResponseGetVersion(version, 0, static_cast<uint32_t>(version.size())),
      ServiceResponseGetSerialNr(Bytes{0, 0, 0, 0, 0, 0x30, 0, 5}, 0, 8));
  const Bytes records = VmlogWriter::CreateDeviceInfoRecords(5, info, true);
  // Two records in one buffer, each with 16 bytes in front of its content: 21 bytes for the 5-byte
  // version, then 24 for the 8-byte serial number. A parse takes one record, so the buffer is cut
  // at 21 below.
  ASSERT_EQ(records.size(), (16 + 5) + (16 + 8u));
  const Bytes first(records.begin(), records.begin() + 21);
  const Bytes second(records.begin() + 21, records.end());
  const auto v = parse(first, 4, 1);
  const auto* parsedVersion =
      dynamic_cast<const ServiceResponseGetVersion*>(v->file->serviceResponse.get());
  ASSERT_NE(parsedVersion, nullptr);
  EXPECT_EQ(v->file->nodeID, 5u);
  EXPECT_EQ(parsedVersion->GetRawData(), version);
  EXPECT_EQ(parsedVersion->hardwareID, ServiceHardwareTypeID::Tarsyn3D);
  const auto s = parse(second, 4, 1);
  const auto* parsedSerial =
      dynamic_cast<const ServiceResponseGetSerialNr*>(s->file->serviceResponse.get());
  ASSERT_NE(parsedSerial, nullptr);
  // The eight serial number bytes are read big-endian: 00 00 00 00 00 30 00 05 gives 0x300005.
  EXPECT_EQ(parsedSerial->serialNr, 0x300005u);
}

TEST(FlashFile, SourceInformationRecord) {
  LogWriterSourceInfo info(L"");
  info.createDate = 1700000000;
  info.description = L"field test";
  info.originalFilename = L"run.vmlog";
  // CreateRecord puts the length field and type 3 before the encoded information, so the type lies
  // at offset 4.
  const auto p = parse(VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info), 3), 4);
  ASSERT_TRUE(p->file->sourceInfo);
  EXPECT_EQ(p->file->sourceInfo->createDate, 1700000000);
  EXPECT_EQ(p->file->sourceInfo->description, L"field test");
  EXPECT_EQ(p->file->sourceInfo->versionInfo, L"");
  EXPECT_EQ(p->file->sourceInfo->originalFilename, L"run.vmlog");
}

// A gyroscope bias block (with its length field) of `entries` entries whose
// temp field is the entry's number.
Bytes biasBlock(int8_t start, int8_t end, uint8_t increment, size_t entries,
                uint32_t signature = 0x479C2AC5, uint8_t revision = 0) {
  // The content is an 8-byte head (signature 4, revision, start, end and increment 1 each)
  // followed by 18 bytes per entry (four floats and a 16-bit temp). Nothing ties the entry count
  // to start and end, so a test can build a block that holds fewer entries than its range asks
  // for.
  Bytes content;
  ByteWriter w(content, "test");
  w.U32(signature);
  w.U8(revision);
  w.S8(start);
  w.S8(end);
  w.U8(increment);
  for (size_t e = 0; e < entries; ++e) {
    w.F32(static_cast<float>(e) + 0.5f);
    w.F32(-static_cast<float>(e) - 1.25f);
    w.F32(0.25f);
    w.F32(0.125f);
    // The entry's number travels in the temp field, so a decoded row shows which entry it came
    // from.
    w.S16(static_cast<int16_t>(e));
  }
  // The block length counts its own two bytes: one entry makes 8 + 18 + 2 = 28. As u16 keeps 16
  // bits, the length is right only up to 3640 entries.
  return concat({u16(static_cast<uint32_t>(content.size() + 2)), content});
}

TEST(FlashFile, ConfigurationRecordsCheckEveryLengthBeforeReading) {
  const Bytes body = globalSamplingBody();  // the container without its length byte
  const Bytes longForm = concat({u32(static_cast<uint32_t>(body.size())), body});
  const Bytes blockA = biasBlock(0, 1, 2, 2);
  // Another range than blockA, so the two tables differ and a swapped order would show at the end
  // of this test.
  const Bytes blockB = biasBlock(1, 2, 2, 2);
  struct Case {
    const char* what;
    Bytes record;  // without length field
    uint32_t node;
    bool configured;
    int tables;  // bias tables added to the node
    // Text the log has to contain; an empty string asks instead that no unread bytes are reported.
    const char* log;
  };
  // After the container the short form has only a node ID, where 0xFFFF means none and keeps the
  // passed node 3, while 9 replaces it. The long form goes on with a version byte, the node ID
  // and, from version 3 in these cases, bias blocks. A bad block ends the list but keeps what came
  // before: with blockA and then a length of 200 over three bytes, one table remains. Length 9 is
  // refused because two length bytes and the 8-byte head already need 10.
  const Case cases[] = {
      {"short form, no node", concat({{0x04}, shortContainer(), u16(0xFFFF)}), 3, true, 0, ""},
      {"short form, another node", concat({{0x04}, shortContainer(), u16(9)}), 9, true, 0,
       "NodeID mismatch: addressingHeader=3, cfgFile=9"},
      {"short form alone", concat({{0x04}, shortContainer()}), 3, true, 0, ""},
      {"node ID cut short", concat({{0x04}, shortContainer(), {0x00}}), 3, true, 0,
       "reading left some bytes"},
      {"short container past the end", concat({{0x04, 0x30}, body}), 3, false, 0,
       "configuration container runs past the record"},
      {"long form, two bias blocks", concat({{0x04}, longForm, {0x03}, u16(9), blockA, blockB}), 9,
       true, 2, ""},
      {"long form, version 2 keeps blocks unread",
       concat({{0x04}, longForm, {0x02}, u16(9), blockA}), 9, true, 0, "reading left some bytes"},
      {"long form without version", concat({{0x04}, longForm}), 3, true, 0, ""},
      {"block length 0 ends the list", concat({{0x04}, longForm, {0x03}, u16(9), u16(0), blockA}),
       9, true, 0, "reading left some bytes"},
      {"block past the end ends the list",
       concat({{0x04}, longForm, {0x03}, u16(9), blockA, u16(200), {1, 2, 3}}), 9, true, 1,
       "reading left some bytes"},
      {"block under 10 bytes ends the list",
       concat({{0x04}, longForm, {0x03}, u16(9), u16(9), {1, 2, 3, 4, 5, 6, 7}, blockA}), 9, true,
       0, "gyro bias block too short"},
      {"block length cut short", concat({{0x04}, longForm, {0x03}, u16(9), blockA, {0x00}}), 9,
       true, 1, "gyro bias block length cut short"},
      {"long length cut short",
       {0x04, 0x00, 0x00, 0x0B},
       3,
       false,
       0,
       "configuration length cut short"},
      {"long length past the end", concat({{0x04}, u32(0xFFFFFFF0), body}), 3, false, 0,
       "configuration container runs past the record"},
  };
  for (const Case& c : cases) {
    LogCapture log(0);
    const auto p = parse(c.record, 0, 3);
    const FlashFile& f = *p->file;
    EXPECT_EQ(f.nodeID, c.node) << c.what;
    // A refused container leaves no configuration at all, whereas trouble behind the container
    // does not take back the one already read.
    EXPECT_EQ(f.configs->size(), c.configured ? 1u : 0u) << c.what;
    if (c.configured) {
      ASSERT_EQ(p->transform.listener->configCalls.size(), 1u) << c.what;
      EXPECT_EQ(p->transform.listener->configCalls[0].node, c.node) << c.what;
      EXPECT_TRUE(f.configs->front().HasConfig(ConfigType::GlobalSamplingConfig)) << c.what;
    }
    const std::wstring table = p->transform.getGyroBiasTable(c.node);
    size_t headers = 0;
    // Each decoded block starts its table with one heading line, so counting "idx:" counts the
    // blocks. The search resumes one character further on, or it would find the same heading for
    // ever.
    for (size_t at = table.find(L"idx:"); at != std::wstring::npos;
         at = table.find(L"idx:", at + 1)) {
      ++headers;
    }
    EXPECT_EQ(headers, static_cast<size_t>(c.tables)) << c.what;
    if (*c.log != '\0') {
      EXPECT_TRUE(log.Contains(c.log)) << c.what;
    } else {
      EXPECT_FALSE(log.Contains("reading left some bytes")) << c.what;
    }
  }

  // The tables of both blocks, in file order, after what the node had.
  FakeFlashFileTransform transform;
  // Text already stored for the node must survive: new tables are appended to it, not put in its
  // place.
  transform.tables[9] = L"earlier\n";
  FlashFile(concat({{0x04}, longForm, {0x03}, u16(9), blockA, blockB}), 0, transform, 3);
  // The + 2 cuts off the block's length field, since decodeGyroBias takes the content alone.
  EXPECT_EQ(transform.tables[9],
            L"earlier\n" + FlashFile::decodeGyroBias(Bytes(blockA.begin() + 2, blockA.end())) +
                FlashFile::decodeGyroBias(Bytes(blockB.begin() + 2, blockB.end())));
}

// The temp column of each row (the entry shown, -1 for an empty row), and the
// row numbers.
struct Table {
  std::vector<int> rows;
  std::vector<int> temps;
};
Table readTable(const std::wstring& text) {
  Table t;
  std::wistringstream in(text);
  std::wstring line;
  std::getline(in, line);
  EXPECT_EQ(line, L"idx: offsetX, offsetY, offsetZ, variance, temp");
  while (std::getline(in, line)) {
    // The row number fills the first three characters, padded with blanks that stoi skips: "  1"
    // gives 1 and "130" gives 130.
    t.rows.push_back(std::stoi(line.substr(0, 3)));
    // Temp is the last column, so what follows the last comma is its number, -1 included.
    t.temps.push_back(std::stoi(line.substr(line.rfind(L',') + 1)));
  }
  return t;
}

// Both ends are included: range(1, 129, 2) gives 1, 3, ... 129, which is 65 values. The step has
// to be positive for the loop to end.
std::vector<int> range(int from, int to, int step = 1) {
  std::vector<int> v;
  for (int i = from; i <= to; i += step) v.push_back(i);
  return v;
}

// What a parse tells of its record, for comparing two parses.
struct Told {
  uint32_t node;
  uint32_t sn;
  int64_t payloadOffset;
  std::vector<double> values;  // the samples' accelerometer x
  size_t configs;
  size_t commands;
  std::wstring response;
  std::wstring description;
  bool sourceInfo;
  // Compares every member, so a new field joins the comparison by itself, but toldBy has to fill
  // it or both sides hold the same default.
  bool operator==(const Told&) const = default;
};

// The initializer goes by position and has to follow the order of Told's members; the {} is the
// empty value list filled below.
Told toldBy(const FlashFile& f) {
  Told t{f.nodeID, f.sn, f.payloadOffset,        {}, f.configs->size(), f.commands->size(),
         L"",      L"",  f.sourceInfo != nullptr};
  for (const Sample& s : *f.samples) t.values.push_back(s.accelerometer.x);
  // Kept as text because two parses make two response objects, whose pointers would differ even
  // when their contents agree.
  if (f.serviceResponse) t.response = f.serviceResponse->ToString();
  if (f.sourceInfo) t.description = f.sourceInfo->description;
  return t;
}

// One parser used record after record (a conversion's) tells of each record
// what a parser of that record alone tells: nothing of the record before
// stays behind. A vector someone kept is left alone; one no one kept is
// emptied and used again.
TEST(FlashFile, OneParserReadsEachRecordAsItsOwnParserWould) {
  // Has to stand before the GetCurrent calls below, which pick up the decoding in force at that
  // moment.
  test::DecodingScope decoding(std::make_shared<test::TestDecoding>());
  const Bytes version{0x05, (6 << 3) | 1, 1, 2, 3};
  // The order makes leftovers visible. The 5-byte record follows the configuration of node 5 and
  // names no node, so it should tell of node 5 but of no configuration. The record of node 6 has
  // no payload and follows a sample of value 7, which must not appear again.
  const std::vector<Bytes> records{
      VmlogWriter::CreateRecord(concat({u32(42), configMessage()}), 1),
      test::SampleRecord(3, 10, {1, 2}),
      VmlogWriter::CreateRecord(concat({{0x02, 0x01, 0x10, 0x41, 0x00, 0xFF}, version}),
                                VmlogRecordType::Message),
      test::SourceInfoRecord(L"first run"),
      test::ConfigRecord(5),
      {0x00, 0x00, 0x00, 0x05, 0x02},  // a message record without a byte of its own
      test::SampleRecord(4, 11, {7}),
      VmlogWriter::CreateMessageRecord(6, 12, false, {}),
      test::SampleRecord(4, 13, {8, 9, 10}),
  };
  LogCapture quiet(-3);
  auto kept = std::make_shared<TransformSample>(L"kept", SourceKind::File);
  LogSourceTransform keptSource(kept, LogDecoding::GetCurrent());
  FlashFile parser(keptSource);
  uint32_t node = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    auto alone = std::make_shared<TransformSample>(L"kept", SourceKind::File);
    LogSourceTransform aloneSource(alone, LogDecoding::GetCurrent());
    // A fresh transformer and a fresh parser for each record give the reference; both sides get
    // the same fallback node, so a difference can only come from what the reused parser or its
    // transformer kept.
    const FlashFile once(records[i], 4, aloneSource, node);
    parser.Parse(records[i], 4, node);
    EXPECT_EQ(toldBy(parser), toldBy(once));
    // Carries the node on to the next record, as ReadLog does when it reads a log back.
    node = parser.nodeID;
  }
  // Pins real values, as the comparison in the loop would also hold if both sides had decoded
  // nothing.
  EXPECT_EQ(toldBy(parser).values, (std::vector<double>{8, 9, 10}));

  // A raw pointer on purpose: a shared_ptr would count as an owner and force a new vector on the
  // next parse.
  const auto* storage = parser.samples.get();
  parser.Parse(test::SampleRecord(4, 14, {1, 2}), 4, node);
  EXPECT_EQ(parser.samples.get(), storage);
  // A second owner now exists, so the next parse has to take a new vector. Holding the old one
  // also keeps its address in use, which makes the comparison of addresses below meaningful.
  const std::shared_ptr<std::vector<Sample>> held = parser.samples;
  parser.Parse(test::SampleRecord(4, 15, {5}), 4, node);
  EXPECT_NE(parser.samples.get(), storage);
  ASSERT_EQ(held->size(), 2u);
  EXPECT_EQ(held->at(1).accelerometer.x, 2.0);
  EXPECT_EQ(toldBy(parser).values, std::vector<double>{5});
}

TEST(FlashFile, GyroBiasTablesShowTheirEntriesRowByRow) {
  struct Case {
    const char* what;
    int8_t start, end;
    uint8_t increment;
    size_t entries;
    std::vector<int> rows;
    // entry shown per row, -1 for an empty row
    std::function<int(int row)> entry;
  };
  // At increment 2 each unit of start covers two entries and two rows. Start -2 therefore skips 4
  // entries, and row 130 shows entry 133, the last of 134. Start 10 puts entry 0 on row 2 * 10 + 1
  // = 21, and 20 entries fill rows 21 to 40. At increment 1 a unit has one entry, so only odd rows
  // appear, up to 129. At increment 4 it has four, of which every second is shown: row 130 takes
  // entry 258.
  const Case cases[] = {
      {"start -2, end 70, increment 2", -2, 70, 2, 134, range(1, 130),
       [](int row) { return row - 1 + 4; }},
      {"start 10, end 20, increment 2", 10, 20, 2, 20, range(1, 130),
       [](int row) { return row >= 21 && row <= 40 ? row - 21 : -1; }},
      {"increment 1: every other row", 0, 65, 1, 65, range(1, 129, 2),
       [](int row) { return (row - 1) / 2; }},
      {"increment 4: every other entry", 0, 65, 4, 260, range(1, 130),
       [](int row) { return (row - 1) * 2; }},
      {"start -1, increment 1: from entry 1", -1, 3, 1, 10, range(1, 129, 2),
       [](int row) { return row <= 5 ? (row - 1) / 2 + 1 : -1; }},
      // Rows whose entry the block does not hold are empty rows: nothing is
      // read behind the block.
      {"block shorter than its rows", 0, 65, 2, 5, range(1, 130),
       [](int row) { return row <= 5 ? row - 1 : -1; }},
  };
  for (const Case& c : cases) {
    const Bytes block = biasBlock(c.start, c.end, c.increment, c.entries);
    // An exact-size copy of the content, so a read past it shows under the sanitizers.
    const auto content = std::make_unique<uint8_t[]>(block.size() - 2);
    std::memcpy(content.get(), block.data() + 2, block.size() - 2);
    const Table t = readTable(
        FlashFile::decodeGyroBias(std::span<const uint8_t>(content.get(), block.size() - 2)));
    EXPECT_EQ(t.rows, c.rows) << c.what;
    std::vector<int> expected;
    // Goes through the rows the case names, so a printed row that is missing or extra fails as
    // well as a wrong entry.
    for (const int row : c.rows) expected.push_back(c.entry(row));
    EXPECT_EQ(t.temps, expected) << c.what;
  }
}

TEST(FlashFile, GyroBiasRowTextAndRefusals) {
  // One entry where start 0, end 1 and increment 2 ask for two rows: row 1 shows entry 0, row 2
  // has nothing behind it. Such an empty row is marked by temp -1 and by a variance of 3.40e+38,
  // about the largest finite float, not by blank columns.
  const Bytes one = biasBlock(0, 1, 2, 1);
  const std::wstring text = FlashFile::decodeGyroBias(Bytes(one.begin() + 2, one.end()));
  std::wistringstream in(text);
  std::wstring header, row1, row2;
  std::getline(in, header);
  std::getline(in, row1);
  std::getline(in, row2);
  EXPECT_EQ(row1, L"  1:    0.50,   -1.25,    0.25,   0.1250,    0");
  EXPECT_EQ(row2, L"  2:    0.00,    0.00,    0.00, 3.40e+38,   -1");

  // A refused block yields one line of text in place of the table; decodeGyroBias does not throw
  // for these.
  struct Refusal {
    Bytes content;
    std::wstring text;
  };
  const auto contentOf = [](const Bytes& b) { return Bytes(b.begin() + 2, b.end()); };
  // Increments 3 and 5 get another message than 0. The signature is printed with at least four hex
  // digits, so 0x12 shows as 0x0012 while 0xDEADBEEF keeps its eight. The last content has the
  // right signature and revision 0 but only 5 of the head's 8 bytes, so its length alone gets it
  // refused.
  const Refusal refusals[] = {
      {contentOf(biasBlock(0, 65, 3, 4)), L"ldInc error\n"},
      {contentOf(biasBlock(0, 65, 5, 4)), L"ldInc error\n"},
      {contentOf(biasBlock(0, 65, 0, 4)), L"stInc error\n"},
      {contentOf(biasBlock(0, 65, 2, 4, 0x12)), L"Invalid signature: 0x0012\n"},
      {contentOf(biasBlock(0, 65, 2, 4, 0xDEADBEEF)), L"Invalid signature: 0xDEADBEEF\n"},
      {contentOf(biasBlock(0, 65, 2, 4, 0x479C2AC5, 1)), L"Unsupported revision: 1\n"},
      {Bytes{0x47, 0x9C, 0x2A, 0xC5, 0x00}, L"Gyro bias block too short: 5 bytes\n"},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(FlashFile::decodeGyroBias(r.content), r.text);
  }
}

}  // namespace flash_file_test
}  // namespace velmora
