#pragma once
// Common base of the log writers (native vmlog, CSV, BVH, V3D, MAT). A writer
// is made for one data source with its settings and the source's node
// context (LogContext), and fed what the source receives: raw records,
// decoded samples and configurations. The base owns what every format
// shares: the settings, the context, the open output files (one combined
// file, index 0, or one per node ID), the writer's mutex, the closed state,
// the writer gate (Offer), and the rules that turn the configured name into
// the actual file name. It writes nothing itself.
//
// Output (LogOutput): a live source's writer (the default) flushes every row,
// legend and text line, so what was logged survives a crash of the program;
// a conversion's writer writes through a large buffer that reaches the file
// when the writer closes, since its input stays and a failed conversion is
// simply run again.
//
// A writer starts no thread. Its callers choose the thread; one writer is fed
// from one thread at a time, while Close may come from any thread. A source
// attaches the writer as a listener through AsListener.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <ios>
#include <map>
#include <memory>
#include <mutex>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "data/AlwaysInline.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "io/logger/LogContext.h"

namespace velmora {

class CompressedWriter;
class VelmoraConfig;
struct VelmoraCommands;
struct Sample;
struct StreamListener;

// How a writer's files reach the disk: line by line (a live source), or in
// large blocks (a conversion, whose input stays).
enum class LogOutput : uint8_t { Live, Bulk };

class LogWriter : public std::enable_shared_from_this<LogWriter> {
public:
  // Copies the settings. Opens no file: the derived writer opens its files
  // through Create. Without a context the writer knows no nodes.
  LogWriter(const LogWriterSettings& settings, const std::wstring& sourceName,
            std::shared_ptr<const LogContext> context = nullptr,
            LogOutput output = LogOutput::Live);
  // Runs the base Close (nothing when closed already) and logs at level 1.
  virtual ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // What the source receives, as a listener gets it. Raw bytes (whole
  // records) go to WriteToFile(bytes, -1); the decoded vectors to
  // ReceivedSample for each sample, then ReceivedConfig for each
  // configuration (absent vectors skipped); commands are not logged.
  void Received(const std::wstring& port, const std::vector<uint8_t>& bytes);
  void Received(const std::wstring& port, uint32_t node,
                const std::shared_ptr<std::vector<VelmoraConfig>>& configs,
                const std::shared_ptr<std::vector<VelmoraCommands>>& commands,
                const std::shared_ptr<std::vector<Sample>>& samples);
  // The writer as an ordinary listener of its source: the listener's calls
  // are the two Received above. The writer must be held by a shared pointer.
  std::shared_ptr<const StreamListener> AsListener();

  virtual void ReceivedSample(uint32_t node, const Sample& sample);
  // The samples of one message: ReceivedSample for each, unless the format
  // takes them as one input (then a busy writer drops them together).
  virtual void ReceivedSamples(uint32_t node, std::span<const Sample> samples);
  virtual void ReceivedConfig(uint32_t node, const VelmoraConfig& config);
  // A conversion reads its input in passes, each announced by SetInputIndex:
  // kOnlyRun for the first, which is the only one unless the writer then
  // asks for a writing run (NeedsWritingRun), announced as 1. (A writer with
  // a two-run form of its own, MATLogWriter, also takes 0, a counting run.)
  // The base keeps no passes apart.
  static constexpr int kOnlyRun = -1;
  virtual void SetInputIndex(int index);
  // The writer's pass plan in one answer: true once the rows it takes only
  // count (a first pass whose rows would pass the writer's memory limit), so
  // that the samples' orientation is not read, and the input is to be read
  // once more as the writing run. The base: never.
  virtual bool NeedsWritingRun() const;
  // How much of its input a conversion's pass has read, in bytes of `total`,
  // told after every record: a writer that sizes its storage by the rows to
  // come reads it (InputRead, InputTotal). Not virtual: one store a record.
  void SetInputRead(uint64_t read, uint64_t total) {
    inputRead_ = read;
    inputTotal_ = total;
  }
  // A conversion stopped before its input was read whole: a writer that
  // makes its file whole at Close (MAT) keeps none. The base keeps what it
  // wrote.
  virtual void KeepNoFile();
  // The per-node header information is written already, or not wanted.
  virtual void SkipHeader();
  // False makes a source refuse the writer.
  virtual bool IsValid();
  // Finishes and closes every output file once; later calls do nothing.
  virtual void Close();
  // Whether the format keeps raw bytes (the native log, a downloaded file);
  // a format of decoded samples lets them pass by. The same answer for the
  // writer's whole life: a feeder may ask once.
  virtual bool WritesRecords() const;

  // Hands raw bytes to a format that keeps them: offset -1 appends whole
  // records, an offset of 0 or more places a chunk of a downloaded file.
  // Appended records that the native reader would refuse as too long (a
  // stated length above 8196 bytes) are refused whole with a log line at
  // threshold 0: the reader would take such a record as damage and cut the
  // log apart inside it.
  void WriteToFile(std::span<const uint8_t> bytes, int64_t offset);

  // The source's new context; from the next input on the writer answers
  // from it. Any thread.
  void SetContext(std::shared_ptr<const LogContext> context);

  // Where the first failed write of each of the writer's files is told, as
  // "Logging to file stopped: writing "<file>" failed: <cause>" (also logged
  // at threshold 0): called on the feeding thread under the writer lock, so
  // it only hands the text on. That file writes nothing more; the writer's
  // other files go on. Set by the owner before the writer is fed.
  using FailureReport = std::function<void(const std::wstring& text)>;
  void SetFailureReport(FailureReport report);
  // Why no file of these settings can be written: the folder of the file
  // they name does not exist or takes no new file ("cannot write into
  // "<folder>": <cause>"); empty when it can, or when logging is off or has
  // no name. A start asks this before it makes a writer whose files open
  // only with its first input.
  static std::wstring FolderProblem(const LogWriterSettings& settings);
  // The files are written in large blocks (LogOutput::Bulk).
  bool IsBuffered() const { return output_ == LogOutput::Bulk; }
  // The source information the writer's headers show. Before the input it
  // describes, from the feeding thread.
  void SetSourceInfo(const LogWriterSourceInfo& info);
  const LogWriterSettings& Settings() const { return settings_; }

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
  virtual void WriteBlock(std::span<const uint8_t> bytes, int64_t offset);

  // Opens an output file of this writer (buffered as the writer is), its
  // first failed write told through the failure report. Throws as
  // CompressedWriter does.
  std::shared_ptr<CompressedWriter> OpenOutput(const std::wstring& name,
                                               std::ios_base::openmode mode);
  // A file of this writer has failed a write (and was told). Under `mutex`.
  bool AFileFailed() const { return fileFailed_; }

  // Logging is on, has a file name, and the writer is open. Asked by the
  // gate for every input, so answered here.
  bool Logging() const {
    return settings_.fileSettings.enableLogging && !settings_.fileSettings.logfile.empty() &&
           !closed;
  }
  // The writer gate, for what a receiving thread hands the writer: nothing
  // while Logging is false; the writer lock is only tried, so a receiving
  // thread never waits for a busy writer (closing, or fed by another
  // thread) and the input is dropped with "mutex already locked", logged at
  // the caller. `write` runs under the lock unless Close got there first.
  // Built into its caller: the input passes without a call of its own
  // (bench_csv_rows BM_WriteRows).
  template <class Write>
  VM_ALWAYS_INLINE void Offer(Write&& write,
                              std::source_location where = std::source_location::current()) {
    if (!Logging()) return;
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
      VM_LOG_AT(where, 0, "mutex already locked");
      return;
    }
    if (closed) return;  // Close finished the files between the check and the lock
    TakeContext();
    write();
  }

  // The current context; never empty (a writer without one has an empty
  // context). Under `mutex` or from the feeding thread.
  const LogContext& Context() const { return *context_; }
  // The node's identity as the context tells it now; cached while the
  // context's change count stands (node IDs below 4096 found by one indexed
  // load, per message), asked again once the count moves, every time of a
  // context without a count, and after another context is taken. Under
  // `mutex`.
  const DeviceInfo& NodeDevice(uint32_t node);
  // The custom channel layouts of the node's serial number, cached as
  // NodeDevice. Under `mutex`.
  const std::map<uint32_t, Channel>& NodeCustomChannels(uint32_t node);
  // Takes a context handed over since the last input; under `mutex` or from
  // the feeding thread. Asked for every input: nothing handed costs one load.
  void TakeContext() {
    if (handed_.load(std::memory_order_acquire) != nullptr) TakeHandedContext();
  }
  // A number that differs from every earlier answer whenever what NodeDevice
  // and NodeCustomChannels answer may have changed since (the context's count
  // moved, another context was taken; every call for a context without a
  // count); the same number while they stand. What a derived writer keeps
  // from those answers holds while the number stands. Under `mutex`.
  uint64_t NodesMark();

  LogWriterSettings settings_;
  // fileIndex (0 combined, else a node ID) -> its output; a null entry means
  // no name could be formed for that index.
  std::map<uint32_t, std::shared_ptr<CompressedWriter>> streams;
  // Guards `streams` and the derived writer's file state. Not recursive.
  // Taken after the feeding source's own writer lock; the context may be
  // asked under it, so a context never calls into a writer.
  std::mutex mutex;
  // Set once by Close under `mutex`; read without it before every write.
  std::atomic<bool> closed{false};
  std::wstring sourceName;
  std::atomic<bool> headerDone{false};
  // SetInputRead's last figures (0 before any).
  uint64_t InputRead() const { return inputRead_; }
  uint64_t InputTotal() const { return inputTotal_; }

  // Moves whenever a file of `streams` may have been replaced or closed
  // (Create, Close) and whenever a derived writer changes what it keeps per
  // file (it moves the count itself): a derived writer that keeps a
  // stream's address or its file's columns between inputs compares it.
  // Under `mutex`.
  uint64_t streamChanges = 0;

private:
  struct NodeCache;

  // TakeContext once a context was handed over.
  void TakeHandedContext();

  // Logs a file's first failed write and tells the failure report.
  void ReportFailure(const std::wstring& fileName, const std::string& cause);

  FailureReport failureReport_;
  // Set by the first failure told (under `mutex`: writes and closes hold it).
  bool fileFailed_ = false;
  std::shared_ptr<const LogContext> context_;
  // A context handed over and not yet taken, in a box of its own: handing
  // over and taking each swap the whole box's pointer, so whichever side
  // swapped a box out owns it and no lock is needed; a plain load spares the
  // feeding thread the swap while nothing was handed. (Not a
  // std::atomic<std::shared_ptr>: the standard library's form in use lets a
  // load race the next store.)
  std::atomic<std::shared_ptr<const LogContext>*> handed_{nullptr};
  std::unique_ptr<NodeCache> cache_;
  const LogOutput output_;
  uint64_t inputRead_ = 0;
  uint64_t inputTotal_ = 0;
};

}  // namespace velmora
