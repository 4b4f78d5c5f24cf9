// velmorastudio, the program users start: it becomes the GUI program beside
// it that fits the machine (velmorastudio64 or velmorastudio32, see
// LauncherTarget.h). The launcher's arguments pass on unchanged, as do its
// environment and working directory; no shell is involved. Since the
// process becomes the GUI program, its exit status is the GUI's. Every
// failure (own path unreadable or too long, exec refused, for instance a
// missing target) exits with 255 and prints nothing.

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "launcher/LauncherTarget.h"

namespace {

constexpr int kLauncherFailure = 255;

}  // namespace

int main(int /*argc*/, char** argv) {
  try {
    // The program's own file, links resolved; a path that fills the buffer
    // may have been cut off.
    char own[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", own, sizeof own);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof own)) return kLauncherFailure;
    utsname system{};
    if (uname(&system) != 0) return kLauncherFailure;
    std::string target =
        velmora::launcher::LauncherTarget(std::string_view(own, length), system.machine);
    if (target.empty()) return kLauncherFailure;
    argv[0] = target.data();
    execv(target.c_str(), argv);
  } catch (...) {
    // No memory for the target path: a failure like any other.
  }
  return kLauncherFailure;
}
