/*
 * Connects the orientation filter fields to the GUI settings and the library. The base class does
 * the generic form work and reaches this class through three overrides: Stored gives the live
 * record, ReadingStart a fresh one to read into, Store merges the reading back and passes the
 * result on. Defaults buttons take a separate path that ends in LoadSettings and never calls Store
 * here.
 */
#include "wx/OrientationParametersDialog.h"

#include <wx/notebook.h>
#include <wx/xrc/xmlres.h>

#include "dll/VelmoraLongOps.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFrame.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/preferences/ParameterLayout.h"

namespace orient_layout = orientation_parameters_layout;
namespace rules = parameter_rules;

namespace {

// Drives both the binding of the defaults buttons and the search in their handler, so a section
// left out here has a dead button.
constexpr rules::Section kOrientationSections[] = {rules::Section::Madgwick,
                                                   rules::Section::Valenti, rules::Section::Kalman,
                                                   rules::Section::Vqf, rules::Section::Bias};

int OrientationDefaultsId(rules::Section section) {
  const XrcControl button = rules::OrientationDefaultsButton(section);
  return wxXmlResource::GetXRCID(wxString(button.name.data(), button.name.size()));
}

}  // namespace

OrientationParametersDialog::OrientationParametersDialog(wxWindow* parent, DialogFrame& frame)
    : ParameterDialog(frame,
                      {orient_layout::kObject, orient_layout::kOwner, "Orientation Parameters",
                       orient_layout::kApply, orient_layout::kClose, rules::OrientationNumbers(),
                       rules::OrientationSwitches(), rules::OrientationButtons()}) {
  // Runs in this body because virtual calls made from the base constructor would not reach the
  // overrides below.
  Open(parent);
  for (rules::Section section : kOrientationSections)
    Bind(wxEVT_BUTTON, &OrientationParametersDialog::OnButtonDefaults, this,
         OrientationDefaultsId(section));
}

void OrientationParametersDialog::ShowTab(unsigned page) {
  ControlLookup look = Lookup();
  auto* notebook = look.Find<wxNotebook>(orient_layout::kNotebook);
  // Returns before the notebook pointer is used; firstShow_ then stays true for the next call.
  if (!look.Complete("ShowTab")) return;
  if (page < notebook->GetPageCount()) notebook->SetSelection(page);
  Show();
  if (firstShow_) {
    firstShow_ = false;
    Fit();
  }
  SetFocus();
}

velmora::OrientationSettings& OrientationParametersDialog::Stored() {
  return frame_.GetSettings().orientationSettings;
}

// The filter records start from their defaults: only what the fields say
// goes into them.
velmora::OrientationSettings OrientationParametersDialog::ReadingStart() {
  return velmora::OrientationSettings();
}

void OrientationParametersDialog::Store(const velmora::OrientationSettings& reading) {
  velmora::OrientationSettings& stored = Stored();
  // Merge first, then send: the library gets the stored record with the merged filters, not the
  // bare reading, whose other fields are only defaults.
  stored = rules::WithFilterRecords(stored, reading);
  velmora::OrientationUpdateSettings(stored);
}

void OrientationParametersDialog::OnButtonDefaults(wxCommandEvent& event) {
  for (rules::Section section : kOrientationSections) {
    // One handler serves every section, so the event's id tells which button was pressed.
    if (event.GetId() != OrientationDefaultsId(section)) continue;
    LoadSettings(rules::WithSectionDefaults(Stored(), section));
    return;
  }
}
