#pragma once
// Lost-sample filling: one fill job repairs one native log. Its worker finds
// the gaps in the log, reads the missing messages back from each node's flash
// log over the radio, and merges them into the file.
//
// The registry (the jobs by name, the jobs that ended by themselves until
// their workers are joined, keptNodeInfo) is a part of the current context
// (io/Context.h), torn down with it, and guarded by the context's leaf lock,
// held only to enter, take out or copy entries: every call into a job, its
// transformer or the access is made with it released. The fill
// settings stay for the rest of the process; the phases are a seam of the
// context. A job has one lock of its own, jobMutex: nodeStates and
// threadWakes (so a stop or an answer reaches a node thread while the worker
// waits for it), frames and pieces (which the request threads update
// together, and which the offset check reads with a node's state); a leaf,
// never held while waiting or reporting. fillThreads has no lock: only the job's worker
// starts and joins those threads, and the job's destructor joins what is
// left once the worker has let go of the job. Waits run on the library clock (data/Clock.h) and
// sleep on the thread's ClockWakeup, so a stop wakes them and tests run them on manual time.
// Everything a job asks of the connections and the facade goes through
// FillNodeAccess.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/Clock.h"
#include "data/DeviceInfo.h"
#include "data/command/LoggingCommands.h"

namespace velmora {

class TransformSample;
struct StreamListener;
struct VelmoraCommands;
class FillNodeAccess;

struct FrameEntry {
  uint32_t sn = 0;
  // The complete native-log record of the message (length prefix included),
  // followed by the records without a frame number that came after it; empty
  // for a placeholder.
  std::vector<uint8_t> record;
  bool missing = false;
  bool unavailable = false;
  uint32_t node = 0;
};

struct MissingRange {
  uint32_t from = 0;  // first missing sequence number
  uint32_t last = 0;  // last missing sequence number
  uint32_t to = 0;    // the node's next present sequence number, or an estimate
};

struct RangeTarget {
  std::wstring remoteFile;
  std::wstring port;
  uint32_t nodeID = 0;
};

struct NodeFillState {
  std::wstring name;
  RangeTarget target;
  bool transmitHandled = false;
  bool transmitWasOn = false;
  bool supportsFillLoss = false;
  int32_t frameOffset = 0;
  int32_t counterOffset = 0;
  bool useCounter = false;
  uint8_t phase = 0;
  uint8_t openResponsePresent = 0;
  uint8_t openResult = 0;
  uint8_t closeResponsePresent = 0;
  uint8_t closeResult = 0;
  std::list<LoggingReadRangeResponse> readResponses;
};

// One hundredth of the log's frames, for the progress bar.
class PieceProgress {
public:
  PieceProgress() = default;
  PieceProgress(uint32_t firstSn, std::vector<uint32_t> nodes);

  bool Contains(uint32_t sn) const;
  void AddEntry(uint32_t node, uint32_t sn, bool missing);
  // Returns whether the node's percentage changed; a node without frames in
  // the piece counts as complete (100).
  bool UpdatePercent(uint32_t node);
  int GetPercent(uint32_t node) const;
  uint32_t GetCount(uint32_t node) const;
  const std::set<uint32_t>* RemainingOf(uint32_t node) const;
  const std::set<uint32_t>* MissingAtAnalysisOf(uint32_t node) const;
  void EraseRemaining(uint32_t node, uint32_t sn);

  uint32_t first = 0;
  uint32_t last = 0;
  std::vector<uint32_t> nodes;
  std::map<uint32_t, int> percent;
  std::map<uint32_t, uint32_t> count;
  std::map<uint32_t, std::set<uint32_t>> remaining;
  std::map<uint32_t, std::set<uint32_t>> missingAtAnalysis;
};

// One frame read back from a node's flash log.
struct RecoveredPacket {
  uint32_t sn = 0;
  uint32_t frame = 0;
  std::vector<uint8_t> record;  // a native-log record of type 2; empty for an invalid range
};

// The steps a fill job's worker hands to the request, progress and merge
// parts. The job's own members are the default; tests replace them to run the
// worker's sequence alone.
class FillPhases {
public:
  virtual ~FillPhases() = default;
  // Body of a node's request thread during a request pass.
  virtual void RequestNode(class BinaryFiller& job, const std::wstring& port, uint32_t node) = 0;
  virtual void ReportProgress(BinaryFiller& job, bool final) = 0;
  virtual void MergeData(BinaryFiller& job, bool requested) = 0;
};

class BinaryFiller : public std::enable_shared_from_this<BinaryFiller> {
public:
  // Process-wide fill settings (read by a job when it needs them).
  static void SetRequestRetries(uint32_t retries);  // 0 keeps the old value
  static void SetBackup(bool backup);
  static void SetSlots(uint32_t slots);  // cut to the low byte
  static void SetMaxFlashDiff(uint32_t seconds);
  static int GetRequestRetries();
  static bool GetBackup();
  static uint8_t GetSlots();
  static int GetMaxFlashDiff();

  // Registry of the current context (each takes the context's leaf lock
  // only to enter, take out or copy entries). Start also joins and drops the jobs that ended by
  // themselves and whose workers have returned; RemoveAll (the context's teardown too) stops every
  // job and joins every worker, those of ended jobs included.
  static bool Start(const std::wstring& fileName, const std::wstring& port);
  static void Stop(const std::wstring& fileName);
  static bool IsActive(const std::wstring& fileName);
  static bool Find(const std::wstring& fileName);
  static DeviceInfo GetDeviceInfo(const std::wstring& fileName, uint32_t node);
  static void RemoveAll();

  // Replies of the nodes (logging group), from the source's listener pass
  // (the "Listen" thread for a live connection).
  static void OnLoggingResponse(const std::wstring& port, uint32_t node,
                                const VelmoraCommands& response);
  // The fill jobs' one subscriber of the connections' traffic: each logging
  // answer of a message to OnLoggingResponse. A request thread adds it to
  // its node's connection (through the access) before the first request; it
  // stays there while the connection lives.
  static std::shared_ptr<StreamListener> AnswerListener();

  // The phases the worker calls; empty puts the job's own members back. A
  // context's seam: set only as a context becomes current or ends (a test
  // builds a context with its own), read by each job as it is made.
  static void SetPhases(std::shared_ptr<FillPhases> phases);

  BinaryFiller(const std::wstring& fileName, const std::wstring& port);
  ~BinaryFiller();
  BinaryFiller(const BinaryFiller&) = delete;
  BinaryFiller& operator=(const BinaryFiller&) = delete;

  // 0 user stop, 1 abort at library shutdown, 2 the job's own end.
  void StopFillFile(int kind);

  // Worker and request passes.
  void FillFile();
  void Finish();
  bool RequestData();
  void RequestData(const std::wstring& port, uint32_t node);
  // The request thread once the node's remote file is determined: the
  // target checked, the flash log opened, the offset verified, the missing
  // ranges asked for, the flash log closed.
  void RequestFromRemoteFile(uint32_t node);

  // Analysis.
  void AnalyzeFile();
  void DetermineMissingRanges(bool withProgress);

  // Node control.
  void DisableTransmit(uint32_t node);
  void ReEnableTransmit();
  void EnableTransmit(uint32_t node);
  void ChangeSlots(uint8_t slots, uint8_t& previous, bool wait);
  void StopLogging(uint32_t node);
  void DetermineRemoteFile(uint32_t node);
  bool CheckRemoteFile(uint32_t node, bool& pending);

  // Requests to the nodes.
  bool OpenRemoteFile(uint32_t node);
  bool BeginRequestRange(const RangeTarget& target);
  bool EndRequestRange(const RangeTarget& target);
  bool CheckOpenResponse(uint32_t node, uint8_t& result);
  bool CheckCloseResponse(uint32_t node, uint8_t& result);
  void SendReadRange(uint32_t startSn, uint32_t endSn, const RangeTarget& target);
  int32_t CheckReadResponse(uint32_t node, std::vector<RecoveredPacket>& packets);
  void MarkUnavailable(uint32_t node, uint32_t startSn, uint32_t firstAvailable);
  // This job's part of OnLoggingResponse: takes the response when the node's
  // target is (port, node); false when the job does not await it.
  bool AcceptLoggingResponse(const std::wstring& port, uint32_t node,
                             const VelmoraCommands& response);

  // Offset verification.
  bool VerifyOffset(uint32_t node);
  uint32_t RequestFirstFrame(uint32_t node);
  bool RequestFrames(uint32_t node, uint32_t fromSn, uint32_t toSn, RecoveredPacket& out);

  // Merging and progress.
  void MergeData(bool requested);
  void ReportProgress(bool final);

  // Job state, shared by the phases (see the header comment for the locks).
  const std::wstring fileName;
  const std::wstring port;
  int64_t startTime = 0;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> abortRequested{false};
  std::atomic<bool> requestsFinished{false};
  std::shared_ptr<std::thread> worker;
  std::map<uint32_t, std::shared_ptr<std::thread>> fillThreads;  // the worker's own
  std::shared_ptr<TransformSample> transformer;
  std::map<uint32_t, uint32_t> firstAvailableSn;
  std::map<uint32_t, uint32_t> lastRequestedSn;
  std::map<uint32_t, std::vector<MissingRange>> missingRanges;
  std::map<uint32_t, FrameEntry> frames;  // by sn
  std::map<uint32_t, NodeFillState> nodeStates;
  std::map<uint32_t, PieceProgress> pieces;
  std::mutex jobMutex;  // nodeStates, threadWakes, frames, pieces

  // Launching, waits and wakeups of the job's threads, and its calls upward.
  // A job's worker runs once Launch hands it the job's own shared reference
  // (Start does); it holds that reference until it ends. A job never
  // launched (a test's) only has its members called; its worker ends unused.
  void Launch();
  // While library shutdown (RemoveAll) runs.
  static bool IsRemovingAll();
  // Milliseconds on the job's clock.
  int64_t NowMs() const;
  // Sleeps the calling thread of the job for `ms` on the job's clock; a stop
  // (or, for a node thread, an answer: WakeNode) ends the sleep early.
  void SleepFor(int64_t ms);
  // Ends the current (or next) sleep of the node's thread; false when the
  // job has no thread for the node.
  bool WakeNode(uint32_t node);
  // Calls `visit` for the jobs registered as it is called, in registry
  // order, until `visit` returns true; with no registry lock held (a job
  // taken out meanwhile is still visited).
  static void ForEachJob(const std::function<bool(BinaryFiller&)>& visit);
  // One progress report of the job (the file name as port).
  void Report(uint32_t node, int type, int value, const std::wstring& text);
  // The node's progress name, under jobMutex.
  std::wstring NameOf(uint32_t node);

  std::shared_ptr<FillNodeAccess> access;  // the copy taken when the job was made
  std::shared_ptr<Clock> clock;            // likewise
  std::shared_ptr<FillPhases> phases;      // likewise
  const std::shared_ptr<ClockWakeup> workerWake = std::make_shared<ClockWakeup>();
  const std::shared_ptr<ClockWakeup> reporterWake = std::make_shared<ClockWakeup>();
  std::shared_ptr<std::thread> reporter;  // "FillLoss analyzer"; the worker's own
  // Wakeups of the threads in fillThreads, by node: the short-lived copy that
  // StopFillFile and WakeNode read under jobMutex.
  std::map<uint32_t, std::shared_ptr<ClockWakeup>> threadWakes;
  // The analysis failed (an unreadable log): nothing is requested or merged.
  bool analysisFailed = false;
  // Set once a stop let go of the worker (it may still run its last steps):
  // the job is no longer active, though its handle stays until it is joined.
  std::atomic<bool> workerReleased{false};
  // Set as the worker's last step: from then on it touches nothing of the
  // job, and the registry may join it and drop the job.
  std::atomic<bool> workerReturned{false};
  std::promise<void> launched;
  std::once_flag launchOnce;
};

}  // namespace velmora
