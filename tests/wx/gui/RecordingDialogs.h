// Dialogs that take the registry's place in the GUI tests: each writes every
// call it gets as one line into one journal, in the order the main window's
// queued calls run, so a test compares what the dialogs heard and in which
// order.
#pragma once

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/ServiceCommands.h"
#include "dll/CalibrationSettings.h"
#include "wx/AboutDialog.h"
#include "wx/BVHSettings.h"
#include "wx/CSVSettings.h"
#include "wx/CalibrationDialog.h"
#include "wx/ConnectionDialog.h"
#include "wx/ConvertDialog.h"
#include "wx/DownloadDialog.h"
#include "wx/FillLossDialog.h"
#include "wx/FirmwareDialog.h"
#include "wx/IOConfigDialog.h"
#include "wx/LayoutWizardDialog.h"
#include "wx/LoggingDialog.h"
#include "wx/MATSettings.h"
#include "wx/MapDialog.h"
#include "wx/NodeConfirm.h"
#include "wx/PreferencesDialog.h"
#include "wx/ProjectManagerDialog.h"
#include "wx/ReplayDialog.h"
#include "wx/SchedulerDialog.h"
#include "wx/SensorSettingsBase.h"
#include "wx/ServiceDialog.h"
#include "wx/SocketDialog.h"
#include "wx/StatusDialog.h"
#include "wx/TrackerDialog.h"
#include "wx/UploadDialog.h"
#include "wx/V3DSettings.h"
#include "wx/VelmoraStudio.h"
#include "wx/VmlogSettings.h"

namespace velmora::recording_dialogs {

using Lines = std::vector<std::string>;

// Every call a recording dialog gets, as one line.
inline Lines& Journal() {
  // A function-local static in an inline function is one object for the whole program, so each
  // source file that includes this header sees the same journal. It has no lock: calls that
  // journal must not overlap from different threads.
  static Lines lines;
  return lines;
}

// Streams the parts one after the other with nothing between them, so callers carry the spaces
// inside their literals. Bools come out as 1 and 0: Note("Upload.NodeUpdate ", "COM3", " ", 7, "
// ", true) adds "Upload.NodeUpdate COM3 7 1".
template <class... Parts>
void Note(const Parts&... parts) {
  std::ostringstream line;
  ((line << parts), ...);
  Journal().push_back(line.str());
}

// Journal lines are UTF-8 whatever the locale, so a port name or file path with other than ASCII
// letters compares the same everywhere.
inline std::string Text(const wxString& text) { return text.utf8_string(); }

// "group/type" of a container; "null" for none.
inline std::string CommandName(const std::shared_ptr<VelmoraCommands>& commands) {
  if (!commands) return "null";
  // The group is an enumerator written as its number: group 2 with type 5 gives "2/5".
  return std::to_string(static_cast<int>(commands->GetGroup())) + "/" +
         std::to_string(commands->GetType());
}

// Same form as CommandName, for a service response; a null pointer still gives a full line, so a
// test can expect a call that came without a response.
inline std::string ResponseName(const std::shared_ptr<ServiceResponse>& response) {
  if (!response) return "null";
  return std::to_string(static_cast<int>(response->GetGroup())) + "/" +
         std::to_string(response->GetType());
}

// The sensor dialog's base without a window: the main window's calls are
// journalled, the derived dialog's slots do nothing.
struct RecordingSensorConfig : SensorConfigDialog {
  // Taking the main window here makes Recorder build this type with the window instead of through
  // make_shared. It also leaves the type without a default constructor, so Windowed cannot wrap
  // it.
  explicit RecordingSensorConfig(VelmoraStudio* window) : SensorConfigDialog(window) {}
  bool SelectInTree(const wxString&) override { return false; }
  void OnTreeSelect(wxTreeEvent&) override {}
  void OnNodeListClicked(wxListEvent&) override {}
  void AddSensorsToTree(const VelmoraConfig&, uint32_t) override {}
  // Answers false for every config type and leaves no line, so a test cannot see from the journal
  // that it was asked.
  bool IsConfigSelected(ConfigType) override { return false; }
  void ApplyCalibration(ConfigType, uint32_t, const wxString&, uint32_t,
                        const CalibrationResults&) override {}
  void SetStoreConfigMessage(const wxString&) override {}
  void SerialUpdate(const wxString& port, bool open, bool reload, bool statusChange) override {
    // The three flags are written without spaces as one group of digits: open, no reload and a
    // status change read "SensorConfig.SerialUpdate COM3 101".
    Note("SensorConfig.SerialUpdate ", Text(port), " ", open, reload, statusChange);
  }
  void NodeUpdate(const wxString& port, int node, bool removed) override {
    Note("SensorConfig.NodeUpdate ", Text(port), " ", node, " ", removed);
  }
  void ConfigUpdate(const wxString& port, uint32_t node,
                    std::shared_ptr<VelmoraConfig> config) override {
    // Records whether a config came, 1 or 0, and nothing of its contents; a null pointer is
    // therefore a valid argument.
    Note("SensorConfig.ConfigUpdate ", Text(port), " ", node, " ", config != nullptr);
  }
  void StoreConfigUpdate(const wxString& port, uint32_t node, bool stored) override {
    Note("SensorConfig.StoreConfigUpdate ", Text(port), " ", node, " ", stored);
  }
  void OnButtonGetAll(wxCommandEvent& event) override {
    // The id and the integer are what a test can check of the event; its string and its source
    // object are not written.
    Note("SensorConfig.OnButtonGetAll ", event.GetId(), " ", event.GetInt());
  }
  void OnCommandUpdate(const wxString& port, uint32_t node,
                       std::shared_ptr<ServiceResponse> response) override {
    Note("SensorConfig.OnCommandUpdate ", Text(port), " ", node, " ", ResponseName(response));
  }
};
// With no constructor that takes the main window, this type is default-constructed by Recorder, as
// are the recorders below that declare none.
struct RecordingIOConfig : IOConfigDialog {
  void SerialUpdate(const wxString& port, bool open) override {
    Note("IOConfig.SerialUpdate ", Text(port), " ", open);
  }
  void NodeUpdate(const wxString& port, int node, bool removed) override {
    Note("IOConfig.NodeUpdate ", Text(port), " ", node, " ", removed);
  }
  void StoreConfigUpdate(const wxString& port, uint32_t node,
                         const ServiceStoreConfigResponse& reply) override {
    // Of the reply, the result alone reaches the journal.
    Note("IOConfig.StoreConfigUpdate ", Text(port), " ", node, " ", reply.result);
  }
  void ConfigUpdate(const wxString& port, uint32_t node, std::shared_ptr<VelmoraConfig>) override {
    // Unlike the sensor dialog's line, this one does not say whether the config was null.
    Note("IOConfig.ConfigUpdate ", Text(port), " ", node);
  }
  void SetOutput(const wxString& port, uint32_t node, uint32_t ioPort, bool high) override {
    Note("IOConfig.SetOutput ", Text(port), " ", node, " ", ioPort, " ", high);
  }
  void UpdateIOToggleButton(bool enabled, bool high) override {
    // The two flags form one group: "10" is enabled and low, "01" is disabled and high.
    Note("IOConfig.UpdateIOToggleButton ", enabled, high);
  }
  void UpdateIOToolbar() override { Note("IOConfig.UpdateIOToolbar"); }
  void InitToolbar() override { Note("IOConfig.InitToolbar"); }
};
struct RecordingDownload : DownloadDialog {
  void OnSerialUpdate(const wxString& port, bool open, bool statusChange) override {
    // The digits after the port are open and then statusChange, so "01" is a closed port reported
    // with a status change.
    Note("Download.OnSerialUpdate ", Text(port), " ", open, statusChange);
  }
  void OnNodeUpdate(const wxString& port, int node, bool removed) override {
    Note("Download.OnNodeUpdate ", Text(port), " ", node, " ", removed);
  }
  // Leaves no line, so expected journals need not allow for it.
  void UpdateTimeouts() override {}
  void OnCommandUpdate(const wxString& port, uint32_t node,
                       std::shared_ptr<VelmoraCommands> commands) override {
    Note("Download.OnCommandUpdate ", Text(port), " ", node, " ", CommandName(commands));
  }
  void OnProgressUpdate(const wxString& port, uint32_t node, int value,
                        const wxString& text) override {
    // The text comes last because it may hold spaces itself; what follows the value is the text,
    // to the end of the entry.
    Note("Download.OnProgressUpdate ", Text(port), " ", node, " ", value, " ", Text(text));
  }
};
struct RecordingUpload : UploadDialog {
  void SerialUpdate(const wxString& port) override { Note("Upload.SerialUpdate ", Text(port)); }
  void NodeUpdate(const wxString& port, int node, bool removed) override {
    Note("Upload.NodeUpdate ", Text(port), " ", node, " ", removed);
  }
  void OnProgressUpdate(const wxString& port, uint32_t node, int value,
                        const wxString& text) override {
    Note("Upload.OnProgressUpdate ", Text(port), " ", node, " ", value, " ", Text(text));
  }
};
struct RecordingLogging : LoggingDialog {
  void SerialUpdate(const wxString& port, bool open, bool statusChange) override {
    Note("Logging.SerialUpdate ", Text(port), " ", open, statusChange);
  }
  void NodeUpdate(const wxString& port, int node, bool removed) override {
    Note("Logging.NodeUpdate ", Text(port), " ", node, " ", removed);
  }
  bool IsFlashLogging(const wxString&, uint32_t node) override {
    // Looks at the node number alone: a node in the set counts as logging on every port.
    return flashLoggingNodes.count(node) > 0;
  }
  // The nodes that log to flash.
  std::set<uint32_t> flashLoggingNodes;
  // What the logging state questions answer, and whether a start or stop
  // happens.
  bool fileLogging = false;
  // These two answers are independent of each other and of the port asked about, so a test can set
  // combinations such as an active timer without a running log.
  bool fileTimerActive = false;
  bool startStopHappens = true;
  bool IsFileLogging(const wxString&) override { return fileLogging; }
  bool IsFileTimerActive(const wxString&) override { return fileTimerActive; }
  // Records the request and returns startStopHappens, but leaves fileLogging as it was. A test
  // that wants the main window to find the log running afterwards has to set fileLogging itself.
  bool StartStopFileLogging(const wxString& port, bool start, int32_t reason) override {
    Note("Logging.StartStopFileLogging ", Text(port), " ", start, " ", reason);
    return startStopHappens;
  }
  void ShowTab(unsigned page) override { Note("Logging.ShowTab ", page); }
  void UpdateFlashTimer(const wxString& port, uint32_t node, int64_t seconds) override {
    Note("Logging.UpdateFlashTimer ", Text(port), " ", node, " ", seconds);
  }
  void LoadLoggingSettings() override { Note("Logging.LoadLoggingSettings"); }
  void InitToolbarAndBitmaps() override { Note("Logging.InitToolbarAndBitmaps"); }
  void FlashLoggingUpdate(const wxString& port, uint32_t node, bool success, bool logging,
                          bool stateReply) override {
    // The last group is success, logging and stateReply in that order: "110" is a successful call
    // with logging on that is no reply to a state question.
    Note("Logging.FlashLoggingUpdate ", Text(port), " ", node, " ", success, logging, stateReply);
  }
  void UpdateFlashNode(const wxString& port, uint32_t node) override {
    Note("Logging.UpdateFlashNode ", Text(port), " ", node);
  }
};
struct RecordingNodeConfirm : NodeConfirm {
  // The interface passes no port here, so the line cannot tell which port opened or closed.
  void SerialUpdate(bool open) override { Note("NodeConfirm.SerialUpdate ", open); }
  void NodeUpdate(const wxString& port, int node, bool removed) override {
    Note("NodeConfirm.NodeUpdate ", Text(port), " ", node, " ", removed);
  }
  // The action is written as its plain number.
  void SetConfirmAction(int action) override { Note("NodeConfirm.SetConfirmAction ", action); }
};
struct RecordingService : ServiceDialog {
  void SerialUpdate() override { Note("Service.SerialUpdate"); }
  void NodeUpdate(const wxString& port, int node, bool removed) override {
    Note("Service.NodeUpdate ", Text(port), " ", node, " ", removed);
  }
  void ReceivedServiceResponse(const wxString& port, uint32_t node,
                               std::shared_ptr<ServiceResponse> response) override {
    Note("Service.ReceivedServiceResponse ", Text(port), " ", node, " ", ResponseName(response));
  }
};
struct RecordingScheduler : SchedulerDialog {
  void SerialUpdate() override { Note("Scheduler.SerialUpdate"); }
  void NodeUpdate(const wxString& port, int node, bool removed) override {
    Note("Scheduler.NodeUpdate ", Text(port), " ", node, " ", removed);
  }
  // The call brings neither port nor node, so the line holds just the command's group and type, or
  // "null".
  void OnCommandUpdate(std::shared_ptr<VelmoraCommands> commands) override {
    Note("Scheduler.OnCommandUpdate ", CommandName(commands));
  }
};
struct RecordingFirmware : FirmwareDialog {
  void SerialUpdate(const wxString& port, bool open, bool statusChange) override {
    Note("Firmware.SerialUpdate ", Text(port), " ", open, statusChange);
  }
  void NodeUpdate(const wxString& port, int node, bool removed) override {
    Note("Firmware.NodeUpdate ", Text(port), " ", node, " ", removed);
  }
  void ReceivedServiceResponse(const wxString& port, uint32_t node,
                               std::shared_ptr<ServiceResponse> response) override {
    Note("Firmware.ReceivedServiceResponse ", Text(port), " ", node, " ", ResponseName(response));
  }
  // Records the path without opening the file, so a test may name one that does not exist.
  void LoadFile(const wxString& path) override { Note("Firmware.LoadFile ", Text(path)); }
};
struct RecordingFillLoss : FillLossDialog {
  void OnSerialUpdate(const wxString& port, bool open, bool statusChange) override {
    Note("FillLoss.OnSerialUpdate ", Text(port), " ", open, statusChange);
  }
  void OnProgressUpdate(const wxString& port, uint32_t node, int type, int value,
                        const wxString& text) override {
    // The numbers are node, type and value, in that order: "FillLoss.OnProgressUpdate COM3 7 1 50
    // done" is node 7, type 1, value 50.
    Note("FillLoss.OnProgressUpdate ", Text(port), " ", node, " ", type, " ", value, " ",
         Text(text));
  }
  // What the question of an active job answers.
  bool fillLossActive = false;
  // Gives the same answer for every port and writes no line. CreateFillLossItem does not change
  // the flag, so a created job counts as active once the test says so.
  bool IsFillLossActive(const wxString&) override { return fillLossActive; }
  void CreateFillLossItem(const wxString& file, const wxString& port, bool convert) override {
    Note("FillLoss.CreateFillLossItem ", Text(file), " ", Text(port), " ", convert);
  }
  void UpdateFillLossText(const wxString& text) override {
    Note("FillLoss.UpdateFillLossText ", Text(text));
  }
};
struct RecordingTracker : TrackerDialog {
  void OnSerialUpdate() override { Note("Tracker.OnSerialUpdate"); }
  void OnNodeUpdate(const wxString& port, int node, bool removed) override {
    Note("Tracker.OnNodeUpdate ", Text(port), " ", node, " ", removed);
  }
  // The GUI timer's calls come with its ticks: not journalled.
  void UpdateNode(int, const Sample&) override {}
  void Update() override {}
  void UpdateSettings() override {}
  void SaveGeometry() override {}
  // The journal has the short form "Tracker.Show", not the method's name; an expected line must be
  // spelled as it is here. Some entries of the dialogs below are shortened in the same way, such
  // as "Connection.Raise" and "Replay.Start".
  void ShowTracker() override { Note("Tracker.Show"); }
};
struct RecordingConvert : ConvertDialog {
  void OnProgressUpdate(const wxString& port, int type, int value, const wxString& text) override {
    Note("Convert.OnProgressUpdate ", Text(port), " ", type, " ", value, " ", Text(text));
  }
  void StartConvert(const wxString& file, bool notifyFillLoss) override {
    // Starts no job and leaves convertActive alone; the test sets that flag when it wants a
    // running conversion.
    Note("Convert.StartConvert ", Text(file), " ", notifyFillLoss);
  }
  void AddSourceFile(const wxString& path) override { Note("Convert.AddSourceFile ", Text(path)); }
  // What the question of an active job answers.
  bool convertActive = false;
  bool IsConvertActive() override { return convertActive; }
  // What GetSourceFiles returns, as a copy. AddSourceFile does not append to it: the journal shows
  // the added path, while the list stays as the test filled it.
  std::vector<wxString> sources;
  std::vector<wxString> GetSourceFiles() override { return sources; }
  void UpdateConvertGUIItems() override { Note("Convert.UpdateConvertGUIItems"); }
};
struct RecordingVmlogSettings : VmlogSettings {
  bool replace = false;
  bool ReplaceSourceInfo() override { return replace; }
  // Besides being recorded, the reset takes effect, because the next ReplaceSourceInfo has to
  // answer false; without that, a flag set once by the test would hold for every later question.
  void ResetReplaceSourceInfo() override {
    Note("Vmlog.ResetReplaceSourceInfo");
    replace = false;
  }
};

// The connection dialog: descriptions of known ports. A real dialog window
// (without the system's inhibitor or port lists) whose operations for the
// main window record instead.
struct RecordingConnection : ConnectionDialog {
  // The base receives the main window, so this type too is built by Recorder with new and not
  // through make_shared.
  explicit RecordingConnection(VelmoraStudio* window)
      : ConnectionDialog(window, nullptr, AvailablePorts::Sources{}) {}
  std::map<wxString, wxString> descriptions;
  void RaiseDialog() override { Note("Connection.Raise"); }
  void LoadConnections() override {}
  wxString GetPortDescription(const wxString& port) override {
    // Uses find because operator[] would add an empty entry for each unknown port asked about;
    // such a port gets an empty description.
    const auto it = descriptions.find(port);
    return it == descriptions.end() ? wxString() : it->second;
  }
  void ShowAvailableConnections(wxCommandEvent&) override { Note("Connection.ShowAvailable"); }
  void StartConnection(const wxString& port) override { Note("Connection.Start ", Text(port)); }
  void StopConnection(const wxString& port) override { Note("Connection.Stop ", Text(port)); }
  void StatusUpdate(const wxString& port, bool open, const wxString& message) override {
    Note("Connection.StatusUpdate ", Text(port), " ", open, " ", Text(message));
  }
};

// The public fields are the dialog's state as the main window sees it. They start as a real-time
// replay that is not running and has an empty port name, and the methods here do not change them.
struct RecordingReplay : ReplayDialog {
  wxString port;
  bool realTime = true;
  bool replaying = false;
  bool paused = false;
  std::map<uint32_t, DeviceInfo> records;
  wxString GetReplayPort() override { return port; }
  bool IsRealTime() override { return realTime; }
  bool IsPaused() override { return paused; }
  bool IsReplaying() override { return replaying; }
  // Writes the string the event carries and leaves replaying as it is, so IsReplaying keeps its
  // answer until the test changes the field. OnButtonStop works the same way.
  void OnButtonStart(wxCommandEvent& event) override {
    Note("Replay.Start ", Text(event.GetString()));
  }
  void OnButtonStop(wxCommandEvent&) override { Note("Replay.Stop"); }
  DeviceInfo GetDeviceInfo(uint32_t node) override {
    // A node without a record gets a default-constructed DeviceInfo, and the lookup adds nothing
    // to records.
    const auto it = records.find(node);
    return it == records.end() ? DeviceInfo() : it->second;
  }
  // The parameter has its own name so that it does not hide the member port, which is the answer
  // of GetReplayPort and is not touched by this call.
  void OnSerialUpdate(const wxString& serialPort, bool open) override {
    Note("Replay.OnSerialUpdate ", Text(serialPort), " ", open);
  }
  void OnProgressUpdate(const wxString& progressPort, int value) override {
    Note("Replay.OnProgressUpdate ", Text(progressPort), " ", value);
  }
};

// The status dialog: status samples go to the journal with their readings;
// the GUI timer's calls come with its ticks and are not journalled.
struct RecordingStatus : StatusDialog {
  void AddSample(uint32_t node, int64_t, const Sample& sample) override {
    // Each reading brings its own leading space, so a sample with raw values 120 under key 3 and
    // 98 under key 5 gives "Status.AddSample 7 3=120 5=98" for node 7, and one without readings
    // ends after the node. The time is not written.
    std::string readings;
    for (const auto& [key, value] : sample.status)
      readings += " " + std::to_string(key) + "=" + std::to_string(value.raw);
    Note("Status.AddSample ", node, readings);
  }
  void AddSamples(const std::map<uint32_t, std::vector<Sample>>&) override {}
  void AddAverageValue(uint32_t, int64_t, double) override {}
  void AddLinkStatistics(uint32_t, int64_t, uint32_t, double) override {}
  void AddGap(uint32_t, int64_t) override {}
  // Answers 0 for every node, also after AddSample has recorded samples of it.
  int64_t GetLastUpdate(uint32_t) override { return 0; }
  void AddNode(int, uint32_t) override {}
  void Clear() override {}
  void UpdatePlots() override {}
  void StoreAxisSettings() override {}
  void UpdateColours() override { Note("Status.UpdateColours"); }
  void UpdateAxisLabels() override {}
};

struct RecordingAbout : AboutDialog {
  // The text GetFirmwareUpdateText hands back for any port and device; the line it writes shows
  // which node was asked about.
  wxString update;
  wxString GetFirmwareUpdateText(const wxString& port, const DeviceInfo& info) override {
    Note("About.FirmwareUpdateText ", Text(port), " ", info.GetNodeID());
    return update;
  }
  void OpenManual() override { Note("About.OpenManual"); }
  void CheckForUpdates(bool automatic) override { Note("About.CheckForUpdates ", automatic); }
  void OpenDownloadSite() override { Note("About.OpenDownloadSite"); }
};

struct RecordingPreferences : PreferencesDialog {
  void ShowTab(const wxString& page) override { Note("Preferences.ShowTab ", Text(page)); }
  void RevertAll() override { Note("Preferences.RevertAll"); }
  void FillNodeBox() override { Note("Preferences.FillNodeBox"); }
};
// Adds no override and so no journal lines of its own.
struct RecordingCalibration : CalibrationDialog {};
struct RecordingSocket : SocketDialog {
  // Notes that the call came, but not the options passed.
  void Initialize(const boost::program_options::variables_map&) override {
    Note("Socket.Initialize");
  }
  // Callers get a null listener, so no stream can be followed through this dialog.
  std::shared_ptr<StreamListener> GetStreamListener() const override { return nullptr; }
};
struct RecordingProjectManager : ProjectManagerDialog {
  void ShowManager() override { Note("ProjectManager.ShowManager"); }
  void InitToolbar() override { Note("ProjectManager.InitToolbar"); }
};
struct RecordingLayoutWizard : LayoutWizardDialog {
  void ShowLayoutWizard() override { Note("LayoutWizard.Show"); }
  void ApplyPlotLayout(const wxString& name) override {
    Note("LayoutWizard.ApplyPlotLayout ", Text(name));
  }
  void SetCellGraph(const GraphSpec&) override {}
  void RenameGraphLabel(const wxString&, const wxString&) override {}
};
// The other export settings dialogs carry no operation of their own.
template <class Interface>
struct RecordingExportSettings : Interface {};
// Of the overrides here, UpdateNodeVisibility alone is journalled; samples, tracks and layers pass
// without a line, so a test that feeds data need not expect entries from the map.
struct RecordingMapDialog : MapDialog {
  void AddGPSSample(const wxString&, uint32_t, const Sample&) override {}
  void AddGPSSamples(const std::map<uint32_t, std::vector<Sample>>&) override {}
  void ClearTracks() override {}
  void RedrawTracks() override {}
  void SaveGeometry() override {}
  void UpdateTracks() override {}
  void AutoFitPDRPlot() override {}
  void AddNodeLayers(int, uint32_t) override {}
  void RemoveNodeLayers() override {}
  void SaveAxisLocks() override {}
  void UpdateNodeVisibility() override { Note("Map.UpdateNodeVisibility"); }
  void UpdateAxisLabels() override {}
  void InitializePDR() override {}
};

// A recording dialog that is also a top-level window, as the registry's
// dialogs are: the main window can raise it, and a test sees it shown.
template <class Recording>
struct Windowed : wxDialog, Recording {
  // Recording is missing from the initializer list and is therefore default-constructed, which
  // rules out recorders that need the main window. The window becomes the wxDialog's parent.
  explicit Windowed(VelmoraStudio* window) : wxDialog(window, wxID_ANY, "Recording") {}
};

// Makes a creator for a recorder with a window of its own. When made is given, each run of the
// creator writes the new dialog's address there, so that variable must outlive the creator; the
// pointer carries no ownership.
template <class Dialog, class Recording>
VelmoraStudio::DialogCreator<Dialog> WindowedRecorder(Windowed<Recording>** made = nullptr) {
  return [made](VelmoraStudio* window) {
    auto* dialog = new Windowed<Recording>(window);
    if (made) *made = dialog;
    // Since wxDialog is the first base, the cast moves the pointer to the Dialog part of the
    // object. The shared pointer deletes through that type, so Dialog needs a virtual destructor
    // for the window part to be destroyed as well.
    return std::shared_ptr<Dialog>(static_cast<Dialog*>(dialog));
  };
}

// Makes a creator for a recorder without the added window of Windowed. The address stored through
// made stays valid while some shared pointer still holds the dialog; a second run of the creator
// overwrites it.
template <class Dialog, class Recording>
VelmoraStudio::DialogCreator<Dialog> Recorder(Recording** made = nullptr) {
  return [made](VelmoraStudio* window) {
    std::shared_ptr<Recording> dialog;
    // Decided at compile time for each Recording: RecordingConnection takes the main window,
    // RecordingIOConfig does not. The branch not taken is never instantiated, so neither kind
    // needs the other's constructor.
    if constexpr (std::is_constructible_v<Recording, VelmoraStudio*>)
      dialog = std::shared_ptr<Recording>(new Recording(window));
    else
      dialog = std::make_shared<Recording>();
    if (made) *made = dialog.get();
    return dialog;
  };
}

// Puts a recording dialog in the registry's place while it lives (the
// journal emptied first), then gives the registry its creator back. A test
// fixture's member: the main window has closed by the time it goes.
template <class Dialog, class Recording>
class RecordingInPlace {
public:
  // Must run before the main window asks for its dialogs, or the window gets them from the earlier
  // creator. Setting the new creator returns the one it replaces, which is kept for the
  // destructor.
  RecordingInPlace() {
    Journal().clear();
    previous_ = VelmoraStudio::SetDialogCreator<Dialog>(Recorder<Dialog, Recording>());
  }
  // Two of these for the same Dialog must go in reverse order: the second has kept the first one's
  // recorder, and the first has kept the registry's creator. Members of a fixture are destroyed
  // that way.
  ~RecordingInPlace() { VelmoraStudio::SetDialogCreator<Dialog>(previous_); }
  // A copy would put the creator back a second time at the end of its own life, possibly over one
  // set since.
  RecordingInPlace(const RecordingInPlace&) = delete;
  RecordingInPlace& operator=(const RecordingInPlace&) = delete;

private:
  // The creator that was in force before this object, held for as long as the recorder stands in
  // for it.
  VelmoraStudio::DialogCreator<Dialog> previous_;
};

}  // namespace velmora::recording_dialogs
