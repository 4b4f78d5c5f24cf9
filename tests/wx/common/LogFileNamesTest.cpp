#include "wx/common/LogFileNames.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace velmora::log_file_names_test {

// What the checks find of a path, as one line: "empty invalid missing
// unwritable", each 1 or 0.
std::string Found(const LogFileNameCheck& check) {
  return std::to_string(check.emptyName) + std::to_string(check.invalidChars) +
         std::to_string(check.directoryMissing) + std::to_string(check.notWritable);
}

// Root writes into any directory, whatever its mode: the write checks run
// under an unprivileged identity while this lives (the saved identity
// brings root back).
class AsUnprivileged {
public:
  AsUnprivileged() : switched_(geteuid() == 0) {
    if (switched_) {
      EXPECT_EQ(setresuid(65534, 65534, 0), 0);
    }
  }
  ~AsUnprivileged() {
    if (switched_) {
      EXPECT_EQ(setresuid(0, 0, 0), 0);
    }
  }

private:
  bool switched_;
};

// A folder with a writable and a read-only directory in it, each reachable
// by the unprivileged identity.
struct Folders {
  test::TempDir dir;
  std::filesystem::path writable = dir.Path() / "writable";
  std::filesystem::path readOnly = dir.Path() / "read-only";
  Folders() {
    std::filesystem::create_directory(writable);
    std::filesystem::create_directory(readOnly);
    chmod(dir.Path().c_str(), 0755);
    chmod(writable.c_str(), 0777);
    chmod(readOnly.c_str(), 0555);
  }
  wxString In(const std::filesystem::path& folder, const std::string& name) const {
    return wxString::FromUTF8((folder / name).string());
  }
};

TEST(LogFileNames, NamesAreCheckedForAContentAndPortableCharacters) {
  Folders folders;
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"data.vmlog", "0000"}, {"data", "0000"},      {"a.b.csv", "0000"},
      {"..vmlog", "0000"},  // the base name is "."
      {"log.", "1000"},     // nothing after the last "."
      {".vmlog", "1000"},   // no base name
      {"", "1000"},         // the directory alone
      {"a|b.vmlog", "0100"},  {"a:b.vmlog", "0100"}, {"a\\b.vmlog", "0100"},
      {"a*b.vmlog", "0100"},  {"a?b.vmlog", "0100"}, {"a\"b.vmlog", "0100"},
      {"a<b>.vmlog", "0100"}, {"|.", "1100"},        {"a b (1) [x] #2 %3 +-_=.vmlog", "0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Found(CheckLogFileName(folders.In(folders.writable, c.name))), c.found) << c.name;
  }
}

TEST(LogFileNames, TheForbiddenCharactersAreThePortableSet) {
  EXPECT_EQ(ForbiddenFileNameChars().length(), 9u);
  for (const char c : std::string("\\/:*?\"<>|")) {
    EXPECT_NE(ForbiddenFileNameChars().Find(c), wxNOT_FOUND) << c;
    EXPECT_TRUE(HasForbiddenFileNameChar(wxString("name") + c)) << c;
  }
  EXPECT_FALSE(HasForbiddenFileNameChar("name-with_all.the (other) [signs]+=#%&'!~,;"));
}

TEST(LogFileNames, TheDirectoryMustExistAndTakeNewFiles) {
  Folders folders;
  const auto missing = folders.dir.Path() / "missing";
  {
    AsUnprivileged guard;
    EXPECT_EQ(Found(CheckLogFileName(folders.In(folders.writable, "a.vmlog"))), "0000");
    EXPECT_EQ(Found(CheckLogFileName(folders.In(folders.readOnly, "a.vmlog"))), "0001");
    // A missing directory is only missing: whether it would take files is
    // not asked.
    EXPECT_EQ(Found(CheckLogFileName(folders.In(missing, "a.vmlog"))), "0010");
    EXPECT_EQ(Found(CheckLogFileName(folders.In(missing / "deeper", "log."))), "1010");
  }
  // The writers open a bare name in the working directory: that is checked.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folders.readOnly);
  {
    AsUnprivileged guard;
    EXPECT_EQ(Found(CheckLogFileName("logfile.vmlog")), "0001");
  }
  std::filesystem::current_path(folders.writable);
  {
    AsUnprivileged guard;
    EXPECT_EQ(Found(CheckLogFileName("logfile.vmlog")), "0000");
  }
  std::filesystem::current_path(previous);
}

TEST(LogFileNames, MessagesComeOneLineEachInTheOrderOfTheChecks) {
  LogFileNameCheck all;
  all.emptyName = all.invalidChars = all.directoryMissing = all.notWritable = true;
  EXPECT_EQ(all.Messages(),
            "Empty filename!\nInvalid character(s) in filename!\nDirectory does not exist!\n");
  LogFileNameCheck unwritable;
  unwritable.notWritable = true;
  EXPECT_TRUE(unwritable.Failed());
  EXPECT_EQ(unwritable.Messages(), "Velmora Studio has no write access to this directory!\n");
  EXPECT_FALSE(LogFileNameCheck{}.Failed());
  EXPECT_EQ(LogFileNameCheck{}.Messages(), "");
}

}  // namespace velmora::log_file_names_test
