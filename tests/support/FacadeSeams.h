#pragma once
// The seams of the facade's hooks fixed per context, as a test hands them to
// a context of its own (support/ContextScope.h): each installs the test's
// hook and, when the context ends, puts the slot back to none (the device
// tree to "/").

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/LongOperationHooks.h"
#include "dll/FirmwareUpdate.h"
#include "io/Context.h"

namespace velmora {
class LogColumnsSource;
class LogDecoding;
}  // namespace velmora

namespace velmora::test {

// The process-wide columns lookup (none: a source has no nodes).
Context::Seam ColumnsSeam(std::shared_ptr<const LogColumnsSource> source);
// The device tree the facade's port lists look in.
Context::Seam DiscoveryRootSeam(std::filesystem::path root);
// How a firmware package's data files reach the node (none: they fail).
Context::Seam FirmwareUploadSeam(FirmwareDataUpload upload);
// The payload decoding of conversions, merges, fills and native replays
// (none: the sample decoding).
Context::Seam DecodingSeam(std::shared_ptr<const LogDecoding> decoding);
// Where the progress of conversions and merges goes, in place of the
// connection registry's listeners (empty hooks: nowhere).
Context::Seam ProgressSeam(LongOperationHooks hooks);

// The ports whose long operations reported "Finished.", as a test's own
// progress hook (ProgressSeam(Hooks())) takes them.
class FinishedPorts {
public:
  LongOperationHooks Hooks();
  // Whether `port` finished within `limit`.
  bool WaitFor(const std::wstring& port, std::chrono::seconds limit = std::chrono::seconds(30));

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::wstring> finished_;
};

}  // namespace velmora::test
