#include "wx/AnalogChannelControls.h"

#include <wx/choice.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include "wx/SensorPageControls.h"
#include "wx/sensor/SensorRateRules.h"

AnalogChannelRead ReadAnalogChannelControls(const AnalogChannelControls& controls,
                                            AnalogMode mode) {
  AnalogChannelEntry entry;
  entry.mode = mode;
  entry.coupling = controls.coupling->GetStringSelection();
  entry.gain = controls.gain.entry->GetValue();
  entry.capacitance = controls.capacitance.entry->GetValue();
  entry.chargeGain = controls.chargeGain->GetSelection();
  entry.cornerFrequency = controls.cornerFrequency->GetSelection();
  entry.lowPass = controls.lowPass.entry->GetValue();
  entry.current = controls.current.entry->GetValue();
  AnalogChannelRead read = ReadAnalogChannel(entry);
  PaintAnalogFieldMark(controls.gain.window, read.gain);
  PaintAnalogFieldMark(controls.capacitance.window, read.capacitance);
  PaintAnalogFieldMark(controls.lowPass.window, read.lowPass);
  PaintAnalogFieldMark(controls.current.window, read.current);
  return read;
}

void PaintAnalogFieldMark(wxWindow* field, const std::optional<FieldMark>& mark) {
  if (!mark) return;
  switch (*mark) {
    case FieldMark::Default: field->SetBackgroundColour(wxNullColour); break;
    case FieldMark::Adjusted: field->SetBackgroundColour(kAdjustedField); break;
    case FieldMark::Rejected: field->SetBackgroundColour(kRejectedField); break;
  }
}

std::optional<AnalogMode> SelectedAnalogMode(const wxChoice& mode) {
  const int selection = mode.GetSelection();
  if (selection == wxNOT_FOUND) return std::nullopt;
  // The named modes stand first, in the order of their values.
  if (selection < static_cast<int>(AnalogMode::Custom)) return static_cast<AnalogMode>(selection);
  if (mode.GetString(static_cast<unsigned>(selection)).IsSameAs("Custom", false))
    return AnalogMode::Custom;
  return std::nullopt;
}

std::optional<int32_t> ParseAnalogCapacitance(const wxString& text) {
  const auto value = ParseInt(text);
  if (!value || *value <= 0 || *value > kMaxSensorCapacitance) return std::nullopt;
  return static_cast<int32_t>(*value);
}
