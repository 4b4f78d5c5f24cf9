/*
 * Takes the tighter of two limits on a file's growth, starting from the largest value so that a
 * query that fails sets no bound.
 */
#include "io/platform/FileSpace.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "data/Utils.h"

namespace velmora::platform {

uint64_t WritableBytes(const std::wstring& path) {
  uint64_t room = std::numeric_limits<uint64_t>::max();
  std::filesystem::path directory = std::filesystem::path(utils::wstr2str(path)).parent_path();
  // A bare name such as "log.bin" has no parent path; "." makes statvfs ask about the working
  // directory.
  if (directory.empty()) directory = ".";
  struct statvfs fs {};
  if (::statvfs(directory.c_str(), &fs) == 0) {
    room = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
  }
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    room = std::min<uint64_t>(room, limit.rlim_cur);
  }
  return room;
}

}  // namespace velmora::platform
