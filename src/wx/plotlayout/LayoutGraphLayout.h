// The graph chooser's layout contract: the controls it looks up in the
// layout object "LayoutGraph" of "VelmoraStudio.xrc".
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace layout_graph_layout {

// Describes each control by its name, its wxWidgets class and a third string, which is empty for
// the dialog and the dialog's name for the rest. The single constants serve individual look-ups,
// and the array lets code walk the whole set.
inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "LayoutGraph";

inline constexpr XrcControl kDialog{"LayoutGraph", "wxDialog", ""};
inline constexpr XrcControl kTree{"layout_graph_tree", "wxTreeCtrl", "LayoutGraph"};
inline constexpr XrcControl kLabel{"layout_graph_label", "wxTextCtrl", "LayoutGraph"};
inline constexpr XrcControl kLabelDefault{"layout_graph_label_default", "wxBitmapButton",
                                          "LayoutGraph"};
inline constexpr XrcControl kOnlyAvailable{"layout_graph_only_available", "wxCheckBox",
                                           "LayoutGraph"};
inline constexpr XrcControl kOk{"layout_graph_ok", "wxButton", "LayoutGraph"};
inline constexpr XrcControl kClose{"layout_graph_close", "wxButton", "LayoutGraph"};

// A new control needs its own entry and a larger count here; too small a count does not compile.
inline constexpr std::array<XrcControl, 7> kControls{
    {kDialog, kTree, kLabel, kLabelDefault, kOnlyAvailable, kOk, kClose}};

}  // namespace layout_graph_layout
