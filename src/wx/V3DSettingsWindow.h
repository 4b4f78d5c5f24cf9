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

#include <wx/dialog.h>

#include <memory>

#include "dll/LogColumns.h"
#include "wx/ColumnCheckBoxes.h"
#include "wx/V3DSettings.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/exportsettings/ExportSettingsFrame.h"

class ControlLookup;

class V3DSettingsWindow : public wxDialog, public V3DSettings {
public:
  explicit V3DSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame);
  explicit V3DSettingsWindow(VelmoraStudio* window)
      : V3DSettingsWindow(MainWindowExportSettingsFrame(window)) {}

private:
  ControlLookup Lookup();
  // The check boxes and text fields from the stored settings.
  void FillFields(const char* operation);
  void LoadColumnSettings();
  bool SaveColumnSettings();
  void InitializeTooltips();
  // Marks each checked field red or gives it the default background; true
  // when all are valid.
  bool MarkFields(const char* operation);

  void OnTextChanged();
  void OnCheckBoxMerge();
  void OnButtonApply(wxCommandEvent& event);
  void OnButtonClose();

  std::unique_ptr<ExportSettingsFrame> frame_;
  const ColumnCheckBoxes columnBoxes_{this, ColumnDialog::V3d, "V3Dsettings"};
  velmora::LogColumns columns_;
};
