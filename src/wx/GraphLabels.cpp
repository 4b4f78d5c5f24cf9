// The display labels of graphs: fixed labels by text form, and the labels
// made from a spec's type, index and channel.
#include <array>
#include <map>
#include <string>

#include "wx/GraphSpec.h"

namespace {

// A sensor whose labels follow one pattern for X, Y, Z and norm. The type must match the name that
// GetGraphTypeName gives, since it begins the lookup key, while the name is free display text:
// AccelerationHighG is shown as "Accel. (high G)".
struct GraphLabelAxisFamily {
  const wchar_t* type;  // the type name of the text form
  const wchar_t* name;  // the label's name part
  const wchar_t* unit;  // the unit of the value labels
};

// The first label for a form wins: emplace leaves an existing entry untouched when the same form
// is added again.
void AddGraphLabel(std::map<std::wstring, std::wstring>& labels, const std::wstring& form,
                   const std::wstring& label) {
  labels.emplace(form, label);
}

// Builds the table from text form to label. The keys must be spelled exactly as
// GraphSpec::ToString writes them: type, index, channel, group function and value function joined
// by underscores, where a function that is None leaves an empty piece. That is why a plain value
// ends in two underscores and its spectrum in two underscores and FFT.
std::map<std::wstring, std::wstring> MakeFixedGraphLabels() {
  std::map<std::wstring, std::wstring> labels;
  AddGraphLabel(labels, L"Disabled_0_0__", L"Disabled");

  // The three-axis sensors: each axis with and without its spectrum, and the
  // norm of the three.
  static const std::array<GraphLabelAxisFamily, 4> families = {{
      {L"Acceleration", L"Acceleration", L"(m/s\u00B2)"},
      {L"Compass", L"Compass", L"(gauss)"},
      {L"Gyroscope", L"Gyroscope", L"(\u00B0/s)"},
      {L"AccelerationHighG", L"Accel. (high G)", L"(m/s\u00B2)"},
  }};
  static const std::array<const wchar_t*, 3> axes = {L"X", L"Y", L"Z"};
  for (const auto& family : families) {
    const std::wstring type = family.type;
    const std::wstring name = family.name;
    for (size_t i = 0; i < axes.size(); ++i) {
      const std::wstring form = type + L"_" + std::to_wstring(i) + L"_0__";
      AddGraphLabel(labels, form, name + L" " + axes[i] + L" " + family.unit);
      AddGraphLabel(labels, form + L"FFT", name + L" " + axes[i] + L" FFT");
    }
    // The norm combines the three axes, so it has a single entry, under index 0. A norm with
    // another index finds no label here.
    AddGraphLabel(labels, type + L"_0_0_Norm_", name + L" norm " + family.unit);
    AddGraphLabel(labels, type + L"_0_0_Norm_FFT", name + L" norm FFT");
  }

  AddGraphLabel(labels, L"Temperature_0_0__", L"Temperature (\u00B0C)");
  AddGraphLabel(labels, L"Temperature_0_0__FFT", L"Temperature FFT");
  AddGraphLabel(labels, L"Pressure_0_0__", L"Pressure (hPa)");
  AddGraphLabel(labels, L"Pressure_0_0__FFT", L"Pressure FFT");

  // The components are indexed from 0 but labelled from 1: "Quaternion_0_0__" reads "Quaternion
  // 1".
  for (int i = 0; i < 4; ++i) {
    const std::wstring form = L"Quaternion_" + std::to_wstring(i) + L"_0__";
    const std::wstring name = L"Quaternion " + std::to_wstring(i + 1);
    AddGraphLabel(labels, form, name);
    AddGraphLabel(labels, form + L"FFT", name + L" FFT");
  }
  // The angles share the Quaternion type and are told apart by the Euler group function:
  // "Quaternion_2_0_Euler_" is Yaw, while "Quaternion_2_0__" is the third component.
  static const std::array<const wchar_t*, 3> angles = {L"Roll", L"Pitch", L"Yaw"};
  for (size_t i = 0; i < angles.size(); ++i) {
    const std::wstring form = L"Quaternion_" + std::to_wstring(i) + L"_0_Euler_";
    AddGraphLabel(labels, form, std::wstring(angles[i]) + L" (\u00B0)");
    AddGraphLabel(labels, form + L"FFT", std::wstring(angles[i]) + L" FFT");
  }

  // Quantities without spectrum labels, by index.
  static const std::array<const wchar_t*, 12> status = {
      L"Battery (V)",     L"CPU Temp. (\u00B0C)",   L"External Input", L"RSSI (dBm)",
      L"Sample loss (%)", L"Lost Samples",          L"SOC (V)",        L"Ambient Temp. (\u00B0C)",
      L"Power Input (V)", L"Power Consumption (W)", L"Battery (%)",    L"Charge Current (A)"};
  // The position in the array is the index in the text form, so entries must not be reordered.
  // HasIntegerValues also relies on it: 6, 12 and 13 are the satellite count and the two valid
  // flags.
  static const std::array<const wchar_t*, 14> gps = {L"Latitude (\u00B0)",
                                                     L"Longitude (\u00B0)",
                                                     L"Altitude (Ellipsoid) (m)",
                                                     L"Altitude (Mean Sea Level) (m)",
                                                     L"Speed over Ground (m/s)",
                                                     L"Course over Ground (\u00B0)",
                                                     L"Number of Satellites",
                                                     L"Horizontal Dilution of Precision",
                                                     L"Horizontal Position Error (m)",
                                                     L"Vertical Position Error (m)",
                                                     L"Time Error (s)",
                                                     L"Horizontal Velocity Error (m/s)",
                                                     L"Navigation Valid",
                                                     L"Velocity Valid"};
  static const std::array<const wchar_t*, 12> pdr = {
      L"Location X (m)",     L"Location Y (m)",     L"Location Z (m)",     L"Heading (\u00B0)",
      L"Displacement X (m)", L"Displacement Y (m)", L"Displacement Z (m)", L"Error X (m)",
      L"Error Y (m)",        L"Error Z (m)",        L"Duration (s)",       L"Avg. Pressure (hPa)"};
  // These three groups get plain forms only. A spectrum such as "Status_0_0__FFT" is not in the
  // table, so BaseGraphLabel returns that text itself.
  for (size_t i = 0; i < status.size(); ++i) {
    AddGraphLabel(labels, L"Status_" + std::to_wstring(i) + L"_0__", status[i]);
  }
  for (size_t i = 0; i < gps.size(); ++i) {
    AddGraphLabel(labels, L"GPS_" + std::to_wstring(i) + L"_0__", gps[i]);
  }
  for (size_t i = 0; i < pdr.size(); ++i) {
    AddGraphLabel(labels, L"PDR_" + std::to_wstring(i) + L"_0__", pdr[i]);
  }
  return labels;
}

}  // namespace

// Looks a text form up in a table that is built on the first call and kept for the rest of the
// run. The match is exact, including case, and an unknown form gives an empty string, which
// BaseGraphLabel takes as the sign to compose a label.
wxString FixedGraphLabel(const wxString& textForm) {
  static const std::map<std::wstring, std::wstring> labels = MakeFixedGraphLabels();
  const auto found = labels.find(textForm.ToStdWstring());
  return found == labels.end() ? wxString() : wxString(found->second);
}

// Prefers the fixed label, then composes one for the ADC, IMA and Custom types, whose labels are
// not in the table. Combinations that neither step covers, such as Euler on an ADC value, fall
// through to the raw text form, so the result still identifies the graph.
wxString BaseGraphLabel(const GraphSpec& spec) {
  const wxString form = spec.ToString();
  const wxString fixed = FixedGraphLabel(form);
  if (!fixed.empty()) return fixed;
  // Every value function other than None is labelled as a spectrum.
  const wxString fft = spec.valueFunction != velmora::ValueFunction::None ? " FFT" : "";
  const auto group = spec.groupFunction;
  switch (spec.valueType) {
    case velmora::ValueType::ADC:
      // ADC numbers are shown from 1: index 2 reads "ADC 3". A norm belongs to a group instead, so
      // it is named by channel, and channel 0 reads "ADC Group 1 norm".
      if (group == velmora::GroupFunction::None) {
        return wxString::Format("ADC %u%s", spec.index + 1, fft);
      }
      if (group == velmora::GroupFunction::Norm) {
        return wxString::Format("ADC Group %u norm%s", spec.channel + 1, fft);
      }
      break;
    // Index, channel and group function are left out, so IMA specs that differ only in those share
    // one label.
    case velmora::ValueType::IMA: return "IMA" + fft;
    case velmora::ValueType::Custom:
      // Custom numbers are shown as they are, without adding 1, and the channel comes first:
      // channel 2 with index 0 reads "Custom 2-0".
      if (group == velmora::GroupFunction::None) {
        return wxString::Format("Custom %u-%u%s", spec.channel, spec.index, fft);
      }
      if (group == velmora::GroupFunction::Norm) {
        return wxString::Format("Custom %u norm%s", spec.channel, fft);
      }
      break;
    default: break;
  }
  return form;
}
