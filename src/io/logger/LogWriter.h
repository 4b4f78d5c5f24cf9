#pragma once
// Common base of the log writers (native vmlog, CSV, BVH, V3D, MAT). A writer
// is made for one data source and fed through the listener callbacks and its
// own operations; the base owns what every format shares: the settings, the
// open output files (one combined file, index 0, or one per node ID), the
// writer's mutex, the closed state, and the rules that turn the configured
// name into the actual file name. It writes nothing itself.
//
// A writer starts no thread. Its callers choose the thread; one writer is fed
// from one thread at a time, while Close may come from any thread.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dll/LogColumnsSource.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"

namespace velmora {

class CompressedWriter;

class LogWriter : public LogWriterSettings, public StreamListener {
public:
  // Copies the settings. Opens no file: the derived writer opens its files
  // through Create. `lookup` answers the questions about the source's nodes;
  // without one the process-wide default (LogColumnsSource::GetDefault) does.
  LogWriter(const LogWriterSettings& settings, const std::wstring& sourceName,
            std::shared_ptr<const LogColumnsSource> lookup = nullptr);
  // Runs the base Close (nothing when closed already) and logs at level 1.
  ~LogWriter() override;
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Raw bytes: WriteToFile(bytes, -1).
  void Received(const std::wstring& port, const std::vector<uint8_t>& bytes) const override;
  // ReceivedSample for each sample, then ReceivedConfig for each configuration
  // (absent vectors skipped); commands are not logged.
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;

  virtual void ReceivedSample(uint32_t node, const Sample& sample);
  virtual void ReceivedConfig(uint32_t node, const VelmoraConfig& config);
  // The pass over its input a conversion is about to make (0, 1, ...).
  virtual void SetInputIndex(int index);
  // The per-node header information is written already, or not wanted.
  virtual void SkipHeader();
  // False makes a source refuse the writer.
  virtual bool IsValid();
  // Finishes and closes every output file once; later calls do nothing.
  virtual void Close();

  // Hands raw bytes to the format: offset -1 appends whole records, an offset
  // of 0 or more places a chunk of a downloaded file. Appended records that
  // the native reader would refuse as too long (a stated length above 8196
  // bytes) are refused whole with a log line at threshold 0: the reader would
  // take such a record as damage and cut the log apart inside it.
  void WriteToFile(const std::vector<uint8_t>& bytes, int64_t offset);

  // The actual file name for the settings, a node text (may be empty) and a
  // postfix, in the generic form ('/' separators): auto-number, date-time and
  // per-node naming applied. Reads the file system, changes nothing. The
  // second form takes the current time for the date-time naming.
  static std::wstring CheckFileName(const LogWriterSettings& settings, const std::wstring& nodeText,
                                    const std::wstring& postfix);
  static std::wstring CheckFileName(const LogWriterSettings& settings, const std::wstring& nodeText,
                                    const std::wstring& postfix, std::time_t now);
  // The assembly step of CheckFileName.
  static std::wstring ComposeFileName(const std::wstring& base, bool perNode,
                                      const std::wstring& nodeText, const std::wstring& postfix,
                                      int64_t number, const std::wstring& extension,
                                      const std::wstring& dateText);

  // Opens (or reopens) the output file of an index: true when the file did
  // not exist before, false when it did or when no name can be formed (then
  // the index holds a null stream). A file that cannot be created throws
  // std::ios_base::failure and the index holds no stream. Takes no lock: the
  // caller holds `mutex` where streams may change concurrently.
  bool Create(uint32_t fileIndex, const std::wstring& nodeText);
  // For formats of one file that starts with a header (BVH, V3D): opens the
  // combined file (index 0) unless it is open. Appending would put a second
  // header after the old content, so an existing file gets the next
  // auto-numbered name instead. Returns true when this call opened the file
  // (the caller writes the header); false when it was open already or no name
  // could be formed (the next sample tries again). The caller holds `mutex`.
  bool OpenHeaderFile();
  bool HasOpenFile() const;
  // Name of the combined file (index 0); empty when there is none. No lock,
  // as Create. A format that assembles its file under another name first
  // (a compressed download) names the file it ends up in.
  virtual std::wstring GetFileName() const;

  const std::wstring& GetSourceName() const { return sourceName; }
  bool IsClosed() const { return closed.load(); }

protected:
  // The format's own handling of WriteToFile once the size check passed. The
  // base writes nothing.
  virtual void WriteBlock(const std::vector<uint8_t>& bytes, int64_t offset);

  // The lookup given at construction, else the process-wide default; may be
  // empty when neither exists.
  std::shared_ptr<const LogColumnsSource> SourceLookup() const;

  // fileIndex (0 combined, else a node ID) -> its output; a null entry means
  // no name could be formed for that index.
  std::map<uint32_t, std::shared_ptr<CompressedWriter>> streams;
  // Guards `streams` and the derived writer's file state. Not recursive.
  // Taken after the feeding source's own writer lock; lookups of the source
  // may run under it, so a lookup never calls into a writer.
  std::mutex mutex;
  // Set once by Close under `mutex`; read without it before every write.
  std::atomic<bool> closed{false};
  std::wstring sourceName;
  std::atomic<bool> headerDone{false};

private:
  std::shared_ptr<const LogColumnsSource> lookup_;
};

}  // namespace velmora
