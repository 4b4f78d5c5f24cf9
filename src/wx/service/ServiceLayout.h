// The service dialog's layout contract: the controls it looks up in the
// layout object "Service" of "VelmoraStudioExpert.xrc". Its choices are
// filled by code.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace service_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudioExpert.xrc";
inline constexpr const char* kObject = "Service";

inline constexpr XrcControl kDialog{"Service", "wxDialog", ""};
inline constexpr XrcControl kNode{"device_info_node", "wxChoice", "Service"};
inline constexpr XrcControl kCommand{"device_info_command", "wxChoice", "Service"};
inline constexpr XrcControl kVersion{"device_info_version", "wxChoice", "Service"};
inline constexpr XrcControl kResponse{"device_info_response_text", "wxTextCtrl", "Service"};
inline constexpr XrcControl kSend{"device_info_send", "wxButton", "Service"};
inline constexpr XrcControl kClear{"device_info_clear", "wxButton", "Service"};
inline constexpr XrcControl kClose{"device_info_close", "wxButton", "Service"};

inline constexpr std::array kControls{kDialog,   kNode, kCommand, kVersion,
                                      kResponse, kSend, kClear,   kClose};

}  // namespace service_layout
