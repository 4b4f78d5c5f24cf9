#include "support/ContextScope.h"

#include <utility>

#include "dll/FacadePorts.h"
#include "dll/LogColumnsSource.h"

namespace velmora::test {

ContextScope::ContextScope(std::vector<Context::Seam> seams) {
  std::vector<Context::Seam> all = Context::LibrarySeams();
  for (auto& seam : seams) all.push_back(std::move(seam));
  Context::End(true, std::make_unique<Context>(std::move(all)));
}

ContextScope::~ContextScope() { Context::End(true); }

Context::Seam ContextScope::Columns(std::shared_ptr<const LogColumnsSource> source) {
  return {[source] { LogColumnsSource::SetDefault(source); },
          [] { LogColumnsSource::SetDefault(nullptr); }};
}

Context::Seam ContextScope::DiscoveryRoot(std::filesystem::path root) {
  return {[root] { FacadePorts::SetDiscoveryRoot(root); },
          [] { FacadePorts::SetDiscoveryRoot("/"); }};
}

Context::Seam ContextScope::FirmwareUpload(FirmwareDataUpload upload) {
  return {[upload] { SetFirmwareDataUpload(upload); }, [] { SetFirmwareDataUpload({}); }};
}

}  // namespace velmora::test
