#pragma once
// Log writer of V3D text exports: a tab-separated table with a five-line
// column header (owner, column names, column types, "ORIGINAL", "ITEM" and
// zeros), then one row per distinct sample time: frame number, optional
// point-rate and analog-rate time columns, the sample time and a block of
// columns for every node the source knew when the header was written. Up to
// 1000 distinct times are held back so that samples of several nodes with
// the same time meet in one row.
//
// One file (index 0, no node suffix), compressed by its name. Samples come
// from one thread at a time and only try the writer lock (a busy lock drops
// the sample, logged); Close may come from another thread and waits for it.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/SensorInfo.h"
#include "io/logger/ColumnSet.h"
#include "io/logger/LogWriter.h"

namespace velmora {

class V3DLogWriter : public LogWriter {
public:
  V3DLogWriter(const LogWriterSettings& settings, const std::wstring& sourceName,
               std::shared_ptr<const LogContext> context = nullptr,
               LogOutput output = LogOutput::Live);
  // Closes; never throws.
  ~V3DLogWriter() override;

  // Samples only: raw records pass by.
  bool WritesRecords() const override { return false; }
  void ReceivedSample(uint32_t node, const Sample& sample) override;
  bool IsValid() override;
  // Writes all pending rows and closes the file. Later calls do nothing.
  void Close() override;

private:
  // Orders sample times; a time that is not a number sorts last, and all
  // such times share one row, so the order stays strict and weak.
  struct TimeOrder {
    bool operator()(double a, double b) const;
  };

  void WriteHeader(uint32_t node);
  // Writes the rows beyond the newest 1000 times (all of them when flushing).
  void WriteRows(bool flush);
  void AppendNodeColumns(std::string& row, uint32_t node, uint32_t reportedID,
                         const Sample* sample);
  void Cell(std::string& row, const std::string& text);
  void Number(std::string& row, bool present, double value);
  void Unsigned(std::string& row, uint64_t value);

  std::map<double, std::map<uint32_t, Sample>, TimeOrder> pendingRows;
  std::map<uint32_t, Sample> previousSamples;
  // (node, reported node ID) of the nodes that get columns, fixed with the
  // header.
  std::vector<std::pair<uint32_t, uint32_t>> nodes;
  uint64_t frameNumber = 1;
  double sampleRate = 1.0;
  std::string separator = "\t";
  std::string emptyText;  // emptyValue as UTF-8
  // The rows of one call, reused: it grows to the longest batch.
  std::string rowBuffer;
  // The columns of each node's block, fixed with the header; the cells of
  // the block being written.
  std::unique_ptr<ColumnSet> columns_;
  std::vector<ColumnSet::Cell> cells_;
  // Set by the first Close: a second one does nothing more.
  std::atomic<bool> closing_{false};
};

}  // namespace velmora
