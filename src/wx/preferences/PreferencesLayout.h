// The preferences window's layout contract: the controls it looks up in the
// layout object "Preferences" of "VelmoraStudio.xrc", every group's, with the
// notebook's pages. Default mode deletes the pages "Body" and "Advanced".
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace preferences_layout {

// These constants are inline, so all sources that include the header share one definition, and
// constexpr, so that kControls can be built from them at compile time.
inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "Preferences";
// The same text as the name in kTabs, because the controls on the pages give the notebook as their
// object and not the dialog. If the notebook is renamed in the layout, both strings have to change
// together.
inline constexpr const char* kPagesObject = "config_tabs";

// The dialog is the outermost object, so its own object is empty; its name is the text that
// kObject repeats for the controls directly in it.
inline constexpr XrcControl kDialog{"Preferences", "wxDialog", ""};
inline constexpr XrcControl kTabs{"config_tabs", "wxNotebook", kObject};
// Apply and Close name the dialog and not the notebook, so deleting pages does not take them away.
inline constexpr XrcControl kApply{"config_button_apply", "wxButton", kObject};
inline constexpr XrcControl kClose{"config_button_close", "wxButton", kObject};

// Page "Global".
inline constexpr XrcControl kGlobalSmallLegend{"config_global_small_legend", "wxCheckBox",
                                               kPagesObject};
inline constexpr XrcControl kGlobalAutoUpdate{"config_global_auto_update", "wxCheckBox",
                                              kPagesObject};
inline constexpr XrcControl kGlobalStoreSensorSettings{"config_global_store_sensor_settings",
                                                       "wxCheckBox", kPagesObject};
inline constexpr XrcControl kGlobalOpenExport{"config_global_open_export", "wxCheckBox",
                                              kPagesObject};
inline constexpr XrcControl kGlobalIncludeNetwork{"config_global_include_network", "wxCheckBox",
                                                  kPagesObject};
// The setting comes from the slider alone, since the static text declared after it takes no input.
inline constexpr XrcControl kGlobalDownSampling{"config_global_down_sampling", "wxSlider",
                                                kPagesObject};
inline constexpr XrcControl kGlobalDownSamplingVal{"config_global_down_sampling_val",
                                                   "wxStaticText", kPagesObject};
// A spin control yields whole numbers, so the period is in full seconds, from kStatisticsMin to
// kStatisticsMax.
inline constexpr XrcControl kGlobalStatisticsPeriod{"config_global_statistics_period", "wxSpinCtrl",
                                                    kPagesObject};
// Also in full seconds, between kHistoryMin and kHistoryMax, which is ten seconds to one hour.
inline constexpr XrcControl kGlobalHistory{"config_global_history", "wxSpinCtrl", kPagesObject};
// A push button keeps no state, so whether the file types are registered cannot be read back from
// it as it could from a check box.
inline constexpr XrcControl kGlobalRegisterExt{"config_global_register_ext", "wxButton",
                                               kPagesObject};
// Page "Graph".
inline constexpr XrcControl kGraphAutoScaling{"config_graph_auto_scaling", "wxCheckBox",
                                              kPagesObject};
inline constexpr XrcControl kGraphMinutesX{"config_graph_minutes_x", "wxCheckBox", kPagesObject};
inline constexpr XrcControl kGraphGridX{"config_graph_grid_x", "wxCheckBox", kPagesObject};
inline constexpr XrcControl kGraphGridY{"config_graph_grid_y", "wxCheckBox", kPagesObject};
inline constexpr XrcControl kGraphAntialiasing{"config_graph_antialiasing", "wxCheckBox",
                                               kPagesObject};
inline constexpr XrcControl kGraphGaps{"config_graph_gaps", "wxCheckBox", kPagesObject};
inline constexpr XrcControl kGraphMultithread{"config_graph_multithread", "wxCheckBox",
                                              kPagesObject};
// A choice gives a selection index, or wxNOT_FOUND while nothing is selected, so it must not be
// read as a yes or no like the check boxes around it.
inline constexpr XrcControl kGraphHardwareAcceleration{"config_graph_hardware_acceleration",
                                                       "wxChoice", kPagesObject};
// SetPlotBackgroundWhite takes a bool while this control gives an index, so the selection has to
// be translated on the way.
inline constexpr XrcControl kGraphBackground{"config_graph_background", "wxChoice", kPagesObject};
// The slider gives a position up to kUpdateSpeedMax and not a time, whereas SetPlotUpdateInterval
// expects milliseconds. The stated range fits a doubling at each position: 25 ms doubled six times
// is 1600 ms.
inline constexpr XrcControl kGraphUpdateSpeed{"config_graph_update_speed", "wxSlider",
                                              kPagesObject};
inline constexpr XrcControl kGraphUpdateSpeedVal{"config_graph_update_speed_val", "wxStaticText",
                                                 kPagesObject};
// Page "Nodes".
inline constexpr XrcControl kNodeId{"config_node_id", "wxChoice", kPagesObject};
inline constexpr XrcControl kNodeDescription{"config_node_description", "wxTextCtrl", kPagesObject};
// The resets for a single value are bitmap buttons, while kNodeColourResetAll is a plain wxButton,
// so the class has to be taken from the layout and not guessed from a similar name.
inline constexpr XrcControl kNodeDescriptionReset{"config_node_description_reset", "wxBitmapButton",
                                                  kPagesObject};
inline constexpr XrcControl kNodeColour{"config_node_colour", "wxColourPickerCtrl", kPagesObject};
inline constexpr XrcControl kNodeColourReset{"config_node_colour_reset", "wxBitmapButton",
                                             kPagesObject};
inline constexpr XrcControl kNodeColourResetAll{"config_node_colour_reset_all", "wxButton",
                                                kPagesObject};
// Page "Orientation".
inline constexpr XrcControl kOrientationEnable{"config_orientation_enable", "wxCheckBox",
                                               kPagesObject};
inline constexpr XrcControl kOrientationUseCompass{"config_orientation_use_compass", "wxCheckBox",
                                                   kPagesObject};
inline constexpr XrcControl kOrientationResetInRest{"config_orientation_reset_in_rest",
                                                    "wxCheckBox", kPagesObject};
// A text control accepts any characters, so its content has to be converted and checked before it
// can serve as an angle.
inline constexpr XrcControl kOrientationDefaultYaw{"config_orientation_default_yaw", "wxTextCtrl",
                                                   kPagesObject};
// The order of the entries matters outside this window too: the first four pages of the
// orientation parameter dialog follow it, so index 2 belongs to the page "Kalman". Reordering the
// choice means reordering those pages and the stored algorithm numbers.
inline constexpr XrcControl kOrientationAlgorithm{"config_orientation_algorithm", "wxChoice",
                                                  kPagesObject};
inline constexpr XrcControl kOrientationAlgorithmParameters{
    "config_orientation_algorithm_parameters", "wxButton", kPagesObject};
// The bias page is the fifth in the parameter dialog, at index 4, and matches no entry of the
// algorithm choice, so it has a button of its own.
inline constexpr XrcControl kOrientationBiasParameters{"config_orientation_bias_parameters",
                                                       "wxButton", kPagesObject};
// Page "FFT".
inline constexpr XrcControl kFftWindow{"config_fft_window", "wxChoice", kPagesObject};
inline constexpr XrcControl kFftPower{"config_fft_power", "wxSpinCtrl", kPagesObject};
// Both axis scales are choices and give indices, while SetPlotAxisModes takes its modes as bools.
inline constexpr XrcControl kFftScaleX{"config_fft_scale_x", "wxChoice", kPagesObject};
inline constexpr XrcControl kFftScaleY{"config_fft_scale_y", "wxChoice", kPagesObject};
// The interval and the averaging are texts that need converting, unlike kFftPower, whose spin
// control already yields an integer.
inline constexpr XrcControl kFftInterval{"config_fft_interval", "wxTextCtrl", kPagesObject};
inline constexpr XrcControl kFftRemoveDc{"config_fft_remove_dc", "wxCheckBox", kPagesObject};
inline constexpr XrcControl kFftAveraging{"config_fft_averaging", "wxTextCtrl", kPagesObject};
// Page "Tracker".
inline constexpr XrcControl kTrackerShowNodes{"config_tracker_show_nodes", "wxCheckBox",
                                              kPagesObject};
inline constexpr XrcControl kTrackerShowAngles{"config_tracker_show_angles", "wxCheckBox",
                                               kPagesObject};
inline constexpr XrcControl kTrackerShowFrame{"config_tracker_show_frame", "wxCheckBox",
                                              kPagesObject};
inline constexpr XrcControl kTrackerShowAxes{"config_tracker_show_axes", "wxCheckBox",
                                             kPagesObject};
inline constexpr XrcControl kTrackerColour{"config_tracker_colour", "wxColourPickerCtrl",
                                           kPagesObject};
inline constexpr XrcControl kTrackerColourReset{"config_tracker_colour_reset", "wxBitmapButton",
                                                kPagesObject};
inline constexpr XrcControl kTrackerCustomEnable{"config_tracker_custom_enable", "wxCheckBox",
                                                 kPagesObject};
// The path is kept apart from the switch above, so the switch can be on while the text is empty or
// names a file that does not exist. CheckModelFile answers CannotOpen for a file it cannot open.
inline constexpr XrcControl kTrackerCustomFileTextbox{"config_tracker_custom_file_textbox",
                                                      "wxTextCtrl", kPagesObject};
inline constexpr XrcControl kTrackerCustomFileButton{"config_tracker_custom_file_button",
                                                     "wxButton", kPagesObject};
// wxSlider works in whole numbers, so a fractional factor can come only from scaling its position.
inline constexpr XrcControl kTrackerScaleFactor{"config_tracker_scale_factor", "wxSlider",
                                                kPagesObject};
// Page "Body".
inline constexpr XrcControl kBodyPart{"config_body_part", "wxChoice", kPagesObject};
// A combo box has a text value besides its list, so unlike the choice in kNodeId its text may
// match none of the entries.
inline constexpr XrcControl kBodyNode{"config_body_node", "wxComboBox", kPagesObject};
inline constexpr XrcControl kBodyLength{"config_body_length", "wxSlider", kPagesObject};
inline constexpr XrcControl kBodyWidth{"config_body_width", "wxSlider", kPagesObject};
inline constexpr XrcControl kBodyDepth{"config_body_depth", "wxSlider", kPagesObject};
inline constexpr XrcControl kBodyOffset{"config_body_offset", "wxChoice", kPagesObject};
inline constexpr XrcControl kBodyDefault{"config_body_default", "wxButton", kPagesObject};
// Page "Advanced".
inline constexpr XrcControl kAdvancedDebugLevel{"config_advanced_debug_level", "wxChoice",
                                                kPagesObject};
// The dead reckoning controls sit on the page "Advanced" and so vanish with it in default mode.
// That agrees with the dialog behind the parameters button, whose layout is for expert mode only.
inline constexpr XrcControl kPdrEnable{"config_pdr_enable", "wxCheckBox", kPagesObject};
inline constexpr XrcControl kPdrParameters{"config_pdr_parameters", "wxButton", kPagesObject};

// Gathers the entries declared above, the dialog first and then page by page, so that one loop can
// go through the whole contract. The size is deduced from the list, but a control that is declared
// above and forgotten here still compiles and is just not covered. The controls of "Body" and
// "Advanced" are included, so a lookup of the full list succeeds only while those pages still
// exist.
inline constexpr std::array kControls{kDialog,
                                      kTabs,
                                      kApply,
                                      kClose,
                                      kGlobalSmallLegend,
                                      kGlobalAutoUpdate,
                                      kGlobalStoreSensorSettings,
                                      kGlobalOpenExport,
                                      kGlobalIncludeNetwork,
                                      kGlobalDownSampling,
                                      kGlobalDownSamplingVal,
                                      kGlobalStatisticsPeriod,
                                      kGlobalHistory,
                                      kGlobalRegisterExt,
                                      kGraphAutoScaling,
                                      kGraphMinutesX,
                                      kGraphGridX,
                                      kGraphGridY,
                                      kGraphAntialiasing,
                                      kGraphGaps,
                                      kGraphMultithread,
                                      kGraphHardwareAcceleration,
                                      kGraphBackground,
                                      kGraphUpdateSpeed,
                                      kGraphUpdateSpeedVal,
                                      kNodeId,
                                      kNodeDescription,
                                      kNodeDescriptionReset,
                                      kNodeColour,
                                      kNodeColourReset,
                                      kNodeColourResetAll,
                                      kOrientationEnable,
                                      kOrientationUseCompass,
                                      kOrientationResetInRest,
                                      kOrientationDefaultYaw,
                                      kOrientationAlgorithm,
                                      kOrientationAlgorithmParameters,
                                      kOrientationBiasParameters,
                                      kFftWindow,
                                      kFftPower,
                                      kFftScaleX,
                                      kFftScaleY,
                                      kFftInterval,
                                      kFftRemoveDc,
                                      kFftAveraging,
                                      kTrackerShowNodes,
                                      kTrackerShowAngles,
                                      kTrackerShowFrame,
                                      kTrackerShowAxes,
                                      kTrackerColour,
                                      kTrackerColourReset,
                                      kTrackerCustomEnable,
                                      kTrackerCustomFileTextbox,
                                      kTrackerCustomFileButton,
                                      kTrackerScaleFactor,
                                      kBodyPart,
                                      kBodyNode,
                                      kBodyLength,
                                      kBodyWidth,
                                      kBodyDepth,
                                      kBodyOffset,
                                      kBodyDefault,
                                      kAdvancedDebugLevel,
                                      kPdrEnable,
                                      kPdrParameters};

// The two pages that default mode deletes come last, at indices 6 and 7, so the other six keep
// their indices 0 to 5 in both modes. The size is written out: a ninth name would not compile,
// while a removed one would leave an empty name at the end.
inline constexpr std::array<std::string_view, 8> kPages{"Global", "Graph",   "Nodes", "Orientation",
                                                        "FFT",    "Tracker", "Body",  "Advanced"};
// These two titles must stay equal to their entries in kPages. Finding the pages by title avoids a
// trap with indices: once "Body" at 6 is deleted, "Advanced" moves from 7 to 6.
inline constexpr std::string_view kBodyPage = "Body";
inline constexpr std::string_view kAdvancedPage = "Advanced";

// Slider and spin ranges: the update speed's positions (25 ms to 1.6 s), the
// statistics period and the plot history in seconds.
inline constexpr int kUpdateSpeedMax = 6;
// Both ends of a spin control's range can be selected, so 1 and 60 are valid periods.
inline constexpr int kStatisticsMin = 1, kStatisticsMax = 60;
// The plot buffers follow the history, so a higher maximum also lets them grow larger.
inline constexpr int kHistoryMin = 10, kHistoryMax = 3600;

}  // namespace preferences_layout
