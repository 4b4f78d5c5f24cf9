// The orientation filters' parameters: the Madgwick gain, the Valenti gains,
// the Kalman noises, the VQF time constants and thresholds, the gyroscope
// bias estimation. Every number is checked as the user types (an invalid one
// turns red and disables Apply); Apply stores the five filter records in the
// GUI settings (which algorithm runs, the compass, reset in rest and the
// initial yaw stay as the preferences set them) and hands the whole record to
// the library for every source and node. Close discards unapplied edits; the
// title bar's close only hides, keeping them.
//
// Made and held by the preferences dialog, which opens it on a page. GUI
// thread only.
#pragma once

#include <wx/dialog.h>

#include "dll/OrientationSettings.h"

class ControlLookup;
class DialogFrame;

class OrientationParametersDialog : public wxDialog {
public:
  // `frame` (the GUI settings, the status list) must outlive the dialog.
  OrientationParametersDialog(wxWindow* parent, DialogFrame& frame);

  // Shows the dialog on the page (one per algorithm, then the bias page); an
  // index past the last keeps the page shown before. Fitted on its first
  // showing.
  void ShowTab(unsigned page);
  void LoadSettings(const velmora::OrientationSettings& settings);
  void ValidateSettings(bool apply);
  void InitializeTooltips();

private:
  void OnButtonApply(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnButtonDefaults(wxCommandEvent& event);
  void OnTextChanged(wxCommandEvent& event);
  ControlLookup Lookup();

  DialogFrame& frame_;
  bool firstShow_ = true;
};
