#include "wx/OrientationParametersDialog.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/xrc/xmlres.h>

#include "dll/VelmoraLongOps.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFrame.h"
#include "wx/ParameterFields.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/preferences/ParameterLayout.h"

namespace orient_layout = orientation_parameters_layout;
namespace rules = parameter_rules;

namespace {

using OrientationFields = ParameterFields<velmora::OrientationSettings>;

int OrientationControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

}  // namespace

OrientationParametersDialog::OrientationParametersDialog(wxWindow* parent, DialogFrame& frame)
    : frame_(frame) {
  if (!wxXmlResource::Get()->LoadDialog(this, parent, orient_layout::kObject))
    Create(parent, wxID_ANY, "Orientation Parameters");
  Bind(wxEVT_BUTTON, &OrientationParametersDialog::OnButtonApply, this,
       OrientationControlId(orient_layout::kApply));
  Bind(wxEVT_BUTTON, &OrientationParametersDialog::OnButtonClose, this,
       OrientationControlId(orient_layout::kClose));
  for (auto section : {rules::Section::Madgwick, rules::Section::Valenti, rules::Section::Kalman,
                       rules::Section::Vqf, rules::Section::Bias}) {
    Bind(wxEVT_BUTTON, &OrientationParametersDialog::OnButtonDefaults, this,
         OrientationControlId(rules::OrientationDefaultsButton(section)));
  }
  for (const auto& row : rules::OrientationNumbers())
    Bind(wxEVT_TEXT, &OrientationParametersDialog::OnTextChanged, this,
         OrientationControlId(row.control));
  LoadSettings(frame_.GetSettings().orientationSettings);
  InitializeTooltips();
}

ControlLookup OrientationParametersDialog::Lookup() {
  return ControlLookup(this, orient_layout::kOwner, [this](int level, const wxString& text) {
    frame_.AddStatusMessage(level, text);
  });
}

void OrientationParametersDialog::ShowTab(unsigned page) {
  ControlLookup look = Lookup();
  auto* notebook = look.Find<wxNotebook>(orient_layout::kNotebook);
  if (!look.Complete("ShowTab")) return;
  if (page < notebook->GetPageCount()) notebook->SetSelection(page);
  Show();
  if (firstShow_) {
    firstShow_ = false;
    Fit();
  }
  SetFocus();
}

void OrientationParametersDialog::LoadSettings(const velmora::OrientationSettings& settings) {
  ControlLookup look = Lookup();
  OrientationFields fields(look, rules::OrientationNumbers(), rules::OrientationSwitches());
  if (!look.Complete("LoadSettings")) return;
  fields.Fill(rules::OrientationNumbers(), rules::OrientationSwitches(), settings);
  ValidateSettings(false);
}

void OrientationParametersDialog::ValidateSettings(bool apply) {
  ControlLookup look = Lookup();
  auto* applyButton = look.Find<wxButton>(orient_layout::kApply);
  OrientationFields fields(look, rules::OrientationNumbers(), rules::OrientationSwitches());
  if (!look.Complete("ValidateSettings")) return;
  // The filter records start from their defaults: only what the fields say
  // goes into them.
  const auto reading = fields.Read(rules::OrientationNumbers(), rules::OrientationSwitches(),
                                   velmora::OrientationSettings());
  const bool valid = reading.AllValid();
  if (valid && apply) {
    velmora::OrientationSettings& stored = frame_.GetSettings().orientationSettings;
    stored = rules::WithFilterRecords(stored, reading.settings);
    velmora::OrientationUpdateSettings(stored);
  }
  applyButton->Enable(valid);
  Refresh();
}

void OrientationParametersDialog::InitializeTooltips() {
  ControlLookup look = Lookup();
  SetParameterTooltips(look, rules::OrientationNumbers(), rules::OrientationSwitches(),
                       rules::OrientationButtons(), "InitializeTooltips");
}

void OrientationParametersDialog::OnButtonApply(wxCommandEvent&) { ValidateSettings(true); }

void OrientationParametersDialog::OnButtonClose(wxCommandEvent&) {
  Hide();
  LoadSettings(frame_.GetSettings().orientationSettings);
}

void OrientationParametersDialog::OnButtonDefaults(wxCommandEvent& event) {
  for (auto section : {rules::Section::Madgwick, rules::Section::Valenti, rules::Section::Kalman,
                       rules::Section::Vqf, rules::Section::Bias}) {
    if (event.GetId() != OrientationControlId(rules::OrientationDefaultsButton(section))) continue;
    LoadSettings(rules::WithSectionDefaults(frame_.GetSettings().orientationSettings, section));
    return;
  }
}

void OrientationParametersDialog::OnTextChanged(wxCommandEvent&) { ValidateSettings(false); }
