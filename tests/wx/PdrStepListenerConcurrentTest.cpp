// The map window's step listener on the real dead-reckoning library: library
// threads walk nodes of two sources (two threads feeding dead reckoning, or
// two native-log replays on the library's own threads) while the test's
// thread plays the GUI thread, running the calls the listener posted; then
// the window goes while the walks go on. From the moment the window's switch
// removed its listener nothing more is posted, and what was queued goes with
// the window's queue, never reaching a window that is gone.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDRHandler.h"
#include "calc/pdr/PDR_API.h"
#include "calc/pdr/Step.h"
#include "calc/pdr/WalkSim.h"
#include "data/FlashFileTransform.h"
#include "dll/VelmoraReplay.h"
#include "io/AsyncThread.h"
#include "io/logger/LogReader.h"
#include "io/logger/ReplayTestSupport.h"
#include "io/logger/VmlogReader.h"
#include "support/ContextScope.h"
#include "support/DecodingTransform.h"
#include "support/GuiQueue.h"
#include "support/WalkLog.h"
#include "support/Watchdog.h"
#include "wx/MapTracks.h"
#include "wx/MyPDRListener.h"
#include "wx/map/PdrCalls.h"
#include "wx/map/PdrSwitch.h"

namespace velmora::pdr_step_listener_concurrent_test {

using test::GuiQueue;

struct Seen {
  wxString source;
  uint32_t node;
  double timestamp;
};

// The map window as far as steps go: its queue, its tracks of the selected
// port "COM1", and its dead-reckoning switch, declared last so that it goes
// first, as the window's destructor removes the listener before anything
// else of the window goes.
class MapWindow : public PdrStepTarget {
public:
  explicit MapWindow(std::atomic<int>& posted, wxString selectedPort = "COM1")
      : posted_(posted), selectedPort_(std::move(selectedPort)) {}

  void OnPDRStep(const wxString& source, uint32_t node,
                 const std::shared_ptr<pdr::PDRStep>& step) override {
    seen.push_back({source, node, step->timestamp});
    const MapScripts scripts = tracks.OnPDRStep(source, node, *step);
    trackScripts.insert(trackScripts.end(), scripts.begin(), scripts.end());
  }

  GuiQueue queue;
  MapTrackSettings settings;
  MapTracks tracks{
      MapTrackHost{[this] { return selectedPort_; }, [](uint32_t node) { return node; },
                   [](uint32_t) { return std::optional<MapNodeColour>(); },
                   [](uint32_t) { return true; }, [] { return int64_t{0}; }},
      settings};
  std::vector<Seen> seen;
  MapScripts trackScripts;

private:
  std::atomic<int>& posted_;
  wxString selectedPort_;

public:
  PdrSwitch pdr{PdrCalls::Library(), [this] {
                  return std::make_shared<MyPDRListener>(this, [this](std::function<void()> call) {
                    ++posted_;
                    queue.Post(std::move(call));
                  });
                }};
};

// Walks one node of one source until told to stop, counting whole walks.
class Walker {
public:
  Walker(std::wstring source, uint32_t node) : source_(std::move(source)), node_(node) {}
  ~Walker() { Stop(); }

  void Start() {
    thread_ = std::thread([this] {
      double start = 1.0;
      while (!stop_) {
        test::WalkSim walk(200, start);
        walk.Still(6.0);
        walk.Step({0, 0.7, 0});
        walk.Step({90, 0.7, 0});
        start = walk.Time() + 1.0;
        pdr::PDRHandler::Receive(source_, node_, nullptr,
                                 std::make_shared<std::vector<Sample>>(walk.Samples()));
        {
          std::lock_guard lock(mutex_);
          ++walks_;
        }
        walked_.notify_all();
      }
    });
  }
  // Waits until `count` more walks than now have been fed.
  void WaitForMoreWalks(int count) {
    std::unique_lock lock(mutex_);
    const int target = walks_ + count;
    walked_.wait(lock, [&] { return walks_ >= target; });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

private:
  std::wstring source_;
  uint32_t node_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable walked_;
  int walks_ = 0;
  std::thread thread_;
};

class PdrStepListenerConcurrent : public ::testing::Test {
protected:
  void SetUp() override {
    enableOrientation(true);
    removeOrientationAlgorithms(L"");
  }
  void TearDown() override {
    pdr::Enable(false);
    pdr::SetSettings(pdr::PDRSettings(), L"", 0);
    removeOrientationAlgorithms(L"");
  }
};

TEST_F(PdrStepListenerConcurrent, StepsReachTheGuiThreadUntilTheWindowGoes) {
  test::Watchdog watchdog("steps while the map window goes");
  std::atomic<int> posted{0};
  auto window = std::make_unique<MapWindow>(posted);
  ASSERT_EQ(window->pdr.Apply(2, true, pdr::PDRSettings()), wxString("PDR Enabled"));

  Walker own(L"COM1", 1);
  Walker other(L"COM2", 2);
  own.Start();
  other.Start();

  // The GUI thread sees steps of both sources, each source's in its order.
  window->queue.RunUntil([&] {
    bool ownSeen = false;
    bool otherSeen = false;
    for (const auto& s : window->seen) {
      ownSeen = ownSeen || s.source == "COM1";
      otherSeen = otherSeen || s.source == "COM2";
    }
    return ownSeen && otherSeen && window->seen.size() >= 12;
  });
  std::map<wxString, double> last;
  for (const auto& s : window->seen) {
    EXPECT_EQ(s.node, s.source == "COM1" ? 1u : 2u);
    EXPECT_GE(s.timestamp, last[s.source]) << s.source;
    last[s.source] = s.timestamp;
  }
  // Only the selected port's steps become tracks: node 1 gets its colour,
  // node 2 of the other source never appears.
  ASSERT_FALSE(window->trackScripts.empty());
  for (const auto& script : window->trackScripts) {
    EXPECT_TRUE(script.StartsWith("setNodeColour(1,")) << script;
  }

  // The window goes while both walks go on; its queued calls go with it.
  window.reset();
  const int postedAtRemoval = posted.load();
  own.WaitForMoreWalks(2);
  other.WaitForMoreWalks(2);
  own.Stop();
  other.Stop();
  EXPECT_EQ(posted.load(), postedAtRemoval);
  EXPECT_TRUE(pdr::IsEnabled());  // the window leaves the library's switch alone
}

class PdrStepListenerReplayConcurrent : public test::ReplayTest {
protected:
  void SetUp() override {
    enableOrientation(true);
    removeOrientationAlgorithms(L"");
  }
  void TearDown() override {
    pdr::Enable(false);
    pdr::SetSettings(pdr::PDRSettings(), L"", 0);
    removeOrientationAlgorithms(L"");
    test::ReplayTest::TearDown();
  }

  // The replay's records decode as the walk, in a context of the test's.
  test::ContextScope walkDecoding_{test::VmlogDecoding(L"walk", test::WalkSamples)};
};

// Dead reckoning switched on from the window reaches every replay; the two
// replays' steps come on the library's threads while the window goes.
TEST_F(PdrStepListenerReplayConcurrent, ReplayedStepsReachTheGuiThreadUntilTheWindowGoes) {
  test::Watchdog watchdog("replayed steps while the map window goes");
  const std::wstring own = dir_.File("own.vmlog");
  const std::wstring other = dir_.File("other.vmlog");
  test::WriteWalkLog(own, 1);
  test::WriteWalkLog(other, 2);
  const wxString ownPort(LogReader::PortName(own));
  const wxString otherPort(LogReader::PortName(other));

  std::atomic<int> posted{0};
  auto window = std::make_unique<MapWindow>(posted, ownPort);
  ASSERT_EQ(window->pdr.Apply(2, true, pdr::PDRSettings()), wxString("PDR Enabled"));
  // Paced replays read on the library's Replay thread, 10 microseconds a
  // sample, and report on its Listen thread.
  ASSERT_TRUE(ReplayUpdate(test::Paced(own, 10)));
  ASSERT_TRUE(ReplayUpdate(test::Paced(other, 10)));

  // Steps of both replays, each replay's in order, with their own nodes.
  window->queue.RunUntil([&] {
    int ownSteps = 0;
    int otherSteps = 0;
    for (const auto& s : window->seen) {
      ownSteps += s.source == ownPort;
      otherSteps += s.source == otherPort;
    }
    return ownSteps >= 3 && otherSteps >= 3;
  });
  std::map<wxString, double> last;
  for (const auto& s : window->seen) {
    ASSERT_TRUE(s.source == ownPort || s.source == otherPort) << s.source;
    EXPECT_EQ(s.node, s.source == ownPort ? 1u : 2u);
    EXPECT_GE(s.timestamp, last[s.source]) << s.source;
    last[s.source] = s.timestamp;
  }
  // Only the selected replay's node reaches the tracks.
  ASSERT_FALSE(window->trackScripts.empty());
  for (const auto& script : window->trackScripts) {
    EXPECT_TRUE(script.StartsWith("setNodeColour(1,")) << script;
  }

  // The window goes while the replays may still deliver; after the removal
  // nothing is posted, up to the last listener call of the replays.
  window.reset();
  const int postedAtRemoval = posted.load();
  test::DrainLoop(AsyncThread::Replay);
  test::DrainLoop(AsyncThread::Listen);
  EXPECT_EQ(posted.load(), postedAtRemoval);
}

}  // namespace velmora::pdr_step_listener_concurrent_test
