#include "support/FacadeSeams.h"

#include <utility>

#include "dll/FacadePorts.h"
#include "dll/LogColumnsSource.h"

namespace velmora::test {

Context::Seam ColumnsSeam(std::shared_ptr<const LogColumnsSource> source) {
  return {[source = std::move(source)] { LogColumnsSource::SetDefault(source); },
          [] { LogColumnsSource::SetDefault(nullptr); }};
}

Context::Seam DiscoveryRootSeam(std::filesystem::path root) {
  return {[root = std::move(root)] { FacadePorts::SetDiscoveryRoot(root); },
          [] { FacadePorts::SetDiscoveryRoot("/"); }};
}

Context::Seam FirmwareUploadSeam(FirmwareDataUpload upload) {
  return {[upload = std::move(upload)] { SetFirmwareDataUpload(upload); },
          [] { SetFirmwareDataUpload({}); }};
}

}  // namespace velmora::test
