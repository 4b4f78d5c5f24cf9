#include "support/TempDir.h"

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "data/Utils.h"

namespace velmora::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::wstring TempDir::File(const std::string& name) const {
  return utils::str2wstr((path_ / name).string());
}

std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
  std::ifstream in(utils::wstr2str(path), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + utils::wstr2str(path));
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(utils::wstr2str(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + utils::wstr2str(path));
  }
}

std::wstring WriteSparseFile(const std::wstring& path, const std::vector<uint8_t>& head,
                             uintmax_t size) {
  WriteFileBytes(path, head);
  std::filesystem::resize_file(std::filesystem::path(utils::wstr2str(path)), size);
  return path;
}

std::vector<uint8_t> RunCommand(const std::string& command, int& status) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    throw std::runtime_error("popen failed: " + command);
  }
  std::vector<uint8_t> out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.insert(out.end(), buffer, buffer + n);
  }
  const int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

}  // namespace velmora::test
