/*
 * Turns two second counts into the access and modification entries, in that order, of one
 * utimensat call.
 */
#include "io/platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "data/Utils.h"

namespace velmora::platform {

namespace {

timespec timeOrOmit(uint32_t seconds) {
  timespec t{};
  if (seconds == 0) {
    // utimensat skips an entry marked UTIME_OMIT; a plain 0 would set 1970.
    t.tv_nsec = UTIME_OMIT;
  } else {
    t.tv_sec = static_cast<time_t>(seconds);
  }
  return t;
}

}  // namespace

bool SetFileTimes(const std::wstring& path, uint32_t, uint32_t accessTime, uint32_t modifyTime) {
  const timespec times[2] = {timeOrOmit(accessTime), timeOrOmit(modifyTime)};
  return ::utimensat(AT_FDCWD, utils::wstr2str(path).c_str(), times, 0) == 0;
}

}  // namespace velmora::platform
