// The tracker window's layout contract: the controls it looks up in the
// layout object "Tracker" of "VelmoraStudio.xrc".
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace tracker_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "Tracker";

inline constexpr std::array<XrcControl, 11> kControls{{
    {"Tracker", "wxDialog", ""},
    {"tracker_node", "wxChoice", "Tracker"},
    {"tracker_view", "wxChoice", "Tracker"},
    {"tracker_zoom", "wxSlider", "Tracker"},
    {"tracker_angles", "wxStaticText", "Tracker"},
    {"tracker_node_text", "wxStaticText", "Tracker"},
    {"tracker_view_text", "wxStaticText", "Tracker"},
    {"tracker_button_reset", "wxButton", "Tracker"},
    {"tracker_button_close", "wxButton", "Tracker"},
    {"tracker_button_order", "wxButton", "Tracker"},
    {"tracker_panel", "wxPanel", "Tracker", true},
}};

}  // namespace tracker_layout
