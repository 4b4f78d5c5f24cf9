#pragma once
// File systems of a test's own: the test program's own mount namespace, with
// every mount in it private, and small tmpfs file systems mounted there (one
// that is full after a few kilobytes, or a read-only one). Nothing mounted
// reaches the host's tree, and every mount vanishes with the process however
// it ends.
//
// The namespace is entered once, before main (a namespace-scope initialiser
// of the test file that needs it): the process then has its first thread
// only, and every thread it starts later shares the namespace. Entering it
// needs the privilege to mount; without it the mounts report why and the
// tests that want them skip.

#include <cstddef>
#include <filesystem>
#include <string>

namespace velmora::test {

// Enters the program's own mount namespace (once; later calls give the first
// answer). False when the system does not allow it.
bool EnterOwnMountNamespace();
// Why the namespace could not be entered; empty when it was.
const std::string& MountNamespaceProblem();

class TmpfsMount {
public:
  // Makes the folder and mounts a tmpfs of `bytes` (rounded up to pages)
  // there, read-only with `readOnly`.
  TmpfsMount(const std::filesystem::path& folder, size_t bytes, bool readOnly);
  // Unmounts (lazily: a file still open keeps it until closed).
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool Ok() const { return ok_; }
  const std::string& Problem() const { return problem_; }
  const std::filesystem::path& Folder() const { return folder_; }

private:
  std::filesystem::path folder_;
  bool ok_ = false;
  std::string problem_;
};

}  // namespace velmora::test
