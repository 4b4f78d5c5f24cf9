// The V3D export settings dialog's layout contract: the controls it looks up
// in the layout object "V3Dsettings" of "VelmoraStudio.xrc". The column check
// boxes are the column mapper's (ColumnMapper, ColumnDialog::V3d).
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace v3d_settings_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
// Also kDialog's name and the third field of the other controls. The text is written out each
// time, so a rename must change them all.
inline constexpr const char* kObject = "V3Dsettings";

inline constexpr XrcControl kDialog{"V3Dsettings", "wxDialog", ""};
// When ticked, a missing sensor value takes the previous one if there is one; when clear,
// kEmptyValue is used, as the tooltip tells the user.
inline constexpr XrcControl kUsePrevious{"v3d_settings_use_previous", "wxCheckBox", "V3Dsettings"};
inline constexpr XrcControl kEmptyValue{"v3d_settings_empty_value", "wxTextCtrl", "V3Dsettings"};
// The label has a tooltip entry of its own, worded differently from the field's, unlike the owner
// pair, which shares one text.
inline constexpr XrcControl kEmptyValueText{"v3d_settings_empty_value_text", "wxStaticText",
                                            "V3Dsettings"};
inline constexpr XrcControl kOwner{"v3d_settings_owner", "wxTextCtrl", "V3Dsettings"};
inline constexpr XrcControl kOwnerText{"v3d_settings_owner_text", "wxStaticText", "V3Dsettings"};
// The time signals come as two pairs of a check box and a start time, one for the point rate and
// one for the analog rate.
inline constexpr XrcControl kPointRateEnable{"v3d_settings_pointrate_enable", "wxCheckBox",
                                             "V3Dsettings"};
// A text field, so its content has to be parsed: ParseStartTime takes "0" or "1.5" but refuses
// "-1" and an empty text.
inline constexpr XrcControl kPointRateStart{"v3d_settings_pointrate_starttime", "wxTextCtrl",
                                            "V3Dsettings"};
inline constexpr XrcControl kAnalogRateEnable{"v3d_settings_analograte_enable", "wxCheckBox",
                                              "V3Dsettings"};
inline constexpr XrcControl kAnalogRateStart{"v3d_settings_analograte_starttime", "wxTextCtrl",
                                             "V3Dsettings"};
// MergeNameChecked joins this box with kMergeFirstSource: the text in kMergeName matters only with
// this one ticked and the other clear.
inline constexpr XrcControl kMergeEnable{"v3d_settings_merge_enable", "wxCheckBox", "V3Dsettings"};
inline constexpr XrcControl kMergeFirstSource{"v3d_settings_merge_name_first_source", "wxCheckBox",
                                              "V3Dsettings"};
// IsValidMergeName is the rule for this text; it refuses an empty name and one that ends in a dot.
inline constexpr XrcControl kMergeName{"v3d_settings_merge_name", "wxTextCtrl", "V3Dsettings"};
inline constexpr XrcControl kApply{"v3d_settings_apply", "wxButton", "V3Dsettings"};
inline constexpr XrcControl kClose{"v3d_settings_close", "wxButton", "V3Dsettings"};

// The size is deduced from the entries, so a control declared above stays out of the list until it
// is added here.
inline constexpr std::array kControls{kDialog,          kUsePrevious,    kEmptyValue,
                                      kEmptyValueText,  kOwner,          kOwnerText,
                                      kPointRateEnable, kPointRateStart, kAnalogRateEnable,
                                      kAnalogRateStart, kMergeEnable,    kMergeFirstSource,
                                      kMergeName,       kApply,          kClose};

// Holds a copy of the control's constant and a pointer to a string literal, so nothing needs
// freeing.
struct Tooltip {
  XrcControl control;
  const char* text;
};
// One text for both the owner field and its label, so they cannot differ.
inline constexpr const char* kOwnerTip = "The source of the data, default is 'GLOBAL'.";
// Each control in kControls except kDialog has an entry here; a new control needs a line in both
// tables to get a tooltip.
inline constexpr Tooltip kTooltips[] = {
    {kUsePrevious,
     "When a sensor value is missing: use the previous value when available (true)\nor use the "
     "'Empty Value' specified below (false)."},
    {kEmptyValue, "Use this value when there is no known sensor value."},
    {kEmptyValueText, "Use this value when there is a missing sensor value."},
    {kOwner, kOwnerTip},
    {kOwnerText, kOwnerTip},
    {kPointRateEnable, "Add a point rate time signal."},
    {kPointRateStart, "The start time of the point rate time signal."},
    {kAnalogRateEnable, "Add an analog rate time signal."},
    {kAnalogRateStart, "The start time of the analog rate time signal."},
    {kMergeEnable, "Merge multiple (flash) vmlog files before converting."},
    {kMergeFirstSource,
     "Use the name of the first source file appended with '__MERGED__' for the name of the "
     "merged file."},
    {kMergeName,
     "The name to use for the merged file.\nThe 'Compression' and 'Unique Filename' settings "
     "from the 'Export' dialog will be applied."},
    {kApply, "Apply the settings and close the window."},
    {kClose, "Close the window, ignore any changes."},
};

}  // namespace v3d_settings_layout
