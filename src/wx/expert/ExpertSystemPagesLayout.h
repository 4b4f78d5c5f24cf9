// The layout contract of the expert sensor dialog's pages for the node's
// own systems and for the computer's custom channels, in "ConfigExpert.xrc":
// flash logging, RTC, power management (settings and capabilities), the
// scheduler and the custom channels. The controls each page looks up, and
// the choice items whose positions the pages read.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace sensor_config_expert_layout {

// --- "LoggingPanel". The type choice's items: per frame number, per RTC
// time stamp, and the node's type 5.
inline constexpr XrcControl kLoggingAutostart{"sensor_settings_logging_autostart", "wxCheckBox",
                                              "LoggingPanel"};
// The name also stands as a literal in a row of ExpertTooltips.cpp, as do those of the other two
// logging controls. Renaming one means changing the XRC, the constant and the tooltip row
// together, since the compiler doesn't tie them.
inline constexpr XrcControl kLoggingLogType{"sensor_settings_logging_logtype", "wxChoice",
                                            "LoggingPanel"};
// A wxComboBox can take typed text as well as a listed item, so no item count is kept for it; its
// tooltip gives 1 to 255 samples as the range.
inline constexpr XrcControl kLoggingFrameSize{"sensor_settings_logging_framesize", "wxComboBox",
                                              "LoggingPanel"};
// Positions run from 0 to 2. A wxChoice with nothing selected reports wxNOT_FOUND (-1), which lies
// outside them.
inline constexpr size_t kLoggingLogTypeItems = 3;

// --- "RTCPanel". The rate type: item 0 hertz, item 1 seconds. Only a
// version 1 record shows its channel.
inline constexpr XrcControl kRtcEnable{"sensor_settings_rtc_enable", "wxCheckBox", "RTCPanel"};
inline constexpr XrcControl kRtcExternalTrigger{"sensor_settings_rtc_external_trigger",
                                                "wxCheckBox", "RTCPanel"};
inline constexpr XrcControl kRtcTransmit{"sensor_settings_rtc_transmit", "wxCheckBox", "RTCPanel"};
inline constexpr XrcControl kRtcLogging{"sensor_settings_rtc_logging", "wxCheckBox", "RTCPanel"};
// This choice gives the number in the rate box its meaning: by the tooltip, 10 with item 0 is ten
// samples a second, and 10 with item 1 is one sample every ten seconds. The two have to be read
// and written as a pair.
inline constexpr XrcControl kRtcSamplingRateType{"sensor_settings_rtc_sampling_rate_type",
                                                 "wxChoice", "RTCPanel"};
inline constexpr XrcControl kRtcSamplingRate{"sensor_settings_rtc_sampling_rate", "wxComboBox",
                                             "RTCPanel"};
inline constexpr XrcControl kRtcSamplingChannel{"sensor_settings_rtc_sampling_channel",
                                                "wxComboBox", "RTCPanel"};
// The caption is a control of its own, so hiding the channel box alone would leave its label on
// the page; both need the same visibility.
inline constexpr XrcControl kRtcSamplingChannelText{"sensor_settings_rtc_sampling_channel_text",
                                                    "wxStaticText", "RTCPanel"};
// The labels stand in position order, and the array's size doubles as the item count, so this
// choice needs no separate count like the logging type's.
inline constexpr std::array<std::string_view, 2> kRtcSamplingRateTypeItems{"Hz", "s"};

// --- "PowerManagementPanel": page 1 of the power book holds the channels
// book (pages unipolar, bipolar, charger, blank) with the items' fields,
// page 2 the capabilities text. The radio buttons, the title and the power
// book are in ExpertLayout.h.
inline constexpr const char* kPowerChannelsBookName = "sensor_settings_power_channels_book";
// Two books are nested here: this one has the power book as its parent, while the thirteen
// unipolar, bipolar and charger fields below have this one. The name is a constant because it
// serves both as this control's own name and as their parent's.
inline constexpr XrcControl kPowerChannelsBook{kPowerChannelsBookName, "wxSimplebook",
                                               "sensor_settings_power_book"};
// By position: 0 unipolar, 1 bipolar, 2 charger, 3 blank. A wxSimplebook has no tabs, so the user
// can't change the page and the code must select it; reordering the pages in the XRC would show
// the wrong fields without any error.
inline constexpr size_t kPowerChannelsBookPages = 4;
// The parent is the outer power book, since this text is on a page beside the channels book and
// not inside it.
inline constexpr XrcControl kPowerCapabilitiesText{"sensor_settings_power_capabilities_text",
                                                   "wxTextCtrl", "sensor_settings_power_book"};
// Unipolar and bipolar items have separate controls for the same kind of setting, told apart by
// "uni" and "bi" in the name. XRC lookup goes by name, so a name shared between the pages could
// return the control of a hidden page.
inline constexpr XrcControl kPowerUniEnableSupply{"sensor_settings_power_uni_enable_supply",
                                                  "wxCheckBox", kPowerChannelsBookName};
inline constexpr XrcControl kPowerUniEnableOnDemand{"sensor_settings_power_uni_enable_on_demand",
                                                    "wxCheckBox", kPowerChannelsBookName};
inline constexpr XrcControl kPowerUniDropout{"sensor_settings_power_uni_dropout", "wxTextCtrl",
                                             kPowerChannelsBookName};
inline constexpr XrcControl kPowerUniOutput{"sensor_settings_power_uni_output", "wxTextCtrl",
                                            kPowerChannelsBookName};
inline constexpr XrcControl kPowerBiEnableSupply{"sensor_settings_power_bi_enable_supply",
                                                 "wxCheckBox", kPowerChannelsBookName};
inline constexpr XrcControl kPowerBiEnableOnDemand{"sensor_settings_power_bi_enable_on_demand",
                                                   "wxCheckBox", kPowerChannelsBookName};
inline constexpr XrcControl kPowerBiDropout{"sensor_settings_power_bi_dropout", "wxTextCtrl",
                                            kPowerChannelsBookName};
// A bipolar item has a positive and a negative output, hence five controls here against the
// unipolar page's four.
inline constexpr XrcControl kPowerBiOutputPos{"sensor_settings_power_bi_output_pos", "wxTextCtrl",
                                              kPowerChannelsBookName};
inline constexpr XrcControl kPowerBiOutputNeg{"sensor_settings_power_bi_output_neg", "wxTextCtrl",
                                              kPowerChannelsBookName};
inline constexpr XrcControl kPowerChargeEnable{"sensor_settings_power_charge_enable", "wxCheckBox",
                                               kPowerChannelsBookName};
inline constexpr XrcControl kPowerChargeEnableTempComp{
    "sensor_settings_power_charge_enable_temp_comp", "wxCheckBox", kPowerChannelsBookName};
// A wxTextCtrl gives its content as a string, so the number in it has to be converted and the
// conversion can fail on an empty field.
inline constexpr XrcControl kPowerChargeCurrentLimit{"sensor_settings_power_charge_current_limit",
                                                     "wxTextCtrl", kPowerChannelsBookName};
inline constexpr XrcControl kPowerChargeApplication{"sensor_settings_power_charge_application",
                                                    "wxTextCtrl", kPowerChannelsBookName};

// --- "SchedulerPanel". The recurrence's items by value: seconds, minutes,
// hours, days.
inline constexpr XrcControl kSchedulerEnable{"sensor_settings_scheduler_enable", "wxCheckBox",
                                             "SchedulerPanel"};
// The selected position is the unit's value, 0 for seconds up to 3 for days, so the order of the
// items in the XRC must not change.
inline constexpr XrcControl kSchedulerRecurrence{"sensor_settings_scheduler_recurrence", "wxChoice",
                                                 "SchedulerPanel"};
inline constexpr XrcControl kSchedulerInterval{"sensor_settings_scheduler_interval", "wxTextCtrl",
                                               "SchedulerPanel"};
// The tooltip fixes this field's unit at seconds, whatever unit the recurrence shows.
inline constexpr XrcControl kSchedulerDuration{"sensor_settings_scheduler_duration", "wxTextCtrl",
                                               "SchedulerPanel"};
// By its tooltip, 255 turns the reboot event off, so it is not usable as a channel number here.
inline constexpr XrcControl kSchedulerRebootChannel{"sensor_settings_scheduler_reboot_channel",
                                                    "wxTextCtrl", "SchedulerPanel"};
inline constexpr size_t kSchedulerRecurrenceItems = 4;

// --- "CustomPanel". The data type's items by the decoder's data type, the
// config type's as ExpertCustomChannelRules.h lists them.
inline constexpr XrcControl kCustomChannel{"sensor_settings_custom_channel", "wxComboBox",
                                           "CustomPanel"};
inline constexpr XrcControl kCustomWordSize{"sensor_settings_custom_wordsize", "wxComboBox",
                                            "CustomPanel"};
inline constexpr XrcControl kCustomValues{"sensor_settings_custom_novalues", "wxComboBox",
                                          "CustomPanel"};
inline constexpr XrcControl kCustomDataType{"sensor_settings_custom_datatype", "wxChoice",
                                            "CustomPanel"};
// This box and the caption after it form a pair like the RTC channel and its text: a change of
// visibility has to reach both. The sensor id below has the same pairing.
inline constexpr XrcControl kCustomFixedPoint{"sensor_settings_custom_datatype_fixedpoint",
                                              "wxComboBox", "CustomPanel"};
inline constexpr XrcControl kCustomFixedPointText{"sensor_settings_custom_datatype_fixedpoint_text",
                                                  "wxStaticText", "CustomPanel"};
inline constexpr XrcControl kCustomConversion{"sensor_settings_custom_conversion", "wxComboBox",
                                              "CustomPanel"};
inline constexpr XrcControl kCustomConfigType{"sensor_settings_custom_configtype", "wxChoice",
                                              "CustomPanel"};
inline constexpr XrcControl kCustomSensorID{"sensor_settings_custom_sensorID", "wxComboBox",
                                            "CustomPanel"};
inline constexpr XrcControl kCustomSensorIDText{"sensor_settings_custom_sensorID_text",
                                                "wxStaticText", "CustomPanel"};
inline constexpr XrcControl kCustomModulo{"sensor_settings_custom_modulo", "wxComboBox",
                                          "CustomPanel"};
// When a control is added, it must also be entered in the array below and the 43 raised. One entry
// too many fails to compile, but a size too large compiles and leaves empty entries at the end.
inline constexpr XrcControl kCustomRemove{"sensor_settings_custom_remove", "wxButton",
                                          "CustomPanel"};
inline constexpr size_t kCustomDataTypeItems = 3;
// Valid positions are 0 to 8; like the data type's 0 to 2, they carry meaning by order alone, so
// the XRC and the list in ExpertCustomChannelRules.h must agree.
inline constexpr size_t kCustomConfigTypeItems = 9;

// Every control above, for the layout test.
inline constexpr std::array<XrcControl, 43> kSystemPageControls{{
    kLoggingAutostart,
    kLoggingLogType,
    kLoggingFrameSize,
    kRtcEnable,
    kRtcExternalTrigger,
    kRtcTransmit,
    kRtcLogging,
    kRtcSamplingRateType,
    kRtcSamplingRate,
    kRtcSamplingChannel,
    kRtcSamplingChannelText,
    kPowerChannelsBook,
    kPowerCapabilitiesText,
    kPowerUniEnableSupply,
    kPowerUniEnableOnDemand,
    kPowerUniDropout,
    kPowerUniOutput,
    kPowerBiEnableSupply,
    kPowerBiEnableOnDemand,
    kPowerBiDropout,
    kPowerBiOutputPos,
    kPowerBiOutputNeg,
    kPowerChargeEnable,
    kPowerChargeEnableTempComp,
    kPowerChargeCurrentLimit,
    kPowerChargeApplication,
    kSchedulerEnable,
    kSchedulerRecurrence,
    kSchedulerInterval,
    kSchedulerDuration,
    kSchedulerRebootChannel,
    kCustomChannel,
    kCustomWordSize,
    kCustomValues,
    kCustomDataType,
    kCustomFixedPoint,
    kCustomFixedPointText,
    kCustomConversion,
    kCustomConfigType,
    kCustomSensorID,
    kCustomSensorIDText,
    kCustomModulo,
    kCustomRemove,
}};

}  // namespace sensor_config_expert_layout
