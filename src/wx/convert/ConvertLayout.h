// The conversion dialog's layout contract: the controls it looks up in the
// layout object "Export" of "VelmoraStudio.xrc", and the items of its
// choices that its code selects by position.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace convert_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "Export";

inline constexpr XrcControl kDialog{"Export", "wxDialog", ""};
inline constexpr XrcControl kInfoBarTop{"import_infobar_placeholder_top", "wxStaticText", "Export"};
inline constexpr XrcControl kInfoBarBottom{"import_infobar_placeholder_bottom", "wxStaticText",
                                           "Export"};
inline constexpr XrcControl kSource{"import_conv_source_textbox", "wxTextCtrl", "Export"};
inline constexpr XrcControl kSourceButton{"import_conv_source_button", "wxButton", "Export"};
inline constexpr XrcControl kDestination{"import_conv_dest_textbox", "wxTextCtrl", "Export"};
inline constexpr XrcControl kFileType{"import_conv_filetype", "wxChoice", "Export"};
inline constexpr XrcControl kFileTypeButton{"import_conv_filetype_button", "wxButton", "Export"};
inline constexpr XrcControl kExistBehaviour{"import_conv_exist_behaviour", "wxChoice", "Export"};
inline constexpr XrcControl kCompression{"import_conv_compression", "wxChoice", "Export"};
inline constexpr XrcControl kValidateHeaderText{"import_conv_validate_header_text", "wxStaticText",
                                                "Export"};
inline constexpr XrcControl kValidateHeader{"import_conv_validate_header", "wxCheckBox", "Export"};
inline constexpr XrcControl kFlashText{"import_conv_flash_text", "wxStaticText", "Export"};
inline constexpr XrcControl kFlashNodeId{"import_conv_flash_nodeid", "wxTextCtrl", "Export"};
inline constexpr XrcControl kFlashDevice{"import_conv_flash_device", "wxChoice", "Export"};
inline constexpr XrcControl kStart{"import_conv_start", "wxButton", "Export"};
inline constexpr XrcControl kStop{"import_conv_stop", "wxButton", "Export"};
inline constexpr XrcControl kClear{"import_conv_clear", "wxButton", "Export"};
inline constexpr XrcControl kOpenFolder{"import_conv_open_folder", "wxButton", "Export"};
inline constexpr XrcControl kList{"import_conv_list", "wxListCtrl", "Export"};
inline constexpr XrcControl kClose{"import_button_close", "wxButton", "Export"};

inline constexpr std::array kControls{
    kDialog,         kInfoBarTop,  kInfoBarBottom,      kSource,
    kSourceButton,   kDestination, kFileType,           kFileTypeButton,
    kExistBehaviour, kCompression, kValidateHeaderText, kValidateHeader,
    kFlashText,      kFlashNodeId, kFlashDevice,        kStart,
    kStop,           kClear,       kOpenFolder,         kList,
    kClose,
};

// The exist choice's entries: the index is the writer's rule.
inline constexpr std::array<std::string_view, 5> kExistItems{
    "Overwrite", "Append to File", "Auto-Number", "Date (local) in Filename",
    "Date (UTC) in Filename"};
// The compression entries; their index is the compression entry.
inline constexpr std::array<std::string_view, 4> kCompressionItems{"none", ".gz", ".bz2", ".Z"};
// The device entries for files without node information, in the order of
// DeviceHardwareType.
inline constexpr std::array<std::string_view, 5> kDeviceItems{"Tarsyn 3D", "Tarsyn Mini",
                                                              "K-Ryn 4000", "ZuvoDAQ", "Tarsyn V"};

// The job list's columns, in order; column 0 holds a job's id, hidden.
inline constexpr std::array<std::string_view, 5> kListColumns{"ConvertID", "Source", "Destination",
                                                              "Progress", "Status"};

}  // namespace convert_layout
