// The axis range dialog's layout contract: the controls it looks up in the
// layout object "MinMaxPopup" of "VelmoraStudio.xrc".
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace min_max_popup_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "MinMaxPopup";

inline constexpr std::array<XrcControl, 12> kControls{{
    {"MinMaxPopup", "wxDialog", ""},
    {"minmax_min_panel1", "wxPanel", "MinMaxPopup"},
    {"minmax_min_panel2", "wxPanel", "MinMaxPopup"},
    {"minmax_max_panel1", "wxPanel", "MinMaxPopup"},
    {"minmax_max_panel2", "wxPanel", "MinMaxPopup"},
    {"minmax_min_enable", "wxCheckBox", "minmax_min_panel1"},
    {"minmax_min_text", "wxStaticText", "minmax_min_panel1"},
    {"minmax_min", "wxTextCtrl", "minmax_min_panel2"},
    {"minmax_max_enable", "wxCheckBox", "minmax_max_panel1"},
    {"minmax_max_text", "wxStaticText", "minmax_max_panel1"},
    {"minmax_max", "wxTextCtrl", "minmax_max_panel2"},
    {"minmax_apply", "wxButton", "MinMaxPopup"},
}};

}  // namespace min_max_popup_layout
