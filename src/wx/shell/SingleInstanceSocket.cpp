#include "wx/shell/SingleInstanceSocket.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

wxString SingleInstanceSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] != '\0') {
    return wxString::FromUTF8(runtime) + "/velmorastudio.sock";
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                             "/velmorastudio-" + std::to_string(geteuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot make " + folder + ": " + std::strerror(errno));
  }
  struct stat info {};
  // A folder someone else made in its place could redirect or block the
  // socket: only the user's own, closed to others, is used.
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 077) != 0) {
    throw std::runtime_error(folder + " is not a private folder of this user");
  }
  return wxString::FromUTF8(folder) + "/velmorastudio.sock";
}
