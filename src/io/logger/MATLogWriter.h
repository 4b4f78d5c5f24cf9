#pragma once
// Log writer of MAT files (MATLAB's binary format, version 5 or 7.3, written
// through matio). It does not stream: every node's values are kept in memory
// in matrices of doubles, one row per sample and one column per selected
// value, and the whole file is written when the writer is closed: one
// structure variable with a sub-structure per node (data, column directory,
// column groups, rates, configuration texts) and the source information.
//
// How rows are provided:
// - live logging with a sampleCount above 0: each node's matrices get that
//   many rows at its first sample; later samples are dropped (logged once);
// - live logging with sampleCount 0 (samples arrive before any
//   SetInputIndex): the matrices grow with the samples and the file holds
//   exactly the rows filled;
// - conversion: SetInputIndex(0), the input (rows are only counted),
//   SetInputIndex(1), the same input again (matrices of exactly the counted
//   size are filled), then Close;
// - conversion in one run, as the converter reads its input:
//   SetInputIndex(kOnlyRun), the input (the matrices grow with the rows, as
//   in live logging with sampleCount 0, or, told how much of the input is
//   read, to their nodes' rows at the rate so far; they are trimmed at
//   Close), then Close. Should the grown matrices pass the memory limit, the run turns
//   into a counting run there and then (the rows kept become counts, their
//   memory goes, the samples to come are counted) and NeedsWritingRun asks
//   for the input once more as the writing run, SetInputIndex(1): the file
//   is then the two runs' to the byte. KeepNoFile (a stopped conversion)
//   leaves it a counting run too, so Close keeps no file.
// All matrices of one writer together stay within a memory limit (half the
// machine's physical memory unless set lower); samples that would need more
// are dropped, logged once per node.
//
// Calls into one writer (samples, configurations, Close, destruction) must not
// overlap; the only lock on the sample path is the base's writer lock around
// creating the file, tried only until the file exists. Files are written one
// at a time process-wide (matio and HDF5 are not entered by two threads at
// once).

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "io/logger/ColumnSet.h"
#include "io/logger/LogWriter.h"
#include "io/logger/SampleMatrix.h"

struct matvar_t;

namespace velmora {

struct MATNodeInfo {
  uint32_t nodeID = 0;           // DeviceInfo::GetNodeID; 0 while not looked up
  double samplingRate = 0.0;     // Hz; NaN while no rate is known
  double gpsSamplingRate = 0.0;  // Hz; NaN while no rate is known
  // The text of each configuration received, keyed by the node's number of
  // main rows filled at that moment.
  std::map<uint64_t, std::wstring> configurations;
};

class MATLogWriter : public LogWriter {
public:
  MATLogWriter(const LogWriterSettings& settings, const std::wstring& sourceName,
               std::shared_ptr<const LogContext> context = nullptr,
               LogOutput output = LogOutput::Live);
  // Closes as Close does; a failure is logged at threshold 0, never thrown.
  ~MATLogWriter() override;

  // Samples only: raw records pass by.
  bool WritesRecords() const override { return false; }
  void ReceivedSample(uint32_t node, const Sample& sample) override;
  // One node's samples: the writer's checks, the file's creation and the
  // node's matrices are looked up once for all of them.
  void ReceivedSamples(uint32_t node, std::span<const Sample> samples) override;
  void ReceivedConfig(uint32_t node, const VelmoraConfig& config) override;
  // 0: the counting run of a conversion; kOnlyRun: a conversion's one run;
  // any other: the writing run.
  void SetInputIndex(int index) override;
  // A one run turned into a counting run (its matrices would have passed
  // the memory limit): the writing run must follow.
  bool NeedsWritingRun() const override { return run_ == Run::Counting; }
  // The run becomes a counting run: Close keeps no file.
  void KeepNoFile() override { SetInputIndex(0); }
  // False when one node's main matrix of sampleCount rows alone exceeds the
  // memory limit: a source then refuses the settings.
  bool IsValid() override;
  // Writes the MAT file and closes the writer, once. Throws
  // std::runtime_error "Error writing MAT file" when the file could not be
  // written completely (the data is lost; a compressed file whose copy failed
  // keeps its uncompressed temporary file).
  void Close() override;

  // The most bytes all matrices of this writer may hold together.
  uint64_t GetMemoryLimit() const { return memoryLimit_; }
  void SetMemoryLimit(uint64_t bytes) { memoryLimit_ = bytes; }
  // Half the machine's physical memory.
  static uint64_t DefaultMemoryLimit();

  // The columns of the main matrix for the current column settings.
  std::vector<std::string> GetColumnNames() const;
  size_t GetColumnCount() const;
  static const std::vector<std::string>& GetGPSColumnNames();
  static const std::vector<std::string>& GetStatusColumnNames();
  // Position of a name in GetColumnNames from 1; 0.0 when absent.
  double GetColumnIndex(const std::string& name) const;

  const std::map<uint32_t, SampleMatrix>& GetNodeData() const { return nodeData; }
  const std::map<uint32_t, SampleMatrix>& GetGPSData() const { return gpsData; }
  const std::map<uint32_t, SampleMatrix>& GetStatusData() const { return statusData; }
  const std::map<uint32_t, MATNodeInfo>& GetNodeInfo() const { return nodeInfo; }

  // Writes what was gathered as one MAT file under `target`; false (logged)
  // when the file or its variable could not be created or written whole.
  bool CreateMatFile(const std::wstring& target);

private:
  enum class Run { Live, Counting, Writing, Only };

  // The node's identity as the context tells it now.
  DeviceInfo LookupDeviceInfo(uint32_t node) const;
  // The columns of the current selection.
  const ColumnSet& Columns() const;

  // A node's matrices; gps and status null when their columns are off.
  struct NodeMatrices {
    SampleMatrix* main = nullptr;
    SampleMatrix* gps = nullptr;
    SampleMatrix* status = nullptr;
    // The node's ID as its MATNodeInfo holds it once looked up (not 0): no
    // search of nodeInfo per batch. Forgotten with nodeInfo.
    uint32_t nodeID = 0;
  };
  // What the main rows of one batch of a node's samples need besides the
  // sample, looked up at most once per batch.
  struct RowContext {
    uint32_t node = 0;
    const ColumnSet* columns = nullptr;
    bool nodeIDKnown = false;
    uint32_t nodeID = 0;
    uint32_t* cachedID = nullptr;  // the node's NodeMatrices::nodeID
    const std::map<uint32_t, Channel>* layouts = nullptr;
  };

  void CreateFileOnFirstSample();
  // The node's entry of slots_, made with its matrices at its first sample;
  // it holds until the next node's first sample.
  NodeMatrices& MakeMatrices(uint32_t node);
  void ReceiveOne(RowContext& row, const NodeMatrices& m, const Sample& sample);
  // Makes room for the row `count` of a matrix in a writing or live run:
  // false when the sample cannot be kept (logged once per matrix).
  bool RoomForRow(SampleMatrix& matrix, uint32_t node, const char* what) {
    // The common case: room in a matrix whose storage exists.
    return (matrix.count != 0 && matrix.count < matrix.rows) || MakeRoomForRow(matrix, node, what);
  }
  bool MakeRoomForRow(SampleMatrix& matrix, uint32_t node, const char* what);
  // A one run's room for the sample in each matrix it fills, grown where
  // needed; false when a matrix cannot grow within the memory limit.
  bool GrowForSample(const NodeMatrices& m, bool withGPS, bool withStatus);
  // The rows a full matrix of a one run grows to (before the memory limit):
  // told how much of the input is read (SetInputRead), those its node would
  // have at the same rate over the whole input, instead of doubling (within
  // bounds). Only the matrices' spare room depends on it, never the file.
  uint64_t GrownRows(const SampleMatrix& matrix) const;
  // Turns a one run into a counting run: each matrix's rows so far become
  // its count, its storage goes, and the configurations seen are forgotten
  // (the writing run records them again).
  void TurnIntoCountingRun();
  // Rows that fit into the memory limit for a matrix of `columns` beside
  // what the writer holds already (not counting `matrix` itself).
  uint64_t RowsWithinLimit(const SampleMatrix& matrix) const;
  void FillMainRow(RowContext& row, SampleMatrix& matrix, const Sample& sample);
  // The valid samples of a batch into the next rows of a main matrix that
  // has rows already and room for all of them.
  void FillMainRows(RowContext& row, SampleMatrix& matrix, std::span<const Sample> samples);
  // The node's ID into the row context (looked up once per node).
  void KnowNodeID(RowContext& row);
  void FillGPSRow(SampleMatrix& matrix, const Sample& sample);
  void FillStatusRow(SampleMatrix& matrix, const Sample& sample);
  void HandleConfig(uint32_t node, const VelmoraConfig& config);
  uint64_t HeldBytes() const;
  // Compresses the finished temporary file into the named file.
  void CompressInto(const std::wstring& temporary, const std::wstring& name) const;

  // MAT file layout (MATLogWriterFile.cpp).
  std::string HeaderText() const;
  void WriteNodeStruct(matvar_t* parent, uint32_t node, const std::string& fieldName);
  void WriteColumnIndices(matvar_t* parent, const std::string& fieldName,
                          const std::vector<std::string>& columns);
  void WriteFieldGroups(matvar_t* parent, const std::string& fieldName);
  void WriteConfigurations(matvar_t* parent, uint32_t node, const std::string& fieldName);
  void WriteSourceInfo(matvar_t* parent, const std::string& fieldName);
  bool VerifyMatFile(const std::wstring& target) const;
  // An upper bound of the size of the version 7.3 file.
  uint64_t EstimatedMat73Bytes() const;

  std::map<uint32_t, SampleMatrix> nodeData;
  std::map<uint32_t, SampleMatrix> gpsData;
  std::map<uint32_t, SampleMatrix> statusData;
  bool countOnly = false;
  std::map<uint32_t, MATNodeInfo> nodeInfo;

  Run run_;
  // Live logging with sampleCount 0: the matrices grow with the samples.
  bool growing_;
  uint64_t memoryLimit_;
  bool countsUpdated_ = false;
  // The combined file exists: later samples need not try the writer lock.
  bool fileCreated_ = false;
  size_t columnCount_ = 0;  // of the main matrix, fixed at the first sample
  mutable std::unique_ptr<ColumnSet> columns_;
  std::vector<ColumnSet::Cell> cells_;  // of the row being filled
  // Each node's matrices by node, sorted: one search per batch instead of
  // one per table. The maps' elements never move, so the pointers hold
  // until Close.
  std::vector<std::pair<uint32_t, NodeMatrices>> slots_;
  // For node numbers below kDirectSlots: the node's place in slots_ plus 1,
  // 0 while it has none. Found without a search.
  static constexpr uint32_t kDirectSlots = 1024;
  std::vector<uint32_t> directSlots_;
};

}  // namespace velmora
