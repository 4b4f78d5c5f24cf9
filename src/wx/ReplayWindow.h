// The replay dialog's window: the layout object "Replay", in which a user
// plays a recorded vmlog or CSV log back through the library as a live
// source (the pseudo-port "log:" and the path, paced to a number of samples
// a second, paused, resumed and stopped here or by the main window's Connect
// and Pause tools), or analyses it on a worker thread for gaps, duplicates
// and rollbacks, with a summary per node and, when asked, the whole file in
// the plots.
//
// The rules, the state machine and the analysis thread are ReplayRules';
// this window reads its controls into them, shows what they decide and
// serves them as their host: status rows, the pseudo-port's state and
// selection, the results area and gauge, its own queue for the thread's
// calls (dropped when the window goes). The main window makes it at
// start-up (both user modes) and keeps it until it closes; closing only
// hides it, and a replay or an analysis goes on. Its destruction joins a
// running analysis; a real-time replay is left to the library.
//
// GUI thread only; the frame outlives the window.
#pragma once

#include <wx/dialog.h>

#include <memory>

#include "wx/ReplayDialog.h"
#include "wx/replay/ReplayFrame.h"
#include "wx/replay/ReplayHost.h"
#include "wx/replay/ReplayRules.h"

class ControlLookup;
class VelmoraStudio;
class wxInfoBarGeneric;

class ReplayWindow : public wxDialog, public ReplayDialog, private ReplayHost {
public:
  explicit ReplayWindow(std::unique_ptr<ReplayFrame> frame);
  explicit ReplayWindow(VelmoraStudio* window);
  ~ReplayWindow() override;

  // ReplayDialog: what the main window calls.
  wxString GetReplayPort() override { return rules_.GetReplayPort(); }
  bool IsRealTime() override;
  bool IsPaused() override { return rules_.IsPaused(); }
  bool IsReplaying() override { return rules_.IsReplaying(); }
  // Start, pause or resume; with a path (the Connect tool on a "log:" port)
  // another file or a running replay is stopped first.
  void OnButtonStart(wxCommandEvent& event) override;
  void OnButtonStop(wxCommandEvent& event) override;
  velmora::DeviceInfo GetDeviceInfo(uint32_t node) override { return rules_.GetDeviceInfo(node); }
  void OnSerialUpdate(const wxString& port, bool open) override;
  void OnProgressUpdate(const wxString& port, int value) override;

  // The results area: appends the text, or with `clear` empties it.
  void PrintLine(const wxString& text, bool clear) override;
  void UpdateProgress(int percent) override;

  // The controls from the settings, and back. SaveSettings checks the file,
  // the rate and the node count, marks what is wrong and shows why in the
  // info bar; true when they were valid and stored.
  void LoadSettings();
  bool SaveSettings(bool sliderMoved, bool rateOrNodesChanged);
  // The controls for the state and the file; the toolbar follows.
  void UpdateGUIItems();

  // The controls, as the user works them.
  void OnButtonFileSource(wxCommandEvent& event);
  void OnSettingChanged(wxCommandEvent& event);
  void OnModeSelect(wxCommandEvent& event);
  void OnAnalysisCheckbox(wxCommandEvent& event);
  void OnButtonPlot(wxCommandEvent& event);
  void OnButtonClear(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);

  const ReplayRules& Rules() const { return rules_; }
  wxInfoBarGeneric* GetInfoBar() const { return infoBar_; }

private:
  ControlLookup Lookup();
  void Report(const char* operation);
  void InitializeTooltips();
  void ShowInfoMessage(const wxString& text);
  // UpdateGUIItems without the toolbar: while the window is being made the
  // main window's registry does not hold it yet, and the toolbar would ask
  // the registry for it.
  void UpdateControls();

  // ReplayHost, for the rules.
  void AddStatusMessage(int level, const wxString& text) override;
  void SetPortOpen(const wxString& port, bool open) override;
  void SelectPort(const PortInfo& port) override;
  void RemovePortDeviceInfo(const wxString& port) override;
  std::vector<std::shared_ptr<velmora::StreamListener>> FrameListeners() override;
  void PlotReplaySamples(const wxString& port,
                         const std::map<uint32_t, std::vector<velmora::Sample>>& samples) override;
  void Post(std::function<void()> call) override;
  void AnalysisEnded() override;

  std::unique_ptr<ReplayFrame> frame_;
  wxInfoBarGeneric* infoBar_ = nullptr;
  // Change events while the constructor fills the controls are not the
  // user's.
  bool loading_ = true;
  ReplayRules rules_;  // last: joins a running analysis before the rest goes
};
