// The controls of the sensor dialogs' pages as their members look them up: a
// page's controls by prefix and suffix, the scale and offset block of a page,
// and the field colours; the prefixes are the default-mode dialog's. Included
// only by the page sources.
#pragma once

#include <wx/checkbox.h>
#include <wx/colour.h>
#include <wx/combobox.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "wx/sensor/ScaleOffsetRules.h"

// Page prefixes.
inline const wxString kAccelPagePrefix = "sensor_settings_novice_accel_";
inline const wxString kCompassPagePrefix = "sensor_settings_novice_compass_";
inline const wxString kGyroPagePrefix = "sensor_settings_novice_gyro_";
inline const wxString kPressurePagePrefix = "sensor_settings_novice_pressure_";
inline const wxString kTemperaturePagePrefix = "sensor_settings_novice_temperature_";
inline const wxString kAnalogInputPagePrefix = "sensor_settings_novice_analog_adc_";
// The accelerometer page's hardware rate (legacy records only) and the
// gyroscope page's temperature compensation (the first triple-axis gyroscope
// only), with their labels.
inline const wxString kAccelRateName = "sensor_settings_novice_accel_rate";
inline const wxString kAccelRateTextName = "sensor_settings_novice_accel_rate_text";
inline const wxString kGyroTempCompName = "sensor_settings_novice_gyro_temp_comp";
inline const wxString kGyroTempCompTextName = "sensor_settings_novice_gyro_temp_comp_text";

// Field colours: rejected, accepted only after an adjustment.
inline const wxColour kRejectedField(255, 0, 0);
inline const wxColour kAdjustedField(255, 128, 0);

// The control named prefix + suffix below `top`, of class T; null when
// missing or of another class.
template <class T>
T* NamedControl(const wxWindow* top, const wxString& name) {
  return dynamic_cast<T*>(top->FindWindow(wxXmlResource::GetXRCID(name)));
}
template <class T>
T* PageControl(const wxWindow* top, const wxString& prefix, const char* suffix) {
  return NamedControl<T>(top, prefix + suffix);
}

// A page's scale and offset block: the two boxes and one scale and one offset
// field per axis (three, or X only).
struct ScaleOffsetBlock {
  wxCheckBox* adjustScaling = nullptr;
  wxCheckBox* adjustOffset = nullptr;
  size_t axes = 0;
  std::array<wxComboBox*, 3> scaling{};
  std::array<wxComboBox*, 3> offset{};

  // Whether every control of the block was found.
  bool Complete() const;
  // Fills the block: boxes, "%.5f" texts (offsets in physical units) and the
  // default background on every field.
  void Fill(bool adoptScale, bool adoptOffset, const std::array<double, 3>& scales,
            const std::array<double, 3>& offsets);
  // Reads the scale or offset fields: each is parsed and checked against the
  // limit, coloured red or given the default background, and every rejected
  // field adds its message to `errors` (axis letters on a three-axis block).
  // The values when all are accepted.
  std::optional<std::array<double, 3>> Read(ScaleOffsetField field, double limit, bool wholeLimit,
                                            wxString& errors) const;
};

ScaleOffsetBlock FindScaleOffsetBlock(const wxWindow* top, const wxString& prefix, size_t axes);
