/*
 * Template bodies of the dialog base, instantiated at the end for the two settings records. Open()
 * binds the controls and then loads the stored record; a completed load and each text change in a
 * number field lead to ValidateSettings(), which colours the fields and sets the Apply button. No
 * control pointers are kept: each operation looks its controls up again and gives up before
 * touching them when one is missing.
 */
#include "wx/ParameterDialog.h"

#include <wx/button.h>
#include <wx/xrc/xmlres.h>

#include "calc/pdr/PDR_API.h"
#include "dll/OrientationSettings.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFrame.h"
#include "wx/ParameterFields.h"

namespace {

int ParameterControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

}  // namespace

template <class Settings>
ParameterDialog<Settings>::ParameterDialog(DialogFrame& frame, const Tables& tables)
    : frame_(frame), tables_(tables) {}

template <class Settings>
void ParameterDialog<Settings>::Open(wxWindow* parent) {
  // The plain dialog has no controls, so the LoadSettings() below stops at its lookup.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, tables_.object))
    Create(parent, wxID_ANY, tables_.title);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { ValidateSettings(true); },
      ParameterControlId(tables_.apply));
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        Hide();
        LoadSettings(Stored());
      },
      ParameterControlId(tables_.close));
  for (const auto& row : tables_.numbers)
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { ValidateSettings(false); },
        ParameterControlId(row.control));
  LoadSettings(Stored());
  InitializeTooltips();
}

template <class Settings>
ControlLookup ParameterDialog<Settings>::Lookup() {
  return ControlLookup(this, tables_.owner, [this](int level, const wxString& text) {
    frame_.AddStatusMessage(level, text);
  });
}

template <class Settings>
void ParameterDialog<Settings>::LoadSettings(const Settings& settings) {
  ControlLookup look = Lookup();
  ParameterFields<Settings> fields(look, tables_.numbers, tables_.switches);
  if (!look.Complete("LoadSettings")) return;
  fields.Fill(tables_.numbers, tables_.switches, settings);
  // Fill() raises no text event, so the check that typing would start is started here.
  ValidateSettings(false);
}

template <class Settings>
void ParameterDialog<Settings>::ValidateSettings(bool apply) {
  ControlLookup look = Lookup();
  ParameterFields<Settings> fields(look, tables_.numbers, tables_.switches);
  auto* applyButton = look.Find<wxButton>(tables_.apply);
  if (!look.Complete("ValidateSettings")) return;
  const auto reading = fields.Read(tables_.numbers, tables_.switches, ReadingStart());
  const bool valid = reading.AllValid();
  // A reading with one invalid field is not stored at all, not even its valid fields.
  if (valid && apply) Store(reading.settings);
  applyButton->Enable(valid);
  Refresh();
}

template <class Settings>
void ParameterDialog<Settings>::InitializeTooltips() {
  ControlLookup look = Lookup();
  SetParameterTooltips(look, tables_.numbers, tables_.switches, tables_.buttons,
                       "InitializeTooltips");
}

// The bodies are visible only here, so a further settings record needs its own line or its dialog
// will not link.
template class ParameterDialog<velmora::OrientationSettings>;
template class ParameterDialog<velmora::pdr::PDRSettings>;
