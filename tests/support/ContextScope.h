#pragma once
// A context of the library's own seams and a test's, current while the scope
// lives: the hooks of the layers below the facade are fixed per context
// (io/Context.h), so a test that needs another one (a columns lookup, a device
// tree, a firmware data upload) builds a context with it instead of swapping
// a slot while the library's threads read it. The test's seams come last:
// they install over the library's and are removed first.
//
// Building the scope ends the current context and ending the scope ends the
// test's (Context::End: connections, replays and I/O threads torn down), so
// declare it before everything that uses the library (so it goes after them)
// and outside every listener.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "dll/FirmwareUpdate.h"
#include "io/Context.h"

namespace velmora {
class LogColumnsSource;
}

namespace velmora::test {

class ContextScope {
public:
  explicit ContextScope(std::vector<Context::Seam> seams);
  // The library's own context again.
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

  // The process-wide columns lookup (none: a source has no nodes).
  static Context::Seam Columns(std::shared_ptr<const LogColumnsSource> source);
  // The device tree the facade's port lists look in ("/" again at the end).
  static Context::Seam DiscoveryRoot(std::filesystem::path root);
  // How a firmware package's data files reach the node (none: they fail).
  static Context::Seam FirmwareUpload(FirmwareDataUpload upload);
};

}  // namespace velmora::test
