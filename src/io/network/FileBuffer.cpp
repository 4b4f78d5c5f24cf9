#include "io/network/FileBuffer.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// The base name is a host name: a path separator in it would put the buffer
// file outside the working directory, so separators become '_' (no host
// name holds one).
std::wstring safeBase(std::wstring base) {
  for (wchar_t& c : base) {
    if (c == L'/' || c == L'\\') c = L'_';
  }
  return base;
}

}  // namespace

FileBuffer::FileBuffer(const std::wstring& baseName, uint32_t number)
    : fileName(safeBase(baseName) + L"." + std::to_wstring(number) + L".buf") {}

uint64_t FileBuffer::Size() const {
  const std::filesystem::path path(utils::wstr2str(fileName));
  const std::filesystem::file_status status = std::filesystem::status(path);
  if (!std::filesystem::exists(status)) {
    VM_LOG(1, "FileBuffer " << fileName << " does not exist");
    return 0;
  }
  if (!std::filesystem::is_regular_file(status)) {
    VM_LOG(0, "FileBuffer " << fileName << " is not a regular file");
    return 0;
  }
  return std::filesystem::file_size(path);
}

void FileBuffer::Read(std::wstring& text) const {
  const uint64_t size = Size();
  std::ifstream in(utils::wstr2str(fileName), std::ios::binary);
  if (!in) {
    return;
  }
  std::string line;
  if (size > kReadLimit) {
    const uint64_t skip = size - kReadLimit;
    VM_LOG(1, "FileBuffer skipping front bytes of buffer=" << skip);
    in.seekg(static_cast<std::streamoff>(skip));
    // The rest of the line the cut went through, or the whole line starting
    // at the cut: a line is forwarded whole or not at all.
    std::getline(in, line);
  }
  while (std::getline(in, line)) {
    if (!line.empty()) {
      text += utils::str2wstr(line);
      text += L'\n';
    }
  }
}

void FileBuffer::Append(const std::wstring& text) const {
  std::ofstream out(utils::wstr2str(fileName), std::ios::binary | std::ios::app);
  out << utils::wstr2str(text);
}

void FileBuffer::Clear() const {
  std::error_code error;
  std::filesystem::remove(utils::wstr2str(fileName), error);
  if (error) {
    VM_LOG(0, "boost::remove failed: " << utils::str2wstr(error.message()));
  }
}

}  // namespace velmora
