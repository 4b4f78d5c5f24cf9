#pragma once
// The firmware-update handler of one (port, node) pair: validates a firmware
// package against the node, and in reprogram mode programs the package's
// selected components over the radio with the reprogramming protocol. A run
// is a state machine (states 0 to 21; their numbers appear in the error and
// time-out texts) stepped by a 200 ms tick on the "Serial" I/O thread and by
// the node's answers, which come through the handler's own listener.
// Results and progress go out as RRPProgress reports, queued and delivered
// on the next tick, never from the thread that made them.
//
// A registry of the context holds at most one handler per (port, node). The
// one lock is the context's leaf lock: it guards the list and each handler's
// start bookkeeping (the pending starts, the latest start thread's handle and
// its routine's promise), and is held only to find, enter, reserve or take
// out entries and to swap those handles, never while a handler is built, a
// start thread made or joined, or a handler destroyed. The handler has no
// lock of its own. Its run (the state, the waits, the queued reports and the
// ticks) is touched only on its strand of the "Serial" loop: the ticks run
// there, the listener's events are drained there, and the start routine
// runs there. A step that ends in another step calls it directly.
// A start (Run) finds or enters the pair's handler and reserves it (a
// pending start) in one hold of the leaf lock, so the handler found stays
// the pair's until its routine has run: a finished run's self-removal (the
// tick, under the leaf lock) sees the start pending and stays, and
// RemoveAll, which takes the list under the leaf lock, takes the handler
// with every start entered before and joins them. A handler built for a
// pair that another start entered meanwhile is dropped unused. The tick
// takes the leaf lock for the queue check of state 3 and to remove itself;
// nothing that holds it waits for the strand. A standalone handler (no run
// started: tests, the validation parts) runs on its caller's thread.
//
// Threads: each start runs on a short-lived "RRPHandler" thread, made before
// the start is entered and told its handler once the caller (Run) has
// joined the start thread before it, with no lock held. It registers the
// handler's listener (no lock held) before the run sends anything, then
// hands the start routine to the strand; JoinStart waits for the latest
// start thread and its routine, and the destructor joins what is left. The thread drops its
// reference to the handler when it ends, the routine handed over when it has run; when the thread's
// was the last one, the destructor runs on that very thread and leaves its join to the "Serial"
// thread (when the routine's was, on "Serial", the thread has let go and only returns). The ticks
// and the queued events hold the handler weakly.
//
// The ticks are paced strand ticks (io/StrandTicks.h) on the handler's own
// strand of the "Serial" loop, so they run on the library's clock
// (data/Clock.h), a test's manual clock included: each tick gives the time to
// the next (100 ms to the first, then 200 ms, 1 s while queued, 300 ms for
// the last reports). Each start routine begins a fresh chain in place of the
// one before.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/ServiceMessage.h"
#include "dll/ConnectionSettings.h"
#include "dll/FirmwareSettings.h"
#include "io/RRPComponent.h"
#include "io/StrandTicks.h"

namespace velmora {

struct FirmwareUpdateFile;
class RRPNodeAccess;
class RRPstreamListener;

class RRPHandler : public std::enable_shared_from_this<RRPHandler> {
public:
  // The port name of a validation without a node: only the file is checked.
  static constexpr const wchar_t* kNoPort = L"rrpPort";
  // Versions of the package format this reader accepts.
  static constexpr uint32_t kOldestFormat = 0x10300;
  static constexpr uint32_t kNewestFormat = 0x10800;
  // Payload limits of a firmware data block.
  static constexpr size_t kFirstBlockData = 1788;
  static constexpr size_t kBlockData = 1800;
  static constexpr std::chrono::milliseconds kTick{200};

  // Starts a run in validate or reprogram mode on the handler of (port,
  // node), creating it (with `settings` and `access`) when there is none; a
  // run the start begins takes `settings` (a found handler's are those of
  // its last run).
  // Package files larger than this are no package (the largest images and
  // data files the nodes take are a few megabytes); refused unread.
  static constexpr uintmax_t kMaxPackageBytes = uintmax_t{64} << 20;
  static void Run(const std::wstring& port, uint32_t node, const FirmwareSettings& settings,
                  bool validate, std::shared_ptr<RRPNodeAccess> access);
  static std::shared_ptr<RRPHandler> Find(const std::wstring& port, uint32_t node);
  static size_t Count();
  // Drops every handler (shutdown).
  static void RemoveAll();

  RRPHandler(std::wstring port, uint32_t node, FirmwareSettings settings,
             std::shared_ptr<RRPNodeAccess> access);
  ~RRPHandler();
  RRPHandler(const RRPHandler&) = delete;
  RRPHandler& operator=(const RRPHandler&) = delete;

  // Waits for the latest start thread and its start routine (RemoveAll and
  // tests; the facade does not wait); not on that thread itself, nor on the
  // strand.
  void JoinStart();
  // One tick (paced ticks cannot fail). Gives the time to the next tick, or
  // 0 when the handler removed itself.
  std::chrono::milliseconds Tick();

  // Events of the node (from the listener).
  void OnRRPResponse(const RRPResponse& response);
  void OnVersionResponse(const ServiceResponseGetVersion& version);
  void OnFormatResponse(bool result);
  void OnUploadProgress(int32_t value, const std::wstring& text);
  void OnDisconnected();

  // The validation step (state 1) on its own, and its parts. LoadPackage
  // checks what it can before reading (a regular file, at most
  // kMaxPackageBytes, the 9-byte signature) and never throws: every fault is
  // one text.
  void Validate();
  std::wstring LoadPackage(const std::wstring& path, FirmwareUpdateFile& package);
  bool AddComponent(uint32_t index, const FirmwareUpdateFile& package);
  void ReportDeviceInfo();
  void ReportPackageInfo(const FirmwareUpdateFile& package);
  bool BuildComponentTable(std::wstring& table) const;
  bool CheckHardware(const FirmwareUpdateFile& package, bool& hardwareOK, bool& firmwareOK,
                     bool& revisionOK) const;

  // "1.8.0" for 0x10800.
  static std::wstring VersionText(uint32_t version);
  // Model name and " (000B)".
  static std::wstring HardwareText(uint32_t hardwareID);
  static std::wstring LegacyDeviceName(uint32_t code);
  static std::wstring RevisionMaskText(uint32_t mask);

  const std::wstring& Port() const { return port_; }
  uint32_t Node() const { return node_; }
  unsigned State() const { return state_.load(); }
  const FirmwareSettings& Settings() const { return settings_; }
  // Copies for tests, of a handler with no run on its strand.
  std::map<uint32_t, ComponentRecord> Components() const;
  void SetVersion(std::shared_ptr<ServiceResponseGetVersion> version);
  std::shared_ptr<RRPstreamListener> Listener() const { return listener_; }
  // Where the run lives (of the "Serial" loop).
  const StrandTicks::Strand& Strand() const { return strand_; }

private:
  struct StartHandOver;
  // A start's "RRPHandler" thread: waits to be told its handler (nothing
  // when the start failed before it was entered), then runs the start.
  static std::thread StartThread(bool validate, std::future<StartHandOver> handOver);

  // The members below run on the strand (see above).
  // Queues a report for the next tick.
  void Report(RRPInfoType type, const std::wstring& text, bool success);
  void RunValidation();
  // A start on the strand: a run begins when none is under way (a finished
  // one, or a validation past its verdict), with `settings`.
  void StartRoutine(bool validate, FirmwareSettings settings);
  void Step();
  void NextComponent();
  void EndRun();
  void RequestDeviceInfo();
  void SendBlock();
  void Wait(int32_t ticks);
  void SetStepDelay(int32_t ticks);
  void ClearWait();
  void EnterState14();
  const ComponentRecord* Current() const;
  ComponentRecord* Current();
  bool LastSelected() const;
  // Begins the ticks afresh (the start routine).
  void StartTicks();
  // The queue check of state 3: true when this handler must keep waiting.
  bool MustQueue() const;
  // Leaves the registry; false (staying) when a start came in meanwhile.
  bool RemoveSelf();

  const std::wstring port_;
  const uint32_t node_;
  FirmwareSettings settings_;
  const std::shared_ptr<RRPNodeAccess> access_;
  std::shared_ptr<RRPstreamListener> listener_;

  std::atomic<unsigned> state_{0};
  unsigned stopState_ = 21;
  std::shared_ptr<ServiceResponseGetVersion> version_;
  std::map<uint32_t, ComponentRecord> components_;
  size_t cursor_ = 0;
  int32_t stepDelay_ = 0;
  int32_t disconnectDelay_ = 5;
  uint32_t tenths_ = 0;
  bool waiting_ = false;
  int32_t timeoutTicks_ = 0;
  int32_t versionRetries_ = 3;
  bool validationFailed_ = false;
  ConnectionSettings savedConnection_;

  std::vector<std::shared_ptr<RRPProgress>> reports_;
  // The latest start's thread and its routine's promise: swapped under the
  // leaf lock (a start, JoinStart); the destructor's alone.
  std::thread startThread_;
  std::shared_future<void> startRan_;
  // Starts entered whose routine has not run: the handler stays registered
  // until they have (raised and read under the leaf lock, lowered by the
  // routine).
  std::atomic<int> startsPending_{0};
  std::atomic<bool> listenerAdded_{false};
  const StrandTicks::Strand strand_;    // of the "Serial" loop; the ticks run on it
  std::unique_ptr<StrandTicks> ticks_;  // on the strand (the start routine), or the destructor
};

}  // namespace velmora
