// The firmware dialog's layout contract: the controls it looks up in the
// layout object "Firmware" of "VelmoraStudio.xrc" (both user modes), and the
// labels that show a device's texts, by text index.
#pragma once

#include <array>
#include <string_view>

#include "wx/FirmwareDevice.h"
#include "wx/common/XrcControl.h"

namespace firmware_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "Firmware";

inline constexpr XrcControl kDialog{"Firmware", "wxDialog", ""};
inline constexpr XrcControl kFileText{"firmware_file_textbox", "wxTextCtrl", "Firmware"};
inline constexpr XrcControl kFileButton{"firmware_file_button", "wxButton", "Firmware"};
inline constexpr XrcControl kFileClear{"firmware_file_clear", "wxBitmapButton", "Firmware"};
inline constexpr XrcControl kRefresh{"firmware_refresh_button", "wxBitmapButton", "Firmware"};
inline constexpr XrcControl kReprogram{"firmware_reprogram_button", "wxButton", "Firmware"};
inline constexpr XrcControl kClose{"firmware_close_button", "wxButton", "Firmware"};
// The name keeps the spelling the layouts have always had.
inline constexpr XrcControl kResetFactory{"firmware_reset_factory_defautls", "wxCheckBox",
                                          "Firmware"};
inline constexpr XrcControl kValidateAll{"firmware_validate_enable", "wxCheckBox", "Firmware"};
inline constexpr XrcControl kValidateFwID{"firmware_validate_fwid", "wxCheckBox", "Firmware"};
inline constexpr XrcControl kValidateHwID{"firmware_validate_hwid", "wxCheckBox", "Firmware"};
inline constexpr XrcControl kValidateHwRev{"firmware_validate_hwrev", "wxCheckBox", "Firmware"};
inline constexpr XrcControl kDetailsText{"firmware_details_text", "wxStaticText", "Firmware"};
inline constexpr XrcControl kDetailsPanel{"firmware_details_button_panel", "wxPanel", "Firmware",
                                          true};
// Stands where the device tree goes; it sits in a sizer of the dialog.
inline constexpr XrcControl kTreePlaceholder{"firmware_tree_placeholder", "wxStaticText",
                                             "Firmware"};
inline constexpr XrcControl kComponentsPanel{"firmware_components_panel", "wxPanel", "Firmware",
                                             true};
inline constexpr XrcControl kNodeID{"firmware_node_id", "wxStaticText", "Firmware"};

// The labels of the device's texts 0 to 10 and 12 to 14 (text 11, the
// component table, fills the component list).
inline constexpr XrcControl kDeviceHardware{"firmware_device_hardware", "wxStaticText", "Firmware"};
inline constexpr XrcControl kDeviceRev{"firmware_device_rev", "wxStaticText", "Firmware"};
inline constexpr XrcControl kDeviceVersion{"firmware_device_version", "wxStaticText", "Firmware"};
inline constexpr XrcControl kDeviceVersionDetails{"firmware_device_version_details", "wxStaticText",
                                                  "Firmware"};
inline constexpr XrcControl kDeviceFwID{"firmware_device_fwid", "wxStaticText", "Firmware"};
inline constexpr XrcControl kFileHardware{"firmware_file_hardware", "wxStaticText", "Firmware"};
inline constexpr XrcControl kFileRev{"firmware_file_rev", "wxStaticText", "Firmware"};
inline constexpr XrcControl kFileVersion{"firmware_file_version", "wxStaticText", "Firmware"};
inline constexpr XrcControl kFileVersionDetails{"firmware_file_version_details", "wxStaticText",
                                                "Firmware"};
inline constexpr XrcControl kFileFwID{"firmware_file_fwid", "wxStaticText", "Firmware"};
inline constexpr XrcControl kFwuVersion{"firmware_fwu_version", "wxStaticText", "Firmware"};
inline constexpr XrcControl kProgressValidate{"firmware_progress_validate", "wxStaticText",
                                              "Firmware"};
inline constexpr XrcControl kProgressUpload{"firmware_progress_upload", "wxStaticText", "Firmware"};
inline constexpr XrcControl kProgressReprogram{"firmware_progress_reprogram", "wxStaticText",
                                               "Firmware"};

// The label of each text, by the text's index; none for the component table.
inline constexpr std::array<const XrcControl*, FirmwareDevice::kInfoTexts> kInfoLabels{
    &kDeviceHardware, &kDeviceRev, &kDeviceVersion,    &kDeviceVersionDetails, &kDeviceFwID,
    &kFileHardware,   &kFileRev,   &kFileVersion,      &kFileVersionDetails,   &kFileFwID,
    &kFwuVersion,     nullptr,     &kProgressValidate, &kProgressUpload,       &kProgressReprogram,
};

inline constexpr std::array kControls{
    kDialog,
    kFileText,
    kFileButton,
    kFileClear,
    kRefresh,
    kReprogram,
    kClose,
    kResetFactory,
    kValidateAll,
    kValidateFwID,
    kValidateHwID,
    kValidateHwRev,
    kDetailsText,
    kDetailsPanel,
    kTreePlaceholder,
    kComponentsPanel,
    kNodeID,
    kDeviceHardware,
    kDeviceRev,
    kDeviceVersion,
    kDeviceVersionDetails,
    kDeviceFwID,
    kFileHardware,
    kFileRev,
    kFileVersion,
    kFileVersionDetails,
    kFileFwID,
    kFwuVersion,
    kProgressValidate,
    kProgressUpload,
    kProgressReprogram,
};

// The images the dialog takes from the resources: its two bitmap buttons'
// and the tree's icons, by image-list index from 1 (odd indexes from 3 on
// normal, even ones greyed).
inline constexpr const char* kClearImage = "edit-undo-5";
inline constexpr const char* kRefreshImage = "view-refresh";
inline constexpr std::array<const char*, 8> kTreeImages{
    "network-connect-3",     "network-disconnect-3",  "usb",       "usb",
    "network-wireless-high", "network-wireless-high", "bluetooth", "bluetooth",
};

}  // namespace firmware_layout
