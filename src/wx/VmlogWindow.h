// The modeless native export settings dialog (layout object
// "VMLOGsettings"), reached by the main window as VmlogSettings: the source
// information an export to the native type may write in place of its
// source's (creation date, version information, original file name,
// description), kept in the settings' "vmlogSettings", and the check box
// that lets the next native export use it. The conversion dialog takes the
// choice back at every change of its own settings, so it never outlives
// one export. Load info fills the fields from the conversion dialog's first
// source (convert/VmlogSourceInfoRules.h).
//
// The main window creates it on first use and owns it; closing only hides
// it. GUI thread only. Controls are looked up by layout name at each use
// (convert/VmlogLayout.h); a missing one is reported at level 4 and its
// operation dropped.
#pragma once

#include <wx/dialog.h>

#include <memory>

#include "wx/VmlogSettings.h"
#include "wx/exportsettings/ExportSettingsFrame.h"

class ControlLookup;
class VelmoraStudio;

class VmlogWindow : public wxDialog, public VmlogSettings {
public:
  explicit VmlogWindow(std::unique_ptr<ExportSettingsFrame> frame);
  explicit VmlogWindow(VelmoraStudio* window);

  bool ReplaceSourceInfo() override;
  void ResetReplaceSourceInfo() override;
  // Fills the four fields from the settings.
  void LoadSettings();

private:
  ControlLookup Lookup();
  void InitializeTooltips();
  void OnCheckBoxEnable(wxCommandEvent& event);
  void OnTextChanged(wxCommandEvent& event);
  void OnButtonLoadInfo(wxCommandEvent& event);
  void OnButtonApply(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  std::unique_ptr<ExportSettingsFrame> frame_;
};
