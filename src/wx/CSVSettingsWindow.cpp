/*
 * Fills a dialog with the stored CSV export options and writes them back on Apply. The constructor
 * checks that the controls exist, binds the handlers and loads the stored values; Apply copies the
 * boxes into the settings and passes the dead-reckoning part on to the library, while Close
 * reloads the stored values over the edits. Both end by hiding the window. Loading and applying
 * find the option boxes by their position in the layout table, so the two must agree on its order.
 */
#include "wx/CSVSettingsWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/xrc/xmlres.h>

#include <vector>

#include "calc/pdr/PDR_API.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/exportsettings/CSVSettingsLayout.h"
#include "wx/exportsettings/CSVSettingsRules.h"

namespace csv_layout = csv_settings_layout;

namespace {

int CsvControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// The option boxes of the layout table, in its order; null for one that is
// missing (the lookup then reports).
std::vector<wxCheckBox*> CsvFindOptions(ControlLookup& look) {
  std::vector<wxCheckBox*> boxes;
  for (const XrcControl& control : csv_layout::kOptionBoxes)
    boxes.push_back(look.Find<wxCheckBox>(control));
  return boxes;
}

}  // namespace

CSVSettingsWindow::CSVSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame)
    : ColumnSettingsWindow(std::move(frame), {csv_layout::kObject, "CSVSettings", "CSV Settings",
                                              ColumnDialog::Csv}) {
  ControlLookup look = Lookup();
  // The boxes found here are not kept; the search lets Complete report a missing one before any
  // handler is bound.
  for (const XrcControl& control : csv_layout::kOptionBoxes) look.Find<wxCheckBox>(control);
  columnBoxes_.FindExpertOnly(look);
  if (!look.Complete("Constructor")) return;

  BindFirstShowFit(this, {});
  Bind(wxEVT_CLOSE_WINDOW, &CSVSettingsWindow::OnClose, this);
  Bind(wxEVT_BUTTON, &CSVSettingsWindow::OnButtonApply, this, CsvControlId(csv_layout::kApply));
  Bind(wxEVT_BUTTON, &CSVSettingsWindow::OnButtonClose, this, CsvControlId(csv_layout::kClose));

  VelmoraStudioConfig& settings = frame_->GetSettings();
  // The header's level follows the user mode.
  settings.csvSettings.includeInfo =
      NormalisedIncludeInfo(settings.csvSettings.includeInfo, frame_->GetUserMode());
  LoadOptions("Constructor");
  LoadColumns(settings.csvSettings.columns);
  for (const XrcControl& control : csv_layout::kExpertOptions)
    if (auto* box = FindLayoutControl<wxCheckBox>(this, control)) box->Show(IsExpert());
  SetTooltips(TipsOf(csv_layout::kTooltips));
}

bool CSVSettingsWindow::LoadOptions(const char* operation) {
  ControlLookup look = Lookup();
  const std::vector<wxCheckBox*> boxes = CsvFindOptions(look);
  if (!look.Complete(operation)) return false;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  const velmora::LogWriterCSVSettings& csv = settings.csvSettings;
  // One value per entry of kOptionBoxes, in the same order as the indexes in OnButtonApply. The
  // loop below runs over the boxes, so a box added to the table needs a value here too.
  const bool values[] = {csv.perNode,
                         csv.usePrevious,
                         csv.includeInfo != 0,
                         csv.includeAllConfigurations,
                         csv.onlyValidTimestamps,
                         csv.onlyWithSamples,
                         csv.interpolateMissingSample,
                         settings.pdrSettings.enableLogging};
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->SetValue(values[i]);
  return true;
}

void CSVSettingsWindow::OnButtonApply(wxCommandEvent&) {
  ControlLookup look = Lookup();
  const std::vector<wxCheckBox*> boxes = CsvFindOptions(look);
  if (!look.Complete("OnButtonApply")) return;
  // When this returns false, the options below stay as stored and the dialog stays open.
  if (!SaveColumnSettings()) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  velmora::LogWriterCSVSettings& csv = settings.csvSettings;
  csv.columns = columns_;
  csv.perNode = boxes[0]->GetValue();
  csv.usePrevious = boxes[1]->GetValue();
  // The box says only yes or no; the level behind it depends on the user mode.
  csv.includeInfo = CsvIncludeInfoLevel(boxes[2]->GetValue(), frame_->GetUserMode());
  csv.includeAllConfigurations = boxes[3]->GetValue();
  csv.onlyValidTimestamps = boxes[4]->GetValue();
  csv.onlyWithSamples = boxes[5]->GetValue();
  csv.interpolateMissingSample = boxes[6]->GetValue();
  settings.pdrSettings.enableLogging = boxes[7]->GetValue();
  // The defaults of every source, so a step file follows the box.
  velmora::pdr::SetSettings(settings.pdrSettings, L"", 0);
  Hide();
}

void CSVSettingsWindow::OnButtonClose(wxCommandEvent&) {
  ControlLookup look = Lookup();
  // Called for its lookups alone: a missing box is recorded in look, and then nothing is reloaded
  // or hidden.
  CsvFindOptions(look);
  if (!look.Complete("OnButtonClose")) return;
  // Edits that were not applied are dropped here, so the dialog shows the stored settings when it
  // is next opened.
  LoadColumnSettings();
  LoadOptions("OnButtonClose");
  Hide();
}

void CSVSettingsWindow::OnClose(wxCloseEvent&) {
  // Not passed on: closing only hides the dialog.
  wxCommandEvent close;
  OnButtonClose(close);
}
