// The native log reader: native logs of 4-byte and 1-byte length fields,
// resynchronisation after damage, raw serial captures and node configuration
// files, each read through the decompressing input.

#include "data/BinaryReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "data/JobStop.h"
#include "io/logger/CompressedWriter.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"
#include "support/TempDir.h"

namespace velmora {
namespace binary_reader_test {

using Bytes = std::vector<uint8_t>;
using test::LogCapture;
using test::TempDir;
using test::WriteFileBytes;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes kMagic = {'V', 'M', 'L', 'O', 'G'};

Bytes u32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// A record of `total` bytes with a 4-byte length field.
Bytes record(uint32_t total, uint8_t type, uint8_t fill) {
  Bytes r = u32(total);
  r.push_back(type);
  r.resize(total, fill);
  return r;
}

// A sample record carrying one message of `messageLength` bytes: length
// messageLength + 9, type 0, serial number, then the message, whose first
// byte is its length.
Bytes sampleRecord(uint8_t messageLength, uint8_t fill = 0x5A) {
  Bytes r = u32(messageLength + 9u) + Bytes{0x00, 0x01, 0x02, 0x03, 0x04, messageLength};
  r.resize(messageLength + 9u, fill);
  return r;
}

Bytes tail(const Bytes& r, size_t from) {
  return Bytes(r.begin() + static_cast<long>(from), r.end());
}

struct Read {
  std::vector<Bytes> records;
  std::vector<uint64_t> skipped;  // per call, the failing one included
};

Read readAll(BinaryReader& reader, bool withLength) {
  Read out;
  Bytes record;
  uint64_t skipped = 0;
  while (reader.ReadSegment(record, withLength, skipped)) {
    out.records.push_back(record);
    out.skipped.push_back(skipped);
  }
  out.skipped.push_back(skipped);
  return out;
}

Read readFile(const TempDir& dir, const std::string& name, const Bytes& content,
              bool withLength = true, bool strict = false) {
  WriteFileBytes(dir.File(name), content);
  LogCapture quiet(-2);
  BinaryReader reader(dir.File(name), strict);
  return readAll(reader, withLength);
}

// Counted size: 5, plus 100 per block read after the first 5 bytes, the last
// short (or empty) block included.
TEST(BinaryReader, SizeCountedInBlocksAndPositionInBytes) {
  TempDir dir;
  const struct {
    size_t fileBytes;
    bool magic;
    uint64_t size;
  } cases[] = {{1000, true, 1005},     {105, true, 205},       {5, true, 105},
               {1000, false, 1005},    {0, false, 5},          {3, false, 5},
               {104, true, 105},       {305, true, 405},       {65541, true, 65605},
               {200005, true, 200105}, {200004, true, 200005}, {200000, false, 200005}};
  for (const auto& c : cases) {
    Bytes content = c.magic ? kMagic : Bytes{0x7F};
    content.resize(c.fileBytes, 0x7F);
    WriteFileBytes(dir.File("size.vmlog"), content);
    LogCapture quiet(-2);
    BinaryReader reader(dir.File("size.vmlog"), false);
    EXPECT_EQ(reader.GetSize(), c.size) << c.fileBytes;
    EXPECT_EQ(reader.GetPosition(), c.magic ? 5u : 0u) << c.fileBytes;
  }
}

TEST(BinaryReader, NativeLogWithFourByteLengths) {
  TempDir dir;
  const Bytes typeOnly = record(5, 7, 0);
  const Bytes sample = sampleRecord(12);
  const Bytes message = record(300, 2, 0xC3);
  WriteFileBytes(dir.File("run.vmlog"), kMagic + typeOnly + sample + message);
  LogCapture quiet(-2);
  BinaryReader reader(dir.File("run.vmlog"), true);
  EXPECT_EQ(reader.GetLengthBytes(), 4u);
  Bytes got;
  uint64_t skipped = 99;
  ASSERT_TRUE(reader.ReadSegment(got, false, skipped));
  EXPECT_EQ(got, Bytes{7});
  EXPECT_EQ(skipped, 0u);
  EXPECT_EQ(reader.GetPosition(), 10u);
  ASSERT_TRUE(reader.ReadSegment(got, true, skipped));
  EXPECT_EQ(got, sample);
  ASSERT_TRUE(reader.ReadSegment(got, false, skipped));
  EXPECT_EQ(got, tail(message, 4));
  EXPECT_EQ(reader.GetPosition(), 5u + 5 + 21 + 300);
  EXPECT_FALSE(reader.ReadSegment(got, true, skipped));
  EXPECT_EQ(reader.GetPosition(), reader.GetSize());
  EXPECT_EQ(reader.GetLengthBytes(), 4u);
}

// A log far longer than the input's read blocks, its records of every
// length from 5 to 299 bytes so that they straddle the blocks' ends at every
// offset, reads back record for record, plain and compressed, with and
// without the length fields; the position then stands at the counted size.
TEST(BinaryReader, LongLogReadsBackAcrossReadBlocks) {
  TempDir dir;
  std::vector<Bytes> records;
  Bytes content = kMagic;
  for (uint32_t i = 0; content.size() < 300000; ++i) {
    const auto total = static_cast<uint32_t>(5 + i % 295);
    Bytes r = record(total, static_cast<uint8_t>(i % 6), 0);
    for (size_t b = 5; b < r.size(); ++b) r[b] = static_cast<uint8_t>(i * 7 + b);
    content.insert(content.end(), r.begin(), r.end());
    records.push_back(std::move(r));
  }
  const uint64_t counted = 5 + 100 * ((content.size() - 5) / 100 + 1);
  for (const char* name : {"long.vmlog", "long.vmlog.gz", "long.vmlog.bz2"}) {
    const std::wstring file = dir.File(name);
    {
      CompressedWriter out(file, std::ios_base::out | std::ios_base::binary);
      out.write(reinterpret_cast<const char*>(content.data()),
                static_cast<std::streamsize>(content.size()));
    }
    for (const bool withLength : {true, false}) {
      SCOPED_TRACE(std::string(name) + (withLength ? " with lengths" : " without lengths"));
      LogCapture quiet(-2);
      BinaryReader reader(file, true);
      EXPECT_EQ(reader.GetSize(), counted);
      const Read r = readAll(reader, withLength);
      ASSERT_EQ(r.records.size(), records.size());
      for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(r.records[i], withLength ? records[i] : tail(records[i], 4)) << "record " << i;
      }
      EXPECT_EQ(r.skipped.back(), 0u);
      EXPECT_EQ(reader.GetPosition(), counted);
    }
  }
}

// A bad length field directly followed by a sample record: the 4 bytes of the
// field are skipped and the sample record is returned; reading goes on.
TEST(BinaryReader, BadLengthFollowedBySampleRecordSkipsFour) {
  TempDir dir;
  const Bytes before = record(20, 2, 0x11);
  const Bytes sample = sampleRecord(12);
  const Bytes after = record(30, 2, 0x22);
  for (const uint32_t bad : {0u, 1u, 4u, 8197u, 0x00FFFFFFu}) {
    SCOPED_TRACE(bad);
    const Read r = readFile(dir, "bad.vmlog", kMagic + before + u32(bad) + sample + after);
    EXPECT_EQ(r.records, (std::vector<Bytes>{before, sample, after}));
    EXPECT_EQ(r.skipped, (std::vector<uint64_t>{0, 4, 0, 0}));
  }
  WriteFileBytes(dir.File("bad.vmlog"), kMagic + before + u32(8197) + sample + after);
  LogCapture log(0);
  BinaryReader reader(dir.File("bad.vmlog"), true);
  readAll(reader, true);
  EXPECT_TRUE(
      log.Contains("SDcard flash block size invalid, packetSize=8197, lengthBytes=4, "
                   "startFilePointer=25"));
}

// Damage the first window does not match: the window slides byte by byte up
// to a plausible sample-record head. 37 damaged bytes: 41 skipped.
TEST(BinaryReader, DamagedStretchSkippedUpToTheNextSampleRecord) {
  TempDir dir;
  const Bytes before = record(20, 2, 0x11);
  const Bytes sample = sampleRecord(40);
  const Bytes after = record(30, 2, 0x22);
  Bytes damage(37, 0x00);
  damage[3] = 0x77;
  damage[20] = 0xFF;
  const Read r =
      readFile(dir, "damaged.vmlog", kMagic + before + u32(9999) + damage + sample + after);
  EXPECT_EQ(r.records, (std::vector<Bytes>{before, sample, after}));
  EXPECT_EQ(r.skipped, (std::vector<uint64_t>{0, 41, 0, 0}));
  // Without the length field the record starts at its type byte.
  const Read bare =
      readFile(dir, "damaged.vmlog", kMagic + before + u32(9999) + damage + sample, false);
  ASSERT_EQ(bare.records.size(), 2u);
  EXPECT_EQ(bare.records[1], tail(sample, 4));
}

// A sliding window is taken only below 2048 bytes, whatever its tenth byte.
TEST(BinaryReader, SlidingWindowOf2048BytesIsNeverTaken) {
  TempDir dir;
  const Bytes before = record(20, 2, 0x11);
  const Bytes after = sampleRecord(20);
  const struct {
    uint32_t length;
    bool taken;
  } cases[] = {{2047, true}, {2048, false}, {2049, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // A head with message length 16: length >= 16 + 9, tenth byte not 0.
    Bytes head = u32(c.length) + Bytes{0x00, 0x01, 0x02, 0x03, 0x04, 16};
    const Bytes body(c.length - 10, 0x00);
    const Bytes gap(3, 0x00);
    const Read r = readFile(dir, "w.vmlog", kMagic + before + u32(0) + gap + head + body + after);
    if (c.taken) {
      ASSERT_EQ(r.records.size(), 3u);
      EXPECT_EQ(r.records[1], head + body);
      EXPECT_EQ(r.skipped[1], 4u + gap.size());
    } else {
      ASSERT_EQ(r.records.size(), 2u);
      EXPECT_EQ(r.records[1], after);
      EXPECT_EQ(r.skipped[1], 4u + gap.size() + head.size() + body.size());
    }
  }
}

// A first window that states 9 bytes with a message length of 0 would name a
// record shorter than the window: it is not taken and nothing is read for it;
// the scan goes on to the next record head.
TEST(BinaryReader, FirstWindowOfLengthNineReadsNothing) {
  TempDir dir;
  const Bytes before = record(20, 2, 0x11);
  const Bytes nine = u32(9) + Bytes{0x00, 0x01, 0x02, 0x03, 0x04, 0x00};
  const Bytes sample = sampleRecord(12);
  const Read r = readFile(dir, "nine.vmlog", kMagic + before + u32(3) + nine + sample);
  EXPECT_EQ(r.records, (std::vector<Bytes>{before, sample}));
  EXPECT_EQ(r.skipped, (std::vector<uint64_t>{0, 14, 0}));
}

// Writes `content` under `name` (compressed when the name says so).
void WriteLogFile(const std::wstring& file, const Bytes& content) {
  CompressedWriter out(file, std::ios_base::out | std::ios_base::binary);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
}

// Damage among received-message records (type 2): the bytes inside a damaged
// record are no sample records, yet often look like a sample-record head. A
// place is taken only where a record that parses as one of a known type
// starts and another one follows it whole (or the input ends with it); all
// that lies before is skipped, counted from the bad length field.
TEST(BinaryReader, AfterMessageRecordsOnlyWholeRecordsAreTaken) {
  TempDir dir;
  const Bytes before = record(20, 2, 0x11);
  // A received message (its chain begins with an addressing header), source
  // information (version 0, a creation time) and a configuration record (a
  // container of 7 bytes and the node ID).
  const Bytes message = record(30, 2, 0x02);
  const Bytes sourceInfo = u32(11) + Bytes{0x03, 0x00, 0x01, 0x65, 0x4F, 0x2A, 0x10};
  const Bytes config = u32(14) + Bytes{0x04, 0x07, 1, 2, 3, 4, 5, 6, 0x00, 0x05};
  // 8 bytes into the damaged record, a sample-record head of 776 bytes with
  // a first message of 16: the head of a sample record by its own rule.
  const Bytes sampleLike = u32(776) + Bytes{0x00, 0x01, 0x02, 0x03, 0x04, 16};
  // A received message of 12 bytes that no record follows.
  const Bytes noNext = u32(12) + Bytes{0x02, 0x02, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB};
  // A received message whose chain starts with no header the protocol has.
  const Bytes noHeader = u32(20) + Bytes{0x02} + Bytes(15, 0x00);
  // A whole record of an unknown type; by the sample-record rule its tenth
  // byte (1) makes it a head of 10 bytes.
  const Bytes unknownType = u32(10) + Bytes{0x07, 0x00, 0x00, 0x00, 0x00, 0x01};
  const struct {
    const char* name;
    Bytes damaged;  // behind the bad length field
    std::vector<Bytes> after;
  } cases[] = {
      {"sample-like head inside",
       Bytes{0x02, 0x01, 0x02, 0x03} + sampleLike + Bytes(40, 0x00),
       {message, sourceInfo, config}},
      {"source information after the damage",
       Bytes{0x02} + sampleLike + Bytes(9, 0x00),
       {sourceInfo, config, message}},
      {"a record no record follows",
       Bytes{0x02} + noNext + u32(0xBEEF) + Bytes(7, 0x00),
       {message, config}},
      {"a message of no known header", noHeader, {message, config}},
      {"unknown type", unknownType, {message, sourceInfo}},
      {"the last record ends the input",
       Bytes{0x02, 0x01} + sampleLike + Bytes(3, 0x00),
       {message}},
  };
  for (const char* file : {"typed.vmlog", "typed.vmlog.gz"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(file) + ": " + c.name);
      Bytes content = kMagic + before + u32(0xFFFFFFFF) + c.damaged;
      for (const Bytes& r : c.after) content = content + r;
      WriteLogFile(dir.File(file), content);
      LogCapture quiet(-2);
      BinaryReader reader(dir.File(file), true);
      const Read r = readAll(reader, true);
      std::vector<Bytes> expected{before};
      expected.insert(expected.end(), c.after.begin(), c.after.end());
      EXPECT_EQ(r.records, expected);
      std::vector<uint64_t> skipped(expected.size() + 1, 0);
      skipped[1] = 4 + c.damaged.size();
      EXPECT_EQ(r.skipped, skipped);
    }
  }
}

// Damage among a node's sample records keeps the sample-record rule alone: a
// sample-record head is taken even where no whole record follows it. After a
// received-message record the same head is passed over.
TEST(BinaryReader, TheRecordBeforeTheDamageChoosesTheRule) {
  TempDir dir;
  // A sample-record head of 25 bytes (message of 16), then another bad length
  // field, then a last sample record.
  Bytes head = u32(25) + Bytes{0x00, 0x01, 0x02, 0x03, 0x04, 16};
  head.resize(25, 0x5A);
  const Bytes last = sampleRecord(12);
  const struct {
    const char* name;
    Bytes before;
    std::vector<Bytes> records;  // after `before`
    std::vector<uint64_t> skipped;
  } cases[] = {
      {"after a sample record", sampleRecord(14), {head, last}, {0, 4, 4, 0}},
      {"after a message record", record(20, 2, 0x11), {last}, {0, 4 + 25 + 4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r =
        readFile(dir, "rule.vmlog", kMagic + c.before + u32(0xFFFF) + head + u32(0xFFFF) + last);
    std::vector<Bytes> expected{c.before};
    expected.insert(expected.end(), c.records.begin(), c.records.end());
    EXPECT_EQ(r.records, expected);
    EXPECT_EQ(r.skipped, c.skipped);
  }
}

// Within the last 10 counted bytes there is no room for a window: the rest
// is reported as skipped and reading ends.
TEST(BinaryReader, BadLengthNearTheEndGivesUpTheRest) {
  TempDir dir;
  const Bytes before = record(95, 2, 0x11);
  // 104 bytes, counted as 105; the bad field starts at 100.
  const Read r = readFile(dir, "end.vmlog", kMagic + before + u32(0xFFFF));
  EXPECT_EQ(r.records, std::vector<Bytes>{before});
  EXPECT_EQ(r.skipped.back(), 5u);
}

// The first record's first byte not 0: 1-byte length fields for the whole
// file, and no resynchronisation.
TEST(BinaryReader, OneByteLengthFields) {
  TempDir dir;
  const Bytes first = {0x0A, 0x02, 1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes second = {0x03, 0x05, 0x99};
  for (const uint8_t bad : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(bad));
    WriteFileBytes(dir.File("one.vmlog"),
                   kMagic + first + second + Bytes{bad, 0x02, 0x03} + Bytes{0x03, 0x02, 0x01});
    LogCapture quiet(-2);
    BinaryReader reader(dir.File("one.vmlog"), true);
    const Read r = readAll(reader, true);
    EXPECT_EQ(r.records, (std::vector<Bytes>{first, second}));
    EXPECT_EQ(reader.GetLengthBytes(), 1u);
    // The bad byte stands at 18; the counted size is 105.
    EXPECT_EQ(r.skipped.back(), 105u - 18u);
  }
  const Read bare = readFile(dir, "one.vmlog", kMagic + first, false);
  EXPECT_EQ(bare.records, std::vector<Bytes>{tail(first, 1)});
}

// A record cut by the end of the file comes out with its missing bytes as 0;
// the next read ends the file.
TEST(BinaryReader, RecordCutByTheEndIsZeroFilled) {
  TempDir dir;
  const Bytes whole = record(100, 2, 0x44);
  const Bytes cut(whole.begin(), whole.begin() + 60);
  const Read r = readFile(dir, "cut.vmlog", kMagic + cut);
  ASSERT_EQ(r.records.size(), 1u);
  Bytes expected = cut;
  expected.resize(100, 0x00);
  EXPECT_EQ(r.records[0], expected);
}

TEST(BinaryReader, StrictModeWantsTheMagic) {
  TempDir dir;
  const struct {
    const char* name;
    Bytes content;
  } refused[] = {{"empty.vmlog", {}},
                 {"short.vmlog", {'V', 'M', 'L'}},
                 {"plain.vmlog", record(20, 2, 0)},
                 {"capture.dump", {0x01, 0x2F, 0x04, 0x00, 0x01, 0xAA, 0, 0, 0x03}},
                 {"CONFIG.CFG", Bytes(20, 0x01)}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir.File(c.name), c.content);
    LogCapture quiet(-2);
    try {
      BinaryReader reader(dir.File(c.name), true);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "No VMLOG file format.");
    }
  }
  // Without strict mode a file without magic is a native log from byte 0,
  // and an empty one has nothing.
  const Bytes plain = record(20, 2, 0x31);
  EXPECT_EQ(readFile(dir, "plain.vmlog", plain).records, std::vector<Bytes>{plain});
  WriteFileBytes(dir.File("empty.vmlog"), {});
  LogCapture quiet(-2);
  BinaryReader empty(dir.File("empty.vmlog"), false);
  EXPECT_EQ(empty.GetSize(), 5u);
  EXPECT_TRUE(readAll(empty, true).records.empty());
}

// What a path a user names as a log is, from its first bytes: a native log,
// plain or compressed by its name, a capture or a configuration file may be
// read; anything else has its one reason. A 2 GB file of zeros is told
// without reading past its start.
TEST(BinaryReader, APathNamedAsALogIsToldByItsFirstBytes) {
  TempDir dir;
  const auto write = [&](const char* name, const Bytes& content) {
    WriteFileBytes(dir.File(name), content);
    return dir.File(name);
  };
  const auto compressed = [&](const char* name, const Bytes& content) {
    {
      CompressedWriter out(dir.File(name), std::ios_base::out | std::ios_base::binary);
      out.write(reinterpret_cast<const char*>(content.data()),
                static_cast<std::streamsize>(content.size()));
    }
    return dir.File(name);
  };
  const std::wstring zeros = test::WriteSparseFile(dir.File("zeros.vmlog"), {}, uintmax_t{2} << 30);
  std::filesystem::create_directory(std::filesystem::path(dir.File("folder.vmlog")));
  const struct {
    std::wstring path;
    std::wstring problem;
  } cases[] = {
      {write("run.vmlog", kMagic + record(20, 2, 0)), L""},
      {compressed("run.vmlog.gz", kMagic + record(20, 2, 0)), L""},
      {compressed("run.vmlog.bz2", kMagic), L""},
      {write("capture.dump", {0x01, 0x2F, 0x04, 0x00, 0x01, 0xAA, 0, 0, 0x03}), L""},
      {write("CONFIG.CFG", Bytes(20, 0x01)), L""},
      {dir.File("missing.vmlog"), L"not found"},
      {dir.File("folder.vmlog"), L"not a regular file"},
      {L"/dev/null", L"not a regular file"},
      {zeros, L"not a Velmora log"},
      {write("short.vmlog", {'V', 'M', 'L'}), L"not a Velmora log"},
      {write("empty.vmlog", {}), L"not a Velmora log"},
      {compressed("other.vmlog.gz", Bytes(64, 'x')), L"not a Velmora log"},
      {write("fake.vmlog.gz", kMagic), L"not a Velmora log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    LogCapture quiet(-2);
    EXPECT_EQ(BinaryReader::OpenProblem(c.path), c.problem);
  }
}

TEST(BinaryReader, MissingFileYieldsNothing) {
  TempDir dir;
  LogCapture log(0);
  BinaryReader reader(dir.File("absent.vmlog"), true);
  EXPECT_EQ(reader.GetSize(), 0u);
  Bytes record = {1, 2, 3};
  uint64_t skipped = 7;
  EXPECT_FALSE(reader.ReadSegment(record, true, skipped));
  EXPECT_EQ(skipped, 0u);
  EXPECT_TRUE(log.Contains("could not be opened"));
}

// Raw serial captures: each version-4 frame's payload as a type-2 record.
TEST(BinaryReader, SerialCaptureFrames) {
  TempDir dir;
  const Bytes frame = {0x01, 0x2F, 0x04, 0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x12, 0x34, 0x03};
  const Bytes other = {0x01, 0x2F, 0x04, 0x00, 0x02, 0xDD, 0xEE, 0x00, 0x00, 0x03};
  EXPECT_EQ(readFile(dir, "serial.dump", frame, true).records,
            (std::vector<Bytes>{{0x00, 0x00, 0x00, 0x08, 0x02, 0xAA, 0xBB, 0xCC}}));
  EXPECT_EQ(readFile(dir, "serial.dump", Bytes{0x55, 0x2F, 0x04} + frame + other, false).records,
            (std::vector<Bytes>{{0x02, 0xAA, 0xBB, 0xCC}, {0x02, 0xDD, 0xEE}}));
  // The second 0x01 is taken as the (wrong) second byte of the first: that
  // frame is not found.
  EXPECT_EQ(readFile(dir, "serial.dump", Bytes{0x01} + frame + other, false).records,
            (std::vector<Bytes>{{0x02, 0xDD, 0xEE}}));
  // A frame without its end byte is dropped; the next comes out on its own.
  Bytes broken = frame;
  broken.back() = 0x04;
  EXPECT_EQ(readFile(dir, "serial.dump", broken + other, false).records,
            (std::vector<Bytes>{{0x02, 0xDD, 0xEE}}));
  // The name's case counts: this is a native log without magic.
  EXPECT_NE(readFile(dir, "serial.DUMP", frame, false).records,
            (std::vector<Bytes>{{0x02, 0xAA, 0xBB, 0xCC}}));
}

// A node's configuration file is one type-4 record of exactly its bytes: the
// counted size stays as it is, but no padding zeros join the content.
TEST(BinaryReader, ConfigurationFileIsOneRecordOfItsBytes) {
  TempDir dir;
  Bytes content(20);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(0x14 + i);
  WriteFileBytes(dir.File("CONFIG.CFG"), content);
  LogCapture quiet(-2);
  BinaryReader reader(dir.File("CONFIG.CFG"), false);
  EXPECT_EQ(reader.GetSize(), 105u);
  EXPECT_EQ(reader.GetLengthBytes(), 4u);
  Bytes got;
  uint64_t skipped = 0;
  ASSERT_TRUE(reader.ReadSegment(got, true, skipped));
  EXPECT_EQ(got, (Bytes{0x00, 0x00, 0x00, 0x19, 0x04} + content));
  EXPECT_EQ(reader.GetSize(), 105u);
  EXPECT_EQ(reader.GetPosition(), reader.GetSize());
  EXPECT_FALSE(reader.ReadSegment(got, true, skipped));

  BinaryReader bare(dir.File("CONFIG.CFG"), false);
  ASSERT_TRUE(bare.ReadSegment(got, false, skipped));
  EXPECT_EQ(got, (Bytes{0x04} + content));

  // Only the exact name: config.cfg is a native log without magic (here one
  // 1-byte-length record of the whole 20 bytes).
  const Read lower = readFile(dir, "config.cfg", content, false);
  EXPECT_EQ(lower.records, std::vector<Bytes>{tail(content, 1)});
}

// A compressed log appended to in two sessions reads as one log.
TEST(BinaryReader, CompressedLogOfTwoSessions) {
  TempDir dir;
  const Bytes r1 = record(40, 2, 0x01);
  const Bytes r2 = sampleRecord(30);
  const Bytes r3 = record(2000, 2, 0x03);
  for (const char* name : {"two.vmlog.gz", "two.vmlog.bz2", "two.vmlog.z"}) {
    SCOPED_TRACE(name);
    const std::wstring file = dir.File(name);
    const auto write = [&file](const Bytes& bytes, std::ios_base::openmode mode) {
      CompressedWriter out(file, mode | std::ios_base::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    };
    write(kMagic + r1 + r2, std::ios_base::out);
    write(r3, std::ios_base::out | std::ios_base::app);
    LogCapture quiet(-2);
    BinaryReader reader(file, true);
    EXPECT_EQ(reader.GetSize(), 5u + 100 * 21);
    const Read r = readAll(reader, true);
    EXPECT_EQ(r.records, (std::vector<Bytes>{r1, r2, r3}));
    EXPECT_EQ(r.skipped.back(), 0u);
  }
}

// A worker asked to stop while a long damaged stretch is scanned leaves the
// read at the scan's interruption point.
TEST(BinaryReaderConcurrent, InterruptionEndsTheScan) {
  TempDir dir;
  const Bytes content = kMagic + record(20, 2, 0x11) + u32(0xFFFFFF) + Bytes(50000, 0x00);
  WriteFileBytes(dir.File("long.vmlog"), content);
  LogCapture quiet(-2);
  BinaryReader reader(dir.File("long.vmlog"), true);
  std::promise<void> interruptRequested;
  std::shared_future<void> go = interruptRequested.get_future().share();
  bool interrupted = false;
  size_t records = 0;
  std::jthread worker([&](std::stop_token stopToken) {
    const JobStop job(std::move(stopToken));
    go.wait();  // the request stays pending until the reader's stop point
    Bytes got;
    uint64_t skipped = 0;
    try {
      while (reader.ReadSegment(got, true, skipped)) ++records;
    } catch (const JobStopped&) {
      interrupted = true;
    }
  });
  worker.request_stop();
  interruptRequested.set_value();
  worker.join();
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(records, 1u);
  EXPECT_LT(reader.GetPosition(), reader.GetSize());
}

// The in-place form hands out what the copying form does, record for record,
// for every kind of input: each record read before the next call (held
// records are views of the input's bytes, the rest of `storage`), the same
// skips and positions, and after the last call the record the copying form
// leaves in its vector.
TEST(BinaryReader, InPlaceRecordsMatchCopiedRecords) {
  TempDir dir;
  Bytes longLog = kMagic;
  for (uint32_t i = 0; longLog.size() < 200000; ++i) {
    longLog = longLog + sampleRecord(static_cast<uint8_t>(1 + i % 250), static_cast<uint8_t>(i));
  }
  const Bytes frame = {0x01, 0x2F, 0x04, 0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x12, 0x34, 0x03};
  const Bytes whole = record(100, 2, 0x44);
  const struct {
    const char* name;
    Bytes content;
  } cases[] = {
      {"long.vmlog", longLog},
      {"damaged.vmlog", kMagic + record(20, 2, 0x11) + u32(8197) + sampleRecord(12) +
                            Bytes(37, 0x00) + sampleRecord(9) + record(30, 2, 0x22)},
      {"resync-fails.vmlog", kMagic + sampleRecord(14) + u32(0xFFFF) + Bytes(300, 0x00)},
      {"end.vmlog", kMagic + record(95, 2, 0x11) + u32(0xFFFF)},
      {"cut.vmlog", kMagic + record(12, 2, 0x21) + Bytes(whole.begin(), whole.begin() + 60)},
      {"one.vmlog", kMagic + Bytes{0x0A, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 0x03, 0x05, 0x99, 0x00}},
      {"magic-only.vmlog", kMagic},
      {"serial.dump", frame + frame},
      {"CONFIG.CFG", Bytes(20, 0x14)},
  };
  LogCapture quiet(-2);
  for (const auto& c : cases) {
    WriteFileBytes(dir.File(c.name), c.content);
    for (const bool withLength : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withLength ? " with lengths" : " without lengths"));
      BinaryReader copying(dir.File(c.name), false);
      BinaryReader inPlace(dir.File(c.name), false);
      Bytes copied;
      std::span<const uint8_t> viewed;
      Bytes storage;
      uint64_t copiedSkip = 0;
      uint64_t viewedSkip = 0;
      size_t count = 0;
      for (;;) {
        const bool more = copying.ReadSegment(copied, withLength, copiedSkip);
        ASSERT_EQ(inPlace.ReadSegment(viewed, storage, withLength, viewedSkip), more) << count;
        EXPECT_EQ(Bytes(viewed.begin(), viewed.end()), copied) << count;
        EXPECT_EQ(viewedSkip, copiedSkip) << count;
        EXPECT_EQ(inPlace.GetPosition(), copying.GetPosition()) << count;
        EXPECT_EQ(inPlace.GetLengthBytes(), copying.GetLengthBytes()) << count;
        if (!more) break;
        ASSERT_LT(++count, c.content.size()) << "reading does not end";
      }
      if (c.content.size() > kMagic.size()) {
        EXPECT_GT(count + copiedSkip, 0u) << "nothing read";
      }
    }
  }
}

// Damaged inputs of every kind: reading never goes wrong, the position never
// passes the counted size, and no record exceeds what the kind allows.
TEST(BinaryReader, MutatedInputs) {
  TempDir dir;
  const Bytes nativeLog = kMagic + record(12, 2, 0x21) + sampleRecord(14) + u32(8300) +
                          Bytes(6, 0x00) + sampleRecord(9) + record(5, 3, 0) + record(40, 2, 0x66);
  const Bytes capture = Bytes{0x01, 0x2F, 0x04, 0x00, 0x03, 0xAA, 0xBB, 0xCC, 0x12, 0x34, 0x03} +
                        Bytes{0x7E, 0x01, 0x2F, 0x04, 0x00, 0x01, 0xDD, 0x00, 0x00, 0x03};
  const struct {
    const char* name;
    const Bytes& valid;
    size_t maxRecord;
  } inputs[] = {{"m.vmlog", nativeLog, 8196}, {"m.dump", capture, 65535 + 5}};
  LogCapture quiet(-2);
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.name);
    const std::wstring file = dir.File(in.name);
    const auto stats = test::MutateAndParse(
        in.valid,
        [&](const uint8_t* data, size_t size) {
          WriteFileBytes(file, Bytes(data, data + size));
          BinaryReader reader(file, false);
          Bytes got;
          uint64_t skipped = 0;
          size_t count = 0;
          while (reader.ReadSegment(got, true, skipped)) {
            EXPECT_LE(got.size(), in.maxRecord);
            EXPECT_LE(reader.GetPosition(), reader.GetSize());
            ASSERT_LE(++count, size + 1);
          }
          EXPECT_LE(skipped, reader.GetSize());
        },
        300);
    EXPECT_EQ(stats.rejected, 0u);
  }
}

}  // namespace binary_reader_test
}  // namespace velmora
