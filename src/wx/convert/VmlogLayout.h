// The native export settings dialog's layout contract: the controls it looks
// up in the layout object "VMLOGsettings" of "VelmoraStudio.xrc".
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace vmlog_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "VMLOGsettings";

// Each entry holds a control's name, its wxWidgets class and the name of the control around it.
// The dialog is the outermost one, so its last string is empty.
inline constexpr XrcControl kDialog{"VMLOGsettings", "wxDialog", ""};
inline constexpr XrcControl kEnable{"vmlog_settings_enable", "wxCheckBox", "VMLOGsettings"};
// The four text fields name this panel as their parent, while the check box and the buttons name
// the dialog.
inline constexpr XrcControl kSourcePanel{"vmlog_settings_source_panel", "wxPanel", "VMLOGsettings"};
inline constexpr XrcControl kCreatedDate{"vmlog_settings_created_date", "wxTextCtrl",
                                         "vmlog_settings_source_panel"};
inline constexpr XrcControl kVersionInfo{"vmlog_settings_version_info", "wxTextCtrl",
                                         "vmlog_settings_source_panel"};
inline constexpr XrcControl kOriginalFilename{"vmlog_settings_original_filename", "wxTextCtrl",
                                              "vmlog_settings_source_panel"};
inline constexpr XrcControl kDescription{"vmlog_settings_description", "wxTextCtrl",
                                         "vmlog_settings_source_panel"};
inline constexpr XrcControl kLoadInfo{"vmlog_settings_load_info", "wxButton", "VMLOGsettings"};
inline constexpr XrcControl kApply{"vmlog_settings_apply", "wxButton", "VMLOGsettings"};
inline constexpr XrcControl kClose{"vmlog_settings_close", "wxButton", "VMLOGsettings"};

// The size is deduced from the list, so a control declared above but left out here still compiles;
// add new ones in both places. Parents stand before the controls that name them.
inline constexpr std::array kControls{
    kDialog,           kEnable,      kSourcePanel, kCreatedDate, kVersionInfo,
    kOriginalFilename, kDescription, kLoadInfo,    kApply,       kClose,
};

}  // namespace vmlog_layout
