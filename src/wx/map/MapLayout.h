// The map window's layout contract: the controls it looks up in the layout
// object "MapDialog" of "VelmoraStudio.xrc".
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace map_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
// Repeated as a literal in the first entry of kControls and as the enclosing control of
// kSettingsPanel and kPanels; the copies have to stay equal to it.
inline constexpr const char* kObject = "MapDialog";

// This first check box is inside the settings panel and disappears with it when the panel is
// hidden. The other three are inside the book, so hiding the settings panel leaves them alone.
inline constexpr XrcControl kToggleSettings1{"map_toggle_settings_panel1", "wxCheckBox",
                                             "map_settings_panel"};
inline constexpr XrcControl kToggleSettings2{"map_toggle_settings_panel2", "wxCheckBox",
                                             "map_panels"};
inline constexpr XrcControl kToggleSettings3{"map_toggle_settings_panel3", "wxCheckBox",
                                             "map_panels"};
inline constexpr XrcControl kToggleSettings4{"map_toggle_settings_panel4", "wxCheckBox",
                                             "map_panels"};
// The four radio buttons are declared in the order of the selections 0 to 3 in MapViewInputs:
// world map, image, GNSS plots, PDR plots.
inline constexpr XrcControl kViewMap{"map_view_map", "wxRadioButton", "map_settings_panel"};
inline constexpr XrcControl kViewImage{"map_view_image", "wxRadioButton", "map_settings_panel"};
inline constexpr XrcControl kViewPlotGps{"map_view_plot_gps", "wxRadioButton",
                                         "map_settings_panel"};
inline constexpr XrcControl kViewPlotPdr{"map_view_plot_pdr", "wxRadioButton",
                                         "map_settings_panel"};
inline constexpr XrcControl kShowPdr{"map_show_pdr", "wxCheckBox", "map_settings_panel"};
inline constexpr XrcControl kShowGps{"map_show_gps", "wxCheckBox", "map_settings_panel"};
inline constexpr XrcControl kShowPdrMarkers{"map_show_pdr_markers", "wxCheckBox",
                                            "map_settings_panel"};
inline constexpr XrcControl kShowGpsMarkers{"map_show_gps_markers", "wxCheckBox",
                                            "map_settings_panel"};
inline constexpr XrcControl kAutoFit{"map_show_gps_auto_fit", "wxCheckBox", "map_settings_panel"};
// Its item index is the setting's value: all samples, navigation fix, valid velocity.
inline constexpr XrcControl kGpsFilter{"map_show_gps_filter", "wxChoice", "map_settings_panel"};
// Valid positions are 0 to 2. The count has to follow the choice's entries in the layout.
inline constexpr size_t kGpsFilterItems = 3;
// The two automatic-update boxes are in the book, unlike the show and marker boxes above, which
// are in the settings panel.
inline constexpr XrcControl kGpsAutoUpdate{"map_plots_gps_autoupdate", "wxCheckBox", "map_panels"};
inline constexpr XrcControl kPdrAutoUpdate{"map_plots_pdr_autoupdate", "wxCheckBox", "map_panels"};
inline constexpr XrcControl kBrowseImage{"map_img_src_browse", "wxButton",
                                         "map_settings_pdr_panel"};
inline constexpr XrcControl kApply{"map_apply", "wxButton", "map_settings_pdr_panel"};
// Not to be confused with kResetPdr: this button is in the inner PDR settings panel, that one
// directly under the outer settings panel's name.
inline constexpr XrcControl kReset{"map_reset", "wxButton", "map_settings_pdr_panel"};
inline constexpr XrcControl kClearTracks{"map_clear_tracks", "wxButton", "map_settings_panel"};
inline constexpr XrcControl kFitTracks{"map_fit_tracks", "wxButton", "map_settings_panel"};
inline constexpr XrcControl kReload{"map_reload", "wxButton", "map_settings_panel"};
inline constexpr XrcControl kResetPdr{"map_reset_pdr", "wxButton", "map_settings_panel"};
inline constexpr XrcControl kClearGpsPlots{"map_clear_gps_plots", "wxButton", "map_panels"};
inline constexpr XrcControl kClearPdrPlots{"map_clear_pdr_plots", "wxButton", "map_panels"};
inline constexpr XrcControl kToggleGpsPlots{"map_toggle_gps_plots", "wxButton", "map_panels"};
inline constexpr XrcControl kTogglePdrPlots{"map_toggle_pdr_plots", "wxButton", "map_panels"};
// The one button here of class wxBitmapButton. That class derives from wxButton, so a pointer to
// the base still fits it.
inline constexpr XrcControl kPdrSettings{"map_pdr_settings", "wxBitmapButton",
                                         "map_settings_pdr_panel"};
// This field and kStartHeading have counterparts with "img" in their names in the same panel. All
// four are text controls, so swapping a pair compiles and fails only in use.
inline constexpr XrcControl kStartCoord{"map_start_coord", "wxTextCtrl", "map_settings_pdr_panel"};
inline constexpr XrcControl kStartHeading{"map_start_heading", "wxTextCtrl",
                                          "map_settings_pdr_panel"};
inline constexpr XrcControl kImgStartCoord{"map_img_start_coord", "wxTextCtrl",
                                           "map_settings_pdr_panel"};
inline constexpr XrcControl kImgStartHeading{"map_img_start_heading", "wxTextCtrl",
                                             "map_settings_pdr_panel"};
inline constexpr XrcControl kMarkerHeading{"map_pdr_marker_heading", "wxTextCtrl",
                                           "map_settings_pdr_panel"};
inline constexpr XrcControl kImgSrc{"map_img_src", "wxTextCtrl", "map_settings_pdr_panel"};
inline constexpr XrcControl kImgBounds{"map_img_bounds", "wxTextCtrl", "map_settings_pdr_panel"};
inline constexpr XrcControl kSettingsPanel{"map_settings_panel", "wxPanel", "MapDialog", true};
// Nested in kSettingsPanel: hiding the outer panel hides this one as well, while this one can be
// hidden alone and leave the other settings visible.
inline constexpr XrcControl kSettingsPdrPanel{"map_settings_pdr_panel", "wxPanel",
                                              "map_settings_panel", true};
// One web view panel serves two of the four radio buttons, because ChooseMapView gives the world
// map and the image the same page 0.
inline constexpr XrcControl kWebViewPanel{"map_webview_panel", "wxPanel", "map_panels", true};
inline constexpr XrcControl kPlotGpsPanel{"map_plot_gps_panel", "wxPanel", "map_panels", true};
inline constexpr XrcControl kPlotPdrPanel{"map_plot_pdr_panel", "wxPanel", "map_panels", true};
// Pages: 0 the map or the image, 1 GNSS plots, 2 PDR plots, 3 anything else.
inline constexpr XrcControl kPanels{"map_panels", "wxSimplebook", "MapDialog"};
// Valid pages are 0 to 3. ChooseMapView starts from page 3 and keeps it for an unknown selection,
// so the last page has to exist although selections 0 to 3 never lead to it.
inline constexpr size_t kPanelPages = 4;
inline constexpr XrcControl kPdrInfo{"map_pdr_info", "wxStaticText", "map_settings_pdr_panel"};

// The size is written out, so adding a control means raising 43 as well. An entry too many does
// not compile, but an entry too few does, and leaves an empty control at the end. The dialog has
// no constant of its own and is spelled out as the first entry.
inline constexpr std::array<XrcControl, 43> kControls{{
    {"MapDialog", "wxDialog", ""},
    kToggleSettings1,
    kToggleSettings2,
    kToggleSettings3,
    kToggleSettings4,
    kViewMap,
    kViewImage,
    kViewPlotGps,
    kViewPlotPdr,
    kShowPdr,
    kShowGps,
    kShowPdrMarkers,
    kShowGpsMarkers,
    kAutoFit,
    kGpsFilter,
    kGpsAutoUpdate,
    kPdrAutoUpdate,
    kBrowseImage,
    kApply,
    kReset,
    kClearTracks,
    kFitTracks,
    kReload,
    kResetPdr,
    kClearGpsPlots,
    kClearPdrPlots,
    kToggleGpsPlots,
    kTogglePdrPlots,
    kPdrSettings,
    kStartCoord,
    kStartHeading,
    kImgStartCoord,
    kImgStartHeading,
    kMarkerHeading,
    kImgSrc,
    kImgBounds,
    kSettingsPanel,
    kSettingsPdrPanel,
    kWebViewPanel,
    kPlotGpsPanel,
    kPlotPdrPanel,
    kPanels,
    kPdrInfo,
}};

}  // namespace map_layout
