// The modeless V3D export settings dialog: what a missing value is written
// as, the data owner, the point-rate and analog-rate time signals with their
// start times, the columns, and the merging of several source logs before
// a conversion (which the conversion dialog uses). It edits the settings
// record's "v3dSettings" and the three merge settings.
//
// An invalid field is marked red; Apply stores what is valid, has the
// conversion dialog follow the merge settings and stays open while anything
// is invalid.
//
// The layout object "V3Dsettings" gives the window; the main window owns it
// (made at start-up); closing only hides it. GUI thread only.
#pragma once

#include <memory>

#include "wx/ColumnSettingsWindow.h"
#include "wx/V3DSettings.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/exportsettings/ExportSettingsFrame.h"

class V3DSettingsWindow : public ColumnSettingsWindow, public V3DSettings {
public:
  explicit V3DSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame);
  explicit V3DSettingsWindow(VelmoraStudio* window)
      : V3DSettingsWindow(MainWindowExportSettingsFrame(window)) {}

private:
  // The check boxes and text fields from the stored settings.
  void FillFields(const char* operation);
  // Marks each checked field red or gives it the default background; true
  // when all are valid.
  bool MarkFields(const char* operation);

  void OnTextChanged();
  void OnCheckBoxMerge();
  void OnButtonApply(wxCommandEvent& event);
  void OnButtonClose();
};
