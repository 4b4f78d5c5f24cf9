#include "io/logger/LogWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "data/DeviceInfo.h"
#include "data/LogRecord.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "dll/StreamListener.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/FileExists.h"

namespace velmora {

namespace {

// A writer without a source knows no nodes.
class NoNodes : public LogContext {
public:
  std::vector<uint32_t> NodeIDs() const override { return {}; }
  VelmoraConfig Configuration(uint32_t) const override { return {}; }
  DeviceInfo Device(uint32_t) const override { return {}; }
  // Nothing ever changes.
  std::optional<uint64_t> Generation() const override { return 0; }
};

std::shared_ptr<const LogContext> orNoNodes(std::shared_ptr<const LogContext> context) {
  static const auto none = std::make_shared<NoNodes>();
  return context ? std::move(context) : none;
}

// The writer's face as a listener of its source. The listener interface is
// const, as every consumer sees it; what a call changes is the writer's
// output, reached through the writer this face holds.
class WriterListener : public StreamListener {
public:
  explicit WriterListener(std::shared_ptr<LogWriter> writer) : writer_(std::move(writer)) {}

  void Received(const std::wstring& port, const std::vector<uint8_t>& bytes) const override {
    writer_->Received(port, bytes);
  }
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override {
    writer_->Received(port, node, configs, commands, samples);
  }

private:
  std::shared_ptr<LogWriter> writer_;
};

}  // namespace

// Answers of the context that a writer asks per sample, kept while the
// context's change count stands.
//
// The identities are also found by node ID through a table of pointers into
// `devices` (IDs below kIndexedNodes): every message asks for its node's,
// and a walk of the tree costs a branch per level that no predictor follows
// with the nodes of a source taking turns (bench_csv_rows
// BM_DeviceInfoLookup). The table is emptied whenever
// `devices` is: the context's change count moves, the context counts no
// changes (then nothing is entered in it), or another context is taken.
struct LogWriter::NodeCache {
  static constexpr uint32_t kIndexedNodes = 4096;

  std::optional<uint64_t> generation;
  std::map<uint32_t, DeviceInfo> devices;
  std::vector<const DeviceInfo*> byNode;
  std::map<uint32_t, std::map<uint32_t, Channel>> customChannels;
  // How often everything was forgotten: NodesMark.
  uint64_t forgotten = 0;

  void Forget() {
    ++forgotten;
    generation.reset();
    devices.clear();
    byNode.clear();
    customChannels.clear();
  }
  // Forgets everything when the context changed or counts no changes.
  void Refresh(const LogContext& context) {
    const std::optional<uint64_t> now = context.Generation();
    if (!now || now != generation) {
      Forget();
      generation = now;
    }
  }
};

LogWriter::LogWriter(const LogWriterSettings& settings, const std::wstring& source,
                     std::shared_ptr<const LogContext> context, LogOutput output)
    : settings_(settings),
      sourceName(source),
      context_(orNoNodes(std::move(context))),
      cache_(std::make_unique<NodeCache>()),
      output_(output) {}

LogWriter::~LogWriter() {
  LogWriter::Close();
  delete handed_.exchange(nullptr);
  VM_LOG(1, "");
}

void LogWriter::Received(const std::wstring&, const std::vector<uint8_t>& bytes) {
  WriteToFile(bytes, -1);
}

void LogWriter::Received(const std::wstring&, uint32_t node,
                         const std::shared_ptr<std::vector<VelmoraConfig>>& configs,
                         const std::shared_ptr<std::vector<VelmoraCommands>>&,
                         const std::shared_ptr<std::vector<Sample>>& samples) {
  if (samples) {
    ReceivedSamples(node, *samples);
  }
  if (configs) {
    for (const VelmoraConfig& config : *configs) {
      ReceivedConfig(node, config);
    }
  }
}

std::shared_ptr<const StreamListener> LogWriter::AsListener() {
  return std::make_shared<WriterListener>(shared_from_this());
}

void LogWriter::ReceivedSample(uint32_t, const Sample&) {}
void LogWriter::ReceivedSamples(uint32_t node, std::span<const Sample> samples) {
  for (const Sample& sample : samples) ReceivedSample(node, sample);
}
void LogWriter::ReceivedConfig(uint32_t, const VelmoraConfig&) {}
void LogWriter::SetInputIndex(int) {}
bool LogWriter::NeedsWritingRun() const { return false; }
void LogWriter::KeepNoFile() {}
void LogWriter::SkipHeader() { headerDone = true; }
bool LogWriter::IsValid() { return true; }
bool LogWriter::WritesRecords() const { return true; }
void LogWriter::WriteBlock(std::span<const uint8_t>, int64_t) {}

void LogWriter::SetContext(std::shared_ptr<const LogContext> context) {
  auto box = std::make_unique<std::shared_ptr<const LogContext>>(orNoNodes(std::move(context)));
  // A context handed before and never taken is replaced, and goes here.
  std::unique_ptr<std::shared_ptr<const LogContext>> earlier(
      handed_.exchange(box.release(), std::memory_order_acq_rel));
}

void LogWriter::TakeHandedContext() {
  std::unique_ptr<std::shared_ptr<const LogContext>> taken(
      handed_.exchange(nullptr, std::memory_order_acq_rel));
  if (!taken) return;
  context_ = std::move(*taken);
  cache_->Forget();
}

void LogWriter::SetSourceInfo(const LogWriterSourceInfo& info) { settings_.sourceInfo = info; }

void LogWriter::SetFailureReport(FailureReport report) { failureReport_ = std::move(report); }

std::shared_ptr<CompressedWriter> LogWriter::OpenOutput(const std::wstring& name,
                                                        std::ios_base::openmode mode) {
  auto stream = std::make_shared<CompressedWriter>(name, mode, IsBuffered());
  // The writer owns its files: none outlives it.
  stream->OnFirstFailure(
      [this](const std::wstring& file, const std::string& cause) { ReportFailure(file, cause); });
  return stream;
}

void LogWriter::ReportFailure(const std::wstring& fileName, const std::string& cause) {
  const std::wstring text = std::wstring(kLogFileStoppedStatus) + L"writing \"" + fileName +
                            L"\" failed: " + utils::str2wstr(cause);
  VM_LOG(0, text);
  fileFailed_ = true;
  if (failureReport_) failureReport_(text);
}

std::wstring LogWriter::FolderProblem(const LogWriterSettings& settings) {
  const LogWriterFileSettings& file = settings.fileSettings;
  if (!file.enableLogging || file.logfile.empty()) return {};
  const std::wstring name = CheckFileName(settings, L"", file.logfilePostfix);
  if (name.empty()) return {};
  std::filesystem::path folder = std::filesystem::path(utils::wstr2str(name)).parent_path();
  if (folder.empty()) folder = ".";
  // What opening a new file there would meet: the folder missing, a file
  // system mounted read-only, no permission.
  if (::access(folder.c_str(), W_OK | X_OK) == 0) return {};
  const std::string cause = std::strerror(errno);
  return L"cannot write into \"" + utils::str2wstr(folder.string()) + L"\": " +
         utils::str2wstr(cause);
}

uint64_t LogWriter::NodesMark() {
  cache_->Refresh(*context_);
  return cache_->forgotten;
}

const DeviceInfo& LogWriter::NodeDevice(uint32_t node) {
  NodeCache& cache = *cache_;
  cache.Refresh(*context_);
  if (node < cache.byNode.size() && cache.byNode[node] != nullptr) return *cache.byNode[node];
  auto it = cache.devices.find(node);
  if (it == cache.devices.end()) {
    it = cache.devices.emplace(node, context_->Device(node)).first;
  }
  // A context without a count is asked again next time: no entry.
  if (cache.generation && node < NodeCache::kIndexedNodes) {
    if (cache.byNode.size() <= node) cache.byNode.resize(node + 1, nullptr);
    cache.byNode[node] = &it->second;
  }
  return it->second;
}

const std::map<uint32_t, Channel>& LogWriter::NodeCustomChannels(uint32_t node) {
  const uint64_t serialNr = NodeDevice(node).serialNr;
  auto it = cache_->customChannels.find(node);
  if (it == cache_->customChannels.end()) {
    it = cache_->customChannels.emplace(node, context_->CustomChannels(serialNr)).first;
  }
  return it->second;
}

void LogWriter::WriteToFile(std::span<const uint8_t> bytes, int64_t offset) {
  if (!WritesRecords()) return;
  if (offset == -1) {
    if (const uint32_t length = FindOversizedLogRecord(bytes.data(), bytes.size())) {
      VM_LOG(0, "record of " << length << " bytes from " << sourceName
                             << " not logged: a log can be read back only with records of at most "
                             << kLogRecordMaxLength << " bytes");
      return;
    }
  }
  WriteBlock(bytes, offset);
}

void LogWriter::Close() {
  std::lock_guard lock(mutex);
  if (closed) {
    return;
  }
  closed = true;
  ++streamChanges;
  for (auto& [index, stream] : streams) {
    if (stream) {
      stream->Close();
      stream.reset();
    }
  }
  streams.clear();
}

bool LogWriter::HasOpenFile() const {
  const auto stream = streams.find(0);
  return stream != streams.end() && stream->second;
}

bool LogWriter::OpenHeaderFile() {
  if (HasOpenFile()) {
    return false;
  }
  LogWriterFileSettings& file = settings_.fileSettings;
  if (file.existBehaviour == ExistBehaviour::Append &&
      fileExists(CheckFileName(settings_, L"", file.logfilePostfix))) {
    file.existBehaviour = ExistBehaviour::AutoNumber;
  }
  Create(0, L"");
  return HasOpenFile();
}

bool LogWriter::Create(uint32_t fileIndex, const std::wstring& nodeText) {
  const LogWriterFileSettings& file = settings_.fileSettings;
  const std::wstring name = CheckFileName(settings_, nodeText, file.logfilePostfix);
  const bool existed = fileExists(name);
  auto& entry = streams[fileIndex];
  ++streamChanges;
  // The previous file of the index is finished before the new one opens: a
  // rotation may reopen the very same name, and a trailer written after the
  // new file truncated it would corrupt the new file.
  if (entry) {
    entry->Close();
    entry.reset();
  }
  if (name.empty()) {
    return false;
  }
  VM_LOG(0, "FileIndex=" << fileIndex << ", logfile=" << name);
  const LogFileType type = file.GetLogFileTypeUsed();
  std::ios_base::openmode mode = std::ios_base::out;
  if (file.existBehaviour == ExistBehaviour::Append && type != LogFileType::MAT) {
    mode |= std::ios_base::app;
  } else {
    mode |= std::ios_base::trunc;
  }
  if (type == LogFileType::VMLog) {
    mode |= std::ios_base::binary;
  }
  entry = OpenOutput(name, mode);
  return !existed;
}

std::wstring LogWriter::GetFileName() const {
  const auto it = streams.find(0);
  if (it == streams.end() || !it->second) {
    return L"";
  }
  return it->second->GetFileName();
}

}  // namespace velmora
