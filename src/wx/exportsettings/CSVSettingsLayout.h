// The CSV export settings dialog's layout contract: the controls it looks up
// in the layout object "CSVsettings" of "VelmoraStudio.xrc". The column check
// boxes are the column mapper's (ColumnMapper, ColumnDialog::Csv).
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace csv_settings_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "CSVsettings";

inline constexpr XrcControl kDialog{"CSVsettings", "wxDialog", ""};
inline constexpr XrcControl kPerNode{"csv_column_per_node", "wxCheckBox", "CSVsettings"};
inline constexpr XrcControl kUsePrevious{"csv_column_use_previous", "wxCheckBox", "CSVsettings"};
inline constexpr XrcControl kIncludeInfo{"csv_column_include_info", "wxCheckBox", "CSVsettings"};
inline constexpr XrcControl kIncludeAllConfigs{"csv_column_include_all_configs", "wxCheckBox",
                                               "CSVsettings"};
inline constexpr XrcControl kOnlyValidTimestamps{"csv_column_only_valid_timestamps", "wxCheckBox",
                                                 "CSVsettings"};
inline constexpr XrcControl kOnlyWithSamples{"csv_column_only_with_samples", "wxCheckBox",
                                             "CSVsettings"};
inline constexpr XrcControl kInterpolate{"csv_column_interpolate", "wxCheckBox", "CSVsettings"};
inline constexpr XrcControl kPdr{"csv_column_pdr", "wxCheckBox", "CSVsettings"};
inline constexpr XrcControl kApply{"csv_column_apply", "wxButton", "CSVsettings"};
inline constexpr XrcControl kClose{"csv_column_close", "wxButton", "CSVsettings"};

// The controls besides the column check boxes.
inline constexpr std::array kControls{kDialog,
                                      kPerNode,
                                      kUsePrevious,
                                      kIncludeInfo,
                                      kIncludeAllConfigs,
                                      kOnlyValidTimestamps,
                                      kOnlyWithSamples,
                                      kInterpolate,
                                      kPdr,
                                      kApply,
                                      kClose};

// The option boxes Apply stores and Close restores, in that order: per node,
// use previous, include info, include all configurations, only valid
// timestamps, only with samples, interpolate, PDR.
inline constexpr std::array kOptionBoxes{
    kPerNode,         kUsePrevious, kIncludeInfo, kIncludeAllConfigs, kOnlyValidTimestamps,
    kOnlyWithSamples, kInterpolate, kPdr};

// Shown only in expert mode, besides the column mapper's expert-only boxes.
inline constexpr std::array kExpertOptions{kPdr, kIncludeAllConfigs, kOnlyValidTimestamps,
                                           kOnlyWithSamples, kInterpolate};

struct Tooltip {
  XrcControl control;
  const char* text;
};
inline constexpr Tooltip kTooltips[] = {
    {kPdr, "Create a separate file with PDR steps."},
    {kPerNode, "Create a separate file for each node."},
    {kUsePrevious, "If no new value is received, re-add the last received value."},
    {kIncludeInfo,
     "Add extra info to the beginning of the file, e.g. the used sensor configurations.\nInfo "
     "lines are preceded with a #."},
    {kIncludeAllConfigs,
     "Add changed sensor settings within the logfile to the file.\n'Add Info' should be enabled "
     "as well."},
    {kOnlyValidTimestamps, "Only include samples with valid timestamps."},
    {kOnlyWithSamples, "Do not include empty samples."},
    {kInterpolate, "Interpolate missing sample (when only 1 sample is missing)."},
    {kApply, "Apply the settings and close the window."},
    {kClose, "Close the window, ignore any changes."},
};

}  // namespace csv_settings_layout
