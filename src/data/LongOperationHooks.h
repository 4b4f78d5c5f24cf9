#pragma once
// The calls that the long operations of log processing (conversion, merging)
// make into the layers above them: progress reports to the registered stream
// listeners (the connection registry's ProgressUpdate) and the dead-reckoning
// handler of a converted source. The facade sets them when it starts; until
// then a report goes nowhere and dead reckoning is not asked.
//
// An operation takes one copy of the hooks when its worker starts and calls
// that copy, so a change reaches the operations started after it. A hook is
// called on the worker's thread with no lock of the operation held.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dll/StreamListener.h"

namespace velmora {

struct LogWriterSettings;
struct Sample;
class VelmoraConfig;

struct LongOperationHooks {
  // (port, node, type, value, text): one progress report.
  std::function<void(const std::wstring&, uint32_t, ProgressUpdateType, int, const std::wstring&)>
      progress;
  // (source, settings): the source's dead-reckoning log settings.
  std::function<bool(const std::wstring&, const LogWriterSettings&)> pdrUpdateLogging;
  // (source, node, configurations, samples) of one record.
  std::function<void(const std::wstring&, uint32_t, std::shared_ptr<std::vector<VelmoraConfig>>,
                     std::shared_ptr<std::vector<Sample>>)>
      pdrReceive;
  // (source): dead reckoning of the source ends.
  std::function<void(const std::wstring&)> pdrRemove;

  // Each call does nothing when its hook is empty; a report whose hook throws
  // is logged and goes no further, as the listener registry does it.
  void Progress(const std::wstring& port, uint32_t node, ProgressUpdateType type, int value,
                const std::wstring& text) const;
  void PdrUpdateLogging(const std::wstring& source, const LogWriterSettings& settings) const;
  void PdrReceive(const std::wstring& source, uint32_t node,
                  std::shared_ptr<std::vector<VelmoraConfig>> configs,
                  std::shared_ptr<std::vector<Sample>> samples) const;
  void PdrRemove(const std::wstring& source) const;

  // The process-wide hooks (all empty until set).
  static void Set(LongOperationHooks hooks);
  static LongOperationHooks Get();
};

}  // namespace velmora
