/*
 * Refills a sensor page's rate box from the offers for the given limits and selects the one
 * matching the current rate.
 */
#include <wx/combobox.h>
#include <wx/event.h>

#include "wx/SensorSettingsDialog.h"
#include "wx/sensor/SensorRateRules.h"

void SensorConfigNoviceDialog::FillSensorRateBox(wxComboBox* box, unsigned maximum,
                                                 unsigned globalRate, double current) {
  if (!box) return;
  // Filling is no edit: the page's change handler must not rebuild records.
  wxEventBlocker blocker(box);
  box->Clear();
  const SensorRateOffers offers = OfferSensorRates(maximum, globalRate, current);
  for (const wxString& item : offers.items) box->Append(item);
  // The index refers to the offers' order, so it is applied after every item is appended.
  box->SetSelection(static_cast<int>(offers.selected));
  box->SetBackgroundColour(wxNullColour);
}
