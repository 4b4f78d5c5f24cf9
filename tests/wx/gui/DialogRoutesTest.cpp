// The main window's dialog routes: an event raised over a route reaches the
// route's dialogs in the route's order, the expert ones only in expert mode;
// posted, it runs when the window's queue does and finds each dialog then,
// so a dialog made after the post still hears it.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "wx/DialogEvents.h"
#include "wx/VelmoraStudio.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/RecordingDialogs.h"

namespace velmora::dialog_routes_test {

using gui_shell_fixture::GuiShell;
using namespace recording_dialogs;
using Route = VelmoraStudio::DialogRoute;

// Which recording dialog heard the probe (each implements one interface).
std::string Who(DialogEvents& dialog) {
  if (dynamic_cast<SensorConfigDialog*>(&dialog)) return "SensorConfig";
  if (dynamic_cast<IOConfigDialog*>(&dialog)) return "IOConfig";
  if (dynamic_cast<DownloadDialog*>(&dialog)) return "Download";
  if (dynamic_cast<UploadDialog*>(&dialog)) return "Upload";
  if (dynamic_cast<LoggingDialog*>(&dialog)) return "Logging";
  if (dynamic_cast<NodeConfirm*>(&dialog)) return "NodeConfirm";
  if (dynamic_cast<ServiceDialog*>(&dialog)) return "Service";
  if (dynamic_cast<SchedulerDialog*>(&dialog)) return "Scheduler";
  if (dynamic_cast<FirmwareDialog*>(&dialog)) return "Firmware";
  if (dynamic_cast<FillLossDialog*>(&dialog)) return "FillLoss";
  if (dynamic_cast<TrackerDialog*>(&dialog)) return "Tracker";
  if (dynamic_cast<ReplayDialog*>(&dialog)) return "Replay";
  if (dynamic_cast<ConvertDialog*>(&dialog)) return "Convert";
  if (dynamic_cast<ProjectManagerDialog*>(&dialog)) return "ProjectManager";
  return "unknown";
}

void Probe(DialogEvents& dialog) { Note(Who(dialog)); }

class DialogRoutes : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    Journal().clear();
    Put<SensorConfigDialog>(
        [](VelmoraStudio* window) { return std::make_shared<RecordingSensorConfig>(window); });
    Put<IOConfigDialog>(Recorder<IOConfigDialog, RecordingIOConfig>());
    Put<DownloadDialog>(Recorder<DownloadDialog, RecordingDownload>());
    Put<UploadDialog>(Recorder<UploadDialog, RecordingUpload>());
    Put<LoggingDialog>(Recorder<LoggingDialog, RecordingLogging>());
    Put<NodeConfirm>(Recorder<NodeConfirm, RecordingNodeConfirm>());
    Put<ServiceDialog>(Recorder<ServiceDialog, RecordingService>());
    Put<SchedulerDialog>(Recorder<SchedulerDialog, RecordingScheduler>());
    Put<FirmwareDialog>(Recorder<FirmwareDialog, RecordingFirmware>());
    Put<FillLossDialog>(Recorder<FillLossDialog, RecordingFillLoss>());
    Put<TrackerDialog>(Recorder<TrackerDialog, RecordingTracker>());
    Put<ReplayDialog>(Recorder<ReplayDialog, RecordingReplay>());
    Put<ConvertDialog>(Recorder<ConvertDialog, RecordingConvert>());
    Put<ProjectManagerDialog>(Recorder<ProjectManagerDialog, RecordingProjectManager>());
  }
  void TearDown() override {
    GuiShell::TearDown();
    // The registry's own creators back, last put first.
    for (auto restore = restores_.rbegin(); restore != restores_.rend(); ++restore) (*restore)();
  }

  // Puts a creator in the registry until the test ends.
  template <class Dialog>
  void Put(VelmoraStudio::DialogCreator<Dialog> creator) {
    auto previous = VelmoraStudio::SetDialogCreator<Dialog>(std::move(creator));
    if (!restoring_.insert(typeid(Dialog).name()).second) return;  // the first one is the own
    restores_.push_back([previous] { VelmoraStudio::SetDialogCreator<Dialog>(previous); });
  }

  // Starts the program in default (0) or expert (2) mode with the journal
  // of the start-up emptied.
  VelmoraStudio* StartIn(int mode) {
    if (!StartStagedIn(mode)) return nullptr;
    Journal().clear();
    return Window();
  }
  static Lines Taken() {
    Lines lines;
    lines.swap(Journal());
    return lines;
  }

private:
  std::vector<std::function<void()>> restores_;
  std::set<std::string> restoring_;
};

struct RouteCase {
  const char* name;
  Route route;
  Lines receivers;  // in expert mode, in order
};

const RouteCase kRoutes[] = {
    {"PortSelection",
     Route::PortSelection,
     {"SensorConfig", "IOConfig", "Download", "Upload", "Logging", "NodeConfirm", "Service",
      "Scheduler", "Firmware", "FillLoss", "Tracker"}},
    {"PortStatus",
     Route::PortStatus,
     {"Logging", "SensorConfig", "IOConfig", "Download", "Upload", "FillLoss", "NodeConfirm",
      "Service", "Scheduler", "Firmware", "Replay", "Tracker"}},
    {"NodeList",
     Route::NodeList,
     {"SensorConfig", "IOConfig", "Download", "Upload", "Logging", "NodeConfirm", "Service",
      "Scheduler", "Firmware", "Tracker"}},
    {"Configuration", Route::Configuration, {"SensorConfig", "Logging"}},
    {"ServiceResponse", Route::ServiceResponse, {"Service", "Firmware", "SensorConfig"}},
    {"StoreReply", Route::StoreReply, {"SensorConfig", "IOConfig"}},
    {"RestoreReply", Route::RestoreReply, {"SensorConfig"}},
    {"SchedulerReply", Route::SchedulerReply, {"Scheduler"}},
    {"DownloadReply", Route::DownloadReply, {"Download"}},
    {"DownloadProgress", Route::DownloadProgress, {"Download"}},
    {"FillLossProgress", Route::FillLossProgress, {"FillLoss"}},
    {"ConvertProgress", Route::ConvertProgress, {"Convert"}},
    {"ReplayProgress", Route::ReplayProgress, {"Replay"}},
    {"UploadProgress", Route::UploadProgress, {"Upload"}},
    {"ToolbarLook", Route::ToolbarLook, {"ProjectManager", "IOConfig", "Logging"}},
};

// The receivers default mode has: the expert dialogs left out.
Lines InDefaultMode(const Lines& receivers) {
  Lines kept;
  for (const auto& name : receivers) {
    if (name != "Upload" && name != "Service" && name != "Scheduler" && name != "ProjectManager")
      kept.push_back(name);
  }
  return kept;
}

TEST_F(DialogRoutes, EachRouteReachesItsDialogsInOrderPostedOrAtOnce) {
  for (const int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    VelmoraStudio* window = StartIn(mode);
    ASSERT_NE(window, nullptr);
    for (const auto& row : kRoutes) {
      SCOPED_TRACE(row.name);
      const Lines expected = mode == 2 ? row.receivers : InDefaultMode(row.receivers);
      // Posted: nothing is heard before the window's queue runs.
      window->PostToDialogs(row.route, Probe);
      EXPECT_EQ(Taken(), Lines{});
      RunQueuedCalls();
      EXPECT_EQ(Taken(), expected);
      // At once: heard before the call returns.
      window->RaiseOnDialogs(row.route, Probe);
      EXPECT_EQ(Taken(), expected);
    }
    CloseWindow();
  }
}

TEST_F(DialogRoutes, ADialogMadeAfterThePostHearsIt) {
  // No download dialog can be made while the program starts and posts.
  Put<DownloadDialog>({});
  VelmoraStudio* window = StartIn(2);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetDownloadDialog(), nullptr);

  window->PostToDialogs(Route::PortStatus, [](DialogEvents& dialog) {
    dialog.PortUpdated("/dev/ttyUSB0", true, true);
  });
  // The dialog can be made once the event is posted: its getter makes it
  // when its call runs, in its place in the route's order.
  Put<DownloadDialog>(Recorder<DownloadDialog, RecordingDownload>());
  RunQueuedCalls();
  EXPECT_NE(window->GetDownloadDialog(), nullptr);
  EXPECT_EQ(
      Taken(),
      (Lines{"Logging.SerialUpdate /dev/ttyUSB0 11", "SensorConfig.SerialUpdate /dev/ttyUSB0 111",
             "IOConfig.SerialUpdate /dev/ttyUSB0 1", "Download.OnSerialUpdate /dev/ttyUSB0 11",
             "Upload.SerialUpdate /dev/ttyUSB0", "FillLoss.OnSerialUpdate /dev/ttyUSB0 11",
             "NodeConfirm.SerialUpdate 1", "Service.SerialUpdate", "Scheduler.SerialUpdate",
             "Firmware.SerialUpdate /dev/ttyUSB0 11", "Replay.OnSerialUpdate /dev/ttyUSB0 1",
             "Tracker.OnSerialUpdate"}));
}

}  // namespace velmora::dialog_routes_test
