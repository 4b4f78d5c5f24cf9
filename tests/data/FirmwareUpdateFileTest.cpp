#include "data/FirmwareUpdateFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "support/FwuWriter.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace firmware_update_file_test {

using test::AsCarried;
using test::FwuImage;
using test::WriteFwu;

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Three targets that between them use every field: a named main target with
// a loader and two firmware segments, an unnamed one with an empty data file
// and an empty image, and one with a named data file and an empty segment.
FirmwareUpdateFile threeTargets(uint32_t formatVersion) {
  FirmwareUpdateFile p;
  p.packageVersion = 0x10800;
  p.formatVersion = formatVersion;
  p.hardwareType = 0x0E;
  p.firmwareID = 0xFFFFFFFF;
  p.revisionMask = 0x85;
  p.packageKind = 0xC3;

  TargetComponent main;
  main.version = 0x000D0001;
  main.pca = 0xAB123456;
  main.target = 0x100;
  main.updateTime = 45;
  main.name = "main board \xC3\xA9";
  main.loaderImage = {7, {{5, 0x08000000, {0xDE, 0xAD, 0xBE, 0xEF}}, {0, 0x08000100, {1}}}};
  main.firmwareImage = {
      8, {{0, 0x08001000, std::vector<uint8_t>(300, 0x5A)}, {3, 0xFFFFFFFF, {0x12, 0x34}}}};
  main.dataFile = BinaryFile{};
  p.targets.push_back(main);

  TargetComponent sub;
  sub.version = 0x000B0200;
  sub.pca = 0x00654321;
  sub.target = 3;
  sub.updateTime = 0xFFFFFFFF;
  sub.loaderImage = {0xFFFFFFFF, {}};
  sub.firmwareImage = {1, {{0, 0, {9, 8, 7}}}};
  sub.dataFile = BinaryFile{};
  p.targets.push_back(sub);

  TargetComponent data;
  data.version = 0x00010203;
  data.target = 0;
  data.name = "config";
  data.loaderImage = {2, {{0, 0x10, {}}}};
  data.firmwareImage = {3, {}};
  data.dataFile = BinaryFile{"CONFIG.CFG", {0xAA, 0xBB, 0xCC}};
  p.targets.push_back(data);
  return p;
}

void expectInvalid(const std::vector<uint8_t>& file, const std::string& what) {
  test::LogCapture log(0);
  try {
    FirmwareUpdateFile::FromFileBytes(file);
    ADD_FAILURE() << what << ": accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid fwu file.") << what;
  }
  EXPECT_TRUE(log.Contains("Invalid fwu file.")) << what;
}

// Every field at a hand-checked offset: a 1.8.0 package with one target
// holding a name, a loader, two firmware segments and a data file.
TEST(FirmwareUpdateFile, ReadsEveryFieldOfAGoldenPackage) {
  const std::vector<uint8_t> file = concat({
      bytesOf("DravikFWU"),
      {0x00, 0x01, 0x08, 0x00},  // packageVersion 1.8.0
      {0x00, 0x01, 0x08, 0x00},  // formatVersion 1.8.0
      {0x00, 0x00, 0x00, 0x0E},  // hardwareType
      {0x00, 0x00, 0x00, 0x05},  // revisionMask
      {0x02},                    // packageKind
      {0x00, 0x00, 0x00, 0xF0},  // firmwareID
      {0x00, 0x00, 0x00, 0x01},  // one target
      {0x00, 0x0D, 0x00, 0x01},  // version 0.13.1
      {0x00, 0x12, 0x34, 0x56},  // pca
      {0x00, 0x00, 0x01, 0x02},  // target
      {0x00, 0x00, 0x00, 0x3C},  // updateTime
      {0x00, 0x00, 0x00, 0x02, 'i', 'o'},
      {0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01},  // loader: id, one segment
      {0x05, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xDE, 0xAD, 0xBE, 0xEF},
      {0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02},  // firmware: id, two segments
      {0x00, 0x08, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03},
      {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0x00, 0x00, 0x00, 0x07, 'c', 'f', 'g', '.', 'b', 'i', 'n'},
      {0x00, 0x00, 0x00, 0x02, 0xAA, 0xBB},
  });

  FirmwareUpdateFile expected;
  expected.packageVersion = 0x10800;
  expected.formatVersion = 0x10800;
  expected.hardwareType = 14;
  expected.revisionMask = 5;
  expected.packageKind = 2;
  expected.firmwareID = 0xF0;
  TargetComponent t;
  t.version = 0x000D0001;
  t.pca = 0x123456;
  t.target = 0x102;
  t.updateTime = 60;
  t.name = "io";
  t.loaderImage = {7, {{5, 0x08000000, {0xDE, 0xAD, 0xBE, 0xEF}}}};
  t.firmwareImage = {8, {{0, 0x08001000, {1, 2, 3}}, {3, 0, {}}}};
  t.dataFile = BinaryFile{"cfg.bin", {0xAA, 0xBB}};
  expected.targets.push_back(t);

  EXPECT_EQ(FirmwareUpdateFile::FromFileBytes(file), expected);
  EXPECT_EQ(WriteFwu(expected).bytes, file);  // the test writer lays fields out as above

  FirmwareUpdateFile body;
  size_t position = FirmwareUpdateFile::kMagicSize;
  ASSERT_TRUE(body.Parse(file, position));
  EXPECT_EQ(position, file.size());
  ASSERT_EQ(body.targets.size(), 1u);
  const HexFile& firmware = body.targets[0].firmwareImage;
  ASSERT_NE(firmware.GetSegment(1), nullptr);
  EXPECT_EQ(firmware.GetSegment(1)->kind, 3);
  EXPECT_EQ(firmware.GetSegment(0)->address, 0x08001000u);
  EXPECT_EQ(firmware.GetSegment(2), nullptr);
  EXPECT_EQ(firmware.GetSegment(SIZE_MAX), nullptr);
}

// An old package: no kind, no firmware ID, no names, no data files.
TEST(FirmwareUpdateFile, ReadsAGoldenPackageOfFormat130) {
  const std::vector<uint8_t> file = concat({
      bytesOf("DravikFWU"),
      {0x00, 0x01, 0x02, 0x00},  // packageVersion 1.2.0
      {0x00, 0x01, 0x03, 0x00},  // formatVersion 1.3.0
      {0x00, 0x00, 0x00, 0x04},  // legacy code 4
      {0xFF, 0xFF, 0xFF, 0xFF},  // every revision
      {0x00, 0x00, 0x00, 0x01},
      {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
       0x0A},
      {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},  // loader without segments
      {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01},
      {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x77},  // kind 0 at 0x200, 1 byte
  });
  FirmwareUpdateFile expected;
  expected.packageVersion = 0x10200;
  expected.formatVersion = 0x10300;
  expected.hardwareType = 4;
  expected.revisionMask = 0xFFFFFFFF;
  TargetComponent t;
  t.version = 0x10000;
  t.pca = 42;
  t.updateTime = 10;
  t.loaderImage = {1, {}};
  t.firmwareImage = {2, {{0, 0x200, {0x77}}}};
  expected.targets.push_back(t);

  EXPECT_EQ(FirmwareUpdateFile::FromFileBytes(file), expected);
  EXPECT_EQ(WriteFwu(expected).bytes, file);
}

// formatVersion as read decides which optional fields exist: 1.4.0 adds the
// kind byte, 1.5.0 the firmware ID as well, 1.7.0 target names, 1.8.0 data
// files. Format 0 has none of them even in a 1.8.0 package.
TEST(FirmwareUpdateFile, FormatVersionGatesTheOptionalFields) {
  struct Case {
    uint32_t formatVersion;
    size_t countOffset;  // after the magic and the header
    size_t fixedTarget;  // bytes of the first target before its loader image
  };
  const size_t nameField = 4 + threeTargets(0).targets[0].name.size();
  const Case cases[] = {
      {0, 25, 16},
      {0x10300, 25, 16},
      {0x103FF, 25, 16},
      {0x10400, 26, 16},
      {0x10500, 30, 16},
      {0x10700, 30, 16 + nameField},
      {0x10800, 30, 16 + nameField},
      {0x10900, 30, 16 + nameField},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "formatVersion 0x" << std::hex << c.formatVersion);
    const FirmwareUpdateFile written = threeTargets(c.formatVersion);
    FwuImage image = WriteFwu(written);
    EXPECT_EQ(image.Offset("count"), c.countOffset);
    EXPECT_EQ(image.Offset("t0.loader") - image.Offset("t0"), c.fixedTarget);
    EXPECT_EQ(FirmwareUpdateFile::FromFileBytes(image.bytes), AsCarried(written));

    // Bytes after the last target are never read.
    image.bytes.insert(image.bytes.end(), {0x00, 0x00, 0x00, 0x07, 0xFF});
    FirmwareUpdateFile parsed;
    size_t position = FirmwareUpdateFile::kMagicSize;
    ASSERT_TRUE(parsed.Parse(image.bytes, position));
    EXPECT_EQ(position, image.Offset("end"));
    EXPECT_EQ(parsed, AsCarried(written));
  }
}

TEST(FirmwareUpdateFile, ZeroTargetsParse) {
  FirmwareUpdateFile empty;
  empty.packageVersion = 0x10300;
  empty.formatVersion = 0x10300;
  const FwuImage image = WriteFwu(empty);
  ASSERT_EQ(image.bytes.size(), 29u);
  const FirmwareUpdateFile parsed = FirmwareUpdateFile::FromFileBytes(image.bytes);
  EXPECT_TRUE(parsed.targets.empty());
  EXPECT_EQ(parsed.packageVersion, 0x10300u);
}

TEST(FirmwareUpdateFile, FilesWithoutMagicOrHeaderAreInvalid) {
  const std::vector<uint8_t> body = WriteFwu(threeTargets(0x10800), false).bytes;
  const struct {
    const char* what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"empty file", {}},
      {"short magic", bytesOf("DravikFW")},
      {"9-byte file", bytesOf("DravikFWU")},
      {"magic and 19 header bytes", concat({bytesOf("DravikFWU"), std::vector<uint8_t>(19, 0)})},
      {"last magic byte wrong", concat({bytesOf("DravikFWV"), body})},
      {"lower-case magic", concat({bytesOf("dravikfwu"), body})},
      {"magic shifted by a byte", concat({bytesOf(" DravikFW"), body})},
  };
  for (const auto& c : cases) expectInvalid(c.file, c.what);
}

// Every cut of a package fails, keeps the targets wholly before the cut, and
// stops inside the bytes; the whole-file reader gives nothing.
TEST(FirmwareUpdateFile, EveryTruncationFailsAndKeepsTheTargetsBeforeIt) {
  for (uint32_t format : {0u, 0x10400u, 0x10500u, 0x10700u, 0x10800u}) {
    SCOPED_TRACE(testing::Message() << "formatVersion 0x" << std::hex << format);
    const FwuImage image = WriteFwu(threeTargets(format));
    const std::vector<size_t> targetEnds = {image.Offset("t1"), image.Offset("t2"),
                                            image.Offset("end")};
    for (size_t length = FirmwareUpdateFile::kMagicSize; length < image.bytes.size(); ++length) {
      const std::vector<uint8_t> cut(image.bytes.begin(),
                                     image.bytes.begin() + static_cast<long>(length));
      FirmwareUpdateFile parsed;
      size_t position = FirmwareUpdateFile::kMagicSize;
      EXPECT_FALSE(parsed.Parse(cut, position)) << length;
      EXPECT_LE(position, length);
      size_t complete = 0;
      while (complete < targetEnds.size() && targetEnds[complete] <= length) ++complete;
      ASSERT_EQ(parsed.targets.size(), complete) << length;
      for (size_t i = 0; i < complete; ++i) {
        EXPECT_EQ(parsed.targets[i], AsCarried(threeTargets(format)).targets[i]);
      }
      EXPECT_THROW(FirmwareUpdateFile::FromFileBytes(cut), std::runtime_error);
    }
  }
}

// Counts and lengths that the bytes cannot hold, near 2^32 too (where
// position + length wraps on a 32-bit build), fail cleanly; no list is
// sized from a count.
TEST(FirmwareUpdateFile, HostileCountsAndLengthsFail) {
  const FwuImage valid = WriteFwu(threeTargets(0x10800));
  const auto remainingAfter = [&](const std::string& field) {
    return static_cast<uint32_t>(valid.bytes.size() - valid.Offset(field) - 4);
  };
  const struct {
    std::string field;
    uint32_t value;
    size_t targetsKept;
  } cases[] = {
      {"count", 0xFFFFFFFF, 3},
      {"count", 0x80000000, 3},
      {"count", 4, 3},
      {"t0.name", 0xFFFFFFFF, 0},
      {"t0.name", 0xFFFFFFF0, 0},
      {"t0.name", remainingAfter("t0.name") + 1, 0},
      {"t0.loader.count", 0xFFFFFFFF, 0},
      {"t1.firmware.count", 0xFFFFFFFF, 1},
      {"t1.firmware.s0.length", 0xFFFFFFFF, 1},
      {"t1.firmware.s0.length", 0xFFFFFFF7, 1},
      {"t1.firmware.s0.length", remainingAfter("t1.firmware.s0.length") + 1, 1},
      {"t2.data", 0xFFFFFFFF, 2},
      {"t2.data", 0xFFFFFFFC, 2},
      {"t2.data.length", 0xFFFFFFFF, 2},
      {"t2.data.length", remainingAfter("t2.data.length") + 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field + " = " + std::to_string(c.value));
    FwuImage image = valid;
    image.PatchU32(c.field, c.value);
    FirmwareUpdateFile parsed;
    size_t position = FirmwareUpdateFile::kMagicSize;
    EXPECT_FALSE(parsed.Parse(image.bytes, position));
    EXPECT_LE(position, image.bytes.size());
    EXPECT_EQ(parsed.targets.size(), c.targetsKept);
    EXPECT_LE(parsed.targets.capacity(), 4u);
    expectInvalid(image.bytes, c.field);
  }

  // A length that exactly fills the rest is fine.
  FwuImage exact = valid;
  exact.bytes.push_back(0x42);
  exact.PatchU32("t2.data.length", remainingAfter("t2.data.length") + 1);
  EXPECT_EQ(FirmwareUpdateFile::FromFileBytes(exact.bytes).targets[2].dataFile->data.back(), 0x42);

  // An image whose count claims far more segments than it holds keeps only
  // the segments there are; its list is not sized from the count.
  const std::vector<uint8_t> image = {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF,  // id 1, 2^32-1 segments
                                      0, 0, 0, 0, 9,    0,    0,    0,    1, 0x33};
  HexFile hex;
  size_t position = 0;
  EXPECT_FALSE(hex.Parse(image, position));
  EXPECT_EQ(position, image.size());
  ASSERT_EQ(hex.segments.size(), 1u);
  EXPECT_LE(hex.segments.capacity(), 4u);
}

// Where each element stops: a read that does not fit leaves the position
// where it began, after what was read before it.
TEST(FirmwareUpdateFile, APartThatDoesNotFitLeavesThePositionWhereItsReadBegan) {
  using Bytes = std::vector<uint8_t>;
  using Parse = std::function<bool(const Bytes&, size_t&)>;
  const Parse segment = [](const Bytes& b, size_t& p) { return HexSegment{}.Parse(b, p); };
  const Parse image = [](const Bytes& b, size_t& p) { return HexFile{}.Parse(b, p); };
  const Parse file = [](const Bytes& b, size_t& p) { return BinaryFile{}.Parse(b, p); };
  const auto target = [](uint32_t format) -> Parse {
    return [format](const Bytes& b, size_t& p) { return TargetComponent{}.Parse(b, p, format); };
  };
  const Parse package = [](const Bytes& b, size_t& p) { return FirmwareUpdateFile{}.Parse(b, p); };
  const Bytes fixed16(16, 0);
  const Bytes emptyImage = {0, 0, 0, 0, 0, 0, 0, 0};

  const struct {
    const char* what;
    Parse parse;
    Bytes bytes;
    size_t start;
    bool ok;
    size_t position;
  } cases[] = {
      {"segment: 8 bytes", segment, Bytes(8, 0), 0, false, 0},
      {"segment: data cut", segment, {0, 0, 0, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4}, 0, false, 9},
      {"segment: exact, after a prefix",
       segment,
       {0xEE, 0xEE, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7},
       2,
       true,
       12},
      {"segment: start past the end", segment, Bytes(9, 0), 10, false, 10},
      {"image: 7 bytes", image, Bytes(7, 0), 0, false, 0},
      {"image: second segment missing", image,
       concat({{0, 0, 0, 1, 0, 0, 0, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0x55}, {0, 0, 0}}), 0, false,
       18},
      {"file: no name length", file, {0, 0, 0}, 0, false, 0},
      {"file: name cut", file, {0, 0, 0, 3, 'a', 'b'}, 0, false, 4},
      {"file: no data length", file, {0, 0, 0, 1, 'a', 0, 0}, 0, false, 5},
      {"file: data cut", file, {0, 0, 0, 1, 'a', 0, 0, 0, 2, 9}, 0, false, 9},
      {"file: empty name and data", file, Bytes(8, 0), 0, true, 8},
      {"target: 15 bytes", target(0x10800), Bytes(15, 0), 0, false, 0},
      {"target: name cut", target(0x10700), concat({fixed16, {0, 0, 0, 9, 'x'}}), 0, false, 20},
      {"target: no loader", target(0x10500), fixed16, 0, false, 16},
      {"target: empty name, empty images", target(0x10700),
       concat({fixed16, {0, 0, 0, 0}, emptyImage, emptyImage}), 0, true, 36},
      {"target: no data file", target(0x10800),
       concat({fixed16, {0, 0, 0, 0}, emptyImage, emptyImage}), 0, false, 36},
      {"package: 19 header bytes", package, Bytes(19, 0), 0, false, 0},
      {"package 1.4.0: kind missing", package, concat({{0, 0, 0, 0, 0, 1, 4, 0}, Bytes(12, 0)}), 0,
       false, 16},
      {"package 1.5.0: firmware ID cut", package,
       concat({{0, 0, 0, 0, 0, 1, 5, 0}, Bytes(8, 0), {7}, Bytes(7, 0)}), 0, false, 17},
  };
  for (const auto& c : cases) {
    size_t position = c.start;
    EXPECT_EQ(c.parse(c.bytes, position), c.ok) << c.what;
    EXPECT_EQ(position, c.position) << c.what;
  }
}

// A failed loader image does not stop the firmware image from being read: a
// caller holding the target sees both.
TEST(FirmwareUpdateFile, BothImagesOfATargetAreAttempted) {
  // The loader claims one segment; its 9 bytes are there but its length is
  // too large, so the loader fails right after its fixed part and the
  // firmware image is read from there: id 0x00000005 with no segments,
  // taken from the bytes that follow.
  const std::vector<uint8_t> bytes = concat({
      std::vector<uint8_t>(16, 0),
      {0, 0, 0, 1, 0, 0, 0, 1},                 // loader: id 1, one segment
      {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},  // segment: length too large
      {0, 0, 0, 5, 0, 0, 0, 0},                 // read as the firmware image
  });
  TargetComponent t;
  size_t position = 0;
  EXPECT_FALSE(t.Parse(bytes, position, 0x10300));
  EXPECT_EQ(t.firmwareImage.id, 5u);
  EXPECT_EQ(position, bytes.size());
}

// Damaged packages never crash or read outside the bytes (the sanitizers
// watch), the body parser never throws, and whatever is accepted writes back
// to exactly the bytes it was read from.
TEST(FirmwareUpdateFile, MutatedPackagesAreRejectedOrReadBackExactly) {
  const std::vector<uint8_t> valid = WriteFwu(threeTargets(0x10800)).bytes;
  const auto whole = test::MutateAndParse(valid, [](const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const FirmwareUpdateFile parsed = FirmwareUpdateFile::FromFileBytes(bytes);
    const std::vector<uint8_t> written = WriteFwu(parsed).bytes;
    ASSERT_LE(written.size(), size);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), data));
  });
  EXPECT_GT(whole.accepted, 0u);
  EXPECT_GT(whole.rejected, 0u);

  const auto body = test::MutateAndParse(valid, [](const uint8_t* data, size_t size) {
    FirmwareUpdateFile parsed;
    size_t position = FirmwareUpdateFile::kMagicSize;
    parsed.Parse(std::span<const uint8_t>(data, size), position);
    EXPECT_LE(position, std::max(size, FirmwareUpdateFile::kMagicSize));
  });
  EXPECT_EQ(body.rejected, 0u);
}

}  // namespace firmware_update_file_test
}  // namespace velmora
