// The default-mode sensor dialog's layout contract: the controls it looks up
// in the layout object "SensorSettingsNovice" of "ConfigNovice.xrc" and in the
// page panels, which are top-level objects of the same file loaded into the
// book in page order. Page work adds its controls' rows here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace sensor_config_novice_layout {

// Names below are matched with this layout file at run time only, so the compiler cannot notice a
// misspelt one. A rename in the layout has to be repeated here, and also in the event lists at the
// end of the namespace when the control stands there.
inline constexpr std::string_view kLayoutFile = "ConfigNovice.xrc";
// The same text is the name in kDialog and the third string of every row that sits directly in the
// dialog, so renaming the object means changing all of them together.
inline constexpr const char* kObject = "SensorSettingsNovice";
// The name of the book's first page, made in code.
inline constexpr const char* kEmptyPageName = "panel";

// An empty third string marks a top-level object of the layout file; this row and the fifteen of
// kPages have it. The other rows name the object that contains them.
inline constexpr XrcControl kDialog{"SensorSettingsNovice", "wxDialog", ""};
// A wxSimplebook draws no tabs, so the user cannot turn its pages and code has to select them.
// Because page 0 is made in code, kPages[i] is book page i + 1: kPages[0], the global page, is
// page 1 and kPages[14], power management, is page 15.
inline constexpr XrcControl kBook{"sensor_settings_novice_sensors", "wxSimplebook",
                                  "SensorSettingsNovice"};
// Belongs to the dialog and not to the book. Nothing in this contract ties its items to page
// numbers, so code that maps an item to a page has to allow for the extra page 0.
inline constexpr XrcControl kTree{"sensor_settings_novice_tree", "wxTreeCtrl",
                                  "SensorSettingsNovice"};
// Outside the book, so turning a page neither hides nor replaces it; its text has to be set again
// when it is to follow the page.
inline constexpr XrcControl kTitle{"sensor_settings_novice_title", "wxStaticText",
                                   "SensorSettingsNovice"};
// A longer text set at run time does not move the neighbouring controls by itself; the dialog
// needs a new layout pass for that.
inline constexpr XrcControl kAutostoreMessage{"sensor_settings_novice_autostore_message",
                                              "wxStaticText", "SensorSettingsNovice"};
// The only row of this namespace with a fourth value. The list panel's row in node_confirm_layout
// sets the same one, so keep it when the row is reshaped or copied.
inline constexpr XrcControl kNodeListPanel{"sensor_settings_novice_node_list_panel", "wxPanel",
                                           "SensorSettingsNovice", true};
// Contained in the list panel, not directly in the dialog. The layout holds a plain static text
// under this name, so the row asks for wxStaticText and not for the class of a node list.
inline constexpr XrcControl kNodeListPlaceholder{"sensor_settings_novice_node_list_placeholder",
                                                 "wxStaticText",
                                                 "sensor_settings_novice_node_list_panel"};
// Direct items of the dialog's top sizer.
inline constexpr XrcControl kInfoBarTop{"sensor_settings_novice_infobar_placeholder_top",
                                        "wxStaticText", "SensorSettingsNovice"};
// Like the top one, this is a wxStaticText in the layout and not a wxInfoBar, so a lookup that
// expects an info bar under this name finds the wrong class.
inline constexpr XrcControl kInfoBarBottom{"sensor_settings_novice_infobar_placeholder_bottom",
                                           "wxStaticText", "SensorSettingsNovice"};
// Carries a name of its own instead of wxID_APPLY, so the layout alone does not bring in
// wxDialog's built-in Apply handling, which validates and transfers the data. Its click has to be
// bound by this name.
inline constexpr XrcControl kApply{"sensor_settings_novice_apply", "wxButton",
                                   "SensorSettingsNovice"};
// By default Escape looks for a button with wxID_CANCEL. This name does not make the button the
// escape button; that takes a call of SetEscapeId.
inline constexpr XrcControl kClose{"sensor_settings_novice_close", "wxButton",
                                   "SensorSettingsNovice"};
// A wxButton, while kRequest is a wxBitmapButton, so the two rows differ in more than the name and
// one cannot be made from the other by adding a suffix.
inline constexpr XrcControl kRequestAll{"sensor_settings_novice_request_all", "wxButton",
                                        "SensorSettingsNovice"};
// wxBitmapButton derives from wxButton, so code that holds a wxButton pointer can serve both
// request buttons, although their rows state different classes.
inline constexpr XrcControl kRequest{"sensor_settings_novice_request", "wxBitmapButton",
                                     "SensorSettingsNovice"};
inline constexpr XrcControl kRestore{"sensor_settings_novice_restore", "wxBitmapButton",
                                     "SensorSettingsNovice"};
inline constexpr XrcControl kRestoreAll{"sensor_settings_novice_restore_all", "wxBitmapButton",
                                        "SensorSettingsNovice"};
// Restoring has two buttons, kRestore and kRestoreAll; for storing this row stands alone, so code
// that pairs the buttons cannot expect a second one here.
inline constexpr XrcControl kStoreAll{"sensor_settings_novice_store_all", "wxBitmapButton",
                                      "SensorSettingsNovice"};

// The book's pages 1 to 15, in page order (page 0 is made in code).
inline constexpr std::array<XrcControl, 15> kPages{{
    {"GlobalPanel", "wxPanel", ""},
    {"AccelPanel", "wxPanel", ""},
    {"CompassPanel", "wxPanel", ""},
    {"GyroPanel", "wxPanel", ""},
    {"PressurePanel", "wxPanel", ""},
    {"TemperaturePanel", "wxPanel", ""},
    {"AnalogPanel", "wxPanel", ""},
    {"IEPEPanel", "wxPanel", ""},
    {"IMAPanel", "wxPanel", ""},
    {"RTCPanel", "wxPanel", ""},
    {"GNSSPanel", "wxPanel", ""},
    {"StatusPanel", "wxPanel", ""},
    {"ChannelsPanel", "wxPanel", ""},
    {"ZuvoDAQPanel", "wxPanel", ""},
    {"PowerManagementPanel", "wxPanel", ""},
}};

// Kept apart from the other AnalogPanel rows, which follow below the global page. A picture of
// another size needs a new layout of the page before its neighbours make room.
inline constexpr XrcControl kAnalogImage{"sensor_settings_novice_analog_image", "wxStaticBitmap",
                                         "AnalogPanel"};
// The five rows of the channels page are all static texts and stand in none of the event lists:
// through this contract the page displays values and takes no input.
inline constexpr XrcControl kChannelsChannel{"sensor_settings_novice_channels_channel",
                                             "wxStaticText", "ChannelsPanel"};
inline constexpr XrcControl kChannelsSensor{"sensor_settings_novice_channels_sensor",
                                            "wxStaticText", "ChannelsPanel"};
inline constexpr XrcControl kChannelsWordSize{"sensor_settings_novice_channels_wordsize",
                                              "wxStaticText", "ChannelsPanel"};
inline constexpr XrcControl kChannelsValues{"sensor_settings_novice_channels_values",
                                            "wxStaticText", "ChannelsPanel"};
inline constexpr XrcControl kChannelsConv{"sensor_settings_novice_channels_conv", "wxStaticText",
                                          "ChannelsPanel"};

// The "Global" page: global sampling and radio, each editable control with
// its "_text" label.
inline constexpr XrcControl kGlobalEnableTransmit{"sensor_settings_novice_global_enable_transmit",
                                                  "wxCheckBox", "GlobalPanel"};
// This box, kGlobalSlots and kGlobalTriggerSource are the editable controls of the page that stand
// in none of the kChangedBy lists, so handlers bound from those lists do not see them change.
inline constexpr XrcControl kGlobalSamplingRate{"sensor_settings_novice_global_sampling_rate",
                                                "wxComboBox", "GlobalPanel"};
// A text of its own and not the label of the rate box, which is kGlobalSamplingRateText. The two
// names differ only in their last word, which makes them easy to mix up.
inline constexpr XrcControl kGlobalSamplingRateNodes{
    "sensor_settings_novice_global_sampling_rate_nodes", "wxStaticText", "GlobalPanel"};
// Unless the layout makes it read-only, a combo box can hold typed text that is not among its
// items, so its value has to be parsed and range-checked and not taken from the selection index.
inline constexpr XrcControl kGlobalSlots{"sensor_settings_novice_global_slots", "wxComboBox",
                                         "GlobalPanel"};
inline constexpr XrcControl kGlobalSpm{"sensor_settings_novice_global_spm", "wxStaticText",
                                       "GlobalPanel"};
inline constexpr XrcControl kGlobalTriggerSource{"sensor_settings_novice_global_trigger_source",
                                                 "wxChoice", "GlobalPanel"};
// A wxChoice answers with a position from 0, or wxNOT_FOUND (-1) when nothing is selected. Test
// for -1 before the answer is used as an index or stored as an unsigned number.
inline constexpr XrcControl kGlobalTransmitType{"sensor_settings_novice_global_transmit_type",
                                                "wxChoice", "GlobalPanel"};
// GetSelection gives the position in the item list. Whether that equals the channel number depends
// on the first item, so the items and the conversion have to change together.
inline constexpr XrcControl kGlobalRadioChannel{"sensor_settings_novice_global_radio_channel",
                                                "wxChoice", "GlobalPanel"};
// This box and kGlobalEnableTransmit are the two entries of the global page in kChangedByCheckBox.
inline constexpr XrcControl kGlobalRadioDisable{"sensor_settings_novice_global_radio_disable",
                                                "wxCheckBox", "GlobalPanel"};
// The seven rows from here to kGlobalRadioDisableText repeat an editable control's name with
// "_text" added: global_slots pairs with global_slots_text. Keep the suffix in a rename, so that a
// control and its label can still be matched by name.
inline constexpr XrcControl kGlobalEnableTransmitText{
    "sensor_settings_novice_global_enable_transmit_text", "wxStaticText", "GlobalPanel"};
inline constexpr XrcControl kGlobalSamplingRateText{
    "sensor_settings_novice_global_sampling_rate_text", "wxStaticText", "GlobalPanel"};
inline constexpr XrcControl kGlobalSlotsText{"sensor_settings_novice_global_slots_text",
                                             "wxStaticText", "GlobalPanel"};
inline constexpr XrcControl kGlobalTriggerSourceText{
    "sensor_settings_novice_global_trigger_source_text", "wxStaticText", "GlobalPanel"};
inline constexpr XrcControl kGlobalTransmitTypeText{
    "sensor_settings_novice_global_transmit_type_text", "wxStaticText", "GlobalPanel"};
inline constexpr XrcControl kGlobalRadioChannelText{
    "sensor_settings_novice_global_radio_channel_text", "wxStaticText", "GlobalPanel"};
// Ends the run of labels. kGlobalSpm and kGlobalSamplingRateNodes have no partner in it, being
// static texts themselves.
inline constexpr XrcControl kGlobalRadioDisableText{
    "sensor_settings_novice_global_radio_disable_text", "wxStaticText", "GlobalPanel"};
// Analog board and ADC page ("AnalogPanel") and IEPE page ("IEPEPanel").
inline constexpr XrcControl kAnalogMode{"sensor_settings_novice_analog_mode", "wxChoice",
                                        "AnalogPanel"};
inline constexpr XrcControl kAnalogCoupling{"sensor_settings_novice_analog_coupling", "wxChoice",
                                            "AnalogPanel"};
// Not the same control as kAnalogGain: this one is a choice among the layout's items, read by
// position, while kAnalogGain is a combo box, read by its text.
inline constexpr XrcControl kAnalogChargeGain{"sensor_settings_novice_analog_charge_gain",
                                              "wxChoice", "AnalogPanel"};
// Of the five choices on the analog page only this one and kAnalogAdcInputMode stand in
// kChangedByChoice; the mode, the coupling and the charge gain do not.
inline constexpr XrcControl kAnalogCornerFreq{"sensor_settings_novice_analog_corner_freq",
                                              "wxChoice", "AnalogPanel"};
// Four combo boxes start here and end with kAnalogLpf. Three of them are in kChangedByComboBox;
// kAnalogSensorCapacity is in none of the event lists.
inline constexpr XrcControl kAnalogGain{"sensor_settings_novice_analog_gain", "wxComboBox",
                                        "AnalogPanel"};
inline constexpr XrcControl kAnalogSensorCapacity{"sensor_settings_novice_analog_sensor_capacity",
                                                  "wxComboBox", "AnalogPanel"};
inline constexpr XrcControl kAnalogCurrentInject{"sensor_settings_novice_analog_current_inject",
                                                 "wxComboBox", "AnalogPanel"};
inline constexpr XrcControl kAnalogLpf{"sensor_settings_novice_analog_lpf", "wxComboBox",
                                       "AnalogPanel"};
// One of kAnalogThreeStateBoxes, so it needs the wxCHK_3STATE style: wxWidgets asserts when the
// undetermined state is set on a box without it. Read it with Get3StateValue, because GetValue has
// only true and false to answer with.
inline constexpr XrcControl kAnalogAdcEnableSampling{
    "sensor_settings_novice_analog_adc_enable_sampling", "wxCheckBox", "AnalogPanel"};
// The endings "enable_sampling", "transmit", "log" and "sampling_rate" recur on the accelerometer,
// compass, gyro, pressure, temperature, IMA, RTC, GNSS and data-acquisition pages with only the
// middle of the name changed. Here that middle is "analog_adc", so code that builds names must not
// shorten it to "analog" or "adc".
inline constexpr XrcControl kAnalogAdcTransmit{"sensor_settings_novice_analog_adc_transmit",
                                               "wxCheckBox", "AnalogPanel"};
inline constexpr XrcControl kAnalogAdcLog{"sensor_settings_novice_analog_adc_log", "wxCheckBox",
                                          "AnalogPanel"};
inline constexpr XrcControl kAnalogAdcSamplingRate{
    "sensor_settings_novice_analog_adc_sampling_rate", "wxComboBox", "AnalogPanel"};
// Its items are expected in the order of kAnalogAdcInputModeItems, so reordering them in the
// layout changes what a stored position means.
inline constexpr XrcControl kAnalogAdcInputMode{"sensor_settings_novice_analog_adc_input_mode",
                                                "wxChoice", "AnalogPanel"};
// The pane's name stands in three kinds of places: this row, the third string of the four rows
// below, and kCollapsiblePanes. A rename has to reach them all.
inline constexpr XrcControl kAnalogCollPane{"sensor_settings_novice_analog_coll_pane",
                                            "wxCollapsiblePane", "AnalogPanel"};
// The row names the collapsible pane as its container, but wxWidgets puts such controls into the
// inner window that GetPane returns. GetParent of this box is therefore not the wxCollapsiblePane
// itself.
inline constexpr XrcControl kAnalogAdcAdjustScaling{
    "sensor_settings_novice_analog_adc_adjust_scaling", "wxCheckBox",
    "sensor_settings_novice_analog_coll_pane"};
// The two adjust boxes are three-state like the sampling boxes of the page, yet, unlike those,
// they are not in kChangedByCheckBox.
inline constexpr XrcControl kAnalogAdcAdjustOffset{
    "sensor_settings_novice_analog_adc_adjust_offset", "wxCheckBox",
    "sensor_settings_novice_analog_coll_pane"};
// There is a single value, named with the "_X" of the first axis, as on the pressure and
// temperature pages. No "_Y" or "_Z" row exists for these three, so a loop over the axes has to
// stop after the first one there.
inline constexpr XrcControl kAnalogAdcScaling{"sensor_settings_novice_analog_adc_scaling_X",
                                              "wxComboBox",
                                              "sensor_settings_novice_analog_coll_pane"};
// A combo box by class, but its name stands in kChangedByText beside the scaling and not in
// kChangedByComboBox. Look there when tracing what an edit of this box sets off.
inline constexpr XrcControl kAnalogAdcOffset{"sensor_settings_novice_analog_adc_offset_X",
                                             "wxComboBox",
                                             "sensor_settings_novice_analog_coll_pane"};
// Sits on a page of its own. The item "IEPE" of the analog mode choice and the button
// kZuvoChannelIepe are separate controls, so a change to one of the three does not show in the
// others unless code carries it over.
inline constexpr XrcControl kIepeEnabled{"sensor_settings_novice_iepe_enabled", "wxCheckBox",
                                         "IEPEPanel"};
// This voltage is in kChangedByComboBox, while the box kIepeEnabled on the same page is in none of
// the event lists.
inline constexpr XrcControl kIepeVoltage{"sensor_settings_novice_iepe_voltage", "wxComboBox",
                                         "IEPEPanel"};
// The mode choice's items from the layout, in mode order, and the input-mode
// choice's three.
inline constexpr std::array<std::string_view, 4> kAnalogModeItems{"IEPE", "Charge", "Voltage",
                                                                  "Resistive"};
// The position is the selection index, so "Differential" is 1. The size is written out: a fourth
// name does not compile until the 3 is raised, but removing a name without lowering it compiles
// and leaves an empty view at the end.
inline constexpr std::array<std::string_view, 3> kAnalogAdcInputModeItems{
    "Single ended", "Differential", "Digital"};
// The check boxes whose third state the program sets.
inline constexpr std::array<XrcControl, 5> kAnalogThreeStateBoxes{
    kAnalogAdcEnableSampling, kAnalogAdcTransmit, kAnalogAdcLog, kAnalogAdcAdjustScaling,
    kAnalogAdcAdjustOffset};

// The data-acquisition channel, power, IMA, RTC, GNSS and status pages.
inline constexpr XrcControl kImaEnableSampling{"sensor_settings_novice_ima_enable_sampling",
                                               "wxCheckBox", "IMAPanel"};
inline constexpr XrcControl kImaTransmit{"sensor_settings_novice_ima_transmit", "wxCheckBox",
                                         "IMAPanel"};
inline constexpr XrcControl kImaLog{"sensor_settings_novice_ima_log", "wxCheckBox", "IMAPanel"};
// The divider rule of BlockRate gives the rate of a block page: at a global rate of 100, divider 4
// gives 25 and divider 3 gives about 33.33, so the text of such a box need not be a whole number.
inline constexpr XrcControl kImaSamplingRate{"sensor_settings_novice_ima_sampling_rate",
                                             "wxComboBox", "IMAPanel"};
// All six controls of the IMA page are covered by the event lists: the three check boxes in
// kChangedByCheckBox, and the rate, this interval and the values in kChangedByComboBox.
inline constexpr XrcControl kImaInterval{"sensor_settings_novice_ima_interval", "wxComboBox",
                                         "IMAPanel"};
inline constexpr XrcControl kImaValues{"sensor_settings_novice_ima_values", "wxComboBox",
                                       "IMAPanel"};
inline constexpr XrcControl kRtcEnableSampling{"sensor_settings_novice_rtc_enable_sampling",
                                               "wxCheckBox", "RTCPanel"};
// Stands between the usual sampling and transmit boxes and has no counterpart on the other block
// pages, so a shared routine for those pages has to treat it separately.
inline constexpr XrcControl kRtcExternalTrigger{"sensor_settings_novice_rtc_external_trigger",
                                                "wxCheckBox", "RTCPanel"};
inline constexpr XrcControl kRtcTransmit{"sensor_settings_novice_rtc_transmit", "wxCheckBox",
                                         "RTCPanel"};
inline constexpr XrcControl kRtcLog{"sensor_settings_novice_rtc_log", "wxCheckBox", "RTCPanel"};
// The only choice on the RTC page. It is not in kChangedByChoice, although the rate box below it
// is in kChangedByComboBox.
inline constexpr XrcControl kRtcSamplingRateType{"sensor_settings_novice_rtc_sampling_rate_type",
                                                 "wxChoice", "RTCPanel"};
// The number here is either a rate or an interval. With a global rate of 100 and divider 200,
// RtcShownValue gives 0.5 in Hz and 2 in seconds; a typed 4 asks RtcRequestedRate for 4 Hz or for
// 0.25 Hz. Read the unit together with the number.
inline constexpr XrcControl kRtcSamplingRate{"sensor_settings_novice_rtc_sampling_rate",
                                             "wxComboBox", "RTCPanel"};
// The control names of this page say "gps" while the panel is "GNSSPanel". Both spellings belong
// to the layout, so making them uniform here alone would break the lookups.
inline constexpr XrcControl kGpsEnableSampling{"sensor_settings_novice_gps_enable_sampling",
                                               "wxCheckBox", "GNSSPanel"};
inline constexpr XrcControl kGpsTransmit{"sensor_settings_novice_gps_transmit", "wxCheckBox",
                                         "GNSSPanel"};
// An example of a name written twice: the text here and the one in kChangedByCheckBox are separate
// literals. Changing only one of them still compiles, and the box and its change handling then go
// by different names.
inline constexpr XrcControl kGpsLog{"sensor_settings_novice_gps_log", "wxCheckBox", "GNSSPanel"};
// In kChangedByComboBox, whose entries are to react to both events of a combo box, so a picked
// rate and a typed one are both noticed.
inline constexpr XrcControl kGpsSamplingRate{"sensor_settings_novice_gps_sampling_rate",
                                             "wxComboBox", "GNSSPanel"};
inline constexpr XrcControl kGpsStaticNav{"sensor_settings_novice_gps_static_nav", "wxCheckBox",
                                          "GNSSPanel"};
// The one control of the GNSS page that is in none of the event lists. The sixteen check boxes and
// the rate box are all there.
inline constexpr XrcControl kGpsConstellation{"sensor_settings_novice_gps_constellation",
                                              "wxChoice", "GNSSPanel"};
// Twelve check boxes start here and end with kGpsEnableEhve. Another one takes four edits: its
// constant, its row in kDaqAndBlockPageControls, its name in kChangedByCheckBox and the
// written-out size of that list.
inline constexpr XrcControl kGpsEnableUtc{"sensor_settings_novice_gps_enable_utc", "wxCheckBox",
                                          "GNSSPanel"};
inline constexpr XrcControl kGpsEnableLatlon{"sensor_settings_novice_gps_enable_latlon",
                                             "wxCheckBox", "GNSSPanel"};
inline constexpr XrcControl kGpsEnableAltElps{"sensor_settings_novice_gps_enable_alt_elps",
                                              "wxCheckBox", "GNSSPanel"};
inline constexpr XrcControl kGpsEnableAltMsl{"sensor_settings_novice_gps_enable_alt_msl",
                                             "wxCheckBox", "GNSSPanel"};
inline constexpr XrcControl kGpsEnableSog{"sensor_settings_novice_gps_enable_sog", "wxCheckBox",
                                          "GNSSPanel"};
inline constexpr XrcControl kGpsEnableCog{"sensor_settings_novice_gps_enable_cog", "wxCheckBox",
                                          "GNSSPanel"};
inline constexpr XrcControl kGpsEnableSvif{"sensor_settings_novice_gps_enable_svif", "wxCheckBox",
                                           "GNSSPanel"};
inline constexpr XrcControl kGpsEnableHdop{"sensor_settings_novice_gps_enable_hdop", "wxCheckBox",
                                           "GNSSPanel"};
inline constexpr XrcControl kGpsEnableEhpe{"sensor_settings_novice_gps_enable_ehpe", "wxCheckBox",
                                           "GNSSPanel"};
inline constexpr XrcControl kGpsEnableEvpe{"sensor_settings_novice_gps_enable_evpe", "wxCheckBox",
                                           "GNSSPanel"};
inline constexpr XrcControl kGpsEnableEte{"sensor_settings_novice_gps_enable_ete", "wxCheckBox",
                                          "GNSSPanel"};
inline constexpr XrcControl kGpsEnableEhve{"sensor_settings_novice_gps_enable_ehve", "wxCheckBox",
                                           "GNSSPanel"};
// The status page breaks the naming pattern of the other blocks: "status_enable" has no
// "_sampling", and there are no transmit, log or rate rows. Code that builds names from a block's
// prefix cannot treat this page like the rest.
inline constexpr XrcControl kStatusEnable{"sensor_settings_novice_status_enable", "wxCheckBox",
                                          "StatusPanel"};
// Together with kStatusEnable this is the whole page; both are in the event lists, the interval
// among the combo boxes.
inline constexpr XrcControl kStatusInterval{"sensor_settings_novice_status_interval", "wxComboBox",
                                            "StatusPanel"};
// The rows from here to kZuvoChannelSensorExcitationLink belong to "ZuvoDAQPanel", which is
// kPages[13] and so book page 14, or to the small book nested in it.
inline constexpr XrcControl kZuvoEnableSampling{"sensor_settings_novice_zuvo_enable_sampling",
                                                "wxCheckBox", "ZuvoDAQPanel"};
inline constexpr XrcControl kZuvoTransmit{"sensor_settings_novice_zuvo_transmit", "wxCheckBox",
                                          "ZuvoDAQPanel"};
inline constexpr XrcControl kZuvoLog{"sensor_settings_novice_zuvo_log", "wxCheckBox",
                                     "ZuvoDAQPanel"};
inline constexpr XrcControl kZuvoSamplingRate{"sensor_settings_novice_zuvo_sampling_rate",
                                              "wxComboBox", "ZuvoDAQPanel"};
// Shared by the front ends: it sits on the panel itself and not on a page of the channel book, so
// choosing another front end does not hide it.
inline constexpr XrcControl kZuvoConversion{"sensor_settings_novice_zuvo_conversion", "wxComboBox",
                                            "ZuvoDAQPanel"};
// The five visible radio buttons stand in the same order as the first five pages of
// kZuvoChannelBook: low voltage 0, high voltage 1, IEPE 2, charge 3 and 420ma 4. None of the
// kChangedBy lists covers radio button events, so a click on one needs a binding of its own.
inline constexpr XrcControl kZuvoChannelLowVoltage{
    "sensor_settings_novice_zuvo_channel_low_voltage", "wxRadioButton", "ZuvoDAQPanel"};
// Adding "_page" to a button's name gives the name of its book page, here
// "zuvo_channel_high_voltage_page". This holds for all six buttons, the hidden one included.
inline constexpr XrcControl kZuvoChannelHighVoltage{
    "sensor_settings_novice_zuvo_channel_high_voltage", "wxRadioButton", "ZuvoDAQPanel"};
inline constexpr XrcControl kZuvoChannelIepe{"sensor_settings_novice_zuvo_channel_iepe",
                                             "wxRadioButton", "ZuvoDAQPanel"};
// Checking one radio button of a group clears the others, so code only has to check the wanted
// front end and need not clear the previous one.
inline constexpr XrcControl kZuvoChannelCharge{"sensor_settings_novice_zuvo_channel_charge",
                                               "wxRadioButton", "ZuvoDAQPanel"};
// The last visible button; the page after its own, number 5, goes with the hidden
// kZuvoChannelNone.
inline constexpr XrcControl kZuvoChannel420ma{"sensor_settings_novice_zuvo_channel_420ma",
                                              "wxRadioButton", "ZuvoDAQPanel"};
// Hidden, in the front ends' group: checked, it leaves the five unchecked
// (a toolkit that keeps one button of a group on cannot uncheck the last).
inline constexpr XrcControl kZuvoChannelNone{"sensor_settings_novice_zuvo_channel_none",
                                             "wxRadioButton", "ZuvoDAQPanel"};
// A book inside a page of kBook, with page numbers of its own from 0. Page-change events of
// wxWidgets books travel up to parent windows, so a handler for the outer book may also receive
// those of this one and has to check which book sent them.
inline constexpr XrcControl kZuvoChannelBook{"sensor_settings_novice_zuvo_channel_book",
                                             "wxSimplebook", "ZuvoDAQPanel"};
// Page 0 of the channel book. Controls of a front end name their page as container, not the panel,
// so moving one to another page means changing its third string.
inline constexpr XrcControl kZuvoChannelLowVoltagePage{
    "sensor_settings_novice_zuvo_channel_low_voltage_page", "wxPanel",
    "sensor_settings_novice_zuvo_channel_book"};
// The low voltage page is the fullest, with three choices and a gain. The mode and the input_imp
// choice have no counterpart on the high voltage page, so the two pages cannot share one routine
// that expects both sets.
inline constexpr XrcControl kZuvoChannelLowVoltageMode{
    "sensor_settings_novice_zuvo_channel_low_voltage_mode", "wxChoice",
    "sensor_settings_novice_zuvo_channel_low_voltage_page"};
inline constexpr XrcControl kZuvoChannelLowVoltageInputImp{
    "sensor_settings_novice_zuvo_channel_low_voltage_input_imp", "wxChoice",
    "sensor_settings_novice_zuvo_channel_low_voltage_page"};
// The high voltage page has a coupling choice too, under another name. A hidden page keeps the
// values of its controls, so read only the coupling of the front end that is chosen.
inline constexpr XrcControl kZuvoChannelLowVoltageCoupling{
    "sensor_settings_novice_zuvo_channel_low_voltage_coupling", "wxChoice",
    "sensor_settings_novice_zuvo_channel_low_voltage_page"};
// Each of the five front ends has its own gain text on its own page. None of the five is in
// kChangedByText.
inline constexpr XrcControl kZuvoChannelLowVoltageGain{
    "sensor_settings_novice_zuvo_channel_low_voltage_gain", "wxTextCtrl",
    "sensor_settings_novice_zuvo_channel_low_voltage_page"};
// Page 1 of the channel book, holding just a coupling choice and a gain.
inline constexpr XrcControl kZuvoChannelHighVoltagePage{
    "sensor_settings_novice_zuvo_channel_high_voltage_page", "wxPanel",
    "sensor_settings_novice_zuvo_channel_book"};
inline constexpr XrcControl kZuvoChannelHighVoltageCoupling{
    "sensor_settings_novice_zuvo_channel_high_voltage_coupling", "wxChoice",
    "sensor_settings_novice_zuvo_channel_high_voltage_page"};
inline constexpr XrcControl kZuvoChannelHighVoltageGain{
    "sensor_settings_novice_zuvo_channel_high_voltage_gain", "wxTextCtrl",
    "sensor_settings_novice_zuvo_channel_high_voltage_page"};
// Page 2, the only one with a current to enter.
inline constexpr XrcControl kZuvoChannelIepePage{"sensor_settings_novice_zuvo_channel_iepe_page",
                                                 "wxPanel",
                                                 "sensor_settings_novice_zuvo_channel_book"};
// In kChangedByText, unlike the gain beside it, so of the two texts on this page only the current
// is covered by that list.
inline constexpr XrcControl kZuvoChannelIepeCurrent{
    "sensor_settings_novice_zuvo_channel_iepe_current", "wxTextCtrl",
    "sensor_settings_novice_zuvo_channel_iepe_page"};
inline constexpr XrcControl kZuvoChannelIepeGain{"sensor_settings_novice_zuvo_channel_iepe_gain",
                                                 "wxTextCtrl",
                                                 "sensor_settings_novice_zuvo_channel_iepe_page"};
// Page 3. Its mode and range choices are both in kChangedByChoice.
inline constexpr XrcControl kZuvoChannelChargePage{
    "sensor_settings_novice_zuvo_channel_charge_page", "wxPanel",
    "sensor_settings_novice_zuvo_channel_book"};
// Independent of kAnalogMode, whose item "Charge" belongs to the analog page; the similar words do
// not link the two controls.
inline constexpr XrcControl kZuvoChannelChargeMode{
    "sensor_settings_novice_zuvo_channel_charge_mode", "wxChoice",
    "sensor_settings_novice_zuvo_channel_charge_page"};
inline constexpr XrcControl kZuvoChannelChargeRange{
    "sensor_settings_novice_zuvo_channel_charge_range", "wxChoice",
    "sensor_settings_novice_zuvo_channel_charge_page"};
inline constexpr XrcControl kZuvoChannelChargeGain{
    "sensor_settings_novice_zuvo_channel_charge_gain", "wxTextCtrl",
    "sensor_settings_novice_zuvo_channel_charge_page"};
// Page 4, with a gain as its only listed control.
inline constexpr XrcControl kZuvoChannel420maPage{"sensor_settings_novice_zuvo_channel_420ma_page",
                                                  "wxPanel",
                                                  "sensor_settings_novice_zuvo_channel_book"};
inline constexpr XrcControl kZuvoChannel420maGain{"sensor_settings_novice_zuvo_channel_420ma_gain",
                                                  "wxTextCtrl",
                                                  "sensor_settings_novice_zuvo_channel_420ma_page"};
// Page 5, the empty one. A book with pages normally has one of them selected, so showing no front
// end takes a blank page. It is counted in kZuvoChannelBookPages, which makes that number one more
// than the visible radio buttons.
inline constexpr XrcControl kZuvoChannelNonePage{"sensor_settings_novice_zuvo_channel_none_page",
                                                 "wxPanel",
                                                 "sensor_settings_novice_zuvo_channel_book"};
// Lies on the panel outside the channel book, so turning the book's pages leaves it in view. It is
// in kChangedByCheckBox.
inline constexpr XrcControl kZuvoChannelSensorExcitation{
    "sensor_settings_novice_zuvo_channel_sensor_excitation", "wxCheckBox", "ZuvoDAQPanel"};
// When no handler takes the click, or the handler calls Skip, a wxHyperlinkCtrl opens its address
// in the browser. A handler that is to do something else must therefore not skip the event.
inline constexpr XrcControl kZuvoChannelSensorExcitationLink{
    "sensor_settings_novice_zuvo_channel_sensor_excitation_link", "wxHyperlinkCtrl",
    "ZuvoDAQPanel"};
// Named after the data-acquisition channel, but found on the power page, kPages[14]. The three
// excitation texts are thus on a different book page from kZuvoChannelSensorExcitation, and a
// lookup under "ZuvoDAQPanel" would miss them.
inline constexpr XrcControl kZuvoExcitationIepe{"sensor_settings_novice_zuvo_excitation_iepe",
                                                "wxTextCtrl", "PowerManagementPanel"};
inline constexpr XrcControl kZuvoExcitationPos{"sensor_settings_novice_zuvo_excitation_pos",
                                               "wxTextCtrl", "PowerManagementPanel"};
// All three excitation texts are in kChangedByText. wxTextCtrl::SetValue raises the text event as
// typing does; ChangeValue fills a text without it.
inline constexpr XrcControl kZuvoExcitationNeg{"sensor_settings_novice_zuvo_excitation_neg",
                                               "wxTextCtrl", "PowerManagementPanel"};
// The book of the channel's front ends: pages in ZuvoFrontEnd order, the
// last one empty.
inline constexpr size_t kZuvoChannelBookPages = 6;
// Holds the 67 rows of the IMA, RTC, GNSS, status, data-acquisition and power pages. They are not
// repeated in kControls, so whoever checks the whole contract has to walk both arrays. The
// elements are copies of the constants above: compare them by name, because the address of an
// element is never that of its constant.
inline constexpr std::array kDaqAndBlockPageControls{
    kImaEnableSampling,
    kImaTransmit,
    kImaLog,
    kImaSamplingRate,
    kImaInterval,
    kImaValues,
    kRtcEnableSampling,
    kRtcExternalTrigger,
    kRtcTransmit,
    kRtcLog,
    kRtcSamplingRateType,
    kRtcSamplingRate,
    kGpsEnableSampling,
    kGpsTransmit,
    kGpsLog,
    kGpsSamplingRate,
    kGpsStaticNav,
    kGpsConstellation,
    kGpsEnableUtc,
    kGpsEnableLatlon,
    kGpsEnableAltElps,
    kGpsEnableAltMsl,
    kGpsEnableSog,
    kGpsEnableCog,
    kGpsEnableSvif,
    kGpsEnableHdop,
    kGpsEnableEhpe,
    kGpsEnableEvpe,
    kGpsEnableEte,
    kGpsEnableEhve,
    kStatusEnable,
    kStatusInterval,
    kZuvoEnableSampling,
    kZuvoTransmit,
    kZuvoLog,
    kZuvoSamplingRate,
    kZuvoConversion,
    kZuvoChannelLowVoltage,
    kZuvoChannelHighVoltage,
    kZuvoChannelIepe,
    kZuvoChannelCharge,
    kZuvoChannel420ma,
    kZuvoChannelNone,
    kZuvoChannelBook,
    kZuvoChannelLowVoltagePage,
    kZuvoChannelLowVoltageMode,
    kZuvoChannelLowVoltageInputImp,
    kZuvoChannelLowVoltageCoupling,
    kZuvoChannelLowVoltageGain,
    kZuvoChannelHighVoltagePage,
    kZuvoChannelHighVoltageCoupling,
    kZuvoChannelHighVoltageGain,
    kZuvoChannelIepePage,
    kZuvoChannelIepeCurrent,
    kZuvoChannelIepeGain,
    kZuvoChannelChargePage,
    kZuvoChannelChargeMode,
    kZuvoChannelChargeRange,
    kZuvoChannelChargeGain,
    kZuvoChannel420maPage,
    kZuvoChannel420maGain,
    kZuvoChannelNonePage,
    kZuvoChannelSensorExcitation,
    kZuvoChannelSensorExcitationLink,
    kZuvoExcitationIepe,
    kZuvoExcitationPos,
    kZuvoExcitationNeg,
};

// The counterpart of kDaqAndBlockPageControls for everything else: the dialog, all fifteen page
// panels, and the controls of the global, analog, IEPE, channels and five sensor pages. The sensor
// pages' rows are written out here without constants, so other code has to refer to those controls
// by name. The size is deduced, so a new row needs no count changed, but a constant must be
// declared above the array to be used in it.
inline constexpr std::array kControls{
    kDialog,
    kBook,
    kTree,
    kTitle,
    kAutostoreMessage,
    kNodeListPanel,
    kNodeListPlaceholder,
    kInfoBarTop,
    kInfoBarBottom,
    kApply,
    kClose,
    kRequestAll,
    kRequest,
    kRestore,
    kRestoreAll,
    kStoreAll,
    kPages[0],
    kPages[1],
    kPages[2],
    kPages[3],
    kPages[4],
    kPages[5],
    kPages[6],
    kPages[7],
    kPages[8],
    kPages[9],
    kPages[10],
    kPages[11],
    kPages[12],
    kPages[13],
    kPages[14],
    kAnalogImage,
    kChannelsChannel,
    kChannelsSensor,
    kChannelsWordSize,
    kChannelsValues,
    kChannelsConv,
    // "Global" page.
    kGlobalEnableTransmit,
    kGlobalSamplingRate,
    kGlobalSamplingRateNodes,
    kGlobalSlots,
    kGlobalSpm,
    kGlobalTriggerSource,
    kGlobalTransmitType,
    kGlobalRadioChannel,
    kGlobalRadioDisable,
    kGlobalEnableTransmitText,
    kGlobalSamplingRateText,
    kGlobalSlotsText,
    kGlobalTriggerSourceText,
    kGlobalTransmitTypeText,
    kGlobalRadioChannelText,
    kGlobalRadioDisableText,
    // Analog board, ADC and IEPE pages.
    kAnalogMode,
    kAnalogCoupling,
    kAnalogChargeGain,
    kAnalogCornerFreq,
    kAnalogGain,
    kAnalogSensorCapacity,
    kAnalogCurrentInject,
    kAnalogLpf,
    kAnalogAdcEnableSampling,
    kAnalogAdcTransmit,
    kAnalogAdcLog,
    kAnalogAdcSamplingRate,
    kAnalogAdcInputMode,
    kAnalogCollPane,
    kAnalogAdcAdjustScaling,
    kAnalogAdcAdjustOffset,
    kAnalogAdcScaling,
    kAnalogAdcOffset,
    kIepeEnabled,
    kIepeVoltage,
    // AccelPanel: sampling, range, the scale and offset block.
    XrcControl{"sensor_settings_novice_accel_enable_sampling", "wxCheckBox", "AccelPanel"},
    XrcControl{"sensor_settings_novice_accel_transmit", "wxCheckBox", "AccelPanel"},
    XrcControl{"sensor_settings_novice_accel_log", "wxCheckBox", "AccelPanel"},
    XrcControl{"sensor_settings_novice_accel_sampling_rate", "wxComboBox", "AccelPanel"},
    XrcControl{"sensor_settings_novice_accel_range", "wxChoice", "AccelPanel"},
    XrcControl{"sensor_settings_novice_accel_rate", "wxChoice", "AccelPanel"},
    XrcControl{"sensor_settings_novice_accel_rate_text", "wxStaticText", "AccelPanel"},
    XrcControl{"sensor_settings_novice_accel_coll_pane", "wxCollapsiblePane", "AccelPanel"},
    XrcControl{"sensor_settings_novice_accel_adjust_scaling", "wxCheckBox",
               "sensor_settings_novice_accel_coll_pane"},
    XrcControl{"sensor_settings_novice_accel_adjust_offset", "wxCheckBox",
               "sensor_settings_novice_accel_coll_pane"},
    XrcControl{"sensor_settings_novice_accel_scaling_X", "wxComboBox",
               "sensor_settings_novice_accel_coll_pane"},
    XrcControl{"sensor_settings_novice_accel_scaling_Y", "wxComboBox",
               "sensor_settings_novice_accel_coll_pane"},
    XrcControl{"sensor_settings_novice_accel_scaling_Z", "wxComboBox",
               "sensor_settings_novice_accel_coll_pane"},
    XrcControl{"sensor_settings_novice_accel_offset_X", "wxComboBox",
               "sensor_settings_novice_accel_coll_pane"},
    XrcControl{"sensor_settings_novice_accel_offset_Y", "wxComboBox",
               "sensor_settings_novice_accel_coll_pane"},
    XrcControl{"sensor_settings_novice_accel_offset_Z", "wxComboBox",
               "sensor_settings_novice_accel_coll_pane"},
    // CompassPanel: sampling, range, the scale and offset block.
    XrcControl{"sensor_settings_novice_compass_enable_sampling", "wxCheckBox", "CompassPanel"},
    XrcControl{"sensor_settings_novice_compass_transmit", "wxCheckBox", "CompassPanel"},
    XrcControl{"sensor_settings_novice_compass_log", "wxCheckBox", "CompassPanel"},
    XrcControl{"sensor_settings_novice_compass_sampling_rate", "wxComboBox", "CompassPanel"},
    XrcControl{"sensor_settings_novice_compass_range", "wxChoice", "CompassPanel"},
    XrcControl{"sensor_settings_novice_compass_coll_pane", "wxCollapsiblePane", "CompassPanel"},
    XrcControl{"sensor_settings_novice_compass_adjust_scaling", "wxCheckBox",
               "sensor_settings_novice_compass_coll_pane"},
    XrcControl{"sensor_settings_novice_compass_adjust_offset", "wxCheckBox",
               "sensor_settings_novice_compass_coll_pane"},
    XrcControl{"sensor_settings_novice_compass_scaling_X", "wxComboBox",
               "sensor_settings_novice_compass_coll_pane"},
    XrcControl{"sensor_settings_novice_compass_scaling_Y", "wxComboBox",
               "sensor_settings_novice_compass_coll_pane"},
    XrcControl{"sensor_settings_novice_compass_scaling_Z", "wxComboBox",
               "sensor_settings_novice_compass_coll_pane"},
    XrcControl{"sensor_settings_novice_compass_offset_X", "wxComboBox",
               "sensor_settings_novice_compass_coll_pane"},
    XrcControl{"sensor_settings_novice_compass_offset_Y", "wxComboBox",
               "sensor_settings_novice_compass_coll_pane"},
    XrcControl{"sensor_settings_novice_compass_offset_Z", "wxComboBox",
               "sensor_settings_novice_compass_coll_pane"},
    // GyroPanel: sampling, range, the scale and offset block.
    XrcControl{"sensor_settings_novice_gyro_enable_sampling", "wxCheckBox", "GyroPanel"},
    XrcControl{"sensor_settings_novice_gyro_transmit", "wxCheckBox", "GyroPanel"},
    XrcControl{"sensor_settings_novice_gyro_log", "wxCheckBox", "GyroPanel"},
    XrcControl{"sensor_settings_novice_gyro_sampling_rate", "wxComboBox", "GyroPanel"},
    XrcControl{"sensor_settings_novice_gyro_range", "wxChoice", "GyroPanel"},
    XrcControl{"sensor_settings_novice_gyro_temp_comp", "wxCheckBox", "GyroPanel"},
    XrcControl{"sensor_settings_novice_gyro_temp_comp_text", "wxStaticText", "GyroPanel"},
    XrcControl{"sensor_settings_novice_gyro_coll_pane", "wxCollapsiblePane", "GyroPanel"},
    XrcControl{"sensor_settings_novice_gyro_adjust_scaling", "wxCheckBox",
               "sensor_settings_novice_gyro_coll_pane"},
    XrcControl{"sensor_settings_novice_gyro_adjust_offset", "wxCheckBox",
               "sensor_settings_novice_gyro_coll_pane"},
    XrcControl{"sensor_settings_novice_gyro_scaling_X", "wxComboBox",
               "sensor_settings_novice_gyro_coll_pane"},
    XrcControl{"sensor_settings_novice_gyro_scaling_Y", "wxComboBox",
               "sensor_settings_novice_gyro_coll_pane"},
    XrcControl{"sensor_settings_novice_gyro_scaling_Z", "wxComboBox",
               "sensor_settings_novice_gyro_coll_pane"},
    XrcControl{"sensor_settings_novice_gyro_offset_X", "wxComboBox",
               "sensor_settings_novice_gyro_coll_pane"},
    XrcControl{"sensor_settings_novice_gyro_offset_Y", "wxComboBox",
               "sensor_settings_novice_gyro_coll_pane"},
    XrcControl{"sensor_settings_novice_gyro_offset_Z", "wxComboBox",
               "sensor_settings_novice_gyro_coll_pane"},
    // PressurePanel: sampling, range, the scale and offset block.
    XrcControl{"sensor_settings_novice_pressure_enable_sampling", "wxCheckBox", "PressurePanel"},
    XrcControl{"sensor_settings_novice_pressure_transmit", "wxCheckBox", "PressurePanel"},
    XrcControl{"sensor_settings_novice_pressure_log", "wxCheckBox", "PressurePanel"},
    XrcControl{"sensor_settings_novice_pressure_sampling_rate", "wxComboBox", "PressurePanel"},
    XrcControl{"sensor_settings_novice_pressure_range", "wxChoice", "PressurePanel"},
    XrcControl{"sensor_settings_novice_pressure_coll_pane", "wxCollapsiblePane", "PressurePanel"},
    XrcControl{"sensor_settings_novice_pressure_adjust_scaling", "wxCheckBox",
               "sensor_settings_novice_pressure_coll_pane"},
    XrcControl{"sensor_settings_novice_pressure_adjust_offset", "wxCheckBox",
               "sensor_settings_novice_pressure_coll_pane"},
    XrcControl{"sensor_settings_novice_pressure_scaling_X", "wxComboBox",
               "sensor_settings_novice_pressure_coll_pane"},
    XrcControl{"sensor_settings_novice_pressure_offset_X", "wxComboBox",
               "sensor_settings_novice_pressure_coll_pane"},
    // TemperaturePanel: sampling, range, the scale and offset block.
    XrcControl{"sensor_settings_novice_temperature_enable_sampling", "wxCheckBox",
               "TemperaturePanel"},
    XrcControl{"sensor_settings_novice_temperature_transmit", "wxCheckBox", "TemperaturePanel"},
    XrcControl{"sensor_settings_novice_temperature_log", "wxCheckBox", "TemperaturePanel"},
    XrcControl{"sensor_settings_novice_temperature_sampling_rate", "wxComboBox",
               "TemperaturePanel"},
    XrcControl{"sensor_settings_novice_temperature_range", "wxChoice", "TemperaturePanel"},
    XrcControl{"sensor_settings_novice_temperature_coll_pane", "wxCollapsiblePane",
               "TemperaturePanel"},
    XrcControl{"sensor_settings_novice_temperature_adjust_scaling", "wxCheckBox",
               "sensor_settings_novice_temperature_coll_pane"},
    XrcControl{"sensor_settings_novice_temperature_adjust_offset", "wxCheckBox",
               "sensor_settings_novice_temperature_coll_pane"},
    XrcControl{"sensor_settings_novice_temperature_scaling_X", "wxComboBox",
               "sensor_settings_novice_temperature_coll_pane"},
    XrcControl{"sensor_settings_novice_temperature_offset_X", "wxComboBox",
               "sensor_settings_novice_temperature_coll_pane"},
};

// The collapsible scale and offset blocks of the sensor pages, each of which
// re-lays out the shown page when opened or closed.
inline constexpr std::array<std::string_view, 6> kCollapsiblePanes{
    "sensor_settings_novice_accel_coll_pane",       "sensor_settings_novice_compass_coll_pane",
    "sensor_settings_novice_gyro_coll_pane",        "sensor_settings_novice_pressure_coll_pane",
    "sensor_settings_novice_temperature_coll_pane", "sensor_settings_novice_analog_coll_pane",
};

// The page controls whose every change rebuilds the modified records, by the
// event they raise (combo boxes raise both their events).
inline constexpr std::array<std::string_view, 49> kChangedByCheckBox{
    "sensor_settings_novice_global_enable_transmit",
    "sensor_settings_novice_global_radio_disable",
    "sensor_settings_novice_accel_enable_sampling",
    "sensor_settings_novice_accel_transmit",
    "sensor_settings_novice_accel_log",
    "sensor_settings_novice_compass_enable_sampling",
    "sensor_settings_novice_compass_transmit",
    "sensor_settings_novice_compass_log",
    "sensor_settings_novice_gyro_enable_sampling",
    "sensor_settings_novice_gyro_transmit",
    "sensor_settings_novice_gyro_log",
    "sensor_settings_novice_gyro_temp_comp",
    "sensor_settings_novice_pressure_enable_sampling",
    "sensor_settings_novice_pressure_transmit",
    "sensor_settings_novice_pressure_log",
    "sensor_settings_novice_temperature_enable_sampling",
    "sensor_settings_novice_temperature_transmit",
    "sensor_settings_novice_temperature_log",
    "sensor_settings_novice_analog_adc_enable_sampling",
    "sensor_settings_novice_analog_adc_transmit",
    "sensor_settings_novice_analog_adc_log",
    "sensor_settings_novice_ima_enable_sampling",
    "sensor_settings_novice_ima_transmit",
    "sensor_settings_novice_ima_log",
    "sensor_settings_novice_rtc_enable_sampling",
    "sensor_settings_novice_rtc_external_trigger",
    "sensor_settings_novice_rtc_transmit",
    "sensor_settings_novice_rtc_log",
    "sensor_settings_novice_gps_enable_sampling",
    "sensor_settings_novice_gps_transmit",
    "sensor_settings_novice_gps_log",
    "sensor_settings_novice_gps_static_nav",
    "sensor_settings_novice_gps_enable_utc",
    "sensor_settings_novice_gps_enable_latlon",
    "sensor_settings_novice_gps_enable_alt_elps",
    "sensor_settings_novice_gps_enable_alt_msl",
    "sensor_settings_novice_gps_enable_sog",
    "sensor_settings_novice_gps_enable_cog",
    "sensor_settings_novice_gps_enable_svif",
    "sensor_settings_novice_gps_enable_hdop",
    "sensor_settings_novice_gps_enable_ehpe",
    "sensor_settings_novice_gps_enable_evpe",
    "sensor_settings_novice_gps_enable_ete",
    "sensor_settings_novice_gps_enable_ehve",
    "sensor_settings_novice_status_enable",
    "sensor_settings_novice_zuvo_enable_sampling",
    "sensor_settings_novice_zuvo_transmit",
    "sensor_settings_novice_zuvo_log",
    "sensor_settings_novice_zuvo_channel_sensor_excitation",
};
// Selections made by code do not raise the choice event, so filling a page does not set off these
// entries; only the user's picks do. An entry must be a wxChoice in its row above, since a combo
// box raises other events.
inline constexpr std::array<std::string_view, 16> kChangedByChoice{
    "sensor_settings_novice_global_transmit_type",
    "sensor_settings_novice_global_radio_channel",
    "sensor_settings_novice_accel_range",
    "sensor_settings_novice_accel_rate",
    "sensor_settings_novice_compass_range",
    "sensor_settings_novice_gyro_range",
    "sensor_settings_novice_pressure_range",
    "sensor_settings_novice_temperature_range",
    "sensor_settings_novice_analog_adc_input_mode",
    "sensor_settings_novice_analog_corner_freq",
    "sensor_settings_novice_zuvo_channel_low_voltage_mode",
    "sensor_settings_novice_zuvo_channel_low_voltage_input_imp",
    "sensor_settings_novice_zuvo_channel_low_voltage_coupling",
    "sensor_settings_novice_zuvo_channel_high_voltage_coupling",
    "sensor_settings_novice_zuvo_channel_charge_mode",
    "sensor_settings_novice_zuvo_channel_charge_range",
};
// Only combo boxes belong here. The scaling and offset boxes are of that class too, but are listed
// in kChangedByText instead. Keep a name in one of the two lists, or handlers bound from both
// could run twice for the same edit.
inline constexpr std::array<std::string_view, 18> kChangedByComboBox{
    "sensor_settings_novice_accel_sampling_rate",
    "sensor_settings_novice_compass_sampling_rate",
    "sensor_settings_novice_gyro_sampling_rate",
    "sensor_settings_novice_pressure_sampling_rate",
    "sensor_settings_novice_temperature_sampling_rate",
    "sensor_settings_novice_analog_adc_sampling_rate",
    "sensor_settings_novice_analog_current_inject",
    "sensor_settings_novice_analog_gain",
    "sensor_settings_novice_analog_lpf",
    "sensor_settings_novice_iepe_voltage",
    "sensor_settings_novice_ima_sampling_rate",
    "sensor_settings_novice_ima_interval",
    "sensor_settings_novice_ima_values",
    "sensor_settings_novice_rtc_sampling_rate",
    "sensor_settings_novice_gps_sampling_rate",
    "sensor_settings_novice_status_interval",
    "sensor_settings_novice_zuvo_sampling_rate",
    "sensor_settings_novice_zuvo_conversion",
};
// Mixes two classes: the first 24 names are combo boxes for scaling and offset, the last four are
// wxTextCtrl. Code that looks these up must not cast them all to one of the two classes. The
// three-axis pages give six names each, and pressure, temperature and the analog converter two
// each: 18 + 6 = 24.
inline constexpr std::array<std::string_view, 28> kChangedByText{
    "sensor_settings_novice_accel_scaling_X",
    "sensor_settings_novice_accel_scaling_Y",
    "sensor_settings_novice_accel_scaling_Z",
    "sensor_settings_novice_accel_offset_X",
    "sensor_settings_novice_accel_offset_Y",
    "sensor_settings_novice_accel_offset_Z",
    "sensor_settings_novice_compass_scaling_X",
    "sensor_settings_novice_compass_scaling_Y",
    "sensor_settings_novice_compass_scaling_Z",
    "sensor_settings_novice_compass_offset_X",
    "sensor_settings_novice_compass_offset_Y",
    "sensor_settings_novice_compass_offset_Z",
    "sensor_settings_novice_gyro_scaling_X",
    "sensor_settings_novice_gyro_scaling_Y",
    "sensor_settings_novice_gyro_scaling_Z",
    "sensor_settings_novice_gyro_offset_X",
    "sensor_settings_novice_gyro_offset_Y",
    "sensor_settings_novice_gyro_offset_Z",
    "sensor_settings_novice_pressure_scaling_X",
    "sensor_settings_novice_pressure_offset_X",
    "sensor_settings_novice_temperature_scaling_X",
    "sensor_settings_novice_temperature_offset_X",
    "sensor_settings_novice_analog_adc_scaling_X",
    "sensor_settings_novice_analog_adc_offset_X",
    "sensor_settings_novice_zuvo_channel_iepe_current",
    "sensor_settings_novice_zuvo_excitation_iepe",
    "sensor_settings_novice_zuvo_excitation_pos",
    "sensor_settings_novice_zuvo_excitation_neg",
};

}  // namespace sensor_config_novice_layout
