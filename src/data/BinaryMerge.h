#pragma once
// Merging native logs: several vmlog files become one in which the records of
// all inputs stand in ascending order of their sequence numbers. Records that
// several inputs hold for one sequence number are thinned out (the longest
// wins), nodes that log frame counters are put on the scale of a reference
// input, and the first configuration record of every input goes to the head
// of the output (key 0). Every record is written in the 4-byte length form,
// whatever length field its input used.
//
// One merge per requested output name, each on its own worker thread
// ("Merge"), kept in a registry of the context that owns it. The worker reads
// every input twice (a scan for the reference input up to its first sample
// record, then the merge), queues records by key and writes the keys that no
// unfinished input can still reach every 1000 passes, the rest at the end.
//
// Lock: the context's leaf lock guards the registry and each merge's worker
// handle, held only to enter, remove or copy an entry or to move a handle
// out. Whoever moves a worker's handle out joins it, with no lock held: Stop
// and RemoveAll wait for the workers and then remove their entries (a name
// stays taken until its worker ended); a worker ending by itself takes its
// handle and entry out unless a stop took the handle first, and never waits
// for a stopper. Progress goes out on the worker thread with no lock held
// (type Merge, the requested name as port).

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "dll/LogSettings.h"

namespace velmora {

class BinaryReader;
struct MergeRegistry;
class LogWriter;
class LogSourceTransform;
class TransformSample;

// One input of a running merge.
struct MergeInput {
  // Opens the reader (strict) and creates the transformer. A file without
  // the native magic throws std::runtime_error; one that cannot be opened at
  // all throws nothing (size 0, ends at the first read).
  explicit MergeInput(const std::wstring& fileName);

  std::wstring fileName;
  std::shared_ptr<BinaryReader> reader;
  std::shared_ptr<TransformSample> transform;
  std::shared_ptr<LogSourceTransform> source;  // the parser's view of `transform`
  uint32_t sn = 0;                             // key of the last record taken, 0 while none
  uint32_t nodeID = 0;                         // node of the last record that named one
  bool configWritten = false;
  bool finished = false;
};

class BinaryMerge {
public:
  // False, changing nothing, for no inputs, an empty output name, an output
  // type other than vmlog, or a name whose merge is registered. Otherwise the
  // merge is registered and started, and `outputName` receives the name of
  // the file written. Exceptions of the construction reach the caller.
  static bool Start(const LogWriterSettings& settings, const std::vector<std::wstring>& files,
                    std::wstring& outputName);
  // Stops the merge of the requested name and waits for its worker.
  static void Stop(const std::wstring& fileName);
  static bool IsActive(const std::wstring& fileName);
  // Stops every merge (in name order, waiting for each) and empties the
  // registry.
  static void RemoveAll();

  // Keeps the settings; `leaf` is its registry's lock (the context's leaf
  // lock), which outlives it. Opens nothing: Open does.
  BinaryMerge(std::mutex& leaf, const LogWriterSettings& settings,
              const std::vector<std::wstring>& files);
  ~BinaryMerge();
  BinaryMerge(const BinaryMerge&) = delete;
  BinaryMerge& operator=(const BinaryMerge&) = delete;

  // Creates the writer (which opens the output) and starts the worker.
  void Open();
  // Stops the worker and joins it, when this call took its handle (a worker
  // that already let go of it ends on its own, joined by "Serial").
  void StopMerge();

  // The largest number of bytes queued at once by any merge since the last
  // reset (for the benchmark's memory figure).
  static uint64_t PeakPendingBytes();
  static void ResetPeakPendingBytes();

private:
  // The worker's body; `stopToken` ends the merge at its next stop point.
  void StartMerge(std::stop_token stopToken);
  // -2 no input uses frame counters; -1 no single reference; else the
  // position of the input without frame counters among those that open.
  int32_t GetFileWithFrameCounterIndex();
  // The worker's own end: takes its handle and entry out unless a stop took
  // the handle first, and then counts itself among the workers `r`'s
  // RemoveAll waits for; true when it did.
  bool EndOnItsOwn(MergeRegistry& r);

  std::mutex& leaf;
  std::atomic<bool> stop{false};
  std::jthread thread;  // the worker, under `leaf`; not joinable once taken
  std::wstring fileName;
  std::wstring outputFileName;
  std::vector<std::wstring> files;
  LogWriterSettings settings;
  std::shared_ptr<LogWriter> writer;
  std::promise<void> started;  // set once `thread` holds the worker
  std::future<void> startedFuture;
};

}  // namespace velmora
