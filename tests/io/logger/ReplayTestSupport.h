#pragma once
// Helpers of the replay tests: a listener that records what replays report,
// a wait for everything posted to an I/O loop, CSV text for replays, a
// source lookup that can hold the thread of a copy writer inside a lookup,
// and a fixture that leaves no replay, lookup or I/O thread behind.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "calc/orientation/OrientationFilter.h"
#include "data/DataBuffer.h"
#include "data/DeviceInfo.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/logger/LogReader.h"
#include "io/logger/ReplayColumnsSource.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"
#include "support/ThreadBlocked.h"

namespace velmora::test {

// Returns once everything posted to the loop of thread `type` so far has run.
inline void DrainLoop(int32_t type) {
  std::promise<void> done;
  boost::asio::post(AsyncThread::GetIOContext(type), [&done] { done.set_value(); });
  done.get_future().wait();
}

// What the replays report, in the order the Listen thread delivers it, as
// short texts: "status open opening", "progress 25", "received 3 x1",
// "status closed stopped". Calls on a port other than `port` (when set) or
// with an unexpected progress form are recorded as such, so they fail the
// comparison.
class ReplayListener : public StreamListener {
public:
  explicit ReplayListener(std::wstring port = L"") : port_(std::move(port)) {}

  void StatusUpdate(const std::wstring& port, bool open,
                    const std::wstring& message) const override {
    Add(port, std::string("status ") + (open ? "open " : "closed ") + utils::wstr2str(message));
    if (!open && message == L"stopped") {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!stoppedSet_) {
        stoppedSet_ = true;
        stopped_.set_value();
      }
    }
  }
  void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type, int value,
                      const std::wstring& text) const override {
    const bool plain = node == 0 && type == ProgressUpdateType::Replay && text.empty();
    Add(port, (plain ? "progress " : "odd progress ") + std::to_string(value));
  }
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override {
    const bool shaped = configs && configs->empty() && commands && commands->empty() && samples;
    Add(port, std::string(shaped ? "received " : "odd received ") + std::to_string(node) + " x" +
                  std::to_string(samples ? samples->size() : 0));
    std::lock_guard<std::mutex> lock(mutex_);
    if (samples) {
      for (const Sample& s : *samples) samples_.emplace_back(node, s);
    }
  }

  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<std::pair<uint32_t, Sample>> Samples() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_;
  }
  // Ready once "stopped" has been delivered.
  std::shared_future<void> Stopped() const { return stoppedFuture_; }

private:
  void Add(const std::wstring& port, std::string text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!port_.empty() && port != port_) text = "on " + utils::wstr2str(port) + ": " + text;
    events_.push_back(std::move(text));
  }

  std::wstring port_;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> events_;
  mutable std::vector<std::pair<uint32_t, Sample>> samples_;
  mutable std::promise<void> stopped_;
  mutable bool stoppedSet_ = false;
  std::shared_future<void> stoppedFuture_ = stopped_.get_future().share();
};

// The replay registry's lookup, recording the names it is asked about.
class GateSource : public ReplayColumnsSource {
public:
  DeviceInfo GetDeviceInfo(const std::wstring& port, uint32_t node) const override {
    Asked(port);
    return ReplayColumnsSource::GetDeviceInfo(port, node);
  }
  std::vector<uint32_t> GetNodeIDs(const std::wstring& port) const override {
    Asked(port);
    return ReplayColumnsSource::GetNodeIDs(port);
  }
  VelmoraConfig GetConfiguration(const std::wstring& port, uint32_t node) const override {
    Asked(port);
    return ReplayColumnsSource::GetConfiguration(port, node);
  }
  // The source names the lookups were asked about.
  std::set<std::wstring> AskedNames() const {
    std::lock_guard<std::mutex> lock(askedMutex_);
    return asked_;
  }

private:
  void Asked(const std::wstring& port) const {
    std::lock_guard<std::mutex> lock(askedMutex_);
    asked_.insert(port);
  }

  mutable std::mutex askedMutex_;
  mutable std::set<std::wstring> asked_;
};

// CSV text: a legend with node, accelerometer and gyroscope columns and
// `rows` rows, node 3 and 4 in turn, time 0.01 s apart, ending in a line feed.
inline std::string CsvRows(int rows, uint32_t firstNode = 3) {
  std::string text = "timestamp,node-id,ax,ay,az,gx,gy,gz\n";
  for (int i = 0; i < rows; ++i) {
    const uint32_t node = firstNode + static_cast<uint32_t>(i % 2);
    text += std::to_string(0.01 * (i + 1)) + "," + std::to_string(node) + "," + std::to_string(i) +
            ",0.5,-9.81,1,2,3\n";
  }
  return text;
}

inline void WriteText(const std::wstring& path, const std::string& text) {
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline LogReaderSettings Paced(const std::wstring& file, uint32_t readInterval) {
  return LogReaderSettings(file, readInterval, true, LogFileType::ByName);
}

inline LogReaderSettings Synchronous(const std::wstring& file) {
  return LogReaderSettings(file, 5000, false, LogFileType::ByName);
}

// Leaves no replay, sample buffer, orientation switch or I/O thread behind
// for the next test.
class ReplayTest : public ::testing::Test {
protected:
  void TearDown() override {
    LogReader::RemoveAll();
    DataBuffer::Remove(L"");
    enableOrientation(false);
  }

  IoThreadsGuard threads_;  // declared first: goes after everything else
  TempDir dir_;
};

}  // namespace velmora::test
