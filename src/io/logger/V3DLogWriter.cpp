/*
 * Turns the samples of several nodes into table rows in time order. ReceivedSample files each
 * sample in pendingRows under its time and node, and WriteRows then takes the oldest times out
 * once too many are held. The first sample opens the file and writes the header, which fixes the
 * nodes, columns and sample rate that rows rely on. Cells are appended to rowBuffer, which goes to
 * the stream in one write per call. Close flushes what is still pending before the base class
 * closes.
 */
#include "io/logger/V3DLogWriter.h"

#include <cmath>
#include <exception>

#include "data/DeviceInfo.h"
#include "data/Utils.h"
#include "data/config/ConfigChannel.h"
#include "dll/DebugLog.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/FileExists.h"
#include "io/logger/LogTextNumbers.h"

namespace velmora {

namespace {

// Distinct sample times held back after each sample.
constexpr size_t kPendingRows = 1000;

}  // namespace

bool V3DLogWriter::TimeOrder::operator()(double a, double b) const {
  // With a plain `<`, NaN would compare as equivalent to each number and break the map's order.
  // Here (NaN, 5.0) gives false and (5.0, NaN) gives true.
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

V3DLogWriter::V3DLogWriter(const LogWriterSettings& settings, const std::wstring& source,
                           std::shared_ptr<const LogContext> context, LogOutput output)
    : LogWriter(settings, source, std::move(context), output),
      emptyText(utils::wstr2str(settings.v3dSettings.emptyValue)) {}

V3DLogWriter::~V3DLogWriter() {
  try {
    // Must run here, while pendingRows still exists: a base destructor could no longer reach this
    // class's Close.
    Close();
  } catch (const std::exception& e) {
    // Nothing may leave a destructor.
    VM_LOG(0, "closing the V3D log of " << GetSourceName() << " failed: " << e);
  }
}

bool V3DLogWriter::IsValid() { return true; }

void V3DLogWriter::ReceivedSample(uint32_t node, const Sample& sample) {
  Offer([&] {
    if (!HasOpenFile()) {
      if (!OpenHeaderFile()) {
        return;  // no name could be formed; the next sample tries again
      }
      WriteHeader(node);
    }
    // While a time is pending, a second sample of the same node and time replaces the first.
    pendingRows[sample.timestamp][node] = sample;
    WriteRows(false);
  });
}

void V3DLogWriter::WriteHeader(uint32_t node) {
  nodes.clear();
  for (const uint32_t id : Context().NodeIDs()) {
    nodes.emplace_back(id, Context().Device(id).GetNodeID());
  }
  // The rate of the node whose sample opened the file serves the rate columns of the whole table.
  sampleRate = Context().SamplingFrequency(node);

  const LogWriterV3DSettings& v = settings_.v3dSettings;
  columns_ = std::make_unique<ColumnSet>(v.columns);
  std::vector<std::pair<std::string, const char*>> columns;
  // The order of these columns must match the order in which WriteRows appends its cells.
  if (v.enablePointRate) columns.emplace_back("TIME", "FRAME_NUMBERS");
  if (v.enableAnalogRate) columns.emplace_back("ANALOGTIME", "FRAME_NUMBERS");
  columns.emplace_back("timestamp", "ANALOG");
  for (const auto& [id, reported] : nodes) {
    const std::string suffix = "_" + std::to_string(reported);
    for (const ColumnSet::Column& column : columns_->Columns()) {
      columns.emplace_back(column.csvName + suffix, "ANALOG");
    }
  }

  const std::string owner = utils::wstr2str(v.owner);
  std::string lines[5];
  // Each column adds a leading separator, so the first cell, above the frame numbers, is empty in
  // the other four lines and "ITEM" in this one.
  lines[4] = "ITEM";
  for (const auto& [name, type] : columns) {
    lines[0] += separator + owner;
    lines[1] += separator + name;
    lines[2] += separator + type;
    lines[3] += separator + "ORIGINAL";
    lines[4] += separator + "0";
  }
  std::string header;
  for (const auto& line : lines) header += line + "\n";
  (*streams[0]) << header;
}

void V3DLogWriter::Cell(std::string& row, const std::string& text) {
  row += separator;
  row += text;
}

void V3DLogWriter::Number(std::string& row, bool present, double value) {
  // An absent value still takes up its cell, so the columns after it stay aligned.
  Cell(row, present ? logtext::general(value) : emptyText);
}

void V3DLogWriter::Unsigned(std::string& row, uint64_t value) { Cell(row, std::to_string(value)); }

void V3DLogWriter::WriteRows(bool flush) {
  const auto stream = streams.find(0);
  if (stream == streams.end() || !stream->second) {
    return;
  }
  const LogWriterV3DSettings& v = settings_.v3dSettings;
  // Without a known rate (the source has no configuration of the node) the
  // rate columns stay empty rather than counting backwards.
  const bool rateKnown = std::isfinite(sampleRate) && sampleRate > 0;
  rowBuffer.clear();
  // With 1001 times pending, one row is written and 1000 stay; a flush empties the map.
  while (pendingRows.size() > kPendingRows || (flush && !pendingRows.empty())) {
    const auto first = pendingRows.begin();
    rowBuffer += std::to_string(frameNumber);
    if (v.enablePointRate) {
      // Frames count from 1: at 100 Hz with a start time of 0, the first row shows 0.01.
      Number(rowBuffer, rateKnown, frameNumber / sampleRate + v.pointRateStartTime);
    }
    if (v.enableAnalogRate) {
      Number(rowBuffer, rateKnown, frameNumber / sampleRate + v.analogRateStartTime);
    }
    Number(rowBuffer, true, first->first);
    for (const auto& [node, reported] : nodes) {
      const auto own = first->second.find(node);
      const Sample* chosen = own == first->second.end() ? nullptr : &own->second;
      // A node without a sample at this time repeats its last merged one; before its first sample,
      // it has none to repeat.
      if (v.usePrevious) {
        if (chosen != nullptr) {
          Sample& previous = previousSamples[node];
          previous.Merge(*chosen);
          chosen = &previous;
        } else if (const auto it = previousSamples.find(node); it != previousSamples.end()) {
          chosen = &it->second;
        }
      }
      AppendNodeColumns(rowBuffer, node, reported, chosen);
    }
    rowBuffer += '\n';
    ++frameNumber;
    // Erased only now, because `chosen` may point into this entry.
    pendingRows.erase(first);
  }
  if (!rowBuffer.empty()) {
    stream->second->write(rowBuffer.data(), static_cast<std::streamsize>(rowBuffer.size()));
  }
}

void V3DLogWriter::AppendNodeColumns(std::string& row, uint32_t node, uint32_t reportedID,
                                     const Sample* sample) {
  // A sample's custom values follow the layouts of its node's serial number.
  const std::map<uint32_t, Channel>* layouts =
      sample != nullptr && columns_->Selection().custom > 0 && !sample->custom.empty()
          ? &NodeCustomChannels(node)
          : nullptr;
  columns_->Fill(sample, reportedID, layouts, cells_);
  const std::vector<ColumnSet::Column>& names = columns_->Columns();
  // Cells and columns are paired by index, so both must keep the same order.
  for (size_t i = 0; i < cells_.size(); ++i) {
    const ColumnSet::Cell& cell = cells_[i];
    if (!cell.present) {
      Cell(row, emptyText);
    } else if (names[i].form == ColumnSet::Form::Count) {
      Unsigned(row, static_cast<uint64_t>(cell.value));
    } else {
      Number(row, true, cell.value);
    }
  }
}

void V3DLogWriter::Close() {
  // Tested before the lock is taken, so a second caller returns without waiting for the first to
  // finish.
  if (closing_.exchange(true)) {
    return;
  }
  {
    // Waits for a sample being written: the pending rows are never lost.
    std::lock_guard lock(mutex);
    if (closed) {
      return;
    }
    WriteRows(true);
  }
  LogWriter::Close();
}

}  // namespace velmora
