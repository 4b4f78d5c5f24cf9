// The analysis of a log file on a worker thread of its own ("LogAnalyzer",
// at the lowest priority): the library replays the file without pacing and
// hands out up to 1000 samples a pull, which LogAnalysis checks node by node
// in ascending node ID; the finding lines go out at most once a second, the
// progress only when its percentage changes. At the end (of the file, or of
// a file that cannot be replayed) the replay is removed, the summary is
// written and the end is posted.
//
// The thread reaches the GUI only through the poster handed in (any
// thread; the window wires it to its own queue, which drops calls when the
// window goes): each posted call carries copies of its text or percentage
// and the output's callbacks, never this object. The results stay here
// until the owner has joined the thread and takes them (TakeResults), so
// only the GUI thread hands them on.
//
// Pause parks the thread between pulls (it waits for resume or stop, it
// does not poll); Stop (and the destructor) end the loop at the next pass
// and join the thread without handling events, and the summary of what was
// checked so far is still written. Once stopped, nothing more is posted.
//
// Window-free (wxBase only). Construction, Stop, TakeResults and
// destruction from one thread (the GUI thread); SetPaused from any.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "dll/LogSettings.h"
#include "wx/replay/AnalysisFlags.h"
#include "wx/replay/LogAnalysis.h"

class LogAnalyzerThread {
public:
  // Where the analysis reports. `post` queues a call on the GUI thread and
  // may be called from any thread; the other three run in those calls.
  struct Output {
    std::function<void(std::function<void()>)> post;
    std::function<void(const wxString& text)> printLine;
    std::function<void(int percent)> updateProgress;
    // The analysis ended by itself: the owner stops it as if asked.
    std::function<void()> ended;
  };
  struct NodeResult {
    std::vector<velmora::Sample> samples;
    velmora::DeviceInfo deviceInfo;
  };
  struct Results {
    wxString summary;
    std::map<uint32_t, NodeResult> nodes;
  };

  // Starts the thread on `settings` (copied: the file, the validation); the
  // flags are shared with the GUI thread, which keeps them current. Throws
  // std::system_error when no thread can be started.
  LogAnalyzerThread(const velmora::LogReaderSettings& settings,
                    std::shared_ptr<const AnalysisFlags> flags, Output output);
  ~LogAnalyzerThread();
  LogAnalyzerThread(const LogAnalyzerThread&) = delete;
  LogAnalyzerThread& operator=(const LogAnalyzerThread&) = delete;

  void SetPaused(bool paused);
  // Ends the loop and joins the thread; again: nothing.
  void Stop();
  // After Stop: the summary and each node's samples and identity (moved
  // out; a second call gives nothing).
  Results TakeResults();

private:
  void Run();
  void Flush();
  void Post(std::function<void()> call) const;
  // False once stopped; waits while paused.
  bool WaitWhilePaused();

  const velmora::LogReaderSettings settings_;
  const std::shared_ptr<const AnalysisFlags> flags_;
  const Output output_;
  LogAnalysis analysis_;
  std::atomic<bool> stop_{false};
  std::mutex pauseMutex_;
  std::condition_variable pauseChanged_;
  bool paused_ = false;  // under pauseMutex_
  Results results_;
  std::thread thread_;  // last: starts once the rest is built
};
