// The native log writer: golden records, the file header and the node
// information in front of each file's records, the exist behaviours, the size
// and duration limits with the names of the following files, and files
// downloaded from a node (configuration files, node logs, other files; chunks
// out of order, beyond the size, under compressed names; the node's times).

#include <gtest/gtest.h>
#include <algorithm>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VmlogTestSource.h"
#include "data/BinaryReader.h"
#include "data/ByteCodec.h"
#include "data/FlashFile.h"
#include "data/Utils.h"
#include "io/headers/QDPHeader.h"
#include "io/logger/DecompressedReader.h"
#include "io/logger/VmlogWriter.h"
#include "support/FakeFlashFileTransform.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace vmlog_writer_test {

using Bytes = std::vector<uint8_t>;
using test::FileNames;
using test::LogCapture;
using test::ReadFileBytes;
using test::ReadRecords;
using test::TempDir;
using test::VmlogTestSource;
using test::WriteFileBytes;

// The magic stands in front of the records and is not one itself: ReadRecords hands out nothing
// for it, so index 0 of its result is the first record behind these five bytes.
const Bytes kMagic{'V', 'M', 'L', 'O', 'G'};

// Joins the parts in the order given, without separators, so an expected file can be spelled out
// as header, node information and records.
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::string n(const std::wstring& s) { return utils::wstr2str(s); }

// The creation time is fixed, so that encoding the same information in the writer and in an
// expectation gives identical bytes.
LogWriterSourceInfo describedAs(const std::wstring& description) {
  LogWriterSourceInfo info(L"");
  info.createDate = 1700000000;
  info.description = description;
  return info;
}

// Leaves the size and duration limits at their defaults; tests that need one set it on the result.
// With the default information no source record is written, and the magic alone forms the header.
LogWriterSettings settingsFor(const std::wstring& logfile, ExistBehaviour behaviour,
                              const LogWriterSourceInfo& info = LogWriterSourceInfo(L"")) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = logfile;
  s.fileSettings.existBehaviour = behaviour;
  s.sourceInfo = info;
  return s;
}

// The bytes of a node's file: a pattern that shows misplaced chunks.
Bytes nodeFile(size_t size) {
  // The factor 7 alone would repeat every 256 bytes; adding i / 251 breaks that, so b[0] is 0 but
  // b[256] is 1793 mod 256 = 1. Chunks of 100 bytes start with 0, 188 and 120, so swapped ones
  // show up in a comparison.
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}
// Half-open range: `from` is included, `to` is not. Both must lie within the bytes, as nothing is
// checked here.
Bytes slice(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(to));
}

// A received data message record of `size` bytes in all.
Bytes messageRecord(uint32_t node, uint32_t sn, size_t size) {
  // The 18 bytes are what stands before the payload: 4 for the length, 1 for the record type, 6
  // for the addressing, 6 for the framing and 1 for the data marker. A size below 18 would wrap
  // around to a huge payload.
  return VmlogWriter::CreateMessageRecord(node, sn, false, Bytes(size - 18, 0x5A));
}

// Serves plain files as well as gzip and bzip2 ones, so one comparison fits each of the download
// names.
Bytes decompressed(const std::wstring& path) {
  DecompressedReader in(path, std::ios_base::in | std::ios_base::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(VmlogWriterRecords, GoldenBytes) {
  // The big-endian length counts its own four bytes and the type byte: 4 + 1 + 0 = 5 here, and 4 +
  // 1 + 2 = 7 for the two-byte payload below.
  EXPECT_EQ(VmlogWriter::CreateRecord({}, 3), (Bytes{0x00, 0x00, 0x00, 0x05, 0x03}));
  EXPECT_EQ(VmlogWriter::CreateRecord({0xAA, 0xBB}, 2),
            (Bytes{0x00, 0x00, 0x00, 0x07, 0x02, 0xAA, 0xBB}));
  // The routed argument appears as 0x20 in the second addressing byte. The node and sequence
  // numbers consist of differing bytes, so a wrong byte order cannot pass.
  EXPECT_EQ(VmlogWriter::CreateMessageRecord(0x1234, 0x01020304, true, {0xAA, 0xBB}),
            (Bytes{0x00, 0x00, 0x00, 0x14, 0x02,        // length 20, message
                   0x02, 0x20, 0x00, 0x00, 0x12, 0x34,  // addressing, routed, from 0x1234
                   0x08, 0x00, 0x01, 0x02, 0x03, 0x04,  // framing: slot 0, sequence number
                   0x06,                                // data
                   0xAA, 0xBB}));

  // Node information: a version record of 16 + n bytes, a serial-number
  // record of 16 + 8, a configuration record of 12 + c.
  const DeviceInfo routed = VmlogTestSource::Identity(0x0102, DeviceConnection::Routed, true);
  // The replies are copied into the records unchanged. With 5 bytes the version record comes to 16
  // + 5 = 21 (0x15), and with 8 the serial-number record to 24 (0x18).
  const Bytes version = VmlogTestSource::VersionReply(0x0102);
  const Bytes serial = VmlogTestSource::SerialReply(0x0102);
  EXPECT_EQ(VmlogWriter::CreateDeviceInfoRecords(0x0102, routed, true),
            concat({{0x00, 0x00, 0x00, 0x15, 0x02, 0x02, 0x20, 0x00, 0x00, 0x01, 0x02, 0x01, 0x10,
                     0x43, 0x01, 0xFF},
                    version,
                    {0x00, 0x00, 0x00, 0x18, 0x02, 0x02, 0x20, 0x00, 0x00, 0x01, 0x02, 0x01, 0x10,
                     0x42, 0x01, 0xFF},
                    serial}));
  // Without a serial-number reply its record is left out altogether rather than written empty, and
  // an unrouted node has 0x00 where the routed one has 0x20.
  EXPECT_EQ(VmlogWriter::CreateDeviceInfoRecords(
                7, VmlogTestSource::Identity(7, DeviceConnection::Serial, false), false),
            concat({{0x00, 0x00, 0x00, 0x15, 0x02, 0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x01, 0x10,
                     0x43, 0x01, 0xFF},
                    VmlogTestSource::VersionReply(7)}));
  // An identity without any reply yields no bytes, so callers can append the result without asking
  // first.
  EXPECT_TRUE(VmlogWriter::CreateDeviceInfoRecords(7, DeviceInfo(), false).empty());

  const Bytes container = VmlogTestSource::Sampling().GetBytes();
  // Only the lowest length byte is computed and the upper three are written as zero, so this
  // expectation holds while 12 plus the container stays below 256.
  EXPECT_EQ(VmlogWriter::CreateConfigRecord(9, VmlogTestSource::Sampling(), false),
            concat({{0x00, 0x00, 0x00, static_cast<uint8_t>(12 + container.size()), 0x02, 0x02,
                     0x00, 0x00, 0x00, 0x00, 0x09, 0x06},
                    container}));
}

TEST(VmlogWriterRecords, ConfigurationBeyondTheMessageBufferIsLeftOut) {
  // Request entries from text are unbounded: 750 of them need 3006 bytes.
  std::wstring hex;
  // Each round adds eight hex digits, which are 4 bytes, so the entries alone make up 3000 of the
  // 3006 bytes that the log message counts.
  for (int i = 0; i < 750; ++i) hex += L"40040201";
  const VelmoraConfig big(L"VelmoraConfig --isRequest=true --dbf=\"DBF --firstLen=5 --dbf=1" +
                          std::wstring(13, L'0') + L"1\" --requestData=" + hex);
  LogCapture log(0);
  // A configuration that does not fit gives an empty result and a log line, not a shortened
  // record, which a reader would take for a complete one.
  EXPECT_TRUE(VmlogWriter::CreateConfigRecord(1, big, false).empty());
  EXPECT_TRUE(log.Contains("configuration of node 1 needs 3006 bytes; not logged"));
}

TEST(VmlogWriter, EachFileStartsWithHeaderAndNodeInformation) {
  TempDir dir;
  auto source = std::make_shared<VmlogTestSource>();
  source->AddNode(1, DeviceConnection::Routed);
  // The second node differs from the first in link and in the missing serial number, so the file
  // must show three information records for node 1 but two for node 2.
  source->AddNode(2, DeviceConnection::Serial, false);
  const auto info = describedAs(L"bench run");
  const std::wstring path = dir.File("run.vmlog");
  const Bytes first = messageRecord(1, 10, 40);
  const Bytes second = messageRecord(2, 11, 50);
  {
    // The writer lives in a block of its own, so that its destructor has closed the file before
    // the bytes are compared.
    VmlogWriter writer(settingsFor(path, ExistBehaviour::Overwrite, info), L"COM7", 0,
                       FlashFileItem(), DeviceInfo(), true, source);
    EXPECT_EQ(writer.GetFileName(), path);
    // Offset -1 means appending. The record that arrives through Received must end up behind it in
    // the same way.
    writer.WriteToFile(first, -1);
    writer.Received(L"COM7", second);
  }
  // The information of both nodes comes ahead of the first record, even though that record belongs
  // to node 1 only. The routed flag follows the link of each node: true for node 1, false for node
  // 2.
  const Bytes expected = concat({
      kMagic,
      VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info), 3),
      VmlogWriter::CreateDeviceInfoRecords(1, source->Device(1), true),
      VmlogWriter::CreateConfigRecord(1, VmlogTestSource::Sampling(), true),
      VmlogWriter::CreateDeviceInfoRecords(2, source->Device(2), false),
      VmlogWriter::CreateConfigRecord(2, VmlogTestSource::Sampling(), false),
      first,
      second,
  });
  EXPECT_EQ(ReadFileBytes(path), expected);

  // Read back: the parser finds each node's identity and configuration in
  // front of its data.
  test::FakeFlashFileTransform transform;
  // Collects node and kind of each record in file order, so the final comparison checks the
  // sequence as well as the contents.
  std::vector<std::pair<uint32_t, std::string>> seen;
  uint32_t node = 0;
  for (const Bytes& record : ReadRecords(path)) {
    // Parsing starts at offset 4, behind the length field. The node of the previous record is
    // passed in and updated afterwards, as the parser expects to be told the current one.
    FlashFile f(record, 4, transform, node);
    node = f.nodeID;
    // The later checks override the earlier ones, and a payload counts as data only when no
    // configuration was found, so a configuration record is never listed as data.
    std::string what = f.sourceInfo ? "info" : f.serviceResponse ? "service" : "";
    if (!f.configs->empty()) what = "config";
    if (f.payloadOffset != 0 && f.configs->empty()) what = "data";
    seen.emplace_back(node, what);
  }
  // The source information carries no node, so it is listed under the starting value 0.
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, std::string>>{{0, "info"},
                                                                 {1, "service"},
                                                                 {1, "service"},
                                                                 {1, "config"},
                                                                 {2, "service"},
                                                                 {2, "config"},
                                                                 {1, "data"},
                                                                 {2, "data"}}));
}

TEST(VmlogWriter, OpeningFollowsTheExistBehaviourAndTheSourceInformation) {
  const auto info = describedAs(L"x");
  const Bytes infoRecord = VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info), 3);
  // The earlier file holds a complete header and a record of the same node, so a second header or
  // a lost record after appending would be noticed.
  const Bytes earlier = concat({kMagic, messageRecord(4, 1, 30)});
  const Bytes record = messageRecord(4, 2, 30);
  const Bytes nodeInfo =
      concat({VmlogWriter::CreateDeviceInfoRecords(
                  4, VmlogTestSource::Identity(4, DeviceConnection::Serial, true), false),
              VmlogWriter::CreateConfigRecord(4, VmlogTestSource::Sampling(), false)});
  // Each case gives the file after opening alone and after one record. The difference between the
  // two shows that node information is written with the first record, not when the file is opened.
  struct Case {
    const char* what;
    ExistBehaviour behaviour;
    std::optional<Bytes> existing;
    LogWriterSourceInfo info;
    bool writeSourceInfo;
    Bytes atOpen;      // the file after construction and Close
    Bytes afterWrite;  // the file after one record
  };
  // Appending to an existing file adds neither magic nor source information, but the node
  // information is repeated in front of the new record. Appending to a new file behaves like
  // overwriting.
  const Case cases[] = {
      {"overwrite an existing file", ExistBehaviour::Overwrite, earlier, info, true,
       concat({kMagic, infoRecord}), concat({kMagic, infoRecord, nodeInfo, record})},
      {"append to an existing file", ExistBehaviour::Append, earlier, info, true, earlier,
       concat({earlier, nodeInfo, record})},
      {"append to a new file", ExistBehaviour::Append, std::nullopt, info, true,
       concat({kMagic, infoRecord}), concat({kMagic, infoRecord, nodeInfo, record})},
      {"no source information", ExistBehaviour::Overwrite, std::nullopt, LogWriterSourceInfo(L""),
       true, kMagic, concat({kMagic, nodeInfo, record})},
      {"source information not wanted", ExistBehaviour::Overwrite, std::nullopt, info, false,
       kMagic, concat({kMagic, nodeInfo, record})},
  };
  for (const Case& c : cases) {
    // Both variants start in a fresh directory, since a file left by the first would change what
    // Append and Overwrite find in the second.
    for (const bool write : {false, true}) {
      TempDir dir;
      auto source = std::make_shared<VmlogTestSource>();
      source->AddNode(4);
      const std::wstring path = dir.File("run.vmlog");
      if (c.existing) WriteFileBytes(path, *c.existing);
      VmlogWriter writer(settingsFor(path, c.behaviour, c.info), L"COM1", 0, FlashFileItem(),
                         DeviceInfo(), c.writeSourceInfo, source);
      if (write) writer.WriteToFile(record, -1);
      // The writer is still in scope when the file is read, so it has to be closed here for the
      // bytes to be complete.
      writer.Close();
      EXPECT_EQ(ReadFileBytes(path), write ? c.afterWrite : c.atOpen) << c.what;
    }
  }
}

// Traced: 5 + 69 + 60 = 134 bytes are below 150, so a second record follows and makes 194; the
// next write then starts a new file. The limit is checked before a write, not after it, so six
// records leave three files and no empty fourth.
TEST(VmlogWriter, SizeLimitStartsTheNextNumberedFile) {
  // One node's information takes 69 bytes: each file holds the header, the
  // node information and two 60-byte records before it reaches 150 bytes.
  struct Case {
    const char* what;
    ExistBehaviour behaviour;
    const char* logfile;
    bool existingLargeFile;
    std::vector<std::string> files;  // the files written, in order
  };
  // Auto-numbering uses a name that already ends in a number as it stands if it is free, hence
  // run_5 first, while a plain run.vmlog becomes run_1. The other behaviours start with the plain
  // name and number only the following files.
  const Case cases[] = {
      {"overwrite",
       ExistBehaviour::Overwrite,
       "run.vmlog",
       false,
       {"run.vmlog", "run_1.vmlog", "run_2.vmlog"}},
      {"append, the file above the limit already",
       ExistBehaviour::Append,
       "run.vmlog",
       true,
       {"run_1.vmlog", "run_2.vmlog", "run_3.vmlog"}},
      {"auto-number",
       ExistBehaviour::AutoNumber,
       "run.vmlog",
       false,
       {"run_1.vmlog", "run_2.vmlog", "run_3.vmlog"}},
      {"auto-number from a numbered name",
       ExistBehaviour::AutoNumber,
       "run_5.vmlog",
       false,
       {"run_5.vmlog", "run_6.vmlog", "run_7.vmlog"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto source = std::make_shared<VmlogTestSource>();
    source->AddNode(3);
    // At 305 bytes this file is over the limit before anything is written, so the first record
    // must already go to run_1 and leave these bytes untouched.
    const Bytes large = concat({kMagic, Bytes(300, 0)});
    if (c.existingLargeFile) WriteFileBytes(dir.File(c.logfile), large);
    auto settings = settingsFor(dir.File(c.logfile), c.behaviour);
    settings.fileSettings.maxFileSize = 150;
    std::vector<Bytes> records;
    {
      VmlogWriter writer(settings, L"COM3", 0, FlashFileItem(), DeviceInfo(), true, source);
      for (uint32_t i = 0; i < 6; ++i) {
        records.push_back(messageRecord(3, i, 60));
        writer.WriteToFile(records.back(), -1);
      }
    }
    std::vector<std::string> expectedNames = c.files;
    if (c.existingLargeFile) {
      EXPECT_EQ(ReadFileBytes(dir.File(c.logfile)), large) << c.what;
      // The untouched file is in the directory too. The list is sorted again because FileNames
      // returns its names sorted.
      expectedNames.insert(expectedNames.begin(), c.logfile);
      std::sort(expectedNames.begin(), expectedNames.end());
    }
    EXPECT_EQ(FileNames(dir.Path()), expectedNames) << c.what;
    for (size_t f = 0; f < c.files.size(); ++f) {
      const auto read = ReadRecords(dir.File(c.files[f]));
      // Version, serial number and configuration, then two records.
      ASSERT_EQ(read.size(), 5u) << c.what << " " << c.files[f];
      // Bytes 7 to 10 of a record hold the node number, big-endian, so the last two must read 0
      // and 3 for node 3.
      EXPECT_EQ(read[0][9], 0x00) << c.what;
      EXPECT_EQ(read[0][10], 0x03) << c.what;
      // File f holds the records 2f and 2f + 1; the second file, f = 1, has records 2 and 3.
      EXPECT_EQ(read[3], records[2 * f]) << c.what;
      EXPECT_EQ(read[4], records[2 * f + 1]) << c.what;
    }
  }
}

TEST(VmlogWriter, DateTimeRotationWithinOneSecondTakesANumber) {
  TempDir dir;
  auto source = std::make_shared<VmlogTestSource>();
  source->AddNode(3);
  auto settings = settingsFor(dir.File("run.vmlog"), ExistBehaviour::DateTimeUTC);
  settings.fileSettings.maxFileSize = 1;  // every write starts a file
  std::vector<Bytes> records;
  {
    VmlogWriter writer(settings, L"COM3", 0, FlashFileItem(), DeviceInfo(), true, source);
    for (uint32_t i = 0; i < 4; ++i) {
      records.push_back(messageRecord(3, i, 40));
      writer.WriteToFile(records.back(), -1);
    }
  }
  // The opening file and one per write; none overwritten, so every record is
  // in its own file behind the node information.
  const auto names = FileNames(dir.Path());
  // The opening file has its 5-byte header, which is already over the limit of 1, so even the
  // first write moves on: 1 + 4 writes = 5 files.
  ASSERT_EQ(names.size(), 5u);
  std::vector<Bytes> found;
  for (const auto& name : names) {
    // The date and time take the first 15 characters of the name, and the configured name follows
    // behind an underscore.
    EXPECT_EQ(name.substr(15, 4), "_run") << name;
    const auto read = ReadRecords(dir.File(name));
    // A file with a record has four: version, serial number, configuration and data. The opening
    // file has only its header and yields none, so it is passed over here.
    if (read.size() == 4) found.push_back(read[3]);
  }
  // The order of the file names need not be the order of writing, so both sides are sorted and
  // compared as collections.
  std::sort(found.begin(), found.end());
  std::sort(records.begin(), records.end());
  EXPECT_EQ(found, records);
}

TEST(VmlogWriter, DurationLimitFollowsTheSourcesSampleTime) {
  struct Case {
    const char* what;
    const char* logfile;
    std::vector<std::optional<double>> times;  // the source's latest time at each write
    std::vector<size_t> recordsPerFile;
  };
  // In the second case the write at 1060 opens the second file, but its time counts from the next
  // write: 1129 - 1070 = 59 stays, 1130 - 1070 = 60 starts the third. Counted from 1060, the write
  // at 1129 would already have moved on.
  const Case cases[] = {
      {"no transformer: no limit", "run.vmlog", {std::nullopt, std::nullopt, std::nullopt}, {3}},
      {"60 s after the first write",
       "run.vmlog",
       {1000.0, 1030.0, 1059.9, 1060.0, 1070.0, 1129.0, 1130.0},
       {3, 3, 1}},
      {"compressed files", "run.vmlog.gz", {1000.0, 1060.0, 1061.0, 1121.0}, {1, 2, 1}},
      {"all within the limit", "run.vmlog", {5.0, 20.0, 64.0}, {3}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // No nodes are added, so a file contains data records only and its record count equals the
    // number of writes it took.
    auto source = std::make_shared<VmlogTestSource>();
    auto settings = settingsFor(dir.File(c.logfile), ExistBehaviour::AutoNumber);
    settings.fileSettings.maxDuration = 60;
    {
      VmlogWriter writer(settings, L"COM3", 0, FlashFileItem(), DeviceInfo(), true, source);
      uint32_t sn = 0;
      for (const auto& time : c.times) {
        // The time has to be set before the write, because the writer asks the source for it when
        // deciding whether to start the next file.
        source->SetLatestTimestamp(time);
        writer.WriteToFile(messageRecord(3, sn++, 30), -1);
      }
    }
    const auto names = FileNames(dir.Path());
    ASSERT_EQ(names.size(), c.recordsPerFile.size()) << c.what;
    for (size_t f = 0; f < names.size(); ++f) {
      // The first three characters, "run", are cut off and the rest kept, so "run.vmlog.gz" gives
      // "run_1.vmlog.gz": the number goes in front of both extensions.
      EXPECT_EQ(names[f], "run_" + std::to_string(f + 1) + std::string(c.logfile).substr(3))
          << c.what;
      EXPECT_EQ(ReadRecords(dir.File(names[f])).size(), c.recordsPerFile[f]) << c.what;
    }
  }
}

TEST(VmlogWriter, ClosedOrDisabledWritersWriteNothing) {
  TempDir dir;
  const std::wstring path = dir.File("run.vmlog");
  VmlogWriter writer(settingsFor(path, ExistBehaviour::Overwrite), L"COM1", 0, FlashFileItem(),
                     DeviceInfo(), true, std::make_shared<VmlogTestSource>());
  const Bytes record = messageRecord(1, 1, 20);
  writer.WriteToFile(record, -1);
  {
    LogCapture log(0);
    // A negative offset other than -1 is refused with a log line. The comparison further down
    // finds the first record only, so nothing of this write reaches the file.
    writer.WriteToFile(record, -3);
    EXPECT_TRUE(log.Contains("offset -3 is no file position"));
  }
  writer.Close();
  // A write after Close is ignored and a second Close does nothing; the file keeps exactly what it
  // had at the first Close.
  writer.WriteToFile(record, -1);
  writer.Close();
  EXPECT_EQ(ReadFileBytes(path), concat({kMagic, record}));
  EXPECT_EQ(writer.GetFileName(), L"");

  auto settings = settingsFor(dir.File("off.vmlog"), ExistBehaviour::Overwrite);
  // Disabling stops the records, not the file: it is still created with its magic. No source is
  // needed for that, so a null one is passed.
  settings.fileSettings.enableLogging = false;
  {
    VmlogWriter off(settings, L"COM1", 0, FlashFileItem(), DeviceInfo(), true, nullptr);
    off.WriteToFile(record, -1);
  }
  EXPECT_EQ(ReadFileBytes(dir.File("off.vmlog")), kMagic);

  LogCapture log(0);
  // An empty file name leaves the writer without any output. The constructor reports this in the
  // log instead of failing.
  VmlogWriter nameless(settingsFor(L"", ExistBehaviour::Overwrite), L"COM1", 0, FlashFileItem(),
                       DeviceInfo(), true, nullptr);
  EXPECT_TRUE(log.Contains("no output"));
  EXPECT_EQ(nameless.GetFileName(), L"");
}

// ---- downloads ----

struct Download {
  // Kept beside the writer because GetFileName turns empty once the writer is closed, and the
  // tests read the file after that.
  std::wstring path;
  std::unique_ptr<VmlogWriter> writer;
};

// Starts a download from node 5. The item's name and size decide how chunks are handled, and
// `device` is the identity that may be put in front of them.
Download startDownload(const TempDir& dir, const std::string& logfile, const FlashFileItem& item,
                       const DeviceInfo& device, std::shared_ptr<const LogContext> source = nullptr,
                       const LogWriterSourceInfo& info = LogWriterSourceInfo(L"")) {
  Download d;
  d.path = dir.File(logfile);
  d.writer = std::make_unique<VmlogWriter>(settingsFor(d.path, ExistBehaviour::Overwrite, info),
                                           L"COM4", 5, item, device, true, std::move(source));
  return d;
}

TEST(VmlogWriterDownload, ConfigurationFileBecomesOneConfigurationRecord) {
  TempDir dir;
  const Bytes content = nodeFile(100);
  // The routed link is deliberate: were it carried over into the identity records, their
  // addressing bytes would hold 0x20 and the comparison would fail.
  const DeviceInfo device = VmlogTestSource::Identity(5, DeviceConnection::Routed, true);
  const auto info = describedAs(L"download");
  LogCapture log(0);
  auto d =
      startDownload(dir, "cfg.vmlog", FlashFileItem(L"CONFIG.CFG", 100), device, nullptr, info);
  EXPECT_EQ(d.writer->GetRawFileSize(), 100u);
  // This chunk reaches the listed size of 100 bytes, which completes the file and closes its
  // stream. The same chunk written again therefore finds no stream and is refused.
  d.writer->WriteToFile(content, 0);
  EXPECT_TRUE(log.Contains("rawfile " + n(d.path) + " is complete"));
  d.writer->WriteToFile(content, 0);
  EXPECT_TRUE(log.Contains("no logstream"));
  // The shared stream check reports where the chunk was refused, not itself.
  const auto sites = log.Sites();
  const auto refusal = std::find_if(sites.begin(), sites.end(), [](const LogCapture::Site& site) {
    return site.message.find("no logstream") != std::string::npos;
  });
  ASSERT_NE(refusal, sites.end());
  // The log entry must name the method that refused the chunk, so that a reader of the log is led
  // to the caller of the check.
  EXPECT_EQ(refusal->function, "velmora::VmlogWriter::WriteChunk");

  // The node's identity is never routed in a download of its own file.
  EXPECT_EQ(ReadFileBytes(d.path),
            concat({kMagic,
                    VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info), 3),
                    VmlogWriter::CreateDeviceInfoRecords(5, device, false),
                    {0x00, 0x00, 0x00, 0x69, 0x04},
                    content}));
  const auto records = ReadRecords(d.path);
  // The four are source information, version, serial number and the configuration file itself,
  // whose length 0x69 is 4 + 1 + 100 = 105.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3], concat({{0x00, 0x00, 0x00, 0x69, 0x04}, content}));
}

TEST(VmlogWriterDownload, ChunksLandAtTheirOffsetsWhateverTheirOrder) {
  const Bytes content = nodeFile(300);
  const DeviceInfo device = VmlogTestSource::Identity(5, DeviceConnection::Serial, true);
  const Bytes identity = VmlogWriter::CreateDeviceInfoRecords(5, device, false);
  struct Case {
    const char* what;
    const wchar_t* remote;
    const char* logfile;
    DeviceInfo device;
    Bytes head;  // what precedes the node's bytes
  };
  // The remote name decides the head: a node log gets the magic and the identity, any other file
  // is stored byte for byte. The local name only selects the compression.
  const Case cases[] = {
      {"other file", L"DATA.BIN", "data.bin", device, {}},
      {"other file, gzip name", L"DATA.BIN", "data.bin.gz", device, {}},
      {"node log", L"NODE00.LOG", "node.vmlog", device, concat({kMagic, identity})},
      {"node log, bzip2 name", L"NODE00.LOG", "node.vmlog.bz2", device, concat({kMagic, identity})},
      // No identity to write, and the source's nodes are not written either:
      // node information would sit where the chunks land.
      {"node log without identity", L"NODE00.LOG", "bare.vmlog", DeviceInfo(), kMagic},
      {"lower-case log is another file", L"node00.log", "lower.bin", device, {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto source = std::make_shared<VmlogTestSource>();
    source->AddNode(5);
    source->AddNode(6);
    auto d = startDownload(dir, c.logfile, FlashFileItem(c.remote, 300), c.device, source);
    EXPECT_EQ(d.writer->GetFileName(), d.path) << c.what;
    // The chunk that reaches byte 300 has to come last, because it completes the file and later
    // ones would be refused. Offsets count from the start of the node's bytes, so offset 0 lands
    // right behind the head.
    for (const auto& [from, to] :
         std::vector<std::pair<size_t, size_t>>{{100, 200}, {0, 100}, {200, 300}}) {
      d.writer->WriteToFile(slice(content, from, to), static_cast<int64_t>(from));
    }
    // Destroying the writer finishes a compressed stream before it is read back.
    d.writer.reset();
    EXPECT_EQ(decompressed(d.path), concat({c.head, content})) << c.what;
    // The download leaves a single file, with no intermediate file beside it.
    EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{c.logfile}) << c.what;
  }
}

TEST(VmlogWriterDownload, NoNodeInformationWhereTheChunksLand) {
  // A node log shorter than the source's node information: anything the
  // writer put behind the header would outlast the chunks.
  TempDir dir;
  auto source = std::make_shared<VmlogTestSource>();
  source->AddNode(5);
  source->AddNode(6);
  // The two nodes would contribute 2 * 69 = 138 bytes. The 40 bytes of this log would overwrite
  // only the first part and leave 98 behind them.
  const Bytes content = nodeFile(40);
  auto d = startDownload(dir, "node.vmlog", FlashFileItem(L"NODE00.LOG", 40), DeviceInfo(), source);
  d.writer->WriteToFile(slice(content, 0, 20), 0);
  d.writer->WriteToFile(slice(content, 20, 40), 20);
  d.writer.reset();
  EXPECT_EQ(ReadFileBytes(d.path), concat({kMagic, content}));
}

TEST(VmlogWriterDownload, CompletionAndChunksOutsideTheFile) {
  const Bytes content = nodeFile(300);
  struct Chunk {
    size_t from, to;
  };
  struct Case {
    const char* what;
    uint32_t fileSize;
    std::vector<Chunk> chunks;
    Bytes expected;
    std::vector<std::string> logs;
  };
  // In the first case the chunk at 200 ends at the size, 300, and closes the file, so the two that
  // follow are refused and the gap before it reads as 200 zeros. In the third, the chunk from 200
  // to 300 crosses the size of 250 and is still written in full.
  const Case cases[] = {
      {"the chunk reaching the size completes the file",
       300,
       {{200, 300}, {0, 100}, {100, 200}},
       concat({Bytes(200, 0), slice(content, 200, 300)}),
       {"is complete", "no logstream"}},
      {"a chunk at the size is dropped",
       300,
       {{0, 100}, {300, 300 + 40}, {100, 300}},
       content,
       {"chunk at offset 300 of 40 bytes lies beyond", "is complete"}},
      {"a chunk starting inside is written whole",
       250,
       {{0, 200}, {200, 300}},
       content,
       {"is complete"}},
      {"unlisted size: no chunk is beyond, none completes",
       0xFFFFFFFF,
       {{100, 200}, {0, 100}, {200, 300}},
       content,
       {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    LogCapture log(0);
    auto d = startDownload(dir, "data.bin", FlashFileItem(L"DATA.BIN", c.fileSize), DeviceInfo());
    Bytes beyond(40, 0xEE);
    for (const Chunk& chunk : c.chunks) {
      // A chunk past the end of the content cannot be cut from it, so filler bytes stand in; their
      // value would be visible in the file if the chunk were not dropped.
      const Bytes bytes =
          chunk.to <= content.size() ? slice(content, chunk.from, chunk.to) : beyond;
      d.writer->WriteToFile(bytes, static_cast<int64_t>(chunk.from));
    }
    // With an unlisted size nothing completes the file, so it takes this call to close it before
    // it is read.
    d.writer->Close();
    EXPECT_EQ(ReadFileBytes(d.path), c.expected) << c.what;
    for (const auto& line : c.logs) EXPECT_TRUE(log.Contains(line)) << c.what << ": " << line;
    if (c.logs.empty()) {
      EXPECT_FALSE(log.Contains("is complete")) << c.what;
    }
  }
}

TEST(VmlogWriterDownload, NeverSplitByTheLimits) {
  TempDir dir;
  const Bytes content = nodeFile(200);
  auto settings = settingsFor(dir.File("data.bin"), ExistBehaviour::Overwrite);
  // Both limits would be exceeded by the first chunk of 50 bytes and by each step of 50 seconds. A
  // split would scatter chunks whose offsets refer to one file.
  settings.fileSettings.maxFileSize = 10;
  settings.fileSettings.maxDuration = 1;
  auto source = std::make_shared<VmlogTestSource>();
  source->SetLatestTimestamp(1000);
  VmlogWriter writer(settings, L"COM4", 5, FlashFileItem(L"DATA.BIN", 200), DeviceInfo(), true,
                     source);
  for (size_t at = 0; at < 200; at += 50) {
    source->SetLatestTimestamp(1000.0 + static_cast<double>(at));
    writer.WriteToFile(slice(content, at, at + 50), static_cast<int64_t>(at));
  }
  // The last chunk ends at 200, the listed size, so the file is already complete and closed
  // although the writer still exists.
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"data.bin"});
  EXPECT_EQ(ReadFileBytes(dir.File("data.bin")), content);
}

TEST(VmlogWriterDownload, NodeFileTimes) {
  struct Case {
    const char* what;
    bool use;
    uint32_t create, access, modify;
    const char* logfile;
    std::optional<time_t> atime, mtime;  // none: left as the file system set it
  };
  // A creation time of 0 keeps both other times from being applied, whereas an access time of 0
  // leaves out only itself and the write time is still set.
  const Case cases[] = {
      {"access and write times", true, 1600000000, 1500000000, 1400000000, "a.bin", 1500000000,
       1400000000},
      {"compressed download", true, 1600000000, 1500000000, 1400000000, "a.bin.gz", 1500000000,
       1400000000},
      {"no creation time: unchanged", true, 0, 1500000000, 1400000000, "b.bin", std::nullopt,
       std::nullopt},
      {"no access time", true, 1600000000, 0, 1400000000, "c.bin", std::nullopt, 1400000000},
      {"not wanted", false, 1600000000, 1500000000, 1400000000, "d.bin", std::nullopt,
       std::nullopt},
  };
  // The minute of slack allows for coarse file system times. The node's times lie years back, so
  // one applied by mistake still falls below this bound.
  const time_t before = std::time(nullptr) - 60;
  for (const Case& c : cases) {
    TempDir dir;
    auto settings = settingsFor(dir.File(c.logfile), ExistBehaviour::Overwrite);
    settings.fileSettings.useFlashCreateDate = c.use;
    VmlogWriter writer(settings, L"COM4", 5,
                       FlashFileItem(L"DATA.BIN", 20, c.create, c.access, c.modify), DeviceInfo(),
                       true, nullptr);
    writer.WriteToFile(nodeFile(20), 0);  // completes: the times are applied
    // The times are read before anything opens the file, as reading its contents could change the
    // access time. The writer still exists, so the times must have been set on completion and not
    // by its destructor.
    struct stat st {};
    ASSERT_EQ(::stat(n(dir.File(c.logfile)).c_str(), &st), 0) << c.what;
    if (c.atime) {
      EXPECT_EQ(st.st_atim.tv_sec, *c.atime) << c.what;
    } else {
      EXPECT_GE(st.st_atim.tv_sec, before) << c.what;
    }
    if (c.mtime) {
      EXPECT_EQ(st.st_mtim.tv_sec, *c.mtime) << c.what;
    } else {
      EXPECT_GE(st.st_mtim.tv_sec, before) << c.what;
    }
  }
}

}  // namespace vmlog_writer_test
}  // namespace velmora
