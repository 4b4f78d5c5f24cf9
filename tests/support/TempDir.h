#pragma once
// A fresh directory for one test's files, removed with everything in it when
// the test ends.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of a file in the directory, as the library takes names.
  std::wstring File(const std::string& name) const;

private:
  std::filesystem::path path_;
};

std::vector<uint8_t> ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
// A file of `size` bytes that begins with `head` and is a hole after it: a
// huge file that takes no room on the disk. Returns the path.
std::wstring WriteSparseFile(const std::wstring& path, const std::vector<uint8_t>& head,
                             uintmax_t size);
// Standard output of a shell command as bytes; the exit status goes to `status`.
std::vector<uint8_t> RunCommand(const std::string& command, int& status);

}  // namespace velmora::test
