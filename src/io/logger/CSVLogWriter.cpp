#include "io/logger/CSVLogWriter.h"

#include <algorithm>
#include <exception>
#include <sstream>
#include <utility>

#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/Version.h"
#include "data/config/ConfigChannel.h"
#include "dll/DebugLog.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/FileExists.h"
#include "io/logger/GyroBiasTableSource.h"

namespace velmora {

namespace {

// Every line of a block opened by the comment mark. A node's text (a file
// name in the source information) may hold a lone carriage return, which
// readers such as pandas take as a line end as much as a line feed: the mark
// follows it too. A CR LF pair stays one line end, marked after its feed.
void commentLines(std::wstring& text) {
  std::wstring out = L"# ";
  out.reserve(text.size() + text.size() / 16 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    const bool lineEnd =
        text[i] == L'\n' || (text[i] == L'\r' && (i + 1 == text.size() || text[i + 1] != L'\n'));
    if (lineEnd) out += L"# ";
  }
  text = std::move(out);
}

}  // namespace

CSVLogWriter::CSVLogWriter(const LogWriterSettings& settings, const std::wstring& source,
                           std::shared_ptr<const LogColumnsSource> lookup,
                           std::shared_ptr<const GyroBiasTableSource> biasTables)
    : LogWriter(settings, source, std::move(lookup)), biasTables_(std::move(biasTables)) {}

CSVLogWriter::~CSVLogWriter() { Close(); }

uint32_t CSVLogWriter::FileIndexOf(uint32_t node) const { return csvSettings.perNode ? node : 0; }

const LogColumns& CSVLogWriter::ColumnsOf(uint32_t fileIndex) const {
  const auto it = fileColumns_.find(fileIndex);
  return it == fileColumns_.end() ? csvSettings.columns : it->second;
}

DeviceInfo CSVLogWriter::IdentityOf(uint32_t node) const {
  const auto lookup = SourceLookup();
  return lookup ? lookup->GetDeviceInfo(sourceName, node) : DeviceInfo();
}

std::vector<uint32_t> CSVLogWriter::SortedNodeIDs() const {
  const auto lookup = SourceLookup();
  std::vector<uint32_t> ids = lookup ? lookup->GetNodeIDs(sourceName) : std::vector<uint32_t>{};
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

void CSVLogWriter::TakeRegisteredNodes() {
  std::set<uint32_t> nodes;
  {
    std::lock_guard<std::mutex> lock(registrationMutex_);
    nodes.swap(registeredNodes_);
  }
  for (const uint32_t node : nodes) configWritten.try_emplace(node, false);
}

bool CSVLogWriter::WriteLine(CompressedWriter& stream, const std::string& text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.put('\n');
  stream.flush();
  return !stream.fail();
}

void CSVLogWriter::ReceivedSample(uint32_t node, const Sample& sample) {
  if (!fileSettings.enableLogging || fileSettings.logfile.empty() || closed) {
    return;
  }
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // Specified behaviour: a receiving thread never waits for the writer.
    VM_LOG(0, "mutex already locked");
    return;
  }
  if (closed) {
    return;  // Close finished the files between the check and the lock
  }
  CreateFiles(node);

  const uint32_t index = FileIndexOf(node);
  const LogColumns& columns = ColumnsOf(index);
  if (csvSettings.onlyValidTimestamps && !sample.timeValid) {
    return;
  }
  if (csvSettings.onlyWithSamples && !HasSelectedData(sample, columns)) {
    return;
  }
  const DeviceInfo identity = IdentityOf(node);
  const uint32_t nodeID = identity.GetNodeID();

  const auto main = streams.find(index);
  if (main != streams.end() && main->second) {
    const Sample* rowSample = &sample;
    if (csvSettings.usePrevious) {
      Sample& merged = previousSamples[node];
      merged.Merge(sample);
      rowSample = &merged;
    }
    std::map<uint32_t, Channel> layouts;
    if (columns.custom > 0 && !rowSample->custom.empty()) {
      if (const auto lookup = SourceLookup())
        layouts = lookup->GetCustomChannels(identity.serialNr);
    }
    row_.clear();
    AppendSampleRow(row_, nodeID, *rowSample, columns, &layouts);
    if (!WriteLine(*main->second, row_)) {
      VM_LOG(0,
             "Problem logging sample with timestamp=" << sample.timestamp << ", nodeID=" << node);
    }
  }
  if (columns.gps && sample.gps) {
    row_.clear();
    AppendGPSRow(row_, nodeID, sample);
    WriteSideRow(gpsFiles, &CSVLogWriter::CreateGPSFile, CreateGPSUnits(), CreateGPSLegend(), index,
                 sample, node);
  }
  if (columns.statusRaw && !sample.status.empty()) {
    row_.clear();
    AppendStatusRow(row_, nodeID, sample);
    WriteSideRow(statusFiles, &CSVLogWriter::CreateStatusFile, CreateStatusUnits(),
                 CreateStatusLegend(), index, sample, node);
  }
}

void CSVLogWriter::WriteSideRow(std::map<uint32_t, std::shared_ptr<CompressedWriter>>& files,
                                bool (CSVLogWriter::*create)(uint32_t), const std::wstring& units,
                                const std::wstring& legend, uint32_t fileIndex,
                                const Sample& sample, uint32_t node) {
  auto it = files.find(fileIndex);
  if (it == files.end() || !it->second) {
    (this->*create)(fileIndex);
    it = files.find(fileIndex);
    if (it->second) {
      if (csvSettings.includeInfo != 0) {
        const std::string unitBlock = "# Unit of measurement\n# " + utils::wstr2str(units);
        it->second->write(unitBlock.data(), static_cast<std::streamsize>(unitBlock.size()));
        it->second->put('\n');
      }
      WriteLine(*it->second, utils::wstr2str(legend));
    }
  }
  if (it->second && !WriteLine(*it->second, row_)) {
    VM_LOG(0, "Problem logging sample with timestamp=" << sample.timestamp << ", nodeID=" << node);
  }
}

void CSVLogWriter::ReceivedConfig(uint32_t node, const VelmoraConfig& config) {
  {
    std::lock_guard<std::mutex> lock(registrationMutex_);
    registeredNodes_.insert(node);
  }
  if (!csvSettings.includeAllConfigurations) {
    return;
  }
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // Specified behaviour: the configuration is dropped, the node stays
    // registered.
    VM_LOG(0, "mutex already locked");
    return;
  }
  TakeRegisteredNodes();
  if (closed) {
    return;
  }
  const uint32_t index = FileIndexOf(node);
  const auto written = configWritten.find(index);
  if (written == configWritten.end() || !written->second) {
    return;  // before the header the configuration only updates the source
  }
  const auto stream = streams.find(index);
  if (stream == streams.end() || !stream->second) {
    return;
  }
  const auto lookup = SourceLookup();
  VelmoraConfig merged = lookup ? lookup->GetConfiguration(sourceName, node) : VelmoraConfig();
  try {
    merged.Merge(config);
  } catch (const std::exception& e) {
    // A record that cannot be copied leaves the block out rather than
    // printing a set that was never in force.
    VM_LOG(0, "Problem logging config, nodeID=" << node << ": " << e);
    return;
  }
  if (!WriteLine(*stream->second, utils::wstr2str(CreateConfigHeader(node, merged)))) {
    VM_LOG(0, "Problem logging config, nodeID=" << node);
  }
}

void CSVLogWriter::ReceivedString(uint32_t node, const std::wstring& text) {
  if (!fileSettings.enableLogging || fileSettings.logfile.empty() || closed) {
    return;
  }
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    VM_LOG(0, "mutex already locked");
    return;
  }
  if (closed) {
    return;
  }
  CreateFiles(node);
  const auto stream = streams.find(FileIndexOf(node));
  if (stream == streams.end() || !stream->second || csvSettings.usePrevious) {
    return;
  }
  if (!WriteLine(*stream->second, utils::wstr2str(text))) {
    VM_LOG(0, "Problem logging string, nodeID=" << node);
  }
}

void CSVLogWriter::Close() {
  if (!closed) {
    std::lock_guard<std::mutex> lock(mutex);
    // A writer that never logs creates no file for its registered nodes.
    if (!closed && fileSettings.enableLogging && !fileSettings.logfile.empty()) {
      TakeRegisteredNodes();
      std::vector<uint32_t> owed;
      for (const auto& [key, written] : configWritten) {
        if (!written) owed.push_back(key);
      }
      for (const uint32_t node : owed) {
        try {
          CreateFiles(node);
        } catch (const std::exception& e) {
          // Close must still finish every other file; the owner learns of
          // the missing one from the log.
          VM_LOG(0, "cannot create the file of node " << node << ": " << e);
        }
      }
    }
  }
  LogWriter::Close();
  std::lock_guard<std::mutex> lock(mutex);
  for (auto* files : {&gpsFiles, &statusFiles}) {
    for (auto& [index, stream] : *files) {
      if (stream) stream->Close();
    }
    files->clear();
  }
}

void CSVLogWriter::CreateFiles(uint32_t node) {
  TakeRegisteredNodes();
  const uint32_t index = FileIndexOf(node);
  if (preparedFiles.count(index) != 0) {
    return;
  }
  const auto lookup = SourceLookup();
  // With perNode the first sample of any node creates the files of every
  // node the source knows; a node it does not list gets no main file yet.
  const std::vector<uint32_t> candidates =
      csvSettings.perNode ? SortedNodeIDs() : std::vector<uint32_t>{0};
  const int32_t includeInfo = static_cast<int32_t>(csvSettings.includeInfo);

  for (const uint32_t candidate : candidates) {
    // A null entry is a file that could not be named or created: it is
    // tried again, so a file that failed to open starts once it can.
    if (!streams[candidate]) {
      Create(candidate, GetNodeName(IdentityOf(candidate)));
      if (lookup) csvSettings.columns.UpdateCount(sourceName, *lookup);
      // The file keeps this selection for its life: its legend says so.
      fileColumns_[candidate] = csvSettings.columns;
      const auto& created = streams[candidate];
      if (created && !headerDone && includeInfo != 0 && !sourceName.empty()) {
        WriteLine(*created, utils::wstr2str(CreateSourceHeader()));
      }
    }
    fileColumns_.try_emplace(candidate, csvSettings.columns);
    const std::shared_ptr<CompressedWriter> stream = streams[candidate];
    if (headerDone || preparedFiles.count(candidate) != 0 || !stream) {
      preparedFiles.insert(candidate);
      continue;
    }
    const LogColumns& columns = fileColumns_[candidate];
    if (includeInfo != 0) {
      bool& blocksWritten = configWritten[candidate];
      if (!blocksWritten) {
        blocksWritten = true;
        const std::vector<uint32_t> nodes =
            csvSettings.perNode ? std::vector<uint32_t>{candidate} : SortedNodeIDs();
        for (const uint32_t n : nodes) {
          const VelmoraConfig config =
              lookup ? lookup->GetConfiguration(sourceName, n) : VelmoraConfig();
          if (!config.HasConfigs()) continue;
          std::string block = utils::wstr2str(CreateConfigHeader(n, config));
          block += "\n# ";
          WriteLine(*stream, block);
          const std::wstring bias = CreateBiasTable(n);
          if (!bias.empty()) WriteLine(*stream, utils::wstr2str(bias));
        }
      }
      WriteLine(*stream, "# Unit of measurement\n# " + utils::wstr2str(CreateUnits(columns)));
    }
    WriteLine(*stream, utils::wstr2str(CreateLegend(columns)));
    preparedFiles.insert(candidate);
  }
}

std::wstring CSVLogWriter::SideFileName(uint32_t fileIndex, const std::wstring& postfix) const {
  return CheckFileName(*this, GetNodeName(IdentityOf(fileIndex)),
                       fileSettings.logfilePostfix + postfix);
}

bool CSVLogWriter::OpenSideFile(std::shared_ptr<CompressedWriter>& entry,
                                const std::wstring& name) {
  const bool existed = fileExists(name);
  const std::ios_base::openmode mode =
      std::ios_base::out |
      (fileSettings.existBehaviour == ExistBehaviour::Append ? std::ios_base::app
                                                             : std::ios_base::trunc);
  entry = std::make_shared<CompressedWriter>(name, mode);
  return !existed;
}

bool CSVLogWriter::CreateGPSFile(uint32_t fileIndex) {
  const std::wstring name = SideFileName(fileIndex, L"-gps");
  if (name.empty()) {
    gpsFiles[fileIndex] = nullptr;
    return false;
  }
  VM_LOG(0, "nodeID=" << fileIndex << ", logfile=" << name);
  return OpenSideFile(gpsFiles[fileIndex], name);
}

bool CSVLogWriter::CreateStatusFile(uint32_t fileIndex) {
  const std::wstring name = SideFileName(fileIndex, L"-status");
  if (name.empty()) {
    statusFiles[fileIndex] = nullptr;
    return false;
  }
  VM_LOG(0, "nodeID=" << fileIndex << ", logfile=" << name);
  return OpenSideFile(statusFiles[fileIndex], name);
}

std::wstring CSVLogWriter::CreateSourceHeader() const {
  const auto lookup = SourceLookup();
  const bool converted = lookup && lookup->ConvertFileIsActive(sourceName);
  std::wstring text = L"Created with " + version::GetDescription() + L" v" +
                      version::GetFullVersion() + L"\n" + (converted ? L"Converted" : L"Logged") +
                      L" from " + sourceName + L"\n";
  std::vector<std::wstring> parts;
  if (!sourceInfo.originalFilename.empty()) parts.push_back(sourceInfo.originalFilename);
  if (sourceInfo.createDate != 0) {
    parts.push_back(utils::timeToString(sourceInfo.createDate, L"%F %T", true));
  }
  if (!sourceInfo.versionInfo.empty()) parts.push_back(sourceInfo.versionInfo);
  text += L"Source file info: ";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) text += L", ";
    text += parts[i];
  }
  text += L"\n\n";
  if (!sourceInfo.description.empty()) {
    text += L"Description:\n" + sourceInfo.description + L"\n\n";
  }
  text.pop_back();
  commentLines(text);
  return text;
}

std::wstring CSVLogWriter::CreateConfigHeader(uint32_t node, const VelmoraConfig& config) const {
  const DeviceInfo identity = IdentityOf(node);
  std::wstring text = (identity.IsGateway() ? L"Gateway " : L"Node ") +
                      std::to_wstring(identity.GetNodeID()) + L" (" + identity.GetHardwareString() +
                      L" " + identity.GetRevisionString() + L", " + identity.GetVersionString() +
                      L")\n" + config.ToReadableString(csvSettings.includeInfo == 2);
  utils::trim(text);
  commentLines(text);
  return text;
}

std::wstring CSVLogWriter::CreateBiasTable(uint32_t node) const {
  if (csvSettings.includeInfo != 2) {
    return L"";
  }
  const auto source = biasTables_ ? biasTables_ : GyroBiasTableSource::GetDefault();
  const std::wstring table = source ? source->FindGyroBiasTable(sourceName, node) : L"";
  if (table.empty()) {
    return L"";
  }
  std::wstring text = L"Gyroscope Bias Table:\n";
  std::wistringstream lines(table);
  for (std::wstring line; std::getline(lines, line);) {
    text += L"  " + line + L"\n";
  }
  commentLines(text);
  return text;
}

}  // namespace velmora
