/*
 * Connects the dead reckoning fields to the GUI settings and to the library, which is reached
 * through a shared PdrCalls object. A reading starts as a copy of the stored record, so Store can
 * overwrite that record whole without losing fields the dialog does not show.
 */
#include "wx/PDRParametersDialog.h"

#include <wx/xrc/xmlres.h>

#include "wx/DialogFrame.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/map/PdrCalls.h"
#include "wx/preferences/ParameterLayout.h"

namespace pdr_layout = pdr_parameters_layout;
namespace rules = parameter_rules;

// A null `pdr` falls back to PdrCalls::Library(); a caller can pass its own object to receive the
// settings instead.
PDRParametersDialog::PDRParametersDialog(wxWindow* parent, DialogFrame& frame,
                                         std::shared_ptr<PdrCalls> pdr)
    : ParameterDialog(frame, {pdr_layout::kObject,
                              pdr_layout::kOwner,
                              "Dead Reckoning Parameters",
                              pdr_layout::kApply,
                              pdr_layout::kClose,
                              rules::PdrNumbers(),
                              {&rules::PdrSwitch(), 1},
                              rules::PdrButtons()}),
      pdr_(pdr ? std::move(pdr) : PdrCalls::Library()) {
  Open(parent);
  // Loads a default-constructed record; neither the stored settings nor pdr_ is touched by this
  // handler.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { LoadSettings(velmora::pdr::PDRSettings()); },
      wxXmlResource::GetXRCID(
          wxString(pdr_layout::kDefaults.name.data(), pdr_layout::kDefaults.name.size())));
}

velmora::pdr::PDRSettings& PDRParametersDialog::Stored() {
  return frame_.GetSettings().pdrSettings;
}

// Only the edited fields change: the rest of the record is the stored one.
velmora::pdr::PDRSettings PDRParametersDialog::ReadingStart() { return Stored(); }

void PDRParametersDialog::Store(const velmora::pdr::PDRSettings& reading) {
  Stored() = reading;
  pdr_->SetSettings(reading, L"", 0);
}
