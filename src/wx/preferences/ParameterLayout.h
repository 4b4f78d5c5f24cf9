// The layout contracts of the two parameter dialogs the preferences open: the
// orientation filters' "OrientationParameters" (VelmoraStudio.xrc) and dead
// reckoning's "PDRParameters" (VelmoraStudioExpert.xrc, expert mode only).
// The number and switch controls are the rows of ParameterRules.h; these are
// the rest.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace orientation_parameters_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "OrientationParameters";
inline constexpr const char* kOwner = "OrientationParametersDialog";

inline constexpr XrcControl kDialog{"OrientationParameters", "wxDialog", ""};
inline constexpr XrcControl kNotebook{"orientation_notebook", "wxNotebook", kObject};
inline constexpr XrcControl kApply{"orientation_button_apply", "wxButton", kObject};
inline constexpr XrcControl kClose{"orientation_button_close", "wxButton", kObject};
// One page per algorithm in the order of the preferences' algorithm choice
// (the `algorithm` numbers), then the bias estimation page.
inline constexpr std::array<std::string_view, 5> kPages{"Madgwick", "Valenti", "Kalman", "VQF",
                                                        "Bias"};

}  // namespace orientation_parameters_layout

namespace pdr_parameters_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudioExpert.xrc";
inline constexpr const char* kObject = "PDRParameters";
inline constexpr const char* kOwner = "PDRParametersDialog";

inline constexpr XrcControl kDialog{"PDRParameters", "wxDialog", ""};
inline constexpr XrcControl kApply{"pdr_button_apply", "wxButton", kObject};
inline constexpr XrcControl kClose{"pdr_button_close", "wxButton", kObject};
inline constexpr XrcControl kDefaults{"pdr_button_defaults", "wxButton", kObject};

}  // namespace pdr_parameters_layout
