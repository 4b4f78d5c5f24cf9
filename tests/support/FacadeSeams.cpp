#include "support/FacadeSeams.h"

#include <utility>

#include "data/LogDecoding.h"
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

Context::Seam DecodingSeam(std::shared_ptr<const LogDecoding> decoding) {
  return {[decoding = std::move(decoding)] { LogDecoding::SetCurrent(decoding); },
          [] { LogDecoding::SetCurrent(nullptr); }};
}

Context::Seam ProgressSeam(LongOperationHooks hooks) {
  return {[hooks = std::move(hooks)] { LongOperationHooks::Set(hooks); },
          [] { LongOperationHooks::Set({}); }};
}

}  // namespace velmora::test
