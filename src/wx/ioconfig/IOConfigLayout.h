// The digital I/O dialog's layout contract: the controls it looks up in the
// layout object "IOConfig" of "VelmoraStudio.xrc", with the pages of its
// three books in order and the items its code relies on.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace io_config_layout {

// The firmware dialog's layout names the same file, so the two dialogs are told apart by their
// object names.
inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
// The same text is written out again as the name in kDialog and as the third field of the rows
// that sit outside the books' pages. A renamed object has to be changed in those places too.
inline constexpr const char* kObject = "IOConfig";

// The third field is empty because the dialog is the outermost object; the rows below name it, or
// a book or page inside it, as theirs.
inline constexpr XrcControl kDialog{"IOConfig", "wxDialog", ""};
// Direct items of the dialog's top sizer.
inline constexpr XrcControl kInfoBarTop{"ioconfig_infobar_placeholder_top", "wxStaticText",
                                        "IOConfig"};
inline constexpr XrcControl kInfoBarBottom{"ioconfig_infobar_placeholder_bottom", "wxStaticText",
                                           "IOConfig"};
inline constexpr XrcControl kNode{"ioconfig_node", "wxChoice", "IOConfig"};
// The one row of this layout that sets the fourth field; the others leave it at its default. No
// row names this panel as its third field, and the buttons below name the dialog instead.
inline constexpr XrcControl kToolbarPanel{"ioconfig_toolbar_panel", "wxPanel", "IOConfig", true};
// The second field is the control's wx class as text. Request, store and restore are bitmap
// buttons while apply and close are plain ones, so a change of class in the layout has to be
// followed here.
inline constexpr XrcControl kRequest{"ioconfig_request", "wxBitmapButton", "IOConfig"};
inline constexpr XrcControl kStore{"ioconfig_store", "wxBitmapButton", "IOConfig"};
inline constexpr XrcControl kRestore{"ioconfig_restore", "wxBitmapButton", "IOConfig"};
inline constexpr XrcControl kApply{"ioconfig_apply", "wxButton", "IOConfig"};
inline constexpr XrcControl kClose{"ioconfig_close", "wxButton", "IOConfig"};

// Pages: the port's settings, the common settings, no port to show.
inline constexpr XrcControl kSpecificCommon{"ioconfig_specific_common", "wxSimplebook", "IOConfig"};
// From here on the third field names a book or page instead of the dialog. It repeats that row's
// name as text, so renaming a book means changing its pages' rows as well.
inline constexpr XrcControl kPortPage{"ioconfig_port_page", "wxPanel", "ioconfig_specific_common"};
inline constexpr XrcControl kCommonPage{"ioconfig_common_page", "wxPanel",
                                        "ioconfig_specific_common"};
inline constexpr XrcControl kNoIOPage{"ioconfig_no_io_page", "wxPanel", "ioconfig_specific_common"};
// Lies on the no-port page, so it can be seen only while the book shows page 2.
inline constexpr XrcControl kNoIOText{"ioconfig_no_io_text", "wxStaticText", "ioconfig_no_io_page"};
// Lies on the common page, so it is out of sight while a port's own settings are shown.
inline constexpr XrcControl kCommon5Over6v6{"ioconfig_common_5over6v6", "wxCheckBox",
                                            "ioconfig_common_page"};

// The port page: the mode choice and one page per mode, in mode order.
inline constexpr XrcControl kModeChoice{"ioconfig_specific_iomode_choice", "wxChoice",
                                        "ioconfig_port_page"};
// A book inside page 0 of kSpecificCommon. Its pages run from 0 to 4: disabled, analog, trigger,
// sync, capabilities; kModePages holds the same order.
inline constexpr XrcControl kModeBook{"ioconfig_specific_iomode", "wxSimplebook",
                                      "ioconfig_port_page"};
// No row names this page or the analog page as its third field: the dialog's layout contract lists
// the two pages themselves but no controls on them.
inline constexpr XrcControl kDisabledPage{"ioconfig_disabled_page", "wxPanel",
                                          "ioconfig_specific_iomode"};
inline constexpr XrcControl kAnalogPage{"ioconfig_analog_page", "wxPanel",
                                        "ioconfig_specific_iomode"};
inline constexpr XrcControl kTriggerPage{"ioconfig_trigger_page", "wxPanel",
                                         "ioconfig_specific_iomode"};
inline constexpr XrcControl kSyncPage{"ioconfig_sync_page", "wxPanel", "ioconfig_specific_iomode"};
// Its boxes are not listed as single constants but as the array kCapabilityBoxes, which is walked
// by index.
inline constexpr XrcControl kCapabilitiesPage{"ioconfig_capabilities_page", "wxPanel",
                                              "ioconfig_specific_iomode"};

// The trigger page: the direction (item 0 input) and its two sub-pages.
inline constexpr XrcControl kTriggerInOut{"ioconfig_trigger_in_out", "wxRadioBox",
                                          "ioconfig_trigger_page"};
// A third book, nested in the mode book. A trigger input control is therefore visible only when
// kSpecificCommon shows page 0, kModeBook page 2 and this book page 0.
inline constexpr XrcControl kTriggerInOutBook{"ioconfig_trigger_in_out_book", "wxSimplebook",
                                              "ioconfig_trigger_page"};
// Its name is spelled a second time in kIn, which the input rows use as their third field; the two
// must stay equal.
inline constexpr XrcControl kTriggerInputPage{"ioconfig_trigger_input_page", "wxPanel",
                                              "ioconfig_trigger_in_out_book"};
inline constexpr XrcControl kTriggerOutputPage{"ioconfig_trigger_output_page", "wxPanel",
                                               "ioconfig_trigger_in_out_book"};

// The trigger page's input.
inline constexpr std::string_view kIn = "ioconfig_trigger_input_page";
// The first six rows of this group have counterparts on the sync input page under other names.
// InputPartRows pairs them, so a row added to one page for shared code needs a partner on the
// other.
inline constexpr XrcControl kInputInvertPolarity{"ioconfig_input_invert_polarity", "wxCheckBox",
                                                 kIn};
inline constexpr XrcControl kInput50Ohm{"ioconfig_input_50ohm_imp", "wxCheckBox", kIn};
inline constexpr XrcControl kInputLowEnable{"ioconfig_input_lowthreshold_enable", "wxCheckBox",
                                            kIn};
// A combo box can take typed text unless the layout makes it read-only, so its value is a text to
// be read, where a wxChoice gives an item index.
inline constexpr XrcControl kInputLow{"ioconfig_input_lowthreshold", "wxComboBox", kIn};
// The high threshold has its own enable box, separate from the low one, so either can be ticked
// without the other.
inline constexpr XrcControl kInputHighEnable{"ioconfig_input_highthreshold_enable", "wxCheckBox",
                                             kIn};
inline constexpr XrcControl kInputHigh{"ioconfig_input_highthreshold", "wxComboBox", kIn};
// The trigger rows from here down to the hold-off have no counterpart on the sync page, which is
// why InputPartRows leaves them out.
inline constexpr XrcControl kInputTriggerEnable{"ioconfig_input_trigger_enable", "wxCheckBox", kIn};
// Captions have rows too where the dialog looks them up, so a caption can be handled together with
// its field.
inline constexpr XrcControl kInputTriggerTypeText{"ioconfig_input_trigger_type_text",
                                                  "wxStaticText", kIn};
inline constexpr XrcControl kInputTriggerType{"ioconfig_input_trigger_type", "wxChoice", kIn};
inline constexpr XrcControl kInputActionText{"ioconfig_input_trigger_action_text", "wxStaticText",
                                             kIn};
// The four actions are separate check boxes, so several can be ticked at once, while the trigger
// type is a single choice.
inline constexpr XrcControl kInputStartLog{"ioconfig_input_trigger_action_startlog", "wxCheckBox",
                                           kIn};
inline constexpr XrcControl kInputStopLog{"ioconfig_input_trigger_action_stoplog", "wxCheckBox",
                                          kIn};
inline constexpr XrcControl kInputResetFrame{"ioconfig_input_trigger_action_resetframe",
                                             "wxCheckBox", kIn};
// An action of the input page alone; the output page has start, stop and frame reset but no
// timestamp row.
inline constexpr XrcControl kInputSendTimestamp{"ioconfig_input_trigger_action_sendtimestamp",
                                                "wxCheckBox", kIn};
inline constexpr XrcControl kInputHoldOffText{"ioconfig_input_trigger_holdoff_text", "wxStaticText",
                                              kIn};
inline constexpr XrcControl kInputHoldOff{"ioconfig_input_trigger_holdoff", "wxComboBox", kIn};
inline constexpr XrcControl kInputRead{"ioconfig_input_command_read", "wxButton", kIn};
inline constexpr XrcControl kInputToolbar{"ioconfig_input_command_toolbar", "wxCheckBox", kIn};

// The trigger page's output.
inline constexpr std::string_view kOut = "ioconfig_trigger_output_page";
// kOut repeats the name of kTriggerOutputPage, as kIn does for the input page, and the two must
// stay equal.
inline constexpr XrcControl kOutputInvertPolarity{"ioconfig_output_invert_polarity", "wxCheckBox",
                                                  kOut};
inline constexpr XrcControl kOutput50Ohm{"ioconfig_output_50ohm_imp", "wxCheckBox", kOut};
// An output has one voltage choice where an input has two thresholds with enable boxes. It is a
// wxChoice, so the selection is an item index and the order of the layout's items matters.
inline constexpr XrcControl kOutputVoltage{"ioconfig_output_voltage", "wxChoice", kOut};
inline constexpr XrcControl kOutputTriggerEnable{"ioconfig_output_trigger_enable", "wxCheckBox",
                                                 kOut};
inline constexpr XrcControl kOutputTriggerTypeText{"ioconfig_output_trigger_type_text",
                                                   "wxStaticText", kOut};
inline constexpr XrcControl kOutputTriggerType{"ioconfig_output_trigger_type", "wxChoice", kOut};
inline constexpr XrcControl kOutputActionText{"ioconfig_output_trigger_action_text", "wxStaticText",
                                              kOut};
inline constexpr XrcControl kOutputStartLog{"ioconfig_output_trigger_action_startlog", "wxCheckBox",
                                            kOut};
inline constexpr XrcControl kOutputStopLog{"ioconfig_output_trigger_action_stoplog", "wxCheckBox",
                                           kOut};
// The name has no "action_" part, unlike the start and stop rows above and the input page's frame
// reset. A name built from that pattern would not find this control.
inline constexpr XrcControl kOutputResetFrame{"ioconfig_output_trigger_resetframe", "wxCheckBox",
                                              kOut};
inline constexpr XrcControl kOutputPulseText{"ioconfig_output_trigger_pulse_text", "wxStaticText",
                                             kOut};
inline constexpr XrcControl kOutputPulse{"ioconfig_output_trigger_pulse", "wxComboBox", kOut};
inline constexpr XrcControl kOutputResetText{"ioconfig_output_trigger_reset_text", "wxStaticText",
                                             kOut};
// Not the same box as kOutputStopLog: this name has "reset_stoplog" and that one "action_stoplog".
// Mixing them up compiles without a complaint, as both are check boxes on the same page.
inline constexpr XrcControl kOutputResetStopLog{"ioconfig_output_trigger_reset_stoplog",
                                                "wxCheckBox", kOut};
inline constexpr XrcControl kOutputResetGpio{"ioconfig_output_trigger_reset_gpioreset",
                                             "wxCheckBox", kOut};
// Holds kOutputCommandItems entries: index 0 is automatic, 1 output write and 2 trigger output
// force. Code that goes by the index depends on this order in the layout.
inline constexpr XrcControl kOutputCommand{"ioconfig_output_command_cmd", "wxChoice", kOut};
// Set high, set low and toggle are three push buttons, which hold no state to read back, unlike
// the toolbar check box after them.
inline constexpr XrcControl kOutputSetHigh{"ioconfig_output_command_set_high", "wxButton", kOut};
inline constexpr XrcControl kOutputSetLow{"ioconfig_output_command_set_low", "wxButton", kOut};
inline constexpr XrcControl kOutputToggle{"ioconfig_output_command_toggle", "wxButton", kOut};
inline constexpr XrcControl kOutputToolbar{"ioconfig_output_command_toolbar", "wxCheckBox", kOut};

// The sync page: the direction (item 0 input) and its two sub-pages.
inline constexpr XrcControl kSyncInOut{"ioconfig_sync_in_out", "wxRadioBox", "ioconfig_sync_page"};
// Built like the trigger page's book, with the input page at 0 and the output page at 1, but it
// lies on page 3 of the mode book.
inline constexpr XrcControl kSyncInOutBook{"ioconfig_sync_in_out_book", "wxSimplebook",
                                           "ioconfig_sync_page"};
inline constexpr XrcControl kSyncInputPage{"ioconfig_sync_input_page", "wxPanel",
                                           "ioconfig_sync_in_out_book"};
inline constexpr XrcControl kSyncOutputPage{"ioconfig_sync_output_page", "wxPanel",
                                            "ioconfig_sync_in_out_book"};
inline constexpr std::string_view kSyncIn = "ioconfig_sync_input_page";
// The sync rows carry "sync_in" or "sync_out" in their names, so a lookup by name cannot meet the
// trigger page's control of the same purpose.
inline constexpr XrcControl kSyncInInvertPolarity{"ioconfig_sync_in_invert_polarity", "wxCheckBox",
                                                  kSyncIn};
inline constexpr XrcControl kSyncIn50Ohm{"ioconfig_sync_in_50ohm_imp", "wxCheckBox", kSyncIn};
inline constexpr XrcControl kSyncInLowEnable{"ioconfig_sync_in_lowthreshold_enable", "wxCheckBox",
                                             kSyncIn};
inline constexpr XrcControl kSyncInLow{"ioconfig_sync_in_lowthreshold", "wxComboBox", kSyncIn};
inline constexpr XrcControl kSyncInHighEnable{"ioconfig_sync_in_highthreshold_enable", "wxCheckBox",
                                              kSyncIn};
inline constexpr XrcControl kSyncInHigh{"ioconfig_sync_in_highthreshold", "wxComboBox", kSyncIn};
// Frequency and phase exist on both sync sub-pages but not on the trigger page, so they stay
// outside the shared part structs and need handling of their own.
inline constexpr XrcControl kSyncInFreq{"ioconfig_sync_in_freq", "wxComboBox", kSyncIn};
inline constexpr XrcControl kSyncInPhase{"ioconfig_sync_in_phaseshift", "wxComboBox", kSyncIn};
inline constexpr std::string_view kSyncOut = "ioconfig_sync_output_page";
inline constexpr XrcControl kSyncOutInvertPolarity{"ioconfig_sync_out_invert_polarity",
                                                   "wxCheckBox", kSyncOut};
inline constexpr XrcControl kSyncOut50Ohm{"ioconfig_sync_out_50ohm_imp", "wxCheckBox", kSyncOut};
// The sync page's own voltage choice; kSyncOutputPart hands it to code that serves both pages.
inline constexpr XrcControl kSyncOutVoltage{"ioconfig_sync_out_voltage", "wxChoice", kSyncOut};
inline constexpr XrcControl kSyncOutFreq{"ioconfig_sync_out_freq", "wxComboBox", kSyncOut};
inline constexpr XrcControl kSyncOutPhase{"ioconfig_sync_out_phaseshift", "wxComboBox", kSyncOut};

// The input settings and the output settings, each alike on the trigger
// page and on the sync page.
struct InputPartRows {
  // The members refer to the named rows above and do not copy them. Those rows live as long as the
  // program, so a part can be passed around freely, but reference members also mean it cannot be
  // assigned to.
  const XrcControl& invert;
  const XrcControl& fiftyOhm;
  // Each enable box comes right before its value. The members share one type, so swapping
  // lowEnable and low in an initializer would still compile and look up the wrong control.
  const XrcControl& lowEnable;
  const XrcControl& low;
  const XrcControl& highEnable;
  const XrcControl& high;
};
struct OutputPartRows {
  // The first two members match InputPartRows in name and meaning; the voltage takes the place of
  // the thresholds.
  const XrcControl& invert;
  const XrcControl& fiftyOhm;
  const XrcControl& voltage;
};
// Filled by position, in the order of the struct's members: lowEnable becomes kInputLowEnable, low
// becomes kInputLow. A new member has to go at the same place in both input parts.
inline constexpr InputPartRows kTriggerInputPart{
    kInputInvertPolarity, kInput50Ohm, kInputLowEnable, kInputLow, kInputHighEnable, kInputHigh};
// The same six settings for the sync page; frequency and phase are left out because the trigger
// page has none.
inline constexpr InputPartRows kSyncInputPart{kSyncInInvertPolarity, kSyncIn50Ohm,
                                              kSyncInLowEnable,      kSyncInLow,
                                              kSyncInHighEnable,     kSyncInHigh};
// Together with kSyncOutputPart this lets one routine serve both output pages by taking the part
// as its argument.
inline constexpr OutputPartRows kTriggerOutputPart{kOutputInvertPolarity, kOutput50Ohm,
                                                   kOutputVoltage};
inline constexpr OutputPartRows kSyncOutputPart{kSyncOutInvertPolarity, kSyncOut50Ohm,
                                                kSyncOutVoltage};

// The capabilities page's 30 display boxes, in the capability's flag order.
inline constexpr std::string_view kCaps = "ioconfig_capabilities_page";
// The index is the link to the flag: the box at 0 is the ADC, the one at 15 sync input and the one
// at 29 the output's frame counter reset. Inserting or moving a row shifts the boxes after it to
// other flags. A row beyond the thirtieth does not compile until the size is raised.
inline constexpr std::array<XrcControl, 30> kCapabilityBoxes{{
    {"ioconfig_capabilities_adc", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_dac", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_output_10v", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_output_6v6", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_output_5v", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_output_5v50ohm", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_output_3v3", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_output_3v350ohm", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_output_neg5v50ohm", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_output_neg10v", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_output_polarity_inverse", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_input_low_threshold", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_input_high_threshold", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_input_polarity_inverse", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_input_50ohm_impedance", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_sync_input", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_sync_output", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_input_start_logging", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_input_stop_logging", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_input_reset_framecounter", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_input_send_timestamp", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_input_edge", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_input_level", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_input_holdoff", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_output_pulse", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_output_level", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_output_toggle", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_output_start_logging", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_output_stop_logging", "wxCheckBox", kCaps},
    {"ioconfig_capabilities_trigger_output_reset_framecounter", "wxCheckBox", kCaps},
}};

// Copies of the single rows above, with the size deduced from the list. A new constant does not
// join by itself and has to be added here. The capability boxes are not among them, so code that
// wants the complete set must walk kCapabilityBoxes too. Being copies, the elements do not share
// an address with the named constants.
inline constexpr std::array kControls{
    kDialog,
    kInfoBarTop,
    kInfoBarBottom,
    kNode,
    kToolbarPanel,
    kRequest,
    kStore,
    kRestore,
    kApply,
    kClose,
    kSpecificCommon,
    kPortPage,
    kCommonPage,
    kNoIOPage,
    kNoIOText,
    kCommon5Over6v6,
    kModeChoice,
    kModeBook,
    kDisabledPage,
    kAnalogPage,
    kTriggerPage,
    kSyncPage,
    kCapabilitiesPage,
    kTriggerInOut,
    kTriggerInOutBook,
    kTriggerInputPage,
    kTriggerOutputPage,
    kInputInvertPolarity,
    kInput50Ohm,
    kInputLowEnable,
    kInputLow,
    kInputHighEnable,
    kInputHigh,
    kInputTriggerEnable,
    kInputTriggerTypeText,
    kInputTriggerType,
    kInputActionText,
    kInputStartLog,
    kInputStopLog,
    kInputResetFrame,
    kInputSendTimestamp,
    kInputHoldOffText,
    kInputHoldOff,
    kInputRead,
    kInputToolbar,
    kOutputInvertPolarity,
    kOutput50Ohm,
    kOutputVoltage,
    kOutputTriggerEnable,
    kOutputTriggerTypeText,
    kOutputTriggerType,
    kOutputActionText,
    kOutputStartLog,
    kOutputStopLog,
    kOutputResetFrame,
    kOutputPulseText,
    kOutputPulse,
    kOutputResetText,
    kOutputResetStopLog,
    kOutputResetGpio,
    kOutputCommand,
    kOutputSetHigh,
    kOutputSetLow,
    kOutputToggle,
    kOutputToolbar,
    kSyncInOut,
    kSyncInOutBook,
    kSyncInputPage,
    kSyncOutputPage,
    kSyncInInvertPolarity,
    kSyncIn50Ohm,
    kSyncInLowEnable,
    kSyncInLow,
    kSyncInHighEnable,
    kSyncInHigh,
    kSyncInFreq,
    kSyncInPhase,
    kSyncOutInvertPolarity,
    kSyncOut50Ohm,
    kSyncOutVoltage,
    kSyncOutFreq,
    kSyncOutPhase,
};

// The books' pages in order.
inline constexpr std::array kSpecificCommonPages{kPortPage, kCommonPage, kNoIOPage};
// These three numbers are written by hand and not derived from kSpecificCommonPages, so reordering
// the pages means changing both, along with the layout.
inline constexpr int kPortPageIndex = 0;
inline constexpr int kCommonPageIndex = 1;
inline constexpr int kNoIOPageIndex = 2;
// The position is the page number in kModeBook: index 2 is the trigger page, index 4 the
// capabilities.
inline constexpr std::array kModePages{kDisabledPage, kAnalogPage, kTriggerPage, kSyncPage,
                                       kCapabilitiesPage};
// Input comes first, as in the direction box, so item 1 there and page 1 here both mean output.
inline constexpr std::array kTriggerInOutPages{kTriggerInputPage, kTriggerOutputPage};
// Keeps the trigger pages' order, so a direction index means the same for both books.
inline constexpr std::array kSyncInOutPages{kSyncInputPage, kSyncOutputPage};
// The direction boxes: item 0 input, item 1 output.
inline constexpr int kDirectionItems = 2;
// The output command's items: automatic, output write, trigger output force.
inline constexpr int kOutputCommandItems = 3;

}  // namespace io_config_layout
