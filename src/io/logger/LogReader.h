#pragma once
// Replay of recorded log files as a data source, and the process-wide
// registry of running replays.
//
// A replay stands towards the rest of the library like a live connection
// named "log:" followed by the file name: its samples land in the data
// buffers of that port, its traffic reaches the replay's StreamListeners, and
// the source lookups (node IDs, configurations, identities) find the
// replay's TransformSample (each replay is entered in SourceRegistry, kind
// Replay, while it is in the registry). A paced replay (`autoRead`) reads by itself in
// timed ticks on the "Replay" I/O thread, `batchSize` samples every
// `tickInterval` ms so that each sample takes `readInterval` µs on average;
// a synchronous one reads only inside GetSamples and returns what it read.
//
// LogReader is the base of the two readers (native log and CSV): settings,
// pacing, the listener set and the posting of listener calls, the status and
// progress reports and the replay's transformer.
//
// Threads and locks (outermost first):
// - `readerMutex` of a reader: held by a whole tick, by a synchronous read,
//   by a settings update and by stopping. It stays a lock, not a strand of
//   "Replay": a synchronous read returns its samples on the caller's thread,
//   Remove returns only after a tick in progress with "stopped" queued, and
//   an update is seen by the next call on the caller's thread; each of them
//   waits for its result. Inside it a reader may reach the registry (the
//   CSV replay copy's writer looks up its own source), so
//   - the registry's tables (the replays, the listeners for every and for
//     future replays) sit under the context's leaf lock, which comes after
//     it: no registry operation calls, makes or releases a reader while
//     holding it. Each one finds or erases its entry under that lock,
//     releases it, and then works on the reader through its own shared
//     pointer (see ReplayRegistry.h).
// - A reader's small state, which lookups read without `readerMutex`, sits
//   under the context's leaf lock too (`leafLock`, the registry's): the
//   listener set and the transformer pointer, and what a derived reader
//   keeps beside them for lookups (the native reader's source information,
//   and its per-sample waits, which release it while they sleep). It is held
//   only to copy or swap an entry, or to queue the listener calls (the
//   "Listen" loop is asked for before it is taken: asking may start the
//   thread under that same lock); nothing is called and no listener or
//   transformer is destroyed under it.
// - Listener calls are posted to the "Listen" I/O thread, in order per
//   replay, and never run under any replay lock.
// - A tick holds only a weak reference to its reader until it runs: a tick
//   that comes due after the reader went does nothing.
// - A reader is made (the CSV pre-scan, its first tick armed) by Update
//   alone, with its port name reserved, before anyone can reach it: every
//   registry operation on that name waits for the making to end, so the
//   listeners its constructor takes from the lists are those a registration
//   finished before; the making takes no reader lock and makes no lookup.

#include <atomic>
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "data/DeadlineTimer.h"
#include "data/SensorInfo.h"
#include "dll/LogSettings.h"

namespace velmora {

class TransformSample;
class VelmoraConfig;
struct VelmoraCommands;
struct ServiceResponse;
struct StreamListener;

class LogReader : protected LogReaderSettings, public std::enable_shared_from_this<LogReader> {
public:
  using SampleMap = std::map<uint32_t, std::vector<Sample>>;

  struct Pacing {
    uint32_t tickInterval;  // ms between ticks
    uint32_t batchSize;     // samples (CSV: lines) per tick
  };
  // Ticks of whole milliseconds, at most about a second, `batchSize` samples
  // each, so that a sample takes `readInterval` µs on average (the interval
  // cut to a multiple of 10 µs). 0 gives ticks of 0 ms of one sample.
  static Pacing ComputePacing(uint32_t readInterval);

  // The name itself when it begins with "log:" (exact, case-sensitive), else
  // "log:" followed by the name.
  static std::wstring PortName(const std::wstring& name);

  virtual ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // ---- what each reader provides ----

  // Synchronous read of at least `count` samples (fewer at the end of the
  // file), by node. Throws std::runtime_error on a paced replay.
  virtual SampleMap getSamples(uint32_t count) = 0;
  // The source information read from the file so far.
  virtual LogWriterSourceInfo getFileSourceInfo() = 0;
  // Arms the next tick when reading paced and not finished; false otherwise.
  // With `readerMutex` held (or before the reader is shared).
  virtual bool scheduleRead() = 0;
  // Progress 100, tick cancelled, file closed, "stopped" reported once, the
  // transformer dropped when asked; finished. With `readerMutex` held.
  virtual void Stop(bool releaseTransformer) = 0;
  virtual bool isFinished() const = 0;
  // Cuts the pacing waits of a running tick short; callable without any lock.
  virtual void interruptWait() = 0;

  // ---- the registry (names with or without "log:") ----

  // Creates the replay of `logfile`, or updates a running one (pacing,
  // `autoRead`, `maxDataBuffer`, `writeReplay` and the validation values; a
  // paused or synchronous replay becomes paced when `autoRead` turns on).
  // False when the file cannot be opened, its type is neither the native log
  // nor CSV, or the reader cannot be built.
  static bool Update(const LogReaderSettings& settings);
  // Stops the replay (after a tick in progress) and drops it; true.
  static bool Remove(const std::wstring& name);
  static bool RemoveAll();
  // Whether a replay of that name exists (with `onlyActive`: and reads on).
  static bool Find(const std::wstring& name, bool onlyActive);
  // The replay's transformer; empty when there is no such replay or it has
  // dropped it.
  static std::shared_ptr<TransformSample> getTransformer(const std::wstring& name);
  // The reader's synchronous read on the caller's thread; empty without such
  // a replay. The reader's error for a paced replay passes to the caller.
  static SampleMap GetSamples(const std::wstring& name, uint32_t count);
  static LogWriterSourceInfo GetSourceInfo(const std::wstring& name);
  // Percent; 0 without such a replay.
  static uint32_t GetProgress(const std::wstring& name);
  // An empty name: every present and future replay. A name without a replay
  // yet: kept for the next replay whose `logfile` is exactly that name.
  static void AddListener(std::shared_ptr<StreamListener> listener, const std::wstring& name);
  static void RemoveListener(std::shared_ptr<StreamListener> listener, const std::wstring& name);

  const std::wstring& GetPortName() const { return portName; }

protected:
  // Steps of the base construction: settings, pacing, listeners taken over
  // (every-replay ones and the pending entry of `logfile`), data buffer
  // capacity, transformer (with the validation node's identity), "opening"
  // and progress 0 posted. The derived constructor opens the file.
  explicit LogReader(const LogReaderSettings& settings);

  // tickInterval and batchSize from readInterval. With `readerMutex` held
  // (or before the reader is shared).
  void setPacing();

  void insertListener(const std::shared_ptr<StreamListener>& listener);
  void eraseListener(const std::shared_ptr<StreamListener>& listener);
  // Each posts one call per listener present now to the "Listen" thread.
  void notifyStatus(bool isOpen, const std::wstring& text);
  void notifyProgress(uint32_t percent);
  void notifyReceived(uint32_t nodeID, std::shared_ptr<std::vector<VelmoraConfig>> configs,
                      std::shared_ptr<std::vector<VelmoraCommands>> commands,
                      std::shared_ptr<std::vector<Sample>> samples);
  void notifyServiceResponse(uint32_t nodeID, std::shared_ptr<ServiceResponse> response);

  // Stores a progress value and reports it when it differs from the stored
  // one.
  void updateProgress(uint32_t percent, bool report);

  std::shared_ptr<TransformSample> currentTransformer() const;
  void releaseTransformer();

  // Arms `readTimer` to expire `milliseconds` from now; its completion calls
  // readHandler on this reader if the reader still exists then. With
  // `readerMutex` held (or before the reader is shared).
  void armReadTimer(uint32_t milliseconds);
  void cancelReadTimer();
  // One tick, on the "Replay" thread; an error means the tick was cancelled.
  virtual void readHandler(const boost::system::error_code& error) = 0;

  // interruptWait, then Stop(true) under `readerMutex`: what removing a
  // replay and destroying a reader do.
  void shutdown();

  const std::wstring portName;
  std::mutex readerMutex;
  // The context's leaf lock, the registry's (see the lock comment at the
  // top); the context outlives its replays (its end removes them all).
  std::mutex& leafLock;
  uint32_t tickInterval = 5;  // readerMutex
  uint32_t batchSize = 1;     // readerMutex
  std::atomic<uint32_t> progress{0};

private:
  friend struct ReplayRegistry;

  // Posts `call` for every listener of the set, under `leafLock`.
  void post(const std::function<void(const StreamListener&, const std::wstring&)>& call);

  std::set<std::shared_ptr<StreamListener>> listeners;  // leafLock
  DeadlineTimer readTimer;                              // readerMutex
  std::shared_ptr<TransformSample> transformer;         // leafLock
};

}  // namespace velmora
