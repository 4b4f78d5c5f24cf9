#include "io/logger/CSVLogWriter.h"

#include <algorithm>
#include <exception>
#include <sstream>
#include <utility>

#include "data/AlwaysInline.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/Version.h"
#include "data/config/ConfigChannel.h"
#include "dll/DebugLog.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/FileExists.h"

namespace velmora {

namespace {

// A conversion's rows gather in the block up to about this size before one
// write hands them to the file's stream: one stream call per block, not per
// message.
constexpr size_t kCsvPendingBytes = 256 * 1024;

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
                           std::shared_ptr<const LogContext> context, LogOutput output)
    : LogWriter(settings, source, std::move(context), output) {}

CSVLogWriter::~CSVLogWriter() {
  Close();
  // Registrations pushed after Close took the list.
  TakeRegisteredNodes();
}

uint32_t CSVLogWriter::FileIndexOf(uint32_t node) const {
  return settings_.csvSettings.perNode ? node : 0;
}

const ColumnSet& CSVLogWriter::ColumnsOf(uint32_t fileIndex) {
  const auto it = fileColumns_.find(fileIndex);
  if (it != fileColumns_.end()) return it->second;
  if (!current_ || !(current_->Selection() == settings_.csvSettings.columns)) {
    current_ = std::make_unique<ColumnSet>(settings_.csvSettings.columns);
  }
  return *current_;
}

std::vector<uint32_t> CSVLogWriter::SortedNodeIDs() const {
  std::vector<uint32_t> ids = Context().NodeIDs();
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

void CSVLogWriter::RegisterNode(uint32_t node) {
  // A writer that never logs, or has closed, makes no file for the node.
  if (!Logging()) return;
  auto* entry = new RegisteredNode{node, registeredNodes_.load(std::memory_order_relaxed)};
  // A failed exchange loads the head pushed meanwhile into entry->next.
  while (!registeredNodes_.compare_exchange_weak(entry->next, entry, std::memory_order_release,
                                                 std::memory_order_relaxed)) {
  }
}

void CSVLogWriter::TakeRegisteredNodes() {
  if (registeredNodes_.load(std::memory_order_relaxed) == nullptr) return;
  RegisteredNode* list = registeredNodes_.exchange(nullptr, std::memory_order_acquire);
  while (list != nullptr) {
    const std::unique_ptr<RegisteredNode> entry(list);
    list = entry->next;
    configWritten.try_emplace(entry->node, false);
  }
}

void CSVLogWriter::WritePending() {
  if (pending_ != nullptr && !block_.Empty() && !WriteRows(*pending_)) {
    VM_LOG(0, "Problem logging samples from timestamp=" << pendingFrom_
                                                        << ", nodeID=" << pendingNode_);
  }
  pending_ = nullptr;
  block_.Clear();
}

bool CSVLogWriter::WriteLine(CompressedWriter& stream, const std::string& text) {
  // Rows held for this file go first: lines stay in the order they came.
  if (&stream == pending_) WritePending();
  // A file whose write failed has stopped; its failure was told once.
  if (stream.fail()) return true;
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.put('\n');
  // Each line of a live log reaches the file at once: a crash loses nothing
  // that was logged. A conversion's file is written in one go.
  if (!IsBuffered()) stream.flush();
  return !stream.fail();
}

bool CSVLogWriter::WriteRow(CompressedWriter& stream) {
  if (stream.fail()) return true;
  row_ += '\n';
  stream.write(row_.data(), static_cast<std::streamsize>(row_.size()));
  if (!IsBuffered()) stream.flush();
  return !stream.fail();
}

bool CSVLogWriter::WriteRows(CompressedWriter& stream) {
  if (stream.fail()) {
    block_.Clear();
    return true;
  }
  stream.WriteBlock(block_.Data(), block_.Size());
  block_.Clear();
  if (!IsBuffered()) stream.flush();
  return !stream.fail();
}

void CSVLogWriter::ReceivedSample(uint32_t node, const Sample& sample) {
  Offer([&] { WriteSamples(node, std::span<const Sample>(&sample, 1)); });
}

void CSVLogWriter::ReceivedSamples(uint32_t node, std::span<const Sample> samples) {
  Offer([&] { WriteSamples(node, samples); });
}

const CSVLogWriter::NodeRows& CSVLogWriter::RowsOf(uint32_t node) {
  // Registrations are taken at every message, so their list stays short.
  TakeRegisteredNodes();
  const uint64_t nodes = NodesMark();
  if (node < nodeRows_.size()) {
    const NodeRows& cached = nodeRows_[node];
    if (cached.stream != nullptr && cached.nodes == nodes && cached.files == streamChanges) {
      return cached;
    }
  }
  return FindRows(node, nodes);
}

const CSVLogWriter::NodeRows& CSVLogWriter::FindRows(uint32_t node, uint64_t nodes) {
  CreateFiles(node);
  NodeRows& found = foundRows_;
  found = NodeRows();
  found.nodes = nodes;
  found.files = streamChanges;
  found.index = FileIndexOf(node);
  found.columns = &ColumnsOf(found.index);
  found.room = RowRoom(*found.columns);
  found.nodeID = NodeDevice(node).GetNodeID();
  const auto main = streams.find(found.index);
  if (main != streams.end() && main->second) found.stream = main->second.get();
  // A file not yet prepared is asked for again by the next message.
  if (node < kCachedNodes && found.stream != nullptr && preparedFiles.count(found.index) != 0) {
    if (nodeRows_.size() <= node) nodeRows_.resize(node + 1);
    nodeRows_[node] = found;
  }
  return found;
}

// Built into WriteSamples, a conversion's one call per message (bench_convert
// BM_Convert/type:2/compressed:0/log:0).
VM_ALWAYS_INLINE const Sample* CSVLogWriter::PutMainRows(uint32_t node, const NodeRows& rows,
                                                         RowFilter filter,
                                                         std::span<const Sample> samples) {
  const ColumnSet& columns = *rows.columns;
  const bool customColumns = columns.Selection().custom > 0;
  const Sample* first = nullptr;
  // The block's room asked for a batch of rows at a time, and its end set
  // once after them (bench_convert BM_Convert/type:2).
  constexpr size_t kBatchRows = 16;
  for (size_t at = 0; at < samples.size(); at += kBatchRows) {
    const std::span<const Sample> batch =
        samples.subspan(at, std::min(kBatchRows, samples.size() - at));
    char* end = block_.Room(rows.room * batch.size());
    for (const Sample& sample : batch) {
      if (!filter.Keeps(sample)) continue;
      const std::map<uint32_t, Channel>* layouts =
          customColumns && !sample.custom.empty() ? &NodeCustomChannels(node) : nullptr;
      end = PutSampleRow(end, rows.nodeID, sample, columns, layouts, rowTimes_);
      *end++ = '\n';
      if (first == nullptr) first = &sample;
    }
    block_.EndAt(end);
  }
  return first;
}

const Sample* CSVLogWriter::PutRowsAndSideRows(uint32_t node, const NodeRows& rows,
                                               RowFilter filter, std::span<const Sample> samples) {
  const LogColumns& selected = rows.columns->Selection();
  const bool usePrevious = settings_.csvSettings.usePrevious;
  const Sample* first = nullptr;
  for (const Sample& sample : samples) {
    if (!filter.Keeps(sample)) continue;
    if (rows.stream) {
      const Sample* shown = &sample;
      if (usePrevious) {
        Sample& merged = previousSamples[node];
        merged.Merge(sample);
        shown = &merged;
      }
      const std::map<uint32_t, Channel>* layouts =
          selected.custom > 0 && !shown->custom.empty() ? &NodeCustomChannels(node) : nullptr;
      char* end = PutSampleRow(block_.Room(rows.room), rows.nodeID, *shown, *rows.columns, layouts,
                               rowTimes_);
      *end++ = '\n';
      block_.EndAt(end);
      // A live file gets each row as it is made.
      if (IsBuffered()) {
        if (first == nullptr) first = &sample;
      } else if (!WriteRows(*rows.stream)) {
        VM_LOG(0,
               "Problem logging sample with timestamp=" << sample.timestamp << ", nodeID=" << node);
      }
    }
    if (selected.gps && sample.gps) {
      row_.clear();
      AppendGPSRow(row_, rows.nodeID, sample);
      WriteSideRow(gpsFiles, &CSVLogWriter::CreateGPSFile, CreateGPSUnits(), CreateGPSLegend(),
                   rows.index, sample, node);
    }
    if (selected.statusRaw && !sample.status.empty()) {
      row_.clear();
      AppendStatusRow(row_, rows.nodeID, sample);
      WriteSideRow(statusFiles, &CSVLogWriter::CreateStatusFile, CreateStatusUnits(),
                   CreateStatusLegend(), rows.index, sample, node);
    }
  }
  return first;
}

void CSVLogWriter::WriteSamples(uint32_t node, std::span<const Sample> samples) {
  if (samples.empty()) return;
  // Holds for the call: only RowsOf changes what it refers to.
  const NodeRows& rows = RowsOf(node);
  const LogWriterCSVSettings& csv = settings_.csvSettings;
  const LogColumns& selected = rows.columns->Selection();
  const RowFilter filter{*rows.columns, csv.onlyValidTimestamps, csv.onlyWithSamples};
  // A buffered writer's block may hold rows of another file (one per node).
  if (!IsBuffered() || pending_ != rows.stream) WritePending();
  // The plan, chosen once: a conversion's main rows alone in batches, or
  // each sample's rows in turn.
  const Sample* first =
      rows.stream && IsBuffered() && !csv.usePrevious && !selected.gps && !selected.statusRaw
          ? PutMainRows(node, rows, filter, samples)
          : PutRowsAndSideRows(node, rows, filter, samples);
  if (first == nullptr) return;  // no main row held in the block
  if (pending_ == nullptr) {
    pending_ = rows.stream;
    pendingFrom_ = first->timestamp;
    pendingNode_ = node;
  }
  if (block_.Size() >= kCsvPendingBytes) WritePending();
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
      if (settings_.csvSettings.includeInfo != 0) {
        const std::string unitBlock = "# Unit of measurement\n# " + utils::wstr2str(units);
        it->second->write(unitBlock.data(), static_cast<std::streamsize>(unitBlock.size()));
        it->second->put('\n');
      }
      WriteLine(*it->second, utils::wstr2str(legend));
    }
  }
  if (it->second && !WriteRow(*it->second)) {
    VM_LOG(0, "Problem logging sample with timestamp=" << sample.timestamp << ", nodeID=" << node);
  }
}

void CSVLogWriter::ReceivedConfig(uint32_t node, const VelmoraConfig& config) {
  // Noted before the gate: a busy writer drops the configuration, never
  // the node's registration.
  RegisterNode(node);
  if (!settings_.csvSettings.includeAllConfigurations) {
    return;
  }
  Offer([&] { WriteConfig(node, config); });
}

void CSVLogWriter::WriteConfig(uint32_t node, const VelmoraConfig& config) {
  TakeRegisteredNodes();
  const uint32_t index = FileIndexOf(node);
  const auto written = configWritten.find(index);
  if (written == configWritten.end() || !written->second) {
    return;  // before the header the configuration only updates the source
  }
  const auto stream = streams.find(index);
  if (stream == streams.end() || !stream->second) {
    return;
  }
  VelmoraConfig merged = Context().Configuration(node);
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
  Offer([&] { WriteString(node, text); });
}

void CSVLogWriter::WriteString(uint32_t node, const std::wstring& text) {
  CreateFiles(node);
  const auto stream = streams.find(FileIndexOf(node));
  if (stream == streams.end() || !stream->second || settings_.csvSettings.usePrevious) {
    return;
  }
  if (!WriteLine(*stream->second, utils::wstr2str(text))) {
    VM_LOG(0, "Problem logging string, nodeID=" << node);
  }
}

void CSVLogWriter::Close() {
  if (!closed) {
    std::lock_guard lock(mutex);
    WritePending();
    // A writer that never logs creates no file for its registered nodes.
    if (Logging()) {
      TakeContext();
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
  std::lock_guard lock(mutex);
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
  // Every message asks: the file of the last index asked for stays
  // prepared, and the rest is for a file still to be made.
  if (index == lastPrepared_ || preparedFiles.count(index) != 0) {
    lastPrepared_ = index;
    return;
  }
  PrepareFiles();
}

void CSVLogWriter::PrepareFiles() {
  // A file (re)created below must not overtake rows held for it.
  WritePending();
  // Files and their columns change below: what RowsOf cached is found again.
  ++streamChanges;
  const LogWriterCSVSettings& csv = settings_.csvSettings;
  // With perNode the first sample of any node creates the files of every
  // node the source knows; a node it does not list gets no main file yet.
  const std::vector<uint32_t> candidates = csv.perNode ? SortedNodeIDs() : std::vector<uint32_t>{0};
  const int32_t includeInfo = static_cast<int32_t>(csv.includeInfo);

  for (const uint32_t candidate : candidates) {
    // A null entry is a file that could not be named or created: it is
    // tried again, so a file that failed to open starts once it can.
    if (!streams[candidate]) {
      Create(candidate, GetNodeName(Context().Device(candidate)));
      ColumnSet::SizeToNodes(settings_.csvSettings.columns, Context());
      // The file keeps these columns for its life: its legend says so.
      fileColumns_.insert_or_assign(candidate, ColumnSet(settings_.csvSettings.columns));
      const auto& created = streams[candidate];
      if (created && !headerDone && includeInfo != 0 && !sourceName.empty()) {
        WriteLine(*created, utils::wstr2str(CreateSourceHeader()));
      }
    }
    fileColumns_.try_emplace(candidate, settings_.csvSettings.columns);
    const std::shared_ptr<CompressedWriter> stream = streams[candidate];
    if (headerDone || preparedFiles.count(candidate) != 0 || !stream) {
      preparedFiles.insert(candidate);
      continue;
    }
    const ColumnSet& columns = fileColumns_.at(candidate);
    if (includeInfo != 0) {
      bool& blocksWritten = configWritten[candidate];
      if (!blocksWritten) {
        blocksWritten = true;
        const std::vector<uint32_t> nodes =
            csv.perNode ? std::vector<uint32_t>{candidate} : SortedNodeIDs();
        for (const uint32_t n : nodes) {
          const VelmoraConfig config = Context().Configuration(n);
          if (!config.HasConfigs()) continue;
          std::string block = utils::wstr2str(CreateConfigHeader(n, config));
          block += "\n# ";
          WriteLine(*stream, block);
          const std::wstring bias = CreateBiasTable(n);
          if (!bias.empty()) WriteLine(*stream, utils::wstr2str(bias));
        }
      }
      WriteLine(*stream,
                "# Unit of measurement\n# " + utils::wstr2str(CreateUnits(columns.Selection())));
    }
    WriteLine(*stream, utils::wstr2str(CreateLegend(columns.Selection())));
    preparedFiles.insert(candidate);
  }
}

std::wstring CSVLogWriter::SideFileName(uint32_t fileIndex, const std::wstring& postfix) const {
  return CheckFileName(settings_, GetNodeName(Context().Device(fileIndex)),
                       settings_.fileSettings.logfilePostfix + postfix);
}

bool CSVLogWriter::OpenSideFile(std::shared_ptr<CompressedWriter>& entry,
                                const std::wstring& name) {
  const bool existed = fileExists(name);
  const std::ios_base::openmode mode =
      std::ios_base::out |
      (settings_.fileSettings.existBehaviour == ExistBehaviour::Append ? std::ios_base::app
                                                                       : std::ios_base::trunc);
  entry = OpenOutput(name, mode);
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
  const bool converted = Context().Converting();
  const LogWriterSourceInfo& sourceInfo = settings_.sourceInfo;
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
  const DeviceInfo identity = Context().Device(node);
  std::wstring text = (identity.IsGateway() ? L"Gateway " : L"Node ") +
                      std::to_wstring(identity.GetNodeID()) + L" (" + identity.GetHardwareString() +
                      L" " + identity.GetRevisionString() + L", " + identity.GetVersionString() +
                      L")\n" + config.ToReadableString(settings_.csvSettings.includeInfo == 2);
  utils::trim(text);
  commentLines(text);
  return text;
}

std::wstring CSVLogWriter::CreateBiasTable(uint32_t node) const {
  if (settings_.csvSettings.includeInfo != 2) {
    return L"";
  }
  const std::wstring table = Context().GyroBiasTable(node);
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
