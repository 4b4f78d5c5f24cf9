#include "support/FacadeSeams.h"

#include <algorithm>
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

LongOperationHooks FinishedPorts::Hooks() {
  LongOperationHooks hooks;
  hooks.progress = [this](const std::wstring& port, uint32_t, ProgressUpdateType, int,
                          const std::wstring& text) {
    if (text != L"Finished.") return;
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.push_back(port);
    changed_.notify_all();
  };
  return hooks;
}

bool FinishedPorts::WaitFor(const std::wstring& port, std::chrono::seconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    return std::find(finished_.begin(), finished_.end(), port) != finished_.end();
  });
}

}  // namespace velmora::test
