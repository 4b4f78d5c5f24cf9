// The expert sensor dialog's layout contract: the controls it looks up in the
// layout object "SensorSettingsExpert" of "ConfigExpert.xrc" and the page
// panels, top-level objects of that file, that its book holds in page order.
// Each page's work adds the rows of its controls.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace sensor_config_expert_layout {

inline constexpr std::string_view kLayoutFile = "ConfigExpert.xrc";
inline constexpr const char* kObject = "SensorSettingsExpert";

// Pages 1 to 20 of the book; page 0 is an empty panel the dialog makes.
inline constexpr std::array<const char*, 20> kPagePanels{
    "GlobalPanel",
    "RadioPanel",
    "AccelPanel",
    "CompassPanel",
    "GyroPanel",
    "AnalogPanel",
    "IEPEPanel",
    "LoggingPanel",
    "RTCPanel",
    "IMAPanel",
    "CorrelationPanel",
    "ADCPanel",
    "StatusPanel",
    "PressurePanel",
    "TemperaturePanel",
    "CustomPanel",
    "GNSSPanel",
    "ZuvoDAQPanel",
    "PowerManagementPanel",
    "SchedulerPanel",
};

inline constexpr XrcControl kDialog{"SensorSettingsExpert", "wxDialog", ""};
inline constexpr XrcControl kSensors{"sensor_settings_sensors", "wxSimplebook",
                                     "SensorSettingsExpert"};
inline constexpr XrcControl kTree{"sensor_settings_tree", "wxTreeCtrl", "SensorSettingsExpert"};
inline constexpr XrcControl kApply{"sensor_settings_apply", "wxButton", "SensorSettingsExpert"};
inline constexpr XrcControl kClose{"sensor_settings_close", "wxButton", "SensorSettingsExpert"};
inline constexpr XrcControl kRequest{"sensor_settings_node_list_request", "wxButton",
                                     "SensorSettingsExpert"};
inline constexpr XrcControl kRequestAll{"sensor_settings_node_list_request_all", "wxButton",
                                        "SensorSettingsExpert"};
inline constexpr XrcControl kBroadcast{"sensor_settings_node_list_broadcast", "wxCheckBox",
                                       "SensorSettingsExpert"};
inline constexpr XrcControl kNodeListPanel{"sensor_settings_node_list_panel", "wxPanel",
                                           "SensorSettingsExpert", true};
inline constexpr XrcControl kNodeListPlaceholder{"sensor_settings_node_list_placeholder",
                                                 "wxStaticText", "sensor_settings_node_list_panel"};
inline constexpr XrcControl kInfoBarTop{"sensor_settings_infobar_placeholder_top", "wxStaticText",
                                        "SensorSettingsExpert"};
inline constexpr XrcControl kInfoBarBottom{"sensor_settings_infobar_placeholder_bottom",
                                           "wxStaticText", "SensorSettingsExpert"};
inline constexpr XrcControl kAutostoreMessage{"sensor_settings_autostore_message", "wxStaticText",
                                              "SensorSettingsExpert"};
inline constexpr XrcControl kAnalogTitle{"sensor_settings_analog_title", "wxStaticText",
                                         "AnalogPanel"};
inline constexpr XrcControl kAnalogImage{"sensor_settings_analog_image", "wxStaticBitmap",
                                         "AnalogPanel"};
inline constexpr XrcControl kCustomTitle{"sensor_settings_custom_title", "wxStaticText",
                                         "CustomPanel"};
inline constexpr XrcControl kZuvoTitle{"sensor_settings_zuvo_title", "wxStaticText",
                                       "ZuvoDAQPanel"};
inline constexpr XrcControl kZuvoRadioConfig{"sensor_settings_zuvo_radio_config", "wxRadioButton",
                                             "ZuvoDAQPanel"};
inline constexpr XrcControl kZuvoRadioCapab{"sensor_settings_zuvo_radio_capab", "wxRadioButton",
                                            "ZuvoDAQPanel"};
inline constexpr XrcControl kZuvoBook{"sensor_settings_zuvo_book", "wxSimplebook", "ZuvoDAQPanel"};
inline constexpr XrcControl kPowerTitle{"sensor_settings_power_title", "wxStaticText",
                                        "PowerManagementPanel"};
inline constexpr XrcControl kPowerRadioConfig{"sensor_settings_power_radio_config", "wxRadioButton",
                                              "PowerManagementPanel"};
inline constexpr XrcControl kPowerRadioCapab{"sensor_settings_power_radio_capab", "wxRadioButton",
                                             "PowerManagementPanel"};
inline constexpr XrcControl kPowerBook{"sensor_settings_power_book", "wxSimplebook",
                                       "PowerManagementPanel"};

// Every control above and every page panel, for the layout test.
inline constexpr std::array<XrcControl, 44> kControls{{
    kDialog,
    kSensors,
    kTree,
    kApply,
    kClose,
    kRequest,
    kRequestAll,
    kBroadcast,
    kNodeListPanel,
    kNodeListPlaceholder,
    kInfoBarTop,
    kInfoBarBottom,
    kAutostoreMessage,
    kAnalogTitle,
    kAnalogImage,
    kCustomTitle,
    kZuvoTitle,
    kZuvoRadioConfig,
    kZuvoRadioCapab,
    kZuvoBook,
    kPowerTitle,
    kPowerRadioConfig,
    kPowerRadioCapab,
    kPowerBook,
    {"GlobalPanel", "wxPanel", ""},
    {"RadioPanel", "wxPanel", ""},
    {"AccelPanel", "wxPanel", ""},
    {"CompassPanel", "wxPanel", ""},
    {"GyroPanel", "wxPanel", ""},
    {"AnalogPanel", "wxPanel", ""},
    {"IEPEPanel", "wxPanel", ""},
    {"LoggingPanel", "wxPanel", ""},
    {"RTCPanel", "wxPanel", ""},
    {"IMAPanel", "wxPanel", ""},
    {"CorrelationPanel", "wxPanel", ""},
    {"ADCPanel", "wxPanel", ""},
    {"StatusPanel", "wxPanel", ""},
    {"PressurePanel", "wxPanel", ""},
    {"TemperaturePanel", "wxPanel", ""},
    {"CustomPanel", "wxPanel", ""},
    {"GNSSPanel", "wxPanel", ""},
    {"ZuvoDAQPanel", "wxPanel", ""},
    {"PowerManagementPanel", "wxPanel", ""},
    {"SchedulerPanel", "wxPanel", ""},
}};

// The sampling block of a sensor page: the controls prefix + "enable_sampling",
// "enable_transmit", "enable_logging" (check boxes) and "sampling_rate"
// (combo box); the sampler form adds "ext_panel" (panel), "ext_instance_mask"
// and "ext_channel" (combo boxes), some pages also "ext_word_size" (combo
// box) and "ext_value_mask" (combo box) with "ext_value_mask_text" (static
// text). A page that lays its block out sets `placed`: the layout test then
// checks every control of the row on the row's panel, and until then that
// the layout holds none of them.
struct SamplingBlock {
  const char* prefix;
  const char* panel;
  bool sampler = false;
  bool wordSize = false;
  bool valueMask = false;
  // The boxes carry the 3-state style; only the program sets the third state.
  bool threeState = false;
  bool placed = false;
};

inline constexpr std::array<SamplingBlock, 10> kSamplingBlocks{{
    {"sensor_settings_accel_", "AccelPanel", true, true, true, false, true},
    {"sensor_settings_compass_", "CompassPanel", true, true, true, false, true},
    {"sensor_settings_gyro_", "GyroPanel", true, true, true, false, true},
    {"sensor_settings_adc_", "ADCPanel", false, false, false, false, true},
    {"sensor_settings_ima_", "IMAPanel", false, false, false, false, true},
    {"sensor_settings_analog_adc_", "AnalogPanel", false, false, false, true, true},
    {"sensor_settings_gps_", "GNSSPanel", true, false, false, false, true},
    {"sensor_settings_pressure_", "PressurePanel", true, true, false, false, true},
    {"sensor_settings_temperature_", "TemperaturePanel", true, true, false, false, true},
    {"sensor_settings_zuvo_", "ZuvoDAQPanel", true, true, false, false, true},
}};

// The scale and offset block of a sensor page: prefix + "adjust_scaling" and
// "adjust_offset" (check boxes), "scaling_X" and "offset_X" (combo boxes),
// and on three-axis pages the same for Y and Z. The check boxes' handlers
// match the pages in this order. `placed` as for the sampling blocks.
struct ScaleOffsetBlockRow {
  const char* prefix;
  const char* panel;
  size_t axes;
  bool placed = false;
};

inline constexpr std::array<ScaleOffsetBlockRow, 6> kScaleOffsetBlocks{{
    {"sensor_settings_accel_", "AccelPanel", 3, true},
    {"sensor_settings_compass_", "CompassPanel", 3, true},
    {"sensor_settings_gyro_", "GyroPanel", 3, true},
    {"sensor_settings_pressure_", "PressurePanel", 1, true},
    {"sensor_settings_temperature_", "TemperaturePanel", 1, true},
    {"sensor_settings_zuvo_", "ZuvoDAQPanel", 1, true},
}};

// The pages that take a sensor's calibration results.
inline constexpr const char* kAccelPrefix = "sensor_settings_accel_";
inline constexpr const char* kCompassPrefix = "sensor_settings_compass_";
inline constexpr const char* kGyroPrefix = "sensor_settings_gyro_";

}  // namespace sensor_config_expert_layout
