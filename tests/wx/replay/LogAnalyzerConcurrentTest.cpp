// The analysis on its own thread over the library's replay of a generated
// CSV log, reached through the replay rules as the window reaches them and
// with the test's thread as the GUI thread: the whole file analysed to its
// own end; a pause that stops the pulls within one pass and a resume that
// goes on where it stood; a Stop mid-way that still gives the summary; the
// results reaching the rules only after the join; a file the library
// refuses. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "RecordedLog.h"
#include "ReplayTestHost.h"
#include "dll/VelmoraReplay.h"
#include "support/Watchdog.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/replay/LogAnalyzerThread.h"
#include "wx/replay/ReplayRules.h"

namespace velmora::log_analyzer_concurrent_test {

using State = ReplayRules::State;

// The log of 5000 steps: nodes 3 and 4, one duplicate, one gap.
constexpr int kSteps = 5000;
// The analysis runs at the lowest priority a thread can have: on a machine
// busy with other tests at the normal one, its second of work took over a
// minute. The watchdog is there for a deadlock, not for that.
constexpr std::chrono::seconds kWatchdog{600};

class LogAnalyzerConcurrent : public test::ReplayTest {
protected:
  void SetUp() override {
    file = dir_.File("analysed.csv");
    test::WriteText(file, test::AnalysedCsv(kSteps));
    settings.replayLogfile = file;
    settings.replayEnableAnalysisPlots = true;
    // The window stops the analysis when it ends by itself.
    host.onEnded = [this] { rules.Stop(false); };
  }
  // The summary lines of a node: from "node N:" up to the next node's.
  static std::string NodeSummary(const wxString& results, uint32_t node) {
    const std::string text = results.utf8_string();
    const size_t summary = text.find("Final result:");
    if (summary == std::string::npos) return std::string();
    const size_t begin = text.find("node " + std::to_string(node) + ":\t", summary);
    if (begin == std::string::npos) return std::string();
    const size_t next = text.find("\nnode ", begin);
    return text.substr(begin, next == std::string::npos ? next : next + 1 - begin);
  }

  std::wstring file;
  VelmoraStudioConfig settings;
  test::ReplayTestHost host;
  ReplayRules rules{settings, host};
};

TEST_F(LogAnalyzerConcurrent, TheWholeFileIsAnalysedAndHandedOverAtItsEnd) {
  test::Watchdog watchdog("an analysis to its end", kWatchdog);
  rules.Start(false);
  ASSERT_EQ(rules.GetState(), State::Running);
  EXPECT_EQ(host.clears, 1);
  EXPECT_EQ(host.forgotten, std::vector<wxString>{"log:" + wxString(file)});

  host.RunUntil([&] { return host.ended == 1 && !host.plotted.empty(); });
  EXPECT_EQ(rules.GetState(), State::Idle);
  EXPECT_FALSE(ReplayIsActive(file));

  // The findings as they came, then the summary.
  EXPECT_NE(host.results.Find("node 4: gap from 9.990 to 10.000: 0.020s (2 samples)\n"),
            wxNOT_FOUND)
      << host.results;
  EXPECT_NE(host.results.Find("node 3: duplicate at 20.000\n"), wxNOT_FOUND) << host.results;
  EXPECT_EQ(NodeSummary(host.results, 3),
            "node 3:\t0.000%\n"
            "\tlost:\t\t0\n\tdetected:\t5001\n\trollbacks:\t0\n\tduplicates:\t1\n\tgaps:\t\t0\n"
            "\trange:\t\t0.000 - 49.990\n\tconfig rate:\t100Hz\n"
            "\tdetected rate:\t100.00Hz\n\tlog duration:\t49.990s (0m49s)\n");
  EXPECT_NE(NodeSummary(host.results, 4).find("\tlost:\t\t2\n\tdetected:\t5000\n"),
            std::string::npos)
      << host.results;
  EXPECT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.back(), 100);

  // Every sample reached the plots, node by node, and the identities stay.
  ASSERT_EQ(host.plotted.size(), 1u);
  EXPECT_EQ(host.plotted[0].first, "log:" + wxString(file));
  EXPECT_EQ(host.plotted[0].second.at(3).size(), 5001u);
  EXPECT_EQ(host.plotted[0].second.at(4).size(), 5000u);
}

TEST_F(LogAnalyzerConcurrent, PauseStopsWithinOnePassAndResumeGoesOnWhereItStood) {
  test::Watchdog watchdog("a paused analysis", kWatchdog);
  host.CloseGate();
  rules.Start(false);
  // The thread stands at its first post, after its first pull.
  host.WaitAtGate();
  rules.Start(false);
  EXPECT_EQ(rules.GetState(), State::Paused);
  host.OpenGate();
  // Parked now: the results stay with the thread until it is joined.
  EXPECT_FALSE(rules.HasAnalysisSamples());

  rules.Start(false);
  EXPECT_EQ(rules.GetState(), State::Running);
  host.RunUntil([&] { return host.ended == 1; });
  // Not started over: every row once, no rollback.
  EXPECT_NE(NodeSummary(host.results, 3).find("\tdetected:\t5001\n\trollbacks:\t0\n"),
            std::string::npos)
      << host.results;
  EXPECT_NE(NodeSummary(host.results, 4).find("\tdetected:\t5000\n\trollbacks:\t0\n"),
            std::string::npos)
      << host.results;
}

TEST_F(LogAnalyzerConcurrent, StopMidwayGivesTheSummaryOfWhatWasChecked) {
  test::Watchdog watchdog("an analysis stopped mid-way", kWatchdog);
  host.CloseGate();
  rules.Start(false);
  host.WaitAtGate();
  rules.Start(false);  // paused: no pull after the first
  host.OpenGate();
  EXPECT_FALSE(rules.HasAnalysisSamples());

  rules.Stop(false);
  EXPECT_EQ(rules.GetState(), State::Idle);
  EXPECT_FALSE(ReplayIsActive(file));
  // One pull of 1000 rows, half of each node.
  EXPECT_NE(host.results.Find("\nFinal result:\nFile info:\n"), wxNOT_FOUND) << host.results;
  EXPECT_NE(NodeSummary(host.results, 3).find("\tdetected:\t500\n"), std::string::npos)
      << host.results;
  EXPECT_NE(NodeSummary(host.results, 4).find("\tdetected:\t500\n"), std::string::npos)
      << host.results;
  // Handed over after the join: the samples, then the plot.
  ASSERT_TRUE(rules.HasAnalysisSamples());
  EXPECT_EQ(rules.AnalysisSamples().at(3).size(), 500u);
  host.RunQueued();
  ASSERT_EQ(host.plotted.size(), 1u);
  EXPECT_EQ(host.ended, 0);  // a stopped analysis posts no end

  // Clear empties the results area and forgets the samples.
  rules.Clear();
  EXPECT_FALSE(rules.HasAnalysisSamples());
  EXPECT_EQ(host.results, "");
}

TEST_F(LogAnalyzerConcurrent, ChangedCheckBoxesReachTheRunningAnalysis) {
  test::Watchdog watchdog("check boxes during an analysis", kWatchdog);
  settings.replayEnableAnalysisPlots = false;
  host.CloseGate();
  rules.Start(false);
  host.WaitAtGate();
  // Before the gap (step 1000) and the duplicate (step 2000) come by.
  rules.SetAnalysisOptions(true, false, false, false);
  host.OpenGate();
  host.RunUntil([&] { return host.ended == 1; });
  EXPECT_FALSE(settings.replayShowGaps);
  EXPECT_EQ(host.results.Find("gap from"), wxNOT_FOUND) << host.results;
  EXPECT_EQ(host.results.Find("duplicate at"), wxNOT_FOUND) << host.results;
  // Counted all the same; no samples kept.
  EXPECT_NE(NodeSummary(host.results, 3).find("\tduplicates:\t1\n"), std::string::npos);
  EXPECT_NE(NodeSummary(host.results, 4).find("\tgaps:\t\t1\n"), std::string::npos);
  EXPECT_FALSE(rules.HasAnalysisSamples());
  EXPECT_TRUE(host.plotted.empty());
}

TEST_F(LogAnalyzerConcurrent, ALogRecordedFromTheNodeIsAnalysedWithItsIdentityAndRate) {
  test::Watchdog watchdog("an analysis of a recorded log", kWatchdog);
  constexpr uint32_t kNode = test::RecordedLog::kNode;
  test::RecordedLog recorded;
  settings.replayLogfile = recorded.Record(dir_.File("node.vmlog"), 50);
  ASSERT_FALSE(HasFailure()) << "the log was not recorded whole";
  // Before any analysis the rules know no identity of the node.
  EXPECT_EQ(rules.GetDeviceInfo(kNode).GetNodeID(), 0u);
  rules.Start(false);
  host.RunUntil([&] { return host.ended == 1 && !host.plotted.empty(); });
  // The node's number from its recorded serial number (not the key of its
  // samples), its rate from its recorded configuration.
  const std::string summary = NodeSummary(host.results, test::RecordedLog::kNodeNumber);
  EXPECT_NE(summary.find("\tdetected:\t200\n"), std::string::npos) << host.results;
  EXPECT_NE(summary.find("\tconfig rate:\t100Hz\n"), std::string::npos) << host.results;
  EXPECT_EQ(host.plotted[0].second.at(kNode).size(), 200u);
  // The identity the analysis found is the rules' from now on.
  const DeviceInfo identity = rules.GetDeviceInfo(kNode);
  EXPECT_EQ(identity.GetNodeID(), test::RecordedLog::kNodeNumber);
  EXPECT_EQ(DeviceInfo::ToHardwareID(identity.serialNr), ServiceHardwareTypeID::Tarsyn3D);
}

TEST_F(LogAnalyzerConcurrent, AFileTheLibraryRefusesEndsWithAnEmptySummary) {
  test::Watchdog watchdog("an analysis of a refused file", kWatchdog);
  const std::wstring bvh = dir_.File("walk.bvh");
  test::WriteText(bvh, "HIERARCHY\n");
  settings.replayLogfile = bvh;
  rules.Start(false);
  host.RunUntil([&] { return host.ended == 1; });
  EXPECT_EQ(rules.GetState(), State::Idle);
  EXPECT_TRUE(host.results.StartsWith("\nFinal result:\nFile info:\n\tcreateDate: "))
      << host.results;
  EXPECT_EQ(host.results.Find("node "), wxNOT_FOUND) << host.results;
  EXPECT_TRUE(host.plotted.empty());
}

// The end an analysis posted is not yet handled when the analysis is
// stopped and another one starts in the same call (the main window's Connect
// on another log): that end belongs to the stopped one and stops nothing.
TEST_F(LogAnalyzerConcurrent, AnEndPostedBeforeAStopLeavesTheNextAnalysisRunning) {
  test::Watchdog watchdog("an analysis after a stopped one", kWatchdog);
  // Ends are counted, not acted on: the held analysis cannot be joined.
  host.onEnded = {};
  const std::wstring bvh = dir_.File("walk.bvh");
  test::WriteText(bvh, "HIERARCHY\n");
  settings.replayLogfile = bvh;
  // The refused file's analysis ends at once: its end is its first post.
  host.CloseGate();
  rules.Start(false);
  host.WaitAtGate();
  host.OpenGate();
  rules.Stop(false);
  ASSERT_EQ(rules.GetState(), State::Idle);
  // The next analysis is held at its first post, so it cannot end itself.
  settings.replayLogfile = file;
  host.CloseGate();
  rules.Start(false);
  host.WaitAtGate();
  host.RunQueued();
  EXPECT_EQ(host.ended, 0);
  EXPECT_EQ(rules.GetState(), State::Running);
  host.OpenGate();
  rules.Stop(false);
  EXPECT_EQ(rules.GetState(), State::Idle);
}

TEST_F(LogAnalyzerConcurrent, TheOwnerDestroyedMidwayJoinsTheThread) {
  test::Watchdog watchdog("an analysis whose owner goes", kWatchdog);
  auto flags = std::make_shared<AnalysisFlags>();
  // The calls run on the analysis thread itself, the first once the test
  // has paused the analysis; only the end is counted.
  std::promise<void> paused;
  std::shared_future<void> pausedNow = paused.get_future().share();
  std::atomic<int> ended{0};
  LogAnalyzerThread::Output output{[pausedNow](std::function<void()> call) {
                                     pausedNow.wait();
                                     call();
                                   },
                                   [](const wxString&) {}, [](int) {}, [&] { ++ended; }};
  {
    LogAnalyzerThread thread(ReplayRules::ReaderSettings(settings, false, 0), flags, output);
    thread.SetPaused(true);
    paused.set_value();
  }
  // Joined while parked, with the replay removed and no end posted.
  EXPECT_FALSE(ReplayIsActive(file));
  EXPECT_EQ(ended.load(), 0);
}

}  // namespace velmora::log_analyzer_concurrent_test
