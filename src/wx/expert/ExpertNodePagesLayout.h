// The layout contract of the expert sensor dialog's node-wide pages (global
// sampling, radio, IMA, correlation, status) in "ConfigExpert.xrc": the
// controls each page looks up, the choice items whose positions the pages
// read, and the spin ranges that bound the correlation record. The IMA
// page's sampling block is a row of kSamplingBlocks (ExpertLayout.h).
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace sensor_config_expert_layout {

// --- "GlobalPanel".
inline constexpr XrcControl kGlobalEnableSampling{"sensor_settings_global_enable_sampling",
                                                  "wxCheckBox", "GlobalPanel"};
// Each row gives the control's name, its wx class and the panel that holds it. The lookup goes by
// name, so a rename in the resource file has to be made here too.
inline constexpr XrcControl kGlobalEnableTransmit{"sensor_settings_global_enable_transmit",
                                                  "wxCheckBox", "GlobalPanel"};
inline constexpr XrcControl kGlobalEnableZeroPackets{"sensor_settings_global_enable_zero_packets",
                                                     "wxCheckBox", "GlobalPanel"};
// A combo box can hold typed text as well as a listed item unless it is read-only, so the content
// is a text to parse; no item table is kept for it here.
inline constexpr XrcControl kGlobalSamplingRate{"sensor_settings_global_sampling_rate",
                                                "wxComboBox", "GlobalPanel"};
// Like the sampling rate, a combo box without an item table, so no position in its list carries a
// meaning here.
inline constexpr XrcControl kGlobalFrameSize{"sensor_settings_global_frame_size", "wxComboBox",
                                             "GlobalPanel"};
// Item 5, "Radio + Bluetooth", is 101 in binary: bit 0 and bit 2. Sorting or inserting items would
// therefore change which links a selection stands for.
inline constexpr XrcControl kGlobalTransmitType{"sensor_settings_global_transmit_type", "wxChoice",
                                                "GlobalPanel"};
// Its two items are matched by position, so the resource file must list them in the order of
// kGlobalTriggerSourceItems.
inline constexpr XrcControl kGlobalTriggerSource{"sensor_settings_global_trigger_source",
                                                 "wxChoice", "GlobalPanel"};
// Read by position as well, with its order fixed by kGlobalTimerSourceItems.
inline constexpr XrcControl kGlobalTimerSource{"sensor_settings_global_timer_source", "wxChoice",
                                               "GlobalPanel"};
// The only label of the global panel with a row of its own; the other labels there are not part of
// this contract.
inline constexpr XrcControl kGlobalTimerSourceText{"sensor_settings_global_timer_source_text",
                                                   "wxStaticText", "GlobalPanel"};
// The item's position is the transmit-type mask: bit 0 radio, bit 1 USB,
// bit 2 Bluetooth.
inline constexpr std::array<std::string_view, 8> kGlobalTransmitTypeItems{
    "None",
    "Radio",
    "USB",
    "Radio + USB",
    "Bluetooth",
    "Radio + Bluetooth",
    "USB + Bluetooth",
    "Radio + USB + Bluetooth"};
// "Synchronous" is position 0 and "Stand-alone" position 1; swapping them would invert the meaning
// of a selection.
inline constexpr std::array<std::string_view, 2> kGlobalTriggerSourceItems{"Synchronous",
                                                                           "Stand-alone"};
// Position 0 is the fast clock and position 1 the slow one.
inline constexpr std::array<std::string_view, 2> kGlobalTimerSourceItems{"Fast Clock",
                                                                         "Slow Clock"};

// --- "RadioPanel". The chip, the radio switch, the power in dBm and the
// transmission rate are the second record version's; gain and power level
// the first's.
inline constexpr XrcControl kRadioChip{"sensor_settings_radio_chip", "wxChoice", "RadioPanel"};
// On this panel, labels have rows just for the six controls that depend on the record version:
// chip, switch, gain, power level, power in dBm and transmission rate. A control with its label
// forms a pair that belongs to the same version.
inline constexpr XrcControl kRadioChipText{"sensor_settings_radio_chip_text", "wxStaticText",
                                           "RadioPanel"};
inline constexpr XrcControl kRadioEnable{"sensor_settings_radio_enable", "wxCheckBox",
                                         "RadioPanel"};
inline constexpr XrcControl kRadioEnableText{"sensor_settings_radio_enable_text", "wxStaticText",
                                             "RadioPanel"};
// Present for both record versions, so it has no label row. Its text has to be read, not its
// position: position 0 is channel 11 and position 15 is channel 26.
inline constexpr XrcControl kRadioChannel{"sensor_settings_radio_channel", "wxChoice",
                                          "RadioPanel"};
// First version only; the choice has two items, and position 1 is high gain.
inline constexpr XrcControl kRadioGain{"sensor_settings_radio_gain", "wxChoice", "RadioPanel"};
inline constexpr XrcControl kRadioGainText{"sensor_settings_radio_gain_text", "wxStaticText",
                                           "RadioPanel"};
// First version's power, picked as one of three levels; the second version uses the dBm box
// instead.
inline constexpr XrcControl kRadioTransmitPower{"sensor_settings_radio_transmit_power", "wxChoice",
                                                "RadioPanel"};
inline constexpr XrcControl kRadioTransmitPowerText{"sensor_settings_radio_transmit_power_text",
                                                    "wxStaticText", "RadioPanel"};
// Second version's power, given in dBm as text in a combo box and not as a level position. Its
// name differs from the level choice's only by the "_dbm" suffix, so the two are easily confused.
inline constexpr XrcControl kRadioTransmitPowerDbm{"sensor_settings_radio_transmit_power_dbm",
                                                   "wxComboBox", "RadioPanel"};
inline constexpr XrcControl kRadioTransmitPowerDbmText{
    "sensor_settings_radio_transmit_power_dbm_text", "wxStaticText", "RadioPanel"};
// Belongs to neither version group, like the channel, the node count box and the slot frequency
// box.
inline constexpr XrcControl kRadioListenAllSlots{"sensor_settings_radio_listen_all_slots",
                                                 "wxCheckBox", "RadioPanel"};
inline constexpr XrcControl kRadioNodes{"sensor_settings_radio_nodes", "wxComboBox", "RadioPanel"};
inline constexpr XrcControl kRadioSlotFreq{"sensor_settings_radio_slot_freq", "wxComboBox",
                                           "RadioPanel"};
// Second version only, so it goes together with its label in the next row.
inline constexpr XrcControl kRadioTransmitRate{"sensor_settings_radio_transmit_rate", "wxComboBox",
                                               "RadioPanel"};
inline constexpr XrcControl kRadioTransmitRateText{"sensor_settings_radio_transmit_rate_text",
                                                   "wxStaticText", "RadioPanel"};
// The item's text is the channel number.
inline constexpr std::array<std::string_view, 16> kRadioChannelItems{
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26"};
// The position is the chip's identifier.
inline constexpr std::array<std::string_view, 4> kRadioChipItems{"CC2430", "CC2530", "A7130",
                                                                 "A7131"};
// The second item is the one that sets high gain.
inline constexpr std::string_view kRadioHighGainItem = "High";
// Built from kRadioHighGainItem, so the item's text and the constant that names high gain cannot
// drift apart.
inline constexpr std::array<std::string_view, 2> kRadioGainItems{"Low", kRadioHighGainItem};
// The power levels in their order (ExpertRadioRules.h).
inline constexpr std::array<std::string_view, 3> kRadioTransmitPowerItems{"Low", "Medium", "High"};

// --- "IMAPanel": beside its sampling block ("sensor_settings_ima_").
inline constexpr XrcControl kImaInterval{"sensor_settings_ima_interval", "wxTextCtrl", "IMAPanel"};
// A plain text control neither limits nor parses its content, so range checks are left to the code
// that reads it.
inline constexpr XrcControl kImaValues{"sensor_settings_ima_values", "wxTextCtrl", "IMAPanel"};
// Separate from the panel's sampling block, although its name starts with the same
// "sensor_settings_ima_" prefix.
inline constexpr XrcControl kImaSamplingChannel{"sensor_settings_ima_sampling_channel",
                                                "wxTextCtrl", "IMAPanel"};
// The two channel fields have label rows, while the interval and the values have none.
inline constexpr XrcControl kImaSamplingChannelText{"sensor_settings_ima_sampling_channel_text",
                                                    "wxStaticText", "IMAPanel"};
// A second channel field beside the sampling channel; each has its own control and label, so they
// are read separately.
inline constexpr XrcControl kImaSubscribedChannel{"sensor_settings_ima_subscribed_channel",
                                                  "wxTextCtrl", "IMAPanel"};
inline constexpr XrcControl kImaSubscribedChannelText{"sensor_settings_ima_subscribed_channel_text",
                                                      "wxStaticText", "IMAPanel"};

// --- "CorrelationPanel": one byte of the record per spin control, bounded
// by its range; the minimum history's upper bound follows the history shown.
inline constexpr XrcControl kCorrWindowSize{"sensor_settings_corr_window_size", "wxSpinCtrl",
                                            "CorrelationPanel"};
// Has the same fixed range as the window size, 1 to 24.
inline constexpr XrcControl kCorrWindowOverlap{"sensor_settings_corr_window_overlap", "wxSpinCtrl",
                                               "CorrelationPanel"};
// Its fixed range is 4 to 12, and the value shown also sets the upper bound of the minimum
// history, so a change here affects that control too.
inline constexpr XrcControl kCorrHistory{"sensor_settings_corr_history", "wxSpinCtrl",
                                         "CorrelationPanel"};
// Left out of kCorrelationRanges on purpose of its moving bound: a constant row could not express
// an upper limit that depends on another control.
inline constexpr XrcControl kCorrMinHistory{"sensor_settings_corr_min_history", "wxSpinCtrl",
                                            "CorrelationPanel"};
// Ties a spin control to its limits; wxSpinCtrl treats both ends as allowed values.
struct SpinRange {
  // Held by value, so a range row repeats the control's full row and needs no lookup in
  // kNodePageControls.
  XrcControl control;
  int min;
  int max;
};
// All limits lie within 0 to 255, which they must, because each value goes into one byte of the
// record. A wider range in the resource file would let the page show values outside these bounds.
inline constexpr std::array<SpinRange, 3> kCorrelationRanges{{
    {kCorrWindowSize, 1, 24},
    {kCorrWindowOverlap, 1, 24},
    {kCorrHistory, 4, 12},
}};

// --- "StatusPanel": version 0's single switch, version 1's four.
inline constexpr XrcControl kStatusEnable{"sensor_settings_status_enable", "wxCheckBox",
                                          "StatusPanel"};
// The label goes with version 0's single switch, so both belong to the same version.
inline constexpr XrcControl kStatusEnableText{"sensor_settings_status_enable_text", "wxStaticText",
                                              "StatusPanel"};
// First of version 1's four switches; battery, temperature, power input and power consumption each
// have a control and a label row.
inline constexpr XrcControl kStatusEnableBat{"sensor_settings_status_enable_bat", "wxCheckBox",
                                             "StatusPanel"};
inline constexpr XrcControl kStatusEnableBatText{"sensor_settings_status_enable_bat_text",
                                                 "wxStaticText", "StatusPanel"};
inline constexpr XrcControl kStatusEnableTemp{"sensor_settings_status_enable_temp", "wxCheckBox",
                                              "StatusPanel"};
inline constexpr XrcControl kStatusEnableTempText{"sensor_settings_status_enable_temp_text",
                                                  "wxStaticText", "StatusPanel"};
// Power input and power consumption are separate switches with similar names, so check the suffix
// when looking one up.
inline constexpr XrcControl kStatusEnablePowerInput{"sensor_settings_status_enable_power_input",
                                                    "wxCheckBox", "StatusPanel"};
inline constexpr XrcControl kStatusEnablePowerInputText{
    "sensor_settings_status_enable_power_input_text", "wxStaticText", "StatusPanel"};
inline constexpr XrcControl kStatusEnablePowerConsumption{
    "sensor_settings_status_enable_power_consumption", "wxCheckBox", "StatusPanel"};
inline constexpr XrcControl kStatusEnablePowerConsumptionText{
    "sensor_settings_status_enable_power_consumption_text", "wxStaticText", "StatusPanel"};
// The interval and the channel stand outside both version groups and have no label rows.
inline constexpr XrcControl kStatusInterval{"sensor_settings_status_interval", "wxComboBox",
                                            "StatusPanel"};
// A control added to any panel above must also be entered in kNodePageControls and its count of 47
// raised: an extra row without the larger count does not compile, while a larger count without the
// row leaves an empty entry at the end.
inline constexpr XrcControl kStatusChannel{"sensor_settings_status_channel", "wxComboBox",
                                           "StatusPanel"};

// Every control above, for the layout test.
inline constexpr std::array<XrcControl, 47> kNodePageControls{{
    kGlobalEnableSampling,
    kGlobalEnableTransmit,
    kGlobalEnableZeroPackets,
    kGlobalSamplingRate,
    kGlobalFrameSize,
    kGlobalTransmitType,
    kGlobalTriggerSource,
    kGlobalTimerSource,
    kGlobalTimerSourceText,
    kRadioChip,
    kRadioChipText,
    kRadioEnable,
    kRadioEnableText,
    kRadioChannel,
    kRadioGain,
    kRadioGainText,
    kRadioTransmitPower,
    kRadioTransmitPowerText,
    kRadioTransmitPowerDbm,
    kRadioTransmitPowerDbmText,
    kRadioListenAllSlots,
    kRadioNodes,
    kRadioSlotFreq,
    kRadioTransmitRate,
    kRadioTransmitRateText,
    kImaInterval,
    kImaValues,
    kImaSamplingChannel,
    kImaSamplingChannelText,
    kImaSubscribedChannel,
    kImaSubscribedChannelText,
    kCorrWindowSize,
    kCorrWindowOverlap,
    kCorrHistory,
    kCorrMinHistory,
    kStatusEnable,
    kStatusEnableText,
    kStatusEnableBat,
    kStatusEnableBatText,
    kStatusEnableTemp,
    kStatusEnableTempText,
    kStatusEnablePowerInput,
    kStatusEnablePowerInputText,
    kStatusEnablePowerConsumption,
    kStatusEnablePowerConsumptionText,
    kStatusInterval,
    kStatusChannel,
}};

}  // namespace sensor_config_expert_layout
