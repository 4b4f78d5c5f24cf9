// The replay rules' real-time state machine on the library's own replays of
// small CSV logs: start, pause and resume; a file the library refuses, which
// leaves the pseudo-port alone; a Connect on another file while one runs;
// reports of ports closing; a replay played to its end; the identities the
// rules give the replayed nodes.
#include <gtest/gtest.h>

#include "RecordedLog.h"
#include "ReplayTestHost.h"
#include "dll/VelmoraReplay.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/replay/ReplayRules.h"

namespace velmora::replay_state_machine_test {

using State = ReplayRules::State;

class ReplayStateMachine : public test::ReplayTest {
protected:
  // A CSV log of `rows` rows (nodes 3 and 4 in turn) under `name`.
  wxString Log(const char* name, int rows) {
    const std::wstring path = dir_.File(name);
    test::WriteText(path, test::CsvRows(rows));
    return wxString(path);
  }
  // The start label of the state the rules are in.
  wxString StartLabel() const {
    return ReplayRules::ControlsFor(rules.GetState(), settings, false, 5).startLabel;
  }

  VelmoraStudioConfig settings;
  test::ReplayTestHost host;
  ReplayRules rules{settings, host};
};

TEST_F(ReplayStateMachine, StartPausesAndResumesAndMarksThePortOnce) {
  // Ten rows a second: the replay runs for minutes unless stopped.
  settings.replayLogfile = Log("long.csv", 2000);
  settings.replaySamplesPerSec = 10;
  const wxString port = "log:" + settings.replayLogfile;
  const std::wstring file = settings.replayLogfile.ToStdWstring();

  // A changed setting while idle starts nothing.
  rules.ApplySettings();
  EXPECT_FALSE(ReplayIsActive(file));

  std::vector<wxString> labels;
  for (State expected : {State::Running, State::Paused, State::Running}) {
    rules.Start(true);
    EXPECT_EQ(rules.GetState(), expected);
    EXPECT_TRUE(ReplayIsActive(file));
    labels.push_back(StartLabel());
  }
  EXPECT_EQ(labels, (std::vector<wxString>{"Pause", "Resume", "Pause"}));
  EXPECT_TRUE(rules.IsReplaying());
  EXPECT_FALSE(rules.IsPaused());
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.portOpen, (std::map<wxString, bool>{{port, true}}));
  EXPECT_EQ(host.selected, (std::vector<PortInfo>{{port, "", 4, 0}}));

  // A setting changed while paused goes to the replay; the state stays.
  rules.Start(true);
  settings.replaySamplesPerSec = 20;
  rules.ApplySettings();
  EXPECT_EQ(rules.GetState(), State::Paused);
  EXPECT_TRUE(ReplayIsActive(file));
  EXPECT_EQ(host.selected.size(), 1u);

  rules.Stop(true);
  EXPECT_EQ(rules.GetState(), State::Idle);
  EXPECT_FALSE(ReplayIsActive(file));
  EXPECT_EQ(host.portOpen[port], false);
}

TEST_F(ReplayStateMachine, AFileTheLibraryRefusesLeavesThePseudoPortAlone) {
  const std::wstring bvh = dir_.File("walk.bvh");
  test::WriteText(bvh, "HIERARCHY\nROOT Hips\n");
  for (const wxString& file : {wxString(bvh), wxString(dir_.File("missing.vmlog"))}) {
    SCOPED_TRACE(file);
    host.messages.clear();
    settings.replayLogfile = file;
    rules.Start(true);
    EXPECT_EQ(rules.GetState(), State::Idle);
    EXPECT_EQ(host.messages, (std::vector<std::pair<int, wxString>>{
                                 {0, "Unable to replay logfile (correct file type?): " + file}}));
    EXPECT_FALSE(ReplayIsActive(file.ToStdWstring()));
  }
  // Neither marked open nor selected: nothing waits for a source that does
  // not run.
  EXPECT_TRUE(host.portOpen.empty());
  EXPECT_TRUE(host.selected.empty());
}

TEST_F(ReplayStateMachine, ConnectOnAnotherLogStopsTheRunningReplayFirst) {
  const wxString first = Log("first.csv", 2000);
  const wxString second = Log("second.csv", 2000);
  settings.replayLogfile = first;
  settings.replaySamplesPerSec = 10;
  EXPECT_FALSE(rules.StopsBeforeStart(""));
  EXPECT_FALSE(rules.StopsBeforeStart(first));
  EXPECT_TRUE(rules.StopsBeforeStart(second));
  rules.Start(true);
  ASSERT_EQ(rules.GetState(), State::Running);
  EXPECT_TRUE(rules.StopsBeforeStart(first));

  // What the window does for the main window's Connect on "log:" + second.
  ASSERT_TRUE(rules.StopsBeforeStart(second));
  rules.Stop(true);
  settings.replayLogfile = second;
  rules.Start(true);

  EXPECT_EQ(rules.GetState(), State::Running);
  EXPECT_FALSE(ReplayIsActive(first.ToStdWstring()));
  EXPECT_TRUE(ReplayIsActive(second.ToStdWstring()));
  EXPECT_EQ(host.portOpen,
            (std::map<wxString, bool>{{"log:" + first, false}, {"log:" + second, true}}));
  EXPECT_EQ(host.selected,
            (std::vector<PortInfo>{{"log:" + first, "", 4, 0}, {"log:" + second, "", 4, 0}}));
  rules.Stop(true);
}

TEST_F(ReplayStateMachine, OnlyItsOwnPortClosingStopsTheReplay) {
  settings.replayLogfile = Log("own.csv", 2000);
  settings.replaySamplesPerSec = 10;
  const wxString port = "log:" + settings.replayLogfile;
  rules.Start(true);
  ASSERT_EQ(rules.GetState(), State::Running);

  EXPECT_FALSE(rules.OnSerialUpdate("/dev/ttyUSB0", false, true));
  EXPECT_FALSE(rules.OnSerialUpdate("log:/logs/other.csv", false, true));
  EXPECT_FALSE(rules.OnSerialUpdate(port, true, true));
  EXPECT_EQ(rules.GetState(), State::Running);
  EXPECT_TRUE(ReplayIsActive(settings.replayLogfile.ToStdWstring()));

  EXPECT_TRUE(rules.OnSerialUpdate(port, false, true));
  EXPECT_EQ(rules.GetState(), State::Idle);
  EXPECT_FALSE(ReplayIsActive(settings.replayLogfile.ToStdWstring()));
  EXPECT_EQ(host.portOpen[port], false);
}

TEST_F(ReplayStateMachine, AReplayPlayedToItsEndReportsToTheFrameAndGoesIdle) {
  settings.replayLogfile = Log("short.csv", 10);
  settings.replaySamplesPerSec = 0;  // unlimited
  const wxString port = "log:" + settings.replayLogfile;
  rules.Start(true);
  ASSERT_EQ(rules.GetState(), State::Running);
  // The frame's listener hears the replay open, its samples and its end.
  host.listener->Stopped().wait();
  const auto samples = host.listener->Samples();
  ASSERT_EQ(samples.size(), 10u);
  EXPECT_EQ(samples.front().first, 3u);
  EXPECT_EQ(samples.back().first, 4u);
  EXPECT_NEAR(samples.back().second.timestamp, 0.1, 1e-9);

  // The frame passes the port's close on; a second stop changes nothing.
  EXPECT_TRUE(rules.OnSerialUpdate(port, false, true));
  EXPECT_EQ(rules.GetState(), State::Idle);
  EXPECT_EQ(host.portOpen[port], false);
  rules.Stop(true);
  EXPECT_EQ(rules.GetState(), State::Idle);
  EXPECT_EQ(host.portOpen[port], false);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(ReplayStateMachine, ALogRecordedFromTheNodeReplaysForTheFrame) {
  test::RecordedLog recorded;
  settings.replayLogfile = recorded.Record(dir_.File("node.vmlog"), 25);
  ASSERT_FALSE(HasFailure()) << "the log was not recorded whole";
  settings.replaySamplesPerSec = 0;
  const wxString port = "log:" + settings.replayLogfile;
  rules.Start(true);
  ASSERT_EQ(rules.GetState(), State::Running);
  EXPECT_EQ(host.selected, (std::vector<PortInfo>{{port, "", 4, 0}}));
  host.listener->Stopped().wait();
  const auto samples = host.listener->Samples();
  EXPECT_EQ(samples.size(), 100u);
  for (const auto& [node, sample] : samples) EXPECT_EQ(node, test::RecordedLog::kNode);
  EXPECT_TRUE(rules.OnSerialUpdate(port, false, true));
  EXPECT_EQ(rules.GetState(), State::Idle);
  EXPECT_EQ(host.portOpen[port], false);
  // No analysis: a native log's node has no identity from the rules.
  EXPECT_EQ(rules.GetDeviceInfo(test::RecordedLog::kNode).GetNodeID(), 0u);
}

TEST_F(ReplayStateMachine, ReplayedNodesOfACsvGetTheChosenHardware) {
  settings.replayHardwareType = 4;
  settings.replayLogfile = "/logs/data.csv.gz";
  const DeviceInfo csv = rules.GetDeviceInfo(5);
  EXPECT_EQ(csv.GetNodeID(), 5u);
  EXPECT_EQ(csv.hardwareID, ServiceHardwareTypeID::TarsynV);
  settings.replayLogfile = "/logs/run.vmlog";
  const DeviceInfo vmlog = rules.GetDeviceInfo(5);
  EXPECT_EQ(vmlog.GetNodeID(), 0u);
  EXPECT_EQ(vmlog.hardwareID, ServiceHardwareTypeID::Unknown);
}

}  // namespace velmora::replay_state_machine_test
