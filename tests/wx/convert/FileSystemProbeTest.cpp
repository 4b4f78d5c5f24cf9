#include "wx/convert/FileSystemProbe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace velmora::file_system_probe_test {

// Two names are one file on the real disk however they lead to it: the same
// path, a symbolic link, a hard link, a path through "..". A missing file is
// the same as nothing, not even itself.
TEST(FileSystemProbe, TwoNamesAreOneFileThroughLinks) {
  test::TempDir dir;
  const std::filesystem::path folder = dir.Path();
  test::WriteFileBytes(dir.File("run.vmlog"), {1, 2, 3});
  test::WriteFileBytes(dir.File("other.vmlog"), {1, 2, 3});
  std::filesystem::create_directory(folder / "sub");
  std::filesystem::create_symlink(folder / "run.vmlog", folder / "link.vmlog");
  std::filesystem::create_hard_link(folder / "run.vmlog", folder / "hard.vmlog");
  const auto name = [&](const std::string& file) { return wxString((folder / file).string()); };
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"run.vmlog", "run.vmlog", true},      {"link.vmlog", "run.vmlog", true},
      {"run.vmlog", "hard.vmlog", true},     {"sub/../run.vmlog", "run.vmlog", true},
      {"run.vmlog", "other.vmlog", false},   {"missing.vmlog", "missing.vmlog", false},
      {"missing.vmlog", "run.vmlog", false},
  };
  const FileSystemProbe probe = FileSystemProbe::Real();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(probe.sameFile(name(c.a), name(c.b)), c.same);
  }
}

}  // namespace velmora::file_system_probe_test
