// The project dialogs' layout contract: the controls the project manager, the
// project-create dialog and the name popup look up in their layout objects
// "WorkspaceManager", "ProjectCreate" and "ProjectNamePopup" of
// "VelmoraStudioExpert.xrc" (expert mode only).
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace project_layout {

// Names the controls of three project dialogs, each with its XRC name, its widget class and the
// layout object it belongs to. Every dialog has an object name, one constant per control and an
// array that gathers those constants, so code can take a single control or go through the whole
// set. The strings must match the layout file exactly, since nothing here ties them to it at
// compile time.
inline constexpr std::string_view kLayoutFile = "VelmoraStudioExpert.xrc";

// The manager.
inline constexpr const char* kObject = "WorkspaceManager";
inline constexpr XrcControl kDialog{"WorkspaceManager", "wxDialog", ""};
// The one entry that passes a fourth value; the others leave it at XrcControl's default.
inline constexpr XrcControl kToolbarPanel{"project_toolbar_panel", "wxPanel", "WorkspaceManager",
                                          true};
inline constexpr XrcControl kList{"project_list", "wxListBox", "WorkspaceManager"};
inline constexpr XrcControl kCurrent{"project_current", "wxStaticText", "WorkspaceManager"};
inline constexpr XrcControl kOnStartup{"project_on_startup", "wxCheckBox", "WorkspaceManager"};
inline constexpr XrcControl kClose{"project_close", "wxButton", "WorkspaceManager"};
// The array's size is deduced from this list. A control declared above but not added here would be
// missing for whoever goes through the set.
inline constexpr std::array kControls{kDialog, kToolbarPanel, kList, kCurrent, kOnStartup, kClose};

// The create dialog.
inline constexpr const char* kCreateObject = "ProjectCreate";
inline constexpr XrcControl kCreateDialog{"ProjectCreate", "wxDialog", ""};
inline constexpr XrcControl kNewName{"project_new_name", "wxTextCtrl", "ProjectCreate"};
inline constexpr XrcControl kCopyEnable{"project_new_copy_enable", "wxCheckBox", "ProjectCreate"};
inline constexpr XrcControl kCopy{"project_new_copy", "wxChoice", "ProjectCreate"};
inline constexpr XrcControl kCreateApply{"project_new_file_apply", "wxButton", "ProjectCreate"};
inline constexpr XrcControl kCreateCancel{"project_new_file_cancel", "wxButton", "ProjectCreate"};
// The dialog comes first here, as in the other two arrays.
inline constexpr std::array kCreateControls{kCreateDialog, kNewName,     kCopyEnable,
                                            kCopy,         kCreateApply, kCreateCancel};

// The name popup.
inline constexpr const char* kNameObject = "ProjectNamePopup";
inline constexpr XrcControl kNameDialog{"ProjectNamePopup", "wxDialog", ""};
inline constexpr XrcControl kName{"provide_name_newname", "wxTextCtrl", "ProjectNamePopup"};
inline constexpr XrcControl kNameApply{"provide_name_apply", "wxButton", "ProjectNamePopup"};
inline constexpr XrcControl kNameCancel{"provide_name_cancel", "wxButton", "ProjectNamePopup"};
inline constexpr std::array kNameControls{kNameDialog, kName, kNameApply, kNameCancel};

}  // namespace project_layout
