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

XrcControl CsvBoxControl(const ColumnBox& box) {
  return {box.name, "wxCheckBox", csv_layout::kObject};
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
    : frame_(std::move(frame)) {
  wxWindow* parent = frame_->Window();
  if (!wxXmlResource::Get()->LoadDialog(this, parent, csv_layout::kObject))
    Create(parent, wxID_ANY, "CSV Settings");
  ControlLookup look = Lookup();
  for (const XrcControl& control : csv_layout::kOptionBoxes) look.Find<wxCheckBox>(control);
  for (const ColumnBox& box : mapper_.Boxes())
    if (box.name == "csv_column_custom" || box.name == "csv_columns_status_raw")
      look.Find<wxCheckBox>(CsvBoxControl(box));
  if (!look.Complete("Constructor")) return;

  BindFirstShowFit(this, {});
  Bind(wxEVT_CLOSE_WINDOW, &CSVSettingsWindow::OnClose, this);
  Bind(wxEVT_BUTTON, &CSVSettingsWindow::OnButtonApply, this, CsvControlId(csv_layout::kApply));
  Bind(wxEVT_BUTTON, &CSVSettingsWindow::OnButtonClose, this, CsvControlId(csv_layout::kClose));

  VelmoraStudioConfig& settings = frame_->GetSettings();
  columns_ = settings.csvSettings.columns;
  // The header's level follows the user mode.
  settings.csvSettings.includeInfo =
      NormalisedIncludeInfo(settings.csvSettings.includeInfo, frame_->GetUserMode());
  LoadOptions("Constructor");
  LoadColumnSettings();

  const bool expert = frame_->GetUserMode() > 1;
  for (const XrcControl& control : csv_layout::kExpertOptions)
    if (auto* box = FindLayoutControl<wxCheckBox>(this, control)) box->Show(expert);
  for (const ColumnBox& box : mapper_.Boxes())
    if (box.expertOnly)
      if (auto* check = FindLayoutControl<wxCheckBox>(this, CsvBoxControl(box)))
        check->Show(expert);
  InitializeTooltips();
}

ControlLookup CSVSettingsWindow::Lookup() {
  return ControlLookup(this, "CSVSettings", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

bool CSVSettingsWindow::LoadOptions(const char* operation) {
  ControlLookup look = Lookup();
  const std::vector<wxCheckBox*> boxes = CsvFindOptions(look);
  if (!look.Complete(operation)) return false;
  const VelmoraStudioConfig& settings = frame_->GetSettings();
  const velmora::LogWriterCSVSettings& csv = settings.csvSettings;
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

void CSVSettingsWindow::LoadColumnSettings() {
  ControlLookup look = Lookup();
  std::vector<wxCheckBox*> boxes;
  for (const ColumnBox& box : mapper_.Boxes())
    boxes.push_back(look.Find<wxCheckBox>(CsvBoxControl(box)));
  if (!look.Complete("LoadColumnSettings")) return;
  const std::vector<bool> checks = mapper_.Load(columns_);
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->SetValue(checks[i]);
}

bool CSVSettingsWindow::SaveColumnSettings() {
  ControlLookup look = Lookup();
  std::vector<wxCheckBox*> boxes;
  for (const ColumnBox& box : mapper_.Boxes())
    boxes.push_back(look.Find<wxCheckBox>(CsvBoxControl(box)));
  if (!look.Complete("SaveColumnSettings")) return false;
  std::vector<bool> checks;
  for (const wxCheckBox* box : boxes) checks.push_back(box->GetValue());
  columns_ = mapper_.Save(columns_, checks);
  return true;
}

void CSVSettingsWindow::InitializeTooltips() {
  ControlLookup look = Lookup();
  std::vector<std::pair<wxWindow*, wxString>> tips;
  tips.emplace_back(look.Find<wxCheckBox>(CsvBoxControl(mapper_.Timestamp())),
                    mapper_.Timestamp().tooltip);
  for (const ColumnBox& box : mapper_.Boxes())
    tips.emplace_back(look.Find<wxCheckBox>(CsvBoxControl(box)), box.tooltip);
  for (const auto& tip : csv_layout::kTooltips)
    tips.emplace_back(look.Find<wxWindow>(tip.control), tip.text);
  if (!look.Complete("InitializeTooltips")) return;
  for (const auto& [window, text] : tips) window->SetToolTip(text);
}

void CSVSettingsWindow::OnButtonApply(wxCommandEvent&) {
  ControlLookup look = Lookup();
  const std::vector<wxCheckBox*> boxes = CsvFindOptions(look);
  if (!look.Complete("OnButtonApply")) return;
  if (!SaveColumnSettings()) return;
  VelmoraStudioConfig& settings = frame_->GetSettings();
  velmora::LogWriterCSVSettings& csv = settings.csvSettings;
  csv.columns = columns_;
  csv.perNode = boxes[0]->GetValue();
  csv.usePrevious = boxes[1]->GetValue();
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
  CsvFindOptions(look);
  if (!look.Complete("OnButtonClose")) return;
  LoadColumnSettings();
  LoadOptions("OnButtonClose");
  Hide();
}

void CSVSettingsWindow::OnClose(wxCloseEvent&) {
  // Not passed on: closing only hides the dialog.
  wxCommandEvent close;
  OnButtonClose(close);
}
