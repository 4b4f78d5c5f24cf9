// Lost-sample filling: the fill settings, the registry of jobs, and a job's
// worker with its request passes and its end.
//
// Threads are std::threads; a stop reaches a sleeping thread through that
// thread's ClockWakeup. No thread is detached: the job keeps its worker's
// handle until its destructor joins it (after a stop that does not wait the
// worker runs on through its last steps). The context's fill registry holds
// every launched job until its worker has returned, and whoever drops it
// there joins that worker: no job is destroyed on its own worker.

#include "data/BinaryFiller.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <iterator>
#include <utility>

#include "data/BinaryFillerThreads.h"
#include "data/FillNodeAccess.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/Context.h"

namespace velmora {

namespace {

// The fill settings, kept for the rest of the process: a caller sets them
// once and every later context's jobs read them.
struct FillSettings {
  std::atomic<int> requestRetries{10};
  std::atomic<bool> backup{false};
  std::atomic<uint8_t> slots{0};
  std::atomic<int> maxFlashDiff{60};

  static FillSettings& Get() {
    static FillSettings settings;
    return settings;
  }
};

// No lock: a seam of the current context (io/Context.h), set only as a
// context becomes current or ends, with no other call into the library in
// flight; a job copies it when it is made.
std::shared_ptr<FillPhases> installedPhases;

}  // namespace

// The fill jobs, a part of the context. The context's leaf lock guards the
// jobs by name, the jobs that ended by themselves and the identities they
// left; it is held only to enter, take out or copy entries: a job is built,
// stopped, asked or dropped with it released (a job's transformer, its
// wakeups and its threads all have locks of their own). A job that ends by
// itself moves from `fillers` to `ended` and stays there until its worker
// has returned; the next Start, RemoveAll or the context's teardown joins
// it, so no job is destroyed on its own worker and none hands its join to
// an I/O loop that may be gone by then.
struct FillRegistry {
  explicit FillRegistry(std::mutex& leafLock) : leaf(leafLock) {}

  std::mutex& leaf;
  std::map<std::wstring, std::shared_ptr<BinaryFiller>> fillers;
  std::vector<std::shared_ptr<BinaryFiller>> ended;
  std::map<std::wstring, std::map<uint32_t, DeviceInfo>> keptNodeInfo;
  std::atomic<bool> removingAll{false};
};

Context::Part<FillRegistry> MakeFillRegistry(std::mutex& leaf) {
  return {new FillRegistry(leaf), [](FillRegistry* registry) { delete registry; }};
}

void RemoveAllFills() { BinaryFiller::RemoveAll(); }

namespace {

FillRegistry& fillRegistry() { return Context::Current().Fills(); }

// The ended jobs whose workers have returned, taken out under the
// registry's lock: the caller drops them with it released (each joins its
// worker, which has nothing left to run).
std::vector<std::shared_ptr<BinaryFiller>> takeReturned(FillRegistry& r) {
  std::vector<std::shared_ptr<BinaryFiller>> taken;
  auto returned = std::stable_partition(
      r.ended.begin(), r.ended.end(), [](const auto& job) { return !job->workerReturned.load(); });
  std::move(returned, r.ended.end(), std::back_inserter(taken));
  r.ended.erase(returned, r.ended.end());
  return taken;
}

// The job's own members.
class OwnPhases : public FillPhases {
public:
  void RequestNode(BinaryFiller& job, const std::wstring& port, uint32_t node) override {
    job.RequestData(port, node);
  }
  void ReportProgress(BinaryFiller& job, bool final) override { job.ReportProgress(final); }
  void MergeData(BinaryFiller& job, bool requested) override { job.MergeData(requested); }
};

// The wakeup that SleepFor uses on the calling thread: the thread's own
// while a body of the job runs, else one of the thread's (nobody interrupts
// it but the clock).
thread_local ClockWakeup* currentWake = nullptr;

class WakeScope {
public:
  explicit WakeScope(ClockWakeup& wake) : previous_(std::exchange(currentWake, &wake)) {}
  ~WakeScope() { currentWake = previous_; }
  WakeScope(const WakeScope&) = delete;
  WakeScope& operator=(const WakeScope&) = delete;

private:
  ClockWakeup* previous_;
};

// Runs one step of a thread's body; an exception ends the step, not the
// process, and is logged.
void guarded(const char* what, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    VM_LOG(-1, what << " failed: " << e);
  } catch (...) {
    VM_LOG(-1, what << " failed");
  }
}

}  // namespace

void fill::RunThreadBody(const std::wstring& name, ClockWakeup& wake,
                         const std::function<void()>& body) {
  utils::nameThisThread(name);
  WakeScope scope(wake);
  guarded(utils::wstr2str(name).c_str(), body);
}

// ---- settings ----

void BinaryFiller::SetRequestRetries(uint32_t retries) {
  if (retries == 0) return;  // 0 would mean no request pass at all
  FillSettings::Get().requestRetries.store(
      static_cast<int>(std::min<uint32_t>(retries, INT32_MAX)));
}
void BinaryFiller::SetBackup(bool backup) { FillSettings::Get().backup.store(backup); }
void BinaryFiller::SetSlots(uint32_t slots) {
  FillSettings::Get().slots.store(static_cast<uint8_t>(slots & 0xFF));
}
void BinaryFiller::SetMaxFlashDiff(uint32_t seconds) {
  FillSettings::Get().maxFlashDiff.store(static_cast<int>(std::min<uint32_t>(seconds, INT32_MAX)));
}
int BinaryFiller::GetRequestRetries() { return FillSettings::Get().requestRetries.load(); }
bool BinaryFiller::GetBackup() { return FillSettings::Get().backup.load(); }
uint8_t BinaryFiller::GetSlots() { return FillSettings::Get().slots.load(); }
int BinaryFiller::GetMaxFlashDiff() { return FillSettings::Get().maxFlashDiff.load(); }

void BinaryFiller::SetPhases(std::shared_ptr<FillPhases> phases) {
  installedPhases = std::move(phases);
}

bool BinaryFiller::IsRemovingAll() { return fillRegistry().removingAll.load(); }

// ---- registry ----

bool BinaryFiller::Start(const std::wstring& fileName, const std::wstring& port) {
  FillRegistry& r = fillRegistry();
  // Declared before the locks, so dropped after they are released.
  std::vector<std::shared_ptr<BinaryFiller>> returned;
  std::shared_ptr<BinaryFiller> job;
  {
    std::lock_guard<std::mutex> lock(r.leaf);
    returned = takeReturned(r);
    if (r.fillers.count(fileName) != 0) return false;
  }
  // Built with the lock released: the job's transformer and worker have
  // locks of their own. A failure to create the worker leaves the registry
  // unchanged and reaches the caller.
  job = std::make_shared<BinaryFiller>(fileName, port);
  {
    std::lock_guard<std::mutex> lock(r.leaf);
    // A start of the same file that came in meanwhile holds the name: this
    // job, never launched, ends unused once the lock is released.
    if (!r.fillers.emplace(fileName, job).second) return false;
    job->Launch();
  }
  return true;
}

void BinaryFiller::Stop(const std::wstring& fileName) {
  FillRegistry& r = fillRegistry();
  std::shared_ptr<BinaryFiller> job;
  {
    std::lock_guard<std::mutex> lock(r.leaf);
    const auto it = r.fillers.find(fileName);
    if (it != r.fillers.end()) job = it->second;
    r.keptNodeInfo.erase(fileName);
  }
  // Stopped with the lock released: the stop interrupts the job's wakeups.
  // The job stays registered until its worker has finished.
  if (job) job->StopFillFile(0);
}

bool BinaryFiller::IsActive(const std::wstring& fileName) {
  FillRegistry& r = fillRegistry();
  std::lock_guard<std::mutex> lock(r.leaf);
  const auto it = r.fillers.find(fileName);
  return it != r.fillers.end() && !it->second->workerReleased.load();
}

bool BinaryFiller::Find(const std::wstring& fileName) {
  FillRegistry& r = fillRegistry();
  std::lock_guard<std::mutex> lock(r.leaf);
  return r.fillers.count(fileName) != 0 || r.keptNodeInfo.count(fileName) != 0;
}

DeviceInfo BinaryFiller::GetDeviceInfo(const std::wstring& fileName, uint32_t node) {
  FillRegistry& r = fillRegistry();
  std::shared_ptr<TransformSample> transformer;
  DeviceInfo kept;
  {
    std::lock_guard<std::mutex> lock(r.leaf);
    const auto job = r.fillers.find(fileName);
    // Finish lets go of the transformer under this lock; the copy keeps it
    // while it is asked, with the lock released (its own locks come first).
    if (job != r.fillers.end()) transformer = job->second->transformer;
    if (!transformer) {
      const auto file = r.keptNodeInfo.find(fileName);
      if (file != r.keptNodeInfo.end()) {
        const auto info = file->second.find(node);
        if (info != file->second.end()) kept = info->second;
      }
    }
  }
  return transformer ? transformer->getDeviceInfo(node) : kept;
}

// The jobs are taken out under the lock and stopped with it released: an
// aborted worker still takes the lock to leave its node information, and a
// request thread may ask GetDeviceInfo of a port that has gone, which reaches
// Find. Waiting for them under the lock would deadlock.
void BinaryFiller::RemoveAll() {
  FillRegistry& r = fillRegistry();
  r.removingAll.store(true);
  std::map<std::wstring, std::shared_ptr<BinaryFiller>> taken;
  std::vector<std::shared_ptr<BinaryFiller>> ended;
  {
    std::lock_guard<std::mutex> lock(r.leaf);
    taken.swap(r.fillers);
    ended.swap(r.ended);
  }
  // Each job joins its worker: those stopped earlier may still run their
  // last steps, and one that ended by itself may still be making its last
  // report.
  for (auto& [name, job] : taken) job->StopFillFile(1);
  taken.clear();
  // An ended job's worker holds the job until it returns: joined first, so
  // that the job goes here and not on its own worker.
  for (auto& job : ended) {
    if (job->worker && job->worker->joinable()) job->worker->join();
  }
  ended.clear();
  r.removingAll.store(false);
}

// ---- the job ----

BinaryFiller::BinaryFiller(const std::wstring& fileName_, const std::wstring& port_)
    : fileName(fileName_),
      port(port_),
      access(FillNodeAccess::Get()),
      clock(Clock::Get()),
      phases(installedPhases ? installedPhases : std::make_shared<OwnPhases>()) {
  VM_LOG(1, "Filling packetloss in " << fileName);
  transformer = std::make_shared<TransformSample>(fileName, SourceKind::File);
  // The worker waits until Launch hands it the job's shared reference, which
  // it holds until it ends; a job destroyed unlaunched ends it unused.
  std::shared_future<void> go = launched.get_future().share();
  worker = std::make_shared<std::thread>([this, go] {
    go.wait();
    if (std::shared_ptr<BinaryFiller> self = weak_from_this().lock()) {
      fill::RunThreadBody(L"FillLoss", *self->workerWake, [&] { self->FillFile(); });
    }
    // The last touch of the job: the registry, which holds it until then,
    // may now join this thread and drop it.
    workerReturned.store(true);
  });
}

void BinaryFiller::Launch() {
  std::call_once(launchOnce, [this] { launched.set_value(); });
}

BinaryFiller::~BinaryFiller() {
  Launch();  // an unlaunched worker sees the job gone and ends
  if (reporter && reporter->joinable()) reporter->join();
  // The worker has let go of the job (or is this thread): fillThreads is
  // no longer touched by another thread.
  for (auto& [node, thread] : fillThreads) {
    if (thread && thread->joinable()) thread->join();
  }
  // The registry holds every launched job until its worker has returned, so
  // this is never the worker itself.
  if (worker && worker->joinable()) worker->join();
}

int64_t BinaryFiller::NowMs() const { return clock->NowMs(); }

void BinaryFiller::SleepFor(int64_t ms) {
  thread_local ClockWakeup own;
  ClockWakeup& wake = currentWake ? *currentWake : own;
  clock->SleepUntilMs(clock->NowMs() + ms, wake);
}

bool BinaryFiller::WakeNode(uint32_t node) {
  std::shared_ptr<ClockWakeup> wake;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    const auto it = threadWakes.find(node);
    if (it != threadWakes.end()) wake = it->second;
  }
  if (wake) wake->Interrupt();
  return wake != nullptr;
}

void BinaryFiller::ForEachJob(const std::function<bool(BinaryFiller&)>& visit) {
  FillRegistry& r = fillRegistry();
  std::vector<std::shared_ptr<BinaryFiller>> jobs;
  {
    std::lock_guard<std::mutex> lock(r.leaf);
    jobs.reserve(r.fillers.size());
    for (const auto& [name, job] : r.fillers) jobs.push_back(job);
  }
  // Visited with the lock released (a visit takes the job's own lock and
  // wakes its threads). A job taken out meanwhile is still visited; should
  // this copy be its last reference, its worker has returned by then (the
  // registry lets go of a job only then), so dropping it only reaps threads
  // that have ended.
  for (const auto& job : jobs) {
    if (visit(*job)) break;
  }
}

void BinaryFiller::Report(uint32_t node, int type, int value, const std::wstring& text) {
  access->ProgressUpdate(fileName, node, static_cast<ProgressUpdateType>(type), value, text);
}

std::wstring BinaryFiller::NameOf(uint32_t node) {
  std::lock_guard<std::mutex> lock(jobMutex);
  return nodeStates[node].name;
}

void BinaryFiller::StopFillFile(int kind) {
  VM_LOG(1, "Stopping fill");
  stopRequested.store(true);
  if (kind == 1) abortRequested.store(true);
  VM_LOG(0, "Trying to interrupt thread");
  // A snapshot: the worker may be waiting for the node threads meanwhile.
  std::vector<std::shared_ptr<ClockWakeup>> wakes;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    for (const auto& [node, wake] : threadWakes) wakes.push_back(wake);
  }
  for (const auto& wake : wakes) wake->Interrupt();
  reporterWake->Interrupt();
  if (kind == 2) return;
  workerWake->Interrupt();
  if (!worker) return;
  // Only the shutdown's stop (one at a time) looks at the worker's handle:
  // a user stop may run while the shutdown joins it.
  if (kind == 1 && worker->joinable() && worker->get_id() != std::this_thread::get_id()) {
    worker->join();
  }
  VM_LOG(0, "Thread destruction");
  // After a user stop the worker runs on through its remaining steps; the
  // job keeps the handle (its destructor joins it) and is no longer active.
  workerReleased.store(true);
}

void BinaryFiller::FillFile() {
  if (!stopRequested.load()) {
    guarded("AnalyzeFile", [this] { AnalyzeFile(); });
    if (!stopRequested.load() && !analysisFailed) {
      guarded("DetermineMissingRanges", [this] { DetermineMissingRanges(true); });
    }
  }
  const bool analysisStopped = stopRequested.load();
  Report(0, 1, 0, analysisStopped ? L"Analyzing aborted." : L"Analyzing finished.");

  uint8_t previousSlots = 0;
  const uint8_t slots = GetSlots();
  if (slots != 0 && !missingRanges.empty()) {
    const bool many = std::any_of(missingRanges.begin(), missingRanges.end(),
                                  [](const auto& node) { return node.second.size() >= 100; });
    if (many) guarded("ChangeSlots", [&] { ChangeSlots(slots, previousSlots, true); });
  }

  if (!stopRequested.load()) {
    reporter = std::make_shared<std::thread>([this] {
      fill::RunThreadBody(L"FillLoss analyzer", *reporterWake,
                          [this] { phases->ReportProgress(*this, false); });
    });
  }
  bool requested = false;
  if (!stopRequested.load()) {
    guarded("RequestData", [&] { requested = RequestData(); });
  }
  requestsFinished.store(true);
  if (reporter) {
    reporterWake->Interrupt();
    reporter->join();
    requestsFinished.store(false);
    reporter.reset();
  }
  if (!stopRequested.load()) {
    guarded("ReportProgress", [this] { phases->ReportProgress(*this, true); });
  }
  guarded("ReEnableTransmit", [this] { ReEnableTransmit(); });
  if (previousSlots != 0) {
    uint8_t scratch = 0;
    guarded("ChangeSlots", [&] { ChangeSlots(previousSlots, scratch, false); });
  }
  // A failed analysis leaves the file as it is.
  if (!analysisStopped && !abortRequested.load() && !analysisFailed) {
    guarded("MergeData", [&] { phases->MergeData(*this, requested); });
  }
  // The last report follows Finish: a listener told "Finished." finds the
  // job no longer active and may start the next fill of the file at once.
  // Finish stops the job, so the outcome is read before it.
  const wchar_t* outcome = stopRequested.load() ? L"Aborted." : L"Finished.";
  Finish();
  Report(0, 3, 0, outcome);
}

bool BinaryFiller::RequestData() {
  const int64_t began = NowMs();
  int budget = GetRequestRetries();
  bool result = false;
  while (true) {
    if (stopRequested.load() || budget <= 0) return result;
    {
      std::lock_guard<std::mutex> lock(jobMutex);
      for (auto& [node, state] : nodeStates) {
        state.openResponsePresent = 0;
        state.openResult = 0;
        state.closeResponsePresent = 0;
        state.closeResult = 0;
      }
    }
    const std::map<std::wstring, std::wstring> ports = access->GetSerialPortList();
    bool anyInPass = false;
    for (const auto& [node, ranges] : missingRanges) {
      if (ranges.empty()) continue;
      result = true;
      if (!anyInPass) Report(0, 2, 0, L"Requesting samples...");
      anyInPass = true;
      std::wstring chosen = port;
      for (const auto& [candidate, description] : ports) {
        if (access->ConnectionFind(candidate) &&
            access->GetDeviceInfo(candidate, node).GetConnectionType() ==
                DeviceConnection::Serial) {
          chosen = candidate;
          Report(0, 2, 0, L"Using " + candidate + L" for node " + NameOf(node) + L".");
          break;
        }
      }
      auto wake = std::make_shared<ClockWakeup>();
      {
        std::lock_guard<std::mutex> wakes(jobMutex);
        threadWakes[node] = wake;
      }
      const std::shared_ptr<FillPhases> steps = phases;
      fillThreads[node] = std::make_shared<std::thread>([this, steps, chosen, node, wake] {
        fill::RunThreadBody(L"FillLoss request node " + std::to_wstring(node), *wake,
                            [&] { steps->RequestNode(*this, chosen, node); });
      });
    }
    {
      // The joins are no interruption points: a stop reaches the request
      // threads through their wakeups, and they end at their next check.
      for (auto& [node, thread] : fillThreads) {
        if (thread && thread->joinable()) thread->join();
      }
      fillThreads.clear();
      std::lock_guard<std::mutex> wakes(jobMutex);
      threadWakes.clear();
    }
    const int64_t seconds = (NowMs() - began) / 1000;
    Report(
        0, 2, 0,
        std::wstring(anyInPass ? L"Requesting samples finished" : L"No missing samples detected") +
            L" (" + std::to_wstring(seconds) + L"s).");
    missingRanges.clear();
    guarded("DetermineMissingRanges", [this] { DetermineMissingRanges(false); });
    const bool left = std::any_of(missingRanges.begin(), missingRanges.end(),
                                  [](const auto& node) { return !node.second.empty(); });
    if (!left) {
      budget = 1;
    } else if (!stopRequested.load() && budget >= 2) {
      Report(0, 2, 0, L"Missed some samples, retrying...");
    }
    --budget;
  }
}

void BinaryFiller::Finish() {
  firstAvailableSn.clear();
  lastRequestedSn.clear();
  missingRanges.clear();
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    frames.clear();
    pieces.clear();
  }
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    nodeStates.clear();
  }
  // The identities are read before the registry's lock is taken: the
  // transformer's locks are not to be held under it.
  std::map<uint32_t, DeviceInfo> infos;
  if (transformer) {
    for (const uint32_t node : transformer->getNodeIDs()) {
      infos[node] = transformer->getDeviceInfo(node);
    }
  }
  FillRegistry& r = fillRegistry();
  std::shared_ptr<TransformSample> released;
  {
    std::lock_guard<std::mutex> lock(r.leaf);
    auto& kept = r.keptNodeInfo[fileName];
    for (auto& [node, info] : infos) kept.insert_or_assign(node, std::move(info));
    // Let go of under the lock that GetDeviceInfo copies it under, and
    // dropped after it (a caller's copy may still be asking it).
    released = std::move(transformer);
  }
  released.reset();
  if (abortRequested.load()) return;
  // The job's own end wakes its threads (with the lock released), then
  // leaves the jobs by name.
  StopFillFile(2);
  std::lock_guard<std::mutex> lock(r.leaf);
  const auto it = r.fillers.find(fileName);
  if (it != r.fillers.end() && it->second.get() == this) {
    r.ended.push_back(std::move(it->second));
    r.fillers.erase(it);
  }
}

}  // namespace velmora
