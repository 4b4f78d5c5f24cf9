/*
 * Follows plot layouts from a name to the 16 plots of the settings. A PlotLayoutGrid is saved
 * under a name into the settings, looked up again as a PlotLayout, and applied, which rewrites the
 * plot graphs and hidden flags and reports what changed for each plot. Two cell numberings meet
 * here: a layout lists its graphs row by row with its own column count, while the grid and the
 * plots count four cells to a row whatever is shown. The remaining tests cover the built-in
 * layouts, the settings file and the entries of the layout choice. Each test builds its own
 * settings, so their order does not matter.
 */
#include "wx/plotlayout/PlotLayoutRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "wx/SettingsStoreFile.h"
#include "wx/VelmoraStudioConfig.h"

namespace velmora::plot_layout_rules_test {

// The order is part of the check: position i here must be layout i of PredefinedPlotLayouts(), and
// the tests below pick built-in layouts by that index.
const std::vector<wxString> kBuiltInNames = {
    "9D: Accelerometer, Compass, Gyroscope",
    "9D+: Accelerometer, Compass, Gyroscope, High-G Accelerometer, Pressure, Battery, "
    "Temperature, RSSI",
    "3D Accelerometer + FFTs",
    "Analog Inputs + FFTs (2x)",
    "Analog Inputs + FFTs (4x)",
    "Empty Screen"};

// Turns graphs into their text forms so that a whole list can be compared with literals in one
// expectation, order and length included.
std::vector<std::string> Forms(const std::vector<GraphSpec>& graphs) {
  std::vector<std::string> forms;
  for (const GraphSpec& graph : graphs) forms.push_back(graph.ToString().utf8_string());
  return forms;
}

// Collects the numbers of the plots marked as shown, so a case can state its expected plots as a
// plain set.
std::set<uint32_t> ShownPlots(const std::array<AppliedPlot, 16>& applied) {
  std::set<uint32_t> shown;
  for (uint32_t n = 0; n < applied.size(); ++n) {
    if (applied[n].shown) shown.insert(n);
  }
  return shown;
}

// A grid showing `rows` x `columns` cells, cell i holding Gyroscope index i.
PlotLayoutGrid NumberedGrid(int32_t rows, int32_t columns) {
  // All 16 cells are filled first and the grid is narrowed afterwards, so each cell keeps its own
  // number as index. A 2 x 3 grid therefore shows indexes 0, 1, 2, 4, 5, 6 and not 0 to 5.
  PlotLayout layout;
  layout.rows = 4;
  layout.columns = 4;
  for (uint32_t i = 0; i < 16; ++i) {
    layout.graphs.emplace_back(ValueType::Gyroscope, i, GroupFunction::None, ValueFunction::None);
  }
  PlotLayoutGrid grid;
  grid.Fill(layout);
  // Must follow Fill, which takes the row and column counts from the layout and would undo an
  // earlier Resize.
  grid.Resize(rows, columns);
  return grid;
}

TEST(PredefinedLayouts, NamesAndShapes) {
  const std::vector<PlotLayout>& layouts = PredefinedPlotLayouts();
  ASSERT_EQ(layouts.size(), kBuiltInNames.size());
  const uint32_t shapes[][2] = {{3, 3}, {4, 4}, {2, 3}, {2, 2}, {2, 4}, {0, 0}};
  for (size_t i = 0; i < layouts.size(); ++i) {
    EXPECT_EQ(layouts[i].name, kBuiltInNames[i]);
    EXPECT_EQ(layouts[i].rows, shapes[i][0]) << i;
    EXPECT_EQ(layouts[i].columns, shapes[i][1]) << i;
    // One graph for each cell: the lookup row * columns + column relies on it. "Empty Screen" is 0
    // x 0 and so has no graphs.
    EXPECT_EQ(layouts[i].graphs.size(), shapes[i][0] * shapes[i][1]) << i;
  }
  // The save prompt refuses the built-in names in their order, then "Custom Layout" as the last
  // one.
  std::vector<wxString> reserved = kBuiltInNames;
  reserved.push_back("Custom Layout");
  EXPECT_EQ(ReservedLayoutNames(), reserved);
}

TEST(PredefinedLayouts, Cells) {
  VelmoraStudioConfig settings;
  const struct {
    size_t layout;
    uint32_t row, column;
    const char* graph;
    const wchar_t* label;  // the built-in label the cell shows
  } cases[] = {
      {0, 0, 0, "Acceleration_0_0__", L"Acceleration X (m/s\u00B2)"},
      {0, 1, 2, "Compass_2_0__", L"Compass Z (gauss)"},
      {0, 2, 1, "Gyroscope_1_0__", L"Gyroscope Y (\u00B0/s)"},
      {1, 0, 3, "Pressure_0_0__", L"Pressure (hPa)"},
      {1, 1, 3, "Temperature_0_0__", L"Temperature (\u00B0C)"},
      {1, 2, 3, "Status_0_0__", L"Battery (V)"},
      {1, 3, 3, "Status_3_0__", L"RSSI (dBm)"},
      {1, 3, 0, "AccelerationHighG_0_0__", L"Accel. (high G) X (m/s\u00B2)"},
      {1, 2, 2, "Gyroscope_2_0__", L"Gyroscope Z (\u00B0/s)"},
      {2, 0, 1, "Acceleration_1_0__", L"Acceleration Y (m/s\u00B2)"},
      {2, 1, 2, "Acceleration_2_0__FFT", L"Acceleration Z FFT"},
      {3, 0, 0, "ADC_0_0__", L"ADC 1"},
      {3, 1, 1, "ADC_1_0__FFT", L"ADC 2 FFT"},
      {4, 0, 3, "ADC_3_0__", L"ADC 4"},
      {4, 1, 3, "ADC_3_0__FFT", L"ADC 4 FFT"},
  };
  for (const auto& c : cases) {
    const PlotLayout& layout = PredefinedPlotLayouts()[c.layout];
    // The layout's own column count is the stride, not four: layout 2 has 3 columns, so its row 1,
    // column 2 is graph 1 * 3 + 2 = 5.
    const GraphSpec& graph = layout.graphs[c.row * layout.columns + c.column];
    EXPECT_EQ(graph.ToString(), c.graph) << c.layout << " " << c.row << " " << c.column;
    // The labels are wide literals because characters such as the degree sign would otherwise
    // depend on the locale's narrow encoding. Labels count ADC channels from 1 while the text form
    // counts from 0, so ADC_3 reads "ADC 4".
    EXPECT_EQ(settings.GetGraphLabel(graph), wxString(c.label)) << c.graph;
  }
}

TEST(LayoutLookup, BuiltInSavedCustomAndUnknown) {
  VelmoraStudioConfig settings;
  EXPECT_EQ(std::wstring(CustomLayoutName), L"Custom Layout");
  // Unsaved, "Custom Layout" is layout 1 under its own name.
  const PlotLayout custom = GetPlotLayout(settings, "Custom Layout");
  const PlotLayout& first = PredefinedPlotLayouts().front();
  EXPECT_EQ(custom.name, "Custom Layout");
  EXPECT_EQ(custom.rows, first.rows);
  EXPECT_EQ(custom.columns, first.columns);
  EXPECT_EQ(Forms(custom.graphs), Forms(first.graphs));

  // A real empty layout and an unknown name both give 0 rows. The unknown one comes back under the
  // name asked for, without graphs, instead of raising an error.
  EXPECT_EQ(GetPlotLayout(settings, "Empty Screen").rows, 0u);
  const PlotLayout unknown = GetPlotLayout(settings, "custom layout");  // names compare exactly
  EXPECT_EQ(unknown.name, "custom layout");
  EXPECT_EQ(unknown.rows, 0u);
  EXPECT_TRUE(unknown.graphs.empty());

  // Once a layout is stored under "Custom Layout", it takes the place of the fallback to layout 1.
  ASSERT_TRUE(SavePlotLayout(settings, "Custom Layout", NumberedGrid(1, 2)));
  const PlotLayout stored = GetPlotLayout(settings, "Custom Layout");
  EXPECT_EQ(stored.rows, 1u);
  EXPECT_EQ(Forms(stored.graphs), (std::vector<std::string>{"Gyroscope_0_0__", "Gyroscope_1_0__"}));
}

TEST(LayoutSaving, RefusedReplacedAndAppended) {
  VelmoraStudioConfig settings;
  // A refused save returns false and leaves the stored layouts untouched; the empty name and exact
  // built-in names are refused.
  EXPECT_FALSE(SavePlotLayout(settings, "", NumberedGrid(2, 2)));
  EXPECT_FALSE(SavePlotLayout(settings, "Empty Screen", NumberedGrid(2, 2)));
  EXPECT_TRUE(settings.plotLayouts.empty());
  // Only built-in names compare exactly; "Custom Layout" is stored.
  EXPECT_TRUE(SavePlotLayout(settings, "empty screen", NumberedGrid(2, 2)));
  EXPECT_TRUE(SavePlotLayout(settings, "B", NumberedGrid(1, 1)));
  // Saving under a stored name replaces that entry in place: the count stays at 2 and "empty
  // screen" is still first, now 2 x 3 instead of 2 x 2.
  EXPECT_TRUE(SavePlotLayout(settings, "empty screen", NumberedGrid(2, 3)));
  ASSERT_EQ(settings.plotLayouts.size(), 2u);
  const PlotLayout& replaced = settings.plotLayouts[0];
  EXPECT_EQ(replaced.name, "empty screen");
  EXPECT_EQ(replaced.rows, 2u);
  EXPECT_EQ(replaced.columns, 3u);
  // The shown cells, row by row.
  EXPECT_EQ(Forms(replaced.graphs),
            (std::vector<std::string>{"Gyroscope_0_0__", "Gyroscope_1_0__", "Gyroscope_2_0__",
                                      "Gyroscope_4_0__", "Gyroscope_5_0__", "Gyroscope_6_0__"}));
}

TEST(LayoutGrid, ShrinkAndGrowRestoresCells) {
  PlotLayoutGrid grid;
  grid.Fill(PredefinedPlotLayouts()[1]);
  const std::vector<std::string> full = Forms(grid.ToLayout("x").graphs);
  // Resize reports whether the shown size changed, so repeating the same size below gives false.
  // With 2 rows and 1 column only cells 0 and 4 remain, the first cells of the first two rows.
  EXPECT_TRUE(grid.Resize(2, 1));
  EXPECT_EQ(Forms(grid.ToLayout("x").graphs),
            (std::vector<std::string>{"Acceleration_0_0__", "Compass_0_0__"}));
  EXPECT_TRUE(grid.IsShown(4));
  EXPECT_FALSE(grid.IsShown(5));
  EXPECT_FALSE(grid.Resize(2, 1));
  // Cells outside the shown area keep their graphs, so growing back to 4 x 4 yields the full
  // layout again without another Fill.
  EXPECT_TRUE(grid.Resize(4, 4));
  EXPECT_EQ(Forms(grid.ToLayout("x").graphs), full);

  // Spin values beyond the grid are clamped.
  EXPECT_TRUE(grid.Resize(9, -1));
  // 9 rows become 4 and -1 columns become 0. A single zero dimension is enough to hide every cell,
  // yet cell 0 still holds its graph.
  EXPECT_EQ(grid.Rows(), 4u);
  EXPECT_EQ(grid.Columns(), 0u);
  EXPECT_FALSE(grid.IsShown(0));
  EXPECT_EQ(grid.Cell(0).ToString(), "Acceleration_0_0__");
}

TEST(LayoutGrid, FillPlacesByTheLayoutsColumns) {
  PlotLayoutGrid grid;
  grid.Fill(PredefinedPlotLayouts()[2]);  // 2 x 3
  // The fourth graph of a 2 x 3 layout starts its second row and so lands in cell 4, not cell 3.
  // Cell 3 lies right of the layout and cell 8 below it; both are disabled.
  EXPECT_EQ(grid.Cell(4).ToString(), "Acceleration_0_0__FFT");
  EXPECT_EQ(grid.Cell(6).ToString(), "Acceleration_2_0__FFT");
  EXPECT_TRUE(grid.Cell(3).IsDisabled());
  EXPECT_TRUE(grid.Cell(8).IsDisabled());
  EXPECT_FALSE(grid.IsShown(3));

  // SetCell also works on a cell that is not shown. It returns true only for a real change: the
  // same graph again gives false, and so does 16, one past the last cell.
  EXPECT_TRUE(grid.SetCell(3, GraphSpec(wxString("IMA_0_0__"))));
  EXPECT_FALSE(grid.SetCell(3, GraphSpec(wxString("IMA_0_0__"))));
  EXPECT_FALSE(grid.SetCell(16, GraphSpec(wxString("IMA_0_0__"))));

  // "Empty Screen": both spin controls 0, no cell shown.
  grid.Fill(GetPlotLayout(VelmoraStudioConfig(), "Empty Screen"));
  EXPECT_EQ(grid.Rows(), 0u);
  EXPECT_EQ(grid.Columns(), 0u);
  // Fill also clears cells the new layout does not cover, including the graph just set in cell 3.
  for (uint32_t cell = 0; cell < 16; ++cell) {
    EXPECT_FALSE(grid.IsShown(cell)) << cell;
    EXPECT_TRUE(grid.Cell(cell).IsDisabled()) << cell;
  }
}

TEST(LayoutApplying, PlotsShownHiddenAndChanged) {
  const struct {
    const char* name;
    std::set<uint32_t> shown;
  } cases[] = {
      {"Empty Screen", {}},
      {"Analog Inputs + FFTs (2x)", {0, 1, 4, 5}},
      {"Custom Layout", {0, 1, 2, 4, 5, 6, 8, 9, 10}},
      {"3D Accelerometer + FFTs", {0, 1, 2, 4, 5, 6}},
      {"9D+: Accelerometer, Compass, Gyroscope, High-G Accelerometer, Pressure, Battery, "
       "Temperature, RSSI",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"no such layout", {}},
  };
  // The expected plots follow from the shape: 2 x 2 gives columns 0 and 1 of rows 0 and 1, which
  // are plots 0, 1, 4 and 5. The unsaved "Custom Layout" falls back to the 3 x 3 layout, and an
  // unknown name hides everything.
  for (const auto& c : cases) {
    VelmoraStudioConfig settings;  // the default grid: layout 1
    // A copy, because applying overwrites the graphs in place and the changed flags are checked
    // against the old ones.
    const std::vector<GraphSpec> before = settings.plotSpecs;
    const std::array<AppliedPlot, 16> applied = ApplyPlotLayout(settings, c.name);
    EXPECT_EQ(ShownPlots(applied), c.shown) << c.name;
    for (uint32_t n = 0; n < 16; ++n) {
      // A hidden plot is both flagged and given a disabled graph, so the two must agree after each
      // apply.
      EXPECT_EQ(settings.plotHidden[n], c.shown.count(n) == 0) << c.name << " " << n;
      if (c.shown.count(n) == 0) {
        EXPECT_TRUE(settings.plotSpecs[n].IsDisabled()) << c.name;
      }
      // The changed flag depends on the graph alone: a plot that gets the graph it already had is
      // not reported.
      EXPECT_EQ(applied[n].changed, settings.plotSpecs[n] != before[n]) << c.name << " " << n;
    }
  }
}

TEST(LayoutApplying, PlotGraphs) {
  VelmoraStudioConfig settings;
  std::array<AppliedPlot, 16> applied = ApplyPlotLayout(settings, "Analog Inputs + FFTs (2x)");
  EXPECT_EQ(Forms(settings.plotSpecs)[0], "ADC_0_0__");
  EXPECT_EQ(Forms(settings.plotSpecs)[1], "ADC_1_0__");
  EXPECT_EQ(Forms(settings.plotSpecs)[4], "ADC_0_0__FFT");
  EXPECT_EQ(Forms(settings.plotSpecs)[5], "ADC_1_0__FFT");
  EXPECT_TRUE(applied[0].changed);
  EXPECT_TRUE(applied[2].changed);  // Acceleration Z became disabled
  // Plot 3 lies outside the default 3 x 3 grid, so it was already disabled and stays so.
  EXPECT_FALSE(applied[3].changed);

  // Applying the same layout twice must report no change at all the second time.
  applied = ApplyPlotLayout(settings, "Analog Inputs + FFTs (2x)");
  for (const AppliedPlot& plot : applied) EXPECT_FALSE(plot.changed);

  ApplyPlotLayout(settings, kBuiltInNames[1]);
  // The battery cell is row 2, column 3, so it goes to plot 2 * 4 + 3 = 11; RSSI in row 3 goes to
  // plot 15.
  EXPECT_EQ(settings.plotSpecs[11].ToString(), "Status_0_0__");
  EXPECT_EQ(settings.plotSpecs[15].ToString(), "Status_3_0__");
  EXPECT_EQ(settings.GetGraphLabel(settings.plotSpecs[15]), "RSSI (dBm)");
}

TEST(LayoutApplying, NamesWithSlashesSurviveTheStore) {
  test::SettingsStoreFile file;
  VelmoraStudioConfig saved;
  // The two "keep" entries show whether a layout name with slashes disturbs other groups when the
  // settings are stored and read back.
  saved.portStates["keep"] = 2;
  saved.connections["keep"] = velmora::ConnectionSettings(L"keep", velmora::ConnectionType::Serial);
  ASSERT_TRUE(SavePlotLayout(saved, "a/b", NumberedGrid(1, 3)));
  ASSERT_TRUE(SavePlotLayout(saved, "../x", NumberedGrid(2, 1)));
  ASSERT_TRUE(SavePlotLayout(saved, "b", NumberedGrid(4, 4)));
  {
    // The inner block ends this store's lifetime before the file is opened again for loading.
    auto store = file.Open();
    saved.SaveToConfig(*store, "");
  }
  VelmoraStudioConfig loaded;
  {
    auto store = file.Open();
    loaded.LoadFromConfig(*store, "", false);
  }
  // The names come back unescaped and in character code order, not in the order they were saved:
  // '.' sorts before 'a'.
  EXPECT_EQ(SavedLayoutNames(loaded.plotLayouts), (std::vector<wxString>{"../x", "a/b", "b"}));
  EXPECT_EQ(loaded.connections.size(), 1u);
  EXPECT_EQ(loaded.portStates.at("keep"), 2);

  for (const char* name : {"a/b", "../x", "b"}) {
    const PlotLayout& before =
        *std::find_if(saved.plotLayouts.begin(), saved.plotLayouts.end(),
                      [&](const PlotLayout& layout) { return layout.name == name; });
    const PlotLayout after = GetPlotLayout(loaded, name);
    EXPECT_EQ(after.rows, before.rows) << name;
    EXPECT_EQ(after.columns, before.columns) << name;
    EXPECT_EQ(Forms(after.graphs), Forms(before.graphs)) << name;
  }
  const std::array<AppliedPlot, 16> applied = ApplyPlotLayout(loaded, "../x");
  // A 2 x 1 layout shows plots 0 and 4, and plot 4 holds index 4 because NumberedGrid numbers by
  // grid cell.
  EXPECT_EQ(ShownPlots(applied), (std::set<uint32_t>{0, 4}));
  EXPECT_EQ(loaded.plotSpecs[4].ToString(), "Gyroscope_4_0__");
  // Nothing of the names reached the store's own group structure.
  const std::string text = file.Text();
  // The slash is written as %2F, so "a/b" stays one group name. Unescaped, "../x" would climb out
  // of plotLayouts and end up as [Default/x].
  EXPECT_NE(text.find("[Default/plotLayouts/a%2Fb]"), std::string::npos);
  EXPECT_EQ(text.find("[Default/plotLayouts/a/b]"), std::string::npos);
  EXPECT_EQ(text.find("[Default/x]"), std::string::npos);
  EXPECT_EQ(text.find("[Default/plotLayouts/..]"), std::string::npos);
}

TEST(LayoutChoice, EntriesInCharacterCodeOrder) {
  std::vector<wxString> builtInAndCustom = kBuiltInNames;
  builtInAndCustom.push_back("Custom Layout");

  std::vector<PlotLayout> saved;
  // "Custom Layout" is offered even when nothing is saved under it, and saving it adds neither a
  // second entry nor a separator.
  EXPECT_EQ(LayoutChoiceEntries(saved), builtInAndCustom);
  saved.emplace_back("Custom Layout");
  EXPECT_EQ(LayoutChoiceEntries(saved), builtInAndCustom);  // listed once, no separator

  for (const char* name : {"beta", "Alpha", "_under", "alpha", "Zed", "10 plots"}) {
    saved.emplace_back(name);
  }
  std::vector<wxString> expected = builtInAndCustom;
  // The empty entry is the separator before the other saved names. Character codes put digits
  // first, then capitals, the underscore and small letters, so "Zed" comes before "alpha".
  for (const char* entry : {"", "10 plots", "Alpha", "Zed", "_under", "alpha", "beta"}) {
    expected.push_back(entry);
  }
  EXPECT_EQ(LayoutChoiceEntries(saved), expected);
}

TEST(LayoutChoice, SelectionByTextAndOverTheSeparator) {
  std::vector<PlotLayout> saved = {PlotLayout("Alpha"), PlotLayout("alpha")};
  const std::vector<wxString> entries = LayoutChoiceEntries(saved);
  // Six built-in names, "Custom Layout" at 6, the separator at 7, then "Alpha" at 8 and "alpha" at
  // 9. The indexes below depend on this.
  ASSERT_EQ(entries.size(), 10u);
  ASSERT_TRUE(entries[7].empty());
  const struct {
    const char* text;
    int index;
  } finds[] = {{"custom layout", 6}, {"alpha", 8}, {"ALPHA", 8},
               {"EMPTY SCREEN", 5},  {"", 7},      {"nope", -1}};
  // The search ignores letter case and takes the first match, so "alpha" finds "Alpha" at 8
  // although 9 matches exactly. Empty text finds the separator, and unknown text gives -1.
  for (const auto& f : finds) EXPECT_EQ(FindLayoutEntry(entries, f.text), f.index) << f.text;

  const struct {
    int picked, last, landed;
  } steps[] = {{7, 6, 8}, {7, 0, 8}, {7, 8, 6}, {7, 9, 6}, {3, 9, 3}, {-1, 2, -1}, {12, 0, 12}};
  // Landing on the separator moves one entry further in the direction of travel: from 6 or 0 on to
  // 8, from 8 or 9 back to 6. Any other pick is returned unchanged, even -1 or 12, which lie
  // outside the list.
  for (const auto& s : steps) {
    EXPECT_EQ(StepOverSeparator(entries, s.picked, s.last), s.landed) << s.picked << " " << s.last;
  }
}

}  // namespace velmora::plot_layout_rules_test
