/*
 * Runs LogAnalysis over a replayed file on its own thread and reports through posted calls. Run
 * pulls samples, feeds them to the analysis and, between pulls, flushes finding lines and
 * progress. After the loop it fills the results and posts the end as its last step. The pause
 * mutex and condition variable let SetPaused and Stop wake a waiting thread, and joining in Stop
 * is what makes the results readable by the owner.
 */
#include "wx/replay/LogAnalyzerThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "dll/VelmoraReplay.h"

namespace {

// A pull takes this many samples; the text goes out at most this often.
constexpr uint32_t kPullSamples = 1000;
constexpr auto kFlushInterval = std::chrono::milliseconds(1000);

}  // namespace

// The look-ups capture their own copy of the file name. The members are built in declaration
// order, so flags_ exists before analysis_ binds to it, and the thread starts when everything Run
// uses is ready.
LogAnalyzerThread::LogAnalyzerThread(const velmora::LogReaderSettings& settings,
                                     std::shared_ptr<const AnalysisFlags> flags, Output output)
    : settings_(settings),
      flags_(std::move(flags)),
      output_(std::move(output)),
      analysis_(
          [file = settings.logfile](uint32_t node) { return velmora::GetDeviceInfo(file, node); },
          [file = settings.logfile](uint32_t node) {
            return velmora::GetSamplingFrequency(file, node,
                                                 velmora::ConfigType::GlobalSamplingConfig, 0, -1);
          },
          *flags_),
      thread_([this] { Run(); }) {}

LogAnalyzerThread::~LogAnalyzerThread() { Stop(); }

void LogAnalyzerThread::SetPaused(bool paused) {
  {
    // Changing the flag under the mutex keeps the wake-up from falling between the waiter's test
    // and its sleep.
    std::lock_guard lock(pauseMutex_);
    paused_ = paused;
  }
  pauseChanged_.notify_all();
}

void LogAnalyzerThread::Stop() {
  // After a join the thread is no longer joinable, so a second Stop, or the destructor after Stop,
  // returns here.
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(pauseMutex_);
    // Set under the mutex although it is atomic, so that a paused thread cannot miss the
    // notification and leave the join waiting.
    stop_ = true;
  }
  pauseChanged_.notify_all();
  thread_.join();
}

LogAnalyzerThread::Results LogAnalyzerThread::TakeResults() {
  Results results;
  // Run writes results_ without a lock, so they are handed out only once the thread has been
  // joined; before that the caller gets empty results.
  if (!thread_.joinable()) std::swap(results, results_);
  return results;
}

void LogAnalyzerThread::Post(std::function<void()> call) const {
  if (!stop_) output_.post(std::move(call));
}

bool LogAnalyzerThread::WaitWhilePaused() {
  std::unique_lock lock(pauseMutex_);
  pauseChanged_.wait(lock, [this] { return !paused_ || stop_; });
  return !stop_;
}

void LogAnalyzerThread::Flush() {
  // The text is taken even when Post then drops it because of a stop.
  std::string text = analysis_.TakePendingText();
  if (text.empty()) return;
  Post([print = output_.printLine, line = wxString::FromUTF8(text)] { print(line); });
}

void LogAnalyzerThread::Run() {
  velmora::utils::nameThisThread(L"LogAnalyzer");
  // The lowest priority of a thread on Linux: the largest nice value of
  // this thread alone (its ID names it).
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19) != 0) {
    VM_LOG(-1, L"Unable to lower the analysis thread's priority: " << std::strerror(errno));
  }
  const std::wstring& file = settings_.logfile;
  // No percentage equals -1, so the first pass posts its progress even at 0.
  int lastProgress = -1;
  bool flushed = false;
  auto lastFlush = std::chrono::steady_clock::now();
  try {
    // A file that cannot be replayed gives no active replay: the loop does
    // not run and the summary shows no node.
    velmora::ReplayUpdate(settings_);
    // The pause is tested last, just before a pull; a stop during the pause makes it return false
    // and ends the loop.
    while (velmora::ReplayIsActive(file) && !stop_ && WaitWhilePaused()) {
      const auto samples = velmora::ReplayGetSamples(file, kPullSamples);
      for (const auto& [node, list] : samples) {
        for (const velmora::Sample& sample : list) analysis_.CheckSample(node, sample);
      }
      const auto now = std::chrono::steady_clock::now();
      // The first pass flushes at once, so early findings do not wait for the interval.
      if (!flushed || now - lastFlush > kFlushInterval) {
        Flush();
        flushed = true;
        lastFlush = now;
      }
      const int progress = static_cast<int>(velmora::ReplayGetProgress(file));
      if (progress != lastProgress) {
        lastProgress = progress;
        Post([update = output_.updateProgress, progress] { update(progress); });
      }
    }
  } catch (const std::exception& e) {
    VM_LOG(0, L"Log analysis of " << file << L" ended: " << e.what());
  }
  // Sends the findings gathered since the last timed flush.
  Flush();
  // The source information is read while the replay still exists, before its removal.
  const velmora::LogWriterSourceInfo sourceInfo = velmora::ReplayGetSourceInfo(file);
  velmora::ReplayRemove(file);
  analysis_.WriteFinalResult(sourceInfo);
  results_.summary = analysis_.GetResult();
  // The samples are moved, not copied, since plots may have kept every sample of the file.
  for (auto& [node, statistics] : analysis_.TakeNodes()) {
    results_.nodes[node] = NodeResult{std::move(statistics.samples), statistics.deviceInfo};
  }
  Post(output_.ended);
}
