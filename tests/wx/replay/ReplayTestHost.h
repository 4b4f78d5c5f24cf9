// The replay rules' host in the tests: records what the rules show in the
// main window and in the results area, keeps the posted calls in a queue
// that the test's thread runs as the GUI thread would, and can hold the
// posting thread at its first post (a gate) so that a test acts while the
// analysis stands between two pulls. The listeners it hands out are a
// recording replay listener and the empty TCP forwarder of default mode.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "io/logger/ReplayTestSupport.h"
#include "wx/replay/ReplayHost.h"

namespace velmora::test {

class ReplayTestHost : public ReplayHost {
public:
  void AddStatusMessage(int level, const wxString& text) override {
    messages.emplace_back(level, text);
  }
  void SetPortOpen(const wxString& port, bool open) override { portOpen[port] = open; }
  void SelectPort(const PortInfo& port) override { selected.push_back(port); }
  void RemovePortDeviceInfo(const wxString& port) override { forgotten.push_back(port); }
  std::vector<std::shared_ptr<StreamListener>> FrameListeners() override {
    return {listener, nullptr};
  }
  void PlotReplaySamples(const wxString& port,
                         const std::map<uint32_t, std::vector<Sample>>& samples) override {
    plotted.emplace_back(port, samples);
  }
  void PrintLine(const wxString& text, bool clear) override {
    if (clear) {
      results.clear();
      ++clears;
    } else {
      results += text;
    }
  }
  void UpdateProgress(int percent) override { progress.push_back(percent); }
  void Post(std::function<void()> call) override {
    {
      std::unique_lock lock(mutex_);
      if (gateClosed_ && !gateReached_) {
        gateReached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !gateClosed_; });
      }
      calls_.push_back(std::move(call));
    }
    changed_.notify_all();
  }
  void AnalysisEnded() override {
    ++ended;
    if (onEnded) onEnded();
  }

  // Runs posted calls in order until `done` holds (checked before each).
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !calls_.empty(); });
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
  }
  // Runs what is queued now.
  void RunQueued() {
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard lock(mutex_);
        if (calls_.empty()) return;
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
  }

  // The next post (the first one from now) holds its thread until Open.
  void CloseGate() {
    std::lock_guard lock(mutex_);
    gateClosed_ = true;
    gateReached_ = false;
  }
  void WaitAtGate() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return gateReached_; });
  }
  void OpenGate() {
    {
      std::lock_guard lock(mutex_);
      gateClosed_ = false;
    }
    changed_.notify_all();
  }

  std::shared_ptr<ReplayListener> listener = std::make_shared<ReplayListener>();
  std::vector<std::pair<int, wxString>> messages;
  std::map<wxString, bool> portOpen;
  std::vector<PortInfo> selected;
  std::vector<wxString> forgotten;
  std::vector<std::pair<wxString, std::map<uint32_t, std::vector<Sample>>>> plotted;
  wxString results;
  int clears = 0;
  std::vector<int> progress;
  int ended = 0;
  std::function<void()> onEnded;

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> calls_;
  bool gateClosed_ = false;
  bool gateReached_ = false;
};

// A CSV log of nodes 3 and 4 at 100 Hz, one row each per step of 10 ms:
// `steps` steps, node 4 reporting 2 lost samples at step 1000 (when there is
// one) and node 3 repeating its row of step 2000 (when there is one).
inline std::string AnalysedCsv(int steps) {
  std::string text = "timestamp,node-id,lostSamples,ax,ay,az\n";
  char row[96];
  for (int j = 0; j < steps; ++j) {
    const double t = j * 0.01;
    std::snprintf(row, sizeof row, "%.3f,3,0,0.1,0.2,9.8\n", t);
    text += row;
    if (j == 2000) text += row;
    std::snprintf(row, sizeof row, "%.3f,4,%d,0.1,0.2,9.8\n", t, j == 1000 ? 2 : 0);
    text += row;
  }
  return text;
}

}  // namespace velmora::test
