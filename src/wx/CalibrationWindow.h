// The calibration window: the layout object "Calibration", in which a user
// calibrates the accelerometer, compass and gyroscope of every node of a
// recorded log, sees each result rated, plots it and copies it into the
// node's sensor configuration (through the sensor dialog, which sends
// nothing until the user does).
//
// The main window makes it once at start-up (both user modes) and keeps it
// until it closes; closing only hides it. It takes no port or node events:
// its node choice lists the nodes of its own last run. The library's
// calibration calls run on the GUI thread behind a busy window; the library
// keeps the run's calibration under the log's name until the window closes
// or a run on another file starts. GUI thread only; the main window outlives
// the window.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "dll/CalibrationSettings.h"
#include "wx/CalibrationDialog.h"
#include "wx/ControlLookup.h"
#include "wx/DialogInfoBar.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/calibration/CalibrationFrame.h"

class GraphDialog;
class VelmoraStudio;
class wxInfoBarGeneric;

class CalibrationWindow : public wxDialog, public CalibrationDialog {
public:
  // Results of the last run: node, then calibration sensor (0 accelerometer,
  // 1 compass, 2 gyroscope).
  using Results = std::map<uint32_t, std::map<int, velmora::CalibrationResults>>;

  explicit CalibrationWindow(std::unique_ptr<CalibrationFrame> frame);
  explicit CalibrationWindow(VelmoraStudio* window)
      : CalibrationWindow(MainWindowCalibrationFrame(window)) {}
  ~CalibrationWindow() override;

  // The controls from the settings; the log file's path only when asked.
  void LoadSettings(bool withFile);
  // The node choice from the results, the shown result, and which controls
  // are enabled.
  void UpdateGUI();
  // Writes the result labels; false when a shown value is unusable.
  bool UpdateResults();
  // The sensor of the selected results page; the node of the selected choice
  // item (0xffff when none).
  int GetSensor();
  uint32_t GetNodeID();
  // Error (wxICON_ERROR) or warning (wxICON_WARNING) in the info bar.
  void ShowInfoMessage(const wxString& text, int flags);
  void HideGyroscope();
  void InitializeTooltips();

  // The buttons, as the user presses them.
  void OnButtonCalibrate(wxCommandEvent& event);
  void OnButtonShowPlot(wxCommandEvent& event);
  void OnButtonUseResult(wxCommandEvent& event);
  void OnButtonLoadDefaults(wxCommandEvent& event);
  void OnButtonFileSource(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnUseFilter(wxCommandEvent& event);
  void OnInfoBarHide();

  const Results& GetResults() const { return results_; }
  // Shows results as a run would have left them (for tests of the rating).
  void ShowResults(Results results);
  const std::vector<uint32_t>& GetNodeIDs() const { return nodeIDs_; }
  GraphDialog* GetGraphDialog() const { return graphDialog_.get(); }
  wxInfoBarGeneric* GetInfoBar() const { return infoBar_; }

private:
  // Lookups that report what they miss under this window's name.
  ControlLookup Lookup();
  void Report(const char* operation);
  // Whether the user mode or the settings show the gyroscope.
  bool ShowsGyroscope() const;

  std::unique_ptr<CalibrationFrame> frame_;
  std::shared_ptr<GraphDialog> graphDialog_;
  wxInfoBarGeneric* infoBar_ = nullptr;
  std::vector<uint32_t> nodeIDs_;
  Results results_;
};
