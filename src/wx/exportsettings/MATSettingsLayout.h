// The MAT export settings dialog's layout contract: the controls it looks up
// in the layout object "MATsettings" of "VelmoraStudio.xrc". The column check
// boxes are the column mapper's (ColumnMapper, ColumnDialog::Mat).
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace mat_settings_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
// The same text is kDialog's name and the third field of the other controls, so a rename in the
// layout must reach all of them.
inline constexpr const char* kObject = "MATsettings";

inline constexpr XrcControl kDialog{"MATsettings", "wxDialog", ""};
inline constexpr XrcControl kStructName{"mat_settings_structname", "wxTextCtrl", "MATsettings"};
inline constexpr XrcControl kStructNameText{"mat_settings_structname_text", "wxStaticText",
                                            "MATsettings"};
inline constexpr XrcControl kSampleCount{"mat_settings_samplecount", "wxTextCtrl", "MATsettings"};
inline constexpr XrcControl kSampleCountText{"mat_settings_samplecount_text", "wxStaticText",
                                             "MATsettings"};
// MatVersionOfEntry works from the entry's index, not its text: 0 gives version 5 and 1 gives 7.
inline constexpr XrcControl kVersion{"mat_settings_version", "wxChoice", "MATsettings"};
// Has its own entry because the label carries the same tooltip as its choice; kCompressionText
// does too.
inline constexpr XrcControl kVersionText{"mat_settings_version_text", "wxStaticText",
                                         "MATsettings"};
inline constexpr XrcControl kCompression{"mat_settings_compression", "wxChoice", "MATsettings"};
inline constexpr XrcControl kCompressionText{"mat_settings_compression_text", "wxStaticText",
                                             "MATsettings"};
inline constexpr XrcControl kApply{"mat_settings_apply", "wxButton", "MATsettings"};
inline constexpr XrcControl kClose{"mat_settings_close", "wxButton", "MATsettings"};

// The array's size is deduced from its entries, so a control declared above is not part of the
// list until it is added here.
inline constexpr std::array kControls{kDialog,          kStructName, kStructNameText, kSampleCount,
                                      kSampleCountText, kVersion,    kVersionText,    kCompression,
                                      kCompressionText, kApply,      kClose};

// The choices' entries, by index.
inline constexpr std::array<const char*, 2> kVersionEntries{"MAT 5", "MAT 7.3"};
// CompressionForVersion returns index 1 for MAT 7.3, so "On" must stay second.
inline constexpr std::array<const char*, 2> kCompressionEntries{"Off", "On"};

// Pairs a control with its text. The pointer is not owned; the entries below point at string
// literals, which live as long as the program.
struct Tooltip {
  XrcControl control;
  const char* text;
};
// Shared by the choice and its label, so the two texts cannot drift apart.
inline constexpr const char* kVersionTip = "The MAT-file version to use.";
inline constexpr const char* kCompressionTip = "Enable compression of the MAT file.";
// The name and count fields' own tooltips are their rules' (MATSettingsRules).
inline constexpr Tooltip kTooltips[] = {
    {kVersion, kVersionTip},
    {kVersionText, kVersionTip},
    {kCompression, kCompressionTip},
    {kCompressionText, kCompressionTip},
    {kApply, "Apply the settings and close the window."},
    {kClose, "Close the window, ignore any changes."},
};

}  // namespace mat_settings_layout
