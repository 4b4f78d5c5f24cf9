/*
 * Pairs the preferences' controls with their help texts in one constant table and turns a row into
 * the string to display. A caller walks the span from Tooltips and passes each row to TooltipText,
 * which fills in a number for two of the controls and converts the other texts unchanged. The
 * table knows nothing of windows: it refers to controls through the layout constants, so finding
 * the control and setting the tip on it is left to the caller.
 */
#include "wx/preferences/PreferencesTooltips.h"

#include "wx/preferences/PreferencesLayout.h"

namespace preferences_tooltips {

namespace {

namespace layout = preferences_layout;

// Rows are recognised by their control, not by their place, so they can be reordered freely. A
// text is used as a printf format only if TooltipText has a branch for its control; in the other
// rows a percent sign would be shown as it stands. A new row that takes a number therefore needs
// its own branch there, with an argument whose type fits the conversion.
const PreferenceTip kTips[] = {
    {layout::kGlobalSmallLegend, "Show small or large icons in the legend."},
    {layout::kGlobalAutoUpdate, "Automatically check for updates on startup."},
    {layout::kGlobalStoreSensorSettings,
     "Automatically store sensor configurations on the device (%us after applying)."},
    {layout::kGlobalOpenExport, "Open the 'Export' window when exporting starts."},
    {layout::kGlobalIncludeNetwork,
     "Show available network adapters, to connect to Advanced Velmora Gateway via Ethernet."},
    {layout::kGlobalDownSampling,
     "Averages a number of samples before showing them in the plot (increase to improve "
     "performance)."},
    {layout::kGlobalStatisticsPeriod,
     "The number of seconds to collect data for the sample loss percentage in the legend."},
    {layout::kGlobalHistory, "The number of seconds of data to show in the plot."},
    {layout::kGlobalRegisterExt, "Register the .vmlog and .fwu file extensions to Velmora Studio."},
    {layout::kGraphAutoScaling, "Automatically scale the Y-axis of the plots."},
    {layout::kGraphMinutesX,
     "Show minutes (mm::ss.ms) on the X-axis, instead of only seconds (ss.ms)."},
    {layout::kGraphGridX, "Show the X-axis grid on the plots."},
    {layout::kGraphGridY, "Show the Y-axis grid on the plots."},
    {layout::kGraphAntialiasing, "Enable Anti-aliasing (if the renderer supports it)."},
    {layout::kGraphGaps, "Show gaps in the plots when sample loss occurs."},
    {layout::kGraphMultithread, "Use multiple threads to render the plots."},
    {layout::kGraphHardwareAcceleration, "Enable hardware acceleration for creating plots."},
    {layout::kGraphBackground, "Use a white or black background for the plots."},
    {layout::kGraphUpdateSpeed,
     "The speed at which the plots are being updated (reduce to improve performance)."},
    {layout::kNodeId, "The node number of which to change settings."},
    {layout::kNodeDescription, "A description of the node that will be added to the legend."},
    {layout::kNodeDescriptionReset, "Clear the description of the selected node."},
    {layout::kNodeColour, "The colour used for the selected node."},
    {layout::kNodeColourReset, "Reset the colour of the selected node to its default colour."},
    {layout::kNodeColourResetAll,
     "Reset all node colours and descriptions to their default value."},
    {layout::kOrientationEnable, "Enable orientation calculation."},
    {layout::kOrientationUseCompass, "Use data from the compass for orientation calculation."},
    {layout::kOrientationResetInRest, "Reset the orientation when the node stops rotating."},
    {layout::kOrientationDefaultYaw, "The initial yaw angle (irrelevant when compass is enabled)."},
    {layout::kOrientationAlgorithm, "Choose the orientation algorithm."},
    {layout::kOrientationAlgorithmParameters, "Configure the orientation algorithm parameters."},
    {layout::kOrientationBiasParameters, "Configure the gyroscope bias estimation parameters."},
    {layout::kFftWindow, "The window function used by the FFT algorithm."},
    {layout::kFftPower, "The FFT will take 2^[value] samples as input."},
    {layout::kFftScaleX, "Use a linear or logarithmic scale on the X-axis of FFT plots."},
    {layout::kFftScaleY, "Use a linear or logarithmic scale on the Y-axis of FFT plots."},
    {layout::kFftInterval, "The number of seconds between FFT calculations (minimum %.1f)."},
    {layout::kFftRemoveDc, "Reduce the 0-component by removing the mean DC signal."},
    {layout::kFftAveraging, "Number of FFTs to average when plotting (1 to 100)."},
    {layout::kTrackerShowNodes, "Show node numbers in the tracker."},
    {layout::kTrackerShowAngles, "Show angles of the last drawn node in the tracker."},
    {layout::kTrackerShowFrame, "Only show the wireframe of the model."},
    {layout::kTrackerShowAxes, "Show the axes of the ground plane."},
    {layout::kTrackerColour, "The background colour of the tracker."},
    {layout::kTrackerColourReset, "use the default background colour."},
    {layout::kTrackerCustomEnable, "Enable loading of a custom model."},
    {layout::kTrackerCustomFileTextbox, "The custom model used in the tracker."},
    {layout::kTrackerScaleFactor, "Change the size of the model."},
    {layout::kBodyPart, "Select a body part to modify its settings."},
    {layout::kBodyNode, "The node ID for the selected body part."},
    {layout::kBodyLength, "The length of the body part in the tracker."},
    {layout::kBodyWidth, "The width of the body part in the tracker."},
    {layout::kBodyDepth, "The depth of the body part in the tracker."},
    {layout::kBodyOffset, "The offset applied to the orientation."},
    {layout::kBodyDefault,
     "Load the default length, width, depth and orientation offset settings for the selected body "
     "part."},
    {layout::kAdvancedDebugLevel, "The level used for debug messages."},
    {layout::kPdrEnable, "Enable the PDR algorithm."},
    {layout::kPdrParameters, "Configure the PDR algorithm parameters."},
};

}  // namespace

// The span refers to the static table and copies nothing, so it stays valid as long as the program
// runs. Its length follows the number of rows.
std::span<const PreferenceTip> Tooltips() { return kTips; }
wxString TooltipText(const PreferenceTip& tip, unsigned storeConfigSeconds) {
  // The text holds "%u" followed by a plain letter s, not a longer conversion: 10 gives "(10s
  // after applying)". The argument has to stay unsigned to fit "%u".
  if (tip.control.name == layout::kGlobalStoreSensorSettings.name)
    return wxString::Format(tip.text, storeConfigSeconds);
  // The 0.1 is kFftMinimumInterval (100 ms, in PreferencesRules.h) written in seconds. It is not
  // computed from that constant, so a change to one has to be made in the other as well. "%.1f"
  // shows a single decimal, so a minimum of 0.25 s could not be shown exactly.
  if (tip.control.name == layout::kFftInterval.name) return wxString::Format(tip.text, 0.1);
  // Decodes the bytes as UTF-8 whatever the user's locale is. Bytes that are not valid UTF-8 give
  // an empty string, so a row with characters beyond ASCII must be saved in that encoding.
  return wxString::FromUTF8(tip.text);
}

}  // namespace preferences_tooltips
