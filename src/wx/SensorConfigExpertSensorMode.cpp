// SensorConfigExpertDialog: the mode choices of the sensor pages. A sensor
// wakes on motion only with wake-up parameters the dialog cannot ask for
// yet, so the mode is shown when a node reports it but not taken by hand.
#include <wx/choice.h>
#include <wx/msgdlg.h>

#include "wx/Prompter.h"
#include "wx/SensorConfigExpertDialog.h"
#include "wx/SensorConfigFrame.h"

namespace {

const wxString kExpertSensorModeWakeOnMotion = "Wake-On-Motion";
const wxString kExpertSensorModeNotSupported =
    "Not yet supported. In the future this might show a pop-up window in which the desired "
    "wake-up parameters can be provided.";

}  // namespace

void SensorConfigExpertDialog::OnSensorMode(wxCommandEvent& event) {
  auto* choice = dynamic_cast<wxChoice*>(FindWindow(event.GetId()));
  if (!choice) {
    Frame().AddStatusMessage(4, "SensorConfig: OnSensorMode resource unavailable");
    return;
  }
  if (choice->GetStringSelection() != kExpertSensorModeWakeOnMotion) return;
  Prompter::Ask(kExpertSensorModeNotSupported, "Not Supported", wxOK | wxCENTRE);
  choice->SetSelection(0);
}
