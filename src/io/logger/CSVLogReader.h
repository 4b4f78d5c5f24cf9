#pragma once
// Replay of a CSV log file (plain or compressed), in the layout the CSV log
// writer writes.
//
// At construction the reader reads the whole file once: it counts the lines
// for the progress, finds the legend (the column selection of the rows) and
// takes each node's sampling rate from the comment header into the replay's
// transformer. Then it reads the rows from the top of the file: paced, a
// fixed number of lines per tick on the "Replay" thread, each sample going to
// the data buffers and to the listeners; or synchronously, returned to the
// caller of getSamples. Every node gets an identity under the replay's port
// when its first row comes; a sample may get its orientation computed; and
// with `writeReplay` every sample is written to a CSV copy whose name carries
// "-replay".
//
// The copy's writer has the replay's transformer as its context, so its rows
// and header carry the node IDs and configurations this replay knows. It
// asks inside readerMutex, and takes only the transformer's own locks.
//
// The legend and row parsing: rows are taken by position, group after group
// in the writer's fixed column order; the legend only tells which groups are
// present. Fields are cut at every comma, with no quoting and no trimming.
// Numbers are read by stream extraction in the classic locale, whatever
// locale the process runs in.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/SensorInfo.h"
#include "dll/LogColumns.h"
#include "io/logger/LogReader.h"

namespace velmora {

class CSVLogWriter;
class DecompressedReader;

class CSVLogReader : public LogReader {
public:
  // Reads the file through once (lines, legend, rates), reopens it for the
  // rows and creates the copy's writer when `writeReplay` is set. Throws
  // std::runtime_error "CSVLogReader: log filename is empty" for an empty
  // name and the stream's error for a file that cannot be opened. The first
  // tick is armed by the registry once the reader is shared (scheduleRead).
  explicit CSVLogReader(const LogReaderSettings& settings);
  // Stops the replay (progress 100 and "stopped" when still open).
  ~CSVLogReader() override;

  SampleMap getSamples(uint32_t count) override;
  // The default source information: a CSV file carries none.
  LogWriterSourceInfo getFileSourceInfo() override;
  bool scheduleRead() override;
  void Stop(bool releaseTransformer) override;
  bool isFinished() const override;
  // A tick of this reader never waits: nothing to cut short.
  void interruptWait() override;

  // True when the line (as read, without its line feed) is a complete legend;
  // `columns` is then replaced by the groups it names (`gps` and `statusRaw`
  // false). A legend that names some but not all of a group's columns logs
  // that group's message at threshold -1 and is no legend; false leaves
  // `columns` as it was.
  static bool parseCSVHeader(const std::string& line, LogColumns& columns);

  // Fills `sample` (passed default-constructed) from a row read with
  // `columns` and returns the row's node: its node-id field when the columns
  // have one, else `defaultNode`. 0 means no sample: a comment, an empty
  // line, the legend line, or a node field that does not parse.
  static uint32_t parseCSVLine(const std::string& line, Sample& sample, const LogColumns& columns,
                               uint32_t defaultNode);

  // The unsigned number that follows the first `key` in `text`, up to the
  // next blank: false when the key is missing, no blank follows, or the text
  // there does not begin with a number (as the row parser reads numbers).
  static bool parseUnsignedAfter(const std::string& text, const std::string& key, uint32_t& value);

  // Whole percent of the rows phase: `linesRead` of `totalLines`, at most
  // 100; 100 once any line was read of a file whose pre-scan counted none
  // (the file changed in between).
  static uint32_t ComputeProgress(uint64_t linesRead, uint64_t totalLines);

protected:
  void readHandler(const boost::system::error_code& error) override;

private:
  // The pre-scan; `style` ends as the form of the last configuration line of
  // the header (0 none, 1 short form, 2 full option text).
  void scanFile(uint32_t& style);
  // The copy's writer, with the file's columns and the header style.
  void createReplayWriter(uint32_t style);
  // The next row: its node (0: no sample). Throws std::runtime_error
  // "CSVLogReader::file stream dried up" once the file is read.
  uint32_t readSample(Sample& sample);
  // The identity of a node seen for the first time.
  void registerNode(uint32_t nodeID);
  // Orientation and node status of a row with a node, before it goes out.
  void prepareSample(uint32_t nodeID, Sample& sample);
  void writeCopy(uint32_t nodeID, const Sample& sample);

  // All guarded by readerMutex once the reader is shared.
  std::shared_ptr<CSVLogWriter> replayWriter;
  LogColumns fileColumns;
  std::shared_ptr<DecompressedReader> fileStream;
  std::atomic<bool> finished{false};
  uint32_t totalLines = 0;
  uint32_t linesRead = 0;
  std::vector<uint32_t> knownNodes;
  std::string line_;  // the line being read, kept to reuse its storage
};

}  // namespace velmora
