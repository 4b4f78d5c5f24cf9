// The plot layout dialog's layout contract: the controls it looks up in the
// layout object "LayoutConfig" of "VelmoraStudio.xrc". The dialog builds the
// grid and the layout choice into the two panels itself (with sizers of its
// own), so the layout gives them none.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace layout_config_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "LayoutConfig";

inline constexpr XrcControl kDialog{"LayoutConfig", "wxDialog", ""};
inline constexpr XrcControl kPanel{"wizard_layout_panel", "wxPanel", "LayoutConfig"};
inline constexpr XrcControl kChoicePanel{"wizard_layout_choice_panel", "wxPanel", "LayoutConfig"};
inline constexpr XrcControl kRows{"wizard_layout_change_rows", "wxSpinCtrl", "LayoutConfig"};
inline constexpr XrcControl kColumns{"wizard_layout_change_columns", "wxSpinCtrl", "LayoutConfig"};
inline constexpr XrcControl kSave{"wizard_layout_save", "wxButton", "LayoutConfig"};
inline constexpr XrcControl kDelete{"wizard_layout_delete", "wxButton", "LayoutConfig"};
inline constexpr XrcControl kFinish{"wizard_layout_finish", "wxButton", "LayoutConfig"};
inline constexpr XrcControl kCancel{"wizard_layout_cancel", "wxButton", "LayoutConfig"};

inline constexpr std::array<XrcControl, 9> kControls{
    {kDialog, kPanel, kChoicePanel, kRows, kColumns, kSave, kDelete, kFinish, kCancel}};

// The spin controls' range: the grid has at most 4 rows and 4 columns, and
// "Empty Screen" sets both to 0.
inline constexpr int kSpinMin = 0;
inline constexpr int kSpinMax = 4;

}  // namespace layout_config_layout
