// The tracker group's check of a custom model and the body group's
// conversions, without a window.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/Mutation.h"
#include "support/TempDir.h"
#include "wx/BodySegment.h"
#include "wx/BodySettings.h"
#include "wx/preferences/BodyPartRules.h"
#include "wx/preferences/CustomObjectCheck.h"

namespace velmora::body_and_model_rules_test {

namespace check = custom_object_check;
namespace body = body_part_rules;

// An empty model, comments and Windows line ends are accepted without remark. Other line types
// only lower the verdict to AcceptedWithUnsupported, while a face line with slashes gives
// UnsupportedFaces.
TEST(CustomObjectCheck, OnlyVerticesCommentsAndPlainFacesPassSilently) {
  struct Case {
    const char* text;
    check::Verdict verdict;
    const char* offending;
  };
  const Case cases[] = {
      {"", check::Verdict::Accepted, ""},
      {"# a cube\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", check::Verdict::Accepted, ""},
      {"v 0 0 0\r\nf 1 2 3\r\n", check::Verdict::Accepted, ""},
      {"v 0 0 0\nvn 0 0 1\no cube\nf 1 2 3\n", check::Verdict::AcceptedWithUnsupported, ""},
      {"v 0 0 0\nf 1/1 2/2 3/3\nf 4/4 5/5 6/6\n", check::Verdict::UnsupportedFaces,
       "f 1/1 2/2 3/3"},
      // Slashes elsewhere than in a face line are only unsupported.
      {"usemtl a/b\nf 1 2 3\n", check::Verdict::AcceptedWithUnsupported, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream text(c.text);
    // The size is passed beside the stream, so it must be the text's real length.
    const check::Result result = check::CheckModelText(text, std::string(c.text).size());
    EXPECT_EQ(result.verdict, c.verdict);
    // Only the first offending face is reported: the case with two such lines expects "f 1/1 2/2
    // 3/3". The other verdicts leave the line empty.
    EXPECT_EQ(result.offendingLine, c.offending);
  }
}

TEST(CustomObjectCheck, TenMebibytesIsTheLargestModelAndAMissingFileCannotOpen) {
  test::TempDir dir;
  // Fills a file of exactly the given size with valid 8-byte vertex lines, cutting the last write
  // short. A size one above a multiple of 8 thus ends in a lone "v".
  const auto write = [&](const char* name, uint64_t size) {
    const std::string path = (dir.Path() / name).string();
    std::ofstream out(path, std::ios::binary);
    const std::string line = "v 0 0 0\n";
    for (uint64_t written = 0; written < size; written += line.size())
      out.write(line.data(),
                static_cast<std::streamsize>(std::min<uint64_t>(line.size(), size - written)));
    // The stream is closed and flushed when the lambda returns, before the caller checks the file.
    return path;
  };
  // The limit is inclusive: a file of exactly kLargestModel bytes passes and one byte more is too
  // large.
  EXPECT_EQ(check::CheckModelFile(write("largest.obj", check::kLargestModel)).verdict,
            check::Verdict::Accepted);
  EXPECT_EQ(check::CheckModelFile(write("larger.obj", check::kLargestModel + 1)).verdict,
            check::Verdict::TooLarge);
  EXPECT_EQ(check::CheckModelFile((dir.Path() / "none.obj").string()).verdict,
            check::Verdict::CannotOpen);
}

// Any bytes: a verdict, never a crash or a read outside them.
TEST(CustomObjectCheck, MutatedModelsAlwaysGetAVerdict) {
  const std::string model = "# m\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1 2 3\nf 1/1 2/2 3/3\n";
  const std::vector<uint8_t> valid(model.begin(), model.end());
  const auto stats = test::MutateAndParse(valid, [](const uint8_t* data, size_t size) {
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    const check::Result result = check::CheckModelText(text, size);
    // A mutation may lead to any verdict, so only this one can be checked further: the reported
    // line must itself be a face line containing a slash.
    if (result.verdict == check::Verdict::UnsupportedFaces) {
      ASSERT_EQ(result.offendingLine.rfind("f ", 0), 0u);
      ASSERT_NE(result.offendingLine.find('/'), std::string::npos);
    }
  });
  EXPECT_EQ(stats.rejected, 0u);
  // Guards against a pass in which hardly any mutations were run.
  EXPECT_GT(stats.runs, 1000u);
}

TEST(BodyPartRules, OffsetsCentimetresAndNodeNumbers) {
  // Each of the four offset entries must survive the way to a quaternion and back. A quaternion
  // that matches none of them gives nullopt instead of the nearest entry.
  for (uint32_t entry = 0; entry < 4; ++entry)
    EXPECT_EQ(body::OffsetEntry(body::OffsetQuaternion(entry)), entry);
  EXPECT_EQ(body::OffsetEntry(body::OffsetQuaternion(9)), 0u);  // any other: none
  EXPECT_EQ(body::OffsetEntry(velmora::Quaternion(0.5, 0.5, 0.5, 0.5)), std::nullopt);
  const std::pair<float, uint32_t> sizes[] = {{0.08f, 8}, {0.03f, 3}, {0.4f, 40}, {0, 0}, {-1, 0}};
  // Centimetres are whole numbers. 0.08f is stored slightly below 0.08, so a hundred times its
  // exact value is just under 8, and cutting off the decimals could give 7. Negative sizes become
  // 0, as the result is unsigned.
  for (const auto& [metres, centimetres] : sizes) {
    SCOPED_TRACE(metres);
    EXPECT_EQ(body::CentimetresOf(metres), centimetres);
  }
  EXPECT_FLOAT_EQ(body::MetresOf(8), 0.08f);
  EXPECT_EQ(body::NodeOf("7"), 7u);
  // Node 0 is a valid number, so a failed conversion has to be nullopt and not 0.
  EXPECT_EQ(body::NodeOf("0"), 0u);
  EXPECT_EQ(body::NodeOf("-1"), std::nullopt);
  EXPECT_EQ(body::NodeOf("foot"), std::nullopt);
  EXPECT_EQ(body::NodeOf(""), std::nullopt);
}

// The head (segment 2) as the default tables give it: 40 x 8 x 8 cm, no
// offset; and a setting round trip through the tables' form.
TEST(BodyPartRules, TheDefaultHeadAndARoundTripThroughTheTablesForm) {
  // The segment tables are shared by the whole process, so they are put back to their defaults
  // before the head is read.
  BodySegment::ResetAll();
  const BodySettings head = body::SettingsOf(2, BodySegment::Get(2, true), 0);
  EXPECT_EQ(head.length, 40u);
  EXPECT_EQ(head.width, 8u);
  EXPECT_EQ(head.depth, 8u);
  EXPECT_EQ(head.orientation, 0u);
  EXPECT_EQ(head.name, wxString::FromUTF8(BodySegment::GetName(2)));
  const BodySettings foot("Left foot", 12, 26, 9, 7, 3);
  // The expected name is that of segment 14, not the one given in foot: it follows from the
  // segment number, while the five numbers must return unchanged.
  EXPECT_EQ(body::SettingsOf(14, body::SegmentOf(14, foot), 0),
            BodySettings(wxString::FromUTF8(BodySegment::GetName(14)), 12, 26, 9, 7, 3));
}

}  // namespace velmora::body_and_model_rules_test
