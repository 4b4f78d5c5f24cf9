// The node confirmation dialog's layout contract: the controls it looks up in
// the layout object "NodeConfirm" of "VelmoraStudio.xrc" (both user modes).
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace node_confirm_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "NodeConfirm";

inline constexpr XrcControl kDialog{"NodeConfirm", "wxDialog", ""};
inline constexpr XrcControl kCommandText{"node_confirm_command_text", "wxStaticText",
                                         "NodeConfirm"};
inline constexpr XrcControl kMessage{"node_confirm_message", "wxStaticText", "NodeConfirm"};
inline constexpr XrcControl kListPanel{"node_confirm_node_list_panel", "wxPanel", "NodeConfirm",
                                       true};
// Stands where the node list goes, in a sizer of the panel.
inline constexpr XrcControl kListPlaceholder{"node_confirm_node_list_placeholder", "wxStaticText",
                                             "node_confirm_node_list_panel"};
inline constexpr XrcControl kBroadcast{"node_confirm_broadcast", "wxCheckBox", "NodeConfirm"};
inline constexpr XrcControl kYes{"node_confirm_button_yes", "wxButton", "NodeConfirm"};
inline constexpr XrcControl kNo{"node_confirm_button_no", "wxButton", "NodeConfirm"};

inline constexpr std::array kControls{kDialog,          kCommandText, kMessage, kListPanel,
                                      kListPlaceholder, kBroadcast,   kYes,     kNo};

}  // namespace node_confirm_layout
