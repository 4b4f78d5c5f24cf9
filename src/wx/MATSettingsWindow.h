// The modeless MAT export settings dialog: the name of the structure that
// holds all data, the largest number of samples per node when recording
// straight to MAT, the file version, compression and the columns. It edits
// the settings record's "matSettings"; the writers get it from the
// conversion and logging dialogs.
//
// An invalid name or count is marked red with its rule as tooltip; Apply
// stores what is valid and stays open while anything is not.
//
// The layout object "MATsettings" gives the window; the main window owns it
// (made at start-up); closing only hides it. GUI thread only.
#pragma once

#include <memory>

#include "wx/ColumnSettingsWindow.h"
#include "wx/MATSettings.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/exportsettings/ExportSettingsFrame.h"

class MATSettingsWindow : public ColumnSettingsWindow, public MATSettings {
public:
  explicit MATSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame);
  explicit MATSettingsWindow(VelmoraStudio* window)
      : MATSettingsWindow(MainWindowExportSettingsFrame(window)) {}

private:
  // The name, count, version and compression from the stored settings.
  void FillFields(const char* operation);
  void InitializeTooltips();

  void OnTextChanged();
  void OnVersionChoice();
  void OnButtonApply(wxCommandEvent& event);
  void OnButtonClose();
};
