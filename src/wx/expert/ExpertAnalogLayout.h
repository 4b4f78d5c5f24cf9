// The layout contract of the expert sensor dialog's analog pages in
// "ConfigExpert.xrc": the sensor-board part and the second-generation inputs'
// part of "AnalogPanel", the IEPE supply's "IEPEPanel" and the older ADC
// block's "ADCPanel", with the choice items whose positions the pages read.
// The two sampling blocks ("sensor_settings_analog_adc_", "sensor_settings_adc_")
// are rows of kSamplingBlocks (ExpertLayout.h).
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace sensor_config_expert_layout {

// --- "AnalogPanel", the sensor boards: shown only for a node that reports
// them.
inline constexpr XrcControl kAnalogBoard{"sensor_settings_analog_board", "wxPanel", "AnalogPanel"};
// The page reads this choice by position. kAnalogModeItems below pins the first four, "IEPE" 0 to
// "Resistive" 3, so items appended at run time start at 4; a further fixed item in the resource
// would shift them and needs its own entry in that array.
inline constexpr XrcControl kAnalogMode{"sensor_settings_analog_mode", "wxChoice",
                                        "sensor_settings_analog_board"};
// The parent is the board panel rather than "AnalogPanel", so hiding that one panel hides this
// choice and the other board controls with it. No item list is declared for it here: the contract
// covers its name, class and parent, not the order of its items.
inline constexpr XrcControl kAnalogCoupling{"sensor_settings_analog_coupling", "wxChoice",
                                            "sensor_settings_analog_board"};
inline constexpr XrcControl kAnalogSensorCapacity{"sensor_settings_analog_sensor_capacity",
                                                  "wxTextCtrl", "sensor_settings_analog_board"};
// With nothing selected a wxChoice reports wxNOT_FOUND, which is -1, so a position has to be
// checked before it serves as a stored value or an index.
inline constexpr XrcControl kAnalogChargeGain{"sensor_settings_analog_charge_gain", "wxChoice",
                                              "sensor_settings_analog_board"};
inline constexpr XrcControl kAnalogCornerFreq{"sensor_settings_analog_corner_freq", "wxChoice",
                                              "sensor_settings_analog_board"};
inline constexpr XrcControl kAnalogCurrentInject{"sensor_settings_analog_current_inject",
                                                 "wxTextCtrl", "sensor_settings_analog_board"};
inline constexpr XrcControl kAnalogGain{"sensor_settings_analog_gain", "wxTextCtrl",
                                        "sensor_settings_analog_board"};
inline constexpr XrcControl kAnalogLpf{"sensor_settings_analog_lpf", "wxTextCtrl",
                                       "sensor_settings_analog_board"};
// The mode is the item's position; the page adds "Custom" and "<undefined>".
inline constexpr std::array<std::string_view, 4> kAnalogModeItems{"IEPE", "Charge", "Voltage",
                                                                  "Resistive"};

// --- "AnalogPanel", the second-generation inputs: shown only for a node that
// reports them. Index and channel are shown, never edited.
inline constexpr XrcControl kAnalogAdc{"sensor_settings_analog_adc", "wxPanel", "AnalogPanel"};
inline constexpr XrcControl kAnalogAdcIndex{"sensor_settings_analog_adc_index", "wxChoice",
                                            "sensor_settings_analog_adc"};
// The caption is a sibling of the index choice, not its child. Hiding or disabling the choice
// leaves this text as it was, so each needs an entry of its own.
inline constexpr XrcControl kAnalogAdcIndexText{"sensor_settings_analog_adc_index_text",
                                                "wxStaticText", "sensor_settings_analog_adc"};
inline constexpr XrcControl kAnalogAdcSamplingChannel{"sensor_settings_analog_adc_sampling_channel",
                                                      "wxChoice", "sensor_settings_analog_adc"};
inline constexpr XrcControl kAnalogAdcSamplingChannelText{
    "sensor_settings_analog_adc_sampling_channel_text", "wxStaticText",
    "sensor_settings_analog_adc"};
// Position 0 is "Single ended", 1 "Differential" and 2 "Digital". Reordering the items in the
// resource without kAnalogAdcInputModeItems would show a stored mode under another mode's text.
inline constexpr XrcControl kAnalogAdcInputMode{"sensor_settings_analog_adc_input_mode", "wxChoice",
                                                "sensor_settings_analog_adc"};
// Unless the resource makes it read-only, a combo box can hold typed text that matches no list
// item, so its value is the text and there may be no selected position.
inline constexpr XrcControl kAnalogAdcWordSize{"sensor_settings_analog_adc_word_size", "wxComboBox",
                                               "sensor_settings_analog_adc"};
// Showing mixed flags needs the wxCHK_3STATE style in the resource; without it wxWidgets does not
// accept wxCHK_UNDETERMINED. The style wxCHK_ALLOW_3RD_STATE_FOR_USER must stay out, since it
// would let a click reach that state. Get3StateValue tells mixed from checked.
inline constexpr XrcControl kAnalogAdcAdjustScaling{"sensor_settings_analog_adc_adjust_scaling",
                                                    "wxCheckBox", "sensor_settings_analog_adc"};
inline constexpr XrcControl kAnalogAdcScaling{"sensor_settings_analog_adc_scaling", "wxComboBox",
                                              "sensor_settings_analog_adc"};
// kAnalogAdcThreeStateBoxes copies this entry and the scaling box, so both must be declared ahead
// of that array.
inline constexpr XrcControl kAnalogAdcAdjustOffset{"sensor_settings_analog_adc_adjust_offset",
                                                   "wxCheckBox", "sensor_settings_analog_adc"};
inline constexpr XrcControl kAnalogAdcOffset{"sensor_settings_analog_adc_offset", "wxComboBox",
                                             "sensor_settings_analog_adc"};
// Unlike the two adjust boxes, this one is not in kAnalogAdcThreeStateBoxes, so the contract
// promises no third state for it, nor for the transmit and logging boxes below.
inline constexpr XrcControl kAnalogAdcEnableSampling{"sensor_settings_analog_adc_enable_sampling",
                                                     "wxCheckBox", "sensor_settings_analog_adc"};
inline constexpr XrcControl kAnalogAdcEnableTransmit{"sensor_settings_analog_adc_enable_transmit",
                                                     "wxCheckBox", "sensor_settings_analog_adc"};
inline constexpr XrcControl kAnalogAdcEnableLogging{"sensor_settings_analog_adc_enable_logging",
                                                    "wxCheckBox", "sensor_settings_analog_adc"};
inline constexpr XrcControl kAnalogAdcSamplingRate{"sensor_settings_analog_adc_sampling_rate",
                                                   "wxComboBox", "sensor_settings_analog_adc"};
// The input's mode is the item's position.
inline constexpr std::array<std::string_view, 3> kAnalogAdcInputModeItems{
    "Single ended", "Differential", "Digital"};
// The adjust boxes show the inputs' mixed flags in a third state that only
// the program sets.
inline constexpr std::array<XrcControl, 2> kAnalogAdcThreeStateBoxes{kAnalogAdcAdjustScaling,
                                                                     kAnalogAdcAdjustOffset};

// --- "IEPEPanel".
inline constexpr XrcControl kIepeEnabled{"sensor_settings_iepe_enabled", "wxCheckBox", "IEPEPanel"};
// Sits directly on "IEPEPanel", beside the enable box and not under it, so clearing that box does
// not by itself disable this field.
inline constexpr XrcControl kIepeVoltage{"sensor_settings_iepe_voltage", "wxTextCtrl", "IEPEPanel"};

// --- "ADCPanel".
inline constexpr XrcControl kAdcFirstChannel{"sensor_settings_adc_first_channel", "wxChoice",
                                             "ADCPanel"};
inline constexpr XrcControl kAdcSecondChannel{"sensor_settings_adc_second_channel", "wxChoice",
                                              "ADCPanel"};
inline constexpr XrcControl kAdcFirstGpio{"sensor_settings_adc_first_gpio", "wxCheckBox",
                                          "ADCPanel"};
inline constexpr XrcControl kAdcSecondGpio{"sensor_settings_adc_second_gpio", "wxCheckBox",
                                           "ADCPanel"};
// One box stands for both scale fields; there is no separate switch per channel. The offset box
// below pairs with its two fields in the same way.
inline constexpr XrcControl kAdcAdjustScaling{"sensor_settings_adc_adjust_scaling", "wxCheckBox",
                                              "ADCPanel"};
inline constexpr XrcControl kAdcFirstScale{"sensor_settings_adc_first_scale", "wxComboBox",
                                           "ADCPanel"};
inline constexpr XrcControl kAdcSecondScale{"sensor_settings_adc_second_scale", "wxComboBox",
                                            "ADCPanel"};
inline constexpr XrcControl kAdcAdjustOffset{"sensor_settings_adc_adjust_offset", "wxCheckBox",
                                             "ADCPanel"};
inline constexpr XrcControl kAdcFirstOffset{"sensor_settings_adc_first_offset", "wxComboBox",
                                            "ADCPanel"};
// A control declared here reaches the layout test through kAnalogPageControls. That array's size
// is written out as 36, so a new control means raising the number and adding its entry; more
// entries than the number do not compile.
inline constexpr XrcControl kAdcSecondOffset{"sensor_settings_adc_second_offset", "wxComboBox",
                                             "ADCPanel"};
// The inputs by their bit in the record's channel map (ADCFieldRules.h).
inline constexpr std::array<std::string_view, 9> kAdcFirstChannelItems{
    "A2/VBAT", "A0", "A1", "A3", "A4", "A5", "A6", "A7", "None"};
// The first list without "A2/VBAT", so each item sits one position lower: "A0" is 0 here and 1
// there, "None" is 7 here and 8 there. A position must be checked against its own list, since 7
// means "A7" in the first and no input in this one.
inline constexpr std::array<std::string_view, 8> kAdcSecondChannelItems{"A0", "A1", "A3", "A4",
                                                                        "A5", "A6", "A7", "None"};

// Every control above, for the layout test.
inline constexpr std::array<XrcControl, 36> kAnalogPageControls{{
    kAnalogBoard,
    kAnalogMode,
    kAnalogCoupling,
    kAnalogSensorCapacity,
    kAnalogChargeGain,
    kAnalogCornerFreq,
    kAnalogCurrentInject,
    kAnalogGain,
    kAnalogLpf,
    kAnalogAdc,
    kAnalogAdcIndex,
    kAnalogAdcIndexText,
    kAnalogAdcSamplingChannel,
    kAnalogAdcSamplingChannelText,
    kAnalogAdcInputMode,
    kAnalogAdcWordSize,
    kAnalogAdcAdjustScaling,
    kAnalogAdcScaling,
    kAnalogAdcAdjustOffset,
    kAnalogAdcOffset,
    kAnalogAdcEnableSampling,
    kAnalogAdcEnableTransmit,
    kAnalogAdcEnableLogging,
    kAnalogAdcSamplingRate,
    kIepeEnabled,
    kIepeVoltage,
    kAdcFirstChannel,
    kAdcSecondChannel,
    kAdcFirstGpio,
    kAdcSecondGpio,
    kAdcAdjustScaling,
    kAdcFirstScale,
    kAdcSecondScale,
    kAdcAdjustOffset,
    kAdcFirstOffset,
    kAdcSecondOffset,
}};

}  // namespace sensor_config_expert_layout
