// The socket dialog's layout contract: the controls it looks up in the
// layout object "SocketDialog" of "VelmoraStudioExpert.xrc", and the radio
// box's items in the order the code reads them.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace socket_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudioExpert.xrc";
inline constexpr const char* kObject = "SocketDialog";

inline constexpr XrcControl kDialog{"SocketDialog", "wxDialog", ""};
inline constexpr XrcControl kClientServer{"socket_client_server", "wxRadioBox", "SocketDialog"};
inline constexpr XrcControl kHost{"socket_host", "wxTextCtrl", "SocketDialog"};
inline constexpr XrcControl kPort{"socket_port", "wxTextCtrl", "SocketDialog"};
inline constexpr XrcControl kStart{"socket_start", "wxButton", "SocketDialog"};

inline constexpr std::array kControls{kDialog, kClientServer, kHost, kPort, kStart};

// Item 0 connects to a server, item 1 listens on the port.
inline constexpr int kClientItem = 0;
inline constexpr int kServerItem = 1;
inline constexpr std::array<std::string_view, 2> kClientServerItems{"Client", "Server"};

}  // namespace socket_layout
