/*
 * Builds the fixed layouts once and resolves layout names against them and the saved ones.
 * Built-in layouts are searched first, so their names win over saved ones. Saving packs a grid
 * into the settings' layout list; applying resolves the name again, spreads that layout over the
 * settings' 16 plots and reports per plot what changed, leaving the display to the caller.
 */
#include "wx/plotlayout/PlotLayoutRules.h"

#include <algorithm>

#include "wx/VelmoraStudioConfig.h"

namespace {

using velmora::GroupFunction;
using velmora::ValueFunction;
using velmora::ValueType;

// One graph of a built-in layout (no group function, no label of its own).
struct Cell {
  ValueType type;
  // The axis number 0 to 2 for three-axis types, the input number for analog inputs.
  uint32_t index;
  ValueFunction function;
};

// The cells must come row by row and number rows times columns, since a missing one would shift
// every later graph by one place.
PlotLayout MakeLayout(const wxString& name, uint32_t rows, uint32_t columns,
                      const std::vector<Cell>& cells) {
  PlotLayout layout(name);
  layout.rows = rows;
  layout.columns = columns;
  for (const Cell& cell : cells) {
    layout.graphs.emplace_back(cell.type, cell.index, GroupFunction::None, cell.function);
  }
  return layout;
}

// Row of the three axes of a three-axis type, with a value function.
std::vector<Cell> Axes(ValueType type, ValueFunction function = ValueFunction::None) {
  return {{type, 0, function}, {type, 1, function}, {type, 2, function}};
}

// Two rows of analog inputs 0 to n - 1: the values, then their spectra.
std::vector<Cell> AnalogInputs(uint32_t inputs) {
  std::vector<Cell> cells;
  // The function is the outer loop, so the layout's column count must equal inputs: for 2, inputs
  // 0 and 1 fill the first row and their spectra the second.
  for (const ValueFunction function : {ValueFunction::None, ValueFunction::FFT}) {
    for (uint32_t i = 0; i < inputs; ++i) cells.push_back({ValueType::ADC, i, function});
  }
  return cells;
}

std::vector<Cell> Joined(std::initializer_list<std::vector<Cell>> rows) {
  std::vector<Cell> cells;
  for (const auto& row : rows) cells.insert(cells.end(), row.begin(), row.end());
  return cells;
}

// The order matters beyond display: GetPlotLayout falls back to the first entry for the custom
// layout.
std::vector<PlotLayout> MakePredefinedLayouts() {
  constexpr ValueFunction none = ValueFunction::None;
  std::vector<PlotLayout> layouts;
  layouts.push_back(MakeLayout("9D: Accelerometer, Compass, Gyroscope", 3, 3,
                               Joined({Axes(ValueType::Acceleration), Axes(ValueType::Compass),
                                       Axes(ValueType::Gyroscope)})));
  // Column 3 runs pressure, temperature, battery, signal strength.
  layouts.push_back(
      MakeLayout("9D+: Accelerometer, Compass, Gyroscope, High-G Accelerometer, Pressure, Battery, "
                 "Temperature, RSSI",
                 4, 4,
                 Joined({Axes(ValueType::Acceleration),
                         {{ValueType::Pressure, 0, none}},
                         Axes(ValueType::Compass),
                         {{ValueType::Temperature, 0, none}},
                         Axes(ValueType::Gyroscope),
                         {{ValueType::Status, 0, none}},
                         Axes(ValueType::AccelerationHighG),
                         {{ValueType::Status, 3, none}}})));
  layouts.push_back(MakeLayout(
      "3D Accelerometer + FFTs", 2, 3,
      Joined({Axes(ValueType::Acceleration), Axes(ValueType::Acceleration, ValueFunction::FFT)})));
  layouts.push_back(MakeLayout("Analog Inputs + FFTs (2x)", 2, 2, AnalogInputs(2)));
  layouts.push_back(MakeLayout("Analog Inputs + FFTs (4x)", 2, 4, AnalogInputs(4)));
  // With no rows or columns every plot falls outside, so applying this one hides all 16.
  layouts.push_back(MakeLayout("Empty Screen", 0, 0, {}));
  return layouts;
}

// The result points into the given vector and holds only while that vector is unchanged; null when
// no name matches exactly.
const PlotLayout* FindLayout(const std::vector<PlotLayout>& layouts, const wxString& name) {
  for (const PlotLayout& layout : layouts) {
    if (layout.name == name) return &layout;
  }
  return nullptr;
}

}  // namespace

const std::vector<PlotLayout>& PredefinedPlotLayouts() {
  // Built on the first call and never changed, so references and pointers into it stay good.
  static const std::vector<PlotLayout> layouts = MakePredefinedLayouts();
  return layouts;
}

std::vector<wxString> ReservedLayoutNames() {
  std::vector<wxString> names;
  for (const PlotLayout& layout : PredefinedPlotLayouts()) names.push_back(layout.name);
  names.push_back(CustomLayoutName);
  return names;
}

std::vector<wxString> SavedLayoutNames(const std::vector<PlotLayout>& saved) {
  std::vector<wxString> names;
  for (const PlotLayout& layout : saved) {
    // ReservedLayoutNames already lists this name, so keeping it would show it twice in the
    // choice.
    if (layout.name != CustomLayoutName) names.push_back(layout.name);
  }
  // wxString's ordering compares character codes.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<wxString> LayoutChoiceEntries(const std::vector<PlotLayout>& saved) {
  std::vector<wxString> entries = ReservedLayoutNames();
  const std::vector<wxString> names = SavedLayoutNames(saved);
  if (!names.empty()) {
    // Six built-in names and the custom one take entries 0 to 6, which puts the separator at 7 and
    // the first saved name at 8.
    entries.emplace_back();
    entries.insert(entries.end(), names.begin(), names.end());
  }
  return entries;
}

int FindLayoutEntry(const std::vector<wxString>& entries, const wxString& text) {
  for (size_t i = 0; i < entries.size(); ++i) {
    // Unlike the look-ups by layout name, this ignores case; on a tie the earlier entry wins, so
    // built-in names come before saved ones.
    if (entries[i].IsSameAs(text, false)) return static_cast<int>(i);
  }
  return -1;
}

int StepOverSeparator(const std::vector<wxString>& entries, int picked, int last) {
  // The range tests must come before entries[picked] is read.
  if (picked < 0 || static_cast<size_t>(picked) >= entries.size() || !entries[picked].empty()) {
    return picked;
  }
  // The separator always has an entry on either side.
  return picked < last ? picked - 1 : picked + 1;
}

PlotLayout GetPlotLayout(const VelmoraStudioConfig& settings, const wxString& name) {
  if (const PlotLayout* builtIn = FindLayout(PredefinedPlotLayouts(), name)) return *builtIn;
  if (const PlotLayout* saved = FindLayout(settings.plotLayouts, name)) return *saved;
  // Reached only while no layout is stored under this name, because a stored one was returned
  // above.
  if (name == CustomLayoutName) {
    PlotLayout layout = PredefinedPlotLayouts().front();
    layout.name = name;
    return layout;
  }
  return PlotLayout(name);
}

bool SavePlotLayout(VelmoraStudioConfig& settings, const wxString& name,
                    const PlotLayoutGrid& grid) {
  // The custom name is reserved for the user's typing but accepted here, which is how the working
  // layout gets stored.
  if (name.empty() || FindLayout(PredefinedPlotLayouts(), name) != nullptr) return false;
  PlotLayout layout = grid.ToLayout(name);
  for (PlotLayout& saved : settings.plotLayouts) {
    if (saved.name == name) {
      saved = std::move(layout);
      return true;
    }
  }
  settings.plotLayouts.push_back(std::move(layout));
  return true;
}

std::array<AppliedPlot, 16> ApplyPlotLayout(VelmoraStudioConfig& settings, const wxString& name) {
  // A copy, so the settings can be changed below without affecting the layout being applied.
  const PlotLayout layout = GetPlotLayout(settings, name);
  // Both tables must have 16 entries before the loop indexes them; plots added here start hidden.
  settings.plotSpecs.resize(16);
  settings.plotHidden.resize(16, true);
  std::array<AppliedPlot, 16> applied;
  for (uint32_t n = 0; n < 16; ++n) {
    const uint32_t r = n / 4;
    const uint32_t c = n % 4;
    const size_t entry = static_cast<size_t>(r) * layout.columns + c;
    // A stored layout short of graphs leaves its missing cells out.
    const bool inside = r < layout.rows && c < layout.columns && entry < layout.graphs.size();
    const GraphSpec graph = inside ? layout.graphs[entry] : GraphSpec();
    applied[n].shown = inside;
    // Compared before the next line overwrites the old graph.
    applied[n].changed = graph != settings.plotSpecs[n];
    settings.plotSpecs[n] = graph;
    settings.plotHidden[n] = !inside;
  }
  return applied;
}
