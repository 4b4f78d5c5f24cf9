#include "support/TestMounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace velmora::test {

namespace {

struct MountNamespace {
  bool entered = false;
  std::string problem;
};

MountNamespace& TheMountNamespace() {
  static MountNamespace state = [] {
    MountNamespace made;
    if (::unshare(CLONE_NEWNS) != 0) {
      made.problem = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
      return made;
    }
    // A copied tree keeps the host's propagation: a mount made here would
    // appear there too unless every mount is private first.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      made.problem = std::string("making the mounts private: ") + std::strerror(errno);
      return made;
    }
    made.entered = true;
    return made;
  }();
  return state;
}

}  // namespace

bool EnterOwnMountNamespace() { return TheMountNamespace().entered; }

const std::string& MountNamespaceProblem() { return TheMountNamespace().problem; }

TmpfsMount::TmpfsMount(const std::filesystem::path& folder, size_t bytes, bool readOnly)
    : folder_(folder) {
  if (!EnterOwnMountNamespace()) {
    problem_ = "no mount namespace of the test's own: " + MountNamespaceProblem();
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) {
    problem_ = "cannot make " + folder_.string() + ": " + error.message();
    return;
  }
  const std::string options = "size=" + std::to_string((bytes + 4095) / 4096 * 4) + "k,mode=0755";
  const unsigned long flags = MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    problem_ = "mounting a tmpfs on " + folder_.string() + ": " + std::strerror(errno);
    return;
  }
  ok_ = true;
}

TmpfsMount::~TmpfsMount() {
  if (ok_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace velmora::test
