// The expert sensor dialog's layout contract for its single-axis pages
// (barometer, temperature, data-acquisition channels) and its GNSS page,
// beside their sampling and scale blocks (ExpertLayout.h): the
// range choices, titles and extension panels, the barometer's own controls,
// the zuvoDAQ page's item list, item book and texts, and the GNSS settings.
// The item book's fields are ZuvoItemFields() (ExpertZuvoItemRules.h), each
// on the book's page of its kind.
#pragma once

#include <array>
#include <cstddef>

#include "wx/common/XrcControl.h"

namespace sensor_config_expert_layout {

// The pages of the zuvoDAQ page's own book: settings and capabilities.
inline constexpr int kZuvoSettingsPage = 1;
inline constexpr int kZuvoCapabilitiesPage = 2;

inline constexpr XrcControl kPressureTitle{"sensor_settings_pressure_title", "wxStaticText",
                                           "PressurePanel"};
inline constexpr XrcControl kPressureRange{"sensor_settings_pressure_range", "wxChoice",
                                           "PressurePanel"};
inline constexpr XrcControl kPressureMode{"sensor_settings_pressure_mode", "wxChoice",
                                          "PressurePanel"};
inline constexpr XrcControl kPressureDiff{"sensor_settings_pressure_diff", "wxChoice",
                                          "PressurePanel"};
inline constexpr XrcControl kPressureInterpolation{"sensor_settings_pressure_interpolation",
                                                   "wxCheckBox", "PressurePanel"};
inline constexpr XrcControl kTemperatureTitle{"sensor_settings_temperature_title", "wxStaticText",
                                              "TemperaturePanel"};
inline constexpr XrcControl kTemperatureRange{"sensor_settings_temperature_range", "wxChoice",
                                              "TemperaturePanel"};
inline constexpr XrcControl kZuvoRange{"sensor_settings_zuvo_range", "wxChoice",
                                       "sensor_settings_zuvo_book"};
inline constexpr XrcControl kZuvoChannelsList{"sensor_settings_zuvo_channels_list", "wxListCtrl",
                                              "sensor_settings_zuvo_book"};
inline constexpr XrcControl kZuvoChannelsBook{"sensor_settings_zuvo_channels_book", "wxSimplebook",
                                              "sensor_settings_zuvo_book"};
inline constexpr XrcControl kZuvoChannelText{"sensor_settings_zuvo_channel_text", "wxTextCtrl",
                                             "sensor_settings_zuvo_book"};
inline constexpr XrcControl kZuvoCapabilitiesText{"sensor_settings_zuvo_capabilities_text",
                                                  "wxTextCtrl", "sensor_settings_zuvo_book"};
// The difference choice's items: its index is bDiffMode.
inline constexpr size_t kPressureDiffItems = 2;

// The GNSS page: the power-mode and constellation boxes, the six numbers
// and the sample-field boxes, in the order the page reads them.
inline constexpr XrcControl kGnssTitle{"sensor_settings_gps_title", "wxStaticText", "GNSSPanel"};
inline constexpr std::array<XrcControl, 8> kGnssModeBoxes{{
    {"sensor_settings_gps_enable_trickle_power", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_push_to_fix", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_static_navigation", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_track_smoothing", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_gps", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_glonass", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_galileo", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_beidou", "wxCheckBox", "GNSSPanel"},
}};
inline constexpr std::array<XrcControl, 6> kGnssNumbers{{
    {"sensor_settings_gps_on_time", "wxComboBox", "GNSSPanel"},
    {"sensor_settings_gps_off_time", "wxComboBox", "GNSSPanel"},
    {"sensor_settings_gps_search_time", "wxComboBox", "GNSSPanel"},
    {"sensor_settings_gps_elevation_mask", "wxComboBox", "GNSSPanel"},
    {"sensor_settings_gps_power_mask", "wxComboBox", "GNSSPanel"},
    {"sensor_settings_gps_push_to_fix_period", "wxComboBox", "GNSSPanel"},
}};
inline constexpr std::array<XrcControl, 12> kGnssFieldBoxes{{
    {"sensor_settings_gps_enable_utc", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_latlon", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_alt_elps", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_alt_msl", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_sog", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_cog", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_svif", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_hdop", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_ehpe", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_evpe", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_ete", "wxCheckBox", "GNSSPanel"},
    {"sensor_settings_gps_enable_ehve", "wxCheckBox", "GNSSPanel"},
}};

// The single controls above, for the layout test (with the GNSS rows).
inline constexpr std::array<XrcControl, 13> kAxisControls{{
    kPressureTitle,
    kPressureRange,
    kPressureMode,
    kPressureDiff,
    kPressureInterpolation,
    kTemperatureTitle,
    kTemperatureRange,
    kZuvoRange,
    kZuvoChannelsList,
    kZuvoChannelsBook,
    kZuvoChannelText,
    kZuvoCapabilitiesText,
    kGnssTitle,
}};

}  // namespace sensor_config_expert_layout
