// Graph labels and the default plot grid of the settings record.
#include <set>

#include "wx/VelmoraStudioConfig.h"

wxString VelmoraStudioConfig::GetGraphLabel(const GraphSpec& spec, bool recompute) {
  if (!recompute) {
    const auto cached = graphLabels.find(spec);
    if (cached != graphLabels.end()) return cached->second;
  }
  std::set<wxString> taken;
  for (const auto& [other, label] : graphLabels) {
    if (other != spec) taken.insert(label);
  }
  const wxString base = BaseGraphLabel(spec);
  wxString label = base;
  for (int n = 2; taken.count(label) > 0; ++n) label = wxString::Format("%s -%d", base, n);
  graphLabels[spec] = label;
  return label;
}

bool VelmoraStudioConfig::SetGraphLabel(const GraphSpec& spec, const wxString& label) {
  // "Disabled" names the disabled graph and nothing else.
  if (spec.IsDisabled() != (label == "Disabled")) return false;
  for (const auto& [other, otherLabel] : graphLabels) {
    if (otherLabel == label && other != spec) return false;
  }
  graphLabels[spec] = label;
  return true;
}

GraphSpec VelmoraStudioConfig::GetGraphSpec(const wxString& label) const {
  for (const auto& [spec, cached] : graphLabels) {
    if (cached == label) return spec;
  }
  return GraphSpec(label);
}

void VelmoraStudioConfig::SetDefaultPlotTable() {
  using velmora::GroupFunction;
  using velmora::ValueFunction;
  using velmora::ValueType;
  static const ValueType rows[3] = {ValueType::Acceleration, ValueType::Compass,
                                    ValueType::Gyroscope};
  plotHidden.assign(16, true);
  plotSpecs.assign(16, GraphSpec());
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < 3; ++c) {
      plotHidden[r * 4 + c] = false;
      plotSpecs[r * 4 + c] = GraphSpec(rows[r], c, GroupFunction::None, ValueFunction::None);
    }
  }
}
