/*
 * Loads small models from text, and some files from disk, through Model_OBJ and checks the
 * resulting triangles, normals, centre and scale. A load opens its source twice, first to count
 * and measure, then to store, so most tests pass in an opener that supplies the text and can give
 * the second pass a different one. A load ends as loaded, as failed, or as neither when only the
 * second opening fails, and the tests tell these apart. The last ones run the built-in models and
 * mutated text through the same path.
 */
#include "wx/Model_OBJ.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ModelMeshes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora::model_obj_test {

using Triangle = std::vector<float>;  // nine coordinates

// A model read from text, both passes seeing `first` unless `second` is given.
struct TextFile {
  explicit TextFile(std::string text) : first(std::move(text)) {}
  TextFile(std::string text, std::string changed)
      : first(std::move(text)), second(std::move(changed)) {}
  std::string first;
  std::optional<std::string> second;
  // Counts over the object's whole life. The changed text is served for opening 1 only, so another
  // load through the same object would see the first text in both passes unless this is set back
  // to 0.
  int openings = 0;
  Model_OBJ::Opener Opener() {
    // The opener keeps a pointer to this object, so the TextFile must outlive every load made with
    // it and must not be moved in between.
    return [this](const std::wstring&) -> std::unique_ptr<std::istream> {
      const int n = openings++;
      if (n == 1 && second) return std::make_unique<std::istringstream>(*second);
      return std::make_unique<std::istringstream>(first);
    };
  }
};

// Cuts the flat coordinate array into groups of nine, three corners of x, y and z. An incomplete
// group at the end would be dropped.
std::vector<Triangle> Triangles(const Model_OBJ& model) {
  std::vector<Triangle> out;
  for (size_t i = 0; i + 9 <= model.Vertices().size(); i += 9)
    out.emplace_back(model.Vertices().begin() + i, model.Vertices().begin() + i + 9);
  return out;
}

// Corners 1..4 of a unit square in the z = 0 plane, spanning 2 units: after
// centring and scaling to size 2 they sit at (+-1, +-1, 0).
const char* kSquare = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n";

// Does not check the result of Load, so callers must look at the model's state. The file name does
// not matter because the opener ignores it.
Model_OBJ LoadText(TextFile& file, float size = 2) {
  Model_OBJ model(file.Opener());
  model.Load(L"model.obj", size);
  return model;
}

TEST(Model_OBJ, CubeIsCentredAndScaledToTheSize) {
  // The bits of i pick the corner: bit 0 adds 2 to x, bit 1 to y and bit 2 to z. For i = 5 the
  // line is "v 6 4 6", which is vertex 6 since faces count from 1.
  std::string text;
  for (int i = 0; i < 8; ++i)
    text += "v " + std::to_string(4 + 2 * (i & 1)) + " " + std::to_string(4 + (i & 2)) + " " +
            std::to_string(4 + (i & 4) / 2) + "\n";
  // Together the three faces touch both ends of every axis, which the low and high checks below
  // need because they see only corners used by faces.
  text += "f 1 2 4\nf 5 6 8\nf 1 3 7\n";
  TextFile file{text};
  Model_OBJ model(file.Opener());
  ASSERT_TRUE(model.Load(L"cube.obj", 1.5f));
  EXPECT_TRUE(model.IsLoaded());
  EXPECT_FALSE(model.HasFailed());
  EXPECT_EQ(model.Centre(), (std::array<float, 3>{5, 5, 5}));
  // The size 1.5 divided by the largest extent, 6 - 4 = 2. A coordinate of 6 thus becomes (6 - 5)
  // * 0.75 = 0.75.
  EXPECT_FLOAT_EQ(model.Scale(), 0.75f);
  ASSERT_EQ(model.Vertices().size(), 27u);
  for (int axis = 0; axis < 3; ++axis) {
    float low = 1e9f, high = -1e9f;
    for (size_t i = static_cast<size_t>(axis); i < 27; i += 3) {
      low = std::min(low, model.Vertices()[i]);
      high = std::max(high, model.Vertices()[i]);
    }
    EXPECT_FLOAT_EQ(low, -0.75f) << axis;
    EXPECT_FLOAT_EQ(high, 0.75f) << axis;
  }
  // Flat shading: each triangle's normal three times. Corners 1, 2, 4 lie in
  // z = 4: (p1 - p2) x (p1 - p4) = (-2, 0, 0) x (-2, -2, 0) = (0, 0, 4).
  EXPECT_EQ(std::vector<float>(model.Normals().begin(), model.Normals().begin() + 9),
            (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

TEST(Model_OBJ, LinesOfTheSubset) {
  // The square is already centred and 2 wide, so at size 2 its coordinates come out unchanged. A 9
  // wrongly taken from a "vn" or tabbed line would move the centre and scale and so show up in the
  // triangles. In the unreadable case "v 1 x 7" yields (1, -1, 0): x is read, while y and z stay
  // from the line before.
  const struct {
    const char* name;
    std::string text;
    std::vector<Triangle> expected;
  } cases[] = {
      {"a face", std::string(kSquare) + "f 1 2 3\n", {{-1, -1, 0, 1, -1, 0, 1, 1, 0}}},
      {"four indices give one triangle of the first three",
       std::string(kSquare) + "f 1 2 3 4\n",
       {{-1, -1, 0, 1, -1, 0, 1, 1, 0}}},
      {"slash references are not faces",
       std::string(kSquare) + "f 1/1 2/2 3/3\nf 1//1 2//2 3//3\nf 1 2 3/1\n",
       {}},
      {"octal and hexadecimal indices",
       std::string(kSquare) + "f 01 0x2 0X4\n",
       {{-1, -1, 0, 1, -1, 0, -1, 1, 0}}},
      {"normals, texture coordinates and tabbed lines are not vertices",
       "vn 9 9 9\nvt 9 9\nv\t9 9 9\n" + std::string(kSquare) + "f 1 2 3\n",
       {{-1, -1, 0, 1, -1, 0, 1, 1, 0}}},
      {"carriage return and line feed",
       "v -1 -1 0\r\nv 1 -1 0\r\nv 1 1 0\r\nv -1 1 0\r\nf 1 2 3\r\n",
       {{-1, -1, 0, 1, -1, 0, 1, 1, 0}}},
      {"comments, objects, groups and blank lines",
       "# c\no a\ng b\ns 1\nusemtl m\n\n" + std::string(kSquare) + "f 2 3 4\n",
       {{1, -1, 0, 1, 1, 0, -1, 1, 0}}},
      {"an unreadable coordinate keeps the previous line's",
       "v -1 -1 0\nv 1 x 7\nv 1 1 0\nv -1 1 0\nf 1 2 3\n",
       {{-1, -1, 0, 1, -1, 0, 1, 1, 0}}},
      {"faces outside the vertices or short are skipped",
       std::string(kSquare) + "f 0 1 2\nf 1 2 99\nf -1 -2 -3\nf 1 2\nf 1 2 x\nf 2 3 4\n",
       {{1, -1, 0, 1, 1, 0, -1, 1, 0}}},
  };
  for (const auto& c : cases) {
    TextFile file{c.text};
    const Model_OBJ model = LoadText(file);
    // Holds for the slash case as well, which stores no triangle: a model with vertices of some
    // extent counts as loaded without faces.
    EXPECT_TRUE(model.IsLoaded()) << c.name;
    EXPECT_EQ(Triangles(model), c.expected) << c.name;
    EXPECT_EQ(model.Normals().size(), model.Vertices().size()) << c.name;
  }
}

TEST(Model_OBJ, EqualCornersGiveTheZeroNormal) {
  // Two equal corners make the cross product zero, which has no direction. The normal must then be
  // zeros, not the NaN that dividing by a zero length gives.
  TextFile file{std::string(kSquare) + "f 1 1 3\n"};
  const Model_OBJ model = LoadText(file);
  EXPECT_EQ(model.Normals(), std::vector<float>(9, 0.0f));
  // The cross product here is about 1e-60, which a float rounds to zero, so the normal cannot be
  // worked out from these differences in plain float arithmetic.
  const float a[3] = {0, 0, 0}, b[3] = {1e-30f, 0, 0}, c[3] = {0, 1e-30f, 0};
  // Tiny but distinct corners still give a unit normal.
  EXPECT_EQ(Model_OBJ::CalculateNormal(a, b, c), (std::array<float, 3>{0, 0, 1}));
}

// The scale is the size divided by the largest extent, so an extent that is missing, zero or not
// finite leaves nothing to scale by.
TEST(Model_OBJ, FilesWithoutExtentAreRefused) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"no vertices", "f 1 2 3\n"},
      {"empty", ""},
      {"coincident vertices", "v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 3\n"},
      {"an infinite coordinate", "v 0 0 0\nv inf 0 0\nv 1 1 1\nf 1 2 3\n"},
      {"not a number", "v nan 0 0\nv 1 1 1\nf 1 2 3\n"},
  };
  for (const auto& c : cases) {
    test::LogCapture log(0);
    TextFile file{c.text};
    Model_OBJ model(file.Opener());
    EXPECT_FALSE(model.Load(L"flat.obj", 1)) << c.name;
    EXPECT_FALSE(model.IsLoaded()) << c.name;
    EXPECT_TRUE(model.HasFailed()) << c.name;
    EXPECT_TRUE(model.Vertices().empty()) << c.name;
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Model resource: flat.obj loading...",
                                                        "Model resource: flat.obj has no extent"}))
        << c.name;
  }
}

TEST(Model_OBJ, FileChangedBetweenThePasses) {
  // The second reading has more vertices and faces than the first counted:
  // only the counted ones are stored, and faces naming vertices the first
  // pass did not count are skipped.
  TextFile grown{std::string(kSquare) + "f 1 2 3\n",
                 std::string(kSquare) + "v 5 5 5\nf 1 2 5\nf 1 2 3\nf 2 3 4\n"};
  const Model_OBJ model = LoadText(grown);
  EXPECT_TRUE(model.IsLoaded());
  // The first pass counted four vertices and one face. "f 1 2 5" is skipped without using up the
  // only place, "f 1 2 3" takes it, and "f 2 3 4" finds none left. The added vertex does not
  // change centre or scale either, as those come from the first pass.
  EXPECT_EQ(Triangles(model), (std::vector<Triangle>{{-1, -1, 0, 1, -1, 0, 1, 1, 0}}));
  EXPECT_EQ(grown.openings, 2);

  // Fewer faces the second time: the arrays are cut to what was written.
  TextFile shrunk{std::string(kSquare) + "f 1 2 3\nf 2 3 4\nf 1 3 4\n",
                  std::string(kSquare) + "f 1 2 3\n"};
  EXPECT_EQ(Triangles(LoadText(shrunk)).size(), 1u);

  // Fewer vertices the second time: the missing ones stay at the origin.
  TextFile fewer{std::string(kSquare) + "f 1 2 4\n", "v -1 -1 0\nv 1 -1 0\nf 1 2 4\n"};
  // Index 4 is still accepted because faces are checked against the first pass's count of four.
  EXPECT_EQ(Triangles(LoadText(fewer)), (std::vector<Triangle>{{-1, -1, 0, 1, -1, 0, 0, 0, 0}}));
}

TEST(Model_OBJ, OpeningFailures) {
  {
    test::LogCapture log(0);
    // Without an opener of its own the model reads from disk.
    Model_OBJ model;
    EXPECT_FALSE(model.Load(L"/nonexistent/none.obj", 1));
    EXPECT_TRUE(model.HasFailed());
    EXPECT_FALSE(model.IsLoaded());
    // There is no "loading..." line here, since that is logged only once the first opening has
    // succeeded.
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Model resource: /nonexistent/none.obj unable to open"}));
  }
  {
    // The second opening fails: neither loaded nor failed, so the view tries
    // again; the next load reads it.
    test::LogCapture log(0);
    // The first load uses openings 0 and 1 and the second uses 2 and 3, so only the first load's
    // second pass fails.
    int openings = 0;
    Model_OBJ model([&](const std::wstring&) -> std::unique_ptr<std::istream> {
      if (openings++ == 1) return nullptr;
      return std::make_unique<std::istringstream>(std::string(kSquare) + "f 1 2 3\n");
    });
    EXPECT_FALSE(model.Load(L"m.obj", 2));
    EXPECT_FALSE(model.IsLoaded());
    EXPECT_FALSE(model.HasFailed());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Model resource: m.obj loading...",
                                                        "Unable to load obj file"}));
    EXPECT_TRUE(model.Load(L"m.obj", 2));
    EXPECT_EQ(Triangles(model).size(), 1u);
  }
}

TEST(Model_OBJ, LargestFileSize) {
  // A real file of exactly the limit is read; one byte more is refused
  // without a line of its own.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("model-obj-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string body = std::string(kSquare) + "f 1 2 3\n";
  for (long long extra : {0LL, 1LL}) {
    const std::filesystem::path path = dir / "big.obj";
    {
      // The inner block closes the stream, so all bytes are written before the size is taken. In
      // the second round, opening the file again empties it first.
      std::ofstream out(path, std::ios::binary);
      out << body << '#';
      // The padding is one long comment line, so it adds bytes but no geometry. The 2 stands for
      // the '#' and the closing line feed.
      out << std::string(static_cast<size_t>(Model_OBJ::kMaxFileBytes) - body.size() - 2 +
                             static_cast<size_t>(extra),
                         ' ')
          << '\n';
    }
    ASSERT_EQ(static_cast<long long>(std::filesystem::file_size(path)),
              Model_OBJ::kMaxFileBytes + extra);
    test::LogCapture log(0);
    Model_OBJ model;
    const bool read = model.Load(path.wstring(), 2);
    EXPECT_EQ(read, extra == 0) << extra;
    EXPECT_EQ(model.HasFailed(), extra != 0) << extra;
    EXPECT_EQ(Triangles(model).size(), extra == 0 ? 1u : 0u) << extra;
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"Model resource: " + path.string() + " loading..."}))
        << extra;
  }
  std::filesystem::remove_all(dir);
}

TEST(Model_OBJ, ReloadingStartsOver) {
  TextFile first{"v 0 0 0\nv 4 0 0\nv 0 4 0\nf 1 2 3\nf 1 3 2\n"};
  Model_OBJ model(first.Opener());
  ASSERT_TRUE(model.Load(L"a.obj", 1));
  EXPECT_EQ(Triangles(model).size(), 2u);
  // The opener refers to this object, so the same model sees the new text on its next load.
  first.first = std::string(kSquare) + "f 1 2 3\n";
  first.openings = 0;
  ASSERT_TRUE(model.Load(L"a.obj", 2));
  // One triangle, not three: the earlier two are replaced, not added to.
  EXPECT_EQ(Triangles(model), (std::vector<Triangle>{{-1, -1, 0, 1, -1, 0, 1, 1, 0}}));
  EXPECT_EQ(model.Size(), 2.0f);
}

TEST(Model_OBJ, BuiltInModelsReadWhole) {
  for (const auto& [name, text] : model_meshes::BuiltInModels()) {
    TextFile file{text};
    const Model_OBJ model = LoadText(file, 1);
    ASSERT_TRUE(model.IsLoaded()) << name;
    size_t faces = 0;
    // Finds faces only after a line feed, so one on the very first line would be missed. Each such
    // line should give one triangle, so equal counts mean that no face was skipped.
    for (size_t at = text.find("\nf "); at != text.npos; at = text.find("\nf ", at + 1)) ++faces;
    EXPECT_GT(faces, 100u) << name;
    EXPECT_EQ(Triangles(model).size(), faces) << name;
    float largest = 0;
    for (size_t axis = 0; axis < 3; ++axis) {
      // Both may start at 0 because the loaded model is centred on the origin.
      float low = 0, high = 0;
      for (size_t i = axis; i < model.Vertices().size(); i += 3)
        low = std::min(low, model.Vertices()[i]), high = std::max(high, model.Vertices()[i]);
      largest = std::max(largest, high - low);
    }
    // Only the longest axis reaches the requested size, as one scale is used for all three.
    EXPECT_NEAR(largest, 1.0f, 1e-4f) << name;
  }
}

TEST(Model_OBJ, MutatedModelsNeverReadOutside) {
  // The starting text mixes comments, a normal, hexadecimal, four-index and slash faces, and a
  // carriage return, so that mutations reach the different line forms.
  const std::string text = "# m\no m\n" + std::string(kSquare) + "v 0 0 1.5e0\nvn 0 0 1\n" +
                           "f 1 2 3\nf 0x2 3 4\nf 1 2 5 4\nf 1/1 2/2 3/3\r\n";
  const std::vector<uint8_t> valid(text.begin(), text.end());
  const test::MutationStats stats = test::MutateAndParse(
      valid,
      [](const uint8_t* data, size_t size) {
        const std::string bytes(reinterpret_cast<const char*>(data), size);
        Model_OBJ model(
            [&](const std::wstring&) { return std::make_unique<std::istringstream>(bytes); });
        if (!model.Load(L"m.obj", 1)) return;
        ASSERT_EQ(model.Vertices().size(), model.Normals().size());
        ASSERT_EQ(model.Vertices().size() % 9, 0u);
        // Centred at size 1, coordinates lie within about 0.5, so the limit leaves ample room for
        // rounding. A NaN fails here too, because comparing it gives false.
        for (float c : model.Vertices()) ASSERT_LE(std::abs(c), 1.001f);
      },
      300);
  EXPECT_EQ(stats.rejected, 0u);  // the reader refuses by its result, never by throwing
  EXPECT_GT(stats.accepted, 0u);
}

}  // namespace velmora::model_obj_test
