// The modeless CSV export settings dialog: which columns the CSV files
// carry, one file per node or one for all, the information header, changed
// configurations, how missing values are filled, and the extra files (GNSS,
// raw status, dead-reckoning steps). It edits the settings record's
// "csvSettings" and the "pdrSettings" step file; the library gets the
// dead-reckoning settings at Apply, the writers get "csvSettings" from the
// conversion and logging dialogs.
//
// The layout object "CSVsettings" gives the window; the main window owns it
// (made at start-up); closing only hides it. GUI thread only.
#pragma once

#include <memory>

#include "wx/CSVSettings.h"
#include "wx/ColumnSettingsWindow.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/exportsettings/ExportSettingsFrame.h"

class CSVSettingsWindow : public ColumnSettingsWindow, public CSVSettings {
public:
  explicit CSVSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame);
  explicit CSVSettingsWindow(VelmoraStudio* window)
      : CSVSettingsWindow(MainWindowExportSettingsFrame(window)) {}

private:
  // Sets the option boxes from the stored settings; false when one is
  // missing.
  bool LoadOptions(const char* operation);

  void OnButtonApply(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
};
