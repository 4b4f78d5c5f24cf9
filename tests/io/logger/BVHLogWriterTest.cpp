// The BVH log writer: golden files of the hierarchy and the motion lines
// (number format, gap filling, the frame-count rewrite, plain and
// compressed), the joints' relative rotations, the naming of appended files,
// the rewrite's failures, and how a busy writer lock is met.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <locale>
#include <sstream>
#include <thread>

#include "data/DeviceInfo.h"
#include "data/QuaternionMath.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/logger/BVHLogWriter.h"
#include "io/logger/DecompressedReader.h"
#include "io/logger/FileExists.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"
#include "support/TempDir.h"
#include "support/ThreadBlocked.h"

namespace velmora {
namespace bvh_log_writer_test {

using test::LogCapture;
using test::TempDir;

const std::wstring kSource = L"COM4";

class FakeSource : public LogContext {
public:
  std::map<uint32_t, VelmoraConfig> configs;
  std::map<uint32_t, uint32_t> reportedIDs;  // node -> the ID its device info gives

  std::vector<uint32_t> NodeIDs() const override { return {}; }
  VelmoraConfig Configuration(uint32_t node) const override {
    const auto it = configs.find(node);
    return it == configs.end() ? VelmoraConfig() : it->second;
  }
  DeviceInfo Device(uint32_t node) const override {
    DeviceInfo info;
    const auto it = reportedIDs.find(node);
    info.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::TarsynMini,
                                           it == reportedIDs.end() ? node : it->second);
    return info;
  }
  std::map<uint32_t, Channel> CustomChannels(uint64_t) const override { return {}; }
};

VelmoraConfig rate(uint16_t freq) {
  VelmoraConfig c;
  auto g = std::make_shared<GlobalSamplingConfig>();
  g->freq = freq;
  c.AddConfig(g);
  return c;
}

BVHJoint joint(const wchar_t* name, uint32_t node, uint32_t parent, uint32_t child,
               double offsetY) {
  BVHJoint j(name, node, parent, child);
  j.SetOffset(0, offsetY, 0);
  return j;
}

// Hips (node 1) with Spine (node 2) and an end site under Spine.
std::vector<BVHJoint> skeleton() {
  return {joint(L"Hips", 1, 0, 0, 0), joint(L"Spine", 2, 1, 0, 0.1), joint(L"", 0, 2, 0, 0.2)};
}

LogWriterSettings bvhSettings(const std::wstring& file, std::vector<BVHJoint> joints,
                              ExistBehaviour behaviour = ExistBehaviour::Overwrite) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = file;
  s.fileSettings.existBehaviour = behaviour;
  s.bvhSettings.bvhJoints = std::move(joints);
  return s;
}

std::shared_ptr<FakeSource> sourceAt(uint16_t freq) {
  auto s = std::make_shared<FakeSource>();
  s->configs[1] = rate(freq);
  return s;
}

Sample at(double time) {
  Sample s;
  s.SetTimestamp(time, true);
  return s;
}

Sample oriented(double time, const Quaternion& q) {
  Sample s = at(time);
  s.SetQuaternion(q);
  return s;
}

// A node quaternion whose motion-line angles read 0, 12.5 and -120.25: the
// node's own roll 0, pitch -12.5 and yaw 120.25. The x part is nudged by a
// few units in the last place so that the computed roll is +0 rather than a
// rounding error's -0.0000000000000008 (printed "-0.000").
Quaternion pitchYaw() {
  const double p = -12.5 * M_PI / 360, y = 120.25 * M_PI / 360;
  Quaternion q(std::cos(p) * std::cos(y), -std::sin(p) * std::sin(y), std::sin(p) * std::cos(y),
               std::cos(p) * std::sin(y));
  for (int i = 0; i < 64 && utils::quat2euler(utils::MathQuaternion(q.w, q.x, -q.y, -q.z))[0] < 0;
       ++i) {
    q.x = std::nextafter(q.x, 1.0);
  }
  return q;
}

// A rotation about the vertical axis by `degrees`, as a node reports it.
Quaternion aboutZ(double degrees) {
  const double h = degrees * M_PI / 360;
  return Quaternion(std::cos(h), 0, 0, std::sin(h));
}

std::string readAll(const std::wstring& file) {
  DecompressedReader in(file, std::ios_base::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const char* const kHierarchy =
    "HIERARCHY\n"
    "ROOT Hips\n"
    "{\n"
    "  OFFSET 0 0 0\n"
    "  CHANNELS 6 Xposition Yposition Zposition Xrotation Zrotation Yrotation\n"
    "  JOINT Spine\n"
    "  {\n"
    "    OFFSET 0 0.1 0\n"
    "    CHANNELS 3 Xrotation Zrotation Yrotation\n"
    "    End Site\n"
    "    {\n"
    "      OFFSET 0 0.2 0\n"
    "    }\n"
    "  }\n"
    "}\n";

// Frames 100 and 103 at 200 frames per second: two copy lines between them.
void feedGolden(BVHLogWriter& writer) {
  writer.ReceivedSample(1, oriented(0.5, pitchYaw()));
  writer.ReceivedSample(2, at(0.5));  // no quaternion: Spine never oriented
  writer.ReceivedSample(1, oriented(0.515, aboutZ(90)));
}

const std::string kGoldenMotion =
    "MOTION\n"
    "Frames: 4\n"
    "Frame Time: 0.005\n"
    "0 0 0    0.000   12.500 -120.250    0.000    0.000    0.000\n"
    "0 0 0    0.000   12.500 -120.250    0.000    0.000    0.000\n"
    "0 0 0    0.000   12.500 -120.250    0.000    0.000    0.000\n"
    "0 0 0    0.000    0.000  -90.000    0.000    0.000    0.000\n";

TEST(BVHLogWriterFile, GoldenFilePlainAndCompressed) {
  for (const char* name : {"motion.bvh", "motion.bvh.gz", "motion.bvh.bz2"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::wstring file = dir.File(name);
    {
      BVHLogWriter writer(bvhSettings(file, skeleton()), kSource, sourceAt(200));
      feedGolden(writer);
      writer.Close();
    }
    EXPECT_EQ(readAll(file), kHierarchy + kGoldenMotion);
    EXPECT_FALSE(fileExists(file + L".temp"));
  }
}

// Numbers keep "." while the process runs in a locale with a decimal comma
// (as a GUI toolkit sets it).
TEST(BVHLogWriterFile, NumbersIgnoreTheProcessLocale) {
  TempDir dir;
  const std::wstring file = dir.File("comma.bvh");
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh generates it)";
  const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  {
    BVHLogWriter writer(bvhSettings(file, skeleton()), kSource, sourceAt(200));
    feedGolden(writer);
  }
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(readAll(file), kHierarchy + kGoldenMotion);
}

TEST(BVHLogWriterFile, AnExistingTemporaryNameIsLeftAlone) {
  TempDir dir;
  const std::wstring file = dir.File("motion.bvh");
  test::WriteFileBytes(file + L".temp", {'o', 'l', 'd'});
  {
    BVHLogWriter writer(bvhSettings(file, skeleton()), kSource, sourceAt(200));
    feedGolden(writer);
  }  // the destructor closes
  EXPECT_EQ(readAll(file), kHierarchy + kGoldenMotion);
  EXPECT_EQ(test::ReadFileBytes(file + L".temp"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(fileExists(file + L".temp1"));
}

// The angles of a joint are relative to its parent joint in the same frame.
TEST(BVHLogWriterAngles, JointsRotateRelativeToTheirParent) {
  TempDir dir;
  const std::wstring file = dir.File("relative.bvh");
  {
    BVHLogWriter writer(bvhSettings(file, skeleton()), kSource, sourceAt(100));
    writer.ReceivedSample(1, oriented(1.00, aboutZ(30)));
    writer.ReceivedSample(2, oriented(1.00, aboutZ(75)));
    writer.ReceivedSample(2, oriented(1.01, aboutZ(10)));  // the root has no sample here...
    writer.ReceivedSample(1, at(1.02));                    // ...nor a quaternion here
    writer.ReceivedSample(2, oriented(1.02, aboutZ(40)));
    writer.Close();
  }
  std::istringstream text(readAll(file));
  std::string line;
  std::vector<std::vector<double>> rows;
  bool motion = false;
  while (std::getline(text, line)) {
    if (line.rfind("Frame Time:", 0) == 0) {
      motion = true;
      continue;
    }
    if (!motion) continue;
    ASSERT_EQ(line.size(), 5 + 6 * 9u) << line;
    std::vector<double> values;
    for (size_t i = 0; i < 6; ++i) values.push_back(std::stod(line.substr(5 + 9 * i, 9)));
    rows.push_back(values);
  }
  // The yaw field carries the negated yaw: 30 -> -30; 75 relative to 30 -> -45.
  const std::vector<std::vector<double>> expected{
      {0, 0, -30, 0, 0, -45},
      {0, 0, -30, 0, 0, -(10 - 30)},  // the root repeats its last orientation
      {0, 0, -30, 0, 0, -(40 - 30)},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(rows[r][i], expected[r][i], 1e-3) << r << "," << i;
  }
}

TEST(BVHLogWriterAngles, AChildWithoutAParentOrientationAndAnUnlistedNodeGiveZeros) {
  TempDir dir;
  const std::wstring file = dir.File("zeros.bvh");
  auto source = sourceAt(100);
  source->configs[2] = rate(100);
  source->reportedIDs[2] = 9;  // Spine's node reports an ID no joint has
  {
    BVHLogWriter writer(bvhSettings(file, skeleton()), kSource, source);
    writer.ReceivedSample(2, oriented(1.0, aboutZ(45)));
    writer.ReceivedSample(1, oriented(1.01, aboutZ(180)));
    writer.Close();
  }
  const std::string text = readAll(file);
  EXPECT_NE(text.find("Frame Time: 0.01\n"
                      "0 0 0    0.000    0.000    0.000    0.000    0.000    0.000\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("0 0 0    0.000    0.000 -180.000    0.000    0.000    0.000\n"),
            std::string::npos)
      << text;
}

struct HierarchyCase {
  const char* name;
  std::vector<BVHJoint> joints;
  std::string hierarchy;
  size_t channelsPerLine;  // numbers after the root position
};

TEST(BVHLogWriterFile, HierarchyCases) {
  BVHJoint positioned = joint(L"Root", 4, 0, 0, 0);
  positioned.SetPosition(1.5, 0, -2);
  positioned.SetOffset(0.001, 1e-7, 250000);
  const HierarchyCase cases[] = {
      {"no root", {joint(L"Arm", 2, 1, 0, 0)}, "HIERARCHY\n", 0},
      {"two roots: the first and its descendants only",
       {joint(L"A", 1, 0, 0, 0), joint(L"B", 5, 0, 0, 0), joint(L"BChild", 6, 5, 0, 0),
        joint(L"AChild", 2, 1, 0, 0)},
       "HIERARCHY\nROOT A\n{\n  OFFSET 0 0 0\n"
       "  CHANNELS 6 Xposition Yposition Zposition Xrotation Zrotation Yrotation\n"
       "  JOINT AChild\n  {\n    OFFSET 0 0 0\n    CHANNELS 3 Xrotation Zrotation Yrotation\n"
       "  }\n}\n",
       6},
      {"children by child index; a repeated index keeps the later joint",
       {joint(L"R", 1, 0, 0, 0), joint(L"Second", 3, 1, 1, 0), joint(L"Lost", 2, 1, 0, 0),
        joint(L"First", 4, 1, 0, 0)},
       "HIERARCHY\nROOT R\n{\n  OFFSET 0 0 0\n"
       "  CHANNELS 6 Xposition Yposition Zposition Xrotation Zrotation Yrotation\n"
       "  JOINT First\n  {\n    OFFSET 0 0 0\n    CHANNELS 3 Xrotation Zrotation Yrotation\n  }\n"
       "  JOINT Second\n  {\n    OFFSET 0 0 0\n    CHANNELS 3 Xrotation Zrotation Yrotation\n  }\n"
       "}\n",
       9},
      {"a joint listed under its own child is written once",
       {joint(L"R", 1, 0, 0, 0), joint(L"A", 2, 1, 0, 0), joint(L"B", 3, 2, 0, 0),
        joint(L"A again", 2, 3, 0, 0)},
       "HIERARCHY\nROOT R\n{\n  OFFSET 0 0 0\n"
       "  CHANNELS 6 Xposition Yposition Zposition Xrotation Zrotation Yrotation\n"
       "  JOINT A\n  {\n    OFFSET 0 0 0\n    CHANNELS 3 Xrotation Zrotation Yrotation\n"
       "    JOINT B\n    {\n      OFFSET 0 0 0\n      CHANNELS 3 Xrotation Zrotation Yrotation\n"
       "    }\n  }\n}\n",
       9},
      {"position and offsets in the default number format",
       {positioned},
       "HIERARCHY\nROOT Root\n{\n  OFFSET 0.001 1e-07 250000\n"
       "  CHANNELS 6 Xposition Yposition Zposition Xrotation Zrotation Yrotation\n}\n",
       3},
  };
  for (const HierarchyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::wstring file = dir.File("h.bvh");
    {
      BVHLogWriter writer(bvhSettings(file, c.joints), kSource, sourceAt(50));
      writer.ReceivedSample(1, at(2.0));
      writer.ReceivedSample(1, at(2.02));
      writer.Close();
    }
    const std::string text = readAll(file);
    ASSERT_EQ(text.substr(0, c.hierarchy.size()), c.hierarchy);
    std::istringstream rest(text.substr(c.hierarchy.size()));
    std::string line;
    std::getline(rest, line);
    EXPECT_EQ(line, "MOTION");
    std::getline(rest, line);
    EXPECT_EQ(line, c.channelsPerLine == 0 ? "Frames: 0" : "Frames: 2");
    std::getline(rest, line);
    EXPECT_EQ(line, "Frame Time: 0.02");
    size_t motionLines = 0;
    while (std::getline(rest, line)) {
      ++motionLines;
      const std::string position =
          c.name == std::string("position and offsets in the default number format") ? "1.5 0 -2"
                                                                                     : "0 0 0";
      EXPECT_EQ(line.substr(0, position.size()), position);
      EXPECT_EQ(line.size(), position.size() + 9 * c.channelsPerLine);
    }
    EXPECT_EQ(motionLines, c.channelsPerLine == 0 ? 0u : 2u);
  }
}

// Which gaps are filled: shorter than a second, after a positive frame; a
// sample for a frame already written makes a line of its own.
TEST(BVHLogWriterFrames, GapFillingAndOrder) {
  struct Case {
    const char* name;
    std::vector<double> times;        // node 1, at 10 frames per second
    std::vector<std::string> frames;  // the rotation's first field of each line
  };
  const Case cases[] = {
      {"gap of 3 filled", {1.0, 1.3}, {"a", "a", "a", "b"}},
      {"gap of a second not filled", {1.0, 2.0}, {"a", "b"}},
      {"no filling after frame 0", {0.0, 0.3}, {"a", "b"}},
      {"same frame: the later sample", {1.0, 1.04}, {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::wstring file = dir.File("g.bvh");
    {
      BVHLogWriter writer(bvhSettings(file, {joint(L"R", 1, 0, 0, 0)}), kSource, sourceAt(10));
      for (size_t i = 0; i < c.times.size(); ++i) {
        writer.ReceivedSample(1, oriented(c.times[i], aboutZ(i == 0 ? 10 : 20)));
      }
      writer.Close();
    }
    const std::string text = readAll(file);
    std::istringstream in(text.substr(text.find("Frame Time: 0.1\n") + 16));
    std::vector<std::string> frames;
    std::string line;
    while (std::getline(in, line)) {
      frames.push_back(line.substr(5 + 18, 9) == "  -10.000" ? "a" : "b");
    }
    EXPECT_EQ(frames, c.frames) << text;
    EXPECT_NE(text.find("Frames: " + std::to_string(c.frames.size()) + "\n"), std::string::npos);
  }
}

// Motion lines follow 20 frames behind the newest; a sample for a frame
// written already becomes a line of its own, and the index moves back to it.
TEST(BVHLogWriterFrames, LateSamplesMakeALineOfTheirOwn) {
  TempDir dir;
  const std::wstring file = dir.File("late.bvh");
  {
    BVHLogWriter writer(bvhSettings(file, {joint(L"R", 1, 0, 0, 0)}), kSource, sourceAt(10));
    for (int f = 10; f < 40; ++f) writer.ReceivedSample(1, oriented(f / 10.0, aboutZ(1)));
    // Frames 10 to 19 are written by now; frame 12 comes again.
    writer.ReceivedSample(1, oriented(1.2, aboutZ(2)));
    writer.Close();
  }
  const std::string text = readAll(file);
  std::istringstream in(text.substr(text.find("Frame Time: 0.1\n") + 16));
  std::vector<std::string> yaws;
  std::string line;
  while (std::getline(in, line)) yaws.push_back(line.substr(5 + 18));
  // 10 lines, frame 12 again, copies of it for 13 to 19 (the gap up to the
  // pending frame 20), then frames 20 to 39.
  std::vector<std::string> expected(10, "   -1.000");
  expected.insert(expected.end(), 8, "   -2.000");
  expected.insert(expected.end(), 20, "   -1.000");
  EXPECT_EQ(yaws, expected);
  EXPECT_NE(text.find("Frames: 38\n"), std::string::npos);
}

// Epoch sample times at 200 frames per second give frame indices beyond 32
// bits; frames, gaps and order still work.
TEST(BVHLogWriterFrames, EpochTimes) {
  TempDir dir;
  const std::wstring file = dir.File("epoch.bvh");
  {
    BVHLogWriter writer(bvhSettings(file, {joint(L"R", 1, 0, 0, 0)}), kSource, sourceAt(200));
    const double t0 = 1700000000.0;
    writer.ReceivedSample(1, oriented(t0, aboutZ(1)));
    writer.ReceivedSample(1, oriented(t0 + 0.005, aboutZ(2)));
    writer.ReceivedSample(1, oriented(t0 + 0.02, aboutZ(3)));
    writer.Close();
  }
  EXPECT_EQ(readAll(file),
            "HIERARCHY\nROOT R\n{\n  OFFSET 0 0 0\n"
            "  CHANNELS 6 Xposition Yposition Zposition Xrotation Zrotation Yrotation\n}\n"
            "MOTION\nFrames: 5\nFrame Time: 0.005\n"
            "0 0 0    0.000    0.000   -1.000\n"
            "0 0 0    0.000    0.000   -2.000\n"
            "0 0 0    0.000    0.000   -2.000\n"
            "0 0 0    0.000    0.000   -2.000\n"
            "0 0 0    0.000    0.000   -3.000\n");
}

TEST(BVHLogWriterFile, AppendingToAnExistingFileWritesTheNextNumberedName) {
  TempDir dir;
  const std::wstring file = dir.File("take.bvh");
  test::WriteFileBytes(file, {'o', 'l', 'd', '\n'});
  {
    BVHLogWriter writer(bvhSettings(file, skeleton(), ExistBehaviour::Append), kSource,
                        sourceAt(200));
    feedGolden(writer);
  }
  EXPECT_EQ(test::ReadFileBytes(file), (std::vector<uint8_t>{'o', 'l', 'd', '\n'}));
  EXPECT_EQ(readAll(dir.File("take_1.bvh")), kHierarchy + kGoldenMotion);
  // Without an existing file, appending writes the name itself.
  const std::wstring fresh = dir.File("fresh.bvh");
  {
    BVHLogWriter writer(bvhSettings(fresh, skeleton(), ExistBehaviour::Append), kSource,
                        sourceAt(200));
    feedGolden(writer);
  }
  EXPECT_EQ(readAll(fresh), kHierarchy + kGoldenMotion);
}

TEST(BVHLogWriterFile, NothingReceivedNoFile) {
  TempDir dir;
  const std::wstring file = dir.File("none.bvh");
  {
    BVHLogWriter writer(bvhSettings(file, skeleton()), kSource, sourceAt(200));
    writer.Close();
    writer.ReceivedSample(1, at(1.0));  // after Close: ignored
  }
  EXPECT_FALSE(fileExists(file));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A finished file that cannot be read back whole keeps its content: the
// rewrite gives up and removes its temporary file.
TEST(BVHLogWriterRewrite, AFailureLeavesTheFileAsWritten) {
  TempDir dir;
  const std::wstring file = dir.File("broken.bvh.gz");
  const std::vector<uint8_t> garbage{0x1f, 0x8b, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  test::WriteFileBytes(file, garbage);
  LogCapture log(0);
  EXPECT_FALSE(BVHLogWriter::RewriteFrameCount(file, 7));
  EXPECT_EQ(test::ReadFileBytes(file), garbage);
  EXPECT_FALSE(fileExists(file + L".temp"));
  EXPECT_TRUE(log.Contains("is not written; the file stays as it was"));
}

// The rewrite reads a file from disk: whatever its bytes, it either replaces
// exactly the frame-count line or leaves the file as it was.
TEST(BVHLogWriterRewrite, MutatedFilesAreRewrittenOrLeftAlone) {
  for (const char* name : {"m.bvh", "m.bvh.gz"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::wstring file = dir.File(name);
    {
      // A small file: every truncation of it is tried.
      BVHLogWriter writer(bvhSettings(file, {joint(L"R", 1, 0, 0, 0)}), kSource, sourceAt(200));
      writer.ReceivedSample(1, oriented(1.0, aboutZ(10)));
    }
    const std::vector<uint8_t> valid = test::ReadFileBytes(file);
    const bool plain = std::string(name) == "m.bvh";
    LogCapture quiet(-3);
    const auto stats = test::MutateAndParse(
        valid,
        [&](const uint8_t* data, size_t size) {
          const std::vector<uint8_t> bytes(data, data + size);
          test::WriteFileBytes(file, bytes);
          if (!BVHLogWriter::RewriteFrameCount(file, 12345)) {
            if (test::ReadFileBytes(file) != bytes)
              ADD_FAILURE() << "a failed rewrite changed the file";
            throw std::runtime_error("refused");
          }
          if (plain) {
            // Only the first line that begins with "Frames:" differs.
            std::string expected(bytes.begin(), bytes.end());
            size_t at = 0;
            while (at < expected.size() && expected.compare(at, 7, "Frames:") != 0) {
              const size_t next = expected.find('\n', at);
              at = next == std::string::npos ? expected.size() : next + 1;
            }
            if (at < expected.size()) {
              const size_t end = expected.find('\n', at);
              expected.replace(at, (end == std::string::npos ? expected.size() : end) - at,
                               "Frames: 12345");
            }
            const auto now = test::ReadFileBytes(file);
            if (std::string(now.begin(), now.end()) != expected) {
              ADD_FAILURE() << "the rewrite changed more than the frame count";
            }
          }
        },
        200);
    EXPECT_GT(stats.accepted, 0u);
    EXPECT_FALSE(fileExists(file + L".temp"));
  }
}

// ---------------------------------------------------------------------------
// A source whose configuration lookup, made under the writer lock at the
// first sample, waits until the test lets it go.
class BlockingSource : public FakeSource {
public:
  mutable std::promise<void> entered;
  std::shared_future<void> release;
  mutable std::atomic<bool> blocked{false};

  VelmoraConfig Configuration(uint32_t node) const override {
    if (!blocked.exchange(true)) {
      entered.set_value();
      release.wait();
    }
    return FakeSource::Configuration(node);
  }
};

TEST(BVHLogWriterConcurrent, ABusyLockDropsASampleAndCloseWaitsForIt) {
  TempDir dir;
  const std::wstring file = dir.File("busy.bvh");
  auto source = std::make_shared<BlockingSource>();
  source->configs[1] = rate(200);
  std::promise<void> release;
  source->release = release.get_future().share();
  BVHLogWriter writer(bvhSettings(file, skeleton()), kSource, source);
  LogCapture log(0);

  auto feeder =
      std::async(std::launch::async, [&] { writer.ReceivedSample(1, oriented(0.5, pitchYaw())); });
  source->entered.get_future().wait();  // the feeder holds the writer lock
  writer.ReceivedSample(2, oriented(0.5, aboutZ(90)));
  EXPECT_TRUE(log.Contains("mutex already locked"));

  std::promise<pid_t> closerId;
  auto closer = std::async(std::launch::async, [&] {
    closerId.set_value(test::CurrentThreadId());
    writer.Close();
  });
  const pid_t tid = closerId.get_future().get();
  const bool waited = test::WaitUntilBlocked(
      tid, [&] { return closer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  release.set_value();
  feeder.get();
  closer.get();
  EXPECT_TRUE(waited) << "Close returned while a sample held the lock";
  // The sample the feeder stored is written by Close; the dropped one is not.
  EXPECT_EQ(readAll(file), kHierarchy + std::string("MOTION\nFrames: 1\nFrame Time: 0.005\n"
                                                    "0 0 0    0.000   12.500 -120.250"
                                                    "    0.000    0.000    0.000\n"));
}

}  // namespace bvh_log_writer_test
}  // namespace velmora
