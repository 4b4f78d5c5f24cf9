#pragma once
// The CSV log writer: the samples of a data source as comma-separated text,
// one main file per file index (a combined file, index 0, or one per node ID
// with `perNode`), each opened by comment lines describing the source and the
// nodes' configurations, a commented unit line and the legend, then one row
// per sample. GNSS fixes and raw status values go to side files ("-gps",
// "-status") when the column selection asks for them. This file format is
// the one the CSV reader reads back.
//
// Text is UTF-8 with a single line feed after every line, numbers in the "C"
// conventions whatever the process locale. Rows grow as wide as their columns
// need.
//
// The columns of the main file are those of the ColumnSet of the file's
// selection. A live source's writer flushes every row, legend and text line;
// a conversion's writes through a buffer (LogWriter::SetBuffered).
//
// Threads: the receive operations pass the writer gate (LogWriter::Offer):
// they drop their input with "mutex already locked" when another thread
// holds the writer lock, so a receiving thread never waits behind a closing
// writer; Close waits for it. The context (node list, identities,
// configurations, custom channels, bias tables) is asked under the writer
// lock.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "io/logger/ColumnSet.h"
#include "io/logger/LogTextNumbers.h"
#include "io/logger/LogWriter.h"
#include "io/logger/TextBlock.h"

namespace velmora {

struct Channel;

class CSVLogWriter : public LogWriter {
public:
  // Opens no file. `context` tells the source's nodes.
  CSVLogWriter(const LogWriterSettings& settings, const std::wstring& sourceName,
               std::shared_ptr<const LogContext> context = nullptr,
               LogOutput output = LogOutput::Live);
  // Close, then the files go with the members.
  ~CSVLogWriter() override;

  // Writes the main row and, when selected, the GPS and status rows of a
  // sample. A main file that cannot be created throws std::ios_base::failure
  // to the caller (the sample is not written; the next one tries again).
  // Samples only: raw records pass by.
  bool WritesRecords() const override { return false; }
  void ReceivedSample(uint32_t node, const Sample& sample) override;
  // The samples of one message, through the writer gate together.
  void ReceivedSamples(uint32_t node, std::span<const Sample> samples) override;
  // Registers the node (Close makes sure it has a file) and, with
  // `includeAllConfigurations` once its file's header is written, appends the
  // node's updated configuration as a comment block.
  void ReceivedConfig(uint32_t node, const VelmoraConfig& config) override;
  // One text line into the node's main file (not while `usePrevious` is set).
  void ReceivedString(uint32_t node, const std::wstring& text);
  // Creates the main files still owed to nodes that delivered a configuration,
  // then finishes every main, GPS and status file. Later calls do nothing.
  void Close() override;

  // The main-file row of a sample, without the line end. The first form
  // (the TCP forwarding's) takes the custom channel layouts from the
  // process-wide LogColumnsSource, the second is given them (by custom
  // channel number). Touches no writer.
  static std::wstring SampleToString(const DeviceInfo& identity, const Sample& sample,
                                     const LogColumns& columns);
  static std::wstring SampleToString(const DeviceInfo& identity, const Sample& sample,
                                     const LogColumns& columns,
                                     const std::map<uint32_t, Channel>& customChannels);
  // Rows of the side files, without the line end.
  static std::wstring GPSToString(const DeviceInfo& identity, const Sample& sample);
  static std::wstring StatusToString(const DeviceInfo& identity, const Sample& sample);

  // Legend and unit texts of the main file for a column selection, and the
  // fixed ones of the side files.
  static std::wstring CreateLegend(const LogColumns& columns);
  static std::wstring CreateUnits(const LogColumns& columns);
  static std::wstring CreateGPSLegend();
  static std::wstring CreateGPSUnits();
  static std::wstring CreateStatusLegend();
  static std::wstring CreateStatusUnits();

  // Whether the sample carries any of the selected values (sequence, node,
  // lost-sample and RSSI columns do not count).
  static bool HasSelectedData(const Sample& sample, const LogColumns& columns);
  // The node ID in decimal, with "(gw)" for a gateway.
  static std::wstring GetNodeName(const DeviceInfo& identity);

  // Row composition in UTF-8 (rows hold ASCII only); `custom` is consulted
  // only when the sample has custom values.
  static void AppendSampleRow(std::string& out, uint32_t nodeID, const Sample& sample,
                              const ColumnSet& columns, const std::map<uint32_t, Channel>* custom);
  // The same written at `out`, which has RowRoom(columns) bytes of room;
  // returns the end of the row.
  static char* PutSampleRow(char* out, uint32_t nodeID, const Sample& sample,
                            const ColumnSet& columns, const std::map<uint32_t, Channel>* custom);
  // The same, the time's text taken from and kept in `times`
  // (logtext::putTime): a writer's rows in a row.
  static char* PutSampleRow(char* out, uint32_t nodeID, const Sample& sample,
                            const ColumnSet& columns, const std::map<uint32_t, Channel>* custom,
                            logtext::TimeTexts& times);
  // The most a row of the columns takes, its line feed included.
  static size_t RowRoom(const ColumnSet& columns);

private:
  static void AppendGPSRow(std::string& out, uint32_t nodeID, const Sample& sample);
  static void AppendStatusRow(std::string& out, uint32_t nodeID, const Sample& sample);

  // All of these run under the writer lock.
  // Makes sure the node's main file (with perNode, every known node's) is
  // created and has its header; once it has, a call costs a comparison.
  void CreateFiles(uint32_t node);
  // The creation itself, once an index without a prepared file asks.
  void PrepareFiles();
  bool CreateGPSFile(uint32_t fileIndex);
  bool CreateStatusFile(uint32_t fileIndex);
  std::wstring CreateSourceHeader() const;
  std::wstring CreateConfigHeader(uint32_t node, const VelmoraConfig& config) const;
  std::wstring CreateBiasTable(uint32_t node) const;
  uint32_t FileIndexOf(uint32_t node) const;
  // The columns the file of an index was started with; the current
  // selection's for an index without a file.
  const ColumnSet& ColumnsOf(uint32_t fileIndex);
  // Enters a node that delivered a configuration (any thread, no lock).
  void RegisterNode(uint32_t node);
  // Moves the nodes registered by ReceivedConfig into `configWritten`.
  void TakeRegisteredNodes();
  // The name of a side file of an index, and opening it into its map entry
  // (append or truncate by `existBehaviour`): true when the file is new.
  std::wstring SideFileName(uint32_t fileIndex, const std::wstring& postfix) const;
  bool OpenSideFile(std::shared_ptr<CompressedWriter>& entry, const std::wstring& name);
  // Writes a side file's row, creating the file with its header first.
  void WriteSideRow(std::map<uint32_t, std::shared_ptr<CompressedWriter>>& files,
                    bool (CSVLogWriter::*create)(uint32_t), const std::wstring& units,
                    const std::wstring& legend, uint32_t fileIndex, const Sample& sample,
                    uint32_t node);
  // Writes text and a line end to a stream, flushed unless the writer is
  // buffered; false when this write failed (a stream that failed before is
  // not written: its file has stopped). Rows held for the stream are
  // written first.
  bool WriteLine(CompressedWriter& stream, const std::string& text);
  // The same for the row in `row_`, which it ends with the line feed.
  bool WriteRow(CompressedWriter& stream);
  // The rows in `block_` (each with its line feed), flushed unless the
  // writer is buffered; false when this write failed. Empties the block.
  bool WriteRows(CompressedWriter& stream);
  // Writes the rows the block holds for `pending_` (a buffered writer's,
  // gathered over several calls); a failure is logged with the first
  // held row's time and node.
  void WritePending();
  // What the rows of a node's samples need from the writer, as RowsOf
  // found it.
  struct NodeRows {
    // NodesMark and streamChanges when found.
    uint64_t nodes = 0;
    uint64_t files = 0;
    const ColumnSet* columns = nullptr;
    // The node's main file; null when it has none (then nothing is kept).
    CompressedWriter* stream = nullptr;
    size_t room = 0;
    uint32_t nodeID = 0;
    uint32_t index = 0;
  };
  // Node IDs below this have their rows' needs cached.
  static constexpr uint32_t kCachedNodes = 4096;
  // Makes sure the node's files are created (CreateFiles) and finds its file
  // index, its file's columns and stream, their row room and the node ID its
  // rows show. Cached for a node with a prepared main file while NodesMark and
  // streamChanges stand: every message asks, and only a new context answer
  // or a file created, replaced or closed can change the answer.
  const NodeRows& RowsOf(uint32_t node);
  // RowsOf for a node without cached rows, or whose cached rows are out of date.
  const NodeRows& FindRows(uint32_t node, uint64_t nodes);
  // Which samples get rows, as the settings say: those with a valid time
  // (onlyValidTimestamps) and selected values (onlyWithSamples). Taken by
  // value, so that the rows' calls do not make the loops read it again.
  struct RowFilter {
    const ColumnSet& columns;
    bool validTimesOnly;
    bool withDataOnly;
    bool Keeps(const Sample& s) const {
      return (!validTimesOnly || s.timeValid) && (!withDataOnly || columns.HasSelectedData(s));
    }
  };
  // The samples of one node, in order: what depends only on the node is
  // looked up once, and the plan of their rows chosen once.
  void WriteSamples(uint32_t node, std::span<const Sample> samples);
  // The plans, each returning the first sample whose main row it left in
  // the block (none when it left none there): a conversion's main rows
  // alone, in batches; and each sample's main row (merged into the node's
  // previous ones with usePrevious, written at once to a live file) with its
  // side files' rows.
  const Sample* PutMainRows(uint32_t node, const NodeRows& rows, RowFilter filter,
                            std::span<const Sample> samples);
  const Sample* PutRowsAndSideRows(uint32_t node, const NodeRows& rows, RowFilter filter,
                                   std::span<const Sample> samples);
  void WriteConfig(uint32_t node, const VelmoraConfig& config);
  void WriteString(uint32_t node, const std::wstring& text);

  // The source's node IDs in ascending order.
  std::vector<uint32_t> SortedNodeIDs() const;

  // Guarded by the writer lock (`mutex`).
  std::map<uint32_t, std::shared_ptr<CompressedWriter>> gpsFiles;
  std::map<uint32_t, std::shared_ptr<CompressedWriter>> statusFiles;
  std::map<uint32_t, Sample> previousSamples;
  std::set<uint32_t> preparedFiles;
  // The index a prepared file was last asked for (none at first).
  uint64_t lastPrepared_ = ~uint64_t{0};
  // By file index: the configuration blocks were written into that file; by
  // node ID: the node delivered a configuration (false until its file's
  // blocks are written). A missing entry counts as false.
  std::map<uint32_t, bool> configWritten;
  // The columns each main file's legend was written with, so that a file's
  // rows keep its legend's columns when a later node widens the selection
  // for the files created after it.
  std::map<uint32_t, ColumnSet> fileColumns_;
  // The current selection's columns, for an index without a file.
  std::unique_ptr<ColumnSet> current_;
  // RowsOf's answers by node ID (an entry without a stream keeps nothing),
  // and the last one not kept.
  std::vector<NodeRows> nodeRows_;
  NodeRows foundRows_;
  // Side-file row text and main-file rows of the samples being written,
  // kept to reuse their storage.
  std::string row_;
  TextBlock block_;
  // The texts of the recent main rows' times.
  logtext::TimeTexts rowTimes_;
  // The main file whose rows `block_` holds between calls (a buffered
  // writer's only; null when it holds none), and its first row's time and
  // node. The stream lives in `streams` until Close, which writes the rows
  // before.
  CompressedWriter* pending_ = nullptr;
  double pendingFrom_ = 0;
  uint32_t pendingNode_ = 0;

  // Nodes that delivered a configuration, noted without the writer lock (a
  // registration must not be lost to a busy writer) and taken into
  // `configWritten` by the next holder of the writer lock. A list that a
  // receiving thread pushes one entry onto and the holder takes whole, both
  // by one atomic step on its head, so neither waits for the other; a node
  // pushed twice is taken twice, and the second entry changes nothing.
  struct RegisteredNode {
    uint32_t node;
    RegisteredNode* next;
  };
  std::atomic<RegisteredNode*> registeredNodes_{nullptr};
};

}  // namespace velmora
