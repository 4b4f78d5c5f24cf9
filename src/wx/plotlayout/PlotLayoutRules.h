// The plot layouts the layout dialog offers and applies: the six built-in
// grids, "Custom Layout" (the working layout, built-in layout 1 until the
// user stores one under that name), and the saved layouts of the settings
// record's plotLayouts; the entries of the layout choice; storing a grid
// under a name and applying a layout to the main window's 4 x 4 plots.
//
// Window-free (wxBase only): the dialog and the main window call these and
// do the showing.
#pragma once

#include <wx/string.h>

#include <array>
#include <vector>

#include "wx/PlotLayout.h"
#include "wx/plotlayout/PlotLayoutGrid.h"

class VelmoraStudioConfig;

// The layout dialog's entry for a fresh layout of the user's own, listed after
// the predefined layouts; a stored layout of this name is never listed.
inline constexpr const wchar_t* CustomLayoutName = L"Custom Layout";

// The built-in layouts in list order: "9D: ...", "9D+: ...", "3D
// Accelerometer + FFTs", the two analog-input layouts, "Empty Screen".
const std::vector<PlotLayout>& PredefinedPlotLayouts();
// The names a user may not save under: the built-in names, then
// "Custom Layout" (exact comparison).
std::vector<wxString> ReservedLayoutNames();

// The names of the saved layouts other than "Custom Layout", ascending by
// character code (upper-case initials before lower-case ones).
std::vector<wxString> SavedLayoutNames(const std::vector<PlotLayout>& saved);
// The layout choice: the built-in names, "Custom Layout", then, only when
// there are saved names, one empty entry (drawn as a separator) and the
// saved names.
std::vector<wxString> LayoutChoiceEntries(const std::vector<PlotLayout>& saved);
// The first entry equal to text when letter case is ignored; -1 for none.
int FindLayoutEntry(const std::vector<wxString>& entries, const wxString& text);
// Where a pick of entry `picked` lands when it is the separator: the entry
// above when the selection moved up (picked < last), else the one below.
// Any other pick stays.
int StepOverSeparator(const std::vector<wxString>& entries, int picked, int last);

// The layout of a name (exact comparison): a built-in one, else a saved
// one, else for "Custom Layout" built-in layout 1 under that name, else an
// empty layout of that name.
PlotLayout GetPlotLayout(const VelmoraStudioConfig& settings, const wxString& name);
// Stores the grid's shown cells, row by row, as the saved layout of that
// name (replacing one of the same name, else appended); false, and nothing
// stored, for an empty or built-in name.
bool SavePlotLayout(VelmoraStudioConfig& settings, const wxString& name,
                    const PlotLayoutGrid& grid);

// What applying a layout did to one main-window plot.
struct AppliedPlot {
  bool shown = false;    // inside the layout
  bool changed = false;  // its graph differs from the one it had
};
// Applies a layout to the settings' plot table: plot n (row n / 4, column
// n % 4) gets the layout's graph when inside the layout, else the disabled
// graph, and is hidden exactly when outside. The caller stores the axis
// limits before and restores them per plot after, shows the plots and
// clears them.
std::array<AppliedPlot, 16> ApplyPlotLayout(VelmoraStudioConfig& settings, const wxString& name);
