// The calibration window's layout contract: the controls it looks up in the
// layout object "Calibration" of "VelmoraStudio.xrc", with the tables its
// code walks (per sensor, in the order of the calibration sensors and the
// results book's pages: accelerometer, compass, gyroscope).
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace calibration_layout {

// The entries below kDialog give a control's name, its wx class and, as the third string, the name
// of the entry that holds it. Nothing at compile time ties these strings to the layout file, so a
// control renamed there has to be renamed here too.
inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
// A plain zero-terminated pointer, unlike the view above: a string_view in general promises no
// terminator to code that wants a C string.
inline constexpr const char* kObject = "Calibration";

// Its name is the same text as kObject and the third string of the controls placed directly in the
// dialog, so a change has to reach all of them.
inline constexpr XrcControl kDialog{"Calibration", "wxDialog", ""};
// As inline constants these have one address in the whole program. The pointer tables further down
// store such addresses, so a pointer taken in one source file equals the one taken in another.
inline constexpr XrcControl kInfoBarTop{"config_calibration_infobar_placeholder_top",
                                        "wxStaticText", "Calibration"};
inline constexpr XrcControl kInfoBarBottom{"config_calibration_infobar_placeholder_bottom",
                                           "wxStaticText", "Calibration"};
// The box accepts typing, so its text need not name an existing file. CheckInputs takes the
// existence as a separate argument and reports a missing file before any number.
inline constexpr XrcControl kLogFile{"config_calibration_logfile_textbox", "wxTextCtrl",
                                     "Calibration"};
inline constexpr XrcControl kLogFileButton{"config_calibration_logfile_button", "wxButton",
                                           "Calibration"};
// A wxChoice offers its entries and takes no typing, unlike the number boxes below. With nothing
// selected its index is wxNOT_FOUND, which must not be used to index a list.
inline constexpr XrcControl kNode{"config_calibration_node", "wxChoice", "Calibration"};
// The filter boxes are walked through kFilters, where the index is the sensor number: 0 here, 1
// for the compass, 2 for the gyroscope. StoreInputs reads its filter array in the same order.
inline constexpr XrcControl kAccelFilter{"config_calibration_accel_filter", "wxCheckBox",
                                         "Calibration"};
inline constexpr XrcControl kCompassFilter{"config_calibration_compass_filter", "wxCheckBox",
                                           "Calibration"};
// Stands in kFilters and in kGyroscopeControls. Hiding a check box leaves its value readable, so a
// loop over kFilters still gets one for the gyroscope.
inline constexpr XrcControl kGyroFilter{"config_calibration_gyro_filter", "wxCheckBox",
                                        "Calibration"};
// calibration_rules has an enumerator of the same name, which is an index and not a control. Code
// that opens both namespaces has to qualify these names, or they are ambiguous.
inline constexpr XrcControl kAccelThreshold{"config_calibration_accel_threshold", "wxComboBox",
                                            "Calibration"};
inline constexpr XrcControl kCompassThreshold{"config_calibration_compass_threshold", "wxComboBox",
                                              "Calibration"};
inline constexpr XrcControl kGyroThreshold{"config_calibration_gyro_threshold", "wxComboBox",
                                           "Calibration"};
// In kFields a target stands three places after its sensor's threshold: 0 and 3 for the
// accelerometer, 1 and 4 for the compass, 2 and 5 for the gyroscope.
inline constexpr XrcControl kAccelTarget{"config_calibration_accel_target", "wxComboBox",
                                         "Calibration"};
inline constexpr XrcControl kCompassTarget{"config_calibration_compass_target", "wxComboBox",
                                           "Calibration"};
// Hiding this box does not take it out of kFields, and CheckInputs expects a valid number in all
// six places, so its text must still parse when there is no gyroscope to show.
inline constexpr XrcControl kGyroTarget{"config_calibration_gyro_target", "wxComboBox",
                                        "Calibration"};
inline constexpr XrcControl kGyroText{"config_calibration_gyro_text", "wxStaticText",
                                      "Calibration"};
// Holds the three result pages. The gyroscope's page comes last, so taking it out leaves the
// accelerometer at index 0 and the compass at 1, still equal to their sensor numbers.
inline constexpr XrcControl kResults{"config_calibration_results", "wxNotebook", "Calibration"};
// The pages name the book as their holder, not the dialog, and the result labels in turn name
// their page.
inline constexpr XrcControl kAccelPage{"config_calibration_accel_page", "wxPanel",
                                       "config_calibration_results"};
inline constexpr XrcControl kCompassPage{"config_calibration_compass_page", "wxPanel",
                                         "config_calibration_results"};
// wxWidgets' RemovePage only detaches a page, while DeletePage also destroys it with its labels;
// pointers looked up for those labels are dead after the latter.
inline constexpr XrcControl kGyroPage{"config_calibration_gyro_page", "wxPanel",
                                      "config_calibration_results"};
// The place of a label in its kResultLabels row is also its index into the texts and marks of
// ResultTexts: 0 for this one.
inline constexpr XrcControl kAccelScaleX{"config_calibration_accel_scale_x", "wxStaticText",
                                         "config_calibration_accel_page"};
inline constexpr XrcControl kAccelScaleY{"config_calibration_accel_scale_y", "wxStaticText",
                                         "config_calibration_accel_page"};
inline constexpr XrcControl kAccelScaleZ{"config_calibration_accel_scale_z", "wxStaticText",
                                         "config_calibration_accel_page"};
// Offsets take places 3 to 5 of a row. ShowResult splits its values the same way (below 3 is a
// scale), so swapping entries in the table would show a number under the wrong label.
inline constexpr XrcControl kAccelOffsetX{"config_calibration_accel_offset_x", "wxStaticText",
                                          "config_calibration_accel_page"};
inline constexpr XrcControl kAccelOffsetY{"config_calibration_accel_offset_y", "wxStaticText",
                                          "config_calibration_accel_page"};
inline constexpr XrcControl kAccelOffsetZ{"config_calibration_accel_offset_z", "wxStaticText",
                                          "config_calibration_accel_page"};
// Row 1 of kResultLabels. The names differ from the accelerometer's in one word, and a wrong word
// still compiles, so check both the name and the page when copying a line.
inline constexpr XrcControl kCompassScaleX{"config_calibration_compass_scale_x", "wxStaticText",
                                           "config_calibration_compass_page"};
inline constexpr XrcControl kCompassScaleY{"config_calibration_compass_scale_y", "wxStaticText",
                                           "config_calibration_compass_page"};
inline constexpr XrcControl kCompassScaleZ{"config_calibration_compass_scale_z", "wxStaticText",
                                           "config_calibration_compass_page"};
// Reached as kResultLabels[1][3]: sensor 1, then the first place after the three scales.
inline constexpr XrcControl kCompassOffsetX{"config_calibration_compass_offset_x", "wxStaticText",
                                            "config_calibration_compass_page"};
inline constexpr XrcControl kCompassOffsetY{"config_calibration_compass_offset_y", "wxStaticText",
                                            "config_calibration_compass_page"};
inline constexpr XrcControl kCompassOffsetZ{"config_calibration_compass_offset_z", "wxStaticText",
                                            "config_calibration_compass_page"};
// Row 2 of kResultLabels, which stays in the table even when the gyroscope's page has gone from
// the book; a walk over all rows has to allow for that.
inline constexpr XrcControl kGyroScaleX{"config_calibration_gyro_scale_x", "wxStaticText",
                                        "config_calibration_gyro_page"};
inline constexpr XrcControl kGyroScaleY{"config_calibration_gyro_scale_y", "wxStaticText",
                                        "config_calibration_gyro_page"};
inline constexpr XrcControl kGyroScaleZ{"config_calibration_gyro_scale_z", "wxStaticText",
                                        "config_calibration_gyro_page"};
inline constexpr XrcControl kGyroOffsetX{"config_calibration_gyro_offset_x", "wxStaticText",
                                         "config_calibration_gyro_page"};
inline constexpr XrcControl kGyroOffsetY{"config_calibration_gyro_offset_y", "wxStaticText",
                                         "config_calibration_gyro_page"};
inline constexpr XrcControl kGyroOffsetZ{"config_calibration_gyro_offset_z", "wxStaticText",
                                         "config_calibration_gyro_page"};
// The buttons belong to the dialog and not to a page, so one set serves all three sensors.
inline constexpr XrcControl kStart{"config_calibration_start", "wxButton", "Calibration"};
inline constexpr XrcControl kShowPlot{"config_calibration_show_plot", "wxButton", "Calibration"};
inline constexpr XrcControl kUseResult{"config_calibration_use_result", "wxButton", "Calibration"};
// calibration_rules::LoadDefaults changes the settings and touches no control; the boxes show the
// defaults only after their texts are set again.
inline constexpr XrcControl kLoadDefaults{"config_calibration_load_defaults", "wxButton",
                                          "Calibration"};
// The name has an extra "dialog" in it, unlike the other buttons, so it cannot be built from the
// common prefix and "close".
inline constexpr XrcControl kClose{"config_calibration_dialog_close", "wxButton", "Calibration"};

// Holds copies of all the entries above, while the tables below hold pointers to them. The size
// follows from the list, so a new constant that is not added here goes unnoticed by the compiler.
inline constexpr std::array kControls{kDialog,         kInfoBarTop,       kInfoBarBottom,
                                      kLogFile,        kLogFileButton,    kNode,
                                      kAccelFilter,    kCompassFilter,    kGyroFilter,
                                      kAccelThreshold, kCompassThreshold, kGyroThreshold,
                                      kAccelTarget,    kCompassTarget,    kGyroTarget,
                                      kGyroText,       kResults,          kAccelPage,
                                      kCompassPage,    kGyroPage,         kAccelScaleX,
                                      kAccelScaleY,    kAccelScaleZ,      kAccelOffsetX,
                                      kAccelOffsetY,   kAccelOffsetZ,     kCompassScaleX,
                                      kCompassScaleY,  kCompassScaleZ,    kCompassOffsetX,
                                      kCompassOffsetY, kCompassOffsetZ,   kGyroScaleX,
                                      kGyroScaleY,     kGyroScaleZ,       kGyroOffsetX,
                                      kGyroOffsetY,    kGyroOffsetZ,      kStart,
                                      kShowPlot,       kUseResult,        kLoadDefaults,
                                      kClose};

// The filter boxes by sensor; the six number boxes in check order
// (thresholds, then targets, each accelerometer, compass, gyroscope).
inline constexpr std::array kFilters{&kAccelFilter, &kCompassFilter, &kGyroFilter};
// The order has to equal calibration_rules::Field, because the text of box i becomes texts[i] in
// CheckInputs: kFields[4] and the enumerator kCompassTarget (4) both mean the compass target.
inline constexpr std::array kFields{&kAccelThreshold, &kCompassThreshold, &kGyroThreshold,
                                    &kAccelTarget,    &kCompassTarget,    &kGyroTarget};
// The result labels by sensor: scale x, y, z, offset x, y, z.
inline constexpr std::array<std::array<const XrcControl*, 6>, 3> kResultLabels{{
    {&kAccelScaleX, &kAccelScaleY, &kAccelScaleZ, &kAccelOffsetX, &kAccelOffsetY, &kAccelOffsetZ},
    {&kCompassScaleX, &kCompassScaleY, &kCompassScaleZ, &kCompassOffsetX, &kCompassOffsetY,
     &kCompassOffsetZ},
    {&kGyroScaleX, &kGyroScaleY, &kGyroScaleZ, &kGyroOffsetX, &kGyroOffsetY, &kGyroOffsetZ},
}};
// The controls hidden with the gyroscope (its page goes from the book).
inline constexpr std::array kGyroscopeControls{&kGyroText, &kGyroThreshold, &kGyroTarget,
                                               &kGyroFilter};
// The results book's pages.
inline constexpr int kResultPages = 3;

}  // namespace calibration_layout
