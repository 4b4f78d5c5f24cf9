// The expert sensor dialog's accelerometer, compass and gyroscope pages: the
// controls they look up on "AccelPanel", "CompassPanel" and "GyroPanel" of
// "ConfigExpert.xrc" beside their sampling and scale and offset blocks
// (ExpertLayout.h, kSamplingBlocks and kScaleOffsetBlocks), and
// which of them belong to the legacy records or to the triple-axis entries.
// The layout test checks the file against these rows.
#pragma once

#include <array>
#include <cstddef>

#include "wx/common/XrcControl.h"

namespace sensor_config_expert_layout {

inline constexpr XrcControl kAccelTitle{"sensor_settings_accel_title", "wxStaticText",
                                        "AccelPanel"};
inline constexpr XrcControl kAccelRange{"sensor_settings_accel_range", "wxChoice", "AccelPanel"};
inline constexpr XrcControl kAccelRate{"sensor_settings_accel_rate", "wxChoice", "AccelPanel"};
inline constexpr XrcControl kAccelMode{"sensor_settings_accel_mode", "wxChoice", "AccelPanel"};
inline constexpr XrcControl kAccelHpf{"sensor_settings_accel_hpf", "wxCheckBox", "AccelPanel"};
inline constexpr XrcControl kAccelHpfFreq{"sensor_settings_accel_hpf_freq", "wxChoice",
                                          "AccelPanel"};
inline constexpr XrcControl kAccelForceCalibration{"sensor_settings_accel_force_calibration",
                                                   "wxCheckBox", "AccelPanel"};
inline constexpr XrcControl kCompassTitle{"sensor_settings_compass_title", "wxStaticText",
                                          "CompassPanel"};
inline constexpr XrcControl kCompassRange{"sensor_settings_compass_range", "wxChoice",
                                          "CompassPanel"};
inline constexpr XrcControl kCompassRate{"sensor_settings_compass_rate", "wxChoice",
                                         "CompassPanel"};
inline constexpr XrcControl kGyroTitle{"sensor_settings_gyro_title", "wxStaticText", "GyroPanel"};
inline constexpr XrcControl kGyroRange{"sensor_settings_gyro_range", "wxChoice", "GyroPanel"};
// The legacy gyroscope's sample-rate divider.
inline constexpr XrcControl kGyroRate{"sensor_settings_gyro_rate", "wxComboBox", "GyroPanel"};
inline constexpr XrcControl kGyroFilter{"sensor_settings_gyro_filter", "wxChoice", "GyroPanel"};
inline constexpr XrcControl kGyroTempComp{"sensor_settings_gyro_temp_comp", "wxCheckBox",
                                          "GyroPanel"};

// The layout gives the filter one item per filter index and the high-pass
// cut-off one per code, in code order; the code reads the selected index.
inline constexpr size_t kGyroFilterItems = 8;
inline constexpr std::array<const char*, 5> kAccelHpfFreqItems{"Fs/48", "Reserved", "Fs/96",
                                                               "Fs/192", "Fs/384"};

// Shown for the legacy records only.
inline constexpr std::array<const char*, 8> kLegacyMotionControls{
    "sensor_settings_accel_rate",   "sensor_settings_accel_rate_text",
    "sensor_settings_compass_rate", "sensor_settings_compass_rate_text",
    "sensor_settings_gyro_rate",    "sensor_settings_gyro_rate_text",
    "sensor_settings_gyro_filter",  "sensor_settings_gyro_filter_text",
};
// Shown for the triple-axis entries only (the high-g and temperature
// compensation controls further only for their sensors).
inline constexpr std::array<const char*, 25> kTripleAxisMotionControls{
    "sensor_settings_accel_mode",
    "sensor_settings_accel_mode_text",
    "sensor_settings_accel_axes_X",
    "sensor_settings_accel_axes_Y",
    "sensor_settings_accel_axes_Z",
    "sensor_settings_accel_axes_text",
    "sensor_settings_accel_hpf",
    "sensor_settings_accel_hpf_text",
    "sensor_settings_accel_hpf_freq",
    "sensor_settings_accel_hpf_freq_text",
    "sensor_settings_accel_force_calibration",
    "sensor_settings_compass_mode",
    "sensor_settings_compass_mode_text",
    "sensor_settings_compass_axes_X",
    "sensor_settings_compass_axes_Y",
    "sensor_settings_compass_axes_Z",
    "sensor_settings_compass_axes_text",
    "sensor_settings_gyro_mode",
    "sensor_settings_gyro_mode_text",
    "sensor_settings_gyro_axes_X",
    "sensor_settings_gyro_axes_Y",
    "sensor_settings_gyro_axes_Z",
    "sensor_settings_gyro_axes_text",
    "sensor_settings_gyro_temp_comp",
    "sensor_settings_gyro_temp_comp_text",
};
// The high-g accelerometer's own controls, and the first gyroscope's.
inline constexpr std::array<const char*, 5> kHighGControls{
    "sensor_settings_accel_hpf", "sensor_settings_accel_hpf_text", "sensor_settings_accel_hpf_freq",
    "sensor_settings_accel_hpf_freq_text", "sensor_settings_accel_force_calibration"};
inline constexpr std::array<const char*, 2> kGyroTempCompControls{
    "sensor_settings_gyro_temp_comp", "sensor_settings_gyro_temp_comp_text"};

// Every control of the three pages beyond their blocks, for the layout test.
inline constexpr std::array<XrcControl, 39> kMotionControls{{
    kAccelTitle,
    kAccelRange,
    kAccelRate,
    {"sensor_settings_accel_rate_text", "wxStaticText", "AccelPanel"},
    kAccelMode,
    {"sensor_settings_accel_mode_text", "wxStaticText", "AccelPanel"},
    {"sensor_settings_accel_axes_X", "wxCheckBox", "AccelPanel"},
    {"sensor_settings_accel_axes_Y", "wxCheckBox", "AccelPanel"},
    {"sensor_settings_accel_axes_Z", "wxCheckBox", "AccelPanel"},
    {"sensor_settings_accel_axes_text", "wxStaticText", "AccelPanel"},
    kAccelHpf,
    {"sensor_settings_accel_hpf_text", "wxStaticText", "AccelPanel"},
    kAccelHpfFreq,
    {"sensor_settings_accel_hpf_freq_text", "wxStaticText", "AccelPanel"},
    kAccelForceCalibration,
    kCompassTitle,
    kCompassRange,
    kCompassRate,
    {"sensor_settings_compass_rate_text", "wxStaticText", "CompassPanel"},
    {"sensor_settings_compass_mode", "wxChoice", "CompassPanel"},
    {"sensor_settings_compass_mode_text", "wxStaticText", "CompassPanel"},
    {"sensor_settings_compass_axes_X", "wxCheckBox", "CompassPanel"},
    {"sensor_settings_compass_axes_Y", "wxCheckBox", "CompassPanel"},
    {"sensor_settings_compass_axes_Z", "wxCheckBox", "CompassPanel"},
    {"sensor_settings_compass_axes_text", "wxStaticText", "CompassPanel"},
    kGyroTitle,
    kGyroRange,
    kGyroRate,
    {"sensor_settings_gyro_rate_text", "wxStaticText", "GyroPanel"},
    kGyroFilter,
    {"sensor_settings_gyro_filter_text", "wxStaticText", "GyroPanel"},
    {"sensor_settings_gyro_mode", "wxChoice", "GyroPanel"},
    {"sensor_settings_gyro_mode_text", "wxStaticText", "GyroPanel"},
    {"sensor_settings_gyro_axes_X", "wxCheckBox", "GyroPanel"},
    {"sensor_settings_gyro_axes_Y", "wxCheckBox", "GyroPanel"},
    {"sensor_settings_gyro_axes_Z", "wxCheckBox", "GyroPanel"},
    {"sensor_settings_gyro_axes_text", "wxStaticText", "GyroPanel"},
    kGyroTempComp,
    {"sensor_settings_gyro_temp_comp_text", "wxStaticText", "GyroPanel"},
}};

}  // namespace sensor_config_expert_layout
