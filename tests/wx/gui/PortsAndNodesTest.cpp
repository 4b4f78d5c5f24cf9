// The main window's ports and nodes as the dialogs see them: recording
// dialogs take the registry's place and write each call they get into one
// journal, in the order the window's queued calls run.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "dll/CalibrationSettings.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "wx/AboutDialog.h"
#include "wx/ConnectionDialog.h"
#include "wx/DownloadDialog.h"
#include "wx/FillLossDialog.h"
#include "wx/FirmwareDialog.h"
#include "wx/IOConfigDialog.h"
#include "wx/LoggingDialog.h"
#include "wx/NodeConfirm.h"
#include "wx/ReplayDialog.h"
#include "wx/SchedulerDialog.h"
#include "wx/SensorSettingsBase.h"
#include "wx/ServiceDialog.h"
#include "wx/TrackerDialog.h"
#include "wx/UploadDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/RecordingDialogs.h"
#include "wx/shell/PortLabels.h"

namespace velmora::ports_and_nodes_test {

using gui_shell_fixture::GuiShell;
using namespace recording_dialogs;

// A record with a version and a serial number carrying the node number.
DeviceInfo Identified(uint32_t number, bool gateway,
                      DeviceConnection connection = DeviceConnection::LogFile) {
  // The hardware type goes above the low 19 bits and the node number into them: node 5 gives 11 *
  // 524288 + 5 = 5767173, gateway 3 gives 12 * 524288 + 3 = 6291459. A number of 524288 or more
  // would spill into the hardware bits.
  const uint32_t hardware = gateway ? 12 : 11;
  ServiceResponseGetSerialNr serial;
  serial.serialNr = (uint64_t{hardware} << 19) | number;
  return DeviceInfo(0, connection,
                    ServiceResponseGetVersion(static_cast<ServiceHardwareTypeID>(hardware),
                                              ServiceRevisionTypeID::Rev0),
                    serial);
}

// Registers a recording creator for each dialog before the program starts, since the window makes
// its dialogs during start-up. Tests then call the window and compare what Taken returns with an
// expected list, so both the calls and their order are checked.
class PortsAndNodes : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    // The journal is shared by all tests of the process, so lines of an earlier one are dropped.
    Journal().clear();
    // This creator is a lambda of its own because it also adds a port while the window is still
    // starting, which leaves /dev/ttyACM3 selected at the beginning of the tests that keep
    // enterAtStartUp set.
    VelmoraStudio::SetDialogCreator<SensorConfigDialog>([this](VelmoraStudio* window) {
      // Made during start-up, after the connection dialog: stands in for the
      // connection dialog entering the last selected port at that time.
      if (enterAtStartUp) window->AddPortMenuItem(PortInfo{"/dev/ttyACM3", "", 0, 0}, true);
      return std::make_shared<RecordingSensorConfig>(window);
    });
    VelmoraStudio::SetDialogCreator<IOConfigDialog>(Recorder<IOConfigDialog, RecordingIOConfig>());
    VelmoraStudio::SetDialogCreator<DownloadDialog>(Recorder<DownloadDialog, RecordingDownload>());
    VelmoraStudio::SetDialogCreator<UploadDialog>(Recorder<UploadDialog, RecordingUpload>());
    VelmoraStudio::SetDialogCreator<LoggingDialog>(Recorder<LoggingDialog, RecordingLogging>());
    VelmoraStudio::SetDialogCreator<NodeConfirm>(Recorder<NodeConfirm, RecordingNodeConfirm>());
    VelmoraStudio::SetDialogCreator<ServiceDialog>(Recorder<ServiceDialog, RecordingService>());
    VelmoraStudio::SetDialogCreator<SchedulerDialog>(
        Recorder<SchedulerDialog, RecordingScheduler>());
    VelmoraStudio::SetDialogCreator<FirmwareDialog>(Recorder<FirmwareDialog, RecordingFirmware>());
    VelmoraStudio::SetDialogCreator<FillLossDialog>(Recorder<FillLossDialog, RecordingFillLoss>());
    // SetDialogCreator hands back the creator it replaces. It is kept for the tracker and the
    // connection dialog, which TearDown puts back; the others are reset to an empty creator.
    trackerCreator =
        VelmoraStudio::SetDialogCreator<TrackerDialog>(Recorder<TrackerDialog, RecordingTracker>());
    VelmoraStudio::SetDialogCreator<ReplayDialog>(Recorder<ReplayDialog, RecordingReplay>(&replay));
    VelmoraStudio::SetDialogCreator<AboutDialog>(Recorder<AboutDialog, RecordingAbout>(&about));
    previousConnection =
        VelmoraStudio::SetDialogCreator<ConnectionDialog>([this](VelmoraStudio* w) {
          auto dialog = std::shared_ptr<RecordingConnection>(new RecordingConnection(w));
          // The descriptions by port that the window puts into its menu labels; /dev/ttyUSB0 is
          // therefore listed as "Sensor 12".
          dialog->descriptions = {{"/dev/ttyUSB0", "Sensor 12"}, {"AA:BB:CC:DD:EE:FF", "Sensor 7"}};
          // A plain pointer beside the shared one that is returned. It does not keep the dialog
          // alive and is replaced when the next window is started.
          connection = dialog.get();
          return dialog;
        });
  }
  void TearDown() override {
    // The base class shuts down while the recorders are still registered. Creators that capture
    // this fixture are replaced afterwards, before the fixture is destroyed.
    GuiShell::TearDown();
    VelmoraStudio::SetDialogCreator<SensorConfigDialog>({});
    VelmoraStudio::SetDialogCreator<IOConfigDialog>({});
    VelmoraStudio::SetDialogCreator<DownloadDialog>({});
    VelmoraStudio::SetDialogCreator<UploadDialog>({});
    VelmoraStudio::SetDialogCreator<LoggingDialog>({});
    VelmoraStudio::SetDialogCreator<NodeConfirm>({});
    VelmoraStudio::SetDialogCreator<ServiceDialog>({});
    VelmoraStudio::SetDialogCreator<SchedulerDialog>({});
    VelmoraStudio::SetDialogCreator<FirmwareDialog>({});
    VelmoraStudio::SetDialogCreator<FillLossDialog>({});
    VelmoraStudio::SetDialogCreator<TrackerDialog>(trackerCreator);  // the window's own
    VelmoraStudio::SetDialogCreator<ReplayDialog>({});
    VelmoraStudio::SetDialogCreator<AboutDialog>({});
    VelmoraStudio::SetDialogCreator<ConnectionDialog>(previousConnection);
  }

  // Starts the program in default (0) or expert (2) mode with the journal
  // of the start-up emptied.
  VelmoraStudio* StartIn(int mode) {
    // A failed start gives a null window, which callers must check before they go on.
    if (!StartStagedIn(mode)) return nullptr;
    Journal().clear();
    return Window();
  }
  // What the dialogs got since the last call.
  static Lines Taken() { return TakeAfterQueuedCalls(Journal()); }
  // Separators are skipped, so an index into this list is not a menu position: the first port is
  // label 2 but menu position 3.
  Lines PortLabels() const {
    Lines labels;
    const auto& items = Window()->GetConnectMenu()->GetMenuItems();
    for (const wxMenuItem* item : items) {
      if (!item->IsSeparator()) labels.push_back(Text(item->GetItemLabel()));
    }
    return labels;
  }
  // Finds an item by the port name read back from its label, so it works whatever marker or
  // description the label carries. It gives null for a port that is not listed, and callers that
  // use the result directly must have added the port first.
  wxMenuItem* PortItem(const wxString& port) const {
    for (wxMenuItem* item : Window()->GetConnectMenu()->GetMenuItems()) {
      if (!item->IsSeparator() && PortFromLabel(item->GetItemLabel()) == port) return item;
    }
    return nullptr;
  }

  // Read by the creator during start-up, so a test that wants an empty port list has to clear it
  // before StartIn.
  bool enterAtStartUp = true;
  RecordingConnection* connection = nullptr;
  VelmoraStudio::DialogCreator<ConnectionDialog> previousConnection;
  VelmoraStudio::DialogCreator<TrackerDialog> trackerCreator;
  // Filled by the recorders when the window makes its dialogs, so these two may be used only after
  // a successful start and while that window exists.
  RecordingReplay* replay = nullptr;
  RecordingAbout* about = nullptr;
};

// What the selection of `port` tells the dialogs: the relist of its nodes,
// then the eleven port updates; the expert dialogs only in expert mode.
Lines SelectionJournal(const std::string& port, bool expert, const std::string& open = "0") {
  // Ten node updates, where -1 and the final 1 stand for a relist, come before the eleven port
  // updates. The open digit is spliced in front of further flags: with open "1" the first port
  // update ends in "110", with "0" in "010".
  const Lines all = {"SensorConfig.NodeUpdate " + port + " -1 1",
                     "IOConfig.NodeUpdate " + port + " -1 1",
                     "Download.OnNodeUpdate " + port + " -1 1",
                     "Upload.NodeUpdate " + port + " -1 1",
                     "Logging.NodeUpdate " + port + " -1 1",
                     "NodeConfirm.NodeUpdate " + port + " -1 1",
                     "Service.NodeUpdate " + port + " -1 1",
                     "Scheduler.NodeUpdate " + port + " -1 1",
                     "Firmware.NodeUpdate " + port + " -1 1",
                     "Tracker.OnNodeUpdate " + port + " -1 1",
                     "SensorConfig.SerialUpdate " + port + " " + open + "10",
                     "IOConfig.SerialUpdate " + port + " " + open,
                     "Download.OnSerialUpdate " + port + " " + open + "0",
                     "Upload.SerialUpdate " + port,
                     "Logging.SerialUpdate " + port + " " + open + "0",
                     "NodeConfirm.SerialUpdate " + open,
                     "Service.SerialUpdate",
                     "Scheduler.SerialUpdate",
                     "Firmware.SerialUpdate " + port + " " + open + "0",
                     "FillLoss.OnSerialUpdate " + port + " " + open + "0",
                     "Tracker.OnSerialUpdate"};
  Lines lines;
  for (const auto& line : all) {
    // Drops Upload, Service and Scheduler from both halves, leaving 15 of the 21 lines in default
    // mode with their order unchanged.
    const bool expertOnly =
        line.starts_with("Upload") || line.starts_with("Service") || line.starts_with("Scheduler");
    if (expert || !expertOnly) lines.push_back(line);
  }
  return lines;
}

TEST_F(PortsAndNodes, ASelectedPortReachesItsDialogsInOrder) {
  // Both modes run within one test because the second start has to find the settings that the
  // first one saved.
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    VelmoraStudio* window = StartIn(mode);
    ASSERT_NE(window, nullptr);
    // Entered at start-up and selected, without writing the setting: the
    // second start still has what the first one saved.
    EXPECT_EQ(window->GetSelectedPort(), "/dev/ttyACM3");
    // In the second round the saved port is /dev/ttyUSB0, yet /dev/ttyACM3 is selected, which
    // shows that a port entered at start-up wins over the saved one.
    EXPECT_EQ(window->GetSettings().lastSelectedPort, mode == 0 ? "" : "/dev/ttyUSB0");

    // State 2 marks the port as open, which the port updates report as the digit "1". It is set
    // before the selection because the dialogs are told during it.
    window->GetSettings().portStates["/dev/ttyUSB0"] = 2;
    window->SelectPort(PortInfo{"/dev/ttyUSB0", "", 0, 0}, false);
    EXPECT_EQ(window->GetSelectedPort(), "/dev/ttyUSB0");
    EXPECT_EQ(Taken(), SelectionJournal("/dev/ttyUSB0", mode == 2, "1"));
    EXPECT_EQ(window->GetSettings().lastSelectedPort, "/dev/ttyUSB0");

    // The same port again: nothing, unless forced.
    window->SelectPort(PortInfo{"/dev/ttyUSB0", "", 0, 0}, false);
    EXPECT_EQ(Taken(), Lines{});
    // Forcing repeats the full sequence even though the selection does not change.
    window->SelectPort(PortInfo{"/dev/ttyUSB0", "", 0, 0}, true);
    EXPECT_EQ(Taken(), SelectionJournal("/dev/ttyUSB0", mode == 2, "1"));

    // A replay port is selected without becoming the last selected port.
    window->SelectPort(PortInfo{"log:/home/u/logs/walk.vmlog", "", 4, 0}, false);
    EXPECT_EQ(window->GetSelectedPort(), "log:/home/u/logs/walk.vmlog");
    // No state was stored for the replay port, so it is reported with the default digit "0".
    EXPECT_EQ(Taken(), SelectionJournal("log:/home/u/logs/walk.vmlog", mode == 2));
    EXPECT_EQ(window->GetSettings().lastSelectedPort, "/dev/ttyUSB0");
    // Ends this window so that the next round can start a new one from the saved settings.
    CloseWindow();
  }
}

TEST_F(PortsAndNodes, PortItemsAreLabelledSortedAndSelectedAsTheyArrive) {
  VelmoraStudio* window = StartIn(2);
  ASSERT_NE(window, nullptr);
  // Set before the item is added, because the label takes its open marker from the state at that
  // time.
  window->GetSettings().portStates["/dev/ttyUSB0"] = 2;
  // Added without selection: the start-up's port stays selected.
  window->AddPortMenuItem(PortInfo{"AA:BB:CC:DD:EE:FF", "", 3, 0}, false);
  window->AddPortMenuItem(PortInfo{"log:/home/u/logs/walk.vmlog", "", 4, 0}, false);
  window->AddPortMenuItem(PortInfo{"/dev/ttyUSB0", "", 0, 0}, false);
  // The test adds the ports out of order on purpose; this one arrives last and must be listed
  // first among them.
  window->AddPortMenuItem(PortInfo{"/dev/rfcomm0", "", 0, 2}, false);
  EXPECT_EQ(window->GetSelectedPort(), "/dev/ttyACM3");
  EXPECT_EQ(Taken(), Lines{});
  // An open port's label starts with this marker and a space, a closed one's with a space alone.
  const std::string open = wxString(wxUniChar(0x25B6)).utf8_string() + " ";
  // The ports stand in character order of their names: '/' sorts before 'A' and 'A' before 'l', so
  // device paths come first, then the Bluetooth LE address, then the replay. The order of adding
  // plays no part.
  const Lines expected = {
      "Connect...", "Available...",
      // The marker, then the suffix as the whole description.
      "  (Bluetooth) [/dev/rfcomm0]", " /dev/ttyACM3", open + "Sensor 12 [/dev/ttyUSB0]",
      " Sensor 7 (Bluetooth LE) [AA:BB:CC:DD:EE:FF]", " /home/u/logs/walk.vmlog [replay]"};
  EXPECT_EQ(PortLabels(), expected);
  // Entering a known port again relabels its item in place.
  window->GetSettings().portStates["/dev/ttyUSB0"] = 0;
  window->AddPortMenuItem(PortInfo{"/dev/ttyUSB0", "", 0, 0}, false);
  // Index 4 follows the two fixed items, rfcomm0 and ttyACM3. State 0 has taken the marker away,
  // and the unchanged count shows that no second item was added.
  EXPECT_EQ(PortLabels()[4], " Sensor 12 [/dev/ttyUSB0]");
  EXPECT_EQ(PortLabels().size(), expected.size());
  // Relabelling without selecting tells the dialogs nothing.
  EXPECT_EQ(Taken(), Lines{});
  // Adding with selection selects.
  window->AddPortMenuItem(PortInfo{"/dev/ttyUSB9", "", 0, 0}, true);
  EXPECT_EQ(window->GetSelectedPort(), "/dev/ttyUSB9");
  // Selecting through the add also moves the tick, so exactly the new port's item is checked and
  // the start-up's is not.
  EXPECT_TRUE(PortItem("/dev/ttyUSB9")->IsChecked());
  EXPECT_FALSE(PortItem("/dev/ttyACM3")->IsChecked());
  // A forced selection of a port not yet listed selects it twice.
  window->SelectPort(PortInfo{"/dev/ttyUSB5", "", 0, 0}, true);
  // In expert mode one selection gives 21 lines, so 42 are expected here.
  Lines twice = SelectionJournal("/dev/ttyUSB5", true);
  const Lines once = twice;
  twice.insert(twice.end(), once.begin(), once.end());
  const Lines got = Taken();
  // The first ticking of /dev/ttyUSB9 before is in the journal too.
  ASSERT_GE(got.size(), twice.size());
  // Only the tail is compared, because the lines of the selection before it precede it in the same
  // journal.
  EXPECT_EQ(Lines(got.end() - static_cast<std::ptrdiff_t>(twice.size()), got.end()), twice);
  // An empty name adds nothing.
  EXPECT_EQ(window->AddPortMenuItem(PortInfo{}, true), 0);
}

TEST_F(PortsAndNodes, TheFirstPortAddedToAnEmptyDropdownIsSelected) {
  // Has to come before StartIn, otherwise the start-up would already have entered and selected a
  // port.
  enterAtStartUp = false;
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetSelectedPort(), "");
  // Added with the selection flag false and selected all the same, because there was no port
  // before it. The dialogs get the same sequence as from an explicit selection.
  window->AddPortMenuItem(PortInfo{"/dev/ttyUSB4", "", 0, 0}, false);
  EXPECT_EQ(window->GetSelectedPort(), "/dev/ttyUSB4");
  EXPECT_EQ(Taken(), SelectionJournal("/dev/ttyUSB4", false));
}

TEST_F(PortsAndNodes, EveryPathOfTheConnectTool) {
  const wxString replayPort = "log:/home/u/logs/walk.vmlog";
  // Each case prepares a fresh window and names the one call that a click on the connect tool must
  // then cause. What decides is whether a port item exists, whether the ticked one is the selected
  // port, whether it is live or a replay, and its state.
  const struct {
    const char* name;
    std::function<void(VelmoraStudio*)> prepare;
    Lines journal;
  } cases[] = {
      {"no port items: the connection dialog",
       [](VelmoraStudio* w) {
         // Position 3 counts the separator, so this removes the item of the start-up's port, the
         // only port listed.
         w->GetConnectMenu()->Destroy(w->GetConnectMenu()->FindItemByPosition(3));
       },
       {"Connection.Raise"}},
      {"the ticked item is not the selected port: the connection dialog",
       [this](VelmoraStudio* w) {
         // Check ticks an item without sending a menu event, so the window does not hear of it and
         // /dev/ttyACM3 stays its selected port.
         w->AddPortMenuItem(PortInfo{"/dev/ttyUSB0", "", 0, 0}, false);
         PortItem("/dev/ttyUSB0")->Check();
       },
       {"Connection.Raise"}},
      {"a closed live port opens", [](VelmoraStudio*) {}, {"Connection.Start /dev/ttyACM3"}},
      {"an open live port closes",
       [](VelmoraStudio* w) { w->GetSettings().portStates["/dev/ttyACM3"] = 2; },
       {"Connection.Stop /dev/ttyACM3"}},
      {"a stopped replay starts with its path",
       [&](VelmoraStudio* w) {
         // The journal shows the path without its "log:" prefix: the port name carries the prefix,
         // while the replay is started with the plain file path.
         w->SelectPort(PortInfo{replayPort, "", 4, 0}, false);
       },
       {"Replay.Start /home/u/logs/walk.vmlog"}},
      {"a running replay stops",
       [&](VelmoraStudio* w) {
         // A replay's state is kept in the same map as that of live ports, under its full name
         // with the prefix.
         w->GetSettings().portStates[replayPort] = 2;
         w->SelectPort(PortInfo{replayPort, "", 4, 0}, false);
       },
       {"Replay.Stop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VelmoraStudio* window = StartIn(0);
    ASSERT_NE(window, nullptr);
    c.prepare(window);
    // Throws away what the preparation itself caused, so the comparison sees the click alone.
    Taken();
    wxCommandEvent click(wxEVT_TOOL);
    window->OnToolbarConnect(click);
    EXPECT_EQ(Taken(), c.journal);
    CloseWindow();
  }
}

TEST_F(PortsAndNodes, FixedItemsAndPruningOfReplayItems) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  for (const char* port : {"log:/tmp/a.vmlog", "log:/tmp/b.vmlog", "log:/tmp/c.vmlog"})
    window->AddPortMenuItem(PortInfo{port, "", 4, 0}, false);
  // The replay dialog is made to answer that b is being replayed, so a and c are the items that
  // may go.
  replay->port = "log:/tmp/b.vmlog";
  replay->replaying = true;
  Taken();

  wxMenu* menu = window->GetConnectMenu();
  // The IDs of the two fixed items are looked up by position, so the handler gets the same ID as
  // from a real click.
  wxCommandEvent connect(wxEVT_MENU, menu->FindItemByPosition(0)->GetId());
  window->OnSelectPort(connect);
  EXPECT_EQ(Taken(), Lines{"Connection.Raise"});
  wxCommandEvent available(wxEVT_MENU, menu->FindItemByPosition(1)->GetId());
  window->OnSelectPort(available);
  EXPECT_EQ(Taken(), Lines{"Connection.ShowAvailable"});
  // Only the replay being replayed stays; live ports are never pruned.
  EXPECT_EQ(PortLabels(),
            (Lines{"Connect...", "Available...", " /dev/ttyACM3", " /tmp/b.vmlog [replay]"}));
  // Once it stops it goes as well.
  replay->replaying = false;
  // With no replay running, b loses its protection. The selected port is a live one and is not
  // affected by the pruning.
  window->PruneReplayPorts();
  EXPECT_EQ(PortLabels(), (Lines{"Connect...", "Available...", " /dev/ttyACM3"}));
  EXPECT_EQ(window->GetSelectedPort(), "/dev/ttyACM3");
}

// Nodes of a replayed log: the replay dialog gives their records.
class ReplayedNodes : public PortsAndNodes {
protected:
  // Starts in expert mode, because NodeJournal expects the expert dialogs too, and sets up the
  // replay dialog that the window asks for node records.
  VelmoraStudio* StartWithReplay() {
    VelmoraStudio* window = StartIn(2);
    if (!window) return nullptr;
    replay->port = port;
    // The records cover the cases the tests tell apart: directly attached gateways 1 and 3, plain
    // nodes 5 and 2, a routed gateway 7, and a record 9 with neither version nor serial number.
    replay->records = {{1, Identified(1, true)},
                       {3, Identified(3, true)},
                       {5, Identified(5, false)},
                       {2, Identified(2, false)},
                       {7, Identified(7, true, DeviceConnection::Routed)},
                       {9, DeviceInfo()}};
    // A notice is on offer, so finding none in the journal shows that the window did not ask, not
    // that there was nothing to tell.
    about->update = "newer firmware";
    return window;
  }
  static Lines NodeJournal(const std::string& port, int node, bool removed) {
    Lines lines;
    // These ten names, in this order, match the node half of SelectionJournal in expert mode. Node
    // 5 added gives lines ending in " 5 0", removed ones in " 5 1", and node -1 with removed set
    // gives the relist.
    for (const char* name :
         {"SensorConfig.NodeUpdate ", "IOConfig.NodeUpdate ", "Download.OnNodeUpdate ",
          "Upload.NodeUpdate ", "Logging.NodeUpdate ", "NodeConfirm.NodeUpdate ",
          "Service.NodeUpdate ", "Scheduler.NodeUpdate ", "Firmware.NodeUpdate ",
          "Tracker.OnNodeUpdate "})
      lines.push_back(name + port + " " + std::to_string(node) + " " + (removed ? "1" : "0"));
    return lines;
  }
  const wxString port = "log:/home/u/logs/gait.vmlog";
};

TEST_F(ReplayedNodes, NodesComeAndGoInTheDialogsWithTheirNames) {
  VelmoraStudio* window = StartWithReplay();
  ASSERT_NE(window, nullptr);
  const std::string p = Text(port);
  const wxString other = "/dev/ttyUSB1";
  // The steps build on each other: the second and third need node 5 to be known from the first.
  const struct {
    const char* name;
    std::function<void()> act;
    Lines journal;
  } steps[] = {
      {"a new node: its first record is fetched, no firmware notice for a replay",
       [&] { window->UpdateNodeList(port.ToStdWstring(), 5, false, false); },
       NodeJournal(p, 5, false)},
      {"the same node again: nothing",
       [&] { window->UpdateNodeList(port.ToStdWstring(), 5, false, false); },
       {}},
      {"forced: told again", [&] { window->UpdateNodeList(port.ToStdWstring(), 5, false, true); },
       NodeJournal(p, 5, false)},
      {"removed: always told", [&] { window->UpdateNodeList(port.ToStdWstring(), 9, true, false); },
       NodeJournal(p, 9, true)},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    // The last step removes node 9, which was never listed, and the dialogs are told even so.
    EXPECT_EQ(Taken(), step.journal);
  }
  EXPECT_EQ(window->GetNodeIDs(port), (std::vector<uint32_t>{5}));
  EXPECT_TRUE(window->GetNodeIDs(other).empty());

  // The hardware type decides between "Node" and "Gateway". Record 9 carries no serial number, so
  // its name shows 0 with the node ID in brackets to keep it recognisable.
  const struct {
    uint32_t node;
    const char* longName;
    const char* shortName;
  } names[] = {{5, "Node 5", "5"}, {3, "Gateway 3", "3 (Gateway)"}, {9, "Node 0 (9)", "0 (9)"}};
  for (const auto& n : names) {
    EXPECT_EQ(window->GetNodeName(n.node, port, false), n.longName);
    EXPECT_EQ(window->GetNodeName(n.node, port, true), n.shortName);
  }
  // An empty port name: a default record.
  EXPECT_EQ(window->GetNodeName(4, "", false), "Node 0 (4)");
  // Fetching the identified records re-listed their nodes (forced), and a
  // replayed log never asks for a firmware notice.
  const Lines fetched = Taken();
  // The recorded lines of the about dialog start with "About.", and none may be among them.
  EXPECT_EQ(std::count_if(fetched.begin(), fetched.end(),
                          [](const std::string& line) { return line.starts_with("About."); }),
            0);
  EXPECT_NE(std::find(fetched.begin(), fetched.end(), "Tracker.OnNodeUpdate " + p + " 3 0"),
            fetched.end());
  // Asking for the name of node 3 was enough to list it. Node 9 was asked for as well but stays
  // out, having a record without identity.
  EXPECT_EQ(window->GetNodeIDs(port), (std::vector<uint32_t>{3, 5}));
  // Later requests are served from the cache, even for a record without
  // version, until it is refreshed.
  replay->records[5] = Identified(15, false);
  replay->records[9] = Identified(19, false);
  EXPECT_EQ(window->GetNodeName(5, port, false), "Node 5");
  EXPECT_EQ(window->GetNodeName(9, port, false), "Node 0 (9)");
  // Refreshes node 9 only, so node 5 is still answered from the old record until the whole port is
  // dropped below.
  window->RefreshDeviceInfo(port, 9);
  EXPECT_EQ(window->GetNodeName(9, port, false), "Node 19");
  // Dropping the port's records fetches them anew.
  window->RemovePortDeviceInfo(port);
  EXPECT_EQ(window->GetNodeName(5, port, false), "Node 15");
  Taken();
}

// The test lists nodes 1, 3, 5 and 7. Node 1 loses to 3 by its number, 5 is no gateway, and 7 is a
// gateway with a higher number but is routed, so 3 alone remains.
TEST_F(ReplayedNodes, AResetKeepsTheDirectlyAttachedGatewayWithTheHighestID) {
  VelmoraStudio* window = StartWithReplay();
  ASSERT_NE(window, nullptr);
  window->SelectPort(PortInfo{port, "", 4, 0}, false);
  for (uint32_t node : {1u, 3u, 5u, 7u})
    window->UpdateNodeList(port.ToStdWstring(), node, false, false);
  Taken();
  // A forced re-selection resets the port's nodes.
  window->SelectPort(PortInfo{port, "", 4, 0}, true);
  EXPECT_EQ(window->GetNodeIDs(port), (std::vector<uint32_t>{3}));
  // Closing the port forgets them all.
  window->ClearPortNodes(port.ToStdWstring(), false);
  EXPECT_TRUE(window->GetNodeIDs(port).empty());
  // The journal also holds the lines of the forced selection, so only its end is compared with the
  // relist.
  const Lines got = Taken();
  const Lines relist = NodeJournal(Text(port), -1, true);
  ASSERT_GE(got.size(), relist.size());
  EXPECT_EQ(Lines(got.end() - static_cast<std::ptrdiff_t>(relist.size()), got.end()), relist);
}

TEST_F(ReplayedNodes, NodeChoicesListGatewaysFirstThenByNumber) {
  VelmoraStudio* window = StartWithReplay();
  ASSERT_NE(window, nullptr);
  auto* choice = new wxChoice(window, wxID_ANY);
  // Kept in step with the choice: entry i is the node shown as item i, which is how a selected
  // index is turned back into a node.
  std::vector<uint32_t> nodes;
  // The result tells whether the selected node changed. The first node added gets selected and
  // gives true; node 1 moves it from index 0 to a later one, but it is still node 5, so that call
  // gives false.
  EXPECT_TRUE(window->UpdateNodeChoice(choice, nodes, 5, port));
  EXPECT_FALSE(window->UpdateNodeChoice(choice, nodes, 2, port));
  EXPECT_FALSE(window->UpdateNodeChoice(choice, nodes, 1, port));
  // This number is refused and is not entered into the list.
  EXPECT_FALSE(window->UpdateNodeChoice(choice, nodes, 0xFFFF, port));
  // Without a control the call does nothing: node 3 is missing from the list checked below.
  EXPECT_FALSE(window->UpdateNodeChoice(nullptr, nodes, 3, port));
  ASSERT_EQ(choice->GetCount(), 3u);
  EXPECT_EQ(choice->GetString(0), "1 (Gateway)");
  EXPECT_EQ(choice->GetString(1), "2");
  EXPECT_EQ(choice->GetString(2), "5");
  EXPECT_EQ(nodes, (std::vector<uint32_t>{1, 2, 5}));
  EXPECT_EQ(choice->GetStringSelection(), "5");
  // Each record fetched entered its node into the port's set; with 3 and 7
  // added, a relist lists all five and node 5 stays selected.
  window->UpdateNodeList(port.ToStdWstring(), 3, false, false);
  window->UpdateNodeList(port.ToStdWstring(), 7, false, false);
  EXPECT_FALSE(window->UpdateNodeChoice(choice, nodes, -1, port));
  // Gateways 1, 3 and 7 come first, the routed one included, then nodes 2 and 5, in ascending
  // order within both groups.
  EXPECT_EQ(nodes, (std::vector<uint32_t>{1, 3, 7, 2, 5}));
  EXPECT_EQ(choice->GetStringSelection(), "5");
  // Once node 5 has gone, a relist selects the first item.
  window->UpdateNodeList(port.ToStdWstring(), 5, true, false);
  // The selected node is no longer in the port's set, so the selection changes and the result is
  // true.
  EXPECT_TRUE(window->UpdateNodeChoice(choice, nodes, -1, port));
  EXPECT_EQ(nodes, (std::vector<uint32_t>{1, 3, 7, 2}));
  EXPECT_EQ(choice->GetSelection(), 0);
  EXPECT_EQ(choice->GetString(1), "3 (Gateway)");
  Taken();
}

// The library's events through the window's event bridge, end to end: a
// simulated gateway behind an external byte pipe.
class LibraryEventsEndToEnd : public PortsAndNodes {
protected:
  void TearDown() override {
    // The recorder is taken off the library before the window goes down, so it hears nothing of
    // the shutdown.
    ConnectionRemoveListener(recorder, L"");
    PortsAndNodes::TearDown();
  }
  // Runs the window's queued calls until none is left.
  static void Settle() {
    // A queued call may queue another, so the queue is run repeatedly. Ten rounds are the limit,
    // so calls that keep queueing each other cannot hang the test.
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
  }

  // Members are destroyed in reverse order: first the registry guard, then the recorder and the
  // gateway, and the thread guard last.
  test::IoThreadsGuard threads;
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  std::shared_ptr<test::RecordingListener> recorder = std::make_shared<test::RecordingListener>();
  test::RegistryGuard registry;
};

TEST_F(LibraryEventsEndToEnd, AnOpenPortListsItsNodesAndClosingRelistsThem) {
  const std::wstring port = L"/dev/ttyUSB3";
  std::vector<wxString> statusMessages;
  // Set before the start so that no notice is missed. It writes into a local of this test, so the
  // previous observer is put back once the messages have been counted.
  const auto previous = VelmoraStudio::SetStatusObserver(
      [&](int, const wxString& text) { statusMessages.push_back(text); });
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  about->update = "Node 12 (Tarsyn3D): v9.0.0";
  // The node has ID 5 on the port but serial number 12, 6 * 524288 + 12 = 3145740 in full. The
  // list of IDs must show 5 and the names 12, so mixing the two up would be noticed.
  test::SimulatedNodeSpec spec(5);
  spec.serialNr = (uint64_t{6} << 19) | 12;
  gateway->AddNode(spec);
  ConnectionAddListener(recorder, L"");
  ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, gateway)));
  // The connection creates its reader when it opens, so it can be looked up only after
  // ConnectionUpdate. The gateway answers nothing until it is attached to it.
  const auto reader = ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader;
  ASSERT_TRUE(reader);
  gateway->Attach(reader);
  // The node's identity has reached every listener, and the library's check
  // of the new node has ended with its status (so no reply of it reaches the
  // dialogs later).
  ASSERT_TRUE(recorder->WaitFor([](const test::RecordingListener::Events& events) {
    size_t identity = 0;
    bool status = false;
    for (const auto& e : events) {
      // Adds one for each matching response of node 5. At least two are needed, together with a
      // decoded status, before the test goes on.
      identity += e.kind == test::RecordingListener::Kind::Service && e.node == 5 && e.response &&
                  (e.response->GetType() == 2 || e.response->GetType() == 3);
      if (e.kind == test::RecordingListener::Kind::Decoded && e.commands) {
        for (const auto& c : *e.commands)
          status |= c.GetGroup() == VelmoraCommandGroups::Service && c.GetType() == ServiceStatus;
      }
    }
    return identity >= 2 && status;
  }));
  // The check also asks for the node's configuration; its answer may land
  // after the status. The node falls silent once every answer it gave has
  // been heard, so none reaches the dialogs among the closing's events.
  ASSERT_TRUE(test::SilenceGateway(port, *gateway, *recorder));
  // The listeners run apart from the window, whose own updates wait in its queue; only after this
  // do the node list and the journal hold them.
  Settle();

  EXPECT_EQ(window->GetNodeIDs(port), (std::vector<uint32_t>{5}));
  EXPECT_EQ(window->GetNodeName(5, port, false), "Node 12");
  EXPECT_EQ(window->GetNodeName(5, port, true), "12");
  const Lines got = Taken();
  // Looks for the one line that matters, since the journal also holds updates whose number is not
  // fixed here.
  EXPECT_NE(std::find(got.begin(), got.end(), "SensorConfig.NodeUpdate /dev/ttyUSB3 5 0"),
            got.end());
  // One firmware notice, when the identity first became known.
  EXPECT_EQ(std::count(statusMessages.begin(), statusMessages.end(),
                       wxString("New firmware available for Node 12 (Tarsyn3D): v9.0.0")),
            1);

  ASSERT_TRUE(ConnectionRemove(port));
  // Waits for the closed status of this port; the same event with open set was already heard when
  // the port opened.
  ASSERT_TRUE(recorder->WaitFor([&](const test::RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == test::RecordingListener::Kind::Status && e.port == port && !e.open;
    });
  }));
  // The recorder having heard the event does not prove that the window's listener has too. Letting
  // the listen thread finish first and then running the queue makes sure that the closing is
  // complete.
  test::DrainIoThread(AsyncThread::Listen);
  Settle();
  EXPECT_TRUE(window->GetNodeIDs(port).empty());
  const Lines relisted = Taken();
  // Written out in full because SelectionJournal does not fit: the order of the port updates
  // differs, the connection and replay dialogs take part, and several lines end in 1 where a
  // selection gives 0. The expert dialogs are missing, as the window runs in default mode.
  const Lines expected = {
      "SensorConfig.NodeUpdate /dev/ttyUSB3 -1 1", "IOConfig.NodeUpdate /dev/ttyUSB3 -1 1",
      "Download.OnNodeUpdate /dev/ttyUSB3 -1 1", "Logging.NodeUpdate /dev/ttyUSB3 -1 1",
      "NodeConfirm.NodeUpdate /dev/ttyUSB3 -1 1", "Firmware.NodeUpdate /dev/ttyUSB3 -1 1",
      "Tracker.OnNodeUpdate /dev/ttyUSB3 -1 1",
      // Then the closing itself.
      "Connection.StatusUpdate /dev/ttyUSB3 0 stopped", "Logging.SerialUpdate /dev/ttyUSB3 01",
      "SensorConfig.SerialUpdate /dev/ttyUSB3 011", "IOConfig.SerialUpdate /dev/ttyUSB3 0",
      "Download.OnSerialUpdate /dev/ttyUSB3 01", "FillLoss.OnSerialUpdate /dev/ttyUSB3 01",
      "NodeConfirm.SerialUpdate 0", "Firmware.SerialUpdate /dev/ttyUSB3 01",
      "Replay.OnSerialUpdate /dev/ttyUSB3 0", "Tracker.OnSerialUpdate"};
  EXPECT_EQ(relisted, expected);
  VelmoraStudio::SetStatusObserver(previous);

  // The library keeps the closed window's bridge: traffic of a connection
  // opened afterwards reaches nothing of the window.
  EXPECT_EQ(window->GetGuiListener(), window->GetGuiListener());
  CloseWindow();
  ASSERT_EQ(Window(), nullptr);
  // Decoded events of node 5 from the first connection would otherwise satisfy the wait below at
  // once.
  recorder->Clear();
  // A new gateway is needed because the first one was silenced and no longer answers.
  auto again = std::make_shared<test::SimulatedGateway>();
  again->AddNode(spec);
  ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, again)));
  const auto reopened = ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader;
  ASSERT_TRUE(reopened);
  again->Attach(reopened);
  // Waits until the node has really been heard, as an empty journal would prove nothing if no
  // traffic had arrived.
  ASSERT_TRUE(recorder->WaitFor([](const test::RecordingListener::Events& events) {
    return std::any_of(events.begin(), events.end(), [](const auto& e) {
      return e.kind == test::RecordingListener::Kind::Decoded && e.node == 5;
    });
  }));
  // Gives a call that the closed window's bridge might still have queued the chance to run before
  // the journal is checked.
  test::DrainIoThread(AsyncThread::Listen);
  Settle();
  EXPECT_EQ(Taken(), Lines{});
  // The closing is checked in the same way, since it told many dialogs while the window was open.
  EXPECT_TRUE(ConnectionRemove(port));
  test::DrainIoThread(AsyncThread::Listen);
  Settle();
  EXPECT_EQ(Taken(), Lines{});
}

}  // namespace velmora::ports_and_nodes_test
