#include "calc/pdr/PDRHandler.h"

#include <exception>
#include <mutex>
#include <set>
#include <utility>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/GeneratePDR.h"
#include "calc/pdr/PDR_API.h"
#include "calc/pdr/Step.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/DebugLog.h"
#include "dll/LogColumnsSource.h"
#include "dll/LogSettings.h"
#include "io/logger/CSVLogWriter.h"
#include "io/logger/LogContext.h"

namespace velmora::pdr {

namespace {

// The step log's node context: dead reckoning knows its source only by name,
// so the step log learns its nodes (for its per-node file names) from the
// process-wide source lookup, as the rest of dead reckoning does.
class StepLogContext : public LogContext {
public:
  explicit StepLogContext(std::wstring source) : source_(std::move(source)) {}

  std::vector<uint32_t> NodeIDs() const override {
    const auto lookup = LogColumnsSource::GetDefault();
    return lookup ? lookup->GetNodeIDs(source_) : std::vector<uint32_t>{};
  }
  VelmoraConfig Configuration(uint32_t node) const override {
    const auto lookup = LogColumnsSource::GetDefault();
    return lookup ? lookup->GetConfiguration(source_, node) : VelmoraConfig();
  }
  DeviceInfo Device(uint32_t node) const override {
    const auto lookup = LogColumnsSource::GetDefault();
    return lookup ? lookup->GetDeviceInfo(source_, node) : DeviceInfo();
  }
  std::map<uint32_t, Channel> CustomChannels(uint64_t serialNr) const override {
    const auto lookup = LogColumnsSource::GetDefault();
    return lookup ? lookup->GetCustomChannels(serialNr) : std::map<uint32_t, Channel>{};
  }

private:
  std::wstring source_;
};

}  // namespace

namespace {

constexpr uint32_t kDefaultRate = 200;

// Everything below is guarded by `mutex`, the handlers lock.
struct Handlers {
  std::mutex mutex;  // the handlers lock: outermost of dead reckoning's locks
  // Step-log settings per source; declared before the handlers, whose step
  // writers they describe, so that they outlive them at the process's exit.
  std::map<std::wstring, LogWriterSettings> logSettings;
  std::map<std::wstring, std::shared_ptr<PDRHandler>> bySource;
  // The step listeners, ordered by the object's address.
  std::set<std::shared_ptr<PDRListener>> listeners;
};

Handlers& handlers() {
  static Handlers h;
  return h;
}

// With the handlers lock held.
std::map<std::wstring, LogWriterSettings>& storedLogSettings() { return handlers().logSettings; }

}  // namespace

void PDRHandler::Receive(const std::wstring& source, uint32_t node,
                         const std::shared_ptr<std::vector<VelmoraConfig>>& configs,
                         const std::shared_ptr<std::vector<Sample>>& samples) {
  if (IsEnabled()) Deliver(source, node, configs, samples, true);
}

void PDRHandler::Replay(const std::wstring& source, uint32_t node,
                        const std::shared_ptr<std::vector<VelmoraConfig>>& configs,
                        const std::shared_ptr<std::vector<Sample>>& samples) {
  if (IsEnabled()) Deliver(source, node, configs, samples, false);
}

void PDRHandler::Deliver(const std::wstring& source, uint32_t node,
                         const std::shared_ptr<std::vector<VelmoraConfig>>& configs,
                         const std::shared_ptr<std::vector<Sample>>& samples, bool tell) {
  Handlers& h = handlers();
  std::lock_guard lock(h.mutex);
  auto it = h.bySource.find(source);
  if (it != h.bySource.end()) {
    PDRHandler& handler = *it->second;
    if (handler.expiry != 0 && handler.expiry < orientationClockNow()) {
      // Kept too long after its source closed: these samples start new tracks.
      h.bySource.erase(it);
      it = h.bySource.end();
    } else {
      handler.expiry = 0;
      // A new sampling rate needs a generator built for it.
      if (configs && !configs->empty() &&
          handler.GetRate(node) != handler.GetConfiguredRate(node)) {
        handler.Reset(node);
      }
    }
  }
  if (it == h.bySource.end()) {
    it = h.bySource.emplace(source, std::make_shared<PDRHandler>(source)).first;
  }
  if (samples) {
    it->second->AddSamples(node, *samples, tell);
  }
}

void PDRHandler::Remove(const std::wstring& source) {
  Handlers& h = handlers();
  std::lock_guard lock(h.mutex);
  const auto it = h.bySource.find(source);
  if (it == h.bySource.end()) {
    return;
  }
  const uint32_t preserve = GetSettings(source, 0).preserveInterval;
  if (IsEnabled() && preserve > 0) {
    it->second->expiry = orientationClockNow() + preserve;
    it->second->CloseLog();
  } else {
    h.bySource.erase(it);
  }
}

bool PDRHandler::UpdateLogging(const std::wstring& source, const LogWriterSettings& settings) {
  if (source.empty()) {
    return false;
  }
  const bool stepLogWanted = GetSettings(source, 0).enableLogging;
  bool open = false;
  Handlers& h = handlers();
  std::lock_guard lock(h.mutex);
  LogWriterSettings& stored = storedLogSettings()[source];
  stored = settings;
  stored.fileSettings.logfilePostfix = L"-pdr";
  // The CSV writer writes no text lines while `usePrevious` is set, which
  // would leave the step log empty.
  stored.csvSettings.usePrevious = false;
  if (!IsEnabled() || !stepLogWanted) {
    stored.fileSettings.enableLogging = false;
    return false;
  }
  if (settings.fileSettings.enableLogging) {
    if (stored.fileSettings.logfile.empty() ||
        stored.fileSettings.GetLogFileTypeUsed() != LogFileType::CSV) {
      return false;
    }
    open = true;
  }
  // Otherwise the source stopped logging: the stored flag is off, so the
  // handler's OpenLog below releases the step writer and makes none (a new
  // writer for the same name would truncate the log just written).
  const auto it = h.bySource.find(source);
  if (it == h.bySource.end()) {
    return false;
  }
  const bool opened = it->second->OpenLog();
  return open && opened;
}

void PDRHandler::RemoveAll() {
  Handlers& h = handlers();
  std::lock_guard lock(h.mutex);
  h.bySource.clear();
}

void PDRHandler::ResetLocked(const std::wstring& source, uint32_t node) {
  for (auto& [name, handler] : handlers().bySource) {
    if (source.empty() || name == source) {
      handler->Reset(node);
    }
  }
}

void PDRHandler::AddListener(const std::shared_ptr<PDRListener>& listener) {
  if (!listener) {
    return;
  }
  Handlers& h = handlers();
  std::lock_guard lock(h.mutex);
  h.listeners.insert(listener);
}

void PDRHandler::RemoveListener(const std::shared_ptr<PDRListener>& listener) {
  Handlers& h = handlers();
  std::lock_guard lock(h.mutex);
  h.listeners.erase(listener);
}

std::mutex& PDRHandler::HandlersMutex() { return handlers().mutex; }

PDRHandler::PDRHandler(const std::wstring& source_) : source(source_) { OpenLog(); }

PDRHandler::~PDRHandler() { CloseLog(); }

void PDRHandler::AddSamples(uint32_t node, const std::vector<Sample>& samples, bool tell) {
  auto it = nodes.find(node);
  if (it == nodes.end()) {
    it = nodes
             .emplace(node, std::make_shared<GeneratePDR>(source, node, GetSettings(source, node),
                                                          GetConfiguredRate(node)))
             .first;
  }
  const std::shared_ptr<GeneratePDR> generator = it->second;
  for (const Sample& sample : samples) {
    if (generator->AddSample(sample) && tell) {
      OnStep(node, generator->GetStep());
    }
  }
}

void PDRHandler::OnStep(uint32_t node, const std::shared_ptr<PDRStep>& step) {
  // The handlers lock is held: every step comes from Receive.
  if (stepWriter) {
    const auto stored = storedLogSettings().find(source);
    const bool perNode = stored != storedLogSettings().end() && stored->second.csvSettings.perNode;
    bool& written = headerWritten[perNode ? node : 0];
    if (!written) {
      stepWriter->ReceivedString(node, StepLogHeader());
      written = true;
    }
    stepWriter->ReceivedString(node, step->ToString());
  }
  for (const auto& listener : handlers().listeners) {
    try {
      listener->StepDetected(source, node, step);
    } catch (const std::exception& e) {
      // One failing listener must not keep the step from the others.
      VM_LOG(0, "PDRStep error=" << e);
    }
  }
}

void PDRHandler::Reset(uint32_t node) {
  if (node == 0) {
    nodes.clear();
  } else {
    nodes.erase(node);
  }
}

// With the stored flag on: a new step writer when the source logs to CSV (true
// when one now exists). With it off: the writer is released (true when there
// was one). With the handlers lock held, as for every handler's work (or at
// the process's exit).
bool PDRHandler::OpenLog() {
  std::shared_ptr<CSVLogWriter> released;
  const LogWriterSettings& stored = storedLogSettings().try_emplace(source).first->second;
  if (stored.fileSettings.enableLogging) {
    released = std::move(stepWriter);
    if (stored.fileSettings.GetLogFileTypeUsed() == LogFileType::CSV) {
      headerWritten.clear();
      stepWriter =
          std::make_shared<CSVLogWriter>(stored, source, std::make_shared<StepLogContext>(source));
      // Only the step header and lines: no source header, legend or units.
      stepWriter->SkipHeader();
    }
    return stepWriter != nullptr;
  }
  if (stepWriter) {
    released = std::move(stepWriter);
    return true;
  }
  return false;
}

void PDRHandler::CloseLog() {
  const auto stored = storedLogSettings().find(source);
  if (stored != storedLogSettings().end()) {
    stored->second.fileSettings.enableLogging = false;
  }
  OpenLog();
}

uint32_t PDRHandler::GetRate(uint32_t node) const {
  const auto it = nodes.find(node);
  return it != nodes.end() ? it->second->GetRate() : kDefaultRate;
}

uint32_t PDRHandler::GetConfiguredRate(uint32_t node) const {
  const auto lookup = LogColumnsSource::GetDefault();
  if (lookup) {
    const VelmoraConfig config = lookup->GetConfiguration(source, node);
    if (config.HasConfig(ConfigType::GlobalSamplingConfig)) {
      return config.GetGlobalSamplingConfig().freq;
    }
  }
  return kDefaultRate;
}

const std::wstring& PDRHandler::StepLogHeader() {
  static const std::wstring header =
      L"timestamp,node-id,locationX,locationY,locationZ,quat1,quat2,quat3,quat4,"
      L"displacementX,displacementY,displacementZ,errorX,errorY,errorZ,duration,avgPressure";
  return header;
}

}  // namespace velmora::pdr
