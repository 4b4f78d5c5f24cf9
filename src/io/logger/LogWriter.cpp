#include "io/logger/LogWriter.h"

#include "data/LogRecord.h"
#include "data/SensorInfo.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/FileExists.h"

namespace velmora {

LogWriter::LogWriter(const LogWriterSettings& settings, const std::wstring& source,
                     std::shared_ptr<const LogColumnsSource> lookup)
    : LogWriterSettings(settings), sourceName(source), lookup_(std::move(lookup)) {}

LogWriter::~LogWriter() {
  LogWriter::Close();
  VM_LOG(1, "");
}

// The listener interface is const, as every consumer sees it; a writer is
// always a mutable object held by shared pointer, and what these calls change
// is its output.
void LogWriter::Received(const std::wstring&, const std::vector<uint8_t>& bytes) const {
  const_cast<LogWriter*>(this)->WriteToFile(bytes, -1);
}

void LogWriter::Received(const std::wstring&, uint32_t node,
                         std::shared_ptr<std::vector<VelmoraConfig>> configs,
                         std::shared_ptr<std::vector<VelmoraCommands>>,
                         std::shared_ptr<std::vector<Sample>> samples) const {
  auto* self = const_cast<LogWriter*>(this);
  if (samples) {
    for (const Sample& sample : *samples) {
      self->ReceivedSample(node, sample);
    }
  }
  if (configs) {
    for (const VelmoraConfig& config : *configs) {
      self->ReceivedConfig(node, config);
    }
  }
}

void LogWriter::ReceivedSample(uint32_t, const Sample&) {}
void LogWriter::ReceivedConfig(uint32_t, const VelmoraConfig&) {}
void LogWriter::SetInputIndex(int) {}
void LogWriter::SkipHeader() { headerDone = true; }
bool LogWriter::IsValid() { return true; }
void LogWriter::WriteBlock(const std::vector<uint8_t>&, int64_t) {}

void LogWriter::WriteToFile(const std::vector<uint8_t>& bytes, int64_t offset) {
  if (offset == -1) {
    if (const uint32_t length = FindOversizedLogRecord(bytes)) {
      VM_LOG(0, "record of " << length << " bytes from " << sourceName
                             << " not logged: a log can be read back only with records of at most "
                             << kLogRecordMaxLength << " bytes");
      return;
    }
  }
  WriteBlock(bytes, offset);
}

void LogWriter::Close() {
  std::lock_guard<std::mutex> lock(mutex);
  if (closed) {
    return;
  }
  closed = true;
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
  if (fileSettings.existBehaviour == ExistBehaviour::Append &&
      fileExists(CheckFileName(*this, L"", fileSettings.logfilePostfix))) {
    fileSettings.existBehaviour = ExistBehaviour::AutoNumber;
  }
  Create(0, L"");
  return HasOpenFile();
}

bool LogWriter::Create(uint32_t fileIndex, const std::wstring& nodeText) {
  const std::wstring name = CheckFileName(*this, nodeText, fileSettings.logfilePostfix);
  const bool existed = fileExists(name);
  auto& entry = streams[fileIndex];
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
  const LogFileType type = fileSettings.GetLogFileTypeUsed();
  std::ios_base::openmode mode = std::ios_base::out;
  if (fileSettings.existBehaviour == ExistBehaviour::Append && type != LogFileType::MAT) {
    mode |= std::ios_base::app;
  } else {
    mode |= std::ios_base::trunc;
  }
  if (type == LogFileType::VMLog) {
    mode |= std::ios_base::binary;
  }
  entry = std::make_shared<CompressedWriter>(name, mode);
  return !existed;
}

std::wstring LogWriter::GetFileName() const {
  const auto it = streams.find(0);
  if (it == streams.end() || !it->second) {
    return L"";
  }
  return it->second->GetFileName();
}

std::shared_ptr<const LogColumnsSource> LogWriter::SourceLookup() const {
  return lookup_ ? lookup_ : LogColumnsSource::GetDefault();
}

}  // namespace velmora
