// The flash upload dialog's layout contract: the controls it looks up in the
// layout object "Upload" of "VelmoraStudioExpert.xrc" (expert mode only).
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace upload_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudioExpert.xrc";
inline constexpr const char* kObject = "Upload";

inline constexpr XrcControl kDialog{"Upload", "wxDialog", ""};
inline constexpr XrcControl kNode{"flash_upload_node", "wxChoice", "Upload"};
inline constexpr XrcControl kFlashName{"flash_upload_flashname", "wxTextCtrl", "Upload"};
inline constexpr XrcControl kSource{"flash_upload_file_source", "wxTextCtrl", "Upload"};
inline constexpr XrcControl kSourceButton{"flash_upload_file_button", "wxButton", "Upload"};
inline constexpr XrcControl kStart{"flash_upload_start", "wxButton", "Upload"};
inline constexpr XrcControl kStop{"flash_upload_stop", "wxButton", "Upload"};
inline constexpr XrcControl kClose{"flash_upload_close", "wxButton", "Upload"};
inline constexpr XrcControl kProgress{"flash_upload_progress", "wxGauge", "Upload"};

inline constexpr std::array kControls{kDialog, kNode, kFlashName, kSource,  kSourceButton,
                                      kStart,  kStop, kClose,     kProgress};

// The gauge counts percent.
inline constexpr int kProgressRange = 100;

}  // namespace upload_layout
