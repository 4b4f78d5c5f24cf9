#include "wx/PDRParametersDialog.h"

#include <wx/button.h>
#include <wx/xrc/xmlres.h>

#include "wx/ControlLookup.h"
#include "wx/DialogFrame.h"
#include "wx/ParameterFields.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/map/PdrCalls.h"
#include "wx/preferences/ParameterLayout.h"

namespace pdr_layout = pdr_parameters_layout;
namespace rules = parameter_rules;

namespace {

using PdrFields = ParameterFields<velmora::pdr::PDRSettings>;

int PdrControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

std::span<const rules::SwitchRow<velmora::pdr::PDRSettings>> PdrSwitches() {
  return {&rules::PdrSwitch(), 1};
}

}  // namespace

PDRParametersDialog::PDRParametersDialog(wxWindow* parent, DialogFrame& frame,
                                         std::shared_ptr<PdrCalls> pdr)
    : frame_(frame), pdr_(pdr ? std::move(pdr) : PdrCalls::Library()) {
  if (!wxXmlResource::Get()->LoadDialog(this, parent, pdr_layout::kObject))
    Create(parent, wxID_ANY, "Dead Reckoning Parameters");
  Bind(wxEVT_BUTTON, &PDRParametersDialog::OnButtonApply, this, PdrControlId(pdr_layout::kApply));
  Bind(wxEVT_BUTTON, &PDRParametersDialog::OnButtonClose, this, PdrControlId(pdr_layout::kClose));
  Bind(wxEVT_BUTTON, &PDRParametersDialog::OnButtonDefaults, this,
       PdrControlId(pdr_layout::kDefaults));
  for (const auto& row : rules::PdrNumbers())
    Bind(wxEVT_TEXT, &PDRParametersDialog::OnTextChanged, this, PdrControlId(row.control));
  LoadSettings(frame_.GetSettings().pdrSettings);
  InitializeTooltips();
}

ControlLookup PDRParametersDialog::Lookup() {
  return ControlLookup(this, pdr_layout::kOwner, [this](int level, const wxString& text) {
    frame_.AddStatusMessage(level, text);
  });
}

void PDRParametersDialog::LoadSettings(const velmora::pdr::PDRSettings& settings) {
  ControlLookup look = Lookup();
  PdrFields fields(look, rules::PdrNumbers(), PdrSwitches());
  if (!look.Complete("LoadSettings")) return;
  fields.Fill(rules::PdrNumbers(), PdrSwitches(), settings);
  ValidateSettings(false);
}

void PDRParametersDialog::ValidateSettings(bool apply) {
  ControlLookup look = Lookup();
  PdrFields fields(look, rules::PdrNumbers(), PdrSwitches());
  auto* applyButton = look.Find<wxButton>(pdr_layout::kApply);
  if (!look.Complete("ValidateSettings")) return;
  // Only the edited fields change: the rest of the record is the stored one.
  const auto reading =
      fields.Read(rules::PdrNumbers(), PdrSwitches(), frame_.GetSettings().pdrSettings);
  const bool valid = reading.AllValid();
  if (valid && apply) {
    frame_.GetSettings().pdrSettings = reading.settings;
    pdr_->SetSettings(reading.settings, L"", 0);
  }
  applyButton->Enable(valid);
  Refresh();
}

void PDRParametersDialog::InitializeTooltips() {
  ControlLookup look = Lookup();
  SetParameterTooltips(look, rules::PdrNumbers(), PdrSwitches(), rules::PdrButtons(),
                       "InitializeTooltips");
}

void PDRParametersDialog::OnButtonApply(wxCommandEvent&) { ValidateSettings(true); }

void PDRParametersDialog::OnButtonClose(wxCommandEvent&) {
  Hide();
  LoadSettings(frame_.GetSettings().pdrSettings);
}

void PDRParametersDialog::OnButtonDefaults(wxCommandEvent&) {
  LoadSettings(velmora::pdr::PDRSettings());
}

void PDRParametersDialog::OnTextChanged(wxCommandEvent&) { ValidateSettings(false); }
