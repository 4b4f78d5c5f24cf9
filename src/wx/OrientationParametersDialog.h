// The orientation filters' parameters: the Madgwick gain, the Valenti gains,
// the Kalman noises, the VQF time constants and thresholds, the gyroscope
// bias estimation. Every number is checked as the user types (an invalid one
// turns red and disables Apply); Apply stores the five filter records in the
// GUI settings (which algorithm runs, the compass, reset in rest and the
// initial yaw stay as the preferences set them) and hands the whole record to
// the library for every source and node. Each section's defaults button
// shows the library defaults there. Close discards unapplied edits; the
// title bar's close only hides, keeping them.
//
// Made and held by the preferences dialog, which opens it on a page. GUI
// thread only.
#pragma once

#include "dll/OrientationSettings.h"
#include "wx/ParameterDialog.h"

class OrientationParametersDialog : public ParameterDialog<velmora::OrientationSettings> {
public:
  // `frame` (the GUI settings, the status list) must outlive the dialog.
  OrientationParametersDialog(wxWindow* parent, DialogFrame& frame);

  // Shows the dialog on the page (one per algorithm, then the bias page); an
  // index past the last keeps the page shown before. Fitted on its first
  // showing.
  void ShowTab(unsigned page);

private:
  velmora::OrientationSettings& Stored() override;
  velmora::OrientationSettings ReadingStart() override;
  void Store(const velmora::OrientationSettings& reading) override;
  void OnButtonDefaults(wxCommandEvent& event);

  bool firstShow_ = true;
};
