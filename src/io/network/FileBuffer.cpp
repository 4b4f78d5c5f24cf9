#include "io/network/FileBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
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

bool FileBuffer::IsSafeBaseName(const std::wstring& baseName) {
  return std::all_of(baseName.begin(), baseName.end(), [](wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
           std::wstring_view(L".-_:[]%").find(c) != std::wstring_view::npos;
  });
}

uint64_t FileBuffer::Size() const {
  const std::filesystem::path path(utils::wstr2str(fileName));
  // A link is not followed: the buffer is this directory's own file.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path);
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
  const int fd = ::open(utils::wstr2str(fileName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  const uint64_t skip = size > kReadLimit ? size - kReadLimit : 0;
  if (skip > 0) {
    VM_LOG(1, "FileBuffer skipping front bytes of buffer=" << skip);
  }
  std::string bytes;
  if (::lseek(fd, static_cast<off_t>(skip), SEEK_SET) >= 0) {
    char chunk[8192];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
      bytes.append(chunk, static_cast<size_t>(got));
    }
  }
  ::close(fd);
  size_t pos = 0;
  if (skip > 0) {
    // The rest of the line the cut went through, or the whole line starting
    // at the cut: a line is forwarded whole or not at all.
    const size_t end = bytes.find('\n');
    pos = end == std::string::npos ? bytes.size() : end + 1;
  }
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    if (end > pos) {
      // One character per byte, as the text was written.
      for (size_t i = pos; i < end; ++i)
        text += static_cast<wchar_t>(static_cast<uint8_t>(bytes[i]));
      text += L'\n';
    }
    pos = end + 1;
  }
}

void FileBuffer::Append(const std::wstring& text) const {
  const int fd = ::open(utils::wstr2str(fileName).c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    // Nothing to report to: the text is lost, as when no buffer is kept.
    VM_LOG(0, "FileBuffer " << fileName
                            << " cannot be opened: " << utils::str2wstr(std::strerror(errno)));
    return;
  }
  // One byte per character: the low 8 bits, as on the wire.
  std::string bytes(text.size(), '\0');
  std::transform(text.begin(), text.end(), bytes.begin(),
                 [](wchar_t c) { return static_cast<char>(static_cast<uint32_t>(c) & 0xFFu); });
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      VM_LOG(0, "FileBuffer " << fileName
                              << " write failed: " << utils::str2wstr(std::strerror(errno)));
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void FileBuffer::Clear() const {
  std::error_code error;
  std::filesystem::remove(utils::wstr2str(fileName), error);
  if (error) {
    VM_LOG(0, "boost::remove failed: " << utils::str2wstr(error.message()));
  }
}

}  // namespace velmora
