// Graph labels and the default plot grid of the settings record.
#include "wx/VelmoraStudioConfig.h"

// A cache hit returns the stored label, custom ones included. With recompute the default label is
// worked out again and replaces a custom one.
wxString VelmoraStudioConfig::GetGraphLabel(const GraphSpec& spec, bool recompute) {
  if (!recompute) {
    const auto cached = graphLabels_.find(spec);
    if (cached != graphLabels_.end()) return cached->second;
  }
  const auto takenByOther = [&](const wxString& label) {
    const auto owner = graphOfLabel_.find(label);
    return owner != graphOfLabel_.end() && owner->second != spec;
  };
  const wxString base = BaseGraphLabel(spec);
  wxString label = base;
  // The first free suffix wins: when other graphs hold "X" and "X -2", this one gets "X -3".
  for (int n = 2; takenByOther(label); ++n) label = wxString::Format("%s -%d", base, n);
  CacheGraphLabel(spec, label);
  return label;
}

bool VelmoraStudioConfig::SetGraphLabel(const GraphSpec& spec, const wxString& label) {
  // "Disabled" names the disabled graph and nothing else.
  if (spec.IsDisabled() != (label == "Disabled")) return false;
  // The same graph as owner passes, so setting its current label again succeeds. A refusal leaves
  // both maps unchanged.
  const auto owner = graphOfLabel_.find(label);
  if (owner != graphOfLabel_.end() && owner->second != spec) return false;
  CacheGraphLabel(spec, label);
  return true;
}

GraphSpec VelmoraStudioConfig::GetGraphSpec(const wxString& label) const {
  const auto owner = graphOfLabel_.find(label);
  return owner != graphOfLabel_.end() ? owner->second : GraphSpec(label);
}

void VelmoraStudioConfig::CacheGraphLabel(const GraphSpec& spec, const wxString& label) {
  const auto [entry, added] = graphLabels_.try_emplace(spec, label);
  if (!added) {
    // Frees the graph's old label, which would otherwise stay taken. The owner check spares an
    // entry that names another graph.
    const auto previous = graphOfLabel_.find(entry->second);
    if (previous != graphOfLabel_.end() && previous->second == spec) graphOfLabel_.erase(previous);
    entry->second = label;
  }
  graphOfLabel_.insert_or_assign(label, spec);
}

void VelmoraStudioConfig::SetDefaultPlotTable() {
  using velmora::GroupFunction;
  using velmora::ValueFunction;
  using velmora::ValueType;
  static const ValueType rows[3] = {ValueType::Acceleration, ValueType::Compass,
                                    ValueType::Gyroscope};
  // The loops then fill 3 x 3 of the 16 cells: row 1, column 2 is cell 6, the compass with
  // component 2.
  plotHidden.assign(16, true);
  plotSpecs.assign(16, GraphSpec());
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < 3; ++c) {
      plotHidden[r * 4 + c] = false;
      plotSpecs[r * 4 + c] = GraphSpec(rows[r], c, GroupFunction::None, ValueFunction::None);
    }
  }
}
