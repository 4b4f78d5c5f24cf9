// The main window's layout contract: the controls and menu entries the main
// window looks up in the layout object "MainFrame" of "VelmoraStudio.xrc".
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace main_frame_layout {

// The names below are matched as text against this layout file, so renaming a control or menu
// entry there needs the same change here.
inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";

// Each control gives its name, its wxWidgets class and the name of its parent; the frame is the
// root and has an empty parent.
inline constexpr XrcControl kFrame{"MainFrame", "wxFrame", ""};
// Divides the frame between panel_container and panel_toolbox, the two controls that name it as
// their parent.
inline constexpr XrcControl kSplitterMain{"splitter_main", "wxSplitterWindow", "MainFrame"};
inline constexpr XrcControl kPanelContainer{"panel_container", "wxPanel", "splitter_main"};
inline constexpr XrcControl kPanelToolbox{"panel_toolbox", "wxPanel", "splitter_main", true};
// The zoom panel, the RTC panel and the log and legend splitter are siblings inside panel_toolbox;
// each groups its own controls, so moving a control to another group means changing its parent
// name here.
inline constexpr XrcControl kPanelToolboxZoom{"panel_toolbox_zoom", "wxPanel", "panel_toolbox"};
inline constexpr XrcControl kZoomSlider{"zoom_slider", "wxSlider", "panel_toolbox_zoom"};
inline constexpr XrcControl kPanSlider{"pan_slider", "wxSlider", "panel_toolbox_zoom"};
inline constexpr XrcControl kPanelToolboxRtc{"panel_toolbox_rtc", "wxPanel", "panel_toolbox"};
inline constexpr XrcControl kButtonRtcSet{"button_RTC_set", "wxButton", "panel_toolbox_rtc"};
inline constexpr XrcControl kButtonRtcGet{"button_RTC_get", "wxButton", "panel_toolbox_rtc"};
// A second splitter nested inside the toolbox, with the status list and the legend as its two
// sides.
inline constexpr XrcControl kSplitterLogLegend{"splitter_log_legend", "wxSplitterWindow",
                                               "panel_toolbox"};
inline constexpr XrcControl kPanelStatusList{"panel_status_list", "wxPanel", "splitter_log_legend",
                                             true};
inline constexpr XrcControl kPanelLegend{"panel_legend", "wxPanel", "splitter_log_legend", true};

// Parents stand before their children, from the frame down to the legend panel. The array takes
// its size from the list, so a control constant added above does not become part of it until it is
// named here too.
inline constexpr std::array kControls{
    kFrame,        kSplitterMain,      kPanelContainer,
    kPanelToolbox, kPanelToolboxZoom,  kZoomSlider,
    kPanSlider,    kPanelToolboxRtc,   kButtonRtcSet,
    kButtonRtcGet, kSplitterLogLegend, kPanelStatusList,
    kPanelLegend,
};

// The first field of each menu entry below is one of these titles, so a renamed menu has to change
// in both places.
inline constexpr std::array<std::string_view, 4> kMenuTitles{"File", "Configuration", "View",
                                                             "Help"};

// Each row gives the menu title, the enclosing submenu, the entry name and its class. The second
// field is empty for entries directly in the titled menu; menu_view_check_zoom, for example, sits
// in menu_view_toolbox, which sits in View. Rows of class wxMenu are submenus and come before the
// rows that name them; menu_config_filetype has no child rows here. The size is written out, so
// adding or removing a row means changing 47 as well: too many rows fail to compile, while too few
// can leave empty entries at the end.
inline constexpr std::array<XrcMenuEntry, 47> kMenuEntries{{
    {"File", "", "menu_file_connect", "wxMenuItem"},
    {"File", "", "menu_file_record", "wxMenuItem"},
    {"File", "", "menu_file_record_file", "wxMenuItem"},
    {"File", "", "menu_file_record_flash", "wxMenuItem"},
    {"File", "", "menu_file_download", "wxMenuItem"},
    {"File", "", "menu_file_upload", "wxMenuItem"},
    {"File", "", "menu_file_export", "wxMenuItem"},
    {"File", "", "menu_file_fill_loss", "wxMenuItem"},
    {"File", "", "menu_file_replay", "wxMenuItem"},
    {"File", "", "menu_file_socket", "wxMenuItem"},
    {"File", "", "menu_file_workspace", "wxMenuItem"},
    {"File", "", "menu_file_exit", "wxMenuItem"},
    {"Configuration", "", "menu_config_settings", "wxMenuItem"},
    {"Configuration", "", "menu_config_iosettings", "wxMenuItem"},
    {"Configuration", "", "menu_config_calibrate", "wxMenuItem"},
    {"Configuration", "", "menu_config_filetype", "wxMenu"},
    {"Configuration", "", "menu_config_prefs", "wxMenuItem"},
    {"Configuration", "", "menu_config_power_down", "wxMenuItem"},
    {"Configuration", "", "menu_config_store", "wxMenuItem"},
    {"Configuration", "", "menu_config_restore", "wxMenuItem"},
    {"Configuration", "", "menu_config_format", "wxMenuItem"},
    {"Configuration", "", "menu_config_status", "wxMenuItem"},
    {"Configuration", "", "menu_config_service", "wxMenuItem"},
    {"Configuration", "", "menu_config_scheduler", "wxMenuItem"},
    {"View", "", "menu_view_toolbox", "wxMenu"},
    {"View", "menu_view_toolbox", "menu_view_check_zoom", "wxMenuItem"},
    {"View", "menu_view_toolbox", "menu_view_check_rtc", "wxMenuItem"},
    {"View", "menu_view_toolbox", "menu_view_check_log_legend", "wxMenuItem"},
    {"View", "", "menu_view_toolbar", "wxMenu"},
    {"View", "menu_view_toolbar", "menu_view_icon_hide", "wxMenuItem"},
    {"View", "menu_view_toolbar", "menu_view_icon_small", "wxMenuItem"},
    {"View", "menu_view_toolbar", "menu_view_icon_medium", "wxMenuItem"},
    {"View", "menu_view_toolbar", "menu_view_icon_large", "wxMenuItem"},
    {"View", "menu_view_toolbar", "menu_view_icon_text", "wxMenuItem"},
    {"View", "menu_view_toolbar", "menu_view_icon_showIO", "wxMenuItem"},
    {"View", "", "menu_view_wizard", "wxMenuItem"},
    {"View", "", "menu_view_tracker", "wxMenuItem"},
    {"View", "", "menu_view_map", "wxMenuItem"},
    {"View", "", "menu_view_status", "wxMenuItem"},
    {"View", "", "menu_view_show", "wxMenuItem"},
    {"View", "", "menu_view_clear", "wxMenuItem"},
    {"View", "", "menu_view_fullscreen", "wxMenuItem"},
    {"Help", "", "menu_help_about", "wxMenuItem"},
    {"Help", "", "menu_help_manual", "wxMenuItem"},
    {"Help", "", "menu_help_firmware", "wxMenuItem"},
    {"Help", "", "menu_help_update", "wxMenuItem"},
    {"Help", "", "menu_help_software", "wxMenuItem"},
}};

}  // namespace main_frame_layout
